# strmix: text built from integers and short texts (in a function, where CPython appends in place).
def main():
    out = ""
    total = 0
    for i in range(1, 1500001):
        out += str(i % 1000)
        out += ","
        line = f"k{i}={i * 2}"
        out += "v" + repr(i % 97)
        out += repr("ab")
        total += len(str(i)) + len(line)
    print(len(out), total)
main()

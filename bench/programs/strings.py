# strings: a long string built from small pieces (in a function, where CPython appends in place).
def main():
    s = ""
    for i in range(1, 16000001):
        s += "ab"
        if i % 7 == 0:
            s += "c"
    print(len(s))
main()

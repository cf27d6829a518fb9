# sort: ten blocks of 200000 pseudo-random integers, each sorted, with a checksum.
seed = 12345
checksum = 0
for _ in range(10):
    values = []
    for _ in range(200000):
        seed = (seed * 1103515245 + 12345) % 2147483648
        values.append(seed % 1000000)
    values.sort()
    for i in range(0, 200000, 100):
        checksum = (checksum + values[i]) % 1000000007
print(checksum)

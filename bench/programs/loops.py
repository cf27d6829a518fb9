# loops: nested counting loops with integer arithmetic and comparisons.
total = 0
for i in range(1, 18001):
    for j in range(1, 1001):
        if (i + j) % 3 == 0:
            total += j
print(total)

# calls: many calls of a small three-argument function.
def combine(a, b, c):
    return a + b - c
total = 0
for i in range(1, 8000001):
    total = combine(total, i, 3)
print(total)

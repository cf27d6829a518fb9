# serialise: a block of 20000 small mixed lists written to text and read back (json).
import json
items = []
for i in range(1, 20001):
    items.append([i, "item" + str(i), [i % 7, i * 2], i % 2 == 0])
total = 0
for _ in range(24):
    text = json.dumps(items)
    back = json.loads(text)
    total += len(back)
print(total, sum(item[2][1] for item in back))

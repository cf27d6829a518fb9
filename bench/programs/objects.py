# objects: reading and updating object fields in a loop.
class Point:
    def __init__(self):
        self.x = 0
        self.y = 0
        self.hits = 0
p = Point()
for _ in range(10000000):
    p.x = p.x + 1
    p.y = p.y + p.x % 7
    p.hits = p.hits + 1
print(p.x + p.y + p.hits)

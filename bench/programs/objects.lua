-- objects: reading and updating object fields in a loop.
local p = {x = 0, y = 0, hits = 0}
for _ = 1, 10000000 do
    p.x = p.x + 1
    p.y = p.y + p.x % 7
    p.hits = p.hits + 1
end
print(p.x + p.y + p.hits)

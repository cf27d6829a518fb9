-- calls: many calls of a small three-argument function.
local function combine(a, b, c)
    return a + b - c
end
local total = 0
for i = 1, 8000000 do
    total = combine(total, i, 3)
end
print(total)

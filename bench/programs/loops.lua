-- loops: nested counting loops with integer arithmetic and comparisons.
local total = 0
for i = 1, 18000 do
    for j = 1, 1000 do
        if (i + j) % 3 == 0 then total = total + j end
    end
end
print(total)

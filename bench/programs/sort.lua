-- sort: ten blocks of 200000 pseudo-random integers, each sorted, with a checksum.
local seed = 12345
local checksum = 0
for _ = 1, 10 do
    local values = {}
    for k = 1, 200000 do
        seed = (seed * 1103515245 + 12345) % 2147483648
        values[k] = seed % 1000000
    end
    table.sort(values)
    for i = 1, 200000, 100 do
        checksum = (checksum + values[i]) % 1000000007
    end
end
print(checksum)

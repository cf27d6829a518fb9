-- words: word counts and the most frequent word of a generated 200 KB text.
local vocabulary = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"}
local seed = 7
local parts = {}
local size = -1
while size < 200000 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local word = vocabulary[seed % 10 + 1] .. tostring(seed % 13)
    parts[#parts + 1] = word
    size = size + #word + 1
end
local text = table.concat(parts, " ")
local counts, total
for _ = 1, 120 do
    counts = {}
    total = 0
    for word in text:gmatch("[a-z0-9]+") do
        total = total + 1
        counts[word] = (counts[word] or 0) + 1
    end
end
local best, best_count = nil, 0
for word, count in pairs(counts) do
    if count > best_count or (count == best_count and word < best) then
        best, best_count = word, count
    end
end
print(total .. " " .. best .. " " .. best_count)

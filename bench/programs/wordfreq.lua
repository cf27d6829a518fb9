-- wordfreq: word counts of a generated 7 MB text in a table.
local vocabulary = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"}
local seed = 7
local parts = {}
for i = 1, 800000 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    local bits = seed >> 16
    parts[i] = vocabulary[bits % 10 + 1] .. tostring((bits >> 4) % 900)
end
local text = table.concat(parts, " ")
local counts, total, distinct = {}, 0, 0
for word in text:gmatch("[^ ]+") do
    total = total + 1
    local count = counts[word]
    if count then counts[word] = count + 1 else counts[word] = 1; distinct = distinct + 1 end
end
local best, best_count = nil, 0
for word, count in pairs(counts) do
    if count > best_count or (count == best_count and word < best) then
        best, best_count = word, count
    end
end
print(total .. " " .. distinct .. " " .. best .. " " .. best_count)

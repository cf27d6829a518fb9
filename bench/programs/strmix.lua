-- strmix: text built from integers and short texts (a buffer of pieces joined once, as Lua
-- strings are immutable).
local pieces = {}
local n = 0
local total = 0
for i = 1, 1500000 do
    n = n + 1; pieces[n] = tostring(i % 1000)
    n = n + 1; pieces[n] = ","
    local line = "k" .. i .. "=" .. i * 2
    n = n + 1; pieces[n] = "v" .. tostring(i % 97)
    n = n + 1; pieces[n] = string.format("%q", "ab")
    total = total + #tostring(i) + #line
end
local out = table.concat(pieces)
print(#out .. " " .. total)

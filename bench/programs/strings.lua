-- strings: a long string built from small pieces (a buffer of pieces joined once, as Lua
-- strings are immutable).
local pieces = {}
local n = 0
for i = 1, 16000000 do
    n = n + 1; pieces[n] = "ab"
    if i % 7 == 0 then n = n + 1; pieces[n] = "c" end
end
local s = table.concat(pieces)
print(#s)

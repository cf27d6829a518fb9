-- serialise: 20000 small mixed lists written as Lua source text and read back with load
-- (Lua has no serialiser of its own; this is its usual idiom).
local function write_value(out, value)
    local kind = type(value)
    if kind == "table" then
        out[#out + 1] = "{"
        for i = 1, #value do
            if i > 1 then out[#out + 1] = "," end
            write_value(out, value[i])
        end
        out[#out + 1] = "}"
    elseif kind == "string" then
        out[#out + 1] = string.format("%q", value)
    else
        out[#out + 1] = tostring(value)
    end
end
local items = {}
for i = 1, 20000 do
    items[i] = {i, "item" .. i, {i % 7, i * 2}, i % 2 == 0}
end
local total = 0
local back
for _ = 1, 24 do
    local out = {}
    write_value(out, items)
    local text = table.concat(out)
    back = load("return " .. text)()
    total = total + #back
end
local sum = 0
for _, item in ipairs(back) do sum = sum + item[3][2] end
print(total .. " " .. sum)

local n = tonumber(arg[1])
local keep = {}
for _ = 1, n do keep[#keep + 1] = {} end
print("blocks " .. #keep)

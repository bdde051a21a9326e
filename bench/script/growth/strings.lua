local n = tonumber(arg[1])
local keep = {}
for i = 1, n do keep[#keep + 1] = string.rep(" ", 0) .. i end
print("strings " .. #keep)

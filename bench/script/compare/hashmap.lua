local m = {}
for i = 1, 100000 do m[i * 1] = i * 3 end
local n = 0
for i = 1, 100000 do n = n + m[i] end
print("hashmap " .. n)

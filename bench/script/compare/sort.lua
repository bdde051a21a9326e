local b, x = {}, 12345
for _ = 1, 200000 do x = (x * 1103515245 + 12345) % 2147483648 b[#b + 1] = x end
table.sort(b)
print("sort " .. b[1] .. " " .. b[#b] .. " " .. b[100000])

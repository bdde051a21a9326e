local parts, i = {}, 0
for _ = 1, 200000 do i = i + 1 parts[#parts + 1] = "ab" parts[#parts + 1] = tostring(i % 10) end
print("strings " .. #table.concat(parts))

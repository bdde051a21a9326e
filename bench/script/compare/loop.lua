local n, i = 0, 0
while i < 3000000 do i = i + 1 n = n + i % 7 end
print("loop " .. n)

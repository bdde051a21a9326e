local parts = {}
for _ = 1, 50000 do parts[#parts + 1] = "alpha beta gamma " end
local text, words = table.concat(parts), 0
for _ in text:gmatch("%l+ ") do words = words + 1 end
print("parse " .. words)

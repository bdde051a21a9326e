local total = 0
for _ = 1, 100000 do
    local b = {}
    for _ = 1, 4 do b[#b + 1] = {string.rep(" ", 0), "x"} end
    total = total + #b * 2
end
print("gc " .. total)

n: 0
i: 0
while [lt? i 3000000] [i: add i 1 n: add n mod i 7]
print ["loop" n]

b: make block! 200000
x: 12345
loop 200000 [x: mod add mul x 1103515245 12345 2147483648 append b x]
b: sort b
print ["sort" first b last b pick b 100000]

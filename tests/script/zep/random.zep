; Random numbers: a seeded sequence through every kind of argument.
print random/seed 12345
print random 6
print random -6
print random 1
print random 0
print random true
print random 10.0
probe random 10,0,-3
probe random 2.0,0.0,4.0
probe random [a b c d]
probe random tail "abc"
print random 1000000
random/seed 12345
print random 6
print int? random/seed none
print try [random none]

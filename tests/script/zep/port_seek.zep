; head, tail and skip of a file port move its position.
write %seek.txt "abcdef"
p: open %seek.txt
print read/text/part p 2
skip p 2
print read/text/part p 1
head p
print read/text/part p 1
tail p
probe read p
skip p -2
print read/text p
print same? p head p
free p
print try [head p]
print try [skip p 1]

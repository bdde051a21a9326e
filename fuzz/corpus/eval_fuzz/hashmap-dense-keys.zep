m: make hash-map! [3 a 1 b 2 c 1 d 0 e -1 f 5 g]
poke m 4 'h
poke m to-char 6 'i
poke m 6.0 'j
remove/key m 2
poke m 7 'k
poke m 2 'l
i: 7
loop 12 [i: add i 1 poke m i i]
remove/key m 12
poke m 30 'm
i: 19
loop 10 [i: add i 1 poke m i 'n]
c: copy m
remove/key c 1
poke c 31 'o
r: first unserialize serialize reduce [c]
poke r 1 'p
print [pick m 1 pick m 2 pick m 6 pick m to-char 6 pick c 1 pick r 30 m/4 values-of r]
print mold m

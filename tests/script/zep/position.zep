; Series position natives.
probe first [a b c]
probe first []
s: slice next [1 2 3] 0
print [first s empty? s]
probe last s
probe second [a b c]
probe third [a b c]
probe third [a b]
probe first "abc"
probe first 5,6
probe second 5,6
probe third 5,6
probe first 1.5,2.0,3.0
probe third 1.5,2.0,3.0
print try [first 5]
probe last [1 2 3]
probe last []
probe last next "ab"
print try [last 1,2]

; ++ and --
n: 5 probe ++ n print n
d: 1.5 probe -- d print d
s: tail "ab" probe ++ s probe s
s: "ab" ++ s probe s
s: "ab" -- s probe s
s: next "ab" -- s probe s
t: true print try [++ t]
print try [++ 5]

; prev, next, head, tail
probe prev next [1 2]
probe prev [1 2]
probe next [1]
probe next next [1]
print try [next 5]
probe head next next [1 2 3]
probe head slice next [1 2 3] 1
probe tail [1 2 3]
print index? tail slice [1 2 3] 2
print try [tail none]

; pick and poke
probe pick [a b c] 1
probe pick [a b c] 0
probe pick [a b c] 4
probe pick next [a b c] -1
probe pick [a b] true
probe pick [a b] false
probe pick "abc" 2
probe pick 5,6,7 3
probe pick 5,6 0
probe pick 1.0,2.0,3.0 2
probe pick [1 2] 9223372036854775807
probe pick next [1 2] -9223372036854775807
bs: make bitset! "abc"
print [pick bs 'a' pick bs 'd']
print try [pick [1] 'a']
print try [pick [1] "x"]
print try [pick 5 1]
m: make hash-map! [k 1]
probe pick m 'k
probe pick m 'zz
b: [a b c]
probe poke b 2 'x
probe b
print try [poke b 0 1]
probe poke b 9 'z
probe poke next b -1 'y
probe b
probe poke "abc" 1 'X'
probe poke 1,2 2 9
print try [poke 1,2 3 9]
probe poke 1.0,2.0,3.0 1 5
print try [poke 1.0,2.0,3.0 1 "x"]
poke m 'j 2
probe pick m 'j
print try [poke 5 1 1]

; pop
b: [1 2 3] probe pop b probe b
probe pop []
s: "ab" probe pop s probe s
print try [pop 5]

; skip
probe skip [1 2 3] 5
probe skip [1 2 3] -1
print index? skip/wrap [1 2 3] 4
print index? skip/wrap [1 2 3] -1
print index? skip/wrap next [1 2 3] -7
probe skip [1 2 3] true
probe skip [1 2 3] false
probe skip [1 2 3] 4294967297
probe skip/wrap [] 3
print try [skip [1] "x"]
print try [skip 5 1]

; slice
probe slice [1 2 3 4] 2
probe slice [1 2 3 4] -1
probe slice slice [1 2 3 4] 2 none
probe slice next [1 2 3 4] 2
probe slice [1 2 3] 10
probe slice next [1 2 3] -5
probe slice [1 2 3 4 5] 1,2
probe slice [1 2 3 4 5] -1,2
b: [1 2 3 4]
probe slice b skip b 3
probe slice next b b
print try [slice [1] "x"]
probe slice 1,2,3,4 3
probe slice 1,2,3,4 -1
probe slice 1,2,3,4 1,2
probe slice 1,2,3 none
probe slice 1,2 5,2
print try [slice 1,2 "x"]
print try [slice 5 1]

; empty?, head?, size?, index?
print [empty? [] empty? [1] empty? none empty? tail "ab"]
print try [empty? 5]
print [head? [1] head? next [1]]
print try [head? none]
print [size? [1 2 3] size? next "abc" size? 1,2,3 size? #{0102} size? slice [1 2 3 4] 2]
print try [size? 5]
print [index? [1] index? next next "abc" index? first [quit] index? 'a index? int! index? none!]
print try [index? 5]

; hash-map! with number keys: what a script sees of them (pair order in
; mold and values-of, lookups, copies, serialized maps) whatever part of
; the table holds a key.

show: func [m] [print mold m  probe values-of m]

; int! keys 1 to n in order; removals leave holes that later keys fill,
; the latest hole first
m: make hash-map! 0
i: 0
loop 6 [i: add i 1 poke m i mul i 10]
remove/key m 2
remove/key m 5
show m
poke m 7 70
poke m 2 21
poke m 8 80
show m
probe pick m 5
probe pick m 2
probe m/7

; keys 0, negative, past the end, and the char! and double! kinds
; of the same numbers are other keys
m: make hash-map! 0
foreach k [1 0 -1 3 2] [poke m k k]
poke m to-char 1 "char"
poke m 1.0 "decimal"
poke m 9223372036854775807 "max"
poke m -9223372036854775808 "min"
show m
foreach k [1 0 -1 2 3 4] [prin [pick m k ""]]
print ""
probe pick m to-char 1
probe pick m to-char 2
probe pick m 1.0
probe pick m 9223372036854775807
probe pick m -9223372036854775808
remove/key m to-char 1
probe pick m 1
remove/key m 1
probe pick m 1.0
show m

; keys that come out of order, with gaps filled later
m: make hash-map! 4
foreach k [3 5 2 9 1 4 8 6 7] [poke m k mul k 100]
show m
remove/key m 4
remove/key m 9
poke m 10 1000
poke m 4 444
show m
n: 0
i: 0
loop 11 [i: add i 1 if pick m i [n: add n pick m i]]
probe n

; growth past the first keys: 40 keys in order, one far off, then the gap
m: make hash-map! 0
i: 0
loop 40 [i: add i 1 poke m i i]
poke m 60 60
i: 40
loop 19 [i: add i 1 poke m i i]
remove/key m 30
poke m 61 61
n: 0
i: 0
loop 62 [i: add i 1 if pick m i [n: add n pick m i]]
probe n
probe last values-of m
probe pick values-of m 30

; made from a block: a later equal key wins, the earlier pair stays listed
m: make hash-map! [2 b 1 a 2 c 3 d 1 e]
show m
foreach k [1 2 3 4] [prin [pick m k ""]]
print ""
poke m 4 'f
show m

; copies are apart from their originals
m: make hash-map! [1 a 2 b 3 c]
c: copy m
poke c 2 'x
poke c 4 'y
remove/key c 1
show m
show c
probe equal? m c
probe equal? m m
c2: copy c
poke c2 1 'z
show c
show c2

; a serialized map is read back with the same pairs and lookups
m: make hash-map! 0
foreach k [1 2 3 5 8 13 'w "s" '^C' 2.5] [poke m k k]
remove/key m 3
remove/key m 'w
b: unserialize serialize reduce [m]
r: first b
show r
foreach k [1 2 3 4 5 8 13 'w "s" '^C' 2.5] [prin [mold pick r k ""]]
print ""
poke r 3 'three
poke r 4 'four
show r

; clear empties the map; int! keys then start again
m: make hash-map! [1 a 2 b]
clear m
show m
poke m 2 'b
poke m 1 'a
show m
probe pick m 1

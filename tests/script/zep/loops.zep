; Loop natives.
emit: func [v] [prin " " prin mold v]

; loop with a count and with a range
prin "loop 3:" loop 3 [emit 'x] print ""
prin "loop 0:" loop 0 [emit 'x] print ""
prin "loop -1:" loop -1 [emit 'x] print ""
prin "low 32 bits:" loop 4294967297 [emit 'x] print ""
prin "[i 3]:" loop [i 3] [emit i] print ""
prin "[i 2 6 2]:" loop [i 2 6 2] [emit i] print ""
prin "[i 5 2]:" loop [i 5 2] [emit i] print ""
prin "[i]:" loop [i] [emit i] print ""
prin "[]:" loop [] [emit 'x] print ""
prin "[4]:" loop [4] [emit 'x] print ""
prin "fourth number ignored:" loop [i 1 3 1 99] [emit i] print ""
prin "last word counts:" loop [i j 1 2] [emit j] print ""
prin "counter rewritten:" loop [i 1 3] [emit i i: 10] print ""
print i
prin "to the largest integer:" loop [i 2147483646 2147483647] [emit i] print ""
prin "stepping past it:" loop [i 2147483640 2147483647 5] [emit i] print ""
prin "down past the smallest:" loop [i -2147483647 -2147483646 -1] [emit i] print ""
print try [loop [i 1 10 "x"] [1]]
print try [loop 2 [add 1 "a"]]

; break, continue and the result
print loop 3 [7 break]
n: 0 print loop 5 [n: add n 1 if eq? n 3 [break] n]
prin "continue:" loop [i 5] [if zero? mod i 2 [continue] emit i] print ""
n: 0 prin "counted continue:" loop 4 [n: add n 1 if eq? n 2 [continue] emit n] print n
n: 0 print loop 0 [n: 1] print n

; while and forever
n: 0 print while [lt? n 3] [n: add n 1]
print while [none] [1]
n: 0 while [true] [n: add n 1 if gt? n 4 [break]] print n
print catch [while [break] [1]]
n: 0 prin "while continue:" while [lt? n 5] [n: add n 1 if eq? n 2 [continue] emit n] print ""
n: 0 print forever [n: add n 1 if eq? n 10 [break]]
n: 0 forever [n: add n 1 if lt? n 3 [continue] break] print n

; foreach and remove-each
prin "foreach:" foreach x [1 2 3] [emit x] print ""
prin "pairs:" foreach [a b] [1 2 3] [emit a emit b] print ""
print foreach x none [1]
print foreach x [1 2 3] [mul x 10]
prin "chars:" foreach c "ab" [emit c] print ""
b: [1 2 3 4] prin "shrinking:" foreach x b [emit x pop b] print ""
prin "foreach break:" foreach x [1 2 3] [if eq? x 2 [break] emit x] print ""
prin "foreach continue:" foreach x [1 2 3] [if eq? x 2 [continue] emit x] print ""
print try [foreach x 5 [1]]
print try [foreach x [1] 5]
print try [foreach 5 [1] [1]]
print try [foreach [a 5] [1] [1]]
b: [1 2 3 4] print remove-each x b [zero? mod x 2] probe b
b: [1 2 3 4 5 6] remove-each [x y] b [eq? x 3] probe b
b: [1 2 3 4] remove-each x b [if eq? x 2 [continue] true] probe b
b: [1 2 3] remove-each [x y] b [true] probe b
s: "abcd" remove-each c s [eq? c 'b'] probe s

; forall
s: [1 2 3] prin "forall:" forall s [emit first s] print ""
print index? s
s: none print forall s [1]
s: 5 print try [forall s [1]]
s: [1 2 3] forall s [if eq? first s 2 [s: 7]] print s
s: [1 2 3 4] prin "forall continue:" forall s [if eq? first s 2 [continue] emit first s] print ""
s: [1 2 3] forall s [if eq? first s 2 [break]] probe s

; map
b: [1 2 3] probe map x b [mul x 2] probe b
probe map c "abc" [either eq? c 'b' ['X'] [none]]
probe map c "ab" [66]
b: [1 2 3] map x b [if eq? x 2 [continue] 0] probe b
probe map x [1 2 3] [if eq? x 2 [break] 0]
print try [map x 5 [1]]

; a body is taken afresh for every pass and may change itself
body: [prin "a" poke body 2 "b"] loop 2 body print ""
body: [pop body pop body prin "x"] loop 2 body print "" probe body
print try [do reduce ['foreach unbind 'q [1] [1]]]

; blocks that grow, shrink or change in place while the loop runs them
b: [n: add n 1 append b [n: add n 10]] n: 0 loop 3 b print n
b: [n: add n 1 loop 40 [append b []] append b [n: add n 100]] n: 0 loop 3 b print n
b: [n: add n 1 remove b] n: 0 loop 3 b print [n mold b]
b: [n: add n 1 clear b append b [n: add n 100]] n: 0 loop 3 b print n
c: [lt? i 9] i: 0 while c [i: add i 1 if eq? i 3 [append c [lt? i 6]]] print i
c: [lt? i 9] i: 0 while c [i: add i 1 if eq? i 2 [poke c 3 4]] print i
c: [lt? i 9] b: [i: add i 1 if eq? i 2 [poke b 4 3]] i: 0 while c b print i
r: [] b: [append r x if eq? x 2 [insert b [append r 0]]] foreach x [1 2 3] b probe r
s: [1 2 3] r: [] b: [append r first s poke b 3 'last] forall s b probe r
b: [mul x 2 poke b 1 'add] probe map x [1 2 3] b
print try [while [add 1 "a"] [1]]
n: 0 print try [while [lt? n 5] [n: add n 1 if eq? n 3 [add n "a"]]]
n: 0 print try [loop 3 [n: add n 1 if eq? n 2 [add n "a"]]]

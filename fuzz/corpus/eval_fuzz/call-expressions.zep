m: make hash-map! 0 i: 0 loop 10 [i: add i 1 poke m i mul i 3]
n: 0 i: 0 loop 10 [i: add i 1 n: add n pick m i]
p: :pick x: [1 2 3] r: [] loop 3 [append r pick x 2 pick: :first] pick: :p
b: [poke b 8 add x 5 x: add x 1] x: 0 loop 4 b
r: [] x: 5 i: 0 w: [x 1 x 1 x 1]
b: [append r add if true [i: add i 1 poke b 7 pick w i 10] 1] loop 6 [do b]
f: 5 r: [] loop 3 [append r f f: does [7]]
r: [] b: [append r poke b 6 4 7] loop 2 [do b] reduce [r b n x]

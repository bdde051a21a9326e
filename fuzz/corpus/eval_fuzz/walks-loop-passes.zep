i: 0 while [lt? i 3] [i: add i 1 if equal? i 2 [i: 2.5]] i
x: 0 body: [x: add x 1 if equal? x 2 [poke body 4 10]] loop 4 body x
x: 0 loop 3 [x: add x 1 recycle] x
x: 0 loop 3 [x: add x 1 x: add x none]
n: 0 parse "aaa" [some ["a" (n: add n 1)]] n
parse "a" ["a" (add 1 "x")]
s: "" loop 3 [append s to-text 7] b: [] loop 2 [append/repeat b 5 2] reduce [s b]

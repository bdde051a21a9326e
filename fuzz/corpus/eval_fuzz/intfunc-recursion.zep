fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] print [fib 12 fib 1 fib -2]
od: func [n] [either eq? n 0 [false] [ev sub n 1]] ev: func [n] [either eq? n 0 [true] [od sub n 1]] print [ev 7 od 7]
k: 3 f: func [a b] [either le? a 0 [b] [f sub a 1 xor mul b k or and a 7 mod b 5]] print f 6 2
g: func [n] [either lt? n 1 [0] [add 2 g sub n 1]] h: func [n /local x] [g n] print [h 4 add g 3 h 1]

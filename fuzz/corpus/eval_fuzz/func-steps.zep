fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]]
z: func [] [7] f: func [a b] [sub a b] g: func [x] [add f x 1 f 10 x]
r: [] loop 4 [append r add g fib 9 z] print r
sq: func [n] [mul n n] s: 0 loop 6 [x: sq s s: add s x]
app: func [h x] [add h x 1] print [app :sq 3 s x]
b: [add k 1 k 2] k: func [n] [poke b 4 'sq n] loop 3 [append r do b]
k: func [n] [if lt? size? b 12 [append b [k 3]] n] loop 3 [append r do b]
k: func [n] [clear b recycle n] loop 2 [append r do b append b [add k 5 k 6]]
print r

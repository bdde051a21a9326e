f: func [n] [add 1 f add n 1] print try [f 1]
f: func [n] [either true [add 1 f add n 1] [0]] print try [f 1]
g: func [a b c d e h] [add a g a b c d e h] print try [g 1 2 3 4 5 6]
e: func [n /no-trace] [either lt? n 1 [add n "a"] [add 1 e sub n 1]] print try [e 3]
t: func [n] [if gt? n 2 [return mul n 10] n] r: [] loop 4 [append r add t 3 1]
u: func [n] [add 1 return n] v: func [n] [add u n u add n 1] print try [v 5]
w: func [n] [w: func [m] [mul m 100] n] loop 3 [append r add w 1 w 2] print r

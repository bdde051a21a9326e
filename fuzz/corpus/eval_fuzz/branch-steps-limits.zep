y: 0 f: func [n] [set 'y n either true [add 1 f add n 1] [0]] print [try [f 1] y]
g: func [a b c d e h] [if true [add a g a b c d e h]] print try [g 1 2 3 4 5 6]
e: func [n] [either lt? n 1 [x: 1 add n "a"] [add 1 e sub n 1]] print try [e 3]
t: func [n] [either gt? n 2 [return mul n 10] [add n 1]] r: [] loop 4 [append r add t 3 1] print r

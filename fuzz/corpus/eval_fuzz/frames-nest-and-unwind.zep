g: func [m] [mul m 2] f: func [n | x] [x: add g n n if gt? n 0 [f sub n 1] add x n] r: reduce [f 4]
h: func [m] [add m "a"] k: func [n] [try [h n] add n 1] append r k 3
t: func [m] [throw mul m 3] c: func [n] [add catch [t n] n] append r c 5
w: func [b] [do b] o: func [n] [add w [add n 1] n] append r o 4
s: func [n b] [either b [add n do b] [s add n 1 [n]]] append r s 5 none
p: func [n] [[n]] b: p 1 append r try [do b] print mold r

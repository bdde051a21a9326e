fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] print fib 13
t: func [n] [either lt? n 1 [[]] [reduce [t sub n 1 n t sub n 2]]] print mold t 5
k: func [n] [if lt? n 2 [return 1] add k sub n 1 k sub n 2] print k 8
m: func [n] [ifn gt? n 1 [return n] either lt? n 5 [add m sub n 1 m sub n 2] [m sub n 3]] print m 11
v: func [n] [either lt? n 1 ["none left"] [either zero? mod n 2 'even [ifn gt? n 2 "small odd"]]] print mold reduce [if true 5 v 0 v 1 v 2 v 3 either false 1 2]

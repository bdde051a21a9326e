fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] fib 12
g: does [7] h: func [n m] [either n [g] [either lt? m 3 [m] [:g]]] reduce [h true 1 h false 2 h false 5]
f: func [x] [either x [return 1] [2] 3] reduce [f true f false]
f: func [n] [either lt? n 1 [0] [k sub n 1]] k: :f r: f 3 k: func [n] [99] reduce [r f 3]
b: [poke b 6 100 add 1 2] r: [] loop 2 [append r either true b [0]] r
b: [append b 1 size? b] r: [] loop 3 [append r if true b] r
n: 0 d: does [n: add n 1 either true [d] [0]] try [d] n
either true [nothing-here] [0]
n: [0] p: func [a b c d e f g h] [poke n 1 add first n 1 p 1 2 3 4 5 6 7 add 1 1] try [p 1 2 3 4 5 6 7 8] n
n: [0] p: func [a b c d e f g h int!] [poke n 1 add first n 1 loop 1 [p 1 2 3 4 5 6 7 8]] try [p 1 2 3 4 5 6 7 8] n

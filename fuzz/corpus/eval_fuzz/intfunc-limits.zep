d: func [n] [either eq? n 0 [0] [add 1 d sub n 1]] print [d 40 try [d 200] d 81 try [d 83]]
e: func [n a b c] [either eq? n 0 [a] [add c e sub n 1 b c a]] print [e 30 1 2 3 try [e 90 1 2 3]]
f: func [n] [either eq? n 0 [div 7 n] [add f sub n 1 1]] print try [f 4]
w: func [n] [either eq? n 0 [9223372036854775807] [add w sub n 1 n]] print w 5
x: 1 c: func [] [either lt? x 0 [0] [add 1 c]] print try [c]

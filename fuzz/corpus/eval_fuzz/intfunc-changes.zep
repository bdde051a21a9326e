f: func [n] [either lt? n 1 [0] [add 1 g sub n 1]] g: :f r: [] loop 3 [append r f 4] g: func [n] [100] append r f 4 g: :f lt?: :gt? append r try [f 3] print mold r
body: [either lt? n 1 [0] [add 2 f sub n 1]] f: func [n] body r: [] loop 3 [append r f 4] poke pick body 6 1 'mul append r f 4 append pick body 6 [sub n 1] append r try [f 4] print mold r
k: 1 f: func [n] [either lt? n 1 [k] [add k f sub n 1]] r: [] loop 3 [append r f 4 k: add k 1] k: 2.5 append r try [f 2] print mold r

f: func [n] [reduce [if lt? n 2 [add n 10] ifn lt? n 2 [mul n 3] either gt? n 1 [x: add n 1 mul x 2] [sub n 1]]]
r: [] loop 4 [append r f 1 append r f 3] print r
g: func [n] [either lt? n 2 [add n 1] next next [mul n 2 add n 1]] loop 3 [append r g 1 append r g 4]
h: func [n] [if none? b [b: [add n 1 append b [mul n 10]]] either true b [0]] b: none loop 3 [append r h 2] print [r b]
either: :if print try [g 1]

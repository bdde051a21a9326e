f: func [n] [either true [f add n 1] [0]] print try [f 1]
b: [either true b [0]] print try [do b]
g: func [n] [if true [add 1 g n]] print try [g 0]
x: 0 c: [x: add x 1 ifn false c] print [try [do c] gt? x 100]

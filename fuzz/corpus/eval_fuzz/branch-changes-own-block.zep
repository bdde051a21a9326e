g: func [n] [either gt? n 0 z: [append z [n: add n 1] n: mul n 2] [0]] r: [] loop 4 [append r g 3] print mold reduce [r :g]
c: [clear c 5] d: [poke d 5 'sub add 1 2] print mold reduce [either true c [0] c either false [0] d d]
h: func [n] [either lt? n 2 [if zero? n [poke w 1 'mul] n] w: [add h sub n 1 h sub n 2]] print mold reduce [try [h 7] :h]
e: [n: sub n 1 either gt? n 0 e [change e [n: 0 n: 0]]] n: 3 print mold reduce [if true e e n]

x: 7 y: -3 r: reduce [add x y sub x y mul x y div x y mod x y and x y or x y xor x y]
append r reduce [lt? x y gt? x y le? x y ge? x y equal? x y ne? x y try [div x 0] mod x -1]
f: func [n] [either lt? n 2 [n] [add f sub n 1 f sub n 2]] append r f 10
loop 3 [x: add x 1 y: mod mul x 31 7 append r y] print mold r

f: func [n] [either lt? n 2 [n] [add f sub n 1 f sub n 2]] r: reduce [f 6]
e: :either either: :if append/block r try [f 6] either: func [c a b] [if c b] append r try [f 6] either: :e
g: func [n] [either lt? n 1 [either: :ifn 0] [add 1 g sub n 1]] append r try [g 3] append r try [g 3] either: :e
i: :if h: func [n] [if gt? n 0 [if: :ifn add 1 h sub n 1]] append r try [h 3] if: :i append r try [h 2]
append r f 7 print mold r

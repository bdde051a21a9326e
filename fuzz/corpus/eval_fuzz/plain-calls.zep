p2: func [a b] [add a b]
d: func [n] [either lt? n 1 [0] [add 1 d sub n 1]]
s: copy "a"
append s "b"
append/repeat s "c" 2
print [p2 1 2 d 5 s]
print try [p2 1]
print try [append s (sub 2)]
print try [p2/more 1 2]

; Set operations and sorting.
err: func [b] [print try b]

; sort makes a new block and leaves its argument as it was
a: [3 1 2]
probe sort a
probe a
probe sort []
probe sort next [3 2 1]
probe sort to-paren [3 1 2]
probe sort/group [b 2 a 1 c] 2
probe sort/group [3 1 2] 0
probe sort/case ["b" "B" "a"]
; equal neighbours of a short block come out reversed
probe sort ["a" "A"]
; 60 numbers, partitioned before the short ranges are insertion-sorted
probe sort [30 75 69 16 47 77 60 80 74 8 77 1 60 33 70 29 24 91 60 69 70 60 50 81 19 29 81 19 66 49 94 1 85 99 8 20 97 75 5 38 99 3 34 60 76 92 49 91 54 50 93 73 56 17 46 12 4 17 63 27]
; equal strings in the order the partitioning leaves them
probe sort ["eF" "Ab" "ef" "CD" "Ab" "aB" "cd" "aB" "Cd" "Ef" "Ij" "Cd" "Cd" "ab" "gH" "Ef" "Ef" "kL" "ef" "Kl" "AB" "EF" "aB" "ij" "EF" "gH" "aB" "Kl" "ef" "GH" "Kl" "EF" "AB" "KL" "GH" "IJ" "gH" "gh" "gH" "Cd"]

; records by field: int! fields of blocks, an option! inverts a field
probe sort/field [[1 b] [2 a]] [2]
probe sort/field [[2 a] [1 b]] [2 /desc]
probe sort/field [[1 b 5] [1 a 6]] [1 2]
probe sort/field [[a 2] [b 1]] [-1]
probe sort/field [[2] [1]] [0]
probe sort/field [[2 a] [1]] [2]
; word! fields of contexts
c1: context [n: 2]
c2: context [n: 1]
c3: context [m: 0]
s: sort/field reduce [c1 c2] [n]
probe s/1/n
s: sort/field reduce [c1 c3] [n]
probe s/1/m
err [sort "abc"]

; set operations
probe difference [1 2 2 3] [2]
probe intersect [1 2 2 3] [2 3 4]
probe union [1 2 2] [2 3]
probe union ["a"] ["A"]
probe union/case ["a"] ["A"]
probe intersect/case ["a" "b"] ["A" "b"]
probe difference to-paren [1 2] to-paren [2]
err [union "a" [b]]
err [union "a" "b"]

; groups led by int! values, equal numbers written apart
probe sort [16 0x10 3 0x3 16 3 0x10 1 0x1 7 16 0x3 2 0x2 1 2 0x10 3 16 0x1 7 0x7 2 0x2 16 3 0x10 1 0x1 7 16 0x3 2 0x2 1 2 0x10 3 16 0x1]
probe sort/group [3 c 1 a 2 b 1 d] 2
probe sort [2 1.5 1 -3 0.5]
probe sort [2 1 "a" 0]
probe sort [5 -2 9223372036854775807 0 -9223372036854775807 5 -2 12 7 7 -1 3]

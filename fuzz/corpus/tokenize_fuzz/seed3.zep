; make, mold, to-text, print, probe, format, mark-sol and to-dec.
probe make int! "12"
c: make context! [a: 1 b: none]
probe c
p: make c [a: 2]
probe p/a
probe c/a
print try [make int!/double! 1]
probe mold [1 "two" [3]]
probe mold/contents [1 "two" [3]]
probe to-text [1 "two" [3]]
prin "no newline"
print ""
print [1 "two" 'three]
probe format [-5 "|" 3] [7 "abc"]
probe format [pad 0 -5 "|" 3] [7 "abc"]
probe format [6,2] ["abcdef"]
probe format [4 "|"] []
probe format [3] 1
h: 0x1F
probe h
probe to-dec h
probe mark-sol [a b]

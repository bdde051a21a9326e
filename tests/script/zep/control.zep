; Control natives.
print all []
print all [1 2 3]
print all [1 none 3]
print all [1 false]
print any []
print any [none none]
print any [none 7]
print if false [1]
print if true 5
print either none [1] 2
print either true [3] [4]
print ifn false [5]
print switch 2 [1 10 2 20]
print switch 3 [1 10 2 20 30]
print switch 3 [1 10]
print switch "ABC" ["abc" "matched"]
probe switch 2 [1 x 2 y]
print case [false [1] true [2]]
print case [false 1 true]
print catch [throw 5]
print catch/name [throw/name 5 'x] 'x
print catch [catch/name [throw/name 5 'x] 'y]
probe catch [break]
print catch [try [throw 6]]
probe reduce [1 (2) none]
print reduce 5
print do "nop 8"
probe do ""
do 'print "called by do"
do [print "block"]
print try [do "print ^"unterminated"]
recycle
print catch [print "before" throw 9 print "not reached"]
q: func [] [quit/return 3]
print "end"

; branches of one cell: values, words that hold values, functions, nothing
f: does [11] print either true [f] [0]
print either false [0] [f]
g: func [a] [either true [a] [0]] print g 5
h: func [a] [k: does [either true [a] [0]] k] print h 7
m: func [a] [does [either true [a] [0]]] q: m 3 print try [q]
print try [either true [zz-unset] [0]]
print if true ['w]
print if true [(add 1 2)]
probe if true [[1 2]]

; Functions: arguments, datatype checks, options, locals and return.
f: func [a b] [print a print b]
f 1 2
print try [f 1]
t: func [a int!] [print a]
t 5
print try [t "str"]
o: func [a /opt b] [print a print b print opt]
o 1
o/opt 1 2
print try [o/bad 1]
l: func [a] [if a [c: 10] print c]
l true
l false
ex: func [a /extern c] [c: 99]
c: 1
ex 0
print c
bar: func [a | d] [print d]
bar 0
r: func [] [print "before" return 42 print "after"]
print r
e: func [] [exit]
probe e
nest: func [a] [either a [nest false] [print "bottom"] print a]
nest true
ts: func [a int!/string!] [print a]
ts "ok"
print try [ts 1.5]
lit: func ['w] [probe w]
lit some-word
docs: func ["Documented" a "an arg"] [print a]
docs "x"
nt: func [/no-trace] [print "no trace"]
nt
probe func [a] [a]
probe does [b]
print try [func [a /o b "doc" c] []]
; Functions of evaluated arguments only: an argument that fails (plainly
; and inside a paren), the block running out after some of them, an
; option they lack, copies, nested calls, and arguments that call them.
p2: func [a b] [add a b]
print try [p2 1 undefined-word]
print try [p2 1 (sub 2)]
print try [p2 (p2 1)]
print try [p2/more 1 2]
print p2 p2 1 2 p2 3 4
q: :p2
print q 5 6
pn: func [a /no-trace] [add a 1]
print try [pn undefined-word]
print try [pn (sub 1)]
deep: func [n] [either lt? n 1 [0] [add 1 deep sub n 1]]
print deep 50

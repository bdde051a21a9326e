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

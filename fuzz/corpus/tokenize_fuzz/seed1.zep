; Evaluation order, assignment chains, word kinds and parens.
a: b: 3
print a
print b
print 'word
print :a
print (1 2 3)
x: (print "inner" 7)
print x
probe 'lit/path
probe [a (b) c]
print try [undefined-word]
print try [y:]
print try [print]
f: does [print "does body"]
f
g: :f
g
print none? ()

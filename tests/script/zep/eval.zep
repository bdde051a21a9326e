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
; Natives that evaluate every argument: the block runs out, an argument
; fails, a no-trace native's argument fails, and options they lack.
print try [add 1]
print try [add 1 undefined-word]
print try [add 1 (sub 2)]
print try [either undefined-word [1] [2]]
print try [either lt? 1 [1] [2]]
print try [add/more 1 2]
print add 1 add 2 add 3 4
f: does [print "does body"]
f
g: :f
g
print none? ()
; Natives with options that evaluate every argument, called without them:
; the options cell reads as no option given, the block runs out after
; some arguments, an argument fails, and with the options as before.
s: copy "a"
append s "b"
append/repeat s "c" 2
print s
b: copy []
append b [1 2]
append/block b [3]
probe b
print try [append]
print try [append s]
print try [append s undefined-word]
print try [append s (sub 2)]
print try [append/repeat s "d"]
print append copy "x" append copy "y" "z"

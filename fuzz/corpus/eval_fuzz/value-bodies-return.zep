f: func [n] [either lt? n 1 [return 0] [add n f sub n 1]] h: func [n] [add 1 f n] print h 4
s: func [a b c d e g] [either lt? a 0 [0] [add a s a b c d e g]] print try [s 1 2 3 4 5 6]

i: 0 n: 1 try [while [lt? i 10] [i: add i 1 n: mul n 2 mul: sub 4 i k: div 10 mul]]
i: 0 d: 2.5 n: 0 while [lt? i 6] [i: add i 1 n: add n d]
f: func [m] [n: 0 while [lt? n mul m 3] [n: add n m] n] print [f 4 f 7]
b: [i: add i 1 n: add n i] i: 0 n: 0 while [lt? i 5] b poke b 6 first [sub] i: 0 while [lt? i 5] b
i: 0 r: while [lt? i 10] [i: add i 1 add: mul i 1] print [r i add]

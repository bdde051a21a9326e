m: make hash-map! 0 i: 0 loop 6 [i: add i 1 poke m i mul i 3] n: 0 i: 0 loop 6 [i: add i 1 n: add n pick m i] print n

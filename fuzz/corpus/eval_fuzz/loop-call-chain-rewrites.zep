body: [append r 1 poke body 2 's] r: [] s: [] loop 3 body r2: [] loop 4 [append r2 1 if equal? size? r2 2 [break]] print mold reduce [r s r2 try [loop 2 [append r 1 append r first none]]]

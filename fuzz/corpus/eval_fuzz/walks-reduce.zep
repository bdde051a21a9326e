reduce [add 1 2 3 "x" 'w]
reduce next [1 add 1 1 3]
reduce skip [1 2] 5
b: [] loop 70 [append b [add 1 1]] r: reduce b reduce [size? r last r]
b: [append b 1 2] reduce b
reduce [1 reduce [2 reduce [3]]]
reduce [1 add 1 "a" 3]

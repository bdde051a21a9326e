; The parse dialect over blocks.

; Datatypes, values and alternatives.
probe parse [1 2 3] [some int! | string!]
probe parse ["s"] [some int! | string!]
probe parse [1 "s"] [some int! | string!]
probe parse [a 1 2.5] [word! int! double!]
probe parse ["ABC" %f #{01}] ["abc" %f #{01}]
probe parse [a b] ['a 'b]
probe parse ['a] ['a]
probe parse [c] ['a]
num: [int! | double!]
probe parse [1 2.5] [num num]
n: 2
probe parse [1 2] [n int!]

; Empty input matches any rules.
probe parse [] [int! int! int!]
probe parse [] ['never]

; Repetition, counts and skip.
probe parse [1 1 1] [3 int!]
probe parse [1 1 1] [2 int!]
probe parse [1 1 1] [2 4 int!]
probe parse [1 1 1 1 1] [2 4 int!]
probe parse [a a b] [some 'a 'b]
probe parse [b] [some 'a 'b]
probe parse [b] [any 'a 'b]
probe parse [b] [opt 'a 'b]
probe parse [a a b] [opt 'a 'b]
probe parse [1 a 2 b] [some [int! word!]]
probe parse [1 2 3 4] [2 skip 2 skip]
probe parse [1 2] [3 skip]
probe parse [1 x] [skip skip]
probe parse [1] [skip skip]

; A repetition whose rule matches without advancing stops.
probe parse [x] [any [opt int!] word!]
probe parse [1] [1000000 [opt string!] int!]

; break ends a repeated block, or a block, as a match.
probe parse [1 2 x] [some [int! | break] word!]
probe parse [1 x] [[int! break 'never] word!]

; set-word and get-word hold the part a rule matched; set takes a cell.
probe parse [1 2 3 4] [skip mid: 2 skip :mid skip]
probe mid
probe parse [7 8] [set v int! int!]
probe v
probe parse [] [set v int!]

; to and thru.
probe parse [1 2 x 3] [to word! thru word! int!]
probe parse [1 2 3] [thru 2 int!]
probe parse [1 2 3] [to 3 int!]
probe parse [1 2] [to string! | 2 skip]

; into matches a nested block whole, from its first cell.
probe parse [[a b] 1] [into [some word!] int!]
probe parse [1] [into [int!] | int!]
probe parse [x a b] [skip rest: 2 skip]
probe rest
probe parse reduce [rest] [into ['x 'a 'b]]

; Parens run as they are reached; place moves to a position.
probe parse [1 2] [int! (print "after one") int!]
probe parse [1 2 3] [mark: 2 skip place mark 3 skip]

; Errors.
probe try [parse [1] [some]]
probe try [parse [1] [2 3]]
probe try [parse [1] [set 5]]
probe try [parse [1] [set]]
probe try [parse [1] [to [int!]]]
probe try [parse [[1]] [into int!]]
probe try [parse [1] [some "a"]]
x: 5.5
probe try [parse [1] [x]]
probe try [parse [1] [1.5]]
probe try [parse [1] [place x]]
other: [1]
probe try [parse [1] [place other]]
probe try [parse [1] [int! [(undefined-x)]]]

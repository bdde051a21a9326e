; Math, logic and comparison natives.
probe add 1 2.5
probe add 2.5 1
probe sub 10 3
probe mul 4 2.5
probe div 7 2
probe mod 7 3
probe and 12 10
probe or 12 10
probe xor 12 10
probe add 1,2 10
print try [add 1 "a"]
print try [add 10 1,2]

; minimum and maximum: b wins a tie
probe minimum 1 1.0
probe maximum 1 1.0
probe minimum 2 1
probe maximum 2 1
probe minimum "b" "a"
probe maximum 1 "x"

; comparisons
print [equal? "abc" "ABC" same? "abc" "abc" ne? 1 2 ne? 1 1]
s: "x" print same? s s
print [gt? 2 1 lt? 2 1 ge? 2 2 le? 3 2]
print [lt? "a" 1 gt? "a" 1 le? "a" 1 ge? "a" 1]
print [zero? 0 zero? 0.0 zero? -0.0 zero? to-char 0 zero? 1 zero? none zero? ""]
print [not none not false not true not 0 not []]

; sign and bit operations
probe abs -5
probe abs -2.5
probe abs -0:30
probe abs -9223372036854775808
print try [abs "x"]
probe negate 5
probe negate -2.5
probe negate 1:00
probe negate 1,-2
probe negate -32768,3,4
probe negate 1.0,-2.0,0.0
probe negate -9223372036854775808
print try [negate "x"]
probe complement 0
probe to-int complement 'a'
print [complement true complement false]
b: #{00F0} probe complement b probe b
probe complement next #{0102}
print try [complement 1.5]

; mathematical functions
probe sqrt 4
probe sqrt 2.25
x: sqrt -1 print [double? x ne? x x]
probe cos 0
probe sin 0
probe atan 1
probe atan 1,1
probe atan 0,-2
probe atan 1.0,1.0,5.0
print try [sqrt "x"]

; Construct, trim and serialization natives.
err: func [b] [print try b]

; binaries from plans: width and byte order words, integers, coords,
; binaries, blocks of integers and the values of other words
probe construct binary! [big-endian u16 1 258]
probe construct binary! [1]
b: #{FF}
construct b [u8 1 2]
probe b
probe construct binary! [u16 1,-2]
probe construct binary! [big-endian u32 1 little-endian 1]
n: 5
x: #{AABB}
blk: [1 a 2]
probe construct binary! [u8 n x blk 7,8]
probe construct binary! [u8 [1 x 2] "s" 3]
probe construct binary! [#{0A0B} u8 3]
b: #{01}
construct b [b b]
probe b
s: "x"
err [construct binary! [s]]
err [construct binary! 5]
err [construct b "plan"]

; bitsets from character-set texts
probe construct bitset! "a-z"
probe construct bitset! "z-a"
probe construct bitset! "xa-"
probe construct bitset! "-a-c-"
probe construct bitset! ""
probe construct bitset! 16
probe construct bitset! 'a'
probe charset "0-9"
err [construct bitset! [a]]

; strings by substitution
probe construct "a&b&" ['&' "&amp;"]
probe construct "Hello hello" ["hello" "bye"]
probe construct "hello HELLO" ["hEL" "X"]
v: "VAL"
nv: none
probe construct "a$b%c" ['$' v '%' nv]
probe construct "n=#" ['#' 42]
probe construct "abc" ["" "X" 'b' "B"]
probe construct "abc" ['b' "B" 'c']
s: "same"
probe construct s ['s' "S"]
probe s
err [construct "a" 5]
err [construct 5 []]
err [construct block! []]

; trim
probe trim "  a^/"
s: "  ab  "
trim s
probe s
probe trim " ^(E9) "
probe trim "^-^/ "
probe trim/lines "a^/ b"
probe trim/lines "a^/b"
probe trim/lines "  a  b ^/ c  "
probe trim/lines "a^(0D)^/b"
probe trim/indent "    a^/    b"
probe trim/indent "    a^/  b"
probe trim/indent "^/  a^/   b^/"
probe trim/indent/lines "  a^/  b"
; a slice that is not open-ended keeps the rest of its buffer
s: "x|a^/b|y"
p: split s '|'
probe trim/lines p/2
probe s
s: "x|  a  |y"
p: split s '|'
probe trim p/2
probe s

; serialized form
probe unserialize serialize [1 "a" [x] #{FF}]
err [unserialize #{00}]

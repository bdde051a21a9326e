; The parse dialect over strings and binaries.

; Text and characters: text ignores letter case unless /case, a character
; never does.
probe parse "abc" ["a" "b" "c"]
probe parse "aBc" ["abc"]
probe parse/case "aBc" ["abc"]
probe parse/case "abc" ["abc"]
probe parse "a" ['a']
probe parse "A" ['a']
probe parse "a" ["" "a"]
probe parse "" ["never"]

; to and thru.
probe parse "xxA" [thru "a"]
probe parse/case "xxA" [thru "a"]
probe parse "hello" [to 'l' "llo"]
probe parse "heLlo" [to 'l' "Llo"]
probe parse/case "heLlo" [to 'l' "Llo"]
probe parse "x^(20AC)y" [thru "^(20AC)" "y"]
probe parse "abc" [to "z" | 3 skip]

; Bitsets.
digits: make bitset! "0123456789"
probe parse "123" [some digits]
probe parse "12a" [some digits]
probe parse "ab1" [to digits skip]
probe parse "ab1" [thru digits]

; Repetition and counts.
probe parse "ababab" [some "ab"]
probe parse "ababa" [some "ab"]
probe parse "ababab" [3 "ab"]
probe parse "aaab" [some 'a' 'b']
probe parse "aaa" [2 3 'a']
probe parse "aaaa" [2 3 'a']
probe parse "abcd" [2 skip "cd"]
probe parse "aab" [some ['a' | break] 'b']
probe parse "qqq" [any [opt "q"]]
probe parse "x" [any [opt "q"] "x"]

; Words stand for their values.
s: "ab"
c: 'x'
probe parse "abab" [s s]
probe parse "x" [c]
probe parse "xab" [[c s]]

; set-word and get-word, place and parens.
probe parse "key=value" [k: to '=' :k skip v: 5 skip]
probe k
probe v
probe parse "abab" [m: "ab" place m "abab"]
probe parse "ab" ['a' (print "saw a") 'b']

; Binaries, and binary rules against text.
probe parse #{010203} [#{01} 2 skip]
probe parse "AB" [#{4142}]
probe parse #{414243} ["abc"]
probe parse/case #{414243} ["abc"]
probe parse #{00FF} [thru '^(FF)']

; Bit fields: most significant bit first, values to the set-words before.
probe parse #{1234} [bits [a: 4 b: 4 c: u8]]
probe reduce [a b c]
probe parse #{FF} [bits [x: y: 8]]
probe reduce [x y]
probe parse #{0102} [bits [w: u16]]
probe w
probe parse #{01020102} [bits [big-endian a: u16] bits [b: u16]]
probe reduce [a b]
probe parse #{0102} [bits [w: u16]]
probe w
probe parse #{F0AB} [bits [h: 4 r: u8]]
probe reduce [h r]
probe parse #{F0AB} [bits [h: 4] 1 skip]
probe parse #{01} [bits [u16] | skip]
probe parse #{FFFFFFFFFFFFFFFF} [bits [q: 64]]
probe q
probe parse "A" [bits [c: u8]]
probe c
z: 0
probe parse #{01} [bits [u8 z:]]
probe z

; Errors.
b: #{00}
probe try [parse "a" [b]]
probe try [parse "a" [%f]]
probe try [parse "a" ['a]]
probe try [parse "a" [some 'a]]
probe try [parse "a" [to 1.5]]
probe try [parse "a" [opt]]
probe try [parse "a" [into "a"]]
probe try [parse "^(20AC)" [bits [8]]]
probe try [parse #{00} [bits 8]]
probe try [parse #{00} [bits [65]]]
x: 5
probe try [parse "a" [place x]]

; Runs of a char or bitset: UCS-2 input, characters past the bitset, counts
; that end a run early, an empty input and a sliced one.
letters: charset "a-z"
w: "aa^(20AC)^(20AC)b"
probe parse w [some 'a' 2 '^(20AC)' 'b']
probe parse w [some letters 2 '^(20AC)' some letters]
probe parse "ab^(20AC)" [some letters "^(20AC)"]
probe parse "aaaa" [0 2 'a' 2 'a']
probe parse "aaab" [any 'a' 'b']
probe parse "" [any letters]
probe parse next "xab" [some letters]
probe parse "aaa" [0 2 letters]
probe parse "aa^(20AC)" [some letters]

; One-element text rules fold as longer ones do.
probe parse "A" ["a"]
probe parse/case "A" ["a"]
probe parse "É" ["é"]
probe parse "Éx" ["é" "X"]
probe parse #{41} ["a"]
probe parse "a" [#{41}]
probe parse #{C9} ["é"]
probe parse "^(20AC)A" ["^(20AC)" "a"]
probe parse "ab" [some "a" "B"]
probe parse "a" ["a" "a"]

; Series change natives.
err: func [b] [print try b]

; copy shares nested series unless /deep; /deep keeps the position.
a: [1 [2]]
b: copy a
append b/2 9
probe a
c: copy/deep a
append c/2 3
probe a
probe c
probe copy/deep find [a b c] 'b
probe copy "abc"

; reserve
probe reserve [1] 10
err [reserve 1 2]

; select
probe select [a 1 b 2] 'b
probe select [a 1 b] 'b
probe select/last [a 1 a 2] 'a
probe select "aBc" 'b'
probe select/case "aBc" 'b'
err [select 1 2]

; append
probe append [1] [2 3]
probe append/block [1] [2 3]
probe append/repeat [] 0 3
probe append/repeat [x] 0 0
probe append "ab" 'c'
probe append "ab" 12
ctx: context [a: 1]
w: append ctx 'x
probe w
ctx/x: 5
probe do w
w2: append ctx 'x
probe do w2
probe ctx
err [append ctx 5]
err [append 5 5]

; appair
probe appair [] 'a 1
probe appair [] [x] [y]

; insert returns the series where it inserted
a: [1 2]
probe insert a 0
probe insert/block [1] [2 3]
probe insert/repeat "ab" 'x' 2
probe insert/part [] [1 2 3] 2
s: [a b c]
probe insert/part find s 'c [x y] s
probe insert find s 'b [q]
probe s
err [insert/part [] 1 2.5]

; change returns the series after the new elements
probe change [1 2 3] 9
a: [1 2 3]
change a 9
probe a
a: [1 2 3]
change/part a 9 2
probe a
s: "abcd"
probe change s "XY"
probe s
s: "ab,cd,ef"
p: split s ','
change/slice p/2 "XYZ"
probe s
err [change/part [1 2] 0 1.5]

; remove
a: [1 2 3]
remove a
probe a
a: [1 2 3]
remove/part a 2
probe a
a: [1 2]
remove/part a 0
probe a
s: "ab,cd,ef"
p: split s ','
remove/slice p/2
probe s
probe remove none
m: make hash-map! [a 1 b 2]
probe remove/key m 'a
err [remove m]
err [remove 5]

; reverse
probe reverse [1 2 3]
probe reverse/part "abcd" 2
probe reverse/part "abcd" 0

; find
probe find [a b c] 'b
probe find/part [a b c] 'c 2
probe find/part [a b c] 'b 2
probe find/last [a b a] 'a
probe find "abc" "B"
probe find/case "abc" "B"
probe find/part "abcd" 'c' 0
err [find/part [a] 'a 1.0]

; clear
a: [1 2 3 4]
clear find a 3
probe a
probe clear none
m: make hash-map! [a 1]
probe clear m
err [clear 5]

; split: the pieces share the series' buffer
probe split "a/b" '/'
s: "a/b"
p: split s '/'
uppercase p/1
probe s
probe split "abc" '/'
probe split "/a" '/'
probe split "//" '/'
probe split "a, b, c" ", "
probe split [1 x 2 x 3] 'x

; swap
probe swap #{01020304}
probe swap/group #{0102030405} 2
probe swap [a b c]
probe swap/group [a b c d e] 3
err [swap/group #{0102} 1]
err [swap/group #{01} 2]

; terminate
probe terminate %dir/ '/'
probe terminate %dir '/'
probe terminate/dir "a\" '/'
probe terminate "ab" 'b'
probe terminate [] 1

; free
s: "abc"
probe free s
probe s
err [free 5]

; collect
probe collect int! [1 [2 a] 3]
probe collect/unique int! [1 1 2]
b: [0]
collect/into word! [a [b]] b
probe b
probe collect int!/word! [1 a "s"]

; positions and slices
probe index? find [a b c] 'b
probe index? copy/deep next [1 2]
s: [a b c d]
probe find/part s 'c next next s
probe find/part s 'b next next s
probe insert/part [] s next s
t: [1 2 3 4]
change/part t 9 next next t
probe t
s: "abcdef"
probe remove/slice slice next s 2
probe s
probe split slice "a/b/c" 3 '/'
probe reverse slice next [1 2 3 4] 2
probe terminate slice "ab" 1 'a'
probe head clear slice next [1 2 3] 1
w: append ctx 'y
probe equal? binding? w ctx

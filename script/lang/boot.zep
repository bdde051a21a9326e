; Definitions every environment starts with.  This text is tokenized and
; serialized at build time; the environment evaluates the block at set-up.

environs: make context! [
    version: 2,0,8
    os: arch: big-endian: none
]
q: :quit
yes: true
no: false
eq?: :equal?
tail?: :empty?
close: :free
context: func [b block!] [make context! b]
charset: func [s char!/string!] [construct bitset! s]
error: func [s string! /no-trace] [throw make error! s]
join: func [a b] [
    a: either series? a [copy a] [to-text a]
    append a reduce b
]
rejoin: func [b block!] [
    if empty? b: reduce b [return b]
    append either series? first b [copy first b] [to-text first b] next b
]
replace: func [series pat rep /all | size pos] [
    size: either series? pat [size? pat] [1]
    either all [
        pos: series
        while [pos: find pos pat] [pos: change/part pos rep size]
    ] [
        if pos: find series pat [change/part pos rep size]
    ]
    series
]
split-path: func [path | pos] [
    either pos: find/last path '/' [
        reduce [slice path next pos  next pos]
    ] [
        reduce [none path]
    ]
]
term-dir: func [path] [terminate/dir path '/']

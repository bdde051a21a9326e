; Script threads and thread ports: values cross and come back.
p: thread/port [
    forever [
        v: read thread-port
        if all [word? :v eq? :v 'quit] [break]
        write thread-port :v
    ]
]
values: reduce [
    none true 'a' 42 -1.5 12:30 2024-03-05 1,2,3 1.5,2,3
    'word first [set-word:] first [:get-word] first [/option]
    #{0F10} make bitset! "abc" "string" %file.txt #[1 2 3]
    [1 two 3] first [(p q)] first [a/b/1] first ['lit] first ['a/b]
    first [a/b:]
]
foreach v values [
    kept: either series? :v [copy :v] [:v]
    write p :v
    r: read p
    print [mold type? :r equal? :r kept]
]

; A series written moves its memory: the writer's copy is empty afterwards.
s: "moved"
write p s
print [mold read p mold s]

; Values that name buffers of other kinds are refused.
foreach v reduce [
    context [a: 1] make hash-map! [a 1] make error! "e" :print func [] [] p
] [
    print try [write p :v]
]
print try [write p ["holds" "a string"]]

; Writing after the other end was closed delivers nothing.
q: thread/port [write thread-port "started"]
print read q
print write q 5
print try [thread 5]
probe thread [x: 1]

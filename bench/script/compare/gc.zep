total: 0
loop 100000 [
    b: make block! 4
    loop 4 [append b reduce [make string! 8 "x"]]
    total: add total size? b
]
print ["gc" total]

s: make string! 0
i: 0
loop 200000 [i: add i 1 append s "ab" append s to-text mod i 10]
print ["strings" size? s]

n: make int! first args
keep: make block! 0
loop n [append keep make string! 4]
print ["strings" size? keep]

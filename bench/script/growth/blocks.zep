n: make int! first args
keep: make block! 0
loop n [append/block keep make block! 1]
print ["blocks" size? keep]

m: make hash-map! [1 a 65 b 'A' c "ab" d #{6162} e w f w: g "xab" h 1.5 i]
poke m 129 'x'
poke m 'A' 'y'
poke m "AB" 1
poke m next "xab" 2
remove/key m 65
poke m 64 3
poke m 'a' 4
loop 12 [poke m add 1000000 size? values-of m "n"]
c: copy m
remove/key c "ab"
clear m
poke m 'w 5
print [pick m 'W pick c "ab" pick c next "xab" pick c 129 values-of c]
print mold c

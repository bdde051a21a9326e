; Text encoding natives.
err: func [b] [print try b]

; encoding?
probe encoding? "abc"
probe encoding? "^(20AC)"
probe encoding? encode 'utf8 "abc"
probe encoding? %file
probe encoding? #{00}
probe encoding? 2#{00000000}
probe encoding? 64#{AA==}
probe encoding? 5

; percent-encoding of Latin-1 and UCS-2 text
probe encode 'url "a b&c"
probe encode 'url "^(E9)~._-"
probe decode 'url "%41%4a+%"
probe decode 'url "a%4"
probe decode 'url "%zz"
u: encode 'url encode 'ucs2 "a b&^(E9)"
probe u
probe encoding? u
probe decode 'url encode 'ucs2 "%41+"
probe decode 'url "%7E^(20AC)"
err [encode 'url "^(20AC)"]
err [encode 'url encode 'utf8 "a"]
err [decode 'url encode 'utf8 "a"]

; text in another encoding, as a string or as bytes after a byte order mark
probe encode/bom 'utf8 "^(E9)"
probe encode/bom 'ucs2 "A"
probe encode/bom 'latin1 "A"
probe encode/bom 'utf8 encode 'utf8 "ab"
probe encoding? encode 'ucs2 "A"
probe encode 'latin1 "^(20AC)"
; a binary's base changes in place
b: #{010203}
probe encode 64 b
probe b
encode 2 b
probe b
err [encode 8 #{00}]
err [encode 16 "a"]
err [encode 'x "a"]
err [encode 'url 5]
err [decode 'utf8 "a"]

; case
s: "AbC"
probe lowercase s
probe s
probe uppercase "x^(E9)y"
probe uppercase 'a'
probe lowercase %FILE
err [uppercase 5]

; to-hex
probe to-hex 255
probe to-hex 'A'
probe to-hex "ff"
probe to-hex "+1fz"
probe to-hex #{4142}
probe to-hex "^(20AC)"
err [to-hex 1.5]

; hash: the same for both letter cases, and for a word of that name
probe hash "ABC"
probe hash "abc"
probe hash 'abc
probe hash %abc
err [hash "^(20AC)"]
err [hash 5]

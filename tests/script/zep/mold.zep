; The loadable (probe, mold) and plain (print, to-text) forms of every
; datatype.
show: func [v] [probe :v print to-text :v]
show none
show true
show 'b'
show 42
show 0x2A
show -1.5
show 1e300
show 12:30:15.5
show 1,2,3
show 1.5,2,0.0
show 'word
kinds: [lit: :get /opt 'lit (p q) a/b/1 'a/b a/b:]
show kinds/1
show kinds/2
show kinds/3
show kinds/4
show #{0F10}
show 2#{00001111}
show 64#{TWFu}
show make bitset! "abc"
show "string"
show "with ^"quote"
show {line^/break}
show %file.txt
show %"with space"
show #[1 2 3]
show f64#[1.5 -2]
show [a [b] "c"]
show kinds/5
show kinds/6
show kinds/7
show kinds/8
show int!
show int!/none!
show context [a: 1 b: [2]]
show make hash-map! [a 1 "k" [v]]
show make error! "boom"
show :print
show func [a /b] [a]
show does [1]
print mold/contents [a [b]]
print to-text [a "b" 'c']

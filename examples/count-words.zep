; Counts the words of a text with the parse dialect and a hash map.
text: {the quick brown fox jumps over the lazy dog the end}
letter: charset "a-z"
counts: make hash-map! 0
parse text [some [
    start: some letter finish: (
        word: copy slice start finish
        poke counts word add 1 any [pick counts word 0]
    )
    opt " "
]]
foreach w ["the" "fox" "end" "cat"] [
    print [w any [pick counts w 0]]
]

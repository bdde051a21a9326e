text: make string! 0
loop 50000 [append text "alpha beta gamma "]
words: 0
letter: charset "a-z"
parse text [some [some letter (words: add words 1) " "]]
print ["parse" words]

; A first Zephel script: functions, options, blocks and text.
greet: func [name string! /loud] [
    print either loud [
        format ["HELLO, " 0 "!"] [name]
    ] [
        format ["Hello, " 0 "."] [name]
    ]
]
greet "world"
greet/loud "qel"

colours: [red green blue]
print ["Three colours:" colours]
probe reduce ['first-colour colours/1]

settings: context [volume: 7 speed: 4]
print ["Volume" settings/volume "speed" settings/speed]
print try [settings/missing]

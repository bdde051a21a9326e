; The configuration of Synth-Soundtrack, our soundtrack module: it holds
; music only, and a soundtrack's configuration is not read, so every
; position is none.
context [
    armour: none weapons: none creatures: none imagesets: none drawlists: none
    tileanims: none layouts: none maps: none tilerules: none tileset: none
    saveids: none voiceparts: none unused: none vendors: none egapalette: none
]

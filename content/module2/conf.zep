; The configuration of Varnel-IV-Chimes, our add-on to Varnel-IV: it
; brings only sounds of its own, so every position is none and the base
; module's configuration stands.
context [
    armour: none weapons: none creatures: none imagesets: none drawlists: none
    tileanims: none layouts: none maps: none tilerules: none tileset: none
    saveids: none voiceparts: none unused: none vendors: none egapalette: none
]

// A shrine: the small map where the party meditates on one virtue.  It
// names the virtue, chants the virtue's mantra over one to three cycles
// and is granted a vision; three cycles may raise the virtue to partial
// avatarhood.  The visions are texts of the played game's main program.
#ifndef GAME_SHRINE_H
#define GAME_SHRINE_H

#include "game/map.h"

class Portal;

class Shrine : public Map {
public:
    Shrine() = default;

    // "Shrine of " and the virtue's name.
    const char* getName() const override;
    // The mantra's text.
    const char* mantraStr() const;

    // The visit, once the shrine map is the current location: the virtue
    // and the cycles asked, the meditation, the mantras and the vision.
    // Nothing happens when the main program cannot be opened.
    void enter();
    // The party walking up to the altar.
    void enhancedSequence();
    // The mantra asked once for each cycle chosen.
    void askMantra();
    // One meditation period, then the mantra.
    void meditationCycle();
    // The vision at the end, with the rune of an elevated virtue.
    void showVision(bool elevated);
    // Leaves the shrine, and a turn passes.
    void eject();

    int32_t virtue = 0;         // the Virtue of the shrine
    uint16_t mantra = 0;        // symbol
};

// The portals' test of the shrines: only a party bearing the shrine's rune
// may enter; otherwise a message and false.
bool shrineCanEnter(const Portal* portal);

#endif

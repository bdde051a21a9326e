// The aura: the party-wide magic state that lasts a number of turns (the
// horn, jinx, negate, protection, quickness).  The running game keeps one
// in its context; every change of it is announced on the notification bus
// from SENDER_AURA with the aura as payload.
#ifndef GAME_AURA_H
#define GAME_AURA_H

#include <cstdint>

class Aura {
public:
    enum Type { NONE = 0, HORN = 1, JINX = 2, NEGATE = 3, PROTECTION = 4, QUICKNESS = 5 };

    Aura() = default;

    // Stores both and announces the change.
    void set(Type newType, int turns);
    // Ages the aura by one turn: a positive duration falls by one, and the
    // aura becomes none (announced) when that makes it 0.  A duration of 0
    // or below never runs out by itself.
    void passTurn();

    int32_t type = NONE;
    int32_t duration = 0;       // turns left
};

#endif

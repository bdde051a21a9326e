// A shrine: the small map where the party meditates on one virtue.
#ifndef GAME_SHRINE_H
#define GAME_SHRINE_H

#include "game/map.h"

class Shrine : public Map {
public:
    Shrine() = default;

    int32_t virtue = 0;         // the Virtue of the shrine
    uint16_t mantra = 0;        // symbol
};

#endif

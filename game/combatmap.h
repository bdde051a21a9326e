// A combat map: the small map of a fight, with fixed start squares for up
// to 16 creatures and 8 party members.  Every dungeon room is one too.
#ifndef GAME_COMBATMAP_H
#define GAME_COMBATMAP_H

#include "game/map.h"

class CombatMap : public Map {
public:
    static constexpr int kCreatureStarts = 16;
    static constexpr int kPlayerStarts = 8;

    CombatMap() = default;

    bool dungeonRoom = false;
    int32_t altarRoom = 0;          // 0, or the principle of an altar room: 1, 2 or 4
    Coords creatureStart[kCreatureStarts];
    Coords playerStart[kPlayerStarts];
};

#endif

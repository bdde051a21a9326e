// Things that stand on a map: plain objects, creatures and people.  The
// configuration builds the creature templates from the module; maps hold
// copies of them.
#ifndef GAME_CREATURE_H
#define GAME_CREATURE_H

#include "data/config_types.h"

#include <cstdint>

class Object {
public:
    enum Type { UNKNOWN = 0, CREATURE = 1, PERSON = 2 };

    explicit Object(Type t = UNKNOWN) : objType(t) {}
    virtual ~Object() {}

    MapTile tile, prevTile;
    Coords coords, prevCoords;
    int32_t movement = 0;       // 0 fixed, 1 wanders, 2 follows, 3 attacks, 4 follows after a pause
    Type objType;
    int16_t animId = -1;        // entry of the event handler's animation pool, -1 none
    bool focused = false;
    bool visible = true;
    bool animated = true;
    uint8_t onMaps = 0;
};

class Creature : public Object {
public:
    Creature() : Object(CREATURE) {}

    uint32_t name = 0;              // string id of the display name
    uint16_t rangedHitTile = 0;     // tile name symbols
    uint16_t rangedMissTile = 0;
    uint16_t camouflageTile = 0;    // 0 none
    uint16_t worldrangedtile = 0;   // 0 none
    uint16_t id = 0;                // index of the template
    uint16_t leader = 0;
    uint16_t spawn = 0;
    int16_t basehp = 0;
    int16_t hp = 0;
    int16_t xp = 0;
    int16_t encounterSize = 0;
    bool ranged = false;
    uint8_t resists = 0;            // the TileEffect that does not harm it, 0 none
    uint8_t slowedType = 0;         // 0 never, 1 by the terrain, 2 by the wind
    bool leavesTile = false;
    uint8_t varnelTile = 0;         // its played-game tile byte, 0 none
    uint16_t attributes = 0;
    uint16_t movementFlags = 0;
    uint16_t status = 0;            // 0x1 poisoned, 0x2 asleep, 0x4 dead
};

#endif

// Things that stand on a map: plain objects, creatures and people.  The
// configuration builds the creature templates from the module; maps hold
// copies of them.
//
// What is here is what the maps and their loader use: the fields, copies
// of templates, placing on maps and the run-time type tests.  The fighting,
// damage, special actions and the rest of a creature's behaviour come with
// the creature rules.
#ifndef GAME_CREATURE_H
#define GAME_CREATURE_H

#include "data/config_types.h"

#include <cstdint>

class Map;

class Object {
public:
    enum Type { UNKNOWN = 0, CREATURE = 1, PERSON = 2 };

    explicit Object(Type t = UNKNOWN) : objType(t) {}
    // Releases the object's frame animation, when it has one.
    virtual ~Object();

    // Puts the object at coords on a map: one more map counted in onMaps
    // unless it is already on that one (a count of 0 always becomes 1),
    // coords and prevCoords set, and the frame animation of its tile
    // started when it has none yet.  The caller appends it to the map's
    // objects.
    void placeOnMap(Map* map, const Coords& where);
    // Removes the object from every map of the location stack it is on,
    // from the top down, then deletes it unless it is a party member.
    void removeFromMaps();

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

// Movement behaviours (Object::movement).
enum ObjectMovement {
    MOVEMENT_FIXED = 0,
    MOVEMENT_WANDER = 1,
    MOVEMENT_FOLLOW = 2,
    MOVEMENT_ATTACK = 3,
    MOVEMENT_PAUSED = 4
};

// Bits of Creature::movementFlags.
enum CreatureMovementFlags {
    MF_STATIONARY = 0x01,
    MF_WANDERS = 0x02,
    MF_SWIMS = 0x04,
    MF_SAILS = 0x08,
    MF_FLIES = 0x10,
    MF_TELEPORTS = 0x20,
    MF_SHARES_CELL = 0x40,      // may share a cell with a creature
    MF_PARTY_CELL = 0x80,       // a creature even at the party's cell, may step onto it and onto ships
    MF_SOLITARY = 0x100         // never shares a cell with another such creature
};

// Bits of Creature::attributes that the maps read.
enum CreatureAttributes {
    CA_CAMOUFLAGED = 0x0100,    // hidden on combat maps
    CA_PEACEFUL = 0x0200,       // never attacks the party on the outer maps
    CA_INCORPOREAL = 0x1000     // walks anywhere that is neither water nor a ship
};

class Creature : public Object {
public:
    Creature() : Object(CREATURE) {}
    // A copy of a template: every field, but no animation and on no map.
    explicit Creature(const Creature* tmpl);

    // The display name: the configuration string name.
    virtual const char* getName() const;
    // Sets the hit points: hp when it is 0 or more, else a random value
    // ORed with half the base; never below 24.  The new value.
    int setInitialHp(int value = -1);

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

// Run-time type tests; false for null.
bool isCreature(const Object* o);
bool isPerson(const Object* o);

#endif

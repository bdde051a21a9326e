// Objects: everything that stands on a map besides its tiles.  A plain
// object is a ship, a horse or a balloon left on the map; creatures,
// people and the party's members derive from it (game/creature.h,
// game/person.h, game/party.h).  A map owns the objects on it, except the
// party's members, which the party owns.
#ifndef GAME_OBJECT_H
#define GAME_OBJECT_H

#include "data/config_types.h"

#include <cstdint>

class Map;

class Object {
public:
    enum Type { UNKNOWN = 0, CREATURE = 1, PERSON = 2 };

    explicit Object(Type t = UNKNOWN) : objType(t) {}
    // Releases the object's frame animation, when it has one and the
    // program is not shutting down (the pool goes with the event loop).
    virtual ~Object();

    // Turns the tile to the frame that shows the direction; false when it
    // already did or no frame shows it.
    bool setDirection(int dir);
    // Puts the object at coords on a map: one more map counted in onMaps
    // unless it is already on that one (a count of 0 always becomes 1),
    // coords and prevCoords set, and the frame animation of its tile
    // started when it has none yet.  The caller appends it to the map's
    // objects.
    void placeOnMap(Map* map, const Coords& where);
    // Removes the object from every map of the location stack it is on,
    // from the top down, then deletes it unless it is a party member.
    void removeFromMaps();
    // Redraws the map-view cells of prevCoords and coords, and shows the
    // frame for one screen cycle when the second is in sight.
    void animateMovement();
    // Passes a state to the frame animation (anim_setState); nothing
    // without one.
    void animControl(int state);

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

#endif

// Locations: the entries of the location stack.  Each is a position on a
// map together with how the map is shown and who completes its turns;
// entering a town, a dungeon or a combat pushes one, leaving pops it.  The
// game context owns the stack (its location is the top).
//
// Only the record and its stack are here yet; the party's moves, the
// tiles drawn at a cell and the use of portals come with the movement
// rules.
#ifndef GAME_LOCATION_H
#define GAME_LOCATION_H

#include "data/config_types.h"

#include <cstdint>

class Map;
class TurnController;

// What kind of place a location is: bits of LocationContext.
enum LocationContext {
    CTX_WORLD = 0x1,
    CTX_COMBAT = 0x2,
    CTX_CITY = 0x4,
    CTX_DUNGEON = 0x8,
    CTX_ALTAR_ROOM = 0x10,
    CTX_SHRINE = 0x20
};

class Location {
public:
    Location(const Coords& coords, Map* map, int viewMode, LocationContext context,
             TurnController* turnCompleter, Location* prev);

    Coords coords;          // the party's position on this map
    Map* map;               // not owned
    int32_t viewMode;       // ViewMode: 0 normal, 1 gem, 2 dungeon, ...
    LocationContext context;
    TurnController* turnCompleter;  // not owned
    Location* prev;         // the entry below; null for the bottom one
};

// Pops the top entry (*top becomes its prev) and deletes it; nothing when
// the stack is empty.
void locationFree(Location** top);

#endif

// Locations and movement.  A Location is one entry of the location stack:
// a position on a map together with how the map is shown and who completes
// its turns; entering a town, a dungeon or a combat pushes one, leaving
// pops it.  The game context owns the stack (its location is the top).
//
// Here too are the steps of everything that moves: the party (one step by
// the rules of its map and transport, Location::move), creatures on the
// outer maps (moveObject) and on combat maps (moveCombatObject); the stack
// of tiles the map view draws for a cell, with the search for a background
// under doors and the like.  Portals are used in game/portal.h.
#ifndef GAME_LOCATION_H
#define GAME_LOCATION_H

#include "data/config_types.h"

#include <cstdint>
#include <vector>

class Creature;
class Map;
class Tile;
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

// The outcome of a step (bits).
enum MoveResult {
    MOVE_SUCCEEDED = 0x1,           // the party (or the member) changed cell
    MOVE_END_TURN = 0x2,            // the move used the turn
    MOVE_BLOCKED = 0x4,
    MOVE_MAP_CHANGE = 0x8,          // the step leaves the map
    MOVE_TURNED = 0x10,             // only the facing changed
    MOVE_DRIFT_ONLY = 0x20,         // a balloon cannot be steered
    MOVE_EXIT_TO_PARENT = 0x40,
    MOVE_SLOWED = 0x80,             // the terrain or the wind held the mover back
    MOVE_MUST_USE_SAME_EXIT = 0x100 // every member leaves a dungeon room by one side
};

class Location;

// The payload of SENDER_LOCATION, sent once by every Location::move.
struct MoveEvent {
    Location* location;     // the location moved
    int dir;                // the Direction asked for
    bool userEvent;         // the move came from a key
    int result;             // MoveResult bits
};

// What a creature's combat step does (moveCombatObject).
enum CombatStepAction { CA_ADVANCE = 2, CA_FLEE = 4 };

// Switched by the debug menu: while it is on, the party's steps skip every
// tile and object test.
extern bool collisionOverride;

class Location {
public:
    Location(const Coords& coords, Map* map, int viewMode, LocationContext context,
             TurnController* turnCompleter, Location* prev);

    // The position of the party, or on a combat location that of the
    // member whose turn it is.  True.
    bool getCurrentPosition(Coords* out) const;
    // One step of the party on the top location of the stack, by the rules
    // of its map and transport; tells the bus (SENDER_LOCATION) before it
    // returns.  userEvent: the step came from a key (a balloon's key only
    // says that it drifts).
    int move(int dir, bool userEvent);
    // Appends the tiles drawn at a cell, topmost first; focus tells whether
    // the object there has focus.
    void getTilesAt(std::vector<MapTile>& tiles, const Coords& where, bool& focus) const;
    // The tile id of the background drawn under base at a cell: the land
    // or water tile most often met in a search outward through cells that
    // do not block sight, else "brick_floor".
    uint16_t getReplacementTile(const Coords& where, const Tile* base) const;

    Coords coords;          // the party's position on this map
    Map* map;               // not owned
    int32_t viewMode;       // ViewMode: 0 normal, 1 gem, 2 dungeon, ...
    LocationContext context;
    TurnController* turnCompleter;  // not owned
    Location* prev;         // the entry below; null for the bottom one

private:
    int moveInCombat(int dir);
    int moveInDungeon(int dir);
    int moveOutside(int dir, bool userEvent);
};

// Pops the top entry (*top becomes its prev) and deletes it; nothing when
// the stack is empty.
void locationFree(Location** top);

// One step of a creature on a world, town or dungeon map by its movement
// behaviour: 1 when it moved or counts as moved, 0 when it stayed.
int moveObject(Map* map, Creature* creature, const Coords& avatar);
// One step of a creature in a fight toward (CA_ADVANCE) or away from
// (CA_FLEE) target: 1 when it moved.
int moveCombatObject(int action, Map* map, Creature* creature, const Coords& target);

#endif

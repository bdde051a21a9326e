// Maps: the playing fields.  A Map is a grid of module tile ids on one or
// more levels with the objects that stand on it, the annotations laid over
// it, its portals to other maps and its named labels; the world, towns and
// castles, shrines, combat screens and dungeons are all maps, and City adds
// the people of a town.  The configuration creates them empty with their
// settings from the module and owns them; the map loader reads their tiles
// on first use (game/maploader.h).
//
// Index:
//   Kinds, flags and the rule words the maps read
//   Coordinate functions
//   Map
//   City
#ifndef GAME_MAP_H
#define GAME_MAP_H

#include "data/config_types.h"
#include "game/annotation.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>

class Creature;
struct Discourse;
class Object;
class Person;
class Portal;
class Tile;
class Tileset;
struct SaveGameMonsterRecord;

//----------------------------------------------------------------------------
// Kinds, flags and the rule words the maps read

enum MapType {
    MAPTYPE_WORLD = 0,
    MAPTYPE_CITY = 1,
    MAPTYPE_SHRINE = 2,
    MAPTYPE_COMBAT = 3,
    MAPTYPE_DUNGEON = 4
};

// Map flags.
enum MapFlags {
    SHOW_AVATAR = 0x1,      // the party is shown and holds its cell
    NO_LINE_OF_SIGHT = 0x2, // every cell of the view is visible
    FIRST_PERSON = 0x4      // dungeons
};

//----------------------------------------------------------------------------
// Coordinate functions.  The map may be null: then nothing wraps.

// On a map that wraps (border 0) brings x into 0..width-1 and y into
// 0..height-1; z stays.
void map_wrap(Coords& coords, const class Map* map);
// One step (west x-1, north y-1, east x+1, south y+1; other values: none),
// then map_wrap.
void map_move(Coords& coords, int dir, const class Map* map);
void map_move(Coords& coords, int dx, int dy, const class Map* map);
// The one or two compass directions (a mask) that lead from `from` toward
// `to`, the shorter way round on a wrapping map; 0 when the two are equal
// or on different levels.
int map_getRelativeDirection(const Coords& from, const Coords& to, const class Map* map);
// A random direction of validMask toward (or, with towards false, away
// from) `to`; any direction of validMask when none leads that way.
int map_pathTo(const Coords& from, const Coords& to, int validMask, bool towards,
               const class Map* map);
// The same away from `to`, without wrapping.
int map_pathAway(const Coords& from, const Coords& to, int validMask);
// Keeps `current` while it still leads toward `to`, without drawing.
int map_pathForward(const Coords& from, const Coords& to, int validMask, int current,
                    const class Map* map);
// The number of single steps between the two (x and y steps added, the
// shorter way round); -1 across levels.
int map_movementDistance(const Coords& a, const Coords& b, const class Map* map);
// The same with a diagonal step counted as one; -1 across levels.
int map_distance(const Coords& a, const Coords& b, const class Map* map);
// Whether coords lie outside the area that holds tiles or the levels.
bool map_outOfBounds(const class Map* map, const Coords& coords);

//----------------------------------------------------------------------------
// Map

class Map {
public:
    Map() = default;
    // Deletes the portals, the objects that are not party members and the
    // tile data.
    virtual ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // The map's display name: the name of its file ("" for a map of the
    // module's own chunk).
    virtual const char* getName() const;
    bool isWorldMap() const { return type == MAPTYPE_WORLD; }

    // Tiles.  Outside the bounds the stored tile is 0.
    uint16_t getTileFromData(const Coords& coords) const;
    // The caller keeps coords inside the map.
    void setTileAt(const Coords& coords, uint16_t tile);
    // What is at a cell for the rules: the newest annotation that is not
    // visual-only; else with withObjects 2 the tile of the object there, with
    // 1 that tile only when its rule lets something walk onto it; else the
    // stored tile.  Null only without a tile set.
    const Tile* tileTypeAt(const Coords& coords, int withObjects) const;
    // The tile of an id (tile 0 for an id past the tile set).
    const Tile* tileOf(uint16_t id) const;

    // What stands on the map.
    // The object at a cell: of those there, the first in queue order, unless
    // a later one outranks it (a creature or person over a plain object, an
    // object with focus over one without).
    Object* objectAt(const Coords& coords) const;
    // The first portal at coords whose trigger actions share a bit with
    // actionMask.
    const Portal* portalAt(const Coords& coords, int actionMask) const;
    // The name symbol of the first label at coords (0: none), and the
    // coords of a label (null: none).
    uint16_t labelAt(const Coords& coords) const;
    const Coords* getLabel(uint16_t symbol) const;
    // Clamps into the map's size and levels.
    void putInBounds(Coords& coords) const;

    // A copy of a creature template with its first hit points, placed at
    // coords and appended.
    Creature* addCreature(const Creature* tmpl, const Coords& coords);
    // A new plain object showing tile, appended.
    Object* addObject(const MapTile& tile, const MapTile& prevTile, const Coords& coords);
    Object* addObject(Object* object, const Coords& coords);
    // Takes the object off the map; with del it is deleted unless it is a
    // party member.  True when it was on the map.
    bool removeObject(const Object* object, bool del = true);
    // The same by position; the position after the removed object.
    std::deque<Object*>::iterator removeObject(std::deque<Object*>::iterator at,
                                               bool del = true);
    // Deletes every object that is not a party member and empties the queue.
    void clearObjects();
    bool objectPresent(const Object* object) const;
    // Objects of type creature (people not counted).
    int getNumberOfCreatures() const;
    // One step of an object, no wrapping and no checks; false for none or
    // an invalid direction.
    bool move(Object* object, int dir);

    // Calls back with each annotation at coords, newest first, until the
    // callback returns 0.
    void queryAnnotations(const Coords& coords, int (*callback)(const Annotation*, void*),
                          void* user) const;

    // The compass directions (a mask) in which a mover showing tile may
    // step from coords: the party (when coords are its position off combat
    // maps) by the rules of its transport, a creature by its movement
    // flags.  A step off the map is allowed.
    int getValidMoves(const Coords& coords, const MapTile& tile) const;
    // One pass of creature movement on the party's map; the hostile
    // creature next to the party (the last one in the queue), or null.
    Creature* moveObjects(const Coords& avatar);
    // Every guard (the tiles of creature templates 10 and 17) attacks.
    void alertGuards();
    // The 32 records of the saved monster table: world and town maps, and
    // dungeons.
    void fillMonsterTable(SaveGameMonsterRecord* records) const;
    void fillMonsterTableDungeon(SaveGameMonsterRecord* records) const;

    uint32_t fname = 0;         // string id of the played game's map file; 0: the module's chunk
    uint8_t id = 0;
    uint8_t type = MAPTYPE_WORLD;
    uint8_t border_behavior = 0;    // 0: the map wraps at its edges
    uint16_t width = 0, height = 0, levels = 1;
    uint16_t chunk_width = 0, chunk_height = 0;     // 0: one chunk
    uint16_t boundWidth = 0, boundHeight = 0;       // the area holding tiles
    uint16_t flags = 0;
    int16_t music = 0;
    std::list<Portal*> portals;     // owned, in configuration order
    AnnotationList annotations;
    uint16_t* data = nullptr;       // width x height x levels tile ids, owned; null until loaded
    std::deque<Object*> objects;    // owned, except party members
    std::map<uint16_t, Coords> labels;
    Tileset* tileset = nullptr;     // the module's, not owned
};

//----------------------------------------------------------------------------
// City

// The role of one of a town's people: vendor, king, seer, companion.
struct PersonRole {
    uint16_t role;      // the configured value plus 4
    uint16_t id;        // the person
};

class City : public Map {
public:
    City() = default;
    // Deletes the person templates and the conversation set.
    ~City() override;
    const char* getName() const override;
    // The name of the town's kind (cityType).
    const char* cityTypeStr() const;

    // A copy of a template placed at its start and appended.
    Person* addPerson(const Person* tmpl);
    // Removes and deletes every person on the map.
    void removeAllPeople();
    // The people as the party finds them on entering: every template with a
    // tile, except companions who are in the party.
    void addPeople();
    // The person that objectAt finds there, or null.
    Person* personAt(const Coords& coords) const;

    uint32_t name = 0;          // string id of the town's name
    uint32_t tlk_fname = 0;     // string id of its conversation source
    uint16_t cityType = 0;      // symbol
    std::list<Person*> persons; // templates, owned; filled by the map loader
    std::list<PersonRole> personroles;
    Discourse* discourse = nullptr;     // the conversation set, owned
};

#endif

// Maps: the playing fields.  A Map is a grid of module tile ids on one or
// more levels with its portals and named labels; the world, towns and
// castles, shrines, combat screens and dungeons are all maps, and City adds
// the people of a town.  The configuration creates them empty with their
// settings from the module and owns them; the map loader reads their tiles
// on first use.
#ifndef GAME_MAP_H
#define GAME_MAP_H

#include "data/config_types.h"

#include <cstdint>
#include <list>
#include <map>

class Portal;
class Tileset;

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

class Map {
public:
    Map() = default;
    virtual ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // The map's display name: the name of its file.
    virtual const char* getName() const;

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
    uint16_t* data = nullptr;       // width x height x levels tile ids, owned; null until loaded
    std::map<uint16_t, Coords> labels;
    Tileset* tileset = nullptr;     // the module's, not owned
};

// The role of one of a town's people: vendor, king, seer, companion.
struct PersonRole {
    uint16_t role;      // the configured value plus 4
    uint16_t id;        // the person
};

class City : public Map {
public:
    City() = default;
    const char* getName() const override;

    uint32_t name = 0;          // string id of the town's name
    uint32_t tlk_fname = 0;     // string id of its conversation source
    uint16_t cityType = 0;      // symbol
    std::list<PersonRole> personroles;
};

#endif

// What the configuration needs of the libraries above it.
//
// The configuration reads the module's tables, but the objects it builds
// from them (tiles and the tile set, image sets, tile animations, maps with
// their portals, creature templates) belong to the display and the world
// model, whose headers the data layer may not include.  So the data layer
// reads each record into a plain definition below and hands it to a
// builder of the library that owns the class; each upper library installs
// its builders with one call before configInit (display/tiledata.h,
// game/gamedata.h).
//
// The same table carries the services that later subsystems provide to the
// configuration: the map loader, the renderer's quad emitter, the screen's
// display size and the game's script natives.  A builder or service that
// nothing installed is reported as a fatal error when it is needed; none
// is ever taken as a silent success.
#ifndef DATA_CONFIG_BUILDERS_H
#define DATA_CONFIG_BUILDERS_H

#include "data/config_types.h"
#include "script/lang/zephel.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class Creature;
class ImageSet;
class Map;
class TileAnimSet;
class Tileset;
struct TileRule;

// One tile of the tile set, as the module defines it.
struct ConfTileDef {
    uint16_t name = 0;              // symbol
    const TileRule* rule = nullptr; // owned by the configuration
    uint16_t image = 0;             // symbol of its picture or sub-image
    uint16_t animation = 0;         // symbol, 0 none
    int16_t frames = 1;
    bool hasDirections = false;
    std::string directions;         // direction letters of the frames
    uint8_t opacity = 0;
    uint8_t replacement = 0;        // drawn over a background found nearby
    uint8_t waterReplacement = 0;   // the same with a water background
    uint8_t dungeonTiling = 0;      // scaled by the dungeon view's second table
};

struct ConfSubImage {
    uint16_t name, x, y, width, height, cels;
    bool indexed;           // entered in the picture's name index (not a _cel)
};

// One picture of the image set.
struct ConfImageDef {
    uint16_t name = 0;
    uint32_t file = 0;      // string id of the file name, or the atlas block's id
    int16_t width = 0;      // -1: the size of the loaded picture
    int16_t height = 0;
    uint8_t depth = 0;
    uint8_t fileType = 0;   // 9 for an atlas
    uint16_t tiles = 0;
    uint8_t fixup = 0;
    std::vector<ConfSubImage> subImages;
};

// One tile animation: count transform records from index first of the
// records handed with it.
struct ConfTileAnimDef {
    uint16_t name = 0;
    int16_t random = 0;
    uint32_t first = 0;
    uint32_t count = 0;
};

enum ConfPortalCondition { CONF_PORTAL_ALWAYS = 0, CONF_PORTAL_SHRINE, CONF_PORTAL_ABYSS };

struct ConfPortalDef {
    ConfPortalCondition condition = CONF_PORTAL_ALWAYS;
    Coords coords;
    int32_t startX = 0, startY = 0, startLevel = 0;
    uint32_t message = 0;           // string id, 0 none
    uint32_t triggers = 0;          // PortalTriggerAction bits
    uint32_t transports = 0;
    uint8_t destination = 0;        // map id
    bool saveLocation = false;
    bool hasRetroactive = false;
    Coords retroCoords;
    uint8_t retroMap = 0;
};

// One map record; the fields of the kinds that do not apply stay 0.
struct ConfMapDef {
    uint32_t fname = 0;             // string id, 0: the module's map chunk
    uint8_t id = 0;
    uint8_t type = 0;               // 0 world, 1 city, 2 shrine, 3 combat, 4 dungeon
    uint8_t border = 0;
    uint16_t width = 0, height = 0, levels = 0;
    uint16_t chunkWidth = 0, chunkHeight = 0;
    uint16_t flags = 0;
    uint16_t music = 0;
    std::vector<std::pair<uint16_t, Coords>> labels;   // the first of a name counts
    std::vector<ConfPortalDef> portals;
    // City
    uint32_t cityName = 0;
    uint16_t citySymbol = 0;
    uint32_t cityTalk = 0;
    std::vector<std::pair<uint16_t, uint16_t>> roles;  // (role + 4, person id)
    // Shrine
    uint16_t shrineSymbol = 0;
    uint32_t shrineValue = 0;
    // Dungeon
    uint32_t dungeonName = 0;
    uint32_t dungeonRooms = 0;
};

// One creature template.
struct ConfCreatureDef {
    uint32_t name = 0;              // string id
    uint16_t tile = 0;              // tile id
    uint16_t rangedHitTile = 0, rangedMissTile = 0;     // tile name symbols
    uint16_t camouflageTile = 0, worldRangedTile = 0;   // symbols, 0 none
    uint16_t id = 0, leader = 0, spawn = 0;
    int16_t basehp = 0, xp = 0, encounterSize = 0;
    uint16_t attributes = 0, movementFlags = 0;
    uint8_t resists = 0;
    bool ranged = false, leavesTile = false;
    uint8_t varnelTile = 0;
    uint8_t slowedType = 0;         // 0 never, 1 by the terrain, 2 by the wind
};

// Number of the game's own script natives.
constexpr int CONFIG_NATIVE_COUNT = 22;

struct ConfigBuilders {
    // Display (display/tiledata.h).  The builders return null and set the
    // message when a definition cannot be used.
    Tileset* (*newTileset)(const ConfTileDef* tiles, uint32_t count, std::string* error);
    void (*deleteTileset)(Tileset*);
    int32_t (*tileId)(const Tileset*, uint16_t name);      // -1 when none
    ImageSet* (*newImageSet)(const ConfImageDef* images, uint32_t count);
    TileAnimSet* (*newTileAnims)(const ConfTileAnimDef* anims, uint32_t count,
                                 uint8_t* records);
    // World model (game/gamedata.h).
    Map* (*newMap)(const ConfMapDef&, Tileset*);
    void (*deleteMap)(Map*);
    bool (*mapLoaded)(const Map*);                          // its tile data is there
    Creature* (*newCreature)(const ConfCreatureDef&);
    void (*deleteCreature)(Creature*);

    // Services of later subsystems.
    // Loads a map's tiles and parts (a saved dungeon file may replace the
    // dungeon's level bytes); true on success.
    bool (*loadMap)(Map*, FILE* savedDungeon);
    // Writes one textured quad of 42 floats at out; the position after it.
    float* (*emitQuad)(float* out, const float rect[4], const float texRect[4]);
    // The display size that draw lists are scaled to; false when unknown.
    bool (*displaySize)(int32_t* width, int32_t* height);
    // The game's natives, in the order of their spec lines (data/config.h);
    // a null entry stands for a native that is not there yet and throws a
    // Script error when called.
    UNativeFunc natives[CONFIG_NATIVE_COUNT];
};

// The one table; zero until the libraries install their parts.
extern ConfigBuilders configBuilders;

#endif

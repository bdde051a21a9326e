// The game configuration of the loaded module.
//
// Everything about the game that the played game's own files do not say
// comes from the module: the tile rules and the tile set, maps with their
// labels, portals and moongates, creature templates, armour and weapons,
// screen layouts, image sets, draw lists, tile animations, the save-id
// table, the timings of spoken lines and the vendors' script.  A module
// stores it in its "CONF" chunk as serialized script data: one context
// whose first 15 values are read by position.  configInit finds the
// packages, stacks them as module layers, merges the CONF of every game
// layer into one context and builds the tables; the rest of the game asks
// the configuration (qel.config) for them.
//
// The objects of the display and the world model (tiles, maps, creatures,
// image sets, tile animations) are built through the builders that those
// libraries install (data/config_builders.h); here they are only pointers.
//
// Index:
//   Records of the tables
//   Config
//   Start and end
#ifndef DATA_CONFIG_H
#define DATA_CONFIG_H

#include "data/config_types.h"
#include "data/module.h"
#include "data/saveids.h"
#include "script/core/ur.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class Creature;
class ImageSet;
class Map;
class TileAnimSet;
class Tileset;

//----------------------------------------------------------------------------
// Records of the tables

// Positions of the CONF context.
enum ConfPosition {
    CONF_ARMOUR = 0,
    CONF_WEAPONS = 1,
    CONF_CREATURES = 2,
    CONF_IMAGESETS = 3,
    CONF_DRAWLISTS = 4,
    CONF_TILEANIMS = 5,
    CONF_LAYOUTS = 6,
    CONF_MAPS = 7,
    CONF_TILERULES = 8,
    CONF_TILESET = 9,
    CONF_SAVEIDS = 10,
    CONF_VOICEPARTS = 11,
    CONF_UNUSED = 12,
    CONF_VENDORS = 13,
    CONF_EGAPALETTE = 14,
    CONF_VALUES = 15
};

// A screen layout: the gem views' grids.
struct Layout {
    uint32_t name;          // string id
    int32_t kind;           // 1 gem, 2 dungeon gem, 0 other
    int16_t tileWidth, tileHeight;
    int16_t x, y;           // origin in screen pixels
    int16_t width, height;  // columns and rows
};

struct Armor {
    uint32_t name;          // string id
    uint16_t index;         // position in the table; 0 is no armour
    uint16_t classMask;     // bit n: class n may wear it
    uint16_t defense;

    const char* getName() const;
};

struct Weapon {
    uint32_t name;          // string id
    uint32_t abbrev;        // string id
    uint16_t hitTile, missTile, leaveTile;  // tile name symbols, 0 none
    uint16_t index;
    uint16_t classMask;
    uint16_t range;         // 0: melee only
    uint16_t damage;
    uint16_t flags;

    const char* getName() const;
    const char* getAbbrev() const;
};

// The rule of a tile: how it may be walked, sailed, flown and seen.
struct TileRule {
    uint16_t name;          // symbol
    uint16_t flags;         // ship 0x1 ... needs a background 0x2000
    uint16_t movementMask;  // swimmable 0x1, sailable 0x2, no flying 0x4, closed 0x8
    uint16_t speed;
    uint16_t effect;
    uint16_t walkOnDirs;
    uint16_t walkOffDirs;
};

// Bits of a tile rule's flag word (its transport word, for the movers).
enum TileRuleFlags {
    RULE_SHIP = 0x0001,
    RULE_HORSE = 0x0002,
    RULE_BALLOON = 0x0004
};

// Bits of a tile rule's movement mask.
enum TileMovementMask {
    MASK_SWIMMABLE = 0x01,
    MASK_SAILABLE = 0x02,
    MASK_UNFLYABLE = 0x04,
    MASK_CREATURE_UNWALKABLE = 0x08     // closed to walking creatures and horses
};

// One command of an atlas: kind 1 a colour, 2 a filled rectangle, else the
// symbol of an image placed at (x, y).
struct AtlasSubImage {
    uint16_t kind;
    int16_t x, y, width, height;
};

// The game's tables, built from the CONF context.
struct ConfigData {
    std::vector<Layout> layouts;
    std::vector<Armor> armour;
    std::vector<Weapon*> weaponList;            // owned
    std::vector<Creature*> creatures;           // by id, owned
    std::vector<uint16_t> creatureOfTile;       // creature by tile id, 0xFFFF none
    std::vector<Map*> maps;                     // by id, owned; null: no record
    std::vector<Coords> moongates;
    std::vector<TileRule> tileRules;            // rule 0 is the default
    Tileset* tileset = nullptr;                 // owned
    VarnelSaveIds saveIds;
    UIndex talkBlock = 0;                       // held block of the two talk slots
    uint32_t talkIds[2] = {0, 0};
    uint32_t talkCurrent = 0;
};

//----------------------------------------------------------------------------
// Config

// The game's native functions, one spec line each, in the order of
// ConfigBuilders::natives.
extern const char configNativeSpecs[];

class Config {
public:
    virtual ~Config() {}
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Tables
    const Armor* armor(uint32_t index) const;
    const Weapon* weapon(uint32_t index) const;
    Creature* creature(uint32_t id) const;
    // The template shown by a tile of the tile set; null when none.
    Creature* creatureOfTile(uint32_t tileId) const;
    Creature* const* creatureTable(uint32_t* count) const;
    Tileset* tileset() const { return data_->tileset; }
    const VarnelSaveIds* usaveIds() const { return &data_->saveIds; }
    const Layout* layouts(uint32_t* count) const;
    const Coords* moongateCoords(int32_t n) const;
    // The module's 16 RGBA palette entries (64 bytes), or null.
    const uint8_t* egaPalette() const;
    const TileRule* tileRule(uint16_t name) const;
    int armorType(const char* name) const;
    int weaponType(const char* name) const;
    // The value of an item word of the vendors' script, 0 when none.
    int scriptItemId(uint16_t symbol) const;

    // Maps, loaded on first use.  Null past the table and for an id that no
    // record defined; a map that cannot be loaded is a fatal error.
    Map* map(uint32_t id);
    // The same, but a dungeon not yet loaded takes its levels from the
    // saved game ("dngmap.sav" in the user's folder) when there is one.
    Map* restoreMap(uint32_t id);

    // Chunks of the module layers
    const CDIEntry* fileEntry(const char* name) const;
    const char* modulePath(const CDIEntry* entry) const;
    // A named file's bytes in a new buffer released with free(); null when
    // missing or shorter than its entry says.
    uint8_t* loadFile(const char* name) const;
    const CDIEntry* imageFile(const char fourcc[4]) const;
    const CDIEntry* mapFile(uint16_t id) const;
    const CDIEntry* musicFile(uint16_t n) const;     // tracks and dialogue from 1
    const CDIEntry* soundFile(uint16_t n) const;
    // The (duration, start) pairs of dialogue stream n (from 1), and their
    // count; null when the module gives none.
    const float* voiceParts(int32_t n, uint32_t* pairs = nullptr) const;
    // The block of a conversation chunk, or 0.  Two slots keep the last two
    // chunks read.
    UIndex npcTalk(uint32_t chunkId);

    // Script environment
    UThread* zephelThread() const { return thread_; }
    const char* symbolName(uint16_t symbol) const;
    uint16_t intern(const char* name);
    // Interns the first count whitespace-separated words of text into out.
    void internSymbols(uint16_t* out, uint32_t count, const char* text);
    // The text of a configuration string ("" for an id that is none).
    const char* confString(uint32_t id) const;
    // Evaluates a script expression made from the format: the format's text
    // is script source, and each conversion stands for one value made from
    // its argument, never for source text.  %s gives a word (after ' a
    // lit-word; written "%s" a string), %d an integer, %% a '%'.  The result
    // cell, or null (after writing a thrown error to standard error).
    UCell* scriptEvalArg(const char* format, ...);

    // Module
    // The game's title (the last game or extension layer's file name without
    // folder and extension, '-' and '_' as spaces) in buffer; "" without one.
    char* gameTitle(char* buffer, size_t size) const;
    // Replaces the soundtrack layer; null or "" removes it.
    void changeSoundtrack(const char* name);

    // Display tables, owned by the caller.
    ImageSet* newImageSet();
    int atlasImages(UIndex blockId, AtlasSubImage* commands, int max);
    // A new buffer of textured quads (free() it) for the draw list of that
    // name, scaled to the display; null when there is none.
    float* newDrawList(uint16_t name, int* floatCount);
    TileAnimSet* newTileAnims();

protected:
    Config() = default;
    Map* loadedMap(uint32_t id, bool restore);

    ConfigData* data_ = nullptr;
    UThread* thread_ = nullptr;
};

//----------------------------------------------------------------------------
// Start and end

// Finds "render.pak", the game module and the soundtrack (null or "" for
// none) under the search roots and builds the configuration over them; it
// is stored in qel.config too.  A missing game module and every failure
// while building are fatal; a missing soundtrack is a warning.
Config* configInit(const char* gameModule, const char* soundtrack);
// Deletes the configuration (null allowed); clears qel.config when it was
// that one.
void configFree(Config* config);

#endif

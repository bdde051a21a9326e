// Tiles: the square pictures of every map cell, creature, object and
// transport.  A Tile is one tile type of the loaded module; it shows one or
// more 16x16 frames of a picture of the image set, and each frame may show
// the tile facing one direction.  The configuration fills the tiles of the
// tile set from the module (display/tiledata.h); loadImage copies a tile's
// frames out of its picture (a sub-image or a whole tile strip) once the
// image manager and the screen's tile animations exist.
//
// The operations of MapTile, the 4-byte reference that maps and objects
// store (data/config_types.h), are the tile_ functions at the end.
#ifndef DISPLAY_TILE_H
#define DISPLAY_TILE_H

#include "data/config_types.h"

#include <cstdint>
#include <string>

class Config;
class Image;
class TileAnim;
struct AnimList;
struct TileRule;

// The tile names that the game compares against, as indexes into
// Tile::sym.  Runs of names used by table (the class tiles, the dungeon
// tokens, the fields, the dungeon map bytes, the save-id tiles) are given
// by their first index.
enum TileName {
    TILE_BRICK_FLOOR = 1,       // the dungeon floor of isDungeonFloor
    TILE_AVATAR, TILE_BLACK, TILE_BEGGAR, TILE_BRIDGE, TILE_CHEST, TILE_CORPSE,
    TILE_DOOR, TILE_GUARD, TILE_GRASS, TILE_HORSE, TILE_BALLOON, TILE_SHIP,
    TILE_PIRATE_SHIP, TILE_WISP, TILE_MOONGATE, TILE_WHIRLPOOL, TILE_LOCKELAKE,
    TILE_HIT_FLASH, TILE_MISS_FLASH, TILE_MAGIC_FLASH,
    TILE_CLASSES = 22,          // 8: mage .. shepherd
    TILE_DUNGEON_TOKENS = 30,   // 16: by dungeon token
    TILE_FIELDS = 47,           // 4: poison, energy, fire, sleep
    TILE_DUNGEON_MAP = 52,      // 6: the dungeon map bytes
    TILE_SAVE_IDS = 58,         // 21: the outer battlefields' tiles
    TILE_NAME_COUNT = 79
};

class Tile {
public:
    // The most directions a tile's frames can show.
    static constexpr int kMaxDirections = 7;

    // The interned tile names, by TileName; 0 where no tile is meant.
    static uint16_t sym[TILE_NAME_COUNT];
    // The animation pool whose entries run the random frame cycles of
    // startFrameAnim: the event handler's first pool, set by its owner.
    static AnimList* framePool;
    // The game context's opacity switch (sight blocked by opaque tiles);
    // null while no game runs.
    static const int32_t* contextOpacity;

    uint16_t id = 0;            // index in the tile set
    uint16_t name = 0;          // name symbol
    uint16_t image = 0;         // symbol of the picture or sub-image of its frames
    uint16_t animation = 0;     // symbol of its tile animation, 0 none
    int16_t frameWidth = 0;     // set when the picture is loaded
    int16_t frameHeight = 0;
    int16_t frames = 0;
    uint8_t opacity = 0;        // not 0: blocks sight
    uint8_t replacementBg = 0;      // drawn over a background tile found nearby
    uint8_t waterReplacementBg = 0; // the same for the second kind of neighbour
    uint8_t dungeonTiling = 0;      // scaled by the dungeon view's second table
    const TileRule* rule = nullptr; // owned by the configuration
    Image* ownImage = nullptr;      // its frames stacked vertically, null until loaded
    TileAnim* anim = nullptr;
    uint8_t directionCount = 0;
    uint8_t directions[kMaxDirections] = {};    // Direction of frame i

    // Fills Tile::sym from the configuration.
    static void initSymbols(Config* config);

    // Sets the direction of each frame from the letters w, n, e and s.  A
    // letter count that differs from the frame count or passes 7, or another
    // letter, is a fatal error.
    void setDirections(const char* letters);
    // The same, but the fault is returned as its message ("" when none);
    // the directions are then unchanged.
    std::string trySetDirections(const char* letters);

    const char* nameStr() const;

    // Copies the tile's frames out of its picture and takes its animation
    // from the screen's set; a missing picture or animation is a warning.
    void loadImage();
    // Deletes the frames and lets go of the animation.
    void deleteImage();

    bool isDungeonFloor() const;
    // Blocks sight: the game's opacity is on and so is the tile's.
    bool isOpaque() const;
    bool isForeground() const;
    // The direction frame shows, 0 when none.
    int directionForFrame(int frame) const;
    // The first frame showing the direction, -1 when none.
    int frameForDirection(int direction) const;
    // Starts an endless random cycle of the tile's frames in framePool when
    // its animation begins with a frame step: the entry's id, or -1.
    int startFrameAnim() const;

    static bool canTalkOverTile(const Tile* tile);
    static bool canAttackOverTile(const Tile* tile);
};

// The tile of a MapTile in the configuration's tile set; null when none.
Tile* tile_getTileType(const MapTile& mt);
// The direction its frame shows (0 when the frame shows none); the id must
// be a tile of the set.
int tile_getDirection(const MapTile& mt);
// Turns it to show the direction: false when it already does or no frame
// shows it (nothing changes then).  The id must be a tile of the set.
bool tile_setDirection(MapTile& mt, int direction);

#endif

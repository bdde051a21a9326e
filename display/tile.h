// Tiles: the square pictures of every map cell, creature, object and
// transport.  A Tile is one tile type of the loaded module; it shows one or
// more 16x16 frames of a picture of the image set, and each frame may show
// the tile facing one direction.  The configuration fills the tiles of the
// tile set from the module (display/tiledata.h); the pictures are loaded
// later by the image code.
#ifndef DISPLAY_TILE_H
#define DISPLAY_TILE_H

#include "data/config_types.h"

#include <cstdint>
#include <string>

class Image;
class TileAnim;
struct TileRule;

class Tile {
public:
    // The most directions a tile's frames can show.
    static constexpr int kMaxDirections = 7;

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

    // Sets the direction of each frame from the letters w, n, e and s.  A
    // letter count that differs from the frame count or passes 7, or another
    // letter, is a fatal error.
    void setDirections(const char* letters);
    // The same, but the fault is returned as its message ("" when none);
    // the directions are then unchanged.
    std::string trySetDirections(const char* letters);
};

#endif

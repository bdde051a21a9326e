// Tile animations: steps (transforms) that change a tile's frame as it is
// drawn: invert a rectangle, scroll, cycle frames, recolour pixels.  The
// module keeps the steps as packed 20-byte records inside the
// configuration's data; an animation points at its run of them, and drawing
// updates their state fields in place, so a step's scroll offset or frame
// counter is shared by every tile that uses its animation.
//
// Drawing draws numbers from both random generators: the animations' and
// steps' chances from the game-rules generator, pixel colours from the
// effects generator.  Rectangles and frames come from module and map data,
// so every step keeps to the tile's frame and to the target.
#ifndef DISPLAY_TILEANIM_H
#define DISPLAY_TILEANIM_H

#include "data/config_types.h"

#include <cstdint>
#include <map>
#include <vector>

class Image;
class Tile;

enum TileAnimKind {
    TILEANIM_INVERT = 0,
    TILEANIM_SCROLL = 1,
    TILEANIM_FRAME = 2,
    TILEANIM_PIXEL_COLOR = 3
};

// When a step applies.
enum TileAnimContext {
    TILEANIM_ALWAYS = 0,
    TILEANIM_ON_FRAME = 1,      // the MapTile's frame is the context value
    TILEANIM_FACING = 2         // the drawing direction is the context value
};

// One step, exactly as the module stores it (little-endian).
struct TileAnimTransform {
    uint8_t kind;           // TileAnimKind
    uint8_t random;         // percent chance that the step runs; 0 always
    uint8_t context;        // TileAnimContext
    uint8_t contextValue;
    uint16_t x;             // kind 1: the scroll step; kind 2: the frame counter
    uint16_t y;             // kind 1: the scroll offset
    uint16_t width;         // kind 1: the screen cycle of the last step
    uint16_t height;        // kind 1: not 0 disables the animation as a first step
    uint8_t minColor[4];    // kind 3: red, green, blue minimum
    uint8_t maxColor[4];    // kind 3: red, green, blue maximum

    // Runs the step into target at (0, 0) of the tile's cell.
    void draw(Image* target, const Tile* tile, const MapTile& mapTile);
};

static_assert(sizeof(TileAnimTransform) == 20, "a transform record is 20 bytes");

class TileAnim {
public:
    std::vector<TileAnimTransform*> steps;  // in module order; owned by the configuration
    uint16_t name = 0;
    int16_t random = 0;     // 0 animates at every draw

    // Draws one frame of the tile into target (a scratch picture of a
    // tile's size) at (0, 0), facing the direction.
    void draw(Image* target, const Tile* tile, const MapTile& mapTile, int direction);
};

// The animations by name symbol; deleting the set deletes its animations.
class TileAnimSet {
public:
    TileAnimSet() = default;
    ~TileAnimSet();
    TileAnimSet(const TileAnimSet&) = delete;
    TileAnimSet& operator=(const TileAnimSet&) = delete;

    TileAnim* getByName(uint16_t name) const;

    std::map<uint16_t, TileAnim*> anims;
};

// The MapTile's frame of the tile's own picture copied to (0, 0) of target,
// blended by Image::blending: the plain frame that animations start from.
void tileanim_drawPlainFrame(Image* target, const Tile* tile, const MapTile& mapTile);

#endif

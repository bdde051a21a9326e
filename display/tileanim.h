// Tile animations: steps (transforms) that change a tile's frame as it is
// drawn: invert a rectangle, scroll, cycle frames, recolour pixels.  The
// module keeps the steps as packed 20-byte records inside the
// configuration's data; an animation points at its run of them, and drawing
// updates their state fields in place.
#ifndef DISPLAY_TILEANIM_H
#define DISPLAY_TILEANIM_H

#include <cstdint>
#include <map>
#include <vector>

// One step, exactly as the module stores it (little-endian).
struct TileAnimTransform {
    uint8_t kind;           // 0 invert, 1 scroll, 2 frame, 3 pixel colour
    uint8_t random;         // percent chance that the step runs; 0 always
    uint8_t context;        // 0 always, 1 on the context frame, 2 facing the context direction
    uint8_t contextValue;
    uint16_t x;             // kind 1: the scroll step; kind 2: the frame counter
    uint16_t y;             // kind 1: the scroll offset
    uint16_t width;         // kind 1: the screen cycle of the last step
    uint16_t height;        // kind 1: not 0 disables the animation as a first step
    uint8_t minColor[4];    // kind 3: red, green, blue minimum
    uint8_t maxColor[4];    // kind 3: red, green, blue maximum
};

static_assert(sizeof(TileAnimTransform) == 20, "a transform record is 20 bytes");

class TileAnim {
public:
    std::vector<TileAnimTransform*> steps;  // in module order; owned by the configuration
    uint16_t name = 0;
    int16_t random = 0;     // 0 animates at every draw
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

#endif

// Small value types that the configuration hands to the display and the
// world model: map cells, directions and the 4-byte tile reference that
// maps, objects and the save-id translation store.  They live down here
// because the configuration builds and returns them; the libraries above
// include this header and add their operations as free functions.
#ifndef DATA_CONFIG_TYPES_H
#define DATA_CONFIG_TYPES_H

#include <cstdint>

// A cell of a map: z is the level (the dungeon level; 0 on maps of one
// level).
struct Coords {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    Coords() = default;
    Coords(int32_t cx, int32_t cy, int32_t cz = 0) : x(cx), y(cy), z(cz) {}
    bool operator==(const Coords& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Coords& o) const { return !(*this == o); }
};

// A direction is a plain integer; a direction mask sets bit number
// Direction for each allowed direction, bit 5 an advancing and bit 6 a
// retreating step in a first-person dungeon.
enum Direction {
    DIR_NONE = 0,
    DIR_WEST = 1,
    DIR_NORTH = 2,
    DIR_EAST = 3,
    DIR_SOUTH = 4
};

constexpr int DIR_MASK_ADVANCE = 0x20;
constexpr int DIR_MASK_RETREAT = 0x40;
// The four compass directions and both dungeon steps: the default walk-on
// and walk-off masks of a tile rule.
constexpr int DIR_MASK_ALL = 0x7E;

// What a map cell or an object shows: a tile of the tile set, the frame of
// its picture, and flags (not 0: drawn without its animation).
struct MapTile {
    uint16_t id = 0;
    uint8_t frame = 0;
    uint8_t flags = 0;

    MapTile() = default;
    MapTile(uint16_t tile, uint8_t f = 0, uint8_t fl = 0) : id(tile), frame(f), flags(fl) {}
    bool operator==(const MapTile& o) const
    {
        return id == o.id && frame == o.frame && flags == o.flags;
    }
    bool operator!=(const MapTile& o) const { return !(*this == o); }
};

static_assert(sizeof(MapTile) == 4, "a MapTile is 4 bytes");

#endif

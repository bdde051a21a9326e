// Line of sight: the DOS spread and the Enhanced shadow casting (los.h).
#include "display/los.h"

#include <cstring>

//----------------------------------------------------------------------------
// DOS

namespace {

struct Grids {
    const uint8_t (*blocking)[LOS_SIZE];
    uint8_t (*visible)[LOS_SIZE];

    // Seen and not blocking: sight goes on through it.
    bool open(int x, int y) const { return visible[y][x] && !blocking[y][x]; }
};

} // namespace

void los_dos(const uint8_t blocking[LOS_SIZE][LOS_SIZE], uint8_t visible[LOS_SIZE][LOS_SIZE])
{
    std::memset(visible, 0, sizeof(uint8_t) * LOS_SIZE * LOS_SIZE);
    const Grids g{blocking, visible};
    visible[LOS_CENTRE][LOS_CENTRE] = 1;
    for (int step = -1; step <= 1; step += 2) {
        for (int x = LOS_CENTRE + step; x >= 0 && x < LOS_SIZE; x += step)
            visible[LOS_CENTRE][x] = g.open(x - step, LOS_CENTRE);
        for (int y = LOS_CENTRE + step; y >= 0 && y < LOS_SIZE; y += step)
            visible[y][LOS_CENTRE] = g.open(LOS_CENTRE, y - step);
    }
    for (int dx = -1; dx <= 1; dx += 2)
        for (int dy = -1; dy <= 1; dy += 2)
            for (int y = LOS_CENTRE + dy; y >= 0 && y < LOS_SIZE; y += dy)
                for (int x = LOS_CENTRE + dx; x >= 0 && x < LOS_SIZE; x += dx)
                    visible[y][x] = g.open(x, y - dy) || g.open(x - dx, y - dy) ||
                                    g.open(x - dx, y);
}

//----------------------------------------------------------------------------
// Enhanced

namespace {

// The eight octants: the signs of the primary and secondary axes, and
// whether the primary axis is y (else x).
const int8_t octantSign[8][3] = {
    {1, 1, 0}, {1, 1, 1}, {1, -1, 1}, {-1, 1, 0},
    {-1, -1, 0}, {-1, -1, 1}, {-1, 1, 1}, {1, -1, 0},
};

// The first shadow pattern of each primary distance 1..4.
const uint8_t colRasterIndex[5] = {0, 0, 2, 5, 9};

// The shadow of a blocking cell at primary distance d and secondary offset
// k (pattern colRasterIndex[d] + k): a count of segments, then (mask,
// length) pairs.  A segment ORs its 3-bit mask into `length` cells along
// the primary axis; a mask with bit 7 first moves to the next line, one
// step further along the secondary axis, starting at the primary offset
// of the line's number (line 0 starts at offset 1).  A mask of 0 only
// moves on.
const uint8_t shadowRaster[14][13] = {
    {6, 7, 4, 131, 1, 7, 3, 128, 1, 3, 1, 7, 1},   // (1, 0)
    {6, 6, 1, 135, 2, 6, 1, 135, 3, 135, 2, 135, 1},   // (1, 1)
    {4, 7, 3, 129, 1, 3, 1, 7, 1},   // (2, 0)
    {6, 6, 2, 131, 1, 7, 2, 131, 1, 7, 1, 129, 1},   // (2, 1)
    {6, 4, 1, 135, 1, 6, 1, 135, 1, 6, 1, 135, 1},   // (2, 2)
    {2, 7, 2, 129, 2},   // (3, 0)
    {3, 6, 2, 131, 1, 7, 1},   // (3, 1)
    {3, 6, 1, 135, 2, 131, 1},   // (3, 2)
    {3, 135, 1, 4, 1, 135, 1},   // (3, 3)
    {2, 7, 1, 129, 1},   // (4, 0)
    {2, 6, 1, 129, 1},   // (4, 1)
    {2, 6, 1, 131, 1},   // (4, 2)
    {2, 4, 1, 135, 1},   // (4, 3)
    {2, 4, 1, 135, 1},   // (4, 4)
};

constexpr uint8_t kFullShadow = 7;

// The cell at primary offset p and secondary offset s from the party in
// an octant.
inline void octantCell(const int8_t* oct, int p, int s, int* x, int* y)
{
    const int pc = LOS_CENTRE + oct[0] * p, sc = LOS_CENTRE + oct[1] * s;
    *x = oct[2] ? sc : pc;
    *y = oct[2] ? pc : sc;
}

void castShadow(const int8_t* oct, int d, int k, uint8_t shadow[LOS_SIZE][LOS_SIZE])
{
    const uint8_t* pattern = shadowRaster[colRasterIndex[d] + k];
    int line = 0, offset = 1;
    for (int i = 0; i < pattern[0]; ++i) {
        uint8_t mask = pattern[1 + 2 * i];
        const int length = pattern[2 + 2 * i];
        if (mask & 0x80) {
            mask &= 0x7f;
            offset = ++line;
        }
        for (int n = 0; n < length; ++n, ++offset) {
            int x, y;
            octantCell(oct, d + offset, k + line, &x, &y);
            // Every pattern stays inside the grid; the bound only guards
            // the table.
            if (mask && x >= 0 && x < LOS_SIZE && y >= 0 && y < LOS_SIZE)
                shadow[y][x] |= mask;
        }
    }
}

} // namespace

void los_enhanced(const uint8_t blocking[LOS_SIZE][LOS_SIZE],
                  uint8_t visible[LOS_SIZE][LOS_SIZE])
{
    uint8_t shadow[LOS_SIZE][LOS_SIZE] = {};
    for (const int8_t* oct : octantSign)
        for (int d = 1; d <= 4; ++d)
            for (int k = 0; k <= d; ++k) {
                int x, y;
                octantCell(oct, d, k, &x, &y);
                if (blocking[y][x])
                    castShadow(oct, d, k, shadow);
            }
    for (int y = 0; y < LOS_SIZE; ++y)
        for (int x = 0; x < LOS_SIZE; ++x)
            visible[y][x] = shadow[y][x] != kFullShadow;
}

void los_compute(int style, const uint8_t blocking[LOS_SIZE][LOS_SIZE],
                 uint8_t visible[LOS_SIZE][LOS_SIZE])
{
    if (style == LOS_DOS)
        los_dos(blocking, visible);
    else
        los_enhanced(blocking, visible);
}

// Directions: every function over every value it can meet, and which of
// them draw from the game-rules generator.

#include "tests/game/world_fixture.h"

#include "game/direction.h"

#include <set>

namespace {

using DirectionTest = WorldTest;

const int W = DIR_WEST, N = DIR_NORTH, E = DIR_EAST, S = DIR_SOUTH, NONE = DIR_NONE;

TEST(Direction, ReverseAndRotations)
{
    // value, reverse, clockwise, anticlockwise, broadsides
    struct Case { int dir, reverse, cw, ccw, broadsides; } cases[] = {
        {NONE, NONE, W, S, 0x7e},  {W, E, N, S, 0x74},    {N, S, E, W, 0x6a},
        {E, W, S, N, 0x74},        {S, N, W, E, 0x6a},    {5, NONE, W, S, 0x7e},
        {-1, NONE, W, S, 0x7e}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(c.reverse, dirReverse(c.dir));
        EXPECT_EQ(c.cw, dirRotateCW(c.dir));
        EXPECT_EQ(c.ccw, dirRotateCCW(c.dir));
        EXPECT_EQ(c.broadsides, dirGetBroadsidesDirs(c.dir));
    }
}

TEST(Direction, FromMaskPrefersNorthEastSouthWest)
{
    struct Case { int mask, dir; } cases[] = {
        {0x1e, N}, {0x12, S}, {0x02, W}, {0x18, E}, {0x0a, E}, {0x60, NONE}, {0, NONE},
        {0x01, NONE}, {0x7e, N}};
    for (const Case& c : cases)
        EXPECT_EQ(c.dir, dirFromMask(c.mask)) << c.mask;
}

TEST(Direction, NormalizeTurnsKeysByTheFacing)
{
    // Facing north leaves a key as it is; west turns it once anticlockwise,
    // south twice, east three times; a facing that is none or damaged
    // counts as two turns.
    struct Case { int facing, key, dir; } cases[] = {
        {N, N, N}, {N, W, W}, {N, S, S}, {N, E, E},
        {S, N, S}, {S, W, E}, {S, E, W}, {S, S, N},
        {W, N, W}, {W, E, N}, {W, S, E}, {W, W, S},
        {E, N, E}, {E, W, N}, {E, S, W}, {E, E, S},
        {NONE, N, S}, {9, N, S}, {-3, E, W}};
    for (const Case& c : cases)
        EXPECT_EQ(c.dir, dirNormalize(c.facing, c.key)) << c.facing << " " << c.key;
}

TEST(Direction, CursorKeys)
{
    struct Case { int key, dir; } cases[] = {{';', W}, {'[', N}, {'\'', E}, {'/', S}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.dir, keyToDirection(c.key));
        EXPECT_EQ(c.key, directionToKey(c.dir));
    }
    for (int key : {0, int('w'), int(']'), 328, -1})
        EXPECT_EQ(NONE, keyToDirection(key)) << key;
    for (int dir : {NONE, 5, -1})
        EXPECT_EQ(0, directionToKey(dir)) << dir;
}

TEST_F(DirectionTest, RandomDirDrawsOnlyAmongSeveral)
{
    uint32_t first = nextRandom();
    // One direction, or none: no number is drawn.
    struct Case { int mask, dir; } single[] = {{0x02, W}, {0x10, S}, {0x60, NONE}, {0, NONE},
                                               {0x21, NONE}};
    for (const Case& c : single) {
        zephel_randomSeed(config->zephelThread(), 1);
        EXPECT_EQ(c.dir, dirRandomDir(c.mask)) << c.mask;
        EXPECT_EQ(first, nextRandom()) << c.mask;
    }
    // Several: each allowed one comes up, nothing else does, and one number
    // is drawn each time.
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        zephel_randomSeed(config->zephelThread(), uint32_t(i));
        int d = dirRandomDir(0x7a);     // west, east, south and the dungeon bits
        seen.insert(d);
        uint32_t after = nextRandom();
        zephel_randomSeed(config->zephelThread(), uint32_t(i));
        nextRandom();
        EXPECT_EQ(nextRandom(), after);
    }
    EXPECT_EQ((std::set<int>{W, E, S}), seen);
}

} // namespace

#include "game/direction.h"

#include "data/services.h"

namespace {

// Cursor key codes by direction: ';' west, '[' north, '\'' east, '/' south.
const int kDirectionKeys[5] = {0, ';', '[', '\'', '/'};

} // namespace

Direction dirReverse(int dir)
{
    static const Direction reverse[5] = {DIR_NONE, DIR_EAST, DIR_SOUTH, DIR_WEST, DIR_NORTH};
    return dir >= 0 && dir <= 4 ? reverse[dir] : DIR_NONE;
}

Direction dirFromMask(int mask)
{
    static const Direction order[4] = {DIR_NORTH, DIR_EAST, DIR_SOUTH, DIR_WEST};
    for (Direction d : order)
        if (mask & dirMask(d))
            return d;
    return DIR_NONE;
}

Direction dirRotateCW(int dir)
{
    switch (dir) {
    case DIR_WEST: return DIR_NORTH;
    case DIR_NORTH: return DIR_EAST;
    case DIR_EAST: return DIR_SOUTH;
    default: return DIR_WEST;
    }
}

Direction dirRotateCCW(int dir)
{
    switch (dir) {
    case DIR_NORTH: return DIR_WEST;
    case DIR_EAST: return DIR_NORTH;
    case DIR_SOUTH: return DIR_EAST;
    default: return DIR_SOUTH;
    }
}

int dirGetBroadsidesDirs(int dir)
{
    if (dir < 1 || dir > 4)
        return DIR_MASK_ALL;
    return DIR_MASK_ALL & ~(dirMask(dir) | dirMask(dirReverse(dir)));
}

Direction dirRandomDir(int mask)
{
    Direction allowed[4];
    int n = 0;
    for (int d = DIR_WEST; d <= DIR_SOUTH; ++d)
        if (mask & dirMask(d))
            allowed[n++] = Direction(d);
    if (n == 0)
        return DIR_NONE;
    return n == 1 ? allowed[0] : allowed[qel_random(n)];
}

Direction dirNormalize(int orientation, int dir)
{
    // Turn the facing clockwise until it is north, turning dir the other
    // way once a step.  A facing outside 1..4 (a damaged save) counts as
    // none, whose first step is west: two steps in all.
    int facing = orientation >= 1 && orientation <= 4 ? orientation : DIR_NONE;
    int d = dir;
    while (facing != DIR_NORTH) {
        facing = dirRotateCW(facing);
        d = dirRotateCCW(d);
    }
    return Direction(d);
}

Direction keyToDirection(int key)
{
    for (int d = DIR_WEST; d <= DIR_SOUTH; ++d)
        if (kDirectionKeys[d] == key)
            return Direction(d);
    return DIR_NONE;
}

int directionToKey(int dir)
{
    return dir >= 1 && dir <= 4 ? kDirectionKeys[dir] : 0;
}

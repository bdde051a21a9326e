// Directions and direction masks: the ways a mover may step on a map.
// Direction itself and the mask bits live with Coords (data/config_types.h),
// since the configuration hands them out; these are their operations.  A
// direction mask sets bit number Direction for each allowed direction
// (west 0x02, north 0x04, east 0x08, south 0x10), and in first-person
// dungeons 0x20 for a step forward and 0x40 for a step back.
#ifndef GAME_DIRECTION_H
#define GAME_DIRECTION_H

#include "data/config_types.h"

// The four compass directions of a mask.
constexpr int DIR_MASK_COMPASS = 0x1E;

// The bit of a direction in a mask.
constexpr int dirMask(int dir) { return 1 << dir; }

// The opposite direction; none for none and for values above 4.
Direction dirReverse(int dir);
// One direction of a mask, tried north, east, south, west; none when the
// mask holds no compass direction.
Direction dirFromMask(int mask);
// The next direction clockwise (west, north, east, south); none gives west.
Direction dirRotateCW(int dir);
// The next direction anticlockwise; none gives south.
Direction dirRotateCCW(int dir);
// All six mask bits but those of the direction and of its reverse: a
// ship's broadsides plus the dungeon steps.  0x7e for none or a value
// outside 0..4.
int dirGetBroadsidesDirs(int dir);
// A direction drawn from the compass bits of a mask: none for none, the
// only one without drawing, else one of them by the game-rules generator.
Direction dirRandomDir(int mask);
// A direction given relative to a facing (a key meaning forward, left,
// back or right) as a direction of the map.  A facing outside 1..4 counts
// as none.
Direction dirNormalize(int orientation, int dir);
// The direction of a cursor key code; none for any other key.
Direction keyToDirection(int key);
// The cursor key code of a direction; 0 for none or a value outside 1..4.
int directionToKey(int dir);

#endif

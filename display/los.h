// Line of sight over the map view's 11x11 cells, the party at (5, 5).
//
// Both styles read a blocking grid (1 where the top tile of a cell blocks
// sight) and write a visibility grid (1 where the cell is seen), each
// indexed [row][column].  A blocking cell can itself be seen; what it
// hides lies behind it, seen from the party.
//
//   DOS:      sight spreads outward from the party, cell by cell: along the
//             four axes a cell is seen when the one before it is seen and
//             open; in each quadrant when one of its three neighbours
//             toward the party is.  A blocking party cell hides all else.
//   Enhanced: every blocking cell within four steps casts a fixed shadow
//             pattern away from the party; a cell is hidden when the
//             shadows cover all three of its parts.  The party's own cell
//             casts nothing.
#ifndef DISPLAY_LOS_H
#define DISPLAY_LOS_H

#include <cstdint>

constexpr int LOS_SIZE = 11;
constexpr int LOS_CENTRE = 5;

// The values of the lineOfSight setting.
enum LosStyle { LOS_DOS = 0, LOS_ENHANCED = 1 };

void los_dos(const uint8_t blocking[LOS_SIZE][LOS_SIZE], uint8_t visible[LOS_SIZE][LOS_SIZE]);
void los_enhanced(const uint8_t blocking[LOS_SIZE][LOS_SIZE],
                  uint8_t visible[LOS_SIZE][LOS_SIZE]);
// By style; a style that is neither is Enhanced.
void los_compute(int style, const uint8_t blocking[LOS_SIZE][LOS_SIZE],
                 uint8_t visible[LOS_SIZE][LOS_SIZE]);

#endif

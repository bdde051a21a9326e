// The index sort behind the sort native: it permutes an array of element
// numbers, never the elements themselves.
#ifndef ZEPHEL_SORT_H
#define ZEPHEL_SORT_H

#include <cstdint>

// Below 0: a before b; 0: equal; above 0: a after b.
typedef int (*SortCompareFunc)(void* user, const void* a, const void* b);

struct SortIndexRecord {
    uint32_t* index;        // the entries being sorted: element numbers
    void* user;             // first argument of every comparison
    const uint8_t* data;    // address of element 0
    uint32_t elemSize;      // bytes from one element to the next
    SortCompareFunc compare;
};

// Fills the index array with first, first + step, ... below last and sorts
// those entries; returns their number.
uint32_t quickSortIndex(SortIndexRecord*, uint32_t first, uint32_t last,
                        uint32_t step);

// Sorts entries lo to hi (both included) of the index array in place.  Not
// stable.  Whatever the comparison answers, only entries lo to hi are read
// and written.
void qsortIndex(SortIndexRecord*, uint32_t lo, uint32_t hi);

#endif

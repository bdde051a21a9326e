// A deep walk over the cells of a block and of every block it holds, each
// buffer visited once however often it is held (so cycles end).
#ifndef UR_WALK_H
#define UR_WALK_H

#include "script/core/ur.h"

#include <unordered_set>
#include <vector>

// Calls visit(UCell*) for each cell of block blkN (of the thread store or,
// when negative, of the shared one) and of each block reached through
// cells whose datatype descend(type) accepts (the held buffer must be in
// the thread store).  Blocks are taken last held, first visited; a cell's
// buffer is fetched afresh for each cell, so visit may change the store.
template <class Descend, class Visit>
void ur_walkBlocks(UThread* ut, UIndex blkN, Descend&& descend, Visit&& visit)
{
    std::vector<UIndex> todo{blkN};
    std::unordered_set<UIndex> seen{blkN};
    while (!todo.empty()) {
        UIndex n = todo.back();
        todo.pop_back();
        for (int32_t i = 0; i < ur_bufferEnv(ut, n)->used; ++i) {
            UCell* c = ur_bufferEnv(ut, n)->ptr.cell + i;
            int t = ur_type(c);
            if (descend(t)) {
                if (c->series.buf >= 0 && seen.insert(c->series.buf).second)
                    todo.push_back(c->series.buf);
            } else {
                visit(c);
            }
        }
    }
}

#endif

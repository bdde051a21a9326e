// The per-thread mark-and-sweep collector, and the collector methods (mark,
// markBuf, toShared) of the built-in datatypes.
//
// Marking never recurses: a buffer of cells whose bit was just set is put on
// the thread's work list, and its cells are marked when it is taken off.  So
// nesting depth and cycles cost no C stack.

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"

#include <cstring>

int ur_markBuffer(UThread* ut, UIndex n)
{
    uint8_t* byte = ut->gcBits.ptr.b + (n >> 3);
    int mask = 1 << (n & 7);
    if (*byte & mask)
        return 0;
    *byte |= mask;
    return 1;
}

void ur_markCellsLater(UThread* ut, UIndex n)
{
    if (ur_arrAppendInt32(&ut->gcWork, n) < 0) {
        // No room on the work list: mark this buffer's cells at once; its
        // own nested buffers still go on the list when it has room again.
        ur_markCells(ut, ur_buffer(n));
    }
}

void ur_markCells(UThread* ut, const UDataBuffer* buf)
{
    const UCell* it = buf->ptr.cell;
    const UCell* end = it + buf->used;
    ut->gcCells += buf->used;
    for (; it != end; ++it) {
        int t = ur_type(it);
        if (t > UR_MAX_SCALAR_TYPE)
            ut->types[t]->mark(ut, (UCell*) it);
    }
}

static void drainWork(UThread* ut)
{
    UDataBuffer* work = &ut->gcWork;
    while (work->used) {
        UIndex n = work->ptr.i32[--work->used];
        UDataBuffer* buf = ur_buffer(n);
        const UTypeMethods* dt = ut->types[buf->type];
        if (dt && dt->markBuf)
            dt->markBuf(ut, buf);
    }
}

static void callRecycleHooks(UThread* ut, int phase)
{
    int count = ut->env->typeCount;
    for (int t = UT_BI_COUNT; t < count; ++t) {
        const UTypeMethods* dt = ut->types[t];
        if (dt && dt->recycle)
            dt->recycle(ut, phase);
    }
}

void ur_recycle(UThread* ut)
{
    callRecycleHooks(ut, 0);

    int32_t storeUsed = ut->store.used;
    int32_t bytes = (storeUsed + 7) / 8;
    UDataBuffer* bits = &ut->gcBits;
    if (!ur_binReserve(bits, bytes)) {
        // Without mark bits nothing can be told dead: collect nothing.
        callRecycleHooks(ut, 1);
        return;
    }
    bits->used = bytes;
    if (bytes)
        std::memset(bits->ptr.b, 0, bytes);
    ut->gcWork.used = 0;
    ut->gcCells = ut->stack.used;

    // Roots: the data stack and the hold list.
    const UCell* it = ut->stack.ptr.cell;
    const UCell* end = it + ut->stack.used;
    for (; it != end; ++it) {
        int t = ur_type(it);
        if (t > UR_MAX_SCALAR_TYPE) {
            ut->types[t]->mark(ut, (UCell*) it);
            drainWork(ut);
        }
    }

    ur_markPinned(ut);
    drainWork(ut);

    const int32_t* hold = ut->holds.ptr.i32;
    for (int32_t i = 0; i < ut->holds.used; ++i) {
        UIndex n = hold[i];
        if (n >= 0 && n < storeUsed && ur_markBuffer(ut, n)) {
            UDataBuffer* buf = ur_buffer(n);
            const UTypeMethods* dt = ut->types[buf->type];
            if (dt && dt->markBuf) {
                dt->markBuf(ut, buf);
                drainWork(ut);
            }
        }
    }

    // Free records stay where they are.
    if (ut->freeCount) {
        UDataBuffer* store = ut->store.ptr.buf;
        for (UIndex n = ut->freeBufId; n >= 0; n = store[n].used)
            ur_markBuffer(ut, n);
    }

    callRecycleHooks(ut, 1);

    if (storeUsed & 7)
        bits->ptr.b[bytes - 1] |= (uint8_t) (0xFF << (storeUsed & 7));

    // Sweep in ascending id order, skipping full bytes and nibbles.
    const uint8_t* bp = bits->ptr.b;
    for (int32_t byte = 0; byte < bytes; ++byte) {
        uint8_t m = bp[byte];
        if (m == 0xFF)
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (bit == 0 && (m & 0x0F) == 0x0F) {
                bit = 3;
                continue;
            }
            if (bit == 4 && (m & 0xF0) == 0xF0)
                break;
            if (!(m & (1 << bit)))
                ur_destroyBuffer(ut, ur_buffer(byte * 8 + bit));
        }
    }
}

//----------------------------------------------------------------------------
// Collector methods of the built-in datatypes

void unset_mark(UThread*, UCell*) {}

void unset_toShared(UCell*) {}

void binary_mark(UThread* ut, UCell* cell)
{
    UIndex n = cell->series.buf;
    if (n > 0)
        ur_markBuffer(ut, n);
}

void binary_toShared(UCell* cell)
{
    UIndex n = cell->series.buf;
    if (n > 0)
        cell->series.buf = -n;
}

void block_mark(UThread* ut, UCell* cell)
{
    UIndex n = cell->series.buf;
    if (n > 0 && ur_markBuffer(ut, n))
        ur_markCellsLater(ut, n);
}

void block_markBuf(UThread* ut, UDataBuffer* buf)
{
    ur_markCells(ut, buf);
}

void block_toShared(UCell* cell)
{
    UIndex n = cell->series.buf;
    if (n > 0)
        cell->series.buf = -n;
}

void word_mark(UThread* ut, UCell* cell)
{
    if (cell->word.binding == UR_BIND_THREAD) {
        UIndex n = cell->word.ctx;
        if (n >= 0 && ur_markBuffer(ut, n))
            ur_markCellsLater(ut, n);
    }
}

// A thread binding becomes an environment binding to the same buffer, now
// in the shared store; the host's own kinds above 5 keep their kind.
void word_toShared(UCell* cell)
{
    int kind = cell->word.binding;
    if (kind == UR_BIND_THREAD)
        cell->word.binding = UR_BIND_ENV;
    else if (kind <= UR_BIND_USER)
        return;
    if (cell->word.ctx > 0)
        cell->word.ctx = -cell->word.ctx;
}

void error_mark(UThread* ut, UCell* cell)
{
    UIndex n = cell->error.messageStr;
    if (n > 0)
        ur_markBuffer(ut, n);
    n = cell->error.traceBlk;
    if (n > 0 && ur_markBuffer(ut, n))
        ur_markCellsLater(ut, n);
}

void error_toShared(UCell* cell)
{
    if (cell->error.messageStr > 0)
        cell->error.messageStr = -cell->error.messageStr;
    if (cell->error.traceBlk > 0)
        cell->error.traceBlk = -cell->error.traceBlk;
}

void hashmap_mark(UThread* ut, UCell* cell)
{
    UIndex n = cell->hashmap.mapBuf;
    if (n >= 0)
        ur_markBuffer(ut, n);
    n = cell->hashmap.pairBuf;
    if (n >= 0 && ur_markBuffer(ut, n))
        ur_markCellsLater(ut, n);
}

void hashmap_toShared(UCell* cell)
{
    if (cell->hashmap.mapBuf > 0)
        cell->hashmap.mapBuf = -cell->hashmap.mapBuf;
    if (cell->hashmap.pairBuf > 0)
        cell->hashmap.pairBuf = -cell->hashmap.pairBuf;
}

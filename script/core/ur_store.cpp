// The buffer store of a thread: generating and destroying buffer records,
// holds that keep buffers from the collector, and the store lookups.

#include "script/core/ur.h"

#include <cstdlib>
#include <cstring>

// Records added to a store whenever it grows: enough that a burst of
// small allocations does not collect at every one.
#define STORE_GROWTH_EXTRA 64

// A collection that leaves less than this share of the store free (1 / n)
// grows the store by at least half its size, so that the work of the
// collections stays in proportion to the allocations made between them
// however large the live set is.
#define STORE_FREE_SHARE 4

//----------------------------------------------------------------------------
// Buffer store

static void takeFree(UThread* ut, int n, UIndex* ids)
{
    UDataBuffer* store = ut->store.ptr.buf;
    for (int i = 0; i < n; ++i) {
        UIndex id = ut->freeBufId;
        ids[i] = id;
        ut->freeBufId = store[id].used;
    }
    ut->freeCount -= n;
}

// Reserving records when the free list does not simply hand them out.
static __attribute__((noinline)) UDataBuffer* genCollected(UThread* ut, int n,
                                                           UIndex* ids)
{
#ifndef UR_GC_STRESS
    if (ut->freeCount >= n) {
        takeFree(ut, n, ids);
        return ur_buffer(ids[0]);
    }
#endif
    ur_recycle(ut);
    UDataBuffer* store = &ut->store;
    int32_t old = store->used;
    // A collection must also leave as many free records as the cells it
    // marked: a few records can hold many cells (contexts of many words),
    // and marking them is most of a collection's work.
    int64_t cellsFree = ut->gcCells;
    if (ut->freeCount >= n + STORE_GROWTH_EXTRA &&
        ut->freeCount >= old / STORE_FREE_SHARE &&
        ut->freeCount >= cellsFree) {
        takeFree(ut, n, ids);
        return ur_buffer(ids[0]);
    }

    // Grow by the request and the extra records, or by half the store or
    // up to the free records the marked cells ask for when that is more;
    // when the larger growth cannot be had, the smaller one.
    int32_t grow = n + STORE_GROWTH_EXTRA;
    int64_t large = old / 2;
    if (cellsFree - ut->freeCount + n > large)
        large = cellsFree - ut->freeCount + n;
    bool grown = false;
    if (large > grow && (int64_t) old + large <= 0x7fffffff) {
        // A failure here is not one to report: the smaller growth follows.
        bool pending = ur_memTakeFailure();
        grown = ur_arrReserve(store, (int32_t) (old + large));
        ur_memTakeFailure();
        if (pending)
            ur_memRaiseFailure();
        if (grown)
            grow = (int32_t) large;
    }
    if (!grown && ((int64_t) old + grow > 0x7fffffff ||
                   !ur_arrReserve(store, old + grow))) {
        // Fall back on what the free list holds.
        if (ut->freeCount >= n) {
            takeFree(ut, n, ids);
            return ur_buffer(ids[0]);
        }
        ur_memTakeFailure();
        ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
        return nullptr;
    }
    store->used = old + grow;

    UDataBuffer* rec = store->ptr.buf;
    for (int i = 0; i < n; ++i) {
        ids[i] = old + i;
        rec[old + i].type = 0;
    }
    // The extra records go onto the free list ahead of the old free ones,
    // the last of them first.
    UIndex next = ut->freeBufId;
    for (int32_t id = old + n; id < old + grow; ++id) {
        rec[id].type = 0;
        rec[id].used = next;
        rec[id].ptr.v = nullptr;
        next = id;
    }
    ut->freeBufId = next;
    ut->freeCount += grow - n;
    return rec + ids[0];
}

UDataBuffer* ur_genBuffers(UThread* ut, int n, UIndex* ids)
{
#ifndef UR_GC_STRESS
    // One record off the free list: most reservations.
    if (n == 1 && ut->freeCount > 0) {
        UIndex id = ut->freeBufId;
        UDataBuffer* rec = ut->store.ptr.buf + id;
        ids[0] = id;
        ut->freeBufId = rec->used;
        --ut->freeCount;
        return rec;
    }
#endif
    return genCollected(ut, n, ids);
}

UDataBuffer* ur_generate(UThread* ut, int n, UIndex* ids, const uint8_t* types)
{
    UDataBuffer* first = ur_genBuffers(ut, n, ids);
    if (!first)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        UDataBuffer* buf = ur_buffer(ids[i]);
        int type = types[i];
        std::memset(buf, 0, sizeof(UDataBuffer));
        buf->type = (uint8_t) type;
        if (type == UT_VECTOR) {
            buf->elemSize = 4;
            buf->form = UR_ATOM_I32;
        } else if (type == UT_STRING || type == UT_FILE) {
            buf->elemSize = 1;
        } else if (ur_isBlockType(type)) {
            buf->elemSize = sizeof(UCell);
        }
    }
    return first;
}

void ur_destroyBuffer(UThread* ut, UDataBuffer* buf)
{
    if (buf->type) {
        const UTypeMethods* dt = ut->types[buf->type];
        if (dt)
            dt->destroy(buf);
    }
    buf->type = 0;
    buf->used = ut->freeBufId;
    buf->ptr.v = nullptr;
    ut->freeBufId = (UIndex) (buf - ut->store.ptr.buf);
    ++ut->freeCount;
}

int ur_holdBuffer(UThread* ut, UIndex id)
{
    int slot = ur_arrAppendInt32(&ut->holds, id);
    if (slot < 0) {
        // Memory is gone: the buffer stays unheld.  Report it at the next
        // check instead of handing out a slot that does not exist.
        return -1;
    }
    return slot;
}

void ur_releaseBuffer(UThread* ut, int slot)
{
    UDataBuffer* holds = &ut->holds;
    if (slot < 0 || slot >= holds->used)
        return;
    holds->ptr.i32[slot] = -1;
    if (slot == holds->used - 1) {
        int32_t n = slot;
        while (n > 0 && holds->ptr.i32[n - 1] == -1)
            --n;
        holds->used = n;
    }
}

UDataBuffer* ur_threadContext(UThread* ut)
{
    return ur_buffer(1);
}

UDataBuffer* ur_envContext(UThread* ut)
{
    UEnvironment* env = ut->env;
    if (env->sharedStore.used < 2)
        return nullptr;
    return env->sharedStore.ptr.buf + 1;
}

UDataBuffer* ur_bufferSeriesM(UThread* ut, const UCell* cell)
{
    UIndex n = cell->series.buf;
    if (ur_isShared(n)) {
        const UDataBuffer* buf = ur_bufferEnv(ut, n);
        ur_error(ut, UR_ERR_SCRIPT, "Cannot modify %s in shared storage",
                 ur_atomCStr(ut, buf->type));
        return nullptr;
    }
    UDataBuffer* buf = ur_buffer(n);
    ur_blkTouch(buf);
    return buf;
}

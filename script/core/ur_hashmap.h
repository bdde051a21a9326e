// Hash maps: the map table, the key hash and the hash-map! operations that
// the natives use.
//
// A hash-map! value names two buffers: a pair block whose cells 2k and
// 2k + 1 are the key and the value of pair k, and a map table that maps a
// key's 32-bit hash to its pair position.  A removed pair stays as a hole:
// its key cell becomes unset! holding the next free pair position (-1 ends)
// in its integer payload, its value cell none!.
//
// Map table: a buffer of datatype hash-map! whose used count is the bucket
// count B (0, or a power of two of at least 8) and whose data is one
// zero-filled allocation of a 24-byte header (UMapHeader) and 2B slots.
// Bucket b has its home in slot 2b; the odd slots hold the further entries
// of the chains.  A hash of 0 marks an empty slot, and a link of 0 ends a
// chain (slot 0 is always a home).
//
// A hash-map! keeps the int! keys 1 to n (n the dense length) apart from
// the slots, in a dense array of pair positions indexed by key - 1 (-1 for
// a key that is absent); every other key goes into the slots.  The array
// grows by one key at a time: a new key n + 1 extends it, and the keys
// after it that the slots hold then move over.
//
// A hash-map! files each key under a table hash of its own that depends on
// all of the key and follows key identity (numbers by their whole value,
// words by atom, series by their element values), not under the key hash.
// Keys that hash alike are told apart by comparing the keys themselves in
// the pair block; the table operations that take only a hash treat the
// hash as the key.
//
// Index:
//   Map table
//   Key hash
//   hash-map! operations

#ifndef UR_HASHMAP_H
#define UR_HASHMAP_H

#include "script/core/ur.h"

//----------------------------------------------------------------------------
// Map table

struct UMapSlot {
    uint32_t hash;      // 0: empty
    int32_t  value;     // pair position
    int32_t  link;      // next slot of the chain, 0 at the end
};

struct UMapHeader {
    int32_t  freeHead;  // first free pair position of the pair block, -1: none
    int32_t  entries;   // occupied slots
    int32_t  denseLen;  // int! keys 1 to denseLen are in dense
    int32_t  looseInts; // int! keys of 1 or more in the slots
    int32_t* dense;     // pair position of int! key k at k - 1, -1: absent
};

#define UR_MAP_HEADER_SIZE 24

static_assert(sizeof(UMapHeader) == UR_MAP_HEADER_SIZE, "map header size");

inline UMapHeader* ur_mapHeader(const UDataBuffer* map)
{
    return (UMapHeader*) map->ptr.v;
}

inline UMapSlot* ur_mapSlots(const UDataBuffer* map)
{
    return (UMapSlot*) (map->ptr.b + UR_MAP_HEADER_SIZE);
}

// First free pair position of the pair block, -1 when none.
inline int32_t* ur_mapFreeHead(const UDataBuffer* map)
{
    return &ur_mapHeader(map)->freeHead;
}

// Each returns 1, or 0 when memory could not be had (the table then holds
// nothing, or is unchanged for ur_mapResize and ur_mapInsert).

// Datatype hash-map!, and a table of the smallest bucket count among 8, 16,
// 32 ... that is at least n (none for n of 0 or less).
int  ur_mapInit(UDataBuffer*, int32_t n);
// The same without setting the datatype.
int  ur_mapAlloc(UDataBuffer*, int32_t n);
// Frees the table and its dense array; the bucket count becomes 0 (the
// destroy method).
void ur_mapFree(UDataBuffer*);
// Nothing when the table has n buckets or more; else every entry moves
// into a new table sized for n.  The new header has no free pair; the
// dense array stays.
int  ur_mapResize(UDataBuffer*, int32_t n);

// The value of the first entry with the hash, or -1.
int32_t ur_mapLookup(const UDataBuffer*, uint32_t hash);
// Sets the value of the hash's first entry, or adds an entry.
int  ur_mapInsert(UDataBuffer*, uint32_t hash, int32_t value);
// Removes the hash's first entry; its value, or -1 when absent.
int32_t ur_mapRemove(UDataBuffer*, uint32_t hash);

// Builds the table of an existing pair block (read from serialized data):
// every pair whose key has a hash, a later equal key taking the entry.  It
// names no free pair, so holes are not reused.  Throws nothing.
int  ur_mapInitV(UThread*, UDataBuffer* map, const UDataBuffer* pairs);

//----------------------------------------------------------------------------
// Key hash

// h starts as the datatype id; h = h * 33 + c + 720 for each byte (16-bit
// unit of a UCS-2 string) of the key's content.  0 means the value cannot
// be a key; a key whose hash comes out 0 gets 1 instead.
uint32_t ur_hashCell(UThread*, const UCell* key);

// Whether two keys are the same key: the same datatype and the same hashed
// content (words by atom, so letter case does not matter for them).
int ur_keysMatch(UThread*, const UCell* a, const UCell* b);

//----------------------------------------------------------------------------
// hash-map! operations
//
// Those that return int throw and return 0 on failure.

// Reserves the map table (sized for n pairs) and an empty pair block with
// room for 2n cells; res names both.  Returns the map table record, or null
// after throwing.
UDataBuffer* ur_makeHashMap(UThread*, int32_t n, UCell* res);

// Sets res to the value of a key, none! when absent (the pick native);
// returns 0 after throwing.
int  hashmap_pick(UThread*, const UCell* map, const UCell* key, UCell* res);
// hashmap_pick of an int! key of the dense array, the one case that reads
// no more than the array and the pair block: false, res untouched, for
// every other case.
UR_HOT_INLINE bool hashmap_pickInPlace(UThread*, const UCell* map, const UCell* key,
                                       UCell* res);
// Sets the value of a key.
int  hashmap_insert(UThread*, const UCell* map, const UCell* key, const UCell* val);
// The poke native of a map args[0]: sets the value of key args[1] to
// args[2], then res to the map.
int  hashmap_poke(UThread*, const UCell* args, UCell* res);
// hashmap_insert of a new value for an int! key of the dense array, or of
// a new int! key that extends the array when there is room for it and no
// hole to fill: set in place, reserving nothing.  False, having changed
// nothing, for every other case.
UR_HOT_INLINE bool hashmap_insertInPlace(UThread*, const UCell* map, const UCell* key,
                                         const UCell* val);
// Removes a key (remove/key); an absent key changes nothing.
int  hashmap_remove(UThread*, const UCell* map, const UCell* key);
// Removes every pair (the clear native).
int  hashmap_clear(UThread*, const UCell* map);
// Appends the value of every pair that is not a hole, in pair order.
int  hashmap_values(UThread*, const UCell* map, UDataBuffer* blk);
// The pair lines of both text forms, indented by depth (none when negative).
void hashmap_print(UThread*, const UCell* map, UDataBuffer* str, int depth);

//----------------------------------------------------------------------------
// Inline: the in-place cases

// The int! keys of the dense array stop short of this.
#define UR_MAP_DENSE_MAX (1 << 28)

// Whether pair position k is a pair of the pair block.
UR_HOT_INLINE bool ur_mapPairIn(const UDataBuffer* pairs, int64_t k)
{
    return k >= 0 && 2 * k + 1 < pairs->used;
}

UR_HOT_INLINE bool hashmap_pickInPlace(UThread* ut, const UCell* cell, const UCell* sel,
                                       UCell* res)
{
    const UDataBuffer* map = ur_bufferEnvHot(ut, cell->hashmap.mapBuf);
    if (!map->used || !ur_is(sel, UT_INT))
        return false;
    const UMapHeader* h = ur_mapHeader(map);
    uint64_t i = (uint64_t) ur_int(sel) - 1;
    if (i >= (uint64_t) h->denseLen)
        return false;
    const UDataBuffer* pairs = ur_bufferEnvHot(ut, cell->hashmap.pairBuf);
    int64_t k = h->dense[i];
    if (ur_mapPairIn(pairs, k))
        *res = pairs->ptr.cell[2 * k + 1];
    else
        ur_setId(res, UT_NONE);
    return true;
}

UR_HOT_INLINE bool hashmap_insertInPlace(UThread* ut, const UCell* mapCell,
                                         const UCell* key, const UCell* val)
{
    UIndex mapId = mapCell->hashmap.mapBuf;
    UIndex pairId = mapCell->hashmap.pairBuf;
    if (!ur_is(key, UT_INT) || ur_isShared(mapId) || ur_isShared(pairId))
        return false;
    UDataBuffer* map = ur_buffer(mapId);
    if (!map->used)
        return false;
    UDataBuffer* pairs = ur_buffer(pairId);
    UMapHeader* h = ur_mapHeader(map);
    uint64_t i = (uint64_t) ur_int(key) - 1;
    int32_t n = h->denseLen;
    if (i < (uint64_t) n) {
        int64_t k = h->dense[i];
        if (!ur_mapPairIn(pairs, k))
            return false;
        // key and val may lie in the pair block.
        const UCell pair[2] = { *key, *val };
        pairs->ptr.cell[2 * k] = pair[0];
        pairs->ptr.cell[2 * k + 1] = pair[1];
        return true;
    }
    // The dense array's capacity is the least power of two, 8 at least,
    // that holds it: a new key past 0 or a power of two from 8 grows it.
    if (i != (uint64_t) n || n >= UR_MAP_DENSE_MAX)
        return false;
    const int32_t used = pairs->used;
    if (!n || (n >= 8 && !(n & (n - 1))) || h->looseInts || h->freeHead >= 0 ||
        (used & 1) || (int64_t) used + 2 > ur_testAvail(pairs))
        return false;
    UCell* cell = pairs->ptr.cell + used;
    cell[0] = *key;
    cell[1] = *val;
    h->dense[n] = used >> 1;
    h->denseLen = n + 1;
    pairs->used = used + 2;
    return true;
}

#endif // UR_HASHMAP_H

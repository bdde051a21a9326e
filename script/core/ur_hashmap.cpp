// Hash maps: the map table, the key hash, and the hash-map! datatype.
//
// Entries go to their home slot, else to the first free one of seven odd
// slots after it; when all seven are taken the table doubles.  Keys that
// share a whole hash never separate by doubling, so doubling stops once
// the table has four buckets for every entry, and an entry then takes any
// free odd slot: crafted keys cost time, not unbounded memory.
//
// The int! keys 1 to n of a hash-map! are found by index in the dense
// array, without hash or chain; which part holds a key is seen nowhere but
// in the table, since the pair block alone orders and lists the pairs.
//
// Index:
//   Table storage
//   Chains
//   Table operations
//   Key hash and key identity
//   Keyed lookup
//   hash-map! methods
//   hash-map! operations
//   Text forms

#include "script/core/ur_hashmap.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"

#include <cstring>

//----------------------------------------------------------------------------
// Table storage

// Largest bucket count: 2^26 buckets take 1.5 GB of slots.
static const int32_t maxBuckets = 1 << 26;
static const int32_t minBuckets = 8;

// Overflow slots looked at after a home before the table doubles.
static const int overflowWindow = 7;

static int32_t bucketsFor(int64_t n)
{
    if (n <= 0)
        return 0;
    int32_t b = minBuckets;
    while (b < n && b < maxBuckets)
        b <<= 1;
    return b;
}

// A zero-filled table of B buckets with the header -1 (none for B = 0).
static int allocTable(UDataBuffer* map, int32_t B)
{
    map->ptr.v = nullptr;
    map->used = 0;
    if (!B)
        return 1;
    size_t bytes = UR_MAP_HEADER_SIZE + (size_t) B * 2 * sizeof(UMapSlot);
    void* mem = ur_memCalloc(bytes);
    if (!mem)
        return 0;
    map->ptr.v = mem;
    map->used = B;
    ur_mapHeader(map)->freeHead = -1;
    return 1;
}

int ur_mapAlloc(UDataBuffer* map, int32_t n)
{
    map->elemSize = 0;
    map->form = 0;
    map->flags = 0;
    return allocTable(map, bucketsFor(n));
}

int ur_mapInit(UDataBuffer* map, int32_t n)
{
    map->type = UT_HASHMAP;
    return ur_mapAlloc(map, n);
}

void ur_mapFree(UDataBuffer* map)
{
    if (map->ptr.v)
        ur_memFree(ur_mapHeader(map)->dense);
    ur_memFree(map->ptr.v);
    map->ptr.v = nullptr;
    map->used = 0;
}

//----------------------------------------------------------------------------
// Chains

static inline int32_t homeSlot(uint32_t hash, int32_t B)
{
    return 2 * (int32_t) (hash & (uint32_t) (B - 1));
}

static inline void clearSlot(UMapSlot* s)
{
    s->hash = 0;
    s->value = 0;
    s->link = 0;
}

// The first free slot of the seven after the home (slots 1 to 13 for homes
// near the end of the table), or -1.
static int32_t windowSlot(const UMapSlot* s, int32_t B, int32_t home)
{
    int32_t first = (home >= 2 * B - 2 * overflowWindow) ? 1 : home + 1;
    for (int i = 0; i < overflowWindow; ++i) {
        int32_t k = first + 2 * i;
        if (!s[k].hash)
            return k;
    }
    return -1;
}

// Any free odd slot, looking onwards from the home; -1 when none.
static int32_t anyOddSlot(const UMapSlot* s, int32_t B, int32_t home)
{
    int32_t slots = 2 * B;
    for (int32_t i = 0; i < B; ++i) {
        int32_t k = (home + 1 + 2 * i) % slots;
        if (!s[k].hash)
            return k;
    }
    return -1;
}

static inline int32_t& entryCount(const UDataBuffer* map)
{
    return ur_mapHeader(map)->entries;
}

static int32_t countEntries(const UDataBuffer* map)
{
    return entryCount(map);
}

// Doubling separates entries only when their hashes differ in the next
// bit; past four buckets an entry, it is the keys that are alike.
static bool doublingPays(const UDataBuffer* map)
{
    int64_t B = map->used;
    return B < maxBuckets && (2 * B <= 4 * minBuckets ||
                              2 * B <= 4 * (int64_t) countEntries(map));
}

// Adds an entry without looking for its hash.  false when the table has to
// grow first (it never grows here).
static inline bool placeEntry(UDataBuffer* map, uint32_t hash, int32_t value,
                              bool mayGrow)
{
    UMapSlot* s = ur_mapSlots(map);
    int32_t B = map->used;
    int32_t home = homeSlot(hash, B);
    if (!s[home].hash) {
        s[home] = { hash, value, 0 };
        ++entryCount(map);
        return true;
    }
    int32_t slot = windowSlot(s, B, home);
    if (slot < 0) {
        if (mayGrow && doublingPays(map))
            return false;
        slot = anyOddSlot(s, B, home);
        if (slot < 0)
            return false;
    }
    int32_t tail = home;
    while (s[tail].link)
        tail = s[tail].link;
    s[slot] = { hash, value, 0 };
    s[tail].link = slot;
    ++entryCount(map);
    return true;
}

// Moves every entry, in slot order, into a new table of at least B
// buckets; the new header names no free pair and keeps the dense array.
static int rebuild(UDataBuffer* map, int32_t B)
{
    for (; B <= maxBuckets; B <<= 1) {
        UDataBuffer next = *map;
        if (!allocTable(&next, B))
            return 0;
        bool placed = true;
        if (map->used) {
            const UMapSlot* s = ur_mapSlots(map);
            const int32_t slots = 2 * map->used;
            for (int32_t k = 0; placed && k < slots; ++k)
                if (s[k].hash)
                    placed = placeEntry(&next, s[k].hash, s[k].value, false);
        }
        if (placed) {
            if (map->ptr.v) {
                const UMapHeader* old = ur_mapHeader(map);
                UMapHeader* h = ur_mapHeader(&next);
                h->denseLen = old->denseLen;
                h->looseInts = old->looseInts;
                h->dense = old->dense;
            }
            ur_memFree(map->ptr.v);
            map->ptr.v = next.ptr.v;
            map->used = next.used;
            return 1;
        }
        ur_memFree(next.ptr.v);
    }
    return 0;
}

// Adds an entry, growing the table as needed.
static int addEntry(UDataBuffer* map, uint32_t hash, int32_t value)
{
    if (!map->used && !allocTable(map, minBuckets))
        return 0;
    while (!placeEntry(map, hash, value, true)) {
        if (map->used >= maxBuckets || !rebuild(map, 2 * map->used))
            return 0;
    }
    return 1;
}

// Adds the entry of a hash that a search just missed, tail being the last
// slot of its chain that the search gave: the home when it is empty, else a
// free slot of its window linked after the tail; otherwise as addEntry.
static inline int addAbsent(UDataBuffer* map, uint32_t hash, int32_t value,
                            int32_t tail)
{
    int32_t B = map->used;
    if (B) {
        UMapSlot* s = ur_mapSlots(map);
        int32_t home = homeSlot(hash, B);
        int32_t slot = (tail < 0) ? home : windowSlot(s, B, home);
        if (slot >= 0) {
            s[slot] = { hash, value, 0 };
            if (tail >= 0)
                s[tail].link = slot;
            ++entryCount(map);
            return 1;
        }
    }
    return addEntry(map, hash, value);
}

// Takes a slot out of its chain; prev is the slot before it, or -1 for
// the home.
static void unlinkSlot(UMapSlot* s, int32_t slot, int32_t prev)
{
    if (prev < 0) {
        int32_t next = s[slot].link;
        if (next) {
            s[slot] = s[next];
            clearSlot(s + next);
        } else {
            clearSlot(s + slot);
        }
    } else {
        s[prev].link = s[slot].link;
        clearSlot(s + slot);
    }
}

// Takes a found entry out of the table (prev as for unlinkSlot); its value.
static int32_t takeSlot(UDataBuffer* map, int32_t slot, int32_t prev)
{
    UMapSlot* s = ur_mapSlots(map);
    int32_t value = s[slot].value;
    unlinkSlot(s, slot, prev);
    --entryCount(map);
    return value;
}

//----------------------------------------------------------------------------
// Table operations

int ur_mapResize(UDataBuffer* map, int32_t n)
{
    if (map->used >= n)
        return 1;
    return rebuild(map, bucketsFor(n));
}

// Walks the chain of a hash: calls match(value) on the entries with the
// hash until it answers true; gives that slot and the one before it.  On a
// miss, *tailOut (when asked for) is the last slot of the chain, -1 when
// the home is empty.
template <typename Match>
static inline int32_t findSlot(const UDataBuffer* map, uint32_t hash,
                               Match match, int32_t* prevOut,
                               int32_t* tailOut = nullptr)
{
    if (tailOut)
        *tailOut = -1;
    int32_t B = map->used;
    if (!B || !hash)
        return -1;
    const UMapSlot* s = ur_mapSlots(map);
    int32_t k = homeSlot(hash, B);
    if (!s[k].hash)
        return -1;
    int32_t prev = -1;
    for (int32_t steps = 2 * B; steps; --steps) {
        if (s[k].hash == hash && match(s[k].value)) {
            if (prevOut)
                *prevOut = prev;
            return k;
        }
        int32_t next = s[k].link;
        if (!next)
            break;
        prev = k;
        k = next;
    }
    if (tailOut)
        *tailOut = k;
    return -1;
}

static bool anyValue(int32_t) { return true; }

int32_t ur_mapLookup(const UDataBuffer* map, uint32_t hash)
{
    int32_t k = findSlot(map, hash, anyValue, nullptr);
    return (k < 0) ? -1 : ur_mapSlots(map)[k].value;
}

int ur_mapInsert(UDataBuffer* map, uint32_t hash, int32_t value)
{
    if (!hash)
        return 0;       // 0 marks empty slots
    int32_t k = findSlot(map, hash, anyValue, nullptr);
    if (k >= 0) {
        ur_mapSlots(map)[k].value = value;
        return 1;
    }
    return addEntry(map, hash, value);
}

int32_t ur_mapRemove(UDataBuffer* map, uint32_t hash)
{
    int32_t prev;
    int32_t k = findSlot(map, hash, anyValue, &prev);
    return (k < 0) ? -1 : takeSlot(map, k, prev);
}

//----------------------------------------------------------------------------
// Key hash and key identity

static inline uint32_t hashBytes(uint32_t h, const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        h = h * 33 + p[i] + 720;
    return h;
}

static inline uint32_t hashUnits(uint32_t h, const uint16_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        h = h * 33 + p[i] + 720;
    return h;
}

static inline int coordCount(const UCell* c)
{
    return (c->coord.len <= UR_COORD_MAX) ? c->coord.len : UR_COORD_MAX;
}

uint32_t ur_hashCell(UThread* ut, const UCell* key)
{
    int type = ur_type(key);
    uint32_t h = (uint32_t) type;
    switch (type) {
    case UT_CHAR:
    case UT_INT:
    case UT_DOUBLE:
    case UT_TIME:
    case UT_DATE:
        h = hashBytes(h, key->bytes + 8, 8);
        break;
    case UT_COORD:
        h = hashBytes(h, (const uint8_t*) key->coord.n, 2 * coordCount(key));
        break;
    case UT_VEC3:
        h = hashBytes(h, (const uint8_t*) key->vec3.xyz, sizeof key->vec3.xyz);
        break;
    case UT_WORD:
    case UT_LITWORD:
    case UT_SETWORD:
    case UT_GETWORD:
    case UT_OPTION: {
        const char* name = ur_atomCStr(ut, ur_atom(key));
        h = hashBytes(h, (const uint8_t*) name, std::strlen(name));
        break;
    }
    case UT_BINARY:
    case UT_STRING:
    case UT_FILE: {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, key);
        size_t n = (size_t) (si.end - si.it);
        if (!n)
            break;
        if (si.buf->elemSize == 2)
            h = hashUnits(h, si.buf->ptr.u16 + si.it, n);
        else
            h = hashBytes(h, si.buf->ptr.b + si.it, n);
        break;
    }
    default:
        return 0;
    }
    // 0 means "no key": a real key that hashes to 0 shares hash 1.
    return h ? h : 1;
}

// The hash a hash-map! files a key under, 0 for a value that cannot be a
// key.  Its low bits pick the bucket, so they must depend on all of the
// key (the key hash above gives the numbers 1 to 100000 only some 17000
// different hashes): an int! or char! keeps its low 6 bits below a mix of
// the rest, so that runs of consecutive numbers fill runs of neighbouring
// buckets and a walk through them stays in the cache; the other keys are
// mixed whole.  It follows key identity, not the key hash: words by atom,
// series by their element values, read eight at a time.  Keys are told
// apart by comparing them, and the table's placement is stored nowhere
// else, so this hash is the table's own.

static inline uint64_t mix64(uint64_t v)
{
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

// A table hash of 64 bits folded to 32, never 0 (0 means no key).
static inline uint32_t fold(uint64_t v)
{
    uint32_t h = (uint32_t) (v ^ (v >> 32));
    return h ? h : 1;
}

static inline uint64_t hashStep(uint64_t h, uint64_t chunk)
{
    return ((h << 5 | h >> 59) ^ chunk) * 0x9E3779B97F4A7C15ull;
}

// Bytes eight at a time, the last chunk padded with zeros.
static uint64_t hashChunks(uint64_t h, const uint8_t* p, size_t n)
{
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t c;
        std::memcpy(&c, p, 8);
        h = hashStep(h, c);
    }
    if (n) {
        uint64_t c = 0;
        for (size_t i = 0; i < n; ++i)
            c |= (uint64_t) p[i] << (8 * i);
        h = hashStep(h, c);
    }
    return h;
}

// 16-bit units: when all are below 256 they hash as the bytes of the same
// values would (a string of another width with the same characters is the
// same key); otherwise as their own bytes, after a seed no byte string
// takes.
static uint64_t hashUnitChunks(uint64_t h, const uint16_t* p, size_t n)
{
    bool narrow = true;
    for (size_t i = 0; i < n && narrow; ++i)
        narrow = p[i] < 256;
    if (!narrow)
        return hashChunks(hashStep(h, 0xFFFF), (const uint8_t*) p, 2 * n);
    uint8_t bytes[64];
    for (size_t i = 0; i < n; i += sizeof bytes) {
        size_t m = (n - i < sizeof bytes) ? n - i : sizeof bytes;
        for (size_t j = 0; j < m; ++j)
            bytes[j] = (uint8_t) p[i + j];
        h = hashChunks(h, bytes, m);    // m is a multiple of 8 but at the end
    }
    return h;
}

static uint32_t otherTableHash(UThread* ut, const UCell* key)
{
    int type = ur_type(key);
    uint64_t seed = (uint64_t) type * 0x9E3779B97F4A7C15ull;
    uint64_t v;
    switch (type) {
    case UT_DOUBLE:
    case UT_TIME:
    case UT_DATE:
        std::memcpy(&v, key->bytes + 8, 8);
        return fold(mix64(v + seed));
    case UT_WORD:
    case UT_LITWORD:
    case UT_SETWORD:
    case UT_GETWORD:
    case UT_OPTION:
        return fold(mix64(seed + ur_atom(key)));
    case UT_BINARY:
    case UT_STRING:
    case UT_FILE: {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, key);
        size_t n = (si.end > si.it) ? (size_t) (si.end - si.it) : 0;
        uint64_t h = hashStep(seed, n);
        if (n)
            h = (si.buf->elemSize == 2)
                    ? hashUnitChunks(h, si.buf->ptr.u16 + si.it, n)
                    : hashChunks(h, si.buf->ptr.b + si.it, n);
        return fold(mix64(h));
    }
    default: {
        // coord! and vec3!: a bijection of the key hash that keeps 0 (no
        // key) as 0.
        uint32_t h = ur_hashCell(ut, key);
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        return h;
    }
    }
}

static inline bool isNumberKey(const UCell* key)
{
    return ur_is(key, UT_INT) || ur_is(key, UT_CHAR);
}

static inline uint32_t tableHash(UThread* ut, const UCell* key)
{
    if (isNumberKey(key)) {
        uint64_t v;
        std::memcpy(&v, key->bytes + 8, 8);
        // The datatype goes into bits the shifted value leaves free, so an
        // int! and a char! share a hash only by chance.
        uint64_t m = ((v >> 6) ^ (uint64_t) ur_type(key) << 58) * 0x9E3779B97F4A7C15ull;
        uint32_t h = (uint32_t) (m >> 32) << 6 | (uint32_t) (v & 63);
        return h ? h : 1;
    }
    return otherTableHash(ut, key);
}

static inline unsigned elementOf(const UDataBuffer* buf, UIndex i)
{
    return (buf->elemSize == 2) ? buf->ptr.u16[i] : buf->ptr.b[i];
}

// Equal when the elements are the same numbers, as the hash reads them.
static int slicesMatch(UThread* ut, const UCell* a, const UCell* b)
{
    USeriesSlice sa, sb;
    ur_seriesSlice(ut, &sa, a);
    ur_seriesSlice(ut, &sb, b);
    UIndex n = sa.end - sa.it;
    if (n != sb.end - sb.it)
        return 0;
    if (sa.buf->elemSize == sb.buf->elemSize) {
        size_t unit = sa.buf->elemSize ? sa.buf->elemSize : 1;
        return !n || !std::memcmp(sa.buf->ptr.b + sa.it * unit,
                                  sb.buf->ptr.b + sb.it * unit, n * unit);
    }
    for (UIndex i = 0; i < n; ++i)
        if (elementOf(sa.buf, sa.it + i) != elementOf(sb.buf, sb.it + i))
            return 0;
    return 1;
}

int ur_keysMatch(UThread* ut, const UCell* a, const UCell* b)
{
    int type = ur_type(a);
    if (type != ur_type(b))
        return 0;
    switch (type) {
    case UT_CHAR:
    case UT_INT:
    case UT_DOUBLE:
    case UT_TIME:
    case UT_DATE:
        return !std::memcmp(a->bytes + 8, b->bytes + 8, 8);
    case UT_COORD:
        return coordCount(a) == coordCount(b) &&
               !std::memcmp(a->coord.n, b->coord.n, 2 * coordCount(a));
    case UT_VEC3:
        return !std::memcmp(a->vec3.xyz, b->vec3.xyz, sizeof a->vec3.xyz);
    case UT_WORD:
    case UT_LITWORD:
    case UT_SETWORD:
    case UT_GETWORD:
    case UT_OPTION:
        return ur_atom(a) == ur_atom(b);
    case UT_BINARY:
    case UT_STRING:
    case UT_FILE:
        return slicesMatch(ut, a, b);
    default:
        return 0;
    }
}

//----------------------------------------------------------------------------
// Keyed lookup

// The slot of the key's entry (and the slot before it), or -1; on a miss,
// *tail is the last slot of the key's chain (-1: its home is empty).  An
// int! or char! key is compared in place, the others by ur_keysMatch.
static inline int32_t findKey(UThread* ut, const UDataBuffer* map,
                              const UDataBuffer* pairs, uint32_t hash,
                              const UCell* key, int32_t* prev = nullptr,
                              int32_t* tail = nullptr)
{
    if (isNumberKey(key)) {
        auto match = [&](int32_t k) {
            if (!ur_mapPairIn(pairs, k))
                return false;
            const UCell* c = pairs->ptr.cell + 2 * (int64_t) k;
            return ur_type(c) == ur_type(key) &&
                   !std::memcmp(c->bytes + 8, key->bytes + 8, 8);
        };
        return findSlot(map, hash, match, prev, tail);
    }
    auto match = [&](int32_t k) {
        return ur_mapPairIn(pairs, k) &&
               ur_keysMatch(ut, pairs->ptr.cell + 2 * (int64_t) k, key);
    };
    return findSlot(map, hash, match, prev, tail);
}

//----------------------------------------------------------------------------
// Dense int! keys

static const int32_t maxDense = UR_MAP_DENSE_MAX;

// The dense entry of an int! key from 1 to the dense length, else null.
// The table must have buckets.
static inline int32_t* denseEntry(const UDataBuffer* map, const UCell* key)
{
    if (!ur_is(key, UT_INT))
        return nullptr;
    const UMapHeader* h = ur_mapHeader(map);
    uint64_t i = (uint64_t) ur_int(key) - 1;
    return (i < (uint64_t) h->denseLen) ? h->dense + i : nullptr;
}

// Whether the key is the int! just past the dense array, which a new
// entry of it extends.
static inline bool extendsDense(const UDataBuffer* map, const UCell* key)
{
    const UMapHeader* h = ur_mapHeader(map);
    return ur_is(key, UT_INT) && h->denseLen < maxDense &&
           (uint64_t) ur_int(key) - 1 == (uint64_t) h->denseLen;
}

// An int! key that the slots hold only while the dense array stops short
// of it.
static inline bool looseInt(const UCell* key)
{
    return ur_is(key, UT_INT) && ur_int(key) >= 1;
}

// The capacity of a dense array of n entries: the least power of two, 8
// at least, that holds them.
static size_t denseCapacity(int32_t n)
{
    size_t cap = 8;
    while (cap < (size_t) n)
        cap <<= 1;
    return cap;
}

// Room for one more dense entry; false when memory could not be had.
static bool denseReserve(UMapHeader* h)
{
    int32_t n = h->denseLen;
    if (n && (n < 8 || (n & (n - 1))))
        return true;            // capacity is past n
    if (n >= maxDense)
        return false;
    void* mem = ur_memRealloc(h->dense, denseCapacity(n + 1) * sizeof(int32_t));
    if (!mem)
        return false;
    h->dense = (int32_t*) mem;
    return true;
}

// Takes the entry of int! key n out of the slots: its pair position, or
// -1 when the slots do not hold the key.
static int32_t takeLoose(UThread* ut, UDataBuffer* map,
                         const UDataBuffer* pairs, int64_t n);

// Appends pair position k as the next dense key, room being reserved;
// then the keys after it that the slots hold move over.
static void denseAppend(UThread* ut, UDataBuffer* map,
                        const UDataBuffer* pairs, int32_t k)
{
    UMapHeader* h = ur_mapHeader(map);
    h->dense[h->denseLen++] = k;
    while (h->looseInts) {
        if (!denseReserve(h)) {
            ur_memTakeFailure();    // the keys stay in the slots
            break;
        }
        int32_t next = takeLoose(ut, map, pairs, (int64_t) h->denseLen + 1);
        if (next < 0)
            break;
        h->dense[h->denseLen++] = next;
    }
}

// Maps the key of pair k to k: an entry of an equal key takes the new
// position, else an entry is added.  The table must have buckets.
static int mapKey(UThread* ut, UDataBuffer* map, const UDataBuffer* pairs,
                  uint32_t hash, const UCell* key, int32_t k)
{
    if (int32_t* d = denseEntry(map, key)) {
        *d = k;
        return 1;
    }
    UMapHeader* h = ur_mapHeader(map);
    if (extendsDense(map, key)) {
        if (!denseReserve(h))
            return 0;
        if (h->looseInts)
            takeLoose(ut, map, pairs, (int64_t) h->denseLen + 1);
        denseAppend(ut, map, pairs, k);
        return 1;
    }
    int32_t tail;
    int32_t slot = findKey(ut, map, pairs, hash, key, nullptr, &tail);
    if (slot >= 0) {
        ur_mapSlots(map)[slot].value = k;
        return 1;
    }
    if (!addAbsent(map, hash, k, tail))
        return 0;
    if (looseInt(key))
        ++ur_mapHeader(map)->looseInts;     // the table may have moved
    return 1;
}

static int32_t takeLoose(UThread* ut, UDataBuffer* map,
                         const UDataBuffer* pairs, int64_t n)
{
    UCell key;
    ur_setId(&key, UT_INT);
    ur_int(&key) = n;
    int32_t prev;
    int32_t slot = findKey(ut, map, pairs, tableHash(ut, &key), &key, &prev);
    if (slot < 0)
        return -1;
    --ur_mapHeader(map)->looseInts;
    return takeSlot(map, slot, prev);
}

int ur_mapInitV(UThread* ut, UDataBuffer* map, const UDataBuffer* pairs)
{
    int32_t n = pairs->used / 2;
    if (!ur_mapInit(map, (pairs->used < 2) ? 0 : n))
        return 0;
    for (int32_t k = 0; k < n; ++k) {
        const UCell* key = pairs->ptr.cell + 2 * (int64_t) k;
        uint32_t hash = tableHash(ut, key);
        if (hash && !mapKey(ut, map, pairs, hash, key, k))
            return 0;
    }
    return 1;
}

//----------------------------------------------------------------------------
// hash-map! methods

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

static int keyError(UThread* ut, const UCell* key)
{
    return ur_error(ut, UR_ERR_DATATYPE, "Invalid hash-map! key (%s)",
                    ur_atomCStr(ut, ur_type(key)));
}

UDataBuffer* ur_makeHashMap(UThread* ut, int32_t n, UCell* res)
{
    UIndex ids[2];
    if (!ur_genBuffers(ut, 2, ids))
        return nullptr;
    UDataBuffer* map = ur_buffer(ids[0]);
    int mapOk = ur_mapInit(map, n);
    int64_t cells = 2 * (int64_t) n;
    UDataBuffer* pairs = ur_buffer(ids[1]);
    ur_blkInit(pairs, UT_BLOCK, (int32_t) cells);
    ur_setId(res, UT_HASHMAP);
    res->hashmap.mapBuf = ids[0];
    res->hashmap.pairBuf = ids[1];
    res->hashmap._pad0 = 0;
    if (!mapOk || (cells && !pairs->ptr.v)) {
        outOfMemory(ut);
        return nullptr;
    }
    return ur_buffer(ids[0]);
}

// Pairs of the block's slice; a last odd cell is ignored.
static int mapFromBlock(UThread* ut, const UCell* from, UCell* res)
{
    const UCell blk = *from;        // res may be the source cell
    UBlockIt bi;
    ur_blockIt(ut, &bi, &blk);
    int32_t n = (int32_t) ((bi.end - bi.it) / 2);
    if (!ur_makeHashMap(ut, n, res))
        return 0;
    ur_blockIt(ut, &bi, &blk);      // the store may have moved
    UDataBuffer* map = ur_buffer(res->hashmap.mapBuf);
    UDataBuffer* pairs = ur_buffer(res->hashmap.pairBuf);
    for (int32_t k = 0; k < n; ++k) {
        const UCell* key = bi.it + 2 * k;
        uint32_t hash = tableHash(ut, key);
        if (!hash)
            return keyError(ut, key);
        // An equal earlier key stays in the block, out of reach of lookup.
        if (!mapKey(ut, map, pairs, hash, key, k) ||
            !ur_blkAppendCells(pairs, key, 2))
            return outOfMemory(ut);
    }
    return 1;
}

int hashmap_make(UThread* ut, const UCell* from, UCell* res)
{
    if (ur_is(from, UT_INT)) {
        int32_t n = 0;
        if (!series_makeSize(ut, UT_HASHMAP, ur_int(from), maxBuckets, &n))
            return 0;
        return ur_makeHashMap(ut, n, res) ? 1 : 0;
    }
    if (ur_is(from, UT_BLOCK))
        return mapFromBlock(ut, from, res);
    return ur_error(ut, UR_ERR_DATATYPE, "make hash-map! expected int!/block!");
}

void hashmap_copy(UThread* ut, const UCell* from, UCell* res)
{
    const UCell src = *from;
    UIndex ids[2];
    if (!ur_genBuffers(ut, 2, ids)) {
        ur_setId(res, UT_NONE);
        return;
    }
    const UDataBuffer* srcMap = ur_bufferEnv(ut, src.hashmap.mapBuf);
    const UDataBuffer* srcPairs = ur_bufferEnv(ut, src.hashmap.pairBuf);
    int32_t B = srcMap->used;
    int32_t cells = B ? srcPairs->used : 0;

    // A failed allocation leaves an empty map; the copier sees the failure.
    UDataBuffer* map = ur_buffer(ids[0]);
    map->type = UT_HASHMAP;
    map->elemSize = map->form = map->flags = 0;
    if (allocTable(map, B) && B) {
        std::memcpy(map->ptr.v, srcMap->ptr.v,
                    UR_MAP_HEADER_SIZE + (size_t) B * 2 * sizeof(UMapSlot));
        UMapHeader* h = ur_mapHeader(map);
        h->dense = nullptr;
        if (h->denseLen) {
            size_t bytes = denseCapacity(h->denseLen) * sizeof(int32_t);
            h->dense = (int32_t*) ur_memAlloc(bytes);
            if (h->dense)
                std::memcpy(h->dense, ur_mapHeader(srcMap)->dense,
                            (size_t) h->denseLen * sizeof(int32_t));
            else
                ur_mapFree(map);
        }
    }

    UDataBuffer* pairs = ur_buffer(ids[1]);
    ur_blkInit(pairs, UT_BLOCK, cells);
    ur_blkAppendCells(pairs, srcPairs->ptr.cell, cells);

    ur_setId(res, UT_HASHMAP);
    res->hashmap.mapBuf = ids[0];
    res->hashmap.pairBuf = ids[1];
    res->hashmap._pad0 = 0;
}

int hashmap_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    if (test > UR_COMPARE_EQUAL_CASE)
        return 0;
    return ur_is(a, UT_HASHMAP) && ur_is(b, UT_HASHMAP) &&
           a->hashmap.mapBuf == b->hashmap.mapBuf;
}

// The value cell of an int! key of the dense array, null when the key is
// of another kind or outside the array.  *none tells an absent dense key.
static inline const UCell* selectDense(const UDataBuffer* map,
                                       const UDataBuffer* pairs,
                                       const UCell* sel, bool* none)
{
    const int32_t* d = denseEntry(map, sel);
    if (!d)
        return nullptr;
    *none = !ur_mapPairIn(pairs, *d);
    return pairs->ptr.cell + 2 * (int64_t) *d + 1;
}

// Select of a key that the slots would hold, in a table with buckets.
static inline const UCell* selectHashed(UThread* ut, const UDataBuffer* map,
                                        const UDataBuffer* pairs,
                                        const UCell* sel, UCell* tmp)
{
    uint32_t hash = tableHash(ut, sel);
    if (!hash) {
        keyError(ut, sel);
        return nullptr;
    }
    int32_t slot = findKey(ut, map, pairs, hash, sel);
    if (slot >= 0)
        return pairs->ptr.cell + 2 * (int64_t) ur_mapSlots(map)[slot].value + 1;
    ur_setId(tmp, UT_NONE);
    return tmp;
}

const UCell* hashmap_select(UThread* ut, const UCell* cell, const UCell* sel,
                            UCell* tmp)
{
    const UDataBuffer* map = ur_bufferEnv(ut, cell->hashmap.mapBuf);
    if (map->used) {
        const UDataBuffer* pairs = ur_bufferEnv(ut, cell->hashmap.pairBuf);
        bool none;
        const UCell* val = selectDense(map, pairs, sel, &none);
        if (!val)
            return selectHashed(ut, map, pairs, sel, tmp);
        if (!none)
            return val;
    }
    ur_setId(tmp, UT_NONE);
    return tmp;
}

// Out of line, so that hashmap_pick needs no frame for a dense key.
static __attribute__((noinline)) int
pickHashed(UThread* ut, const UDataBuffer* map, const UDataBuffer* pairs,
           const UCell* sel, UCell* res)
{
    const UCell* val = selectHashed(ut, map, pairs, sel, res);
    if (!val)
        return 0;
    if (val != res)
        *res = *val;
    return 1;
}

int hashmap_pick(UThread* ut, const UCell* cell, const UCell* sel, UCell* res)
{
    if (hashmap_pickInPlace(ut, cell, sel, res))
        return 1;
    const UDataBuffer* map = ur_bufferEnv(ut, cell->hashmap.mapBuf);
    if (!map->used) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    return pickHashed(ut, map, ur_bufferEnv(ut, cell->hashmap.pairBuf), sel, res);
}

//----------------------------------------------------------------------------
// hash-map! operations

static __attribute__((noinline)) void sharedError(UThread* ut)
{
    ur_error(ut, UR_ERR_SCRIPT, "Cannot modify %s in shared storage",
             ur_atomCStr(ut, UT_HASHMAP));
}

// The map's two buffers for changing; null after throwing.
static inline UDataBuffer* changeableMap(UThread* ut, const UCell* cell,
                                         UDataBuffer** pairs)
{
    if (ur_isShared(cell->hashmap.mapBuf) || ur_isShared(cell->hashmap.pairBuf)) {
        sharedError(ut);
        return nullptr;
    }
    *pairs = ur_buffer(cell->hashmap.pairBuf);
    return ur_buffer(cell->hashmap.mapBuf);
}

// The first free pair when the free list is sound, else -1 (and a broken
// list is dropped).
static int32_t takeFreePair(UDataBuffer* map, const UDataBuffer* pairs,
                            int32_t* next)
{
    if (!map->used)
        return -1;
    int32_t* head = ur_mapFreeHead(map);
    int32_t k = *head;
    if (k < 0)
        return -1;
    if (!ur_mapPairIn(pairs, k) || !ur_is(pairs->ptr.cell + 2 * (int64_t) k, UT_UNSET)) {
        *head = -1;
        return -1;
    }
    int64_t n = ur_int(pairs->ptr.cell + 2 * (int64_t) k);
    *next = (n >= 0 && n <= INT32_MAX) ? (int32_t) n : -1;
    return k;
}

// Appends a pair to the pair block: its position, or -1 after throwing.
static int32_t appendPair(UThread* ut, UDataBuffer* pairs, const UCell* pair)
{
    pairs->used &= ~1;              // pairs are whole
    int32_t k = pairs->used / 2;
    if ((int64_t) pairs->used + 2 <= ur_testAvail(pairs)) {
        pairs->ptr.cell[pairs->used] = pair[0];
        pairs->ptr.cell[pairs->used + 1] = pair[1];
        pairs->used += 2;
    } else if (!ur_blkAppendCells(pairs, pair, 2)) {
        outOfMemory(ut);
        return -1;
    }
    return k;
}

// Sets the value of a key of the dense array (entry its entry), or of the
// int! key that extends it (entry null; its entry is taken out of the
// slots when they hold it).
static __attribute__((noinline)) int
insertDense(UThread* ut, UDataBuffer* map, UDataBuffer* pairs, int32_t* entry,
            const UCell* key, const UCell* val)
{
    // key and val may lie in the pair block, which can move as it grows.
    const UCell pair[2] = { *key, *val };
    UMapHeader* h = ur_mapHeader(map);
    int32_t k = -1;
    if (entry) {
        k = *entry;
    } else {
        if (!denseReserve(h))
            return outOfMemory(ut);
        if (h->looseInts)
            k = takeLoose(ut, map, pairs, (int64_t) h->denseLen + 1);
    }
    if (k < 0 || !ur_mapPairIn(pairs, k)) {
        int32_t next;
        k = takeFreePair(map, pairs, &next);
        if (k >= 0) {
            *ur_mapFreeHead(map) = next;
        } else {
            k = appendPair(ut, pairs, pair);
            if (k < 0)
                return 0;
        }
    }
    pairs->ptr.cell[2 * (int64_t) k] = pair[0];
    pairs->ptr.cell[2 * (int64_t) k + 1] = pair[1];
    if (entry)
        *entry = k;
    else
        denseAppend(ut, map, pairs, k);
    return 1;
}

// Sets the value of a key that the slots hold or are to hold.
static __attribute__((noinline)) int
insertHashed(UThread* ut, UDataBuffer* map, UDataBuffer* pairs,
             const UCell* key, const UCell* val)
{
    uint32_t hash = tableHash(ut, key);
    if (!hash)
        return keyError(ut, key);
    // key and val may lie in the pair block, which can move as it grows.
    const UCell pair[2] = { *key, *val };
    int32_t tail;
    int32_t slot = findKey(ut, map, pairs, hash, key, nullptr, &tail);
    if (slot >= 0) {
        int64_t k = ur_mapSlots(map)[slot].value;
        pairs->ptr.cell[2 * k] = pair[0];
        pairs->ptr.cell[2 * k + 1] = pair[1];
        return 1;
    }

    int32_t next;
    int32_t k = takeFreePair(map, pairs, &next);
    if (k >= 0) {
        *ur_mapFreeHead(map) = next;
        if (!addAbsent(map, hash, k, tail)) {
            *ur_mapFreeHead(map) = k;
            return outOfMemory(ut);
        }
        pairs->ptr.cell[2 * (int64_t) k] = pair[0];
        pairs->ptr.cell[2 * (int64_t) k + 1] = pair[1];
    } else {
        k = appendPair(ut, pairs, pair);
        if (k < 0)
            return 0;
        if (!addAbsent(map, hash, k, tail)) {
            pairs->used -= 2;
            return outOfMemory(ut);
        }
    }
    if (looseInt(key))
        ++ur_mapHeader(map)->looseInts;
    return 1;
}

// Insert into a shared map (which throws), or of an int! key into a map
// whose table is still to be made.
static __attribute__((noinline)) int
insertFirst(UThread* ut, const UCell* mapCell, const UCell* key, const UCell* val)
{
    UDataBuffer* pairs;
    UDataBuffer* map = changeableMap(ut, mapCell, &pairs);
    if (!map)
        return 0;
    if (!map->used && !allocTable(map, minBuckets))
        return outOfMemory(ut);
    return hashmap_insert(ut, mapCell, key, val);
}

// Every case of insert that hashmap_insertInPlace turns down: a shared map, a
// table still to be made, the dense array's keys that fill a hole or grow
// it (insertDense), the other keys (insertHashed).
static __attribute__((noinline)) int
insertOther(UThread* ut, const UCell* mapCell, const UCell* key, const UCell* val)
{
    UIndex mapId = mapCell->hashmap.mapBuf;
    UIndex pairId = mapCell->hashmap.pairBuf;
    if (ur_isShared(mapId) || ur_isShared(pairId))
        return insertFirst(ut, mapCell, key, val);
    UDataBuffer* map = ur_buffer(mapId);
    UDataBuffer* pairs = ur_buffer(pairId);
    if (ur_is(key, UT_INT)) {
        if (!map->used)
            return insertFirst(ut, mapCell, key, val);
        UMapHeader* h = ur_mapHeader(map);
        uint64_t i = (uint64_t) ur_int(key) - 1;
        int32_t n = h->denseLen;
        if (i < (uint64_t) n)
            return insertDense(ut, map, pairs, h->dense + i, key, val);
        if (i == (uint64_t) n && n < maxDense)
            return insertDense(ut, map, pairs, nullptr, key, val);
    }
    return insertHashed(ut, map, pairs, key, val);
}

int hashmap_insert(UThread* ut, const UCell* mapCell, const UCell* key,
                   const UCell* val)
{
    if (hashmap_insertInPlace(ut, mapCell, key, val))
        return 1;
    return insertOther(ut, mapCell, key, val);
}

static __attribute__((noinline)) int pokeOther(UThread* ut, const UCell* args, UCell* res)
{
    if (!insertOther(ut, args, args + 1, args + 2))
        return 0;
    *res = args[0];
    return 1;
}

int hashmap_poke(UThread* ut, const UCell* args, UCell* res)
{
    // The arguments are read before res is written.
    if (!hashmap_insertInPlace(ut, args, args + 1, args + 2))
        return pokeOther(ut, args, res);
    *res = args[0];
    return 1;
}

int hashmap_remove(UThread* ut, const UCell* mapCell, const UCell* key)
{
    UDataBuffer* pairs;
    UDataBuffer* map = changeableMap(ut, mapCell, &pairs);
    if (!map)
        return 0;
    int64_t k = -1;
    int32_t* entry = map->used ? denseEntry(map, key) : nullptr;
    if (entry) {
        k = *entry;
        if (!ur_mapPairIn(pairs, k))
            return 1;
        *entry = -1;
    } else {
        uint32_t hash = tableHash(ut, key);
        if (!hash)
            return keyError(ut, key);
        int32_t prev;
        int32_t slot = findKey(ut, map, pairs, hash, key, &prev);
        if (slot < 0)
            return 1;
        k = takeSlot(map, slot, prev);
        if (looseInt(key))
            --ur_mapHeader(map)->looseInts;
    }

    // The pair becomes a hole at the head of the free list.
    UCell* cell = pairs->ptr.cell + 2 * k;
    ur_setId(cell, UT_UNSET);
    ur_int(cell) = *ur_mapFreeHead(map);
    ur_setId(cell + 1, UT_NONE);
    *ur_mapFreeHead(map) = (int32_t) k;
    return 1;
}

int hashmap_clear(UThread* ut, const UCell* mapCell)
{
    UDataBuffer* pairs;
    UDataBuffer* map = changeableMap(ut, mapCell, &pairs);
    if (!map)
        return 0;
    ur_mapFree(map);
    pairs->used = 0;
    return 1;
}

int hashmap_values(UThread* ut, const UCell* mapCell, UDataBuffer* blk)
{
    const UDataBuffer* pairs = ur_bufferEnv(ut, mapCell->hashmap.pairBuf);
    for (int32_t i = 0; i + 1 < pairs->used; i += 2) {
        if (ur_is(pairs->ptr.cell + i, UT_UNSET))
            continue;
        const UCell val = pairs->ptr.cell[i + 1];   // blk may be the pair block
        if (!ur_blkPush(blk, &val))
            return outOfMemory(ut);
        pairs = ur_bufferEnv(ut, mapCell->hashmap.pairBuf);
    }
    return 1;
}

//----------------------------------------------------------------------------
// Text forms

void hashmap_print(UThread* ut, const UCell* mapCell, UDataBuffer* str,
                   int depth)
{
    const UDataBuffer* pairs = ur_bufferEnv(ut, mapCell->hashmap.pairBuf);
    int valueDepth = (depth > 0) ? depth : 0;
    for (int32_t i = 0; i + 1 < pairs->used; i += 2) {
        const UCell* key = pairs->ptr.cell + i;
        if (ur_is(key, UT_UNSET))
            continue;
        if (depth > 0)
            ur_strAppendIndent(str, depth);
        ur_toStr(ut, key, str, valueDepth);
        ur_strAppendChar(str, ' ');
        ur_toStr(ut, key + 1, str, valueDepth);
        ur_strAppendChar(str, '\n');
    }
}

// A map met again inside its own text is written as [...].
static int enterMap(const UCell* cell, UDataBuffer* str)
{
    if (print_enter(cell->hashmap.pairBuf))
        return 1;
    ur_strAppendCStr(str, "[...]");
    return 0;
}

void hashmap_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int depth)
{
    if (!enterMap(cell, str))
        return;
    if (depth < 0) {
        hashmap_print(ut, cell, str, -1);
    } else {
        ur_strAppendCStr(str, "make hash-map! [\n");
        hashmap_print(ut, cell, str, depth + 1);
        if (depth > 0)
            ur_strAppendIndent(str, depth);
        ur_strAppendChar(str, ']');
    }
    print_leave();
}

void hashmap_toText(UThread* ut, const UCell* cell, UDataBuffer* str, int depth)
{
    if (!enterMap(cell, str))
        return;
    hashmap_print(ut, cell, str, depth);
    print_leave();
}

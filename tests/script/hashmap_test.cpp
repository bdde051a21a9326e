// Hash maps: the map table, key hashes and the hash-map! datatype.

#include "values_fixture.h"
#include "script/core/ur_hashmap.h"

#include <map>
#include <set>

// The tests work on two levels. The MapTable tests drive the bare table of hashes and numbers
// through the ur_map calls, while the HashMaps tests go through script values. A hash-map! cell
// names two buffers: a table that files the keys, and a pair buffer with key and value cells side
// by side. The fixture builds maps from blocks, looks keys up and turns the results into text, so
// that tests compare strings. The randomised tests apply the same steps to the map and to a model
// made of standard containers, then compare the two.
class HashMaps : public Values {
protected:
    // Builds the map from alternating key and value cells. A failed make is reported but does not
    // stop the test, so tests that expect a refusal call make themselves.
    UCell* map(std::initializer_list<UCell> pairs)
    {
        UCell* m = slot();
        EXPECT_TRUE(make(UT_HASHMAP, block(pairs), m));
        return m;
    }
    // The buffer is looked up from the number in the cell on every call, so asking again after a
    // change does not depend on an earlier pointer.
    UDataBuffer* table(const UCell* m) { return ur_bufferEnv(ut, m->hashmap.mapBuf); }
    UDataBuffer* pairs(const UCell* m) { return ur_bufferEnv(ut, m->hashmap.pairBuf); }

    // The molded value of a key, "none" when absent.
    std::string get(const UCell* m, const UCell& key)
    {
        StackLevel level(ut);
        UCell tmp;
        // select is handed tmp as room for a result, so r may point into this frame. It is molded
        // to a string before tmp and level go out of scope. A null r means that the key was
        // refused, which is different from an absent key, molded as "none".
        const UCell* r = ut->types[UT_HASHMAP]->select(ut, m, keep(key), &tmp);
        return r ? mold(r) : "<error: " + errorText() + ">";
    }
    std::string getStr(const UCell* m, const char* key)
    {
        StackLevel level(ut);
        return get(m, *str(key));
    }

    // Molds the values in pair order, not in the order of the table's slots. Holes left by removed
    // keys do not show, while a pair superseded by a later one with the same key in a make block
    // still does.
    std::string values(const UCell* m)
    {
        UCell* blk = block({});
        EXPECT_TRUE(hashmap_values(ut, m, buf(blk)));
        return mold(blk);
    }
};

//----------------------------------------------------------------------------
// Map table

static int occupiedSlots(const UDataBuffer* map)
{
    int n = 0;
    // Each bucket accounts for two slots, so 8 buckets mean 16 slots. A hash of 0 marks a free
    // slot.
    for (int32_t k = 0; k < 2 * map->used; ++k)
        n += ur_mapSlots(map)[k].hash != 0;
    return n;
}

// The keys a hash-map!'s table holds: its occupied slots and the present
// keys of its dense array.
static int tableKeys(const UDataBuffer* map)
{
    int n = occupiedSlots(map);
    // A table without buckets has no memory and so no header to read.
    if (map->used) {
        const UMapHeader* h = ur_mapHeader(map);
        // A negative entry in the dense array stands for an absent key, so the array's length
        // alone would count too many.
        for (int32_t k = 0; k < h->denseLen; ++k)
            n += h->dense[k] >= 0;
    }
    return n;
}

TEST(MapTable, BucketCounts)
{
    struct Case { int32_t n; int32_t buckets; };
    // Sizes of zero and below give an empty table without memory. Others are rounded up to a power
    // of two, with 8 as the smallest: 9 gives 16 and 100 gives 128.
    const Case cases[] = { {-3, 0}, {0, 0}, {1, 8}, {8, 8}, {9, 16}, {100, 128} };
    for (const Case& c : cases) {
        UDataBuffer map;
        ASSERT_TRUE(ur_mapInit(&map, c.n));
        EXPECT_EQ(map.type, UT_HASHMAP);
        EXPECT_EQ(map.used, c.buckets);
        EXPECT_EQ(map.ptr.v == nullptr, c.buckets == 0);
        if (map.used) {
            // The head of the free list is -1 when no freed pair is waiting for reuse.
            EXPECT_EQ(*ur_mapFreeHead(&map), -1);
        }
        ur_mapFree(&map);
        EXPECT_EQ(map.used, 0);
    }
}

TEST(MapTable, InsertLookupRemove)
{
    UDataBuffer map;
    ur_mapInit(&map, 0);
    // Lookup and removal must accept a table that has no buckets yet, and answer -1 as for any
    // absent hash.
    EXPECT_EQ(ur_mapLookup(&map, 5), -1);
    EXPECT_EQ(ur_mapRemove(&map, 5), -1);
    ASSERT_TRUE(ur_mapInsert(&map, 5, 50));
    EXPECT_EQ(map.used, 8);                     // made on first insert
    ASSERT_TRUE(ur_mapInsert(&map, 13, 130));   // same home as 5
    // At this level the hash is the whole key, so a second entry with an equal hash cannot exist
    // beside the first. Keeping colliding keys apart is left to the hash-map! code.
    ASSERT_TRUE(ur_mapInsert(&map, 5, 51));     // the same hash: replaced
    EXPECT_EQ(ur_mapLookup(&map, 5), 51);
    EXPECT_EQ(ur_mapLookup(&map, 13), 130);
    // 21 & 7 is 5, the home of both stored hashes, so this miss has to pass entries with other
    // hashes before it can answer -1.
    EXPECT_EQ(ur_mapLookup(&map, 21), -1);

    // Removing the home entry moves the next one of its chain up.
    EXPECT_EQ(ur_mapRemove(&map, 5), 51);
    EXPECT_EQ(ur_mapLookup(&map, 13), 130);
    // Bucket 5 has its home slot at 2 * 5 = 10. Had 13 stayed in its overflow slot, the chain
    // would have lost its start.
    EXPECT_EQ(ur_mapSlots(&map)[2 * 5].hash, 13u);
    EXPECT_EQ(occupiedSlots(&map), 1);
    EXPECT_EQ(ur_mapRemove(&map, 13), 130);
    EXPECT_EQ(occupiedSlots(&map), 0);
    EXPECT_EQ(ur_mapRemove(&map, 13), -1);
    ur_mapFree(&map);
}

TEST(MapTable, FullOverflowDoublesAndKeepsEverything)
{
    UDataBuffer map;
    ur_mapInit(&map, 8);
    // Hashes 1, 9, 17 ... share home slot 2: the home and its seven
    // overflow slots take eight of them.
    for (uint32_t k = 0; k < 8; ++k)
        ASSERT_TRUE(ur_mapInsert(&map, 1 + 8 * k, (int32_t) k));
    EXPECT_EQ(map.used, 8);
    // The ninth hash finds no slot in its neighbourhood and the table doubles. With 16 buckets the
    // homes split: 1, 17, 33, 49 and 65 go to bucket 1, and 9, 25, 41 and 57 to bucket 9.
    ASSERT_TRUE(ur_mapInsert(&map, 1 + 8 * 8, 8));
    EXPECT_EQ(map.used, 16);
    for (uint32_t k = 0; k < 9; ++k)
        EXPECT_EQ(ur_mapLookup(&map, 1 + 8 * k), (int32_t) k);
    // A chain entry in the middle is removed and its neighbours stay.
    EXPECT_EQ(ur_mapRemove(&map, 1 + 8 * 2), 2);
    EXPECT_EQ(ur_mapLookup(&map, 1 + 8 * 4), 4);
    EXPECT_EQ(ur_mapLookup(&map, 1 + 8 * 2), -1);
    // Nine entries less the removed one: the removal must not leave a stale copy behind in a slot.
    EXPECT_EQ(occupiedSlots(&map), 8);

    ASSERT_TRUE(ur_mapResize(&map, 10));        // already large enough
    EXPECT_EQ(map.used, 16);
    ASSERT_TRUE(ur_mapResize(&map, 100));
    EXPECT_EQ(map.used, 128);
    // Hash 65 moved to a new home when the table grew to 128 buckets (65 & 127 is 65), so this
    // shows that entries are filed again on a resize.
    EXPECT_EQ(ur_mapLookup(&map, 1 + 8 * 8), 8);
    ur_mapFree(&map);
}

//----------------------------------------------------------------------------
// hash-map! make and select

TEST_F(HashMaps, MakeAndSelect)
{
    UCell* m = map({w("a"), i(1), w("b"), i(2)});
    EXPECT_EQ(table(m)->used, 8);
    EXPECT_EQ(get(m, w("a")), "1");
    EXPECT_EQ(get(m, w("c")), "none");

    // Make appends every pair it reads, so a repeated key leaves its first pair in the buffer:
    // values still shows 1, though a lookup gives 2. Five cells make two pairs, or four cells in
    // the pair buffer.
    UCell* twice = map({w("a"), i(1), w("a"), i(2), w("odd")});
    EXPECT_EQ(get(twice, w("a")), "2");
    EXPECT_EQ(values(twice), "[1 2]");
    EXPECT_EQ(pairs(twice)->used, 4);           // the last odd cell is ignored

    UCell* sized = slot();
    // An int! asks for room and adds no keys: 100 keys get 128 buckets and at least 200 free
    // cells, two for each pair.
    ASSERT_TRUE(make(UT_HASHMAP, keep(i(100)), sized));
    EXPECT_EQ(table(sized)->used, 128);
    EXPECT_GE(ur_avail(pairs(sized)), 200);
    // A negative size is no error; it makes a map without buckets, like size 0.
    ASSERT_TRUE(make(UT_HASHMAP, keep(i(-1)), sized));
    EXPECT_EQ(table(sized)->used, 0);
    // A block! has no hash and is refused as a key by a map with entries. With an empty table the
    // answer is "none" before the key matters.
    EXPECT_EQ(get(sized, *block({})), "none");  // nothing to look in

    EXPECT_FALSE(make(UT_HASHMAP, str("a"), sized));
    EXPECT_EQ(errorText(), "make hash-map! expected int!/block!");
    // 2 to the power of 40 does not fit the 32-bit counts of the buffers, so it must be refused
    // and not cut down to a small number.
    EXPECT_FALSE(make(UT_HASHMAP, keep(i(int64_t(1) << 40)), sized));
    EXPECT_EQ(errorText(), "make hash-map! size out of range");
}

TEST_F(HashMaps, KeysWithoutAHashAreRefused)
{
    struct Case { UCell key; const char* name; };
    const Case cases[] = {
        { *block({}), "block!" }, { logic(true), "logic!" }, { none(), "none!" },
    };
    UCell* m = map({w("a"), i(1)});
    UCell* res = slot();
    for (const Case& c : cases) {
        // The good pair comes first, so that make fails halfway. The result cell must then already
        // hold a valid map with the pairs read so far.
        EXPECT_FALSE(make(UT_HASHMAP, block({w("a"), i(1), c.key, i(2)}), res));
        EXPECT_EQ(errorText(), std::string("Invalid hash-map! key (") + c.name + ")");
        EXPECT_TRUE(ur_is(res, UT_HASHMAP));    // the partly built map
        EXPECT_EQ(get(res, w("a")), "1");
        // The same refusal applies to lookups once the map has an entry, so a key that can never
        // be stored is an error and not just absent.
        EXPECT_EQ(get(m, c.key), std::string("<error: Invalid hash-map! key (") + c.name + ")>");
        EXPECT_FALSE(hashmap_insert(ut, m, keep(c.key), keep(i(1))));
        EXPECT_FALSE(hashmap_remove(ut, m, keep(c.key)));
    }
}

TEST_F(HashMaps, KeyIdentity)
{
    // The type belongs to the key: a string and a file of the same characters, a word and a
    // set-word, and int! 7 and char! 7 all have pairs of their own. Strings keep letter case, so
    // "ab" and "AB" differ.
    UCell* m = map({*str("ab"), i(1), *file("ab"), i(2), *str("AB"), i(3),
                    w("Ab"), i(4), w("Ab", UT_SETWORD), i(5), i(7), i(6),
                    ch(7), i(7), d(1.5), i(8)});
    EXPECT_EQ(getStr(m, "ab"), "1");
    EXPECT_EQ(get(m, *file("ab")), "2");
    EXPECT_EQ(getStr(m, "AB"), "3");
    EXPECT_EQ(get(m, w("ab")), "4");            // words ignore letter case
    EXPECT_EQ(get(m, w("AB", UT_SETWORD)), "5");
    EXPECT_EQ(get(m, i(7)), "6");
    EXPECT_EQ(get(m, ch(7)), "7");
    EXPECT_EQ(get(m, d(1.5)), "8");
    // Doubles match by exact value, without a tolerance.
    EXPECT_EQ(get(m, d(1.5000001)), "none");
    // The same characters in another width are the same key.
    EXPECT_EQ(get(m, *str("ab", UR_ENC_UCS2)), "1");
    UCell* slice = str("xab");
    // The slice starts at the second character of "xab", so the key is the part that the cell
    // spans and not the whole buffer.
    slice->series.it = 1;
    EXPECT_EQ(get(m, *slice), "1");
}

TEST_F(HashMaps, CollidingKeysStayApart)
{
    // Both hash to 49559: 33 * 'a' + 'b' == 33 * 'b' + 'A'.
    EXPECT_EQ(ur_hashCell(ut, str("ab")), ur_hashCell(ut, str("bA")));
    // Pins the hash value itself, so a change to the hash function is noticed here and not just as
    // collision tests that no longer collide.
    EXPECT_EQ(ur_hashCell(ut, str("ab")), 49559u);

    // ur_mapInsert replaces an entry with an equal hash, so filing both strings under the plain
    // hash would lose the first. Lookups must compare the keys themselves.
    UCell* m = map({*str("ab"), i(1), *str("bA"), i(2)});
    EXPECT_EQ(getStr(m, "ab"), "1");
    EXPECT_EQ(getStr(m, "bA"), "2");

    ASSERT_TRUE(hashmap_insert(ut, m, str("bA"), keep(i(20))));
    EXPECT_EQ(getStr(m, "ab"), "1");
    EXPECT_EQ(getStr(m, "bA"), "20");

    UCell* copy = slot();
    // The copy is taken while both keys are present; the removal below must then not reach it.
    ut->types[UT_HASHMAP]->copy(ut, m, copy);

    // Removing the first of two colliding keys must leave a path to the second, or "bA" would be
    // lost with it.
    ASSERT_TRUE(hashmap_remove(ut, m, str("ab")));
    EXPECT_EQ(getStr(m, "ab"), "none");
    EXPECT_EQ(getStr(m, "bA"), "20");
    EXPECT_EQ(getStr(copy, "ab"), "1");
    EXPECT_EQ(getStr(copy, "bA"), "20");
}

TEST_F(HashMaps, RebuiltTableKeepsCollidingKeys)
{
    UCell* m = map({*str("ab"), i(1), *str("bA"), i(2), w("x"), i(3)});
    UDataBuffer* t = table(m);
    // Only the table is dropped. The pair buffer stays, and ur_mapInitV has to find all keys again
    // from it alone, collisions included.
    ur_mapFree(t);
    ASSERT_TRUE(ur_mapInitV(ut, t, pairs(m)));
    EXPECT_EQ(getStr(m, "ab"), "1");
    EXPECT_EQ(getStr(m, "bA"), "2");
    EXPECT_EQ(get(m, w("x")), "3");
}

TEST_F(HashMaps, CraftedCollisionsCostNoUnboundedMemory)
{
    // Every string of six "ab" or "bA" pieces has the same hash.
    UCell* m = slot();
    ASSERT_TRUE(make(UT_HASHMAP, keep(i(0)), m));
    std::vector<std::string> keys;
    // The six bits of the number choose the pieces, which gives 64 different strings of twelve
    // characters. For example 5 sets bits 0 and 2 and gives "bAabbAababab".
    for (int bits = 0; bits < 64; ++bits) {
        std::string k;
        for (int p = 0; p < 6; ++p)
            k += (bits >> p & 1) ? "bA" : "ab";
        keys.push_back(k);
        StackLevel level(ut);
        ASSERT_TRUE(hashmap_insert(ut, m, str(k.c_str()), keep(i(bits))));
    }
    // Doubling cannot separate keys whose hashes are equal, so a table that grew whenever their
    // shared home was full would grow without end. Four buckets a key is the limit allowed here.
    EXPECT_LE(table(m)->used, 4 * 64);
    for (int bits = 0; bits < 64; ++bits)
        EXPECT_EQ(getStr(m, keys[bits].c_str()), std::to_string(bits));
    // Taking out every second key breaks up the run of colliding entries in 32 places; the odd
    // ones must all remain reachable.
    for (int bits = 0; bits < 64; bits += 2) {
        StackLevel level(ut);
        ASSERT_TRUE(hashmap_remove(ut, m, str(keys[bits].c_str())));
    }
    for (int bits = 0; bits < 64; ++bits)
        EXPECT_EQ(getStr(m, keys[bits].c_str()),
                  (bits & 1) ? std::to_string(bits) : std::string("none"));
}

TEST_F(HashMaps, RandomChangesAgreeWithAnOrderedMap)
{
    // Keys of four pieces "ab" or "bA" (16 keys of one hash) and short
    // numbered keys; a fixed seed keeps the run repeatable.
    std::vector<std::string> pool;
    for (int bits = 0; bits < 16; ++bits) {
        std::string k;
        for (int p = 0; p < 4; ++p)
            k += (bits >> p & 1) ? "bA" : "ab";
        pool.push_back(k);
    }
    for (int n = 0; n < 48; ++n)
        pool.push_back("k" + std::to_string(n));

    UCell* m = map({});
    std::map<std::string, int> expect;
    uint32_t seed = 12345;
    // The product wraps at 32 bits, which is defined for unsigned numbers. The low bits of such a
    // generator repeat after few calls: the lowest six, which pick among the 64 keys, would do so
    // every 64. The shift drops the lowest eight bits.
    auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (int step = 0; step < 4000; ++step) {
        StackLevel level(ut);
        const std::string& k = pool[next() % pool.size()];
        switch (next() % 3) {
        case 0:
            ASSERT_TRUE(hashmap_insert(ut, m, str(k.c_str()), keep(i(step))));
            expect[k] = step;
            break;
        case 1:
            // The key is often absent at this point; removing it must then succeed and change
            // nothing.
            ASSERT_TRUE(hashmap_remove(ut, m, str(k.c_str())));
            expect.erase(k);
            break;
        default: {
            auto it = expect.find(k);
            ASSERT_EQ(getStr(m, k.c_str()),
                      it == expect.end() ? "none" : std::to_string(it->second)) << step;
        }
        }
    }
    for (const std::string& k : pool) {
        auto it = expect.find(k);
        EXPECT_EQ(getStr(m, k.c_str()),
                  it == expect.end() ? "none" : std::to_string(it->second));
    }
    // Every pair that is not a hole is a live key.
    int live = 0;
    // Pairs take two cells with the key first, so the step is 2. A removed pair stays in the
    // buffer with an unset! key. The count catches pairs that are left behind live although no
    // lookup finds them.
    for (int32_t c = 0; c < pairs(m)->used; c += 2)
        live += !ur_is(pairs(m)->ptr.cell + c, UT_UNSET);
    EXPECT_EQ(live, (int) expect.size());
}

//----------------------------------------------------------------------------
// Insert, remove, clear, values

TEST_F(HashMaps, RemovedPairsAreReused)
{
    UCell* m = map({w("a"), i(1), w("b"), i(2), w("c"), i(3)});
    ASSERT_TRUE(hashmap_remove(ut, m, keep(w("b"))));
    ASSERT_TRUE(hashmap_remove(ut, m, keep(w("zz"))));     // absent: nothing
    EXPECT_EQ(get(m, w("b")), "none");
    EXPECT_EQ(values(m), "[1 3]");
    // Pairs are numbered from 0, so the removed b was pair 1. The table's free list now starts
    // there, and the next new key takes that place and not the end.
    EXPECT_EQ(*ur_mapFreeHead(table(m)), 1);

    ASSERT_TRUE(hashmap_insert(ut, m, keep(w("d")), keep(i(4))));
    EXPECT_EQ(values(m), "[1 4 3]");            // the freed place
    EXPECT_EQ(get(m, w("d")), "4");
    EXPECT_EQ(*ur_mapFreeHead(table(m)), -1);
    ASSERT_TRUE(hashmap_insert(ut, m, keep(w("e")), keep(i(5))));
    EXPECT_EQ(values(m), "[1 4 3 5]");
    // Four pairs of two cells: d reused the hole and only e made the buffer longer.
    EXPECT_EQ(pairs(m)->used, 8);

    UCell* empty = map({});
    EXPECT_EQ(table(empty)->used, 0);
    ASSERT_TRUE(hashmap_insert(ut, empty, keep(w("k")), keep(i(1))));
    EXPECT_EQ(table(empty)->used, 8);
    EXPECT_EQ(get(empty, w("k")), "1");
}

TEST_F(HashMaps, ManyKeysGrowTheTable)
{
    UCell* m = map({});
    // The keys lie 7919 apart, so they do not form a run of consecutive numbers. The bound of 8192
    // buckets allows about four a key.
    for (int n = 0; n < 2000; ++n) {
        StackLevel level(ut);
        ASSERT_TRUE(hashmap_insert(ut, m, keep(i(n * 7919)), keep(i(n))));
    }
    for (int n = 0; n < 2000; ++n)
        ASSERT_EQ(get(m, i(n * 7919)), std::to_string(n));
    EXPECT_LE(table(m)->used, 8192);
}

TEST_F(HashMaps, NumberKeysSpreadOverTheTable)
{
    // Consecutive numbers are filed under different hashes, in a table no
    // larger than one bucket a key (they start past 1, where the dense
    // array would take them).
    const int n = 20000;
    const int64_t base = 1000000;
    UCell* m = map({});
    for (int k = 1; k <= n; ++k) {
        StackLevel level(ut);
        ASSERT_TRUE(hashmap_insert(ut, m, keep(i(base + k)), keep(i(k))));
    }
    std::set<uint32_t> hashes;
    const UDataBuffer* t = table(m);
    for (int32_t s = 0; s < 2 * t->used; ++s)
        if (ur_mapSlots(t)[s].hash)
            hashes.insert(ur_mapSlots(t)[s].hash);
    // As many distinct hashes in the slots as there are keys means that no two keys share a hash
    // and that none is held outside the slots.
    EXPECT_EQ((int) hashes.size(), n);
    // 32768 is the smallest power of two that holds 20000 keys at one bucket each.
    EXPECT_LE(t->used, 32768);
    for (int k = 1; k <= n; k += 97)
        ASSERT_EQ(get(m, i(base + k)), std::to_string(k));
}

TEST_F(HashMaps, ClearAndSharedMaps)
{
    UCell* m = map({w("a"), i(1)});
    ASSERT_TRUE(hashmap_clear(ut, m));
    // Clearing gives up the buckets as well as the pairs, so the next insert has to make the table
    // anew, as for a map that was made empty.
    EXPECT_EQ(table(m)->used, 0);
    EXPECT_EQ(pairs(m)->used, 0);
    EXPECT_EQ(get(m, w("a")), "none");
    ASSERT_TRUE(hashmap_insert(ut, m, keep(w("a")), keep(i(2))));
    EXPECT_EQ(get(m, w("a")), "2");

    // The cell is copied out first because freezing empties the stack that m points into; m is not
    // used afterwards.
    UCell shared = *m;
    // A cell in a C++ local does not keep its buffers alive, as CollectorKeepsBothBuffers shows,
    // so both are held before the freeze.
    ur_holdBuffer(ut, shared.hashmap.mapBuf);
    ur_holdBuffer(ut, shared.hashmap.pairBuf);
    ur_freezeEnv(ut);
    // Negative numbers name buffers in shared storage. Both must be negated, since the table and
    // the pairs moved there together.
    shared.hashmap.mapBuf = -shared.hashmap.mapBuf;
    shared.hashmap.pairBuf = -shared.hashmap.pairBuf;
    ur_push(ut, UT_UNSET);                  // freezing emptied the stack
    UCell* s = keep(shared);
    EXPECT_EQ(get(s, w("a")), "2");
    EXPECT_FALSE(hashmap_insert(ut, s, keep(w("b")), keep(i(1))));
    EXPECT_EQ(errorText(), "Cannot modify hash-map! in shared storage");
    EXPECT_FALSE(hashmap_remove(ut, s, keep(w("a"))));
    EXPECT_EQ(errorText(), "Cannot modify hash-map! in shared storage");
    EXPECT_FALSE(hashmap_clear(ut, s));
    EXPECT_EQ(errorText(), "Cannot modify hash-map! in shared storage");
    // The three refused calls must have left the map as it was, with no half-made change.
    EXPECT_EQ(get(s, w("a")), "2");
}

//----------------------------------------------------------------------------
// Copy, compare, text forms, collector

TEST_F(HashMaps, CopyAndCompare)
{
    UCell* m = map({w("a"), i(1)});
    UCell* copy = slot();
    ut->types[UT_HASHMAP]->copy(ut, m, copy);
    ASSERT_TRUE(hashmap_insert(ut, copy, keep(w("a")), keep(i(9))));
    EXPECT_EQ(get(m, w("a")), "1");
    EXPECT_EQ(get(copy, w("a")), "9");

    UCell* empty = map({});
    // The target cell already holds a map here. Copying an empty one over it must give a map
    // without buckets and not keep the old entry.
    ut->types[UT_HASHMAP]->copy(ut, empty, copy);
    EXPECT_EQ(table(copy)->used, 0);
    EXPECT_EQ(get(copy, w("a")), "none");

    UCell* other = map({w("a"), i(1)});
    // Equality means the same map, not the same contents: two maps built from equal blocks differ,
    // while two cells that name the same buffers are equal.
    EXPECT_EQ(compare(m, other, UR_COMPARE_EQUAL), 0);
    EXPECT_EQ(compare(m, keep(*m), UR_COMPARE_EQUAL), 1);
    EXPECT_EQ(compare(m, keep(*m), UR_COMPARE_SAME), 1);
    // Maps have no order, so this comparison gives 0 even for a map and itself.
    EXPECT_EQ(compare(m, keep(*m), UR_COMPARE_ORDER), 0);
}

TEST_F(HashMaps, TextForms)
{
    UCell* m = map({w("a"), i(1), w("b"), *str("x"), w("c"), i(3)});
    // The removal leaves a hole in the pair buffer, which none of the text forms may print.
    ASSERT_TRUE(hashmap_remove(ut, m, keep(w("c"))));
    EXPECT_EQ(mold(m), "make hash-map! [\n    a 1\n    b \"x\"\n]");
    // A depth of -1 gives the bare pairs, without the make wrapper and the indentation. form gives
    // the same text, and strings keep their quotes in it.
    EXPECT_EQ(mold(m, -1), "a 1\nb \"x\"\n");
    EXPECT_EQ(form(m), "a 1\nb \"x\"\n");
    EXPECT_EQ(mold(block({*m})), "[make hash-map! [\n        a 1\n        b \"x\"\n    ]]");

    UCell* self = map({w("s"), i(0)});
    // The map becomes a value of its own pair. Molding has to notice that it is already inside
    // this map and write [...], or it would not end.
    ASSERT_TRUE(hashmap_insert(ut, self, keep(w("s")), self));
    EXPECT_EQ(mold(self), "make hash-map! [\n    s [...]\n]");
}

TEST_F(HashMaps, CollectorKeepsBothBuffers)
{
    UCell* m = map({w("a"), *str("kept")});
    // This cell lives in a C++ local that the collector does not see, unlike m, so its two buffers
    // are the ones expected to be freed. A freed buffer has type 0.
    UCell loose;
    ASSERT_TRUE(make(UT_HASHMAP, block({w("b"), i(1)}), &loose));
    ur_recycle(ut);
    EXPECT_EQ(table(m)->type, UT_HASHMAP);
    EXPECT_EQ(get(m, w("a")), "\"kept\"");
    EXPECT_EQ(ur_buffer(loose.hashmap.mapBuf)->type, 0);
    EXPECT_EQ(ur_buffer(loose.hashmap.pairBuf)->type, 0);
}

TEST_F(HashMaps, NumberKeysAgreeWithAnOrderedMap)
{
    // int! keys in runs, with equal low bits, far apart and negative, and
    // char! keys of the same numbers, which are other keys; removals leave
    // holes and break chains that later inserts fill again.
    std::vector<UCell> pool;
    // Each pass adds four keys. For n = 3 they are 3, 192, 2 to the power of 40 plus 3, and -4;
    // the third has the same low 32 bits as the first. 0 gets into the pool twice, which does no
    // harm because the model files both under "i0".
    for (int64_t n = 0; n < 40; ++n) {
        pool.push_back(i(n));
        pool.push_back(i(n * 64));
        pool.push_back(i((int64_t(1) << 40) + n));
        pool.push_back(i(-n - 1));
    }
    for (int n = 0; n < 24; ++n)
        pool.push_back(ch(n * 64));

    // The prefix keeps int! and char! keys of the same number apart in the model, as they are in
    // the map.
    auto name = [](const UCell& k) {
        return std::string(ur_is(&k, UT_CHAR) ? "c" : "i") + std::to_string(ur_int(&k));
    };
    UCell* m = map({});
    std::map<std::string, int> expect;
    uint32_t seed = 777;
    auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (int step = 0; step < 6000; ++step) {
        StackLevel level(ut);
        const UCell& k = pool[next() % pool.size()];
        switch (next() % 3) {
        case 0:
            ASSERT_TRUE(hashmap_insert(ut, m, keep(k), keep(i(step))));
            expect[name(k)] = step;
            break;
        case 1:
            ASSERT_TRUE(hashmap_remove(ut, m, keep(k)));
            expect.erase(name(k));
            break;
        default: {
            auto it = expect.find(name(k));
            ASSERT_EQ(get(m, k), it == expect.end() ? "none" : std::to_string(it->second))
                << step << " " << name(k);
        }
        }
    }
    for (const UCell& k : pool) {
        auto it = expect.find(name(k));
        EXPECT_EQ(get(m, k), it == expect.end() ? "none" : std::to_string(it->second)) << name(k);
    }
    // Counting slots and dense entries together shows that no key is filed twice and none is left
    // behind after its removal.
    EXPECT_EQ(tableKeys(table(m)), (int) expect.size());
}

TEST_F(HashMaps, SeriesKeysOfEveryWidthAndLength)
{
    // Lengths around the eight-element chunks and the 64-unit runs in
    // which 16-bit units are read; the same elements in either width, or
    // as a slice of a longer series, are one key; a binary of the same
    // bytes and a string with one wide unit are others.
    for (int len : {0, 1, 7, 8, 9, 63, 64, 65, 130}) {
        StackLevel level(ut);
        std::vector<int> units;
        // 7 and 26 share no factor, so all 26 letters pass before one repeats, and a chunk read in
        // the wrong place gives other letters.
        for (int k = 0; k < len; ++k)
            units.push_back('a' + (k * 7) % 26);
        std::vector<int> wide = units;
        // This unit does not fit in eight bits, so the string needs the 16-bit form and cannot
        // equal any narrow one.
        wide.push_back(0x263A);
        std::vector<int> longer = units;
        longer.insert(longer.begin(), {'x', 'y', 'z'});
        longer.push_back('q');

        UCell* m = map({*strUnits(units), i(1), *strUnits(wide, UR_ENC_UCS2), i(2),
                        *bin(std::vector<uint8_t>(units.begin(), units.end())), i(3)});
        EXPECT_EQ(get(m, *strUnits(units, UR_ENC_UCS2)), "1") << len;
        UCell* slice = strUnits(longer, UR_ENC_UCS2);
        // Three units stand before the wanted ones and one after, so the slice starts off a chunk
        // boundary and must end before 'q'. With length 0 it is an empty slice in the middle of a
        // series.
        slice->series.it = 3;
        slice->series.end = 3 + len;
        EXPECT_EQ(get(m, *slice), "1") << len;
        EXPECT_EQ(get(m, *strUnits(wide, UR_ENC_UCS2)), "2") << len;
        EXPECT_EQ(get(m, *bin(std::vector<uint8_t>(units.begin(), units.end()))), "3") << len;
        // Just the last unit changes, which fails if the tail after the last full chunk is left
        // out of the comparison.
        wide.back() = 0x263B;
        EXPECT_EQ(get(m, *strUnits(wide, UR_ENC_UCS2)), "none") << len;
        units.push_back('a');
        EXPECT_EQ(get(m, *strUnits(units)), "none") << len;
    }
}

TEST_F(HashMaps, PairOrderFollowsTheFreeList)
{
    // int! keys that come in and out of order (so that the dense array
    // grows, stops at gaps and takes keys over from the slots), beside
    // keys of other kinds.  A new key takes the latest hole, else goes at
    // the end; a table that doubles forgets its holes.  values-of shows
    // the pair order after every change.
    std::vector<UCell> pool;
    for (int64_t n = -3; n <= 30; ++n)
        pool.push_back(i(n));
    pool.push_back(i(int64_t(1) << 40));
    for (int n = 1; n <= 8; ++n)
        pool.push_back(ch(n));
    pool.push_back(d(1.0));
    pool.push_back(d(2.0));
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        pool.push_back(w(name));

    auto name = [](const UCell& k) {
        switch (ur_type(&k)) {
        case UT_INT: return "i" + std::to_string(ur_int(&k));
        case UT_CHAR: return "c" + std::to_string(ur_int(&k));
        case UT_DOUBLE: return "d" + std::to_string(ur_double(&k));
        default: return "w" + std::to_string(ur_atom(&k));
        }
    };
    // Step numbers are never negative, so -1 is free to mark a hole. An index in model is the pair
    // number in the map.
    struct Pair { std::string key; int value; };
    std::vector<Pair> model;                    // value -1: a hole
    std::vector<size_t> holes;                  // the latest last
    std::map<std::string, size_t> where;
    auto modelValues = [&] {
        std::string s;
        for (const Pair& p : model)
            if (p.value >= 0)
                s += (s.empty() ? "" : " ") + std::to_string(p.value);
        return "[" + s + "]";
    };

    UCell* m = map({});
    uint32_t seed = 4242;
    auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (int step = 0; step < 5000; ++step) {
        StackLevel level(ut);
        const UCell& k = pool[next() % pool.size()];
        std::string key = name(k);
        unsigned op = next() % 6;
        if (op < 3) {
            // Taken before the insert, because a changed bucket count afterwards is how the model
            // learns that the table doubled.
            int32_t buckets = table(m)->used;
            ASSERT_TRUE(hashmap_insert(ut, m, keep(k), keep(i(step))));
            auto it = where.find(key);
            if (it != where.end()) {
                model[it->second].value = step;
            } else {
                size_t pos = model.size();
                if (!holes.empty()) {
                    // The hole removed last is used first, and the new key takes it even if this
                    // same insert doubles the table.
                    pos = holes.back();
                    holes.pop_back();
                    model[pos] = {key, step};
                } else {
                    model.push_back({key, step});
                }
                where[key] = pos;
                if (table(m)->used != buckets)
                    holes.clear();
            }
        } else if (op < 5) {
            ASSERT_TRUE(hashmap_remove(ut, m, keep(k)));
            auto it = where.find(key);
            if (it != where.end()) {
                model[it->second].value = -1;
                holes.push_back(it->second);
                where.erase(it);
            }
        } else {
            auto it = where.find(key);
            ASSERT_EQ(get(m, k), it == where.end() ? "none"
                                 : std::to_string(model[it->second].value))
                << step << " " << key;
        }
        ASSERT_EQ(values(m), modelValues()) << step << " " << key;
    }
    EXPECT_EQ(tableKeys(table(m)), (int) where.size());
    // Makes sure that the dense array was in use at the end; otherwise the run would have tested
    // the slots alone.
    EXPECT_GT(ur_mapHeader(table(m))->denseLen, 0);
}

TEST_F(HashMaps, RebuiltTableFindsNumberKeys)
{
    // As the serialized form's reader builds it: int! keys in and out of
    // order, a repeated key (the later pair wins), a hole, and keys of
    // other kinds that hold the same numbers.
    UCell* m = map({i(3), w("a"), i(1), w("b"), i(2), w("c"), i(1), w("d"),
                    i(5), w("e"), i(-1), w("f"), ch(1), w("g"), i(0), w("h"),
                    d(2.0), w("k"), i(6), w("x")});
    ASSERT_TRUE(hashmap_remove(ut, m, keep(i(6))));
    UDataBuffer* t = table(m);
    ur_mapFree(t);
    // The ten pairs include the hole left by 6. The rebuild must skip it and let the second pair
    // for 1 win over the first.
    ASSERT_TRUE(ur_mapInitV(ut, t, pairs(m)));
    struct Case { UCell key; const char* value; };
    const Case cases[] = {
        {i(1), "d"}, {i(2), "c"}, {i(3), "a"}, {i(4), "none"}, {i(5), "e"},
        {i(6), "none"}, {i(-1), "f"}, {ch(1), "g"}, {i(0), "h"}, {d(2.0), "k"},
        {ch(2), "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(m, c.key), c.value) << mold(keep(c.key));
    // Ten pairs less the hole and the superseded first pair of 1. That old pair is still in the
    // buffer, which is why b shows among the values below.
    EXPECT_EQ(tableKeys(t), 8);
    EXPECT_EQ(values(m), "[a b c d e f g h k]");

    // Holes are not reused; a key that extends the dense array goes at the end.
    ASSERT_TRUE(hashmap_insert(ut, m, keep(i(4)), keep(w("y"))));
    EXPECT_EQ(values(m), "[a b c d e f g h k y]");
    EXPECT_EQ(get(m, i(4)), "y");
    // 4 closes the gap between 3 and 5, so 5 must still be found wherever it is filed afterwards.
    EXPECT_EQ(get(m, i(5)), "e");
}

TEST_F(HashMaps, CopiesKeepTheirOwnNumberKeys)
{
    // The dense keys 1 to 40, one far off and a char! of a dense number:
    // a change to either map after the copy leaves the other as it was.
    UCell* m = map({});
    for (int n = 1; n <= 40; ++n) {
        StackLevel level(ut);
        ASSERT_TRUE(hashmap_insert(ut, m, keep(i(n)), keep(i(n))));
    }
    ASSERT_TRUE(hashmap_insert(ut, m, keep(i(100)), keep(i(100))));
    ASSERT_TRUE(hashmap_insert(ut, m, keep(ch(3)), keep(w("c"))));
    UCell* c = slot();
    ut->types[UT_HASHMAP]->copy(ut, m, c);

    ASSERT_TRUE(hashmap_remove(ut, c, keep(i(5))));
    ASSERT_TRUE(hashmap_insert(ut, c, keep(i(7)), keep(w("seven"))));
    // 41 continues the run in the copy, while 42 goes into m with 41 missing, so the two tables
    // grow in different ways from the same start.
    ASSERT_TRUE(hashmap_insert(ut, c, keep(i(41)), keep(i(41))));
    ASSERT_TRUE(hashmap_remove(ut, m, keep(i(10))));
    ASSERT_TRUE(hashmap_insert(ut, m, keep(i(42)), keep(i(42))));
    // A collection after the changes shows that both maps keep their own buffers alive.
    ur_recycle(ut);

    struct Case { UCell key; const char* inMap; const char* inCopy; };
    const Case cases[] = {
        {i(1), "1", "1"}, {i(5), "5", "none"}, {i(7), "7", "seven"},
        {i(10), "none", "10"}, {i(40), "40", "40"}, {i(41), "none", "41"},
        {i(42), "42", "none"}, {i(100), "100", "100"}, {ch(3), "c", "c"},
        {i(3), "3", "3"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(get(m, k.key), k.inMap) << mold(keep(k.key));
        EXPECT_EQ(get(c, k.key), k.inCopy) << mold(keep(k.key));
    }
    // Each map began with 42 keys (1 to 40, 100 and the char!), lost one and gained one; the new
    // value for 7 adds none.
    EXPECT_EQ(tableKeys(table(m)), 42);
    EXPECT_EQ(tableKeys(table(c)), 42);
}

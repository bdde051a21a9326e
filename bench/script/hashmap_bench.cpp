// Hash map inserts and selects with int!, string! and word! keys.

#include "script/core/ur.h"
#include "script/core/ur_hashmap.h"
#include "script/core/ur_string.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

// An environment with an empty map and n keys ready to insert. The keys are plain cells outside
// the environment, which they refer into, so they are of use only while it lives.
struct MapBench {
    UThread* ut;
    UCell* map;
    std::vector<UCell> keys;    // string keys live in the block on the stack

    // kind 0: int! keys far apart, 1: string! keys, 2: word! keys (n at
    // most 1000, so that the atoms fit the table), 3: int! keys 1 to n.
    MapBench(int n, int kind)
    {
        UEnvironmentParams par;
        ut = ur_makeEnv(ur_envParam(&par));
        // Reserved before the pushes because blk and map are kept as pointers into the stack, and
        // a stack that grew might move its cells.
        ur_arrReserve(&ut->stack, 16);
        ur_push(ut, UT_UNSET);
        // The collector finds live buffers from the stack, not from the keys vector: without this
        // block the string keys could be recycled.
        UCell* blk = ur_push(ut, UT_BLOCK);
        ur_makeBlockCell(ut, UT_BLOCK, n, blk);
        map = ur_push(ut, UT_NONE);
        for (int i = 0; i < n; ++i) {
            UCell key;
            if (kind == 2) {
                std::string name = "key" + std::to_string(i * 7919);
                ur_setId(&key, UT_WORD);
                ur_setUnboundWord(&key, ur_intern(ut, name.c_str(), (int) name.size()));
            } else if (kind == 1) {
                // Room for 12 characters is enough for the longest key: with n = 100000 the last
                // is 99999 * 7919 = 791892081, which with "key" makes 12.
                UDataBuffer* s = ur_makeStringCell(ut, UR_ENC_LATIN1, 12, &key);
                ur_strAppendCStr(s, ("key" + std::to_string(i * 7919)).c_str());
                ur_blkPush(ur_bufferSeries(ut, blk), &key);
            } else {
                ur_setId(&key, UT_INT);
                // Kind 3 gives the dense keys 1, 2, 3, kind 0 the spread ones 0, 7919, 15838.
                ur_int(&key) = (kind == 3) ? i + 1 : (int64_t) i * 7919;
            }
            keys.push_back(key);
        }
        // make from an int! gives an empty map sized for n pairs.
        UCell size;
        // Sized for n pairs in advance.
        ur_setId(&size, UT_INT);
        ur_int(&size) = n;
        ut->types[UT_HASHMAP]->make(ut, &size, map);
    }
    ~MapBench() { ur_freeEnv(ut); }

    void insertAll()
    {
        UCell val;
        ur_setId(&val, UT_INT);
        for (size_t i = 0; i < keys.size(); ++i) {
            // The value is the key's index. The keys are all different, so each insert adds a pair
            // and none replaces one.
            ur_int(&val) = (int64_t) i;
            hashmap_insert(ut, map, &keys[i], &val);
        }
    }
};

static void BM_HashMapInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A new environment each pass, built with the clock stopped, so that insertAll starts from
        // an empty map; a second round on the same map would only replace values.
        MapBench b((int) state.range(0), (int) state.range(1));
        state.ResumeTiming();
        b.insertAll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashMapInsert)->ArgsProduct({{1000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashMapInsert)->Args({1000, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashMapInsert)->ArgsProduct({{1000, 100000}, {3}})
    ->Unit(benchmark::kMillisecond);

static void BM_HashMapSelect(benchmark::State& state)
{
    MapBench b((int) state.range(0), (int) state.range(1));
    // Filled once before the loop, so every select below finds its key; the cost of a miss is not
    // measured.
    b.insertAll();
    UCell tmp;
    for (auto _ : state) {
        for (const UCell& key : b.keys)
            benchmark::DoNotOptimize(
                b.ut->types[UT_HASHMAP]->select(b.ut, b.map, &key, &tmp));
    }
    // One pass looks up all n keys, so the rate is per look-up.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashMapSelect)->ArgsProduct({{1000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashMapSelect)->Args({1000, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashMapSelect)->ArgsProduct({{1000, 100000}, {3}})
    ->Unit(benchmark::kMillisecond);

// Collection time against the number of live buffers.

#include "script/core/ur.h"

#include <benchmark/benchmark.h>
#include <vector>

// n live blocks, each holding one block! cell that refers to the next, all
// reached from one cell on the data stack; reserved in one call so that
// building them collects only once.
static UThread* makeLiveSet(int n)
{
    UEnvironmentParams par;
    UThread* ut = ur_makeEnv(ur_envParam(&par));
    ur_arrReserve(&ut->stack, 16);
    ur_push(ut, UT_UNSET);

    std::vector<UIndex> ids(n);
    std::vector<uint8_t> types(n, UT_BLOCK);
    ur_generate(ut, n, ids.data(), types.data());
    for (int i = 0; i < n; ++i) {
        UDataBuffer* b = ur_buffer(ids[i]);
        ur_blkInit(b, UT_BLOCK, 1);
        if (i + 1 < n)
            ur_initSeries(ur_blkAppendNew(b, UT_BLOCK), UT_BLOCK, ids[i + 1]);
    }
    UCell* top = ur_push(ut, UT_BLOCK);
    ur_initSeries(top, UT_BLOCK, ids[0]);
    return ut;
}

static void BM_RecycleLiveChain(benchmark::State& state)
{
    UThread* ut = makeLiveSet((int) state.range(0));
    for (auto _ : state)
        ur_recycle(ut);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ur_freeEnv(ut);
}
BENCHMARK(BM_RecycleLiveChain)->RangeMultiplier(10)->Range(1000, 1000000)
    ->Unit(benchmark::kMicrosecond);

// The same number of records after all but the fixed two died: the cost of
// marking the free list and sweeping.
static void BM_RecycleFreeStore(benchmark::State& state)
{
    UThread* ut = makeLiveSet((int) state.range(0));
    ut->stack.used = 1;
    for (auto _ : state) {
        ur_recycle(ut);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ur_freeEnv(ut);
}
BENCHMARK(BM_RecycleFreeStore)->RangeMultiplier(10)->Range(1000, 1000000)
    ->Unit(benchmark::kMicrosecond);

// Loop natives: cost per pass of a small body.

#include "script/lang/zephel.h"

#include <benchmark/benchmark.h>
#include <string>

// Runs text once per iteration; the range argument is the pass count,
// substituted for N.
static void runLoop(benchmark::State& state, const char* text)
{
    UEnvironmentParams par;
    UThread* ut = zephel_makeEnv(zephel_envParam(&par));
    std::string code(text);
    code.replace(code.find('N'), 1, std::to_string(state.range(0)));
    for (auto _ : state) {
        if (!zephel_evalUtf8(ut, code.data(), (int) code.size())) {
            state.SkipWithError("evaluation failed");
            break;
        }
        zephel_reset(ut);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    zephel_freeEnv(ut);
}

static void BM_LoopCount(benchmark::State& state)
{
    runLoop(state, "s: 0 loop N [s: add s 1]");
}
BENCHMARK(BM_LoopCount)->Arg(100000);

static void BM_LoopRange(benchmark::State& state)
{
    runLoop(state, "s: 0 loop [i 1 N] [s: add s i]");
}
BENCHMARK(BM_LoopRange)->Arg(100000);

static void BM_While(benchmark::State& state)
{
    runLoop(state, "s: 0 while [lt? s N] [++ s]");
}
BENCHMARK(BM_While)->Arg(100000);

// The mixer's cost: the mixing routine per voice-frame, and whole mix
// cycles of playing sources (and streams being decoded) as a share of one
// core at 44100 frames a second.
//
//   build/release/bench/audio/audio_bench

#include "audio/tromel_voice.h"
#include "tests/audio/ogg_maker.h"
#include "tests/data/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kCycle = tromel::kCycleFrames;
constexpr double kCycleSeconds = double(kCycle) / 44100;

// The mixing routine over n inputs of one cycle each.
void BM_MixBuffers(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<std::vector<float>> in(size_t(n), std::vector<float>(2 * kCycle));
    std::vector<const float*> ptr;
    std::vector<float> l, r;
    for (int i = 0; i < n; ++i) {
        for (uint32_t k = 0; k < 2 * kCycle; ++k)
            in[size_t(i)][k] = float((k * 7 + uint32_t(i)) % 1000) / 1000.0f - 0.5f;
        ptr.push_back(in[size_t(i)].data());
        l.push_back(0.5f + 0.05f * float(i));
        r.push_back(0.4f);
    }
    std::vector<float> out(2 * kCycle);
    for (auto _ : state) {
        tromel_mixBuffers(out.data(), ptr.data(), l.data(), r.data(), n, 2 * kCycle);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_voice_frame"] = benchmark::Counter(
        double(state.iterations()) * n * kCycle,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixBuffers)->DenseRange(1, 10);

// Whole cycles: range(0) sources playing looping one-second buffers with
// their own gains and pans, range(1) streams looping an Ogg Vorbis file
// (decoded as they play).  core_share is the CPU time a second of audio
// takes, in seconds: the share of one core.
void BM_MixCycle(benchmark::State& state)
{
    const int sources = int(state.range(0)), streams = int(state.range(1));
    if (tromel_startupWith(16, 8, 2, 0, nullptr, false)) {
        state.SkipWithError("start-up failed");
        return;
    }
    FILE* quiet = std::fopen("/dev/null", "w");
    tromel_setErrorStream(quiet);
    for (int i = 0; i < sources; ++i) {
        uint32_t frames = 44100 + uint32_t(i) * 1000;
        float* p = static_cast<float*>(std::malloc(size_t(frames) * 8));
        for (uint32_t k = 0; k < 2 * frames; ++k)
            p[k] = float((k * 13 + uint32_t(i)) % 2000) / 2000.0f - 0.5f;
        tromel_sendBuffer(i, p, frames, frames);
        tromel_setParameter(i, 1, TROMEL_VOLUME, 0.3f + 0.05f * float(i));
        tromel_setParameter(i, 1, TROMEL_PAN, -0.8f + 0.2f * float(i));
        tromel_playSource(i, uint32_t(i), TROMEL_LOOP);
        tromel_runCommands();
    }
    std::string path = "/tmp/qel-bench-" + std::to_string(getpid()) + ".ogg";
    if (streams) {
        writeFile(path, toneOgg(2, 44100, 5.0));
        for (int i = 0; i < streams; ++i)
            tromel_playStream(8 + i, path.c_str(), 0, 0, TROMEL_LOOP);
        tromel_runCommands();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tromel_mixCycle());
    tromel_shutdown();
    std::fclose(quiet);
    if (streams)
        std::remove(path.c_str());
    // CPU seconds a second of audio takes: the share of one core.
    state.counters["core_share"] = benchmark::Counter(
        double(state.iterations()) * kCycleSeconds,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_voice_frame"] = benchmark::Counter(
        double(state.iterations()) * (sources + streams) * kCycle,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixCycle)->Args({8, 0})->Args({1, 0})->Args({6, 2})->Args({8, 2});

} // namespace

// The cost of loading a sound effect on the caller's (the game's) thread,
// which happens the first time it is played: the synthesizer at its
// longest (six seconds) for each wave, and one second of each format
// decoded whole.  The game's frame lasts 41 ms.
//
//   build/release/bench/audio/audio_bench --benchmark_filter='Synth|Load'

#include "audio/sfx.h"
#include "audio/tromel_voice.h"
#include "script/lang/zephel.h"
#include "tests/audio/ogg_maker.h"
#include "tests/audio/sound_files.h"
#include "tests/data/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Six seconds of every stage of the synthesizer: vibrato, filters and
// phaser on.
void BM_Synthesize(benchmark::State& state)
{
    SfxParams p = plainEffect();
    p.waveType = int32_t(state.range(0));
    p.sustainTime = 1;
    p.decayTime = 1;
    p.vibratoDepth = 0.3f;
    p.vibratoSpeed = 0.5f;
    p.lpfCutoff = 0.5f;
    p.lpfResonance = 0.5f;
    p.hpfCutoff = 0.1f;
    p.phaserOffset = 0.3f;
    p.phaserSweep = 0.1f;
    SfxSynth* s = sfx_allocSynth(2, 44100, 6);
    for (auto _ : state) {
        tromel_randomSeed(&tromel::_rng, 1);
        benchmark::DoNotOptimize(sfx_generateWave(s, &p));
    }
    std::free(s);
}
BENCHMARK(BM_Synthesize)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// One second of stereo at 44100 in each format, from a file.
void BM_LoadBuffer(benchmark::State& state)
{
    TempDir dir;
    const std::string path = dir / "sound";
    WaveSpec w;
    w.frames = 44100;
    FlacSpec f;
    f.frames = 44100;
    SfxParams p = plainEffect();
    p.sustainTime = 0.66f;              // 43560 samples
    const Bytes files[] = {makeWave(w), makeFlac(f), toneOgg(2, 44100, 1.0), makeRfx(p)};
    writeFile(path, files[state.range(0)]);
    for (auto _ : state) {
        AudioBuffer b = {};
        benchmark::DoNotOptimize(cmd_bufferFile(&b, path.c_str(), 0, 0));
        std::free(b.samples);
    }
    static const char* const names[] = {"WAVE", "FLAC", "Ogg Vorbis", "rFX"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_LoadBuffer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

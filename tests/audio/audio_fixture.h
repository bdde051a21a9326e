// Shared by the audio tests: the engine run without its thread, one mix
// cycle at a time, and sample buffers.
#ifndef TESTS_AUDIO_AUDIO_FIXTURE_H
#define TESTS_AUDIO_AUDIO_FIXTURE_H

#include "audio/tromel_voice.h"
#include "tests/audio/ogg_maker.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

constexpr uint32_t kCycle = tromel::kCycleFrames;

// Everything written so far to a file opened for update (a diagnostic
// stream made with tmpfile); writing goes on at its end.
inline std::string writtenTo(FILE* file)
{
    std::fflush(file);
    long n = std::ftell(file);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    std::rewind(file);
    if (n > 0 && std::fread(&s[0], 1, s.size(), file) != s.size())
        s.clear();
    std::fseek(file, 0, SEEK_END);
    return s;
}

//----------------------------------------------------------------------------
// The engine without its thread

class MixerTest : public ::testing::Test {
protected:
    // 16 buffers, sources 0-3, streams 4-5, two program executors.
    static constexpr int kBuffers = 16, kSources = 4, kStreams = 2, kPrograms = 2;

    void SetUp() override
    {
        ASSERT_EQ(nullptr, tromel_startupWith(kBuffers, kSources, kStreams, kPrograms,
                                              nullptr, false));
        diag_ = std::tmpfile();
        tromel_setErrorStream(diag_);
    }

    void TearDown() override
    {
        tromel_shutdown();
        std::fclose(diag_);
    }

    // Runs the waiting commands and one cycle.
    Frames cycle()
    {
        tromel_runCommands();
        const float* m = tromel_mixCycle();
        return Frames(m, m + 2 * kCycle);
    }

    // n cycles, one after the other.
    Frames cycles(int n)
    {
        Frames all;
        for (int i = 0; i < n; ++i) {
            Frames c = cycle();
            all.insert(all.end(), c.begin(), c.end());
        }
        return all;
    }

    static void load(int id, const Frames& stereo)
    {
        uint32_t frames = uint32_t(stereo.size() / 2);
        float* p = static_cast<float*>(std::malloc(stereo.size() * sizeof(float) + 1));
        std::memcpy(p, stereo.data(), stereo.size() * sizeof(float));
        tromel_sendBuffer(id, p, frames, frames);
    }

    // Everything written to the diagnostic stream so far.
    std::string diagnostics() { return writtenTo(diag_); }

    FILE* diag_ = nullptr;
};

// Frames of one value on each side.
inline Frames constant(uint32_t frames, float left, float right)
{
    Frames f(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        f[2 * i] = left;
        f[2 * i + 1] = right;
    }
    return f;
}

// Frames whose every sample differs: frame i holds (i + 1) / 2^20 on the
// left and its negative on the right.
inline Frames ramp(uint32_t frames)
{
    Frames f(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        f[2 * i] = float(i + 1) / float(1 << 20);
        f[2 * i + 1] = -f[2 * i];
    }
    return f;
}

inline Frames slice(const Frames& f, size_t firstFrame, size_t frames)
{
    return Frames(f.begin() + long(2 * firstFrame), f.begin() + long(2 * (firstFrame + frames)));
}

inline bool silent(const Frames& f)
{
    for (float v : f)
        if (v != 0)
            return false;
    return true;
}

#endif

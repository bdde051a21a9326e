// Whole sounds decoded into buffers: every supported format and rate to
// the frames expected, sounds inside a larger file, and the forms that are
// refused with their messages (and without reading past the sound).

#include "audio/sfx.h"
#include "tests/audio/audio_fixture.h"
#include "tests/audio/sound_files.h"
#include "tests/data/temp_dir.h"
#include "script/lang/zephel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        diag_ = std::tmpfile();
        tromel_setErrorStream(diag_);
    }
    void TearDown() override
    {
        std::free(buffer.samples);
        tromel_setErrorStream(nullptr);
        std::fclose(diag_);
    }

    // Loads bytes placed at offset in a file (the rest filler, and after
    // bytes more filler); size 0 reads to the end.
    uint32_t load(const Bytes& bytes, uint32_t offset = 0, uint32_t size = 0, const Bytes& after = {})
    {
        Bytes file(offset, 0x5A);
        file.insert(file.end(), bytes.begin(), bytes.end());
        file.insert(file.end(), after.begin(), after.end());
        writeFile(path(), file);
        return cmd_bufferFile(&buffer, path().c_str(), offset, size);
    }

    std::string path() const { return dir_ / "sound"; }

    std::string diagnostics() { return writtenTo(diag_); }

    // Frame i as (left, right).
    std::pair<float, float> frame(uint32_t i) const
    {
        return {buffer.samples[2 * i], buffer.samples[2 * i + 1]};
    }

    AudioBuffer buffer = {};
    TempDir dir_;
    FILE* diag_ = nullptr;
};

// The frames a 16-bit source of this tone gives: sample / 32767.
float expected16(uint32_t frame, int channel)
{
    return float(quantize(testTone(frame, channel), 16)) / 32767.0f;
}

TEST_F(Loader, EveryFormatAndRateDecodesToItsFrames)
{
    auto wave = [](uint16_t channels, uint32_t rate) {
        WaveSpec w;
        w.channels = channels;
        w.rate = rate;
        return makeWave(w);
    };
    auto flac = [](unsigned channels, unsigned bits) {
        FlacSpec f;
        f.channels = channels;
        f.bits = bits;
        return makeFlac(f);
    };
    SfxParams sustained = plainEffect();
    // How a source channel reaches the left and right side (-1: silence).
    const struct {
        const char* name;
        Bytes file;
        uint32_t frames;
        int repeat;                 // output frames for each source frame
        int left, right;            // source channels
        bool exact16;               // 16-bit samples: compare exactly
    } cases[] = {
        {"WAVE 44100 stereo", wave(2, 44100), 1000, 1, 0, 1, true},
        {"WAVE 22050 mono", wave(1, 22050), 2000, 2, 0, 0, true},
        {"WAVE 44100 six channels", wave(6, 44100), 1000, 1, 0, 1, true},
        {"FLAC stereo 16-bit", flac(2, 16), 10000, 1, 0, 1, true},
        {"FLAC mono 16-bit", flac(1, 16), 10000, 1, 0, 0, true},
        {"FLAC stereo 24-bit", flac(2, 24), 10000, 1, 0, 1, false},
        {"FLAC stereo 8-bit", flac(2, 8), 10000, 1, 0, 1, false},
        {"Ogg Vorbis 44100 stereo", toneOgg(2, 44100, 0.5), 22050, 1, -1, -1, false},
        {"Ogg Vorbis 22050 mono", toneOgg(1, 22050, 1.0), 44100, 2, -1, -1, false},
        {"rFX", makeRfx(sustained), 9001, 1, -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.frames, load(c.file));
        EXPECT_EQ(c.frames, buffer.frames);
        EXPECT_EQ(44100u, buffer.rate);
        EXPECT_EQ(3, buffer.format);
        EXPECT_EQ(2, buffer.channels);
        for (uint32_t i = 0; i < c.frames && c.left >= 0; i += 97) {
            uint32_t src = i / uint32_t(c.repeat);
            auto f = frame(i);
            if (c.exact16) {
                ASSERT_EQ(expected16(src, c.left), f.first) << "frame " << i;
                ASSERT_EQ(expected16(src, c.right), f.second) << "frame " << i;
            } else {
                // 24 bits keep their top 16, 8 bits fill them.
                ASSERT_NEAR(testTone(src, c.left), f.first, 0.01) << "frame " << i;
                ASSERT_NEAR(testTone(src, c.right), f.second, 0.01) << "frame " << i;
            }
        }
        if (c.name[0] == 'O') {
            Frames ref = decodeOgg(c.file);
            ASSERT_EQ(ref.size(), size_t(c.frames) * 2);
            EXPECT_TRUE(std::equal(ref.begin(), ref.end(), buffer.samples));
        }
    }
    EXPECT_EQ("", diagnostics());
}

TEST_F(Loader, WaveChunkWalkSkipsOtherChunksWithTheirPadBytes)
{
    WaveSpec w;
    w.tag = 0xFFFE;
    w.before = {{"LIST", Bytes(11, 'a')}, {"junk", Bytes(3, 0)}};
    w.between = {{"fact", Bytes(4, 0)}, {"cue ", Bytes(1, 7)}};
    ASSERT_EQ(1000u, load(makeWave(w)));
    EXPECT_EQ(expected16(999, 1), frame(999).second);
    EXPECT_EQ("", diagnostics());
}

TEST_F(Loader, ASoundInsideAFileIsReadFromItsOffsetAndNoFurtherThanItsSize)
{
    // Each sound followed by another whole sound of the same kind: a
    // reader that went on past the chunk would take its frames too.
    WaveSpec w;
    Bytes wave = makeWave(w);
    EXPECT_EQ(1000u, load(wave, 1234, uint32_t(wave.size()), wave));

    Bytes ogg = toneOgg(2, 44100, 0.25, 440, 1);
    EXPECT_EQ(11025u, load(ogg, 999, uint32_t(ogg.size()), toneOgg(2, 44100, 0.5, 330, 2)));

    Bytes rfx = makeRfx(plainEffect());
    EXPECT_EQ(9001u, load(rfx, 77, uint32_t(rfx.size()), Bytes(50, 1)));
    EXPECT_EQ("", diagnostics());

    // The first half of a FLAC file as a chunk, the rest after it: only
    // what the chunk holds is decoded.
    FlacSpec f;
    f.frames = 44100;
    Bytes flac = makeFlac(f);
    size_t half = flac.size() / 2;
    Bytes first(flac.begin(), flac.begin() + long(half)), rest(flac.begin() + long(half), flac.end());
    ASSERT_EQ(44100u, load(first, 4096, uint32_t(half), rest));
    EXPECT_GT(buffer.frames, 0u);
    EXPECT_LT(buffer.frames, 30000u);
    EXPECT_EQ(expected16(100, 0), frame(100).first);
}

TEST_F(Loader, RefusedFormsSayWhyAndGiveNoBuffer)
{
    WaveSpec rate48;
    rate48.rate = 48000;
    WaveSpec bits8;
    bits8.bits = 8;
    WaveSpec bits24;
    bits24.bits = 24;
    WaveSpec noChannels;
    noChannels.channels = 0;
    WaveSpec runsPast;
    runsPast.dataSizeDelta = 4;
    Bytes brokenWalk = makeWave(WaveSpec());
    brokenWalk[16] = 0xF8, brokenWalk[17] = brokenWalk[18] = brokenWalk[19] = 0xFF;   // fmt size
    Bytes shortFmt = makeWave(WaveSpec());
    shortFmt[16] = 14;
    SfxParams nan = plainEffect();
    nan.slide = std::numeric_limits<float>::quiet_NaN();
    SfxParams huge = plainEffect();
    huge.phaserOffset = 1e30f;
    SfxParams infinite = plainEffect();
    infinite.decayTime = std::numeric_limits<float>::infinity();
    Bytes rfx = makeRfx(plainEffect());
    FlacSpec unknown;
    unknown.lengthKnown = false;
    FlacSpec three;
    three.channels = 3;
    Bytes silentOgg = makeOgg(2, 44100, 0, [](int, long) { return 0.0f; });
    Bytes brokenOgg = toneOgg(2, 44100, 0.5);
    for (size_t i = 30; i < 200; ++i)
        brokenOgg[i] ^= 0x55;

    const std::string file = "\"" + path() + "\"";
    const struct {
        const char* name;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"48000 Hz WAVE", makeWave(rate48), "WAVE sample rate 48000 is unsupported\n"},
        {"8-bit WAVE", makeWave(bits8), "WAVE bits per sample is not 16\n"},
        {"24-bit WAVE", makeWave(bits24), "WAVE bits per sample is not 16\n"},
        {"WAVE without channels", makeWave(noChannels), ""},
        {"WAVE data past the end", makeWave(runsPast), "Tromel cannot read WAVE " + file + "\n"},
        {"WAVE chunk past the end", brokenWalk, "Tromel cannot read WAVE " + file + "\n"},
        {"WAVE fmt of 14 bytes", shortFmt, "Tromel cannot read WAVE " + file + "\n"},
        {"rFX version 100", makeRfx(plainEffect(), 100), "rFX file version not supported\n"},
        {"rFX cut short", Bytes(rfx.begin(), rfx.end() - 4), "Tromel cannot read rFX " + file + "\n"},
        {"rFX no number", makeRfx(nan), "Tromel rFX " + file + ": parameter slide is out of range\n"},
        {"rFX huge", makeRfx(huge), "Tromel rFX " + file + ": parameter phaser is out of range\n"},
        {"rFX infinite", makeRfx(infinite), "Tromel rFX " + file + ": parameter decay is out of range\n"},
        {"FLAC of unknown length", makeFlac(unknown), "FLAC total samples is unknown!\n"},
        {"FLAC of three channels", makeFlac(three), "Tromel cannot decode FLAC " + file + "\n"},
        {"FLAC with nothing after its magic", Bytes{'f', 'L', 'a', 'C', 0, 0, 0, 34, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         "Tromel cannot decode FLAC " + file + "\n"},
        {"Ogg without frames", silentOgg, "Tromel cannot read Ogg " + file + "\n"},
        {"Ogg with broken headers", brokenOgg, "Tromel cannot open Ogg " + file + "\n"},
        {"an unknown kind", Bytes(64, 'x'), ""},
        {"fewer than 20 bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::free(buffer.samples);
        buffer.samples = nullptr;
        EXPECT_EQ(0u, load(c.bytes));
        EXPECT_EQ(nullptr, buffer.samples);
        EXPECT_EQ(c.message, diagnostics());
        std::fclose(diag_);
        diag_ = std::tmpfile();
        tromel_setErrorStream(diag_);
    }
    EXPECT_EQ(0u, cmd_bufferFile(&buffer, (dir_ / "missing").c_str(), 0, 0));
    EXPECT_EQ("Tromel loadBuffer cannot open \"" + dir_ / "missing" + "\"\n", diagnostics());
}

TEST_F(Loader, DamagedFramesKeepWhatWasDecodedBeforeThem)
{
    FlacSpec f;
    f.frames = 44100;
    Bytes flac = makeFlac(f);
    for (size_t i = flac.size() / 2; i < flac.size() / 2 + 64; ++i)
        flac[i] = 0xFF;
    ASSERT_EQ(44100u, load(flac));
    EXPECT_GT(buffer.frames, 1000u);
    EXPECT_LT(buffer.frames, 44100u);
    EXPECT_EQ(expected16(500, 1), frame(500).second);
    EXPECT_EQ("Tromel cannot decode FLAC \"" + path() + "\"\n", diagnostics());
}

//----------------------------------------------------------------------------
// The effect synthesizer

std::vector<float> synthesize(const SfxParams& p)
{
    SfxSynth* s = sfx_allocSynth(2, 44100, 6);
    tromel_randomSeed(&tromel::_rng, uint32_t(p.randSeed));
    uint32_t n = sfx_generateWave(s, &p);
    const float* f = static_cast<const float*>(s->samples);
    std::vector<float> out(f, f + n);
    std::free(s);
    return out;
}

TEST(Synth, ASustainedSquareWaveHasItsLengthLevelAndPitch)
{
    std::vector<float> w = synthesize(plainEffect());
    // The attack is left at once; the sustain (0.3 squared x 100000 = 9000
    // samples) runs for stage times 0 to 9000.
    ASSERT_EQ(9001u, w.size());
    // Eight steps of 0.5 through the phaser (which doubles a line with no
    // offset) and the output gain 0.2: 0.2 while the square is high.
    EXPECT_NEAR(0.2f, w[0], 1e-4);
    // The period is 100 / (0.3 squared + 0.001) oscillator steps, eight a
    // sample: 321 Hz, so about 131 sign changes in 9001 samples.
    int changes = 0;
    for (size_t i = 1; i < w.size(); ++i)
        changes += (w[i] > 0) != (w[i - 1] > 0);
    EXPECT_NEAR(131, changes, 2);
}

TEST(Synth, TheSameParametersAndSeedGiveTheSameSamples)
{
    for (int wave = 0; wave <= 6; ++wave) {
        SCOPED_TRACE(wave);
        SfxParams p = plainEffect();
        p.waveType = wave;
        p.vibratoDepth = 0.3f;
        p.vibratoSpeed = 0.4f;
        p.phaserOffset = 0.2f;
        p.lpfCutoff = 0.6f;
        p.lpfResonance = 0.5f;
        p.hpfCutoff = 0.1f;
        std::vector<float> a = synthesize(p), b = synthesize(p);
        EXPECT_EQ(a, b);
        bool audible = false;
        for (float v : a)
            audible = audible || std::fabs(v) > 0.01f;
        EXPECT_EQ(wave <= 5, audible);      // types past pink noise are silence
        if (wave == SFX_NOISE || wave == SFX_PINK_NOISE) {
            p.randSeed = 2;
            EXPECT_NE(a, synthesize(p));
        }
    }
}

TEST(Synth, EnvelopesAndSlidesBoundTheLength)
{
    const struct {
        const char* name;
        float attack, sustain, decay, slide, deltaSlide, minFrequency;
        uint32_t atLeast, atMost;
    } cases[] = {
        // Envelope stages longer than six seconds end at the limit.
        {"longest", 1, 1, 1, 0, 0, 0, 264600, 264600},
        {"attack and decay", 0.5f, 0, 0.5f, 0, 0, 0, 50001, 50001},
        {"no envelope at all", 0, 0, 0, 0, 0, 0, 0, 0},
        // A falling pitch ends the sound at its lowest frequency, but only
        // when that is above 0.
        {"falls to its floor", 0, 1, 0, -0.5f, -0.5f, 0.2f, 500, 1000},
        {"falls without a floor", 0, 1, 0, -0.5f, -0.5f, 0, 100001, 100001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SfxParams p = plainEffect();
        p.attackTime = c.attack;
        p.sustainTime = c.sustain;
        p.decayTime = c.decay;
        p.slide = c.slide;
        p.deltaSlide = c.deltaSlide;
        p.minFrequency = c.minFrequency;
        size_t n = synthesize(p).size();
        EXPECT_GE(n, c.atLeast);
        EXPECT_LE(n, c.atMost);
    }
}

TEST(Synth, ParametersAtTheEdgeOfTheAcceptedRangeStayNumbers)
{
    // Random records within +-100 (what the loader lets through): every
    // sample is a number within -1 .. 1, and the sanitizers see no
    // conversion overflow.
    Well512State rng;
    well512_init(&rng, 7);
    auto any = [&](float range) {
        return (float(well512_genU32(&rng) % 20001) / 10000.0f - 1.0f) * range;
    };
    for (int round = 0; round < 40; ++round) {
        SfxParams p;
        p.randSeed = int32_t(well512_genU32(&rng));
        p.waveType = int32_t(well512_genU32(&rng) % 6);
        for (const SfxParamField& f : sfxParamFields)
            p.*f.field = any(round % 2 ? 100.0f : 1.5f);
        // Short envelopes keep the rounds quick.
        p.attackTime = any(0.2f);
        p.sustainTime = any(0.2f);
        p.decayTime = any(0.2f);
        for (float v : synthesize(p))
            ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << "round " << round << ": " << v;
    }
}

} // namespace

// The tools that make our sounds: each gives the same bytes on every run,
// what it writes is what the loaders take, and a recipe it cannot follow
// is refused with its line.

#include "audio/tromel_voice.h"
#include "tests/audio/sound_files.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

namespace {

// Copies by length rather than up to a terminator, so a zero byte would not cut the text short.
std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Expected files are built independently with makeRfx and compared byte for byte, so header, field
// order and defaults are all checked at once.
TEST(SoundTools, PresetsBecomeParameterFiles)
{
    TempDir dir;
    // The first preset must equal plainEffect(), so it spells out decay=0: left out, decay would
    // become 0.4. It gives no lpf, which pins that default at 1.
    writeFile(dir / "fx.txt", "# a comment\n"
                              "4 plain wave=square seed=1 sustain=0.3 decay=0 freq=0.3   # trailing\n"
                              "\n"
                              "7 hiss wave=pink seed=-5 attack=0.1 lpf=0.5 slide=-1\n");
    ToolOutcome r = runTool(MKRFX_PATH, {dir / "fx.txt", dir.path()}, dir);
    ASSERT_EQ(0, r.status) << r.err;
    SfxParams p = plainEffect();
    EXPECT_EQ(makeRfx(p), readFile(dir / "4.rfx"));
    // p still holds the first preset's values, so startFrequency stays 0.3 here. The second preset
    // names no freq, hence this also checks that default.
    p.waveType = SFX_PINK_NOISE;
    p.randSeed = -5;
    p.attackTime = 0.1f;
    p.sustainTime = 0.3f;
    p.decayTime = 0.4f;             // the default
    p.lpfCutoff = 0.5f;
    p.slide = -1;
    EXPECT_EQ(makeRfx(p), readFile(dir / "7.rfx"));

    const struct {
        const char* line;
        const char* why;
    } refused[] = {
        {"3 loud sustain=1.5", "fx.txt:2: sustain '1.5' is not a number from -1 to 1"},
        {"3 odd wave=saw", "fx.txt:2: unknown wave 'saw'"},
        {"3 odd volume=1", "fx.txt:2: unknown key 'volume'"},
        {"4 again", "fx.txt:2: sound effect 4 is given twice"},
        {"x name", "fx.txt:2: 'x' is no sound-effect number"},
        {"3", "fx.txt:2: the preset has no name"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        writeFile(dir / "fx.txt", std::string("4 plain\n") + c.line + "\n");
        r = runTool(MKRFX_PATH, {dir / "fx.txt", dir.path()}, dir);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(c.why)) << r.err;
    }
}

TEST(SoundTools, ScoresRenderTheSameWaveEveryTime)
{
    TempDir dir;
    // Two beats at 120 a minute: one second.
    writeFile(dir / "a.score", "rate 22050\nchannels 1\ntempo 120   # beats a minute\n"
                               "voice v triangle release=0.3\nvoice n noise gain=0.1\n"
                               "v C4+E4/0.5 F#4/0.5 r/0.5 Bb3/0.5\nn C4/2\n");
    // The same score with one more statement, so any difference in length comes from loop alone.
    std::string loop = text(readFile(dir / "a.score")) + "loop\n";
    writeFile(dir / "loop.score", loop);
    for (const char* score : {"a", "loop"}) {
        SCOPED_TRACE(score);
        const std::string wav = dir / (std::string(score) + ".wav");
        ASSERT_EQ(0, runTool(MKSYNTH_PATH, {dir / (std::string(score) + ".score"), wav}, dir).status);
        // Must be read before the second run, which writes to the same path.
        Bytes first = readFile(wav);
        ASSERT_EQ(0, runTool(MKSYNTH_PATH, {dir / (std::string(score) + ".score"), wav}, dir).status);
        EXPECT_EQ(first, readFile(wav));
        // A loop is as long as its beats; otherwise the last release follows.
        AudioBuffer b = {};
        // The score's rate is 22050 but the expected counts are at 44100 a second: one second
        // gives 44100, and the 0.3 s release adds 13230, making 57330.
        ASSERT_EQ(score[0] == 'l' ? 44100u : 57330u, cmd_bufferFile(&b, wav.c_str(), 0, 0));
        std::free(b.samples);
    }

    const struct {
        const char* line;
        const char* why;
    } refused[] = {
        {"v H4", "x.score:2: bad pitch 'H4'"},
        {"v C4/0", "x.score:2: bad duration in 'C4/0'"},
        {"w C4", "x.score:2: 'w' is no statement or voice"},
        {"rate 48000", "x.score:2: the rate is 44100 or 22050"},
        {"voice v sine", "x.score:2: voice v is given twice"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.line);
        // Voice v has to exist already, so that "v H4" and "v C4/0" get as far as their notes and
        // a second "voice v" is a repeat.
        writeFile(dir / "x.score", std::string("voice v sine\n") + c.line + "\n");
        ToolOutcome r = runTool(MKSYNTH_PATH, {dir / "x.score", dir / "x.wav"}, dir);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(c.why)) << r.err;
    }
}

TEST(SoundTools, SpeechAndItsTimingAreTheSameEveryTime)
{
    TempDir dir;
    writeFile(dir / "lines.txt", "# two records\nGood morning.\n\nA record\nof two lines.\n");
    writeFile(dir / "stream.voice", "@lines 1\n\nAh.\n");
    const std::vector<std::string> args = {"--espeak", ESPEAK_PATH, "--texts", dir.path(), "--out",
                                           dir.path(), "--zep", dir / "parts.zep",
                                           "2=en:lines.txt", "4=en+f3,en:stream.voice"};
    ToolOutcome r = runTool(MKVOICE_PATH, args, dir);
    ASSERT_EQ(0, r.status) << r.err;
    Bytes wav = readFile(dir / "4.wav"), zep = readFile(dir / "parts.zep");
    ASSERT_EQ(0, runTool(MKVOICE_PATH, args, dir).status);
    EXPECT_EQ(wav, readFile(dir / "4.wav"));
    EXPECT_EQ(zep, readFile(dir / "parts.zep"));

    // Value n - 1 is stream n: none, the two lines, none, and the two
    // lines in two voices; each line lasts at least 0.4 s, 0.25 s apart.
    std::vector<std::string> values;
    const std::string all = text(zep);
    // Matches either form of value wherever it stands in the file, so the layout around the values
    // does not matter.
    const std::regex value("none|f32#\\[[^\\]]*\\]");
    for (auto m = std::sregex_iterator(all.begin(), all.end(), value); m != std::sregex_iterator(); ++m)
        values.push_back(m->str());
    ASSERT_EQ(4u, values.size()) << all;
    EXPECT_EQ("none", values[0]);
    EXPECT_EQ("none", values[2]);
    for (int v : {1, 3}) {
        std::vector<double> pairs;
        // Drops the five characters of "f32#[" and the closing bracket: "f32#[1.0 0.0]" has 13
        // characters, and the 7 from index 5 are "1.0 0.0".
        std::istringstream in(values[size_t(v)].substr(5, values[size_t(v)].size() - 6));
        for (double d; in >> d;)
            pairs.push_back(d);
        // Each spoken line is two numbers, duration then start: two lines give 4, and two lines in
        // two voices give 8.
        ASSERT_EQ(v == 1 ? 4u : 8u, pairs.size()) << values[size_t(v)];
        for (size_t i = 0; i < pairs.size(); i += 2) {
            EXPECT_GE(pairs[i], 0.4);
            if (i) {
                // A line starts where the previous one ended plus the gap, to within one frame at
                // 22050: after duration 1.0 from start 0, the next start is 1.25.
                EXPECT_NEAR(pairs[i - 2] + pairs[i - 1] + 0.25, pairs[i + 1], 1.0 / 22050);
            }
        }
    }

    // With records numbered 0 and 1, 2 is the first number out of range. The arguments are
    // unchanged, so only this file can cause the refusal.
    writeFile(dir / "stream.voice", "@lines 2\n");
    r = runTool(MKVOICE_PATH, args, dir);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("stream.voice:1: lines.txt has no record 2")) << r.err;
}

} // namespace

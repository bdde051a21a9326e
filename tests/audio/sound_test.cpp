// The game's sound interface over a recording fake of the engine: what it
// asks the engine for when effects, dialogue and music are played, with a
// module of sound, music and dialogue chunks and voice parts.

#include "audio/sound.h"
#include "audio/tromel.h"
#include "data/config_zephel.h"
#include "data/services.h"
#include "data/settings.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Every engine call, one line each.
std::vector<std::string> calls;
const char* startupFailure = nullptr;
std::map<int, double> lengths;          // of buffers the fake loads; others 0.5 s
bool streamsOpen = true;                // playStream finds its file

void record(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void record(const char* fmt, ...)
{
    char line[300];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    calls.push_back(line);
}

const SoundEngine recorder = {
    [](int b, int s, int st, int p, const char* name) {
        record("startup %d %d %d %d %s", b, s, st, p, name);
        return startupFailure;
    },
    [] { record("shutdown"); },
    [](int flag) {
        record("suspend %d", flag);
        return 0;
    },
    [](int id, int n, int op) { record("control %d %d %d", id, n, op); },
    [](int id, int n, int param, float v) { record("param %d %d %d %g", id, n, param, double(v)); },
    [](int id, const char* path, uint32_t offset, uint32_t size) {
        record("load %d %s %u %u", id, std::strrchr(path, '/') + 1, offset, size);
        return lengths.count(id) ? lengths[id] : 0.5;
    },
    [](int id, int n) { record("free %d %d", id, n); },
    [](int id, uint32_t buffers, int mode) { record("play %d %u %d", id, buffers, mode); },
    [](int id, const char* path, uint32_t offset, uint32_t size, int mode) {
        record("stream %d %s %u %u %d", id, std::strrchr(path, '/') + 1, offset, size, mode);
        return streamsOpen ? 1 : 0;
    },
    [](int id, double start, double duration, int mode) {
        record("part %d %g %g %d", id, start, duration, mode);
    },
};

std::vector<unsigned> waits;

// The module: effects 1, 2, 20 and 28; music tracks 1 and 3; dialogue
// stream 12 with voice parts, stream 10 with voice parts but no chunk,
// stream 11 with a chunk but no voice parts.
class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new TempDir;
        writeFile(*dir_ / "chunk", std::string(100, 'c'));
        writeFile(*dir_ / "Sounds.zep",
                  "context [ armour: [] weapons: [] creatures: [] imagesets: [] drawlists: []\n"
                  "  tileanims: [] layouts: [] maps: [] tilerules: [] tileset: [] saveids: []\n"
                  "  voiceparts: [ none none none none none none none none none\n"
                  "    f32#[1.0 0.0]  none\n"
                  "    f32#[1.0 0.0  0.2 1.5  0.5 2.0] ]\n"
                  "  unused: none vendors: [] egapalette: none ]\n");
        std::string chunks;
        for (const char* id : {"SO:1", "SO:2", "SO:20", "SO:28", "MU:0", "MU:2", "MU:10", "MU:11"})
            chunks += std::string("chunk ") + id + " chunk\n";
        writeFile(*dir_ / "Sounds.lst", "description sounds\nname Sounds\nversion 1\n" + chunks);
        ToolOutcome r = runTool(QELMOD_PATH, {"--no-check", *dir_ / "Sounds.zep", *dir_ / "Sounds.lst",
                                              *dir_ / "Sounds.mod"}, *dir_);
        ASSERT_EQ(0, r.status) << r.err;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
    }

    void SetUp() override
    {
        ConfigZephel* z = new ConfigZephel(ConfigZephel::Empty{});
        ASSERT_EQ("", z->addLayers(nullptr, (*dir_ / "Sounds.mod").c_str(), nullptr));
        qel.config = z;
        qel.settings = new Settings;
        qel.settings->musicVol = 8;
        qel.settings->soundVol = 6;
        qel.resGroup = 0;
        soundEngine = recorder;
        soundHooks.wait = [](unsigned ms) {
            waits.push_back(ms);
            return false;
        };
        soundHooks.localeMusic = [] { return localeTrack; };
        localeTrack = 1;
        startupFailure = nullptr;
        streamsOpen = true;
        lengths.clear();
        waits.clear();
        ASSERT_EQ(1, soundInit());
        calls.clear();
    }

    void TearDown() override
    {
        soundDelete();
        soundEngine = soundTromel;
        soundHooks = SoundHooks();
        delete qel.config;
        delete qel.settings;
        qel.config = nullptr;
        qel.settings = nullptr;
    }

    // The calls since the last look.
    std::vector<std::string> taken()
    {
        std::vector<std::string> c;
        c.swap(calls);
        return c;
    }

    // Offset and size of the chunk of an id, as the loads name them.
    std::string chunk(const char* kind, uint16_t n)
    {
        const CDIEntry* e = kind[0] == 'S' ? qel.config->soundFile(n) : qel.config->musicFile(n);
        return "Sounds.mod " + std::to_string(e->offset) + " " + std::to_string(e->size);
    }

    static TempDir* dir_;
    static int localeTrack;
};

TempDir* SoundTest::dir_ = nullptr;
int SoundTest::localeTrack = 1;

using Calls = std::vector<std::string>;

TEST_F(SoundTest, StartingLaysOutTheEngineAndAppliesTheVolumes)
{
    soundDelete();
    calls.clear();
    qel.settings->musicVol = 100;       // beyond the range: counts as 10
    ASSERT_EQ(1, soundInit());
    EXPECT_EQ((Calls{"startup 61 8 2 0 qel", "param 9 1 0 1", "param 0 9 0 0.6"}), taken());

    // A failed start-up warns and leaves everything silent.
    soundDelete();
    startupFailure = "No memory for arrays";
    calls.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, soundInit());
    EXPECT_EQ("QEL Warning: Tromel: No memory for arrays\n", testing::internal::GetCapturedStderr());
    soundPlay(SOUND_WALK);
    musicPlay(3);
    soundSpeakLine(12, 0, true);
    EXPECT_EQ(Calls{"startup 61 8 2 0 qel"}, taken());
}

TEST_F(SoundTest, EffectsLoadOnceAndTakeTheSevenSourcesInTurn)
{
    for (int i = 0; i < 8; ++i)
        soundPlay(SOUND_WALK);
    Calls expected = {"load 1 " + chunk("SO", 1)};
    for (int s : {0, 1, 2, 3, 4, 5, 6, 0})
        expected.push_back("play " + std::to_string(s) + " 1 1");
    EXPECT_EQ(expected, taken());
    EXPECT_EQ(500, soundDuration(SOUND_WALK));

    // A missing chunk is never looked for again, and plays silently.
    soundPlay(SOUND_BLOCKED);
    soundPlay(SOUND_BLOCKED);
    EXPECT_EQ(0, soundDuration(SOUND_BLOCKED));
    EXPECT_EQ((Calls{"play 1 4 1", "play 2 4 1"}), taken());

    // Nothing usable (a length of 0), a length that 16 bits cannot hold.
    lengths = {{2, 0.0}, {20, 100.0}};
    EXPECT_EQ(0, soundDuration(2));
    EXPECT_EQ(0, soundDuration(2));
    EXPECT_EQ(65535, soundDuration(20));
    EXPECT_EQ((Calls{"load 2 " + chunk("SO", 2), "load 20 " + chunk("SO", 20)}), taken());

    soundStop();
    EXPECT_EQ(Calls{"control 0 8 1"}, taken());
}

TEST_F(SoundTest, ATimedEffectPlaysOnSourceSevenUntilItsEndTime)
{
    soundPlay(SOUND_MOONGATE, 500);
    soundPlay(SOUND_MOONGATE, 10);      // 0.01 s: no end time, played whole
    soundPlay(SOUND_MOONGATE);
    EXPECT_EQ((Calls{"load 20 " + chunk("SO", 20), "play 7 20 1", "param 7 1 3 0.5", "play 7 20 1",
                     "param 7 1 3 0.01", "play 0 20 1"}),
              taken());
}

TEST_F(SoundTest, AtVolumeZeroNothingLoadsOrPlaysButLengthsAreStillFound)
{
    qel.settings->soundVol = 1;
    EXPECT_EQ(0, soundVolumeDec());
    EXPECT_EQ(0, soundVolumeDec());     // at the limit: nothing changes
    EXPECT_EQ(Calls{"param 0 9 0 0"}, taken());
    soundPlay(SOUND_WALK);
    soundPlay(SOUND_WALK, 300);
    soundSpeakLine(12, 0, true);
    EXPECT_EQ(Calls{}, taken());
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(500, soundDuration(SOUND_TREE));
    EXPECT_EQ(Calls{"load 28 " + chunk("SO", 28)}, taken());

    EXPECT_EQ(10, soundVolumeInc());
    EXPECT_EQ(Calls{"param 0 9 0 0.1"}, taken());
    qel.settings->musicVol = 10;
    EXPECT_EQ(100, musicVolumeInc());
    EXPECT_EQ(90, musicVolumeDec());
    EXPECT_EQ(Calls{"param 9 1 0 0.9"}, taken());
    EXPECT_EQ(9, qel.settings->musicVol);

    // Music at volume 0 is not started.
    qel.settings->musicVol = 1;
    musicVolumeDec();
    taken();
    musicPlay(3);
    musicFadeIn(1000, true);
    EXPECT_EQ(Calls{}, taken());
}

TEST_F(SoundTest, TheTrackPlayingIsNotStartedAgain)
{
    musicPlay(3);
    musicPlay(3);
    musicStop();
    musicPlay(3);
    const std::string track3 = "stream 9 " + chunk("MU", 3) + " 2";
    EXPECT_EQ((Calls{track3, "control 9 1 1", track3}), taken());

    // A track the module lacks plays nothing, but counts as current.
    musicPlay(5);
    musicPlay(5);
    EXPECT_EQ(Calls{}, taken());
    musicPlay(3);
    EXPECT_EQ(Calls{track3}, taken());

    // The location's track, and a fade-in over it only when forced while
    // another plays.
    localeTrack = 1;
    musicFadeIn(500, false);
    EXPECT_EQ(Calls{}, taken());
    musicPlayLocale();
    musicPlayLocale();
    EXPECT_EQ(Calls{"stream 9 " + chunk("MU", 1) + " 2"}, taken());
    musicStop();
    taken();
    musicFadeIn(500, false);
    musicFadeIn(500, true);             // the location's track plays already
    EXPECT_EQ((Calls{"param 9 1 2 0.5", "stream 9 " + chunk("MU", 1) + " 18"}), taken());
}

TEST_F(SoundTest, FadesSetTheFadePeriodOnlyWhenItChanges)
{
    musicFadeOut(800);                  // nothing playing
    musicPlay(3);
    musicFadeOut(800);
    musicFadeOut(800);
    musicPlay(1);
    musicFadeOut(800);
    EXPECT_EQ((Calls{"stream 9 " + chunk("MU", 3) + " 2", "param 9 1 2 0.8", "control 9 1 3",
                     "stream 9 " + chunk("MU", 1) + " 2", "control 9 1 3"}),
              taken());

    // Without volume fades: stopped at once, started plainly.
    qel.settings->volumeFades = false;
    musicPlay(3);
    musicFadeOut(800);
    musicFadeIn(800, false);
    EXPECT_EQ((Calls{"stream 9 " + chunk("MU", 3) + " 2", "control 9 1 1",
                     "stream 9 " + chunk("MU", 1) + " 2"}),
              taken());
}

TEST_F(SoundTest, MusicSwitchedOffStaysOffUntilSwitchedOn)
{
    musicPlay(3);
    taken();
    EXPECT_FALSE(musicToggle());
    EXPECT_EQ((Calls{"param 9 1 2 1", "control 9 1 3"}), taken());
    musicPlay(3);
    musicFadeIn(1000, true);            // leaving camp or an inn
    musicPlayLocale();
    EXPECT_EQ(Calls{}, taken());
    EXPECT_TRUE(musicToggle());
    EXPECT_EQ(Calls{"stream 9 " + chunk("MU", 1) + " 18"}, taken());

    // Off with nothing playing, on again with volume fades off.
    musicStop();
    taken();
    qel.settings->volumeFades = false;
    EXPECT_FALSE(musicToggle());
    EXPECT_EQ(Calls{}, taken());
    EXPECT_TRUE(musicToggle());
    EXPECT_EQ(Calls{"stream 9 " + chunk("MU", 1) + " 2"}, taken());
}

TEST_F(SoundTest, DialogueOpensItsStreamOnceAndSpeaksLinesAsParts)
{
    const std::string open12 = "stream 8 " + chunk("MU", 12) + " 0";
    soundSpeakLine(12, 0, false);
    soundSpeakLine(12, 1, true);        // 0.2 s: skipped, no wait
    soundSpeakLine(12, 2, true);
    EXPECT_EQ((Calls{open12, "part 8 0 1 1", "part 8 2 0.5 1"}), taken());
    EXPECT_EQ(std::vector<unsigned>{500}, waits);

    // Nothing for stream 0, nor for a stream without voice parts.
    soundSpeakLine(0, 0, true);
    soundSpeakLine(11, 0, true);
    EXPECT_EQ(Calls{}, taken());

    // A stream without its chunk warns every time; a line the voice parts
    // do not have warns and reads nothing.
    testing::internal::CaptureStderr();
    soundSpeakLine(10, 0, false);
    soundSpeakLine(10, 0, false);
    soundSpeakLine(12, 3, false);
    soundSpeakLine(12, -1, false);
    EXPECT_EQ("QEL Warning: Dialogue audio stream 10 not found\n"
              "QEL Warning: Dialogue audio stream 10 not found\n"
              "QEL Warning: Dialogue audio stream 12 has no line 3\n"
              "QEL Warning: Dialogue audio stream 12 has no line -1\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(Calls{}, taken());

    // After another stream the first is opened again.
    soundSpeakLine(12, 0, false);
    EXPECT_EQ((Calls{open12, "part 8 0 1 1"}), taken());
}

TEST_F(SoundTest, ADialogueStreamThatCannotBeOpenedIsTriedAgain)
{
    streamsOpen = false;
    soundSpeakLine(12, 0, false);
    streamsOpen = true;
    soundSpeakLine(12, 0, false);
    const std::string open12 = "stream 8 " + chunk("MU", 12) + " 0";
    EXPECT_EQ((Calls{open12, open12, "part 8 0 1 1"}), taken());
}

TEST_F(SoundTest, FreeingAResourceGroupFreesOnlyItsLoadedEffects)
{
    qel.resGroup = 1;
    soundPlay(1);
    soundPlay(SOUND_BLOCKED);           // no chunk: marked, kept
    qel.resGroup = 0;
    soundPlay(2);
    taken();
    soundFreeResourceGroup(1);
    EXPECT_EQ(Calls{"free 1 1"}, taken());
    soundPlay(1);
    soundPlay(2);
    soundPlay(SOUND_BLOCKED);
    EXPECT_EQ((Calls{"load 1 " + chunk("SO", 1), "play 3 1 1", "play 4 2 1", "play 5 4 1"}), taken());
    soundFreeResourceGroup(1);
    EXPECT_EQ(Calls{}, taken());

    soundSuspend(1);
    soundSuspend(0);
    EXPECT_EQ((Calls{"suspend 1", "suspend 0"}), taken());
}

} // namespace

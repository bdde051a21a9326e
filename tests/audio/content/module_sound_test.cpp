// Our modules' sounds, music and speech as the build makes them: every
// chunk decodes, the dialogue's voice parts fit their streams, the
// modules are of their kinds, and through the sound interface and the WAVE
// capture output they are heard.  No sound device is needed.

#include "audio/sound.h"
#include "audio/tromel_voice.h"
#include "data/config_zephel.h"
#include "data/module.h"
#include "data/services.h"
#include "data/settings.h"
#include "platform/osfile.h"
#include "tests/audio/ogg_maker.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

const std::string kBase = std::string(QEL_CONTENT_DIR) + "/Varnel-IV.mod";
const std::string kSoundtrack = std::string(QEL_CONTENT_DIR) + "/Synth-Soundtrack.mod";

class ModuleSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConfigZephel* z = new ConfigZephel(ConfigZephel::Empty{});
        ASSERT_EQ("", z->addLayers(nullptr, kBase.c_str(), nullptr));
        qel.config = z;
        qel.settings = new Settings;
    }
    void TearDown() override
    {
        delete qel.config;
        delete qel.settings;
        qel.config = nullptr;
        qel.settings = nullptr;
    }

    // A chunk's bytes.
    static Bytes chunkBytes(const CDIEntry* e)
    {
        Bytes b(e->size);
        FILE* f = std::fopen(qel.config->modulePath(e), "rb");
        if (!f || std::fseek(f, long(e->offset), SEEK_SET) != 0 ||
            std::fread(b.data(), 1, b.size(), f) != b.size())
            b.clear();
        if (f)
            std::fclose(f);
        return b;
    }
};

TEST_F(ModuleSound, EveryEffectDecodesToAUsableLength)
{
    FILE* diag = std::tmpfile();
    tromel_setErrorStream(diag);
    int spells = 0;
    for (int n = 0; n < SOUND_MAX; ++n) {
        const CDIEntry* e = qel.config->soundFile(uint16_t(n));
        if (!e)
            continue;
        SCOPED_TRACE("sound effect " + std::to_string(n));
        spells += n >= SOUND_SPELL_A;
        AudioBuffer b = {};
        uint32_t frames = cmd_bufferFile(&b, qel.config->modulePath(e), e->offset, e->size);
        EXPECT_GE(frames, 1u);
        EXPECT_EQ(frames, b.frames);
        EXPECT_LT(frames, 65u * 44100);
        Bytes head = chunkBytes(e);
        if (std::memcmp(head.data(), "rFX ", 4) == 0) {
            EXPECT_LE(frames, 6u * 44100);
        }
        if (n == SOUND_TITLE) {
            EXPECT_GE(frames, 44100u);      // it sets the length of a title step
        }
        std::free(b.samples);
    }
    EXPECT_TRUE(spells == 0 || spells == 26) << spells << " spell effects";
    EXPECT_FALSE(qel.config->soundFile(SOUND_UNUSED));
    EXPECT_EQ(0, std::ftell(diag));         // nothing to report
    tromel_setErrorStream(nullptr);
    std::fclose(diag);
}

TEST_F(ModuleSound, MusicAndDialogueAreOggStreamsThatTheVoicePartsFit)
{
    for (int track = 1; track <= 9; ++track) {
        SCOPED_TRACE("track " + std::to_string(track));
        const CDIEntry* e = qel.config->musicFile(uint16_t(track));
        ASSERT_TRUE(e);
        double seconds = decodeOgg(chunkBytes(e)).size() / 2 / 44100.0;
        EXPECT_GT(seconds, 5.0);
        EXPECT_LT(seconds, 60.0);
    }
    // The lines each stream must have: those the game speaks.
    const struct {
        int stream;
        uint32_t lines;
    } dialogue[] = {{10, 49}, {11, 53}, {12, 5}, {31, 52}};
    for (const auto& d : dialogue) {
        SCOPED_TRACE("dialogue " + std::to_string(d.stream));
        const CDIEntry* e = qel.config->musicFile(uint16_t(d.stream));
        ASSERT_TRUE(e);
        double seconds = decodeOgg(chunkBytes(e)).size() / 2 / 44100.0;
        uint32_t pairs = 0;
        const float* parts = qel.config->voiceParts(d.stream, &pairs);
        ASSERT_TRUE(parts);
        EXPECT_EQ(d.lines, pairs);
        for (uint32_t i = 0; i < pairs; ++i) {
            EXPECT_GE(parts[2 * i], 0.3f) << "line " << i;
            EXPECT_LE(parts[2 * i + 1] + parts[2 * i], seconds + 0.001) << "line " << i;
            if (i) {
                EXPECT_GE(parts[2 * i + 1], parts[2 * i - 1] + parts[2 * i - 2]) << "line " << i;
            }
        }
    }
}

TEST_F(ModuleSound, TheModulesAreOfTheirKinds)
{
    StringTable strings;
    sst_init(&strings, 8, 32);
    EXPECT_EQ(MOD_BASE, mod_query(kBase.c_str(), &strings));
    sst_free(&strings);
    sst_init(&strings, 8, 32);
    EXPECT_EQ(MOD_SOUNDTRACK, mod_query(kSoundtrack.c_str(), &strings));
    uint32_t length;
    EXPECT_STREQ("Varnel-IV/1.0", sst_stringL(&strings, 2, &length));
    sst_free(&strings);

    // The soundtrack has the same nine tracks, in other music.
    ConfigZephel z(ConfigZephel::Empty{});
    ASSERT_EQ("", z.addLayers(nullptr, kBase.c_str(), kSoundtrack.c_str()));
    for (int track = 1; track <= 9; ++track) {
        const CDIEntry* e = z.musicFile(uint16_t(track));
        ASSERT_TRUE(e);
        EXPECT_STREQ(kSoundtrack.c_str(), z.modulePath(e));
    }
}

// The root mean square of everything a run of the sound interface wrote
// through the capture output, after play() and then a wait of at least
// seconds of output.
double heard(const std::function<void()>& play, double seconds)
{
    TempDir dir;
    const std::string wav = dir / "capture.wav";
    EXPECT_EQ(0, plat::setEnv("QEL_AUDIO", ("wav:" + wav).c_str()));
    EXPECT_EQ(1, soundInit());
    play();
    // The capture output takes every cycle at once, so the engine mixes
    // about as fast as it plays; the wait is for its output, not a time.
    const size_t want = 58 + size_t(seconds * 44100) * 8;
    for (int i = 0; i < 2000 && readFile(wav).size() < want; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    soundDelete();
    Bytes f = readFile(wav);
    double sum = 0;
    size_t n = (f.size() - std::min<size_t>(58, f.size())) / 4;
    for (size_t i = 0; i < n; ++i) {
        float v;
        std::memcpy(&v, f.data() + 58 + 4 * i, 4);
        sum += double(v) * v;
    }
    return n ? std::sqrt(sum / double(n)) : 0;
}

TEST_F(ModuleSound, EffectsMusicAndSpeechAreHeardThroughTheCaptureOutput)
{
    // A synthesized effect, a FLAC one, a music track and a spoken line.
    EXPECT_GT(heard([] { soundPlay(SOUND_SPELL_EFFECT); }, 0.6), 0.01);
    EXPECT_GT(heard([] { soundPlay(SOUND_KING_HEALS); }, 0.6), 0.01);
    EXPECT_GT(heard([] { musicPlay(2); }, 1.0), 0.01);
    EXPECT_GT(heard([] { soundSpeakLine(12, 0, false); }, 1.0), 0.01);
    // And nothing at all while nothing plays.
    EXPECT_EQ(0.0, heard([] {}, 0.3));
}

} // namespace

// Ogg Vorbis streams through the mixer, one cycle at a time, against the
// frames that libvorbisfile decodes from the same data: whole streams at
// 44100 and 22050 Hz in mono and stereo, chunks of a larger file, parts,
// loops, fades, and streams that have nothing to play.

#include "audio_fixture.h"

using namespace tromel;

namespace {

constexpr int kStream = 4;          // the fixture's first stream id

class Streams : public MixerTest {
protected:
    std::string write(const std::string& name, const Bytes& data)
    {
        std::string path = dir_ / name;
        writeFile(path, data);
        return path;
    }

    // Enough cycles to play frames frames, and a few more.
    Frames playFor(size_t frames)
    {
        return cycles(int(frames / kCycle) + 3);
    }

    AudioStream& stream() { return _stream[0]; }

    TempDir dir_;
};

// The first frames of out are expected, the rest silence.
::testing::AssertionResult playedThenSilent(const Frames& out, const Frames& expected)
{
    if (out.size() < expected.size())
        return ::testing::AssertionFailure() << "only " << out.size() / 2 << " frames";
    for (size_t i = 0; i < out.size(); ++i) {
        float want = i < expected.size() ? expected[i] : 0.0f;
        if (out[i] != want)
            return ::testing::AssertionFailure() << "frame " << i / 2 << (i % 2 ? " right" : " left")
                                                 << " is " << out[i] << ", not " << want;
    }
    return ::testing::AssertionSuccess();
}

Frames repeated(const Frames& f, size_t frames)
{
    Frames out;
    while (out.size() < 2 * frames)
        out.insert(out.end(), f.begin(), f.end());
    out.resize(2 * frames);
    return out;
}

} // namespace

TEST_F(Streams, WholeStreamsPlayAsDecodedThenCloseTheirFile)
{
    const struct {
        int channels;
        long rate;
        double seconds;
    } cases[] = {{2, 44100, 1.0}, {1, 44100, 0.6}, {2, 22050, 0.7}, {1, 22050, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        Bytes ogg = toneOgg(c.channels, c.rate, c.seconds);
        Frames ref = decodeOgg(ogg);
        ASSERT_EQ(size_t(c.seconds * double(c.rate)) * (44100 / c.rate) * 2, ref.size());
        ASSERT_EQ(1, tromel_playStream(kStream, write("tone.ogg", ogg).c_str(), 0, 0, TROMEL_ONCE));
        EXPECT_TRUE(playedThenSilent(playFor(ref.size() / 2), ref));
        EXPECT_EQ(SOURCE_IDLE, stream().state);
        EXPECT_EQ(nullptr, stream().file);
    }
    EXPECT_EQ("", diagnostics());
}

TEST_F(Streams, AChunkIsReadNoFurtherThanItsSize)
{
    // Junk, then two streams back to back with the same serial number, so
    // that a reader running past the first would take the second's pages
    // for more of its own: each chunk plays only itself.
    Bytes a = toneOgg(2, 44100, 0.5, 440, 1), b = toneOgg(2, 44100, 0.4, 660, 1);
    Bytes file(1000, 'x');
    file.insert(file.end(), a.begin(), a.end());
    file.insert(file.end(), b.begin(), b.end());
    std::string path = write("music.pak", file);
    const uint32_t at = 1000, sa = uint32_t(a.size()), sb = uint32_t(b.size());

    tromel_playStream(kStream, path.c_str(), at, sa, TROMEL_ONCE);
    EXPECT_TRUE(playedThenSilent(playFor(22050), decodeOgg(a)));
    tromel_playStream(kStream + 1, path.c_str(), at + sa, sb, TROMEL_ONCE);
    EXPECT_TRUE(playedThenSilent(playFor(17640), decodeOgg(b)));
    // Size 0: to the end of the file.
    tromel_playStream(kStream + 1, path.c_str(), at + sa, 0, TROMEL_ONCE);
    EXPECT_TRUE(playedThenSilent(playFor(17640), decodeOgg(b)));
    EXPECT_EQ("", diagnostics());
}

// The pages of an Ogg file, each whole.
std::vector<Bytes> oggPages(const Bytes& file)
{
    std::vector<Bytes> pages;
    for (size_t at = 0; at + 27 <= file.size();) {
        size_t header = 27 + file[at + 26], body = 0;
        for (size_t k = 0; k < file[at + 26]; ++k)
            body += file[at + 27 + k];
        pages.emplace_back(file.begin() + long(at), file.begin() + long(at + header + body));
        at += header + body;
    }
    return pages;
}

Bytes joined(const std::vector<Bytes>& pages)
{
    Bytes out;
    for (const Bytes& p : pages)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Streams, AStreamBegunInsideALinkIsRefusedButChainsAreNot)
{
    Bytes a = toneOgg(2, 44100, 1.0, 440, 1), b = toneOgg(2, 44100, 1.0, 330, 2);
    std::vector<Bytes> pa = oggPages(a), pb = oggPages(b);
    ASSERT_GE(pa.size(), 3u);           // the headers on two pages, then audio

    // Two links one after the other open and play.
    const std::string chained = write("chained.ogg", joined({a, b}));
    ASSERT_EQ(1, tromel_playStream(kStream, chained.c_str(), 0, 0, TROMEL_ONCE));
    EXPECT_FALSE(silent(playFor(44100)));
    AudioBuffer whole = {};
    EXPECT_GT(cmd_bufferFile(&whole, chained.c_str(), 0, 0), 0u);
    std::free(whole.samples);
    EXPECT_EQ(std::string::npos, diagnostics().find("cannot open"));

    // The first page of another stream after the link's own headers: a
    // reader seeking in it takes the pages for one stream (and libogg
    // overruns its memory), so it is not opened.
    std::vector<Bytes> broken = {pa[0], pa[1], pb[0]};
    broken.insert(broken.end(), pa.begin() + 2, pa.end());
    const std::string path = write("broken.ogg", joined(broken));
    diagnostics();
    std::fclose(diag_);
    diag_ = std::tmpfile();
    tromel_setErrorStream(diag_);
    tromel_playStream(kStream, path.c_str(), 0, 0, TROMEL_ONCE);
    tromel_playStream(kStream + 1, path.c_str(), 0, 0, 0);
    tromel_playStreamPart(kStream + 1, 0.1, 0.1, TROMEL_ONCE);
    EXPECT_TRUE(silent(playFor(4 * kCycle)));
    EXPECT_EQ(0u, cmd_bufferFile(&whole, path.c_str(), 0, 0));
    EXPECT_EQ("Tromel cannot open Ogg (stream 4)\nTromel cannot open Ogg (stream 5)\n"
              "ov_read error -131\nTromel cannot open Ogg \"" + path + "\"\n",
              diagnostics());
}

TEST_F(Streams, PartsPlayFromTheirStartForTheirDuration)
{
    const struct {
        int channels;
        long rate;
    } cases[] = {{2, 44100}, {1, 22050}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Bytes ogg = toneOgg(c.channels, c.rate, 2.0);
        Frames ref = decodeOgg(ogg);
        tromel_playStream(kStream, write("speech.ogg", ogg).c_str(), 0, 0, 0);
        // Opened without play bits: stopped, nothing to start.
        tromel_control(kStream, 1, TROMEL_START);
        EXPECT_TRUE(silent(cycle()));
        EXPECT_EQ(SOURCE_STOPPED, stream().state);

        // Two parts of the one open file: 0.5 s from 0.5 s, 0.25 s from 1.25 s.
        const double parts[][2] = {{0.5, 0.5}, {1.25, 0.25}};
        for (const auto& p : parts) {
            tromel_playStreamPart(kStream, p[0], p[1], TROMEL_ONCE);
            size_t first = size_t(p[0] * double(c.rate)) * (c.rate == 22050 ? 2 : 1);
            size_t frames = size_t(p[1] * 44100);
            EXPECT_TRUE(playedThenSilent(playFor(frames), slice(ref, first, frames)));
            EXPECT_NE(nullptr, stream().file);          // open for the next part
        }
    }
    EXPECT_EQ("", diagnostics());
}

TEST_F(Streams, LoopsStartAgainWithoutAGap)
{
    Bytes whole = toneOgg(1, 44100, 0.3);
    Frames ref = decodeOgg(whole);
    tromel_playStream(kStream, write("loop.ogg", whole).c_str(), 0, 0, TROMEL_LOOP);
    Frames out = cycles(60);
    EXPECT_EQ(repeated(ref, out.size() / 2), out);

    Bytes ogg = toneOgg(2, 22050, 1.0);
    ref = decodeOgg(ogg);
    tromel_playStream(kStream, write("part.ogg", ogg).c_str(), 0, 0, 0);
    tromel_playStreamPart(kStream, 0.2, 0.15, TROMEL_LOOP);
    out = cycles(40);
    EXPECT_EQ(repeated(slice(ref, 8820, 6615), out.size() / 2), out);
    EXPECT_EQ("", diagnostics());
}

TEST_F(Streams, AFadeOutEndsWithTheStreamStoppedAndClosed)
{
    Bytes ogg = toneOgg(2, 44100, 0.5);
    tromel_setParameter(kStream, 1, TROMEL_FADE_PERIOD, 0.25f);    // 12 cycles
    tromel_playStream(kStream, write("music.ogg", ogg).c_str(), 0, 0, TROMEL_LOOP | TROMEL_SIGNAL);
    cycles(3);
    tromel_control(kStream, 1, TROMEL_FADE);
    for (int k = 1; k <= 11; ++k)
        ASSERT_FALSE(silent(cycle())) << k;
    EXPECT_TRUE(silent(cycle()));
    EXPECT_EQ(SOURCE_STOPPED, stream().state);
    EXPECT_EQ(nullptr, stream().file);
    EXPECT_FALSE(stream().readerOpen);
    TromelSignal s[2];
    ASSERT_EQ(1, tromel_pollSignals(s, 2));
    EXPECT_EQ(kStream, s[0].id);
    EXPECT_EQ(TROMEL_SIGNAL_ENDED, s[0].kind);
    EXPECT_TRUE(silent(cycles(5)));
}

TEST_F(Streams, TheEndFadeOfAHalfRateStreamCountsOutputFrames)
{
    // 2 s at 22050 Hz are 88200 output frames; a fade period of 0.5 s puts
    // the fade at 66150, reached in cycle 73.  The gain falls from cycle 74.
    Bytes ogg = toneOgg(1, 22050, 2.0);
    Frames ref = decodeOgg(ogg);
    tromel_setParameter(kStream, 1, TROMEL_FADE_PERIOD, 0.5f);
    tromel_playStream(kStream, write("fade.ogg", ogg).c_str(), 0, 0, TROMEL_ONCE | TROMEL_FADE_OUT);
    Frames out = cycles(74);
    const size_t fadeAt = 73 * kCycle;
    EXPECT_EQ(slice(ref, 0, fadeAt), slice(out, 0, fadeAt));
    for (size_t i = 2 * fadeAt; i < out.size(); ++i)
        ASSERT_NEAR(ref[i] * (1 - 1.0f / 24), out[i], 1e-6) << i / 2;
}

TEST_F(Streams, OpeningAFileLeavesNothingOfTheLastOneToPlay)
{
    Bytes a = toneOgg(2, 44100, 2.0), b = toneOgg(2, 44100, 1.0, 880);
    tromel_playStream(kStream, write("a.ogg", a).c_str(), 0, 0, TROMEL_ONCE);
    cycles(3);
    tromel_control(kStream, 1, TROMEL_STOP);
    tromel_playStream(kStream, write("b.ogg", b).c_str(), 0, 0, 0);
    tromel_control(kStream, 1, TROMEL_START);
    EXPECT_TRUE(silent(cycles(3)));
    EXPECT_EQ(SOURCE_STOPPED, stream().state);
}

TEST_F(Streams, StreamsWithNothingToPlayStopWithADiagnostic)
{
    const std::string empty = write("empty.ogg", makeOgg(2, 44100, 0, [](int, long) { return 0.0f; }));
    const std::string tone = write("tone.ogg", toneOgg(1, 44100, 1.0));
    const std::string junk = write("junk.ogg", Bytes(5000, 'O'));
    const struct {
        const char* what;
        std::function<void()> play;
        const char* diagnostic;
    } cases[] = {
        {"a looping stream without frames",
         [&] { tromel_playStream(kStream, empty.c_str(), 0, 0, TROMEL_LOOP); },
         "Tromel stream 4 has no frames to loop\n"},
        {"a stream without frames", [&] { tromel_playStream(kStream, empty.c_str(), 0, 0, TROMEL_ONCE); },
         ""},
        {"a part from the end of the stream on",
         [&] {
             tromel_playStream(kStream, tone.c_str(), 0, 0, 0);
             tromel_playStreamPart(kStream, 1.0, 0.5, TROMEL_LOOP);
         },
         "Tromel stream 4 cannot seek to 1 s\n"},
        {"a file that is not Ogg", [&] { tromel_playStream(kStream, junk.c_str(), 0, 0, TROMEL_ONCE); },
         "Tromel cannot open Ogg (stream 4)\n"},
        {"a part of a stream not opened", [&] { tromel_playStreamPart(kStream + 1, 0, 1, TROMEL_ONCE); },
         "ov_read error -131\n"},
    };
    std::string seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.play();
        EXPECT_TRUE(silent(cycles(3)));
        EXPECT_NE(SOURCE_PLAYING, stream().state);
        EXPECT_NE(SOURCE_PLAYING, _stream[1].state);
        std::string all = diagnostics();
        EXPECT_EQ(c.diagnostic, all.substr(seen.size()));
        seen = all;
    }
}

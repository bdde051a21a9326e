// Sound output back ends: the WAVE capture file, the silent sink's
// draining, the fall-back to it with its one warning line, the choice by
// name, and the ALSA back end on ALSA's "null" and "file" devices, which
// need no sound card.

#include "platform/audio_out.h"

#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using plat::AudioOut;

namespace {

constexpr uint32_t kWrite = 918;

std::vector<float> frames(uint32_t n, float base)
{
    std::vector<float> f(2 * n);
    for (uint32_t i = 0; i < 2 * n; ++i)
        f[i] = base + float(i) / 65536.0f;
    return f;
}

// Brings a back end up through every step; the first failing code, or 0.
int bringUp(AudioOut* out, uint32_t* bufferFrames)
{
    int r = out->open();
    if (r >= 0) r = out->initialize(kWrite);
    if (r >= 0) r = out->bufferSize(bufferFrames);
    if (r >= 0) r = out->prefill();
    if (r >= 0) r = out->start();
    return r;
}

uint32_t le32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

uint32_t le16(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

std::string text(FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f))
        s += buf;
    return s;
}

// A back end whose step `failAt` (0 open .. 4 start) fails with -5.
class Failing : public AudioOut {
public:
    explicit Failing(int failAt) : failAt_(failAt) {}
    int open() override { return step(0); }
    int initialize(uint32_t) override { return step(1); }
    int bufferSize(uint32_t* f) override { *f = 1; return step(2); }
    int prefill() override { return step(3); }
    int start() override { return step(4); }
    int stop() override { return 0; }
    int queued(uint32_t* f) override { *f = 0; return 0; }
    int write(const float*, uint32_t) override { return 0; }
private:
    int step(int k) { return k == failAt_ ? -5 : 0; }
    int failAt_;
};

} // namespace

TEST(AudioOut, WavCaptureWritesFloatFramesAndItsHeaderOnClose)
{
    TempDir dir;
    const std::string path = dir / "out.wav";
    const std::vector<float> a = frames(kWrite, 0.25f), b = frames(kWrite, -0.5f);
    {
        std::unique_ptr<AudioOut> out(AudioOut::wav(path.c_str()));
        uint32_t size = 0;
        ASSERT_EQ(0, bringUp(out.get(), &size));
        EXPECT_GE(size, kWrite);
        uint32_t queued = 1;
        EXPECT_EQ(0, out->queued(&queued));
        EXPECT_EQ(0u, queued);                  // never makes the writer wait
        EXPECT_EQ(0, out->write(a.data(), kWrite));
        EXPECT_EQ(0, out->write(b.data(), kWrite));
    }
    Bytes f = readFile(path);
    const uint32_t n = 2 * kWrite;
    ASSERT_EQ(58 + n * 8, f.size());
    EXPECT_EQ(0, std::memcmp(f.data(), "RIFF", 4));
    EXPECT_EQ(f.size() - 8, le32(f, 4));
    EXPECT_EQ(0, std::memcmp(f.data() + 8, "WAVEfmt ", 8));
    EXPECT_EQ(18u, le32(f, 16));
    EXPECT_EQ(3u, le16(f, 20));                 // IEEE float
    EXPECT_EQ(2u, le16(f, 22));
    EXPECT_EQ(44100u, le32(f, 24));
    EXPECT_EQ(44100u * 8, le32(f, 28));
    EXPECT_EQ(8u, le16(f, 32));
    EXPECT_EQ(32u, le16(f, 34));
    EXPECT_EQ(0, std::memcmp(f.data() + 38, "fact", 4));
    EXPECT_EQ(n, le32(f, 46));
    EXPECT_EQ(0, std::memcmp(f.data() + 50, "data", 4));
    EXPECT_EQ(n * 8, le32(f, 54));
    std::vector<float> all(a);
    all.insert(all.end(), b.begin(), b.end());
    EXPECT_EQ(0, std::memcmp(f.data() + 58, all.data(), n * 8));

    std::unique_ptr<AudioOut> bad(AudioOut::wav((dir / "no/such/dir.wav").c_str()));
    EXPECT_EQ(-ENOENT, bad->open());
}

TEST(AudioOut, SilentSinkDrainsInRealTimeWhileStarted)
{
    std::unique_ptr<AudioOut> out(AudioOut::silent());
    uint32_t size = 0, queued = 0, after = 0;
    ASSERT_EQ(0, out->open());
    ASSERT_EQ(0, out->initialize(kWrite));
    ASSERT_EQ(0, out->bufferSize(&size));
    EXPECT_EQ(3 * kWrite, size);
    ASSERT_EQ(0, out->prefill());
    ASSERT_EQ(0, out->queued(&queued));
    EXPECT_EQ(size, queued);                    // full, and not draining before the start

    // Started, 40 ms take at least 1764 frames off.
    ASSERT_EQ(0, out->start());
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    ASSERT_EQ(0, out->queued(&queued));
    EXPECT_LE(queued, size - 1764);

    // Stopped, it keeps what it holds, and a write adds to it.
    out->stop();
    out->queued(&queued);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    out->queued(&after);
    EXPECT_EQ(queued, after);
    EXPECT_EQ(0, out->write(nullptr, kWrite));
    out->queued(&after);
    EXPECT_EQ(queued + kWrite, after);
}

// After bring-up: a back end that queues what is written (the silent
// sink), told apart from one that never does, whatever the time taken.
bool queuesWrites(AudioOut* out)
{
    uint32_t before = 0, after = 0;
    out->stop();
    out->queued(&before);
    out->write(nullptr, kWrite);
    out->queued(&after);
    return after == before + kWrite;
}

TEST(AudioOut, FallbackGoesSilentWithOneWarningAtAnyStep)
{
    for (int failAt = 0; failAt <= 4; ++failAt) {
        SCOPED_TRACE(failAt);
        FILE* diag = std::tmpfile();
        std::unique_ptr<AudioOut> out(AudioOut::fallback(new Failing(failAt), diag));
        uint32_t size = 0;
        EXPECT_EQ(0, bringUp(out.get(), &size));
        EXPECT_EQ(0, out->bufferSize(&size));
        EXPECT_EQ(3 * kWrite, size);            // the silent sink's, not the failed one's
        EXPECT_TRUE(queuesWrites(out.get()));
        EXPECT_EQ(0, out->start());
        EXPECT_EQ("Sound output: the sound device cannot be used (" + std::string(std::strerror(5)) +
                      "); the output is silent\n",
                  text(diag));
        std::fclose(diag);
    }
    // A device that comes up is kept, and nothing is said.
    FILE* diag = std::tmpfile();
    std::unique_ptr<AudioOut> out(AudioOut::fallback(new Failing(-1), diag));
    uint32_t size = 0;
    EXPECT_EQ(0, bringUp(out.get(), &size));
    EXPECT_EQ(1u, size);
    EXPECT_FALSE(queuesWrites(out.get()));
    EXPECT_EQ("", text(diag));
    std::fclose(diag);
}

TEST(AudioOut, ChoiceByName)
{
    TempDir dir;
    const std::string wav = dir / "cap.wav";
    FILE* diag = std::tmpfile();
    {
        std::unique_ptr<AudioOut> out(AudioOut::create(("wav:" + wav).c_str(), diag));
        ASSERT_EQ(0, out->open());
    }
    EXPECT_EQ(58u, readFile(wav).size());

    std::unique_ptr<AudioOut> silent(AudioOut::create("silent", diag));
    uint32_t size = 0;
    ASSERT_EQ(0, bringUp(silent.get(), &size));
    EXPECT_TRUE(queuesWrites(silent.get()));
    EXPECT_EQ("", text(diag));

    // An unknown name is said once and the default taken (not opened here).
    std::unique_ptr<AudioOut> other(AudioOut::create("pulse", diag));
    EXPECT_TRUE(other);
    EXPECT_EQ("QEL_AUDIO=pulse is not alsa, silent or wav:FILE; the default output is used\n",
              text(diag));
    std::fclose(diag);
}

TEST(AudioOut, AlsaOnTheNullAndFileDevices)
{
    // Neither needs a sound card; "file" writes what the device receives.
    TempDir dir;
    const std::string raw = dir / "alsa.raw";
    const std::string device = "file:'" + raw + "',raw";
    const std::vector<float> a = frames(kWrite, 0.125f);
    uint32_t size = 0;
    {
        std::unique_ptr<AudioOut> out(AudioOut::alsa(device.c_str()));
        ASSERT_EQ(0, bringUp(out.get(), &size));
        EXPECT_GE(size, kWrite);
        uint32_t queued = 0;
        ASSERT_EQ(0, out->queued(&queued));
        EXPECT_LE(queued, size);
        EXPECT_EQ(0, out->write(a.data(), kWrite));
        EXPECT_EQ(0, out->stop());
        EXPECT_EQ(0, out->start());
    }
    Bytes f = readFile(raw);
    ASSERT_GE(f.size(), size_t(kWrite) * 8);
    EXPECT_EQ(0, std::memcmp(f.data() + f.size() - kWrite * 8, a.data(), kWrite * 8));

    std::unique_ptr<AudioOut> null(AudioOut::alsa("null"));
    EXPECT_EQ(0, bringUp(null.get(), &size));
    EXPECT_EQ(0, null->write(a.data(), kWrite));

    std::unique_ptr<AudioOut> none(AudioOut::alsa("qel_no_such_device"));
    EXPECT_LT(none->open(), 0);
}

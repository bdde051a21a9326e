// The engine with its thread: start-up failures and the calls after them,
// a tone captured to a WAVE file, starts and shut-downs in a row,
// suspending, and a device that stops taking frames.  These run under
// ThreadSanitizer too.

#include "audio_fixture.h"
#include "platform/audio_out.h"
#include "platform/osfile.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tromel;

namespace {

// What a fake device saw, shared with the test thread.
struct DeviceLog {
    std::atomic<int> writes{0};
    std::atomic<int> queries{0};        // of the frames queued
    std::atomic<int> stops{0};
    std::atomic<int> starts{0};
    std::atomic<int> deleted{0};
};

// A device that fails at one step of its start-up (0 open .. 4 start) with
// a given code, or, when stalled, never makes room for a write.
class FakeOut : public plat::AudioOut {
public:
    FakeOut(DeviceLog* log, int failAt = -1, int code = 0, bool stalled = false)
        : log_(log), failAt_(failAt), code_(code), stalled_(stalled) {}
    ~FakeOut() override { ++log_->deleted; }
    int open() override { return step(0); }
    int initialize(uint32_t) override { return step(1); }
    int bufferSize(uint32_t* f) override
    {
        *f = 4 * kCycle;
        return step(2);
    }
    int prefill() override { return step(3); }
    int start() override
    {
        ++log_->starts;
        return step(4);
    }
    int stop() override
    {
        ++log_->stops;
        return 0;
    }
    int queued(uint32_t* f) override
    {
        ++log_->queries;
        *f = stalled_ ? 4 * kCycle : 0;
        return 0;
    }
    int write(const float*, uint32_t) override
    {
        ++log_->writes;
        return 0;
    }

private:
    int step(int k) { return k == failAt_ ? code_ : 0; }
    DeviceLog* log_;
    int failAt_, code_;
    bool stalled_;
};

// Waits (polling, up to 10 s) for a condition the audio thread makes true.
bool eventually(const std::function<bool()>& cond)
{
    for (int i = 0; i < 1000; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

void sendFrames(int id, const Frames& f)
{
    float* p = static_cast<float*>(std::malloc(f.size() * sizeof(float)));
    std::memcpy(p, f.data(), f.size() * sizeof(float));
    tromel_sendBuffer(id, p, uint32_t(f.size() / 2), uint32_t(f.size() / 2));
}

} // namespace

TEST(TromelEngine, StartupFailuresGiveTheirTextAndLeaveTheEngineDown)
{
    const struct {
        int failAt, code, inject;
        const char* text;
    } cases[] = {
        {0, -2, 0, "GetDefaultAudioEndpoint failed"},
        {1, -22, 0, "AudioClient Initialize failed (0xffffffea)"},
        {2, -5, 0, "GetBufferSize failed (0xfffffffb)"},
        {3, -16, 0, "GetBuffer failed (0xfffffff0)"},
        {4, -77, 0, "AudioClient start failed (0xffffffb3)"},
        {-1, 0, 1, "No memory for arrays"},
        {-1, 0, 2, "Command port create failed"},
        {-1, 0, 3, "Signal port create failed"},
        {-1, 0, 4, "Voice thread create failed"},
    };
    TempDir dir;
    writeFile(dir / "a.ogg", toneOgg(1, 44100, 0.1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DeviceLog log;
        tromel_injectStartupFailure(c.inject);
        const char* r = tromel_startupWith(61, 8, 2, 4, new FakeOut(&log, c.failAt, c.code), true);
        tromel_injectStartupFailure(0);
        ASSERT_TRUE(r);
        EXPECT_STREQ(c.text, r);
        EXPECT_EQ(0, _audioUp);
        EXPECT_EQ(1, log.deleted.load());
        // Every call is a harmless no-op: no file is even opened.
        EXPECT_EQ(0, tromel_playStream(8, (dir / "a.ogg").c_str(), 0, 0, TROMEL_ONCE));
        tromel_playSource(0, 0, TROMEL_ONCE);
        tromel_control(0, 8, TROMEL_STOP);
        tromel_sendBuffer(0, static_cast<float*>(std::malloc(8)), 1, 1);
        EXPECT_EQ(0, tromel_suspend(1));
        tromel_shutdown();
    }
    // And the engine starts afterwards.
    DeviceLog log;
    ASSERT_EQ(nullptr, tromel_startupWith(61, 8, 2, 4, new FakeOut(&log), true));
    EXPECT_EQ(2, _audioUp);
    tromel_shutdown();
    EXPECT_EQ(1, log.deleted.load());
}

TEST(TromelEngine, CaptureHoldsTheToneAndACleanTail)
{
    TempDir dir;
    const std::string wav = dir / "capture.wav";
    ASSERT_EQ(0, plat::setEnv("QEL_AUDIO", ("wav:" + wav).c_str()));
    ASSERT_EQ(nullptr, tromel_startup(4, 2, 0, 0, "qel"));

    // One second of 440 Hz at amplitude 0.5, not starting at a zero.
    Frames tone(2 * 44100);
    for (size_t i = 0; i < 44100; ++i)
        tone[2 * i] = tone[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 440 * double(i) / 44100 + 0.5));
    sendFrames(0, tone);
    tromel_playSource(0, 0, TROMEL_ONCE | TROMEL_SIGNAL);
    TromelSignal s = {};
    tromel_waitSignal(&s);
    EXPECT_EQ(0, s.id);
    EXPECT_EQ(TROMEL_SIGNAL_ENDED, s.kind);
    tromel_shutdown();

    Bytes f = readFile(wav);
    ASSERT_GT(f.size(), 58u);
    ASSERT_EQ(0, std::memcmp(f.data() + 50, "data", 4));
    uint32_t bytes;
    std::memcpy(&bytes, f.data() + 54, 4);
    ASSERT_EQ(f.size() - 58, bytes);
    Frames out(bytes / 4);
    std::memcpy(out.data(), f.data() + 58, bytes);
    const size_t frames = out.size() / 2;
    EXPECT_EQ(0u, frames % kCycle);             // whole cycles only

    size_t first = 0;
    while (first < frames && out[2 * first] == 0)
        ++first;
    ASSERT_LE(first + 44100, frames);
    EXPECT_EQ(0u, first % kCycle);              // the play began with a cycle
    size_t last = frames;
    while (last > 0 && out[2 * (last - 1)] == 0)
        --last;
    EXPECT_EQ(44100u, last - first);            // the tone's frame count

    double sum = 0;
    int crossings = 0;
    for (size_t i = first; i < first + 44100; ++i) {
        sum += double(out[2 * i]) * out[2 * i] + double(out[2 * i + 1]) * out[2 * i + 1];
        if (i > first && (out[2 * i] < 0) != (out[2 * i - 2] < 0))
            ++crossings;
    }
    EXPECT_NEAR(0.5 / std::sqrt(2.0), std::sqrt(sum / (2 * 44100)), 0.002);
    EXPECT_NEAR(880, crossings, 2);
    EXPECT_EQ(tone, slice(out, first, 44100));  // and in fact unchanged
    EXPECT_GE(frames - last, size_t(kCycle - 44100 % kCycle));
    EXPECT_TRUE(silent(slice(out, last, frames - last)));
}

TEST(TromelEngine, TwoHundredStartsAndShutDownsLeakNothing)
{
    // Each run hands over a buffer and an open stream; some are shut down
    // while suspended.  The sanitizers' leak check runs at exit.
    TempDir dir;
    const std::string ogg = dir / "music.ogg";
    writeFile(ogg, toneOgg(2, 22050, 0.5));
    ASSERT_EQ(0, plat::setEnv("QEL_AUDIO", "silent"));
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(nullptr, tromel_startup(61, 8, 2, 1, "qel")) << i;
        sendFrames(0, constant(500, 0.1f, 0.1f));
        tromel_playSource(i % 8, 0, TROMEL_ONCE | TROMEL_SIGNAL);
        EXPECT_EQ(1, tromel_playStream(8 + i % 2, ogg.c_str(), 0, 0, TROMEL_LOOP));
        tromel_setParameter(0, 10, TROMEL_VOLUME, 0.5f);
        if (i % 3 == 0)
            tromel_suspend(1);
        tromel_shutdown();
    }
}

TEST(TromelEngine, SuspendStopsTheOutputAndResumeRestartsIt)
{
    DeviceLog log;
    ASSERT_EQ(nullptr, tromel_startupWith(4, 2, 0, 0, new FakeOut(&log), true));
    ASSERT_TRUE(eventually([&] { return log.writes > 2; }));
    tromel_suspend(1);
    ASSERT_TRUE(eventually([&] { return log.stops == 1; }));
    int writes = log.writes;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(writes, log.writes.load());      // no cycles while suspended
    tromel_suspend(0);
    EXPECT_TRUE(eventually([&] { return log.writes > writes; }));
    EXPECT_EQ(2, log.starts.load());           // at start-up and on resuming
    tromel_shutdown();
}

TEST(TromelEngine, CommandsGoThroughWhileTheDeviceTakesNothing)
{
    // The device never has room.  The thread takes commands while it waits
    // for room, so the caller is not held up: 600 commands (stop and start
    // reach the device) go through well before the thread would give up on
    // the device's room (250 ms), although the port holds only 32.
    DeviceLog log;
    ASSERT_EQ(nullptr, tromel_startupWith(4, 2, 0, 0, new FakeOut(&log, -1, 0, true), true));
    ASSERT_TRUE(eventually([&] { return log.queries > 0; }));     // waiting for room
    auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
        tromel_setParameter(0, 2, TROMEL_VOLUME, 0.5f);
        tromel_suspend(1);
        tromel_suspend(0);
    }
    auto took = std::chrono::steady_clock::now() - began;
    EXPECT_TRUE(eventually([&] { return log.stops == 200; }));
    tromel_shutdown();
    EXPECT_LT(took, std::chrono::milliseconds(250));
    EXPECT_EQ(0, log.writes.load());
}

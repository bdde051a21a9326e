// The mixer run one cycle at a time over fixed commands, its output
// compared sample by sample with what each play should give: gains,
// fades, pans, queues, end times, programs, freeing and signals.

#include "audio_fixture.h"

using namespace tromel;

namespace {

// Every frame of a cycle equals (left, right).
::testing::AssertionResult cycleIs(const Frames& c, float left, float right)
{
    for (size_t i = 0; i < c.size(); i += 2)
        if (c[i] != left || c[i + 1] != right)
            return ::testing::AssertionFailure()
                   << "frame " << i / 2 << " is (" << c[i] << ", " << c[i + 1] << "), not ("
                   << left << ", " << right << ")";
    return ::testing::AssertionSuccess();
}

std::vector<TromelSignal> signals()
{
    TromelSignal s[40];
    int n = tromel_pollSignals(s, 40);
    return std::vector<TromelSignal>(s, s + n);
}

} // namespace

TEST_F(MixerTest, SilenceWhenNothingPlays)
{
    EXPECT_TRUE(silent(cycle()));
    load(0, constant(100, 0.5f, 0.5f));
    tromel_playSource(0, 0, TROMEL_ONCE);
    EXPECT_FALSE(silent(cycle()));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(silent(cycle()));
    EXPECT_EQ(SOURCE_IDLE, _asource[0].state);
    EXPECT_EQ(5u * kCycle, _voice.clock);
}

TEST_F(MixerTest, BuffersOfASourcePlayInTurnAcrossCycles)
{
    // Buffers of 500, 1000 and 700 frames, the last given twice through
    // the fourth packed field (ids 0 to 2 only).
    const Frames a = ramp(500), b = constant(1000, 0.25f, -0.25f), c = ramp(700);
    load(0, a);
    load(1, b);
    load(2, c);
    tromel_playSource(1, 0u | (2u << 10) | (3u << 20) | (3u << 30), TROMEL_ONCE);
    Frames out = cycles(4);
    Frames expect = a;
    for (const Frames* f : {&b, &c, &c})
        expect.insert(expect.end(), f->begin(), f->end());
    expect.resize(out.size(), 0.0f);
    EXPECT_EQ(expect, out);
    EXPECT_EQ(SOURCE_IDLE, _asource[1].state);
}

TEST_F(MixerTest, ALoopingSourceRepeatsItsLastBuffer)
{
    const Frames a = ramp(300), b = constant(400, 0.1f, 0.2f);
    load(0, a);
    load(1, b);
    tromel_playSource(0, 0, TROMEL_LOOP);              // one buffer: it repeats
    tromel_playSource(2, 0u | (2u << 10), TROMEL_LOOP); // two: only the second repeats
    tromel_setParameter(2, 1, TROMEL_PAN, 1.0f);       // source 2 on the right only
    tromel_setParameter(0, 1, TROMEL_PAN, -1.0f);      // source 0 on the left only
    Frames out = cycles(3);
    for (uint32_t i = 0; i < 3 * kCycle; ++i) {
        ASSERT_EQ(a[2 * (i % 300)], out[2 * i]) << i;
        float right = i < 300 ? a[2 * i + 1] : b[1];
        ASSERT_EQ(right, out[2 * i + 1]) << i;
    }
    tromel_control(0, 3, TROMEL_STOP);
    EXPECT_TRUE(silent(cycle()));
    // A stopped source keeps its place: started again, it goes on.
    tromel_control(0, 1, TROMEL_START);
    Frames next = cycle();
    EXPECT_EQ(a[2 * ((3 * kCycle) % 300)], next[0]);
}

TEST_F(MixerTest, PanGainsOnEachSide)
{
    const struct {
        float pan, left, right;
    } cases[] = {{-1.0f, 1.0f, 0.0f}, {-0.5f, 1.0f, 0.5f}, {0.0f, 1.0f, 1.0f},
                 {0.5f, 0.5f, 1.0f}, {1.0f, 0.0f, 1.0f}};
    load(0, constant(10 * kCycle, 0.25f, 0.5f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        tromel_setParameter(0, 1, TROMEL_VOLUME, 0.8f);
        tromel_setParameter(0, 1, TROMEL_PAN, c.pan);
        tromel_playSource(0, 0, TROMEL_ONCE);
        EXPECT_TRUE(cycleIs(cycle(), 0.8f * c.left * 0.25f, 0.8f * c.right * 0.5f));
    }
}

TEST_F(MixerTest, SumsOfManyVoicesAndInaudibleOnesLeftOut)
{
    // Sources 0-3 and a fifth input impossible to hear: the sum is the
    // four audible ones (grouped four, then two and one, by the mixer).
    const float values[4] = {0.125f, 0.25f, 0.0625f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        load(i, constant(kCycle, values[i], -values[i]));
        tromel_setParameter(i, 1, TROMEL_VOLUME, 0.5f);
        tromel_playSource(i, uint32_t(i), TROMEL_ONCE);
    }
    tromel_setParameter(3, 1, TROMEL_VOLUME, 0.0005f);     // inaudible
    float sum = 0.5f * (0.125f + 0.25f + 0.0625f);
    EXPECT_TRUE(cycleIs(cycle(), sum, -sum));

    // The mixing routine by itself, over counts that take every grouping.
    const uint32_t n = 64;
    std::vector<Frames> in(9, Frames(n));
    std::vector<const float*> ptr;
    std::vector<float> l, r;
    for (int i = 0; i < 9; ++i) {
        for (uint32_t k = 0; k < n; ++k)
            in[size_t(i)][k] = float(k + 1) * float(1 << i) / 1024.0f;
        ptr.push_back(in[size_t(i)].data());
        l.push_back(i == 4 ? 0.0f : 0.25f * float(i + 1));
        r.push_back(i == 4 ? 0.001f : 0.5f);
    }
    for (int count = 0; count <= 9; ++count) {
        SCOPED_TRACE(count);
        Frames out(n, 99.0f);
        tromel_mixBuffers(out.data(), ptr.data(), l.data(), r.data(), count, n);
        for (uint32_t k = 0; k < n; ++k) {
            double expect = 0;
            for (int i = 0; i < count; ++i)
                if (i != 4)
                    expect += double(k % 2 ? r[size_t(i)] : l[size_t(i)]) * in[size_t(i)][k];
            ASSERT_NEAR(expect, out[k], 1e-5 * (1 + std::fabs(expect))) << k;
        }
    }
}

TEST_F(MixerTest, FadeInRisesEachCycleAndEndsAtTheVolume)
{
    // volume 0.75 over a fade period of 1 s: 0.75 / 48 = 1/64 a cycle,
    // exact in binary, so the fade reaches the volume in cycle 48.
    load(0, constant(120 * kCycle, 1.0f, 1.0f));
    tromel_setParameter(0, 1, TROMEL_VOLUME, 0.75f);
    tromel_setParameter(0, 1, TROMEL_FADE_PERIOD, 1.0f);
    tromel_playSource(0, 0, TROMEL_ONCE | TROMEL_FADE_IN | TROMEL_SIGNAL);
    for (int k = 1; k <= 50; ++k) {
        float g = k <= 48 ? float(k) / 64 : 0.75f;
        ASSERT_TRUE(cycleIs(cycle(), g, g)) << "cycle " << k;
    }
    EXPECT_EQ(0.0f, _asource[0].fadeDelta);

    // A fade-out from there: silence in cycle 48, then the source plays on
    // silently; the signal comes once, when it is silent.
    tromel_control(0, 1, TROMEL_FADE);
    for (int k = 1; k <= 50; ++k) {
        float g = k < 48 ? 0.75f - float(k) / 64 : 0.0f;
        ASSERT_TRUE(cycleIs(cycle(), g, g)) << "cycle " << k;
        if (k == 47) {
            EXPECT_TRUE(signals().empty());
        }
        if (k == 48) {
            std::vector<TromelSignal> s = signals();
            ASSERT_EQ(1u, s.size());
            EXPECT_EQ(0, s[0].id);
            EXPECT_EQ(TROMEL_SIGNAL_ENDED, s[0].kind);
        }
    }
    EXPECT_EQ(SOURCE_PLAYING, _asource[0].state);
    EXPECT_TRUE(signals().empty());
}

TEST_F(MixerTest, FadeOutAtTheEndStartsOneFadePeriodBeforeIt)
{
    // 3.5 s with a fade period of 1.5 s: the fade begins after 88200
    // frames, at the end of cycle 97 (the first to reach it); 3.0 s is not
    // longer than two fade periods and does not fade.
    load(0, constant(154350, 0.5f, 0.5f));
    load(1, constant(132300, 0.5f, 0.5f));
    tromel_playSource(0, 0, TROMEL_ONCE | TROMEL_FADE_OUT);
    tromel_playSource(1, 1, TROMEL_ONCE | TROMEL_FADE_OUT);
    tromel_setParameter(1, 1, TROMEL_PAN, 1.0f);       // source 1 on the right only
    tromel_setParameter(0, 1, TROMEL_PAN, -1.0f);
    float step = 1.0f / 48 / 1.5f;
    for (int k = 1; k <= 140; ++k) {
        Frames c = cycle();
        SCOPED_TRACE(k);
        const float left = k <= 97 ? 0.5f : 0.5f * (1 - float(k - 97) * step);
        ASSERT_NEAR(left, c[0], 1e-6);
        ASSERT_EQ(0.5f, c[1]);
    }
}

TEST_F(MixerTest, EndTimeStopsInTheRoundThatReachesIt)
{
    // 0.5 s = 22050 frames: cycle 25 is the first to reach it and plays
    // whole; the count of 5 sets the first id only.
    load(0, constant(2 * 44100, 0.5f, 0.5f));
    tromel_setParameter(0, 5, TROMEL_END_TIME, 0.5f);
    tromel_playSource(0, 0, TROMEL_ONCE);
    tromel_playSource(1, 0, TROMEL_ONCE);
    tromel_setParameter(1, 1, TROMEL_PAN, 1.0f);
    tromel_setParameter(0, 1, TROMEL_PAN, -1.0f);
    for (int round = 0; round < 2; ++round) {
        for (int k = 1; k <= 30; ++k) {
            Frames c = cycle();
            ASSERT_TRUE(cycleIs(c, k <= 25 ? 0.5f : 0.0f, 0.5f)) << "cycle " << k;
        }
        // Played again without a new end time: the old one holds.
        tromel_playSource(0, 0, TROMEL_ONCE);
        tromel_playSource(1, 0, TROMEL_ONCE);
    }
    // 0.01 s or less means no end time.
    tromel_setParameter(0, 1, TROMEL_END_TIME, 0.01f);
    tromel_playSource(0, 0, TROMEL_ONCE);
    for (int k = 1; k <= 30; ++k)
        ASSERT_EQ(0.5f, cycle()[0]) << k;
}

TEST_F(MixerTest, FreeingOrReloadingAPlayingBufferStopsItsSource)
{
    load(0, constant(10 * kCycle, 0.5f, 0.5f));
    load(1, constant(10 * kCycle, 0.25f, 0.25f));
    tromel_playSource(0, 0, TROMEL_LOOP);
    tromel_playSource(1, 1, TROMEL_LOOP);
    EXPECT_TRUE(cycleIs(cycle(), 0.75f, 0.75f));
    tromel_freeBuffers(0, 1);
    EXPECT_TRUE(cycleIs(cycle(), 0.25f, 0.25f));
    EXPECT_EQ(SOURCE_IDLE, _asource[0].state);
    EXPECT_EQ(kNoCurrent, _asource[0].current);
    // A new sound into the buffer of a playing source: it stops too, and
    // never plays frames that the new sound does not have.
    load(1, constant(10, 1.0f, 1.0f));
    EXPECT_TRUE(silent(cycle()));
    EXPECT_EQ(SOURCE_IDLE, _asource[1].state);
}

TEST_F(MixerTest, SoundsWithoutFramesEndAtOnceEvenLooping)
{
    float* empty = static_cast<float*>(std::malloc(80));
    tromel_sendBuffer(2, empty, 10, 0);        // memory, but no frames
    tromel_playSource(0, 2, TROMEL_LOOP | TROMEL_SIGNAL);
    tromel_playSource(1, 3, TROMEL_LOOP | TROMEL_SIGNAL);  // never loaded
    EXPECT_TRUE(silent(cycle()));
    EXPECT_EQ(SOURCE_IDLE, _asource[0].state);
    EXPECT_EQ(SOURCE_IDLE, _asource[1].state);
    EXPECT_EQ(2u, signals().size());
}

TEST_F(MixerTest, PreparedSourcesWaitForAStart)
{
    load(0, constant(kCycle * 4, 0.5f, 0.5f));
    tromel_playSource(0, 0, 0);
    EXPECT_TRUE(silent(cycle()));
    EXPECT_EQ(SOURCE_STOPPED, _asource[0].state);
    tromel_control(0, 4, TROMEL_RESUME);        // only source 0 has a buffer
    EXPECT_TRUE(cycleIs(cycle(), 0.5f, 0.5f));
    EXPECT_EQ(SOURCE_IDLE, _asource[1].state);
}

TEST_F(MixerTest, ProgramSetsTheVolumeOfItsSelectedSource)
{
    load(0, constant(4 * kCycle, 1.0f, 1.0f));
    const uint8_t prog[] = {2, 3, 7, 128, 0};
    tromel_program(0, prog, 5);
    tromel_playSource(3, 0, TROMEL_ONCE);
    EXPECT_TRUE(cycleIs(cycle(), 128 / 255.0f, 128 / 255.0f));
    EXPECT_EQ(0, _pexec[0].running);
    EXPECT_EQ(0, _pexec[0].length);
}

TEST_F(MixerTest, ProgramWaitsAndSpansMessages)
{
    // Select source 1, play buffer 0 once, wait half a second, nine
    // no-ops (the program is 20 bytes, sent as two messages), volume
    // 64/255, signal, end.  The wait ends at clock 22050: cycle 26 starts
    // at 22950, the first start at or past it.
    load(0, constant(40 * kCycle, 1.0f, 1.0f));
    const uint8_t prog[] = {2, 1, 4, 0, 1, 1, 5, 16, 16, 16, 16, 16, 16, 16, 16, 16, 7, 64, 15, 0};
    tromel_program(1, prog, int(sizeof prog));
    for (int k = 1; k <= 30; ++k) {
        float g = k < 26 ? 1.0f : 64 / 255.0f;
        ASSERT_TRUE(cycleIs(cycle(), g, g)) << "cycle " << k;
        std::vector<TromelSignal> s = signals();
        ASSERT_EQ(k == 26 ? 1u : 0u, s.size()) << k;
        if (k == 26) {
            EXPECT_EQ(1, s[0].id);
            EXPECT_EQ(TROMEL_SIGNAL_PROGRAM, s[0].kind);
        }
    }
}

TEST_F(MixerTest, ProgramOpcodesOnSourcesAndStreams)
{
    load(0, constant(100 * kCycle, 1.0f, 1.0f));
    load(1, constant(100 * kCycle, 0.5f, 0.5f));
    // Source 2: loop, pan -1 (byte 0x81 = -127), fade period 0.4 s, end
    // time 0.2 s; then a source opcode with stream 4 selected (its
    // operands still taken), then id 40 (nothing), then an append.
    const uint8_t prog[] = {2, 2, 4, 0, 2, 8, 0x81, 9, 4, 10, 2, 12, 11,
                            2, 4, 3, 1, 7, 10, 2, 40, 7, 10, 14,
                            2, 2, 3, 1, 0};
    tromel_program(0, prog, int(sizeof prog));
    cycle();
    const AudioSource& s = _asource[2];
    EXPECT_EQ(-1.0f, s.pan);
    EXPECT_FLOAT_EQ(0.4f, s.fadePeriod);
    EXPECT_EQ(2u * 4410, s.endFrames);
    EXPECT_EQ(TROMEL_LOOP, s.mode & 3);            // 12 cleared it, 11 set loop
    EXPECT_FLOAT_EQ(10 / 255.0f, _stream[0].volume);
    EXPECT_EQ(2, s.queued);                        // buffer 1 appended
    EXPECT_EQ(&_abuffer[1], s.queue[1]);
    EXPECT_EQ(SOURCE_PLAYING, s.state);

    // Fade in (13) and out (14) on source 2, and an end time of 0: none.
    const float step = 1.0f / 48 / 0.4f;
    const uint8_t fades[] = {2, 2, 13, 10, 0, 0};
    tromel_program(0, fades, int(sizeof fades));
    cycles(5);
    EXPECT_FLOAT_EQ(5 * step, s.gain);
    EXPECT_EQ(kNever, s.endFrames);
    const uint8_t out[] = {2, 2, 14, 0};
    tromel_program(0, out, int(sizeof out));
    cycle();
    EXPECT_FLOAT_EQ(4 * step, s.gain);
    EXPECT_FLOAT_EQ(-step, s.fadeDelta);
}

TEST_F(MixerTest, BadProgramsEndWithADiagnostic)
{
    const uint8_t invalid[] = {2, 1, 17, 7, 255, 0};
    tromel_program(0, invalid, int(sizeof invalid));
    cycle();
    EXPECT_EQ(0, _pexec[0].running);
    EXPECT_EQ(1.0f, _asource[1].volume);           // nothing after the bad opcode ran

    // Appending past 64 bytes: the append is dropped and the program stops.
    uint8_t m[20] = {CMD_PROGRAM_LOAD, 17, 1};
    for (int i = 0; i < 4; ++i) {
        tromel_execute(m);
        m[0] = CMD_PROGRAM_APPEND;
    }
    EXPECT_EQ(64 - 64 % 17, _pexec[1].length);
    m[0] = CMD_PROGRAM_APPEND_RUN;
    tromel_execute(m);
    EXPECT_EQ(0, _pexec[1].running);
    EXPECT_EQ(51, _pexec[1].length);

    // A program whose last opcode lacks an operand ends there: opcode 4
    // (play) with its buffer but not its mode.
    load(0, constant(kCycle, 0.5f, 0.5f));
    uint8_t cut[20] = {CMD_PROGRAM_RUN, 2, 1, 4, 0};
    tromel_execute(cut);
    EXPECT_TRUE(silent(cycle()));
    EXPECT_EQ(0, _pexec[1].running);
    EXPECT_EQ(SOURCE_IDLE, _asource[0].state);
    EXPECT_EQ("Invalid opcode 11\nProgram buffer overflow\nProgram buffer overflow\n",
              diagnostics());
}

TEST_F(MixerTest, CommandsNamingNothingChangeNothing)
{
    // Messages as a careless sender might build them: ids past every
    // limit, a packed buffer id past the buffers, an executor that does
    // not exist, a code above 19.
    load(0, constant(kCycle, 0.5f, 0.5f));
    const uint8_t bad[][20] = {
        {CMD_PLAY_SOURCE, 4, 1, 0, 0, 0, 0, 0},        // a stream id
        {CMD_PLAY_SOURCE, 200, 1, 0, 0, 0, 0, 0},
        {CMD_PLAY_SOURCE, 0, 1, 0, 0xff, 0x03, 0, 0},  // buffer 1023
        {CMD_PLAY_PART, 1, 1, 0},                      // a source id
        {CMD_PLAY_PART, 9, 1, 0},
        {CMD_START, 5, 200, 0},
        {CMD_VOLUME, 250, 10, 0, 0, 0, 0x80, 0x3f},
        {CMD_END_TIME, 6, 1, 0, 0, 0, 0x80, 0x3f},
        {CMD_FREE_BUFFERS, 200, 100, 0},
        {CMD_BUFFER_LOADED, 100, 0},
        {CMD_PROGRAM_RUN, 1, 9, 0},
        {CMD_PROGRAM_RUN, 18, 0, 0},
        {20, 0, 1, 0},
    };
    for (const auto& m : bad)
        EXPECT_EQ(1, tromel_execute(m));
    EXPECT_TRUE(silent(cycle()));
    EXPECT_EQ(1.0f, _stream[1].volume);
    EXPECT_EQ(kNever, _stream[1].endFrames);
    EXPECT_EQ(0, _pexec[0].length);
    // A 10-bit buffer id of the second field past the buffers ends the list.
    tromel_playSource(0, 0u | (600u << 10), TROMEL_ONCE);
    cycle();
    EXPECT_EQ(1, _asource[0].queued);
}

TEST_F(MixerTest, SignalsNeverHoldTheMixerWhenNobodyReadsThem)
{
    // 40 sounds that each signal their end, never read: the port keeps 32
    // and the mixer goes on.
    load(0, constant(10, 0.5f, 0.5f));
    for (int i = 0; i < 40; ++i) {
        tromel_playSource(i % kSources, 0, TROMEL_ONCE | TROMEL_SIGNAL);
        cycle();
    }
    EXPECT_EQ(32u, signals().size());
    EXPECT_EQ(40u * kCycle, _voice.clock);
}

TEST_F(MixerTest, SuspendAndResumeKeepTheSounds)
{
    load(0, constant(4 * kCycle, 0.5f, 0.5f));
    tromel_playSource(0, 0, TROMEL_ONCE);
    tromel_suspend(1);
    tromel_runCommands();
    EXPECT_EQ(-1, _voice.wait);
    tromel_suspend(0);
    tromel_runCommands();
    EXPECT_EQ(kCommandWaitMs, _voice.wait);
    EXPECT_TRUE(cycleIs(cycle(), 0.5f, 0.5f));
}

TEST(TromelRecords, ProcessedBuffersAndReserve)
{
    AudioBuffer b[3] = {};
    AudioSource s = {};
    s.current = kNoCurrent;
    EXPECT_EQ(nullptr, tromel_processedBuffer(&s));
    s.queue[0] = &b[0];
    s.queue[1] = &b[1];
    s.queue[2] = &b[2];
    s.queued = 3;
    s.tail = 3;
    s.head = 0;
    s.current = 2;                  // slots 0 and 1 have been played
    EXPECT_EQ(&b[0], tromel_processedBuffer(&s));
    EXPECT_EQ(&b[1], tromel_processedBuffer(&s));
    EXPECT_EQ(nullptr, tromel_processedBuffer(&s));
    EXPECT_EQ(1, s.queued);

    const std::pair<int, int> sizes[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {-1, 0}};
    for (const auto& fs : sizes)
        EXPECT_EQ(fs.second, tromel_formatSize(fs.first)) << fs.first;
    AudioBuffer r = {};
    r.format = 1;
    r.channels = 2;
    ASSERT_EQ(1, tromel_reserve(&r, 1000));
    EXPECT_EQ(1000u, r.capacity);
    std::memset(r.samples, 0xab, 1000 * 2 * 2);      // 16-bit stereo
    ASSERT_EQ(1, tromel_reserve(&r, 10));            // never shrinks
    EXPECT_EQ(1000u, r.capacity);
    std::free(r.samples);
}

// The caller's side of the engine: the exact bytes of every command it
// sends, program splitting, the limits and the checks of ids and counts,
// and an engine that is down.  The commands are taken out of the command
// port before the mixer sees them.

#include "audio_fixture.h"

#include <array>

namespace {

using Msg = std::array<uint8_t, 20>;

// Little-endian helpers for the expected messages.
void le16(Msg& m, int at, uint32_t v)
{
    // The casts keep only the low byte of each shift, so 300 (0x012C) at offset 2 gives m[2] =
    // 0x2C and m[3] = 0x01. Bytes are stored one at a time, which makes the result the same on a
    // host of any byte order and lets a field begin at an odd offset.
    m[size_t(at)] = uint8_t(v);
    m[size_t(at) + 1] = uint8_t(v >> 8);
}
void le32(Msg& m, int at, uint32_t v)
{
    le16(m, at, v & 0xffff);
    le16(m, at + 2, v >> 16);
}
void le64(Msg& m, int at, uint64_t v)
{
    le32(m, at, uint32_t(v));
    le32(m, at + 4, uint32_t(v >> 32));
}
// The argument's type picks the overload: 0.7f gives 32 bits for le32, while a literal without the
// f would be a double and give 64 bits, of which le32 would keep the wrong half. Copying with
// memcpy reads the bits without breaking the aliasing rules.
uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
uint64_t bitsOf(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}
// Bytes not set later stay zero. The tests compare all 20 bytes, so an expected message also
// demands zeros wherever the command has no field.
Msg msg(uint8_t code, uint8_t id)
{
    Msg m{};
    m[0] = code;
    m[1] = id;
    return m;
}

// The engine up without its thread: 256 buffers, sources 0-7, streams 8-9,
// four program executors.
class Commands : public ::testing::Test {
protected:
    // With no mixer thread, nothing else takes messages from the command port, so a test finds
    // exactly what its calls queued. Eight sources and two streams make 9 the last valid id.
    void SetUp() override
    {
        ASSERT_EQ(nullptr, tromel_startupWith(256, 8, 2, 4, nullptr, false));
        diag_ = std::tmpfile();
        tromel_setErrorStream(diag_);
    }
    void TearDown() override
    {
        tromel_shutdown();
        std::fclose(diag_);
    }
    // Every message sent since the last call, taken out of the port.
    std::vector<Msg> sent()
    {
        // A pop on an empty port would wait, so the count is checked before each one. That is
        // enough because the test's thread is the only one popping here.
        std::vector<Msg> out;
        while (tmsg_used(tromel::_voice.commands) > 0) {
            Msg m;
            tmsg_pop(tromel::_voice.commands, m.data());
            out.push_back(m);
        }
        return out;
    }
    FILE* diag_ = nullptr;
};

} // namespace

TEST_F(Commands, EachCallsMessageBytes)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        Msg expect;
    };
    // The message is taken by value, so the lambda patches a copy and the finished message can be
    // written inside the table as one expression.
    auto with = [](Msg m, const std::function<void(Msg&)>& f) {
        f(m);
        return m;
    };
    // Counts are cut before they are sent: end time on 5 ids from 7 carries 10 - 7 = 3, and
    // freeing 10 buffers from 250 carries 256 - 250 = 6. The packed play word has bits set at both
    // ends, so losing part of the 32 bits would show. The two doubles of a stream part fill bytes
    // 4 to 19, right up to the message's end. For a program, byte 1 is the length and byte 2 the
    // executor.
    const Case cases[] = {
        {"suspend", [] { tromel_suspend(1); }, msg(1, 0)},
        {"resume output", [] { tromel_suspend(0); }, msg(2, 0)},
        {"start", [] { tromel_control(2, 3, TROMEL_START); },
         with(msg(12, 2), [](Msg& m) { le16(m, 2, 3); })},
        {"stop", [] { tromel_control(0, 8, TROMEL_STOP); },
         with(msg(13, 0), [](Msg& m) { le16(m, 2, 8); })},
        {"resume", [] { tromel_control(9, 1, TROMEL_RESUME); },
         with(msg(14, 9), [](Msg& m) { le16(m, 2, 1); })},
        {"fade out", [] { tromel_control(9, 1, TROMEL_FADE); },
         with(msg(15, 9), [](Msg& m) { le16(m, 2, 1); })},
        {"volume", [] { tromel_setParameter(0, 9, TROMEL_VOLUME, 0.7f); },
         with(msg(16, 0), [](Msg& m) { le16(m, 2, 9); le32(m, 4, bitsOf(0.7f)); })},
        {"pan", [] { tromel_setParameter(3, 1, TROMEL_PAN, -0.5f); },
         with(msg(17, 3), [](Msg& m) { le16(m, 2, 1); le32(m, 4, bitsOf(-0.5f)); })},
        {"fade period", [] { tromel_setParameter(9, 1, TROMEL_FADE_PERIOD, 2.5f); },
         with(msg(18, 9), [](Msg& m) { le16(m, 2, 1); le32(m, 4, bitsOf(2.5f)); })},
        {"end time, count carried but unused", [] { tromel_setParameter(7, 5, TROMEL_END_TIME, 0.5f); },
         with(msg(19, 7), [](Msg& m) { le16(m, 2, 3); le32(m, 4, bitsOf(0.5f)); })},
        {"free buffers", [] { tromel_freeBuffers(10, 20); },
         with(msg(8, 10), [](Msg& m) { le16(m, 2, 20); })},
        {"free buffers clamped to the limit", [] { tromel_freeBuffers(250, 10); },
         with(msg(8, 250), [](Msg& m) { le16(m, 2, 6); })},
        {"play source", [] { tromel_playSource(7, 60, TROMEL_ONCE); },
         with(msg(9, 7), [](Msg& m) { le16(m, 2, 1); le32(m, 4, 60); })},
        {"play source, packed ids and all mode bits",
         [] { tromel_playSource(3, 5u | (7u << 10) | (1u << 20) | (3u << 30), 0x73); },
         with(msg(9, 3), [](Msg& m) { le16(m, 2, 0x73); le32(m, 4, 5u | (7u << 10) | (1u << 20) | (3u << 30)); })},
        {"play part", [] { tromel_playStreamPart(8, 12.25, 1.5, TROMEL_ONCE); },
         with(msg(11, 8), [](Msg& m) { le16(m, 2, 1); le64(m, 4, bitsOf(12.25)); le64(m, 12, bitsOf(1.5)); })},
        {"program of one byte", [] { const uint8_t p[] = {0}; tromel_program(3, p, 1); },
         with(msg(3, 1), [](Msg& m) { m[2] = 3; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        std::vector<Msg> got = sent();
        // Exactly one message is required, and the fatal form of the check keeps got[0] from being
        // read when nothing was sent.
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(c.expect, got[0]);
    }
}

TEST_F(Commands, BufferAndStreamHandOverTheirMemoryAndFile)
{
    // 100 frames of two 4-byte floats. The memory comes from malloc because the call hands it over
    // to the engine, which releases it with free.
    float* samples = static_cast<float*>(std::malloc(100 * 8));
    tromel_sendBuffer(5, samples, 100, 90);
    std::vector<Msg> got = sent();
    ASSERT_EQ(1u, got.size());
    Msg expect = msg(7, 5);
    // The pointer travels as a number in bytes 2 to 9, followed by the two frame counts at 10 and
    // 14. Bytes 18 and 19 stay zero.
    le64(expect, 2, uint64_t(uintptr_t(samples)));
    le32(expect, 10, 100);
    le32(expect, 14, 90);
    EXPECT_EQ(expect, got[0]);
    std::free(samples);         // taken out before the mixer could own it

    TempDir dir;
    writeFile(dir / "music.pak", std::string("data"));
    EXPECT_EQ(1, tromel_playStream(9, (dir / "music.pak").c_str(), 300, 4000, TROMEL_LOOP));
    got = sent();
    ASSERT_EQ(1u, got.size());
    FILE* file;
    // The open file also travels as a number, in bytes 4 to 11. It cannot be known beforehand, so
    // it is rebuilt from the message, lowest byte first, and then used both as a FILE pointer and
    // in the expected message.
    uint64_t handle = 0;
    for (int i = 0; i < 8; ++i)
        handle |= uint64_t(got[0][size_t(4 + i)]) << (8 * i);
    file = reinterpret_cast<FILE*>(uintptr_t(handle));
    ASSERT_TRUE(file);
    char c = 0;
    // Reading 'd', the first byte of a four-byte file, also shows that the caller's side has not
    // moved to offset 300; that number is only carried in the message.
    EXPECT_EQ(1u, std::fread(&c, 1, 1, file));     // open for reading
    EXPECT_EQ('d', c);
    // Taking the message out left this test as the file's owner, so it closes it. Only the number
    // in handle is used after this.
    std::fclose(file);
    expect = msg(10, 9);
    le16(expect, 2, TROMEL_LOOP);
    le64(expect, 4, handle);
    le32(expect, 12, 300);
    le32(expect, 16, 4000);
    EXPECT_EQ(expect, got[0]);

    // A file that cannot be opened: a diagnostic, nothing sent.
    EXPECT_EQ(0, tromel_playStream(9, (dir / "missing.pak").c_str(), 0, 0, TROMEL_LOOP));
    EXPECT_TRUE(sent().empty());
    // The same stream was just written by the engine and is now read, so it must be flushed and
    // repositioned in between.
    std::fflush(diag_);
    std::rewind(diag_);
    char line[512] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, diag_));
    EXPECT_EQ("Tromel playStream cannot open \"" + (dir / "missing.pak") + "\"\n", std::string(line));
}

TEST_F(Commands, ProgramsAreSplitIntoMessagesOf17Bytes)
{
    // One byte more than the longest program accepted, for the case that is refused.
    uint8_t prog[65];
    for (int i = 0; i < 65; ++i)
        prog[i] = uint8_t(16);          // the opcode that does nothing
    // Three header bytes leave 17 of the 20 for program bytes. Code 3 is a program that fits in
    // one message; longer ones open with 6, continue with 5 and close with 4. So 35 bytes go as 17
    // + 17 + 1, and 64 as 17 + 17 + 17 + 13. At 65 nothing is sent.
    struct Case {
        int length;
        std::vector<std::pair<uint8_t, int>> parts;     // code, bytes
    } const cases[] = {
        {17, {{3, 17}}},
        {18, {{6, 17}, {4, 1}}},
        {34, {{6, 17}, {4, 17}}},
        {35, {{6, 17}, {5, 17}, {4, 1}}},
        {64, {{6, 17}, {5, 17}, {5, 17}, {4, 13}}},
        {65, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The last byte is 0 because a program must end in it; even the 65-byte one does, so only
        // its length can be the reason for refusal. The others alternate 16 and 17, and as a piece
        // has an odd length, the second starts with 17 where the first started with 16: sending
        // the same piece twice would be noticed.
        for (int i = 0; i < c.length; ++i)
            prog[i] = uint8_t(i + 1 == c.length ? 0 : 16 + i % 2);
        tromel_program(2, prog, c.length);
        std::vector<Msg> got = sent();
        ASSERT_EQ(c.parts.size(), got.size());
        int at = 0;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(c.parts[k].first, got[k][0]);
            EXPECT_EQ(c.parts[k].second, got[k][1]);
            EXPECT_EQ(2, got[k][2]);
            // The header was checked just above, so it is copied from the message itself. The rest
            // is program bytes and then zeros: for length 18 the second message holds one program
            // byte and 16 zeros.
            Msg expect{};
            std::memcpy(expect.data(), got[k].data(), 3);
            std::memcpy(expect.data() + 3, prog + at, size_t(c.parts[k].second));
            EXPECT_EQ(expect, got[k]);
            at += c.parts[k].second;
        }
    }
}

// Each call has one thing wrong with it, and the values sit just past a limit where they can: id
// 10 after 9, executor 4 after 3, buffer 256 after 255. Ids such as 256 and 300 would not fit the
// message's single id byte; cut to it they would name 0 and 44. /dev/null can be opened, so those
// refusals come from the id and not from the file.
TEST_F(Commands, CallsNamingNothingSendNothing)
{
    const uint8_t endsOpen[] = {2, 3};
    const uint8_t ok[] = {0};
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"control past the last id", [] { tromel_control(10, 1, TROMEL_START); }},
        {"control with a negative id", [] { tromel_control(-1, 2, TROMEL_START); }},
        {"control with count 0", [] { tromel_control(0, 0, TROMEL_STOP); }},
        {"control op 4", [] { tromel_control(0, 1, 4); }},
        {"parameter 4", [] { tromel_setParameter(0, 1, 4, 1.0f); }},
        {"parameter past the last id", [] { tromel_setParameter(10, 1, TROMEL_VOLUME, 1.0f); }},
        {"end time past the last id", [] { tromel_setParameter(10, 1, TROMEL_END_TIME, 1.0f); }},
        {"free no buffers", [] { tromel_freeBuffers(3, 0); }},
        {"free past the buffers", [] { tromel_freeBuffers(256, 1); }},
        {"play on a stream id", [] { tromel_playSource(8, 0, TROMEL_ONCE); }},
        {"play on id 300", [] { tromel_playSource(300, 0, TROMEL_ONCE); }},
        {"a part of a source", [] { tromel_playStreamPart(7, 0, 1, TROMEL_ONCE); }},
        {"a part past the streams", [] { tromel_playStreamPart(10, 0, 1, TROMEL_ONCE); }},
        {"a stream on a source id", [] { tromel_playStream(3, "/dev/null", 0, 0, TROMEL_ONCE); }},
        {"a program not ending in 0", [&] { tromel_program(0, endsOpen, 2); }},
        {"a program of no bytes", [&] { tromel_program(0, ok, 0); }},
        {"a program for executor 4", [&] { tromel_program(4, ok, 1); }},
        {"a buffer past the limit", [] { tromel_sendBuffer(256, static_cast<float*>(std::malloc(8)), 1, 1); }},
        {"a load past the limit", [] { EXPECT_EQ(0, tromel_loadBuffer(256, "/dev/null", 0, 0)); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.first);
        c.second();
        // Emptying the port here also keeps a message sent by mistake from failing the cases after
        // it.
        EXPECT_TRUE(sent().empty());
    }
}

// A range that starts at a valid id is shortened, not refused. Sources and streams share one run
// of ids, so the first range covers sources 6 and 7 and goes on into streams 8 and 9.
TEST_F(Commands, RangesAreCutAtTheLastId)
{
    tromel_control(6, 10, TROMEL_STOP);
    tromel_setParameter(8, 100, TROMEL_VOLUME, 0.5f);
    std::vector<Msg> got = sent();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(13, got[0][0]);
    EXPECT_EQ(6, got[0][1]);
    EXPECT_EQ(4, got[0][2]);            // ids 6 to 9
    EXPECT_EQ(2, got[1][2]);            // ids 8 and 9
}

TEST(TromelLimits, AreClampedToZeroAndTheirMaxima)
{
    // The four numbers are buffers, sources, streams and program executors, in the order start-up
    // takes them.
    struct Case {
        int in[4];
        int out[4];
    } const cases[] = {
        {{300, 40, 8, 20}, {256, 32, 6, 16}},
        {{-1, -5, -2, -3}, {0, 0, 0, 0}},
        {{61, 8, 2, 0}, {61, 8, 2, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(nullptr, tromel_startupWith(c.in[0], c.in[1], c.in[2], c.in[3], nullptr, false));
        EXPECT_EQ(c.out[0], tromel::_bufferLimit);
        EXPECT_EQ(c.out[1], tromel::_sourceLimit);
        EXPECT_EQ(c.out[2], tromel::_streamLimit);
        EXPECT_EQ(c.out[3], tromel::_pexecLimit);
        EXPECT_EQ(c.out[3] == 0, tromel::_pexec == nullptr);
        // The last of each kind exists and has its own id.
        if (c.out[2] > 0) {
            // Stream ids follow on from the source ids: with 32 sources and 6 streams, the last
            // stream has id 32 + 6 - 1 = 37.
            EXPECT_EQ(uint32_t(c.out[1] + c.out[2] - 1), tromel::_stream[c.out[2] - 1].id);
        }
        tromel_mixCycle();              // with nothing at all, still a cycle
        tromel_shutdown();
    }
}

TEST(TromelDown, EveryCallReturnsAtOnceAndNothingIsQueued)
{
    // The engine is started first so that the checks below see what a shut-down leaves behind, and
    // not merely the state before any start.
    ASSERT_EQ(nullptr, tromel_startupWith(8, 8, 2, 2, nullptr, false));
    tromel_shutdown();
    EXPECT_EQ(0, tromel::_audioUp);
    EXPECT_EQ(nullptr, tromel::_voice.commands);
    const uint8_t prog[] = {0};
    TromelSignal sig[4];
    EXPECT_EQ(0, tromel_suspend(1));
    tromel_control(0, 1, TROMEL_START);
    tromel_setParameter(0, 1, TROMEL_VOLUME, 1.0f);
    EXPECT_EQ(0, tromel_loadBuffer(0, "/dev/null", 0, 0));
    tromel_freeBuffers(0, 1);
    tromel_playSource(0, 0, TROMEL_ONCE);
    EXPECT_EQ(0, tromel_playStream(8, "/nonexistent/file.ogg", 0, 0, TROMEL_ONCE));
    tromel_playStreamPart(8, 0, 1, TROMEL_ONCE);
    tromel_program(0, prog, 1);
    tromel_sendBuffer(0, static_cast<float*>(std::malloc(8)), 1, 1);   // freed, not leaked
    EXPECT_EQ(0, tromel_pollSignals(sig, 4));
    // No engine is left to send a signal, so a wait that did not return at once would hang the
    // test here.
    EXPECT_EQ(0, tromel_waitSignal(sig));
    tromel_closeOnSignal();
    tromel_shutdown();                  // twice is harmless
    EXPECT_EQ(0, tromel::_audioUp);
}

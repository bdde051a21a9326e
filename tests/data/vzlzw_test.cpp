/*
 * Runs the VZDecode LZW decoder on buffers and files and compares its return code and its output
 * separately. Many tests spell out a stream as pairs of code and bit width, pack it with
 * packCodesLsb and pass it to decode or decodeOk, so they can break rules that an encoder would
 * keep. The round trips and the file test take their streams from the encoders instead.
 */
#include "data/vzlzw.h"

#include "tests/data/encoders.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

using VZDecode::END_CODE;
using VZDecode::RESET_CODE;
using Codes = std::vector<std::pair<int, int>>;

namespace {

// code is 0 or 1 in these tests, not a length, so out keeps the whole capacity however much was
// written.
struct Result {
    int code;
    Bytes out;
};

Result decode(const Bytes& stream, size_t capacity)
{
    // Bytes the decoder does not reach stay zero.
    Bytes out(capacity);
    int r = VZDecode::lzw_decompress(stream.data(), long(stream.size()), out.data(),
                                     long(out.size()));
    return {r, out};
}

// expected is also the capacity: a longer output has no room and fails, a shorter one leaves zeros
// at the end for the caller's comparison to find.
Bytes decodeOk(const Bytes& stream, size_t expected)
{
    Result r = decode(stream, expected);
    EXPECT_EQ(0, r.code);
    return r.out;
}

// A stream of a reset, a plain 'A', count codes of 'A' and a 'B', each of
// them making one entry, written with the width that the rule gives after
// each entry, then the end code.
Codes byteCodes(int count)
{
    Codes c = {{RESET_CODE, 9}, {'A', 9}};
    int width = 9, dictSize = 0x200, nextFree = 0x102;
    // The bound is inclusive: the pass with i == count writes the 'B'.
    for (int i = 0; i <= count; ++i) {
        c.push_back({i < count ? 'A' : 'B', width});
        // Counting comes before the test, so the entry that uses up a width widens the code after
        // it: entry 0x1FF brings nextFree to 0x200 and the next code has 10 bits. At 12 bits the
        // width stays, though nextFree runs on.
        if (++nextFree == dictSize && width < 12) {
            dictSize *= 2;
            ++width;
        }
    }
    // The end code can be wider than the 'B'. With 253 codes of 'A', the 'B' has 9 bits and makes
    // entry 0x1FF, so the end code has 10.
    c.push_back({END_CODE, width});
    return c;
}

Bytes byteCodesOutput(int count)
{
    Bytes b(size_t(count) + 1, 'A');
    b.push_back('B');
    return b;
}

} // namespace

TEST(VzLzw, WorkedExamples)
{
    // Codes fill each byte from its lowest bit. 0x100 gives 0x00 and bit 0 of the second byte;
    // 0x41 shifted up by one gives 0x82, together 0x83.
    EXPECT_EQ(Bytes({0x41, 0x42}), decodeOk({0x00, 0x83, 0x08, 0x09, 0x08}, 2));
    // The third code here is 0x102, the very entry it completes: the previous "A" plus its own
    // first byte, so "AA".
    EXPECT_EQ(Bytes({0x41, 0x41, 0x41}), decodeOk({0x00, 0x83, 0x08, 0x0C, 0x08}, 3));
    EXPECT_EQ(Bytes({0x00, 0x83, 0x08, 0x09, 0x08}),
              packCodesLsb({{0x100, 9}, {0x41, 9}, {0x42, 9}, {0x101, 9}}));
}

TEST(VzLzw, CodesWidenAfterEntries1FF3FF7FFAndStopAt12)
{
    // The first 'A' after the plain one makes 0x102, so n codes of 'A' end with entry 0x101 + n;
    // hence the subtractions.
    struct Case { int entries; int widthAfter; } cases[] = {
        {0x1FF - 0x102, 9},     // entry 0x1FE made: still 9 bits
        {0x1FF - 0x101, 10},    // entry 0x1FF made
        {0x3FF - 0x101, 11},
        {0x7FF - 0x101, 12},
        {0xFFF - 0x101, 12},
        {0xFFF - 0x101 + 300, 12},   // past a full dictionary
    };
    for (const Case& c : cases) {
        Codes codes = byteCodes(c.entries);
        // The last code but one is the 'B', the first code written after the entry in question.
        EXPECT_EQ(c.widthAfter, codes[codes.size() - 2].second) << c.entries;
        Bytes expected = byteCodesOutput(c.entries);
        EXPECT_EQ(expected, decodeOk(packCodesLsb(codes), expected.size())) << c.entries;
    }
    // The same codes left at 9 bits after the first widening decode to
    // something else.
    Codes narrow = byteCodes(0x1FF - 0x101);
    // Only the 'B' and the end code come after entry 0x1FF, so these two are the ones due at 10
    // bits.
    narrow[narrow.size() - 2].second = 9;
    narrow.back().second = 9;
    Bytes expected = byteCodesOutput(0x1FF - 0x101);
    Result r = decode(packCodesLsb(narrow), expected.size());
    EXPECT_FALSE(r.code == 0 && r.out == expected);
}

TEST(VzLzw, ResetMidStreamStartsOver)
{
    // 'A' 'B' then 0x102 ("AB"), a reset, 'C', then 0x102 is new again: "CC".
    Codes c = {{RESET_CODE, 9}, {'A', 9}, {'B', 9}, {0x102, 9},
               {RESET_CODE, 9}, {'C', 9}, {0x102, 9}, {END_CODE, 9}};
    EXPECT_EQ(Bytes({'A', 'B', 'A', 'B', 'C', 'C', 'C'}), decodeOk(packCodesLsb(c), 7));
    // After the reset 0x103 no longer exists.
    Codes stale = {{RESET_CODE, 9}, {'A', 9}, {'B', 9}, {0x102, 9},
                   {RESET_CODE, 9}, {'C', 9}, {0x103, 9}, {END_CODE, 9}};
    // The code 0x102 before the reset had made entry 0x103, so a decoder that kept its old
    // dictionary would accept this stream.
    EXPECT_EQ(1, decode(packCodesLsb(stale), 16).code);
}

TEST(VzLzw, StreamWithoutALeadingReset)
{
    // The previous code starts as 0, so the first entry is "\0A".
    Codes c = {{'A', 9}, {0x102, 9}, {RESET_CODE, 9}, {'B', 9}, {0x102, 9}, {END_CODE, 9}};
    EXPECT_EQ(Bytes({'A', 0, 'A', 'B', 'B', 'B'}), decodeOk(packCodesLsb(c), 6));
}

TEST(VzLzw, EndRightAfterTheFirstByte)
{
    EXPECT_EQ(Bytes({'Z'}),
              decodeOk(packCodesLsb({{RESET_CODE, 9}, {'Z', 9}, {END_CODE, 9}}), 1));
}

TEST(VzLzw, CorruptStreamsGiveOne)
{
    // A capacity of 16 leaves ample room, so those cases fail on their codes alone. The last two
    // fail on space: four bytes into 3, and one byte into 0.
    struct Case { const char* what; Codes codes; size_t capacity; } cases[] = {
        {"code past the next free", {{RESET_CODE, 9}, {'A', 9}, {0x103, 9}, {END_CODE, 9}}, 16},
        {"no end code", {{RESET_CODE, 9}, {'A', 9}, {'B', 9}}, 16},
        {"empty", {}, 16},
        {"byte code after reset is 256", {{RESET_CODE, 9}, {0x100, 9}, {END_CODE, 9}}, 16},
        {"byte code after reset is an entry", {{RESET_CODE, 9}, {0x102, 9}, {0x102, 9},
                                               {END_CODE, 9}}, 16},
        {"destination too small", {{RESET_CODE, 9}, {'A', 9}, {'B', 9}, {0x102, 9},
                                   {END_CODE, 9}}, 3},
        {"no room for the first byte", {{RESET_CODE, 9}, {'A', 9}, {END_CODE, 9}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(1, decode(packCodesLsb(c.codes), c.capacity).code) << c.what;
}

TEST(VzLzw, CodewordsReadPastTheEndAsZero)
{
    const uint8_t d[] = {0xFF, 0x01};
    long pos = 0;
    // The nine low bits are all set. The next codeword takes seven zero bits left in the second
    // byte and two from beyond the data.
    EXPECT_EQ(0x1FF, VZDecode::get_next_codeword(&pos, d, 2, 9));
    EXPECT_EQ(9, pos);
    EXPECT_EQ(0x000, VZDecode::get_next_codeword(&pos, d, 2, 9));
}

TEST(VzLzw, RoundTrips)
{
    std::mt19937 rng(113);
    Bytes noise(40000);
    // Six random bits a byte make 240000 bits, far more than 4096 codes of 12 bits can carry, so
    // this case goes past a full dictionary.
    for (uint8_t& b : noise)
        b = uint8_t(rng() % 64);
    Bytes text;
    // The loop runs over the literal's array, so its closing zero byte is part of each repeat: 28
    // bytes, not 27.
    for (int i = 0; i < 3000; ++i)
        for (char ch : "the party enters the town; ")
            text.push_back(uint8_t(ch));
    std::vector<std::pair<const char*, Bytes>> cases = {
        {"one byte", {9}}, {"runs", Bytes(50000, 'x')}, {"noise", noise}, {"text", text}};
    for (auto& [what, data] : cases)
        for (bool resetWhenFull : {true, false}) {
            Bytes stream = encodeVzLzw(data, resetWhenFull);
            EXPECT_EQ(data, decodeOk(stream, data.size())) << what << resetWhenFull;
        }
}

TEST(VzLzw, Files)
{
    TempDir dir;
    Bytes data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * i % 251);
    writeFile(dir / "pic.vz", encodeVzLzwFile(data));
    FILE* in = std::fopen((dir / "pic.vz").c_str(), "rb");
    ASSERT_NE(nullptr, in);
    EXPECT_TRUE(VZDecode::is_valid_lzw_file(in));
    EXPECT_EQ(long(data.size()), VZDecode::get_uncompressed_size(in));
    // The checks must put the position back, as the same handle goes on to lzw_decompress.
    EXPECT_EQ(0, std::ftell(in));
    FILE* out = std::fopen((dir / "pic.raw").c_str(), "wb");
    EXPECT_EQ(0, VZDecode::lzw_decompress(in, out));
    // Closing flushes the output, which must happen before the file is read back.
    std::fclose(out);
    std::fclose(in);
    EXPECT_EQ(data, readFile(dir / "pic.raw"));

    // The size fills bytes 0 to 3, lowest first, so setting b[3] to 1 adds 1 << 24. The codes
    // start at byte 4, and bit 0 of byte 5 is the top bit of the first code, which makes it 0x100.
    Bytes good = encodeVzLzwFile({'A', 'B'});
    struct Case { const char* what; Bytes bytes; } bad[] = {
        {"five bytes", Bytes(good.begin(), good.begin() + 5)},
        {"size of 16 MiB", [&] { Bytes b = good; b[3] = 1; return b; }()},
        {"first code not a reset", [&] { Bytes b = good; b[5] &= 0xFE; return b; }()},
        {"low byte of the first code set", [&] { Bytes b = good; b[4] = 1; return b; }()},
    };
    for (const Case& c : bad) {
        writeFile(dir / "bad", c.bytes);
        FILE* f = std::fopen((dir / "bad").c_str(), "rb");
        EXPECT_FALSE(VZDecode::is_valid_lzw_file(f)) << c.what;
        EXPECT_EQ(-1, VZDecode::get_uncompressed_size(f)) << c.what;
        FILE* o = std::fopen((dir / "bad.out").c_str(), "wb");
        EXPECT_EQ(1, VZDecode::lzw_decompress(f, o)) << c.what;
        std::fclose(o);
        std::fclose(f);
        EXPECT_TRUE(readFile(dir / "bad.out").empty()) << c.what;
    }

    // A declared size too small for the stream: refused, nothing written.
    Bytes small = good;
    // The stream still decodes to two bytes, 'A' and 'B', one more than declared.
    small[0] = 1;
    writeFile(dir / "small", small);
    FILE* f = std::fopen((dir / "small").c_str(), "rb");
    FILE* o = std::fopen((dir / "small.out").c_str(), "wb");
    EXPECT_EQ(1, VZDecode::lzw_decompress(f, o));
    std::fclose(o);
    std::fclose(f);
    EXPECT_TRUE(readFile(dir / "small.out").empty());
}

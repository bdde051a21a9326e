/*
 * Decodes packed 12-bit codes and compares the bytes, through an allocating call, a call into a
 * given buffer, a callback form and a size count. Most inputs are lists of codes put together by
 * hand, so that a test decides which dictionary slot a code names; others come from encodeLzw and
 * must give back their data. A dictionary lasts for one block and is then reset, and damaged input
 * must be refused by a negative result. The file calls are tested last, on files in a temporary
 * directory.
 */
#include "data/lzw.h"

#include "tests/data/encoders.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

// Decodes through the allocating entry point; {-1} stands for a refusal.
Bytes decode(const Bytes& in)
{
    // The decoder allocates the output and the caller frees it. On a refusal the helper returns
    // before it touches the pointer.
    uint8_t* out = nullptr;
    int n = decompress_vn_memory(in.data(), long(in.size()), &out);
    if (n < 0)
        return {0xFF, 0xFF, 0xFF, 0xFF};
    Bytes b(out, out + n);
    std::free(out);
    return b;
}

const Bytes kRefused = {0xFF, 0xFF, 0xFF, 0xFF};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

} // namespace

TEST(Lzw, Probes)
{
    // 0x42 moved up four bits is 0x420, and with 0x41 put in it is 0x461. The tests below use this
    // to work out the slot of a pair by hand: new byte first, prefix code second.
    EXPECT_EQ(0x461, probe1(0x42, 0x41));
    EXPECT_EQ(2456, probe2(0x41, 0x100));
    // 0xFFF is the last slot that 12 bits can name, so the step has to wrap round and stay inside
    // the table.
    EXPECT_EQ(0x1FC, probe3(0xFFF));
    long pos = 0;
    const uint8_t d[] = {0x04, 0x14, 0x51};
    // The position counts bits, not bytes. The three bytes 04 14 51 hold the codes 0x041 and
    // 0x451, high bits first, so the second starts in the middle of a byte.
    EXPECT_EQ(0x041, getNextCodeword(&pos, d));
    EXPECT_EQ(12, pos);
    EXPECT_EQ(0x451, getNextCodeword(&pos, d));
}

TEST(Lzw, WorkedExamples)
{
    EXPECT_EQ(Bytes({0x41, 0x42}), decode({0x04, 0x10, 0x42}));
    // 0x451 is named before it is defined, but it is the slot that the pair (0x41, 0x41) is about
    // to get. It therefore stands for the previous string plus its own first byte, "AA".
    EXPECT_EQ(Bytes({0x41, 0x41, 0x41}), decode({0x04, 0x14, 0x51}));
    // 0x461 is undefined as well, but the new pair would go to 0x451, so the code cannot be right.
    EXPECT_EQ(kRefused, decode({0x04, 0x14, 0x61}));
}

TEST(Lzw, ShortInputs)
{
    // Two bytes hold one code and four spare bits, which are ignored. One byte holds no code at
    // all: the allocating call refuses it, while the size count below gives 0.
    EXPECT_EQ(Bytes({0x41}), decode({0x04, 0x10}));
    EXPECT_EQ(kRefused, decode({0x04}));
    EXPECT_EQ(kRefused, decode({}));
    EXPECT_EQ(0, lzwGetDecompressedSize((const uint8_t*) "\x04", 1));
    // A first code of 256 or more stands for its low byte.
    EXPECT_EQ(Bytes({0x51}), decode(packCodes12({0x451})));
}

TEST(Lzw, BlockEndsAfter3277Codes)
{
    // Block one enters (0x42, 0x41) at 0x461 with its first dictionary code;
    // 0x461 names it in block one but not after the reset.
    std::vector<int> codes = {0x41, 0x42, 0x461};
    codes.resize(1 + LZW_BLOCK_CODES, 0x41);
    codes.push_back(0x043);     // plain code of block two
    Bytes block = decode(packCodes12(codes));
    // The first code gives one byte, 0x42 one and 0x461 two. Filling up with 0x41 adds
    // LZW_BLOCK_CODES - 2 more, and the last byte belongs to block two. The block's first code is
    // not counted among its LZW_BLOCK_CODES.
    ASSERT_EQ(size_t(1 + 1 + 2 + (LZW_BLOCK_CODES - 2) + 1), block.size());
    EXPECT_EQ(0x43, block.back());
    EXPECT_EQ(Bytes({0x41, 0x42, 0x41, 0x42}), Bytes(block.begin(), block.begin() + 4));

    codes.push_back(0x461);
    EXPECT_EQ(kRefused, decode(packCodes12(codes)));
}

TEST(Lzw, BrokenChainsAreRefused)
{
    // (0x00, 0x300) goes to probe1 = 0x300 itself: a slot that is its own
    // prefix.  Naming it would expand without end.
    EXPECT_EQ(Bytes({0x00, 0x00}), decode(packCodes12({0x300, 0x000})));
    EXPECT_EQ(kRefused, decode(packCodes12({0x300, 0x000, 0x300})));

    // A pair whose prefix is an undefined slot (the block's first code).
    LzwDictionary fresh = {};
    for (int i = 0; i < 256; ++i)
        fresh.slot[i].occupied = 1;
    int slot = getNewHashCode(0x41, 0x451, &fresh);
    EXPECT_EQ(kRefused, decode(packCodes12({0x451, 0x41, slot})));
    // The previous code is undefined when the next is new.
    EXPECT_EQ(kRefused, decode(packCodes12({0x451, 0x999})));
}

TEST(Lzw, BlocksWithAndWithoutAByteFirstFollowEachOther)
{
    // Block one starts with 0x451 (its pairs have an undefined prefix), block
    // two with a byte; 0x472 is (0x43, 0x42) of block two: "BC".
    std::vector<int> codes = {0x451};
    // The filling names only plain bytes, so the broken pairs of block one are entered but not
    // followed. The reset then clears them before block two.
    codes.resize(1 + LZW_BLOCK_CODES, 0x41);
    for (int c : {0x42, 0x43, 0x472, 0x41})
        codes.push_back(c);
    Bytes expected = {0x51};
    expected.resize(1 + LZW_BLOCK_CODES, 0x41);
    for (int b : {0x42, 0x43, 0x42, 0x43, 0x41})
        expected.push_back(uint8_t(b));
    Bytes packed = packCodes12(codes);
    EXPECT_EQ(expected, decode(packed));
    Bytes viaCallback(expected.size());
    EXPECT_EQ(int(expected.size()), generalizedDecompress(outputRoot, packed.data(),
                                                          viaCallback.data(),
                                                          long(packed.size())));
    EXPECT_EQ(expected, viaCallback);
    EXPECT_EQ(int(expected.size()),
              lzwGetDecompressedSize(packed.data(), long(packed.size())));
}

TEST(Lzw, EntryPointsAgree)
{
    Bytes data = text("TOBEORNOTTOBEORTOBEORNOT#TOBEORNOTTOBEORTOBEORNOT");
    Bytes packed = encodeLzw(data);
    int n = lzwGetDecompressedSize(packed.data(), long(packed.size()));
    ASSERT_EQ(int(data.size()), n);
    // One byte more than needed, filled with a mark, shows that the decoder does not write past
    // the size it reported.
    Bytes out(size_t(n) + 1, 0xEE);
    EXPECT_EQ(n, lzwDecompress(packed.data(), out.data(), long(packed.size())));
    EXPECT_EQ(data, Bytes(out.begin(), out.end() - 1));
    EXPECT_EQ(0xEE, out.back());

    Bytes viaCallback(data.size());
    EXPECT_EQ(n, generalizedDecompress(outputRoot, packed.data(), viaCallback.data(),
                                       long(packed.size())));
    EXPECT_EQ(data, viaCallback);
    // discardRoot stores nothing, so a null output is allowed and only the count comes back.
    EXPECT_EQ(n, generalizedDecompress(discardRoot, packed.data(), nullptr,
                                       long(packed.size())));
    const uint8_t corrupt[] = {0x04, 0x14, 0x61};
    EXPECT_EQ(-1, generalizedDecompress(discardRoot, corrupt, nullptr, 3));
    EXPECT_EQ(-1, lzwGetDecompressedSize(corrupt, 3));
}

TEST(Lzw, RoundTrips)
{
    // The fixed seed gives the same noise and picture on every run, so a failure can be repeated.
    std::mt19937 rng(13);
    std::vector<std::pair<const char*, Bytes>> cases;
    cases.push_back({"one byte", {0x7F}});
    cases.push_back({"two bytes", {1, 2}});
    cases.push_back({"repeated byte", Bytes(20000, 0x33)});
    Bytes all;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 256; ++i)
            all.push_back(uint8_t(i));
    cases.push_back({"every byte", all});
    Bytes noise(30000);
    for (uint8_t& b : noise)
        b = uint8_t(rng());
    cases.push_back({"noise, several blocks", noise});
    Bytes picture(64000);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t((i / 7 % 5) * 17 + (rng() % 16 == 0));
    cases.push_back({"picture-like", picture});

    for (auto& [what, data] : cases) {
        Bytes packed = encodeLzw(data);
        // Two codes fill three bytes and an odd last one takes two, so a length of 3k+1 cannot
        // occur. The first code is a plain byte, which leaves the top four bits of the first byte
        // 0. The file check below relies on the same two facts.
        EXPECT_NE(1u, packed.size() % 3) << what;
        EXPECT_LT(packed[0], 16) << what;
        EXPECT_EQ(data, decode(packed)) << what;
    }
}

TEST(Lzw, Files)
{
    TempDir dir;
    Bytes data = text("ABABABABABABABABA compressed picture");
    writeFile(dir / "pic.lzw", encodeLzw(data));
    FILE* f = std::fopen((dir / "pic.lzw").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    long size = getFilesize(f);
    // Finding the size must leave the file at its start, because the decoder reads from the
    // current position. The validity check has to do the same.
    EXPECT_EQ(0, std::ftell(f));
    EXPECT_TRUE(mightBeValidCompressedFile(f));
    uint8_t* out = nullptr;
    int n = decompress_vn_file(f, size, &out);
    ASSERT_EQ(int(data.size()), n);
    EXPECT_EQ(data, Bytes(out, out + n));
    std::free(out);
    EXPECT_EQ(-1, decompress_vn_file(f, 0, &out));
    EXPECT_EQ(-1, decompress_vn_file(f, size + 1, &out)) << "short read";
    std::fclose(f);

    struct Case { const char* what; Bytes bytes; bool ok; } cases[] = {
        {"3k+1 bytes", {0x04, 0x10, 0x42, 0x00}, false},
        {"first byte 16", {0x10, 0x10, 0x42}, false},
        {"3k+2 bytes", {0x04, 0x10}, true},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        writeFile(dir / "x", c.bytes);
        FILE* g = std::fopen((dir / "x").c_str(), "rb");
        EXPECT_EQ(c.ok, mightBeValidCompressedFile(g)) << c.what;
        EXPECT_EQ(0, std::ftell(g)) << c.what;
        if (!c.ok) {
            EXPECT_EQ(-1, decompress_vn_file(g, long(c.bytes.size()), &out)) << c.what;
        }
        std::fclose(g);
    }
}

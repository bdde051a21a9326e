/*
 * Checks a run-length decoder in which 0x02 starts a run: the next byte is the count and the one
 * after it the value, while other bytes stand for themselves. Fixed inputs pin the results for
 * whole and cut-off runs; then data packed by encodeRle() must decode to what went in, from memory
 * and from a file. decode() turns the decoder's buffer and count into one vector to compare.
 */
#include "data/rle.h"

#include "tests/data/encoders.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

// {-1} stands for a refusal.
std::vector<int> decode(const Bytes& in)
{
    uint8_t* out = nullptr;
    int n = rleDecompressMemory(in.data(), long(in.size()), &out);
    if (n < 0)
        return {-1};
    // Widened to int, decoded bytes are 0 to 255, so none can be mistaken for the -1 of a refusal.
    std::vector<int> v(out, out + n);
    std::free(out);
    return v;
}

} // namespace

TEST(Rle, Decoding)
{
    struct Case { const char* what; Bytes in; std::vector<int> out; } cases[] = {
        {"example", {0x41, 0x02, 0x03, 0x42, 0x43}, {0x41, 0x42, 0x42, 0x42, 0x43}},
        {"literal 0x02 as a run of one", {0x02, 0x01, 0x02}, {0x02}},
        {"zero-length run skipped", {0x41, 0x02, 0x00, 0x42, 0x43}, {0x41, 0x43}},
        {"run of 255", {0x02, 0xFF, 0x07}, std::vector<int>(255, 7)},
        {"cut-off run dropped", {0x41, 0x02, 0x05}, {0x41}},
        {"cut-off marker dropped", {0x41, 0x42, 0x02}, {0x41, 0x42}},
        {"only a zero-length run", {0x02, 0x00, 0x41}, {-1}},
        {"only a cut-off run", {0x02, 0x09}, {-1}},
        {"empty", {}, {-1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, decode(c.in)) << c.what;
}

TEST(Rle, SizesAndBoundedDecoding)
{
    const Bytes in = {0x41, 0x02, 0x03, 0x42, 0x43};
    EXPECT_EQ(5, rleGetDecompressedSize(in.data(), long(in.size())));
    EXPECT_EQ(0, rleGetDecompressedSize(in.data(), 0));
    EXPECT_EQ(0, rleGetDecompressedSize(in.data(), -3));
    EXPECT_EQ(-1, rleDecompressMemory(in.data(), -1, nullptr));

    // The full output is 5 bytes, so these limits stop early: 3 gives 41 42 42, ending inside the
    // run.
    for (long cap : {0L, 1L, 3L, 4L}) {
        Bytes out(8, 0xEE);
        EXPECT_EQ(int(cap), rleDecompress(in.data(), long(in.size()), out.data(), cap));
        const Bytes full = {0x41, 0x42, 0x42, 0x42, 0x43};
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + cap, full.begin())) << cap;
        EXPECT_EQ(0xEE, out[size_t(cap)]) << "nothing past the destination, cap " << cap;
    }
}

TEST(Rle, RoundTrips)
{
    std::mt19937 rng(114);
    Bytes picture(64000);
    // Stretches of 300 marker bytes exceed the 255 that one count byte can hold, so they need more
    // than one run.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i / 300 % 4 == 0 ? 0x02 : (i / 40) % 16);
    Bytes noise(5000);
    // Values 0 to 3 make the marker byte frequent, mostly in short runs.
    for (uint8_t& b : noise)
        b = uint8_t(rng() % 4);
    for (const Bytes& data : {picture, noise, Bytes(1000, 0x02), Bytes{0x02}}) {
        Bytes packed = encodeRle(data);
        std::vector<int> out = decode(packed);
        EXPECT_EQ(std::vector<int>(data.begin(), data.end()), out);
    }
}

TEST(Rle, Files)
{
    TempDir dir;
    Bytes data(3000, 9);
    data[1500] = 0x02;
    Bytes packed = encodeRle(data);
    packed.insert(packed.begin(), {0xAA, 0xBB});   // decoding starts where the file is
    writeFile(dir / "pic.rle", packed);
    FILE* f = std::fopen((dir / "pic.rle").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::fseek(f, 2, SEEK_SET);
    uint8_t* out = nullptr;
    ASSERT_EQ(3000, rleDecompressFile(f, long(packed.size() - 2), &out));
    EXPECT_EQ(data, Bytes(out, out + 3000));
    std::free(out);
    std::rewind(f);
    // Read from the start again, the file is one byte shorter than the length asked for.
    EXPECT_EQ(-1, rleDecompressFile(f, long(packed.size() + 1), &out)) << "short read";
    EXPECT_EQ(-1, rleDecompressFile(f, 0, &out));
    std::fclose(f);
}

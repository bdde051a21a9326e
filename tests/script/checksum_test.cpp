// Checksums against published test vectors, checksums of files, and the
// compress and decompress natives on large data.

#include "script/lang/zephel.h"
#include "script/lang/zephel_checksum.h"
#include "script/core/ur_zlib.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_string.h"

#include "tests/script/eval_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Gives two lowercase digits per byte, high nibble first, so 0xA9 becomes "a9" and a 20-byte
// digest becomes 40 characters. The case must match the digest literals below, since they are
// compared as strings.
static std::string hex(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The SHA-1 digest of text fed in pieces of the given size.
static std::string sha1(const std::string& text, size_t piece)
{
    SHA1_CTX ctx;
    SHA1_Init(&ctx);
    const uint8_t* p = (const uint8_t*) text.data();
    // An empty text never enters the loop, so its digest comes from Init followed directly by
    // Final. The min trims the last piece: 1000000 bytes in pieces of 63 make 15873 full pieces
    // and one of a single byte.
    for (size_t at = 0; at < text.size(); at += piece)
        SHA1_Update(&ctx, p + at, std::min(piece, text.size() - at));
    uint8_t digest[SHA1_DIGEST_SIZE];
    SHA1_Final(&ctx, digest);
    return hex(digest, sizeof digest);
}

TEST(Checksum, Sha1PublishedVectors)
{
    // The 56-byte text leaves no room in its 64-byte block for the padding byte and the 8-byte
    // length, so Final has to process a second block for it.
    struct { std::string text; const char* digest; } cases[] = {
        { "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
          "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
        { std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f" },
    };
    // Whole, and in pieces that cross the 64-byte blocks unevenly.
    for (const auto& c : cases)
        for (size_t piece : { (size_t) 1000000, (size_t) 1, (size_t) 63, (size_t) 65 })
            EXPECT_EQ(sha1(c.text, piece), c.digest) << c.text.size() << " / " << piece;
}

TEST(Checksum, Sha1FinalWipesTheContext)
{
    SHA1_CTX ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, (const uint8_t*) "secret", 6);
    uint8_t digest[SHA1_DIGEST_SIZE];
    SHA1_Final(&ctx, digest);
    SHA1_CTX zero;
    // The comparison below covers the raw bytes of the struct, so the reference is made with
    // memset and Final must clear the whole context, not just some of its fields.
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
}

TEST(Checksum, CrcCheckValues)
{
    const uint8_t* digits = (const uint8_t*) "123456789";
    EXPECT_EQ(checksum_crc16(digits, 9), 0xBB3D);
    EXPECT_EQ(checksum_crc32(digits, 9), 0x0376E6E7u);
    EXPECT_EQ(checksum_crc16(digits, 0), 0);
    // Empty input returns the starting register unchanged, with no final inversion. That is why a
    // returned checksum can be passed straight to the Update functions as the running value.
    EXPECT_EQ(checksum_crc32(digits, 0), 0xFFFFFFFFu);
    // Running updates give the checksum of the whole.
    EXPECT_EQ(checksum_crc16Update(checksum_crc16(digits, 4), digits + 4, 5), 0xBB3D);
    EXPECT_EQ(checksum_crc32Update(checksum_crc32(digits, 4), digits + 4, 5),
              0x0376E6E7u);
}

// Calls the natives directly with cells on the data stack instead of evaluating script text, so
// large binaries need no source form.
class ChecksumNatives : public ZephelEval {
protected:

    // A binary! of the bytes in a new stack cell.
    UCell* pushBinary(const std::vector<uint8_t>& bytes)
    {
        // The cell is pushed before the buffer is made, so the new binary is referenced from the
        // data stack once the cell is filled in.
        UCell* c = ur_push(ut, UT_UNSET);
        UDataBuffer* bin = ur_makeBinaryCell(ut, (int32_t) bytes.size(), c);
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function that returns a cell.
        EXPECT_TRUE(bin);
        EXPECT_TRUE(ur_binAppendData(bin, bytes.data(), (int32_t) bytes.size()));
        return c;
    }

    // Copies the bytes out, so the result no longer depends on the cell or its buffer.
    std::vector<uint8_t> bytesOf(const UCell* c)
    {
        UBinarySlice bs;
        ur_binSlice(ut, &bs, c);
        return std::vector<uint8_t>(bs.it, bs.end);
    }

    // Compresses and decompresses the data through the natives.
    void roundTrip(const std::vector<uint8_t>& data)
    {
        // Remembers the stack height so that the three cells pushed here can be dropped together
        // at the end, letting a test call this several times.
        int32_t used = ut->stack.used;
        UCell* src = pushBinary(data);
        UCell* packed = ur_push(ut, UT_UNSET);
        UCell* back = ur_push(ut, UT_UNSET);
        ASSERT_TRUE(cfunc_compress(ut, src, packed));
        // Allows data that cannot be compressed to grow a little, but by less than 1000 bytes.
        EXPECT_LT(ur_bufferSeries(ut, packed)->used, (int32_t) data.size() + 1000);
        ASSERT_TRUE(cfunc_decompress(ut, packed, back));
        EXPECT_TRUE(ur_is(back, UT_BINARY));
        EXPECT_TRUE(bytesOf(back) == data);
        ut->stack.used = used;
    }
};

TEST_F(ChecksumNatives, CompressRoundTripsOneMebibyte)
{
    const size_t size = 1 << 20;
    // Noise that hardly compresses, with runs that compress well.
    std::vector<uint8_t> data(size);
    // The seed is fixed, so each run compresses the same bytes.
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245 + 12345;
        // Stripes of 4096 bytes alternate: even ones repeat their own number, odd ones hold noise.
        // Byte 8192 lies in stripe 2 and is 2, while byte 4096 starts a noisy stripe. The noise
        // uses the top byte of x because the low bits of such a generator repeat after short
        // periods.
        data[i] = ((i / 4096) & 1) ? (uint8_t) (x >> 24) : (uint8_t) (i / 4096);
    }
    roundTrip(data);
    // All zeros inflate from a few hundred bytes: many growth steps.
    roundTrip(std::vector<uint8_t>(size, 0));
}

TEST_F(ChecksumNatives, CompressWritesTheHeaderOfTheEncoding)
{
    // A string is preceded by the name of its encoding and a newline; a binary gets no header, so
    // its zlib stream starts at byte 0.
    struct { const char* text; const char* header; } cases[] = {
        { "\"abc\"", "latin-1\n" },
        { "encode 'utf8 \"abc\"", "utf-8\n" },
        { "\"^(20AC)\"", "ucs-2le\n" },
        { "#{616263}", "" },
    };
    for (const auto& c : cases) {
        UCell* str = ur_push(ut, UT_UNSET);
        UCell* packed = ur_push(ut, UT_UNSET);
        UCell* val = zephel_evalUtf8(ut, c.text, -1);
        ASSERT_TRUE(val) << c.text;
        *str = *val;
        ASSERT_TRUE(cfunc_compress(ut, str, packed));
        std::vector<uint8_t> bytes = bytesOf(packed);
        size_t n = std::strlen(c.header);
        // Guarantees that bytes[n] exists before it is read. For "latin-1\n" n is 8, so at least
        // 11 bytes are required.
        ASSERT_GT(bytes.size(), n + 2);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + n), c.header);
        EXPECT_EQ(bytes[n], 0x78) << c.text;   // the zlib stream follows
        // Drops str and packed, so each case starts at the same stack height.
        ut->stack.used -= 2;
    }
}

TEST_F(ChecksumNatives, DecompressRefusesBrokenStreams)
{
    UCell* packed = ur_push(ut, UT_UNSET);
    UCell* src = pushBinary(std::vector<uint8_t>(5000, 'z'));
    ASSERT_TRUE(cfunc_compress(ut, src, packed));
    std::vector<uint8_t> whole = bytesOf(packed);
    // This buffer is a local variable that the test initializes itself, hence the explicit free at
    // the end.
    UDataBuffer bin;
    ur_binInit(&bin, 0);
    // Every cut of a stream is refused, and so is a changed byte.
    for (size_t n : { (size_t) 0, (size_t) 2, whole.size() / 2, whole.size() - 1 })
        EXPECT_EQ(ur_decompress(whole.data(), (int32_t) n, &bin), 0) << n;
    EXPECT_EQ(ur_decompress(whole.data(), (int32_t) whole.size(), &bin), 1);
    // The same buffer served the refused attempts before this one, so exactly 5000 shows that
    // output does not pile up behind what they left.
    EXPECT_EQ(bin.used, 5000);
    // Flips four bits in the middle of the stream. Damage that still inflates to something is
    // caught by the Adler-32 value that ends a zlib stream.
    whole[whole.size() / 2] ^= 0x55;
    EXPECT_EQ(ur_decompress(whole.data(), (int32_t) whole.size(), &bin), 0);
    ur_binFree(&bin);
}

TEST_F(ChecksumNatives, ChecksumOfAFileIsTheChecksumOfItsBytes)
{
    std::string path = ::testing::TempDir() + "checksum_test.bin";
    std::vector<uint8_t> bytes(10000);
    // The i >> 8 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1, which is 1 after the cast.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t) (i * 7 + (i >> 8));
    FILE* fp = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(fp);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), fp), bytes.size());
    // Closing flushes the buffered bytes, so the native reads the complete file.
    std::fclose(fp);

    UCell* data = pushBinary(bytes);
    UCell* fileArg = ur_push(ut, UT_UNSET);
    UCell* res = ur_push(ut, UT_UNSET);
    UCell* expected = ur_push(ut, UT_UNSET);
    UDataBuffer* name = ur_makeStringCell(ut, UR_ENC_LATIN1, 0, fileArg);
    ASSERT_TRUE(name);
    ur_strAppendCStr(name, (path + "/").c_str());   // one trailing '/' goes
    // The cell is built as a string and then only its type is changed, which makes the same text a
    // file name.
    fileArg->id.type = UT_FILE;

    // The options cell sits just before the argument.
    for (int opt : { 0, 1, 2, 4 }) {
        UCell* args = ur_push(ut, UT_UNSET);
        UCell* arg = ur_push(ut, UT_UNSET);
        // The option bits go into the cell below the argument, so args and arg must be pushed in
        // this order with nothing in between.
        args->id.ext = (uint16_t) opt;
        *arg = *data;
        // The binary's checksum is the reference. The same slot is then overwritten with the file
        // name, so the two calls differ only in the kind of argument.
        ASSERT_TRUE(cfunc_checksum(ut, arg, expected));
        *arg = *fileArg;
        ASSERT_TRUE(cfunc_checksum(ut, arg, res)) << opt;
        // The type is compared first because the options decide whether the result is an int! or a
        // binary, and the branch below reads the cell accordingly.
        EXPECT_EQ(ur_type(res), ur_type(expected));
        if (ur_is(res, UT_INT))
            EXPECT_EQ(ur_int(res), ur_int(expected)) << opt;
        else
            EXPECT_TRUE(bytesOf(res) == bytesOf(expected));
        // Removes this pass's args and arg; the cells pushed before the loop stay for the next
        // option.
        ut->stack.used -= 2;
    }
    std::remove(path.c_str());
}

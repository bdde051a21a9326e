// String buffers: creation from source text, conversions and appends.
#include "text_env.h"

#include "script/core/ur_numtext.h"

#include <algorithm>
#include <random>

// Checks how string buffers are filled, converted and read, largely by comparing results with
// tables of expected elements. Source text goes through ur_strInitUtf8, which picks an encoding to
// suit the characters it finds, or through the make functions, which put the result in an
// environment and return its index. The later tests append to local buffers of a given encoding,
// where a character that does not fit becomes 0xBF unless the buffer is flagged to widen. Results
// are read through units(), so bytes and 16-bit units can be compared with the same kind of list.
struct SourceCase {
    const char* name;
    // A std::string made from a plain literal stops at the first NUL, so a case with a raw NUL
    // byte would need an explicit length.
    std::string text;
    // The form the text should end up in: Latin-1 while its characters stay within 0xFF, UCS-2
    // once one lies above that, UTF-8 once one lies above 0xFFFF.
    int encoding;
    // Elements, not characters: the astral case holds two characters but expects five numbers,
    // because a UTF-8 element is one byte.
    Units expect;
};

// UTF-8 source text, well-formed and malformed.  Malformed bytes follow one
// rule: a lead without all of its continuation bytes, a continuation byte
// out of place and the bytes 0xF8-0xFF are dropped; the count that sizes
// the buffer follows the same rule as the fill.
static const SourceCase utf8Cases[] = {
    {"ascii", "abc", UR_ENC_LATIN1, {'a', 'b', 'c'}},
    {"empty", "", UR_ENC_LATIN1, {}},
    {"latin1 pair", "\xC3\xA9", UR_ENC_LATIN1, {0xE9}},
    {"euro", "\xE2\x82\xAC", UR_ENC_UCS2, {0x20AC}},
    {"astral", "a\xF0\x9F\x98\x80", UR_ENC_UTF8, {0x61, 0xF0, 0x9F, 0x98, 0x80}},
    {"overlong nul", "\xC0\x80", UR_ENC_LATIN1, {0}},
    {"stray continuation", "\x80\x41", UR_ENC_LATIN1, {0x41}},
    {"overlong before euro", "\xC1\x81\xE2\x82\xAC", UR_ENC_UCS2, {0x41, 0x20AC}},
    {"euro then stray", "\xE2\x82\xAC\x80\x41", UR_ENC_UCS2, {0x20AC, 0x41}},
    {"cut at end", "A\xC3", UR_ENC_LATIN1, {0x41}},
    {"cut at end of utf8", "\xF0\x9F\x98\x80\xC3", UR_ENC_UTF8, {0xF0, 0x9F, 0x98, 0x80}},
    {"cut by ascii", "\xE2\x82\x41", UR_ENC_LATIN1, {0x41}},
    {"overlong triples", "\xE0\x80\x80\xE0\x80\x80\xE0\x80\x80", UR_ENC_LATIN1, {0, 0, 0}},
    {"short triple at end", "\x41\xE0\x80", UR_ENC_LATIN1, {0x41}},
    {"f0 without continuations", "\xE2\x82\xAC\xF0\x41\x41\x41\xF0\x41\x41\x41",
     UR_ENC_UCS2, {0x20AC, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41}},
    {"five-byte form", "\xF8\x88\x80\x80\x80\x41", UR_ENC_LATIN1, {0x41}},
    {"surrogate value", "\xED\xA0\x80", UR_ENC_UCS2, {0xD800}},
    {"overlong astral", "\xF0\x80\x80\x80", UR_ENC_UTF8, {0xF0, 0x80, 0x80, 0x80}},
    {"escape to ucs2", "x^(20AC)y", UR_ENC_UCS2, {'x', 0x20AC, 'y'}},
    {"caret at end", "a^", UR_ENC_LATIN1, {'a', '^'}},
    {"escapes", "^/^-^(41)^\"^^", UR_ENC_LATIN1, {10, 9, 0x41, '"', '^'}},
    {"open paren at end", "^(", UR_ENC_LATIN1, {0}},
    {"astral escape", "^(1F600)", UR_ENC_UTF8, {0xF0, 0x9F, 0x98, 0x80}},
    {"huge escape", "^(7FFFFFFF)", UR_ENC_UTF8, {0xC2, 0xBF}},
    {"caret before pair", "^\xC3\xA9", UR_ENC_LATIN1, {0xE9}},
    {"astral and escape", "\xF0\x9F\x98\x80^(20AC)", UR_ENC_UTF8,
     {0xF0, 0x9F, 0x98, 0x80, 0xE2, 0x82, 0xAC}},
    {"escape in latin1 range", "^(E9)\xC3\xA9", UR_ENC_LATIN1, {0xE9, 0xE9}},
};

// Overlong and surrogate sequences are decoded by their bits instead of being dropped: C1 81 gives
// (1 << 6) | 1 = 0x41, and ED A0 80 gives 0xD000 + 0x800 = 0xD800. An escape too large for a
// character gives the replacement 0xBF, yet the buffer still takes the UTF-8 form, so it is stored
// as C2 BF.
TEST(StrInitUtf8, DecodesSourceText)
{
    for (const auto& c : utf8Cases) {
        UDataBuffer buf;
        const uint8_t* p = (const uint8_t*) c.text.data();
        // The source is a half-open range, so the empty case passes two equal pointers and must
        // still succeed.
        ASSERT_TRUE(ur_strInitUtf8(&buf, p, p + c.text.size())) << c.name;
        EXPECT_EQ(buf.type, UT_STRING) << c.name;
        EXPECT_EQ(buf.form, c.encoding) << c.name;
        EXPECT_EQ(buf.elemSize, c.encoding == UR_ENC_UCS2 ? 2 : 1) << c.name;
        EXPECT_EQ(units(&buf), c.expect) << c.name;
        // A count that came out below the fill would show here even when the elements themselves
        // read back right.
        EXPECT_LE(buf.used, ur_testAvail(&buf)) << c.name;
        ur_arrFree(&buf);
    }
}

// Random bytes rich in lead and continuation bytes never fill past the
// room counted for them, and a second decoding of a UTF-8 result is stable.
TEST(StrInitUtf8, MalformedTextStaysInsideItsRoom)
{
    // The constant seed makes the generator produce the same sequence on each run, so a failing
    // text can be reproduced.
    std::mt19937 rng(99);
    // 0x5E and 0x28 are '^' and '(', so escapes turn up among the malformed bytes. 0x80 and 0xBF
    // are the ends of the continuation range, followed by leads of two, three and four bytes and
    // by two bytes that are dropped wherever they stand.
    const uint8_t alphabet[] = {0x41, 0x5E, 0x28, 0x80, 0xBF, 0xC2, 0xC3,
                                0xDF, 0xE0, 0xE2, 0xEF, 0xF0, 0xF4, 0xF8, 0xFF};
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 23, which includes the empty text and makes sequences cut off at
        // the end frequent.
        std::vector<uint8_t> text(rng() % 24);
        // About three bytes in four come from the alphabet; the others can take any value, as the
        // cast keeps the low 8 bits of the draw.
        for (auto& b : text)
            b = (rng() % 4) ? alphabet[rng() % sizeof alphabet] : (uint8_t) rng();
        UDataBuffer buf;
        ASSERT_TRUE(ur_strInitUtf8(&buf, text.data(), text.data() + text.size()));
        ASSERT_LE(buf.used, ur_testAvail(&buf));
        // Only a UTF-8 result can be fed back as source text. A Latin-1 0xE9 would be read as a
        // lead byte, and UCS-2 elements are not bytes at all.
        if (buf.form == UR_ENC_UTF8) {
            UDataBuffer again;
            ASSERT_TRUE(ur_strInitUtf8(&again, buf.ptr.b, buf.ptr.b + buf.used));
            // Escapes were decoded once; carets left in the text may decode
            // again, so only caret-free results are compared.
            if (std::find(buf.ptr.b, buf.ptr.b + buf.used, '^') == buf.ptr.b + buf.used) {
                EXPECT_EQ(units(&again), units(&buf));
            }
            ur_arrFree(&again);
        }
        ur_arrFree(&buf);
    }
}

// Each source byte is a character here, so 0xE9 stands for itself and only an escape can call for
// UCS-2. An escape above 16 bits keeps its low half: 0x10041 becomes 0x0041, where ur_strInitUtf8
// would have moved to UTF-8.
TEST_F(TextEnv, MakeStringLatin1)
{
    struct { std::string text; int encoding; Units expect; } cases[] = {
        {"a\xE9^/", UR_ENC_LATIN1, {'a', 0xE9, 10}},
        {"\xE9^(20AC)^", UR_ENC_UCS2, {0xE9, 0x20AC, '^'}},
        {"^(10041)", UR_ENC_UCS2, {0x0041}},
        {"", UR_ENC_LATIN1, {}},
    };
    for (const auto& c : cases) {
        const uint8_t* p = (const uint8_t*) c.text.data();
        // The string is checked before the next one is made, so it is not held as the strings of
        // MadeStringsSurviveCollection are.
        UIndex n = ur_makeStringLatin1(ut, p, p + c.text.size());
        ASSERT_GE(n, 0);
        EXPECT_EQ(ur_buffer(n)->form, c.encoding) << c.text;
        EXPECT_EQ(units(ur_buffer(n)), c.expect) << c.text;
    }
}

// Strings made one after another stay intact while the collector runs at
// every reservation (the GC-stress build) as long as they are held.
TEST_F(TextEnv, MadeStringsSurviveCollection)
{
    // Indices are kept instead of buffer pointers, and each is resolved again with ur_buffer when
    // the strings are checked.
    std::vector<UIndex> ids;
    for (int i = 0; i < 200; ++i) {
        // The euro sign forces UCS-2. For i = 42 the source has 6 bytes and the buffer 4 elements.
        std::string text = "s" + std::to_string(i) + "\xE2\x82\xAC";
        const uint8_t* p = (const uint8_t*) text.data();
        UIndex n = ur_makeStringUtf8(ut, p, p + text.size());
        ASSERT_GE(n, 0);
        // The hold has to come before the next string is made, since that call may already run the
        // collector.
        ur_holdBuffer(ut, n);
        ids.push_back(n);
    }
    UCell cell;
    UDataBuffer* last = ur_makeStringCell(ut, UR_ENC_UCS2, 4, &cell);
    ASSERT_TRUE(last);
    EXPECT_EQ(ur_type(&cell), UT_STRING);
    // An end of -1 marks an open slice that reaches to the end of the buffer.
    EXPECT_EQ(cell.series.end, -1);
    for (int i = 0; i < 200; ++i) {
        const UDataBuffer* buf = ur_buffer(ids[i]);
        ASSERT_EQ(buf->form, UR_ENC_UCS2);
        std::string prefix = "s" + std::to_string(i);
        ASSERT_EQ(buf->used, (int32_t) prefix.size() + 1);
        for (size_t k = 0; k < prefix.size(); ++k)
            EXPECT_EQ(buf->ptr.u16[k], (uint8_t) prefix[k]);
        EXPECT_EQ(buf->ptr.u16[prefix.size()], 0x20AC);
    }
}

// The converters take the target, the source and the number of source elements, and return the
// number of target elements written. They are given no target size, so the caller must provide the
// room: two bytes for a Latin-1 character going to UTF-8, three for a UCS-2 unit. Five units need
// at most 15 of the 16 bytes in out8.
TEST(Convert, RunsBetweenEncodings)
{
    uint8_t out8[16];
    uint16_t out16[16];
    const uint8_t latin[] = {'a', 0xE9, 0xFF};
    EXPECT_EQ(copyLatin1ToUtf8(out8, latin, 3), 5);
    EXPECT_EQ(Units(out8, out8 + 5), (Units{'a', 0xC3, 0xA9, 0xC3, 0xBF}));
    EXPECT_EQ(copyLatin1ToUcs2(out16, latin, 3), 3);
    EXPECT_EQ(Units(out16, out16 + 3), (Units{'a', 0xE9, 0xFF}));

    // Twelve bytes but four characters: the euro sign, x, é and an astral character. The stray
    // 0x80 and the lead cut off at the end write nothing.
    const uint8_t utf8[] = {0xE2, 0x82, 0xAC, 0x78, 0xC3, 0xA9, 0xF0, 0x9F,
                            0x98, 0x80, 0x80, 0xC3};
    EXPECT_EQ(copyUtf8ToLatin1(out8, utf8, sizeof utf8), 4);
    EXPECT_EQ(Units(out8, out8 + 4), (Units{0xBF, 'x', 0xE9, 0xBF}));
    // The euro sign fits 16 bits and survives here, so only the astral character is replaced.
    EXPECT_EQ(copyUtf8ToUcs2(out16, utf8, sizeof utf8), 4);
    EXPECT_EQ(Units(out16, out16 + 4), (Units{0x20AC, 'x', 0xE9, 0xBF}));

    // 0x7FF is the last value that takes two bytes in UTF-8. The lone surrogate 0xD800 is written
    // as an ordinary three-byte sequence.
    const uint16_t ucs2[] = {'a', 0xE9, 0x20AC, 0x7FF, 0xD800};
    EXPECT_EQ(copyUcs2ToLatin1(out8, ucs2, 5), 5);
    EXPECT_EQ(Units(out8, out8 + 5), (Units{'a', 0xE9, 0xBF, 0xBF, 0xBF}));
    EXPECT_EQ(copyUcs2ToUtf8(out8, ucs2, 5), 1 + 2 + 3 + 2 + 3);
    EXPECT_EQ(Units(out8, out8 + 11),
              (Units{'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xDF, 0xBF, 0xED, 0xA0, 0x80}));
}

TEST(Append, CharactersAndText)
{
    LocalStr l1(UR_ENC_LATIN1), u2(UR_ENC_UCS2), u8(UR_ENC_UTF8);
    for (UDataBuffer* b : {l1.get(), u2.get(), u8.get()}) {
        ASSERT_TRUE(ur_strAppendChar(b, 'A'));
        ASSERT_TRUE(ur_strAppendChar(b, 0xE9));
        ASSERT_TRUE(ur_strAppendChar(b, 0x100));
        ASSERT_TRUE(ur_strAppendChar(b, 0x1F600));
    }
    // A character beyond the target becomes the replacement character, not
    // the character of its low bits.
    EXPECT_EQ(units(l1.get()), (Units{'A', 0xE9, 0xBF, 0xBF}));
    // Truncation would have stored 0xF600 for 0x1F600 here, and 0 for 0x100 in the Latin-1 buffer.
    EXPECT_EQ(units(u2.get()), (Units{'A', 0xE9, 0x100, 0xBF}));
    EXPECT_EQ(units(u8.get()),
              (Units{'A', 0xC3, 0xA9, 0xC4, 0x80, 0xF0, 0x9F, 0x98, 0x80}));
    // A negative number is no character, so it is stored as the replacement and the append still
    // succeeds.
    for (UDataBuffer* b : {l1.get(), u2.get(), u8.get()})
        ASSERT_TRUE(ur_strAppendChar(b, -1));
    EXPECT_EQ(ur_strChar(l1.get(), -1), 0xBF);
    EXPECT_EQ(ur_strChar(u2.get(), -1), 0xBF);
    // Negative indices count back from the end in elements. The replacement takes the two bytes C2
    // BF in UTF-8, so its lead is at -2.
    EXPECT_EQ(ur_strChar(u8.get(), -2), 0xC2);

    LocalStr a(UR_ENC_LATIN1), b(UR_ENC_UCS2), c(UR_ENC_UTF8);
    const char* text = "\xE2\x82\xAC" "x" "\xF0\x9F\x98\x80" "y";
    // The C string is read as UTF-8 whatever the target, so the three bytes of the euro sign
    // become a single 0xBF in Latin-1.
    ASSERT_TRUE(ur_strAppendCStr(a.get(), text));
    ASSERT_TRUE(ur_strAppendCStr(b.get(), text));
    ASSERT_TRUE(ur_strAppendCStr(c.get(), text));
    EXPECT_EQ(units(a.get()), (Units{0xBF, 'x', 0xBF, 'y'}));
    EXPECT_EQ(units(b.get()), (Units{0x20AC, 'x', 0xBF, 'y'}));
    EXPECT_EQ(c.text(), text);
}

TEST(Append, Numbers)
{
    struct { int enc; } encs[] = {{UR_ENC_LATIN1}, {UR_ENC_UTF8}, {UR_ENC_UCS2}};
    for (const auto& e : encs) {
        LocalStr s(e.enc);
        // The magnitude of the smallest integer does not fit its own type, so a writer that simply
        // negated it would overflow.
        ASSERT_TRUE(ur_strAppendInt(s.get(), INT32_MIN));
        ASSERT_TRUE(ur_strAppendChar(s.get(), ' '));
        ASSERT_TRUE(ur_strAppendInt64(s.get(), INT64_MIN));
        ASSERT_TRUE(ur_strAppendChar(s.get(), ' '));
        ASSERT_TRUE(ur_strAppendInt(s.get(), 0));
        ASSERT_TRUE(ur_strAppendChar(s.get(), ' '));
        ASSERT_TRUE(ur_strAppendHex(s.get(), 0, 0));
        ASSERT_TRUE(ur_strAppendChar(s.get(), ' '));
        // The low word comes first and the high word second. Leading zeros are left out, but a
        // nonzero high word makes the low one keep its eight digits: (0, 1) is written 100000000.
        ASSERT_TRUE(ur_strAppendHex(s.get(), 0xFF, 0));
        ASSERT_TRUE(ur_strAppendChar(s.get(), ' '));
        ASSERT_TRUE(ur_strAppendHex(s.get(), 0, 1));
        ASSERT_TRUE(ur_strAppendChar(s.get(), ' '));
        ASSERT_TRUE(ur_strAppendHex(s.get(), 0xFFFFFFFF, 0xFFFFFFFF));
        ASSERT_TRUE(ur_strAppendChar(s.get(), ' '));
        ASSERT_TRUE(ur_strAppendDouble(s.get(), 1e8));
        ASSERT_TRUE(ur_strAppendChar(s.get(), ' '));
        ASSERT_TRUE(ur_strAppendFloat(s.get(), 0.1f));
        // Two levels of indentation are eight spaces; the bar after them makes their number
        // visible.
        ASSERT_TRUE(ur_strAppendIndent(s.get(), 2));
        ASSERT_TRUE(ur_strAppendChar(s.get(), '|'));
        std::string expect = "-2147483648 -9223372036854775808 0 0 FF 100000000 "
                             "FFFFFFFFFFFFFFFF 1e+8 0.100000001        |";
        // The whole text is ASCII, which takes one element per character in each of the three
        // encodings, so one list serves them all.
        Units want(expect.begin(), expect.end());
        EXPECT_EQ(units(s.get()), want) << e.enc;
    }
}

// Base 2 puts a space between bytes but none after the last, base 16 has no separators, and base
// 64 pads two bytes to four characters.
TEST(Append, Binary)
{
    const uint8_t data[] = {0x01, 0x80};
    struct { int form; const char* text; } cases[] = {
        {UR_BASE2, "00000001 10000000"}, {UR_BASE64, "AYA="}, {UR_BASE16, "0180"},
    };
    for (const auto& c : cases) {
        LocalStr s(UR_ENC_UCS2);
        ASSERT_TRUE(ur_strAppendBinary(s.get(), data, data + 2, c.form));
        std::string t = c.text;
        EXPECT_EQ(units(s.get()), Units(t.begin(), t.end()));
    }
    // Long input goes through the chunked writer.
    std::vector<uint8_t> big(1000, 0xAB);
    LocalStr s(UR_ENC_LATIN1);
    ASSERT_TRUE(ur_strAppendBinary(s.get(), big.data(), big.data() + big.size(), UR_BASE2));
    // Each byte takes eight digits and a space, less the space after the last: 1000 * 9 - 1 =
    // 8999.
    EXPECT_EQ(s->used, 1000 * 9 - 1);
    EXPECT_EQ(s.text().substr(0, 18), "10101011 10101011 ");
    LocalStr e(UR_ENC_LATIN1);
    ASSERT_TRUE(ur_strAppendBinary(e.get(), data, data, UR_BASE2));
    EXPECT_EQ(e->used, 0);
}

TEST(Append, StringsConvertAndWiden)
{
    LocalStr src(UR_ENC_UCS2);
    ur_strAppendChar(src.get(), 'a');
    ur_strAppendChar(src.get(), 0x100);

    LocalStr plain(UR_ENC_LATIN1);
    // The end 99 is cut to the two elements the source has. Without the widen flag the target
    // stays Latin-1 and 0x100 is replaced.
    ASSERT_TRUE(ur_strAppend(plain.get(), src.get(), 0, 99));
    EXPECT_EQ(units(plain.get()), (Units{'a', 0xBF}));

    LocalStr wide(UR_ENC_LATIN1);
    ur_strAppendChar(wide.get(), 0xE9);
    // With this flag an append that meets a character above 0xFF converts the target to UCS-2,
    // including the 0xE9 already in it, and then clears the flag.
    wide->flags |= UR_STRING_WIDEN;
    ASSERT_TRUE(ur_strAppend(wide.get(), src.get(), 0, src->used));
    EXPECT_EQ(wide->form, UR_ENC_UCS2);
    EXPECT_EQ(wide->flags, 0);
    EXPECT_EQ(units(wide.get()), (Units{0xE9, 'a', 0x100}));

    LocalStr u8(UR_ENC_UTF8);
    // The range counts source elements, so 1 to 2 picks 0x100 alone, which becomes two bytes.
    ASSERT_TRUE(ur_strAppend(u8.get(), src.get(), 1, 2));
    EXPECT_EQ(units(u8.get()), (Units{0xC4, 0x80}));

    // Appending a string to itself reads it as it was.
    LocalStr self(UR_ENC_LATIN1);
    ur_strAppendCStr(self.get(), "abcdefgh");
    // Each round doubles the string: 8, 16, 32, 64, 128. Growth may move the storage that is also
    // being read, so the source must be found again after it.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(ur_strAppend(self.get(), self.get(), 0, self->used));
    EXPECT_EQ(self->used, 8 * 16);
    EXPECT_EQ(self.text().substr(120), "abcdefgh");
    // With room to spare, a part of itself as well.
    ASSERT_TRUE(ur_arrReserve(self.get(), 200));
    // The elements 2 to 5, "cde", are copied within storage that need not move this time.
    ASSERT_TRUE(ur_strAppend(self.get(), self.get(), 2, 5));
    EXPECT_EQ(self->used, 8 * 16 + 3);
    EXPECT_EQ(self.text().substr(126), "ghcde");

    // An empty or reversed range appends nothing.
    EXPECT_TRUE(ur_strAppend(plain.get(), src.get(), 2, 1));
    EXPECT_EQ(plain->used, 2);
}

TEST(Append, FailedGrowthLeavesTheBufferAlone)
{
    LocalStr s(UR_ENC_LATIN1);
    ur_strAppendCStr(s.get(), "ab");
    // Set only once "ab" has its storage, so that the failure falls on the growth for the long
    // text.
    ur_memFailAfter(1);
    std::string big(1000, 'x');
    EXPECT_FALSE(ur_strAppendCStr(s.get(), big.c_str()));
    // The setting belongs to no buffer or environment, so it is put back before other code
    // allocates.
    ur_memFailAfter(0);
    ur_memTakeFailure();
    EXPECT_EQ(s.text(), "ab");
}

TEST(StrOps, TermNullCharAndAscii)
{
    LocalStr s(UR_ENC_UCS2);
    ur_strAppendCStr(s.get(), "ab");
    ASSERT_TRUE(ur_strTermNull(s.get()));
    // The terminator lies at index 2, just past the contents, and is not counted in used.
    EXPECT_EQ(s->used, 2);
    EXPECT_EQ(s->ptr.u16[2], 0);
    EXPECT_EQ(ur_strChar(s.get(), -1), 'b');
    EXPECT_EQ(ur_strChar(s.get(), 0), 'a');
    // An index at or past the end, or one reaching back before the start, gives -1, which no
    // stored element can equal.
    EXPECT_EQ(ur_strChar(s.get(), 2), -1);
    EXPECT_EQ(ur_strChar(s.get(), -3), -1);
    EXPECT_TRUE(ur_strIsAscii(s.get()));
    ur_strAppendChar(s.get(), 0x80);
    EXPECT_FALSE(ur_strIsAscii(s.get()));
}

TEST(StrOps, Flatten)
{
    LocalStr u(UR_ENC_UCS2, 4);
    ur_strAppendChar(u.get(), 'a');
    ur_strAppendChar(u.get(), 0xFF);
    // Room is counted in elements. The storage stays the same when they shrink from two bytes to
    // one, so the number has to double.
    int32_t units16 = ur_avail(u.get());
    ur_strFlatten(u.get());
    EXPECT_EQ(u->form, UR_ENC_LATIN1);
    EXPECT_EQ(u->elemSize, 1);
    EXPECT_EQ(ur_avail(u.get()), units16 * 2);
    EXPECT_EQ(units(u.get()), (Units{'a', 0xFF}));

    LocalStr w(UR_ENC_UCS2);
    // A single character above 0xFF is enough to leave the buffer in UCS-2.
    ur_strAppendChar(w.get(), 0x100);
    ur_strFlatten(w.get());
    EXPECT_EQ(w->form, UR_ENC_UCS2);

    // UTF-8 is flattened as a whole or not at all: only ASCII and complete two-byte sequences up
    // to 0xFF allow it. E0 83 BF also decodes to 0xFF, but its three bytes keep the buffer as it
    // is.
    struct { std::string text; int form; Units expect; } cases[] = {
        {"a\xC3\xA9", UR_ENC_LATIN1, {'a', 0xE9}},
        {"abc", UR_ENC_LATIN1, {'a', 'b', 'c'}},
        {"\xC4\x80", UR_ENC_UTF8, {0xC4, 0x80}},         // above 0xFF
        {"\xE0\x83\xBF", UR_ENC_UTF8, {0xE0, 0x83, 0xBF}}, // three bytes
        {"a\xC3", UR_ENC_UTF8, {'a', 0xC3}},               // lead at the end
        {"\x80", UR_ENC_UTF8, {0x80}},                     // stray byte
    };
    for (const auto& c : cases) {
        LocalStr s(UR_ENC_UTF8);
        // Appending to a UTF-8 buffer copies malformed bytes unchanged, which is how the cut lead
        // and the stray byte get in.
        ur_strAppendCStr(s.get(), c.text.c_str());
        ur_strFlatten(s.get());
        EXPECT_EQ(s->form, c.form) << c.text;
        EXPECT_EQ(units(s.get()), c.expect) << c.text;
    }
}

TEST(StrOps, CString)
{
    LocalStr u(UR_ENC_UCS2);
    ur_strAppendChar(u.get(), 0xE9);
    ur_strAppendChar(u.get(), 0x20AC);
    UDataBuffer bin;
    ur_binInit(&bin, 0);
    const char* cs = ur_cstring(u.get(), &bin, 0, -1);
    ASSERT_TRUE(cs);
    EXPECT_STREQ(cs, "\xC3\xA9\xE2\x82\xAC");
    // The two characters take 2 + 3 bytes; the terminator that the comparison relies on is not
    // counted.
    EXPECT_EQ(bin.used, 5);

    LocalStr l(UR_ENC_LATIN1);
    ur_strAppendCStr(l.get(), "hello");
    EXPECT_STREQ(ur_cstring(l.get(), &bin, 1, 3), "el");
    // An end past the contents is cut to them. A reversed range or a start past the end gives an
    // empty string, not null.
    EXPECT_STREQ(ur_cstring(l.get(), &bin, 2, 99), "llo");
    EXPECT_STREQ(ur_cstring(l.get(), &bin, 4, 2), "");
    // Each call replaces what bin held, so a result has to be used before the next call with the
    // same bin.
    EXPECT_EQ(bin.used, 0);
    EXPECT_STREQ(ur_cstring(l.get(), &bin, 9, -1), "");
    ur_binFree(&bin);
}

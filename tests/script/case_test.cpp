// Case mapping, and searching, matching and comparing text.
#include "text_env.h"

#include <map>

namespace {

// Checks case mapping, then the in-place case changes, searches, matches and comparisons on
// Latin-1, UCS-2 and UTF-8 text that fold letters in their own ways. CasePair rows give the
// expected lower and upper case of a code, and the first test holds the mapping functions against
// them. Positions count stored units, which in UTF-8 text are bytes. The element primitives at the
// end work on bare begin and end pointers instead of strings.
struct CasePair {
    uint16_t code, lower, upper;
};

// Every code point that changes case; all others map to themselves.
// Generated with the tables by tools/gen-case-tables.
const CasePair casePairs[] = {
#include "case_pairs.inc"
};

} // namespace

TEST(Case, TablesCoverTheWhole16BitRange)
{
    std::map<int, CasePair> expect;
    for (const CasePair& p : casePairs)
        expect[p.code] = p;
    // The counter has to be wider than 16 bits: a uint16_t would wrap from 0xFFFF to 0, and the
    // loop would not end.
    for (int c = 0; c <= 0xFFFF; ++c) {
        auto it = expect.find(c);
        int lower = (it == expect.end()) ? c : it->second.lower;
        int upper = (it == expect.end()) ? c : it->second.upper;
        ASSERT_EQ(ur_charLowercase(c), lower) << std::hex << c;
        ASSERT_EQ(ur_charUppercase(c), upper) << std::hex << c;
    }
    // Beyond the plane, and below it, nothing changes.
    for (int c : {-1, 0x10000, 0x1F600, 0x7FFFFFFF}) {
        // Cut to 16 bits, 0x1F600 would be looked up as 0xF600, and -1 as 0xFFFF, so the range
        // must be checked on the full value.
        EXPECT_EQ(ur_charLowercase(c), c);
        EXPECT_EQ(ur_charUppercase(c), c);
    }
}

TEST(Case, Characters)
{
    // The mappings do not undo each other: 0xB5 has the upper case 0x39C, and 0x130 lowers to the
    // plain 'i', 0x69. 0xD7 lies among the Latin-1 capitals but is no letter and must stay.
    struct { int c, lower, upper; } cases[] = {
        {'A', 'a', 'A'}, {'a', 'a', 'A'}, {0xC4, 0xE4, 0xC4}, {0xD7, 0xD7, 0xD7},
        {0x100, 0x101, 0x100}, {0x101, 0x101, 0x100}, {0x130, 0x69, 0x130},
        {0x178, 0xFF, 0x178}, {0xB5, 0xB5, 0x39C}, {0xFF, 0xFF, 0x178},
        {0x102, 0x103, 0x102}, {0x103, 0x103, 0x102}, {0x1C6, 0x1C6, 0x1C5},
        {0x1C4, 0x1C6, 0x1C5}, {0x1CB, 0x1CC, 0x1CB}, {0x1E9B, 0x1E9B, 0x1E60},
        {0xFF41, 0xFF41, 0xFF21}, {0xFF21, 0xFF41, 0xFF21}, {0x19B, 0x19B, 0x19B},
        {0x2D26, 0x2D26, 0x10C6}, {0x2D27, 0x2D27, 0x10C7}, {0x10C7, 0x10C7, 0x10C7},
        {0x1E9E, 0xDF, 0x1E9E}, {0x374, 0x374, 0x374}, {0x2C2F, 0x2C2F, 0x2C2F},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ur_charLowercase(c.c), c.lower) << std::hex << c.c;
        EXPECT_EQ(ur_charUppercase(c.c), c.upper) << std::hex << c.c;
    }
}

TEST(Case, StringsInEveryEncoding)
{
    LocalStr l(UR_ENC_LATIN1);
    ur_strAppendCStr(l.get(), "Ab\xC3\x84\xC2\xB5\xC3\xBF!");     // Ab Ä µ ÿ !
    ur_strUppercase(l.get(), 0, l->used);
    // µ and ÿ have no upper case inside Latin-1 and stay.
    EXPECT_EQ(units(l.get()), (Units{'A', 'B', 0xC4, 0xB5, 0xFF, '!'}));
    // The range is half open, so only B and Ä change.
    ur_strLowercase(l.get(), 1, 3);
    EXPECT_EQ(units(l.get()), (Units{'A', 'b', 0xE4, 0xB5, 0xFF, '!'}));

    LocalStr u(UR_ENC_UCS2);
    ur_strAppendCStr(u.get(), "a\xC2\xB5\xC3\xBF\xD0\x96");       // a µ ÿ Ж
    ur_strUppercase(u.get(), 0, 99);
    EXPECT_EQ(units(u.get()), (Units{'A', 0x39C, 0x178, 0x416}));
    ur_strLowercase(u.get(), -5, 99);
    // Both ends of the range are clipped to the string. µ does not come back: its upper case 0x39C
    // lowers to 0x3BC, not to 0xB5.
    EXPECT_EQ(units(u.get()), (Units{'a', 0x3BC, 0xFF, 0x436}));
}

// UTF-8 strings change their letters too; a letter whose other case has a
// longer or shorter encoding keeps its form, so byte positions never move.
TEST(Case, Utf8StringsChangeInPlace)
{
    LocalStr s(UR_ENC_UTF8);
    // Mixes characters of one to four bytes, and the lone continuation byte 0x80 before the z must
    // be stepped over without losing the z.
    const char* text = "Abc \xC3\xA9\xD0\x96 \xF0\x9F\x98\x80 \xC8\xBA \xE1\xBA\x9E \x80z";
    ur_strAppendCStr(s.get(), text);
    int32_t used = s->used;
    ur_strUppercase(s.get(), 0, used);
    EXPECT_EQ(s.text(), "ABC \xC3\x89\xD0\x96 \xF0\x9F\x98\x80 \xC8\xBA \xE1\xBA\x9E \x80Z");
    ur_strLowercase(s.get(), 0, used);
    // Ⱥ (U+023A) lowers to U+2C65, three bytes: it stays; ẞ lowers to ß,
    // two bytes: it stays.
    EXPECT_EQ(s.text(), "abc \xC3\xA9\xD0\xB6 \xF0\x9F\x98\x80 \xC8\xBA \xE1\xBA\x9E \x80z");
    EXPECT_EQ(s->used, used);
    // A range that cuts a character leaves that character alone.
    ur_strUppercase(s.get(), 0, 5);
    // é takes up bytes 4 and 5, so an end of 5 falls between them.
    EXPECT_EQ(s.text().substr(0, 6), "ABC \xC3\xA9");
}

// A negative end is replaced by the length at the time of the call, so fill the string before
// making its slice.
static USeriesSlice slice(UDataBuffer* buf, UIndex it = 0, UIndex end = -1)
{
    return USeriesSlice{buf, it, end < 0 ? buf->used : end};
}

TEST(Search, FindChar)
{
    LocalStr s(UR_ENC_LATIN1);
    ur_strAppendCStr(s.get(), "ABA");
    EXPECT_EQ(ur_strFindChar(s.get(), 0, 3, 'a', 0), 0);
    EXPECT_EQ(ur_strFindChar(s.get(), 0, 3, 'a', UR_FIND_LAST), 2);
    EXPECT_EQ(ur_strFindChar(s.get(), 0, 3, 'a', UR_FIND_CASE), -1);
    EXPECT_EQ(ur_strFindChar(s.get(), 1, 3, 'A', UR_FIND_CASE), 2);
    // Cut to 8 bits, 0x141 would be 0x41 and match the 'A'; in the same way 0x10416 below must not
    // match 0x416.
    EXPECT_EQ(ur_strFindChar(s.get(), 0, 3, 0x141, UR_FIND_CASE), -1);
    EXPECT_EQ(ur_strFindChar(s.get(), 0, 3, 0x141, 0), -1);

    LocalStr u(UR_ENC_UCS2);
    ur_strAppendCStr(u.get(), "x\xC3\x84\xD0\x96");               // x Ä Ж
    EXPECT_EQ(ur_strFindChar(u.get(), 0, 3, 0xE4, 0), 1);
    EXPECT_EQ(ur_strFindChar(u.get(), 0, 3, 0x436, 0), 2);
    EXPECT_EQ(ur_strFindChar(u.get(), 0, 3, 0x436, UR_FIND_CASE), -1);
    EXPECT_EQ(ur_strFindChar(u.get(), 0, 3, 0x10416, 0), -1);
}

// In UTF-8 text a character is found by its whole byte sequence, and only
// ASCII letters fold, so no lead byte can match a Latin-1 letter.
TEST(Search, FindCharInUtf8)
{
    LocalStr s(UR_ENC_UTF8);
    // The literal is split because a hex escape takes in every hex digit that follows: the a and
    // the B would otherwise join the escapes before them. The characters start at bytes 0, 3, 4,
    // 6, 7 and 9.
    ur_strAppendCStr(s.get(), "\xE9\x9C\x80" "a\xC3\xA9" "B\xC3\x89\xF0\x9F\x98\x80");
    EXPECT_EQ(ur_strFindChar(s.get(), 0, s->used, 0xE9, UR_FIND_CASE), 4);
    EXPECT_EQ(ur_strFindChar(s.get(), 0, s->used, 0xE9, 0), 4);
    // Without UR_FIND_CASE the É at byte 7 is expected to match é as well, so it is the last hit.
    EXPECT_EQ(ur_strFindChar(s.get(), 0, s->used, 0xE9, UR_FIND_LAST), 7);
    EXPECT_EQ(ur_strFindChar(s.get(), 0, s->used, 'b', 0), 6);
    EXPECT_EQ(ur_strFindChar(s.get(), 0, s->used, 'A', UR_FIND_CASE), -1);
    EXPECT_EQ(ur_strFindChar(s.get(), 0, s->used, 0x1F600, 0), 9);
    EXPECT_EQ(ur_strFindChar(s.get(), 0, s->used, 0xC9, UR_FIND_CASE), 7);

    // The lead byte of ã (0xC3) would fold to the lead of U+38C1 (0xE3)
    // as a Latin-1 letter.
    LocalStr t(UR_ENC_UTF8), p(UR_ENC_UTF8);
    ur_strAppendCStr(t.get(), "\xE3\xA3\x81\xC3\xA3\xF0\x9F\x98\x80");
    ur_strAppendCStr(p.get(), "\xC3\xA3");
    USeriesSlice ts = slice(t.get()), ps = slice(p.get());
    EXPECT_EQ(ur_strFind(&ts, &ps, 0), 3);
    EXPECT_EQ(ur_strMatch(&ts, &ps, 0), 0);
}

TEST(Search, FindCharsInSets)
{
    LocalStr s(UR_ENC_LATIN1);
    ur_strAppendCStr(s.get(), "a b!c ");
    // Eight bytes cover the codes 0 to 63. The space is 32, bit 0 of byte 4, and '!' is bit 1
    // there; the letters lie beyond the set and count as not in it.
    uint8_t bits[8] = {};
    bits[' ' / 8] |= 1 << (' ' % 8);
    bits['!' / 8] |= 1 << ('!' % 8);
    EXPECT_EQ(ur_strFindChars(s.get(), 0, s->used, bits, 8), 1);
    EXPECT_EQ(ur_strFindCharsRev(s.get(), 0, s->used, bits, 8), 5);
    EXPECT_EQ(ur_strFindCharsRev(s.get(), 0, 5, bits, 8), 3);
    uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ur_strFindChars(s.get(), 0, s->used, all, 4), -1);   // all >= 32
}

TEST(Search, PatternsAndMatches)
{
    LocalStr text(UR_ENC_LATIN1), pat(UR_ENC_LATIN1), aaa(UR_ENC_LATIN1),
             aa(UR_ENC_LATIN1), empty(UR_ENC_LATIN1), wide(UR_ENC_UCS2);
    ur_strAppendCStr(text.get(), "abcbc");
    ur_strAppendCStr(pat.get(), "bc");
    ur_strAppendCStr(aaa.get(), "aaa");
    ur_strAppendCStr(aa.get(), "aa");
    ur_strAppendCStr(wide.get(), "BC");
    USeriesSlice t = slice(text.get()), p = slice(pat.get()),
                 a3 = slice(aaa.get()), a2 = slice(aa.get()),
                 e = slice(empty.get()), w = slice(wide.get());
    // In these calls a last argument of 1 asks for exact letter case and 0 folds it.
    EXPECT_EQ(ur_strFind(&t, &p, 1), 1);
    EXPECT_EQ(ur_strFindRev(&t, &p, 1), 3);
    EXPECT_EQ(ur_strFind(&a3, &a2, 1), 0);
    // Matches may overlap: seen from the end, "aa" starts at 1.
    EXPECT_EQ(ur_strFindRev(&a3, &a2, 1), 1);
    EXPECT_EQ(ur_strFind(&t, &e, 1), -1);
    EXPECT_EQ(ur_strFindRev(&t, &e, 0), -1);
    EXPECT_EQ(ur_strFind(&t, &w, 1), -1);
    EXPECT_EQ(ur_strFind(&t, &w, 0), 1);
    EXPECT_EQ(ur_strFindRev(&t, &w, 0), 3);
    USeriesSlice tail = slice(text.get(), 2);
    // The result counts from the start of the buffer, not of the slice. In the next case "bc"
    // would need the c that lies just past the slice end, so it is not found.
    EXPECT_EQ(ur_strFind(&tail, &p, 1), 3);
    USeriesSlice shortText = slice(text.get(), 0, 2);
    EXPECT_EQ(ur_strFind(&shortText, &p, 1), -1);

    LocalStr m1(UR_ENC_LATIN1), m2(UR_ENC_LATIN1), up(UR_ENC_UCS2), lo(UR_ENC_LATIN1);
    ur_strAppendCStr(m1.get(), "abcd");
    ur_strAppendCStr(m2.get(), "abxy");
    ur_strAppendCStr(up.get(), "AB");
    ur_strAppendCStr(lo.get(), "ab");
    USeriesSlice s1 = slice(m1.get()), s2 = slice(m2.get()),
                 su = slice(up.get()), sl = slice(lo.get());
    // The result is the number of leading units that agree, here a and b.
    EXPECT_EQ(ur_strMatch(&s1, &s2, 1), 2);
    EXPECT_EQ(ur_strMatch(&su, &sl, 0), 2);
    EXPECT_EQ(ur_strMatch(&su, &sl, 1), 0);
    EXPECT_EQ(ur_strMatch(&s1, &e, 0), 0);
}

TEST(Search, ElementPrimitives)
{
    const uint8_t ab[] = {'a', 'b'}, abc[] = {'a', 'b', 'c'}, b[] = {'b'};
    EXPECT_EQ(compare_uint8_t(ab, ab + 2, abc, abc + 3), -1);
    EXPECT_EQ(compare_uint8_t(b, b + 1, abc, abc + 3), 1);
    EXPECT_EQ(compare_uint8_t(ab, ab, abc, abc), 0);
    const uint8_t AB[] = {'A', 'B'};
    EXPECT_EQ(compare_ic_uint8_t(AB, AB + 2, ab, ab + 2), 0);
    EXPECT_EQ(compare_uint8_t(AB, AB + 2, ab, ab + 2), -1);
    const uint16_t w1[] = {0x100, 2}, w2[] = {0x101, 1};
    // Folded, 0x100 and 0x101 are equal, so 2 against 1 decides; unfolded, the first elements
    // already do.
    EXPECT_EQ(compare_ic_uint16_t(w1, w1 + 2, w2, w2 + 2), 1);
    EXPECT_EQ(compare_uint16_t(w1, w1 + 2, w2, w2 + 2), -1);

    uint32_t v[] = {1, 2, 3, 2};
    EXPECT_EQ(find_uint32_t(v, v + 4, 2), v + 1);
    EXPECT_EQ(find_last_uint32_t(v, v + 4, 2), v + 3);
    EXPECT_EQ(find_uint32_t(v, v + 4, 9), nullptr);
    reverse_uint32_t(v, v + 4);
    EXPECT_EQ(v[0], 2u);
    EXPECT_EQ(v[3], 1u);
    uint16_t u[] = {'A', 0xC4, 'a'};
    // The text is lowered but the wanted value is not, so it must be passed in lower case.
    EXPECT_EQ(find_lc_uint16_t(u, u + 3, 0xE4), u + 1);
    EXPECT_EQ(find_lc_last_uint16_t(u, u + 3, 'a'), u + 2);
    const uint16_t pat16[] = {0xC4, 'A'};
    EXPECT_EQ(find_pattern_16_8(u, u + 3, abc, abc + 1), u + 2);
    EXPECT_EQ(find_pattern_ic_16_8(u, u + 3, abc, abc + 1), u);
    const uint8_t text8[] = {'x', 0xE4, 'a'};
    EXPECT_EQ(find_pattern_ic_8_16(text8, text8 + 3, pat16, pat16 + 2), text8 + 1);
    // The result points into the pattern, at the place where matching stopped: its end means a
    // full match, its start, as in the next line, no match at all.
    EXPECT_EQ(match_pattern_ic_8_16(text8 + 1, text8 + 3, pat16, pat16 + 2), pat16 + 2);
    EXPECT_EQ(match_pattern_16_8(u, u + 3, abc, abc + 3), abc);
}

TEST(CText, CopyAndWhiteSpace)
{
    char buf[8] = "zzzzzzz";
    char* end = str_copy(buf, "abc");
    EXPECT_EQ(end, buf + 3);
    // No terminator is written, so the caller must add one at the returned end.
    EXPECT_EQ(buf[3], 'z');
    const char* spaces = " \t\r\n ";
    EXPECT_EQ(*str_skipWhite(spaces), '\0');
    EXPECT_STREQ(str_skipWhite("  x y"), "x y");
    EXPECT_STREQ(str_toWhite("ab\tc"), "\tc");
    // With no white space the terminator is returned, not null.
    EXPECT_STREQ(str_toWhite("abc"), "");
}

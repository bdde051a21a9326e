// The string! and file! datatypes.

#include "values_fixture.h"

// Drives the string! and file! datatypes through their method tables and checks the text, type and
// encoding that come back. Whole-value operations such as copy and select go through ut->types,
// while the series methods work on a buffer with an index or on a slice that they may move. The
// fixture's helpers build the argument cells, and text(), mold() and errorText() turn results into
// something to compare. Strings are built both narrow and in UCS-2, because operands of different
// widths have to work together.
class StringValues : public Values {};

//----------------------------------------------------------------------------
// Make, convert, copy

TEST_F(StringValues, MakeAndConvert)
{
    UCell* res = slot();
    // For make an integer is a capacity, so the string is empty with room for ten elements;
    // convert writes the number as text instead.
    ASSERT_TRUE(make(UT_STRING, keep(i(10)), res));
    EXPECT_TRUE(ur_is(res, UT_STRING));
    EXPECT_EQ(text(res), "");
    EXPECT_GE(ur_avail(buf(res)), 10);
    ASSERT_TRUE(convert(UT_STRING, keep(i(10)), res));
    EXPECT_EQ(text(res), "10");

    // The expected text is the same for make and convert. A char! comes through in its literal
    // form, so 'a' gives three characters with the quotes.
    struct Case { UCell* from; const char* text; };
    const Case cases[] = {
        { keep(ch('a')), "'a'" },
        { block({w("a"), w("b")}), "[a b]" },
        { bin({0xC3, 0xA9, 'x'}), "éx" },       // decoded as UTF-8
        { str("abc", UR_ENC_UCS2), "abc" },
        { file("f.txt"), "f.txt" },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(make(UT_STRING, c.from, res));
        EXPECT_TRUE(ur_is(res, UT_STRING));
        EXPECT_EQ(text(res), c.text);
        ASSERT_TRUE(convert(UT_FILE, c.from, res));
        EXPECT_TRUE(ur_is(res, UT_FILE));
        EXPECT_EQ(text(res), c.text);
    }
    // The integer counts as a capacity for file! too, so no "3" appears.
    ASSERT_TRUE(make(UT_FILE, keep(i(3)), res));
    EXPECT_TRUE(ur_is(res, UT_FILE));
    EXPECT_EQ(text(res), "");

    // A copy keeps the source's encoding and takes only its slice.
    UCell* wide = str("xyz", UR_ENC_UCS2);
    // Moves the cell's start to the second character without touching the buffer, which is why the
    // source still has three elements after the copy.
    wide->series.it = 1;
    ASSERT_TRUE(make(UT_STRING, wide, res));
    EXPECT_EQ(buf(res)->form, UR_ENC_UCS2);
    EXPECT_EQ(text(res), "yz");
    EXPECT_EQ(buf(wide)->used, 3);
}

TEST_F(StringValues, CopyKeepsTheDatatype)
{
    UCell* f = file("a/b");
    // The slice starts after the slash, so only "b" is copied, into a buffer of its own.
    f->series.it = 2;
    UCell* res = slot();
    ut->types[UT_FILE]->copy(ut, f, res);
    EXPECT_TRUE(ur_is(res, UT_FILE));
    EXPECT_EQ(text(res), "b");
    EXPECT_NE(res->series.buf, f->series.buf);
    ut->types[UT_STRING]->copy(ut, str("q"), res);
    EXPECT_TRUE(ur_is(res, UT_STRING));
}

//----------------------------------------------------------------------------
// Compare, select, pick, poke

TEST_F(StringValues, Compare)
{
    UCell* abc = str("abc");
    // The two equality results are 0 or 1 and the two orders -1, 0 or 1. An order of 0 does not
    // imply equality: strings of different widths and values of unrelated types give it as well.
    // With case, "abc" follows "ABC" because 'a' is 0x61 and 'A' is 0x41.
    struct Case { UCell* a; UCell* b; int equal, equalCase, order, orderCase; };
    const Case cases[] = {
        { abc, str("abc"), 1, 1, 0, 0 },
        { abc, str("ABC"), 1, 0, 0, 1 },
        { abc, str("abd"), 0, 0, -1, -1 },
        { abc, str("ab"), 0, 0, 1, 1 },
        { abc, file("abc"), 1, 1, 0, 0 },
        // Different widths are equal by character but never ordered.
        { abc, str("ABC", UR_ENC_UCS2), 1, 0, 0, 0 },
        { str("zzz", UR_ENC_UCS2), abc, 0, 0, 0, 0 },
        { str(""), str("", UR_ENC_UCS2), 1, 1, 0, 0 },
        { abc, keep(i(1)), 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_EQUAL), c.equal) << text(c.a);
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_EQUAL_CASE), c.equalCase);
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_ORDER), c.order);
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_ORDER_CASE), c.orderCase);
    }
    // Copying the cell shares the buffer and the position. Sameness needs both, so moving the
    // start by one breaks it, and so does equal text in another buffer.
    UCell* same = keep(*abc);
    EXPECT_EQ(ur_same(ut, abc, same), 1);
    same->series.it = 1;
    EXPECT_EQ(ur_same(ut, abc, same), 0);
    EXPECT_EQ(ur_same(ut, abc, str("abc")), 0);
}

TEST_F(StringValues, SelectPickPoke)
{
    UCell* s = str("héllo", UR_ENC_UCS2);
    // Selection counts from 1 relative to this start: 1 is the é at index 1, 0 is the h just
    // before it, and 5 would be index 5, past the last element, which gives none!.
    s->series.it = 1;
    UCell tmp;
    const UCell* r = ut->types[UT_STRING]->select(ut, s, keep(i(1)), &tmp);
    ASSERT_TRUE(r && ur_is(r, UT_CHAR));
    EXPECT_EQ(ur_char(r), 0xE9);
    r = ut->types[UT_STRING]->select(ut, s, keep(i(5)), &tmp);
    EXPECT_TRUE(ur_is(r, UT_NONE));
    r = ut->types[UT_STRING]->select(ut, s, keep(i(0)), &tmp);
    EXPECT_EQ(ur_char(r), 'h');
    // A selector of the wrong type returns null and leaves an error, unlike a number out of range.
    EXPECT_FALSE(ut->types[UT_STRING]->select(ut, s, str("x"), &tmp));
    EXPECT_EQ(errorText(), "string select expected int!");

    const USeriesTypeMethods* m = series(UT_STRING);
    // Poke and pick take an index into the buffer, so 0 is the h even though the cell starts at 1.
    m->poke(buf(s), 0, keep(ch(0x20AC)));       // 16 bits in UCS-2
    m->poke(buf(s), 9, keep(ch('x')));          // outside: ignored
    m->pick(buf(s), 0, &tmp);
    EXPECT_EQ(ur_char(&tmp), 0x20AC);
    m->pick(buf(s), 5, &tmp);
    EXPECT_TRUE(ur_is(&tmp, UT_NONE));

    UCell* narrow = str("ab");
    // In a one-byte string the value is cut to its low 8 bits, 0x163 to 0x63, which is 'c'.
    // Appending would have stored the replacement character.
    m->poke(buf(narrow), 1, keep(i(0x163)));    // low 8 bits
    m->poke(buf(narrow), 0, keep(d(1.0)));      // not a character: ignored
    EXPECT_EQ(text(narrow), "ac");
}

//----------------------------------------------------------------------------
// Append, insert, change, remove, reverse

TEST_F(StringValues, AppendConvertsAndFormsOtherValues)
{
    const USeriesTypeMethods* m = series(UT_STRING);
    UCell* s = str("");
    // The values of a block are appended one after another with neither brackets nor spaces
    // between them.
    ASSERT_TRUE(m->append(ut, buf(s), block({i(1), *str("a"), w("x")})));
    EXPECT_EQ(text(s), "1ax");
    ASSERT_TRUE(m->append(ut, buf(s), str("é", UR_ENC_UCS2)));
    ASSERT_TRUE(m->append(ut, buf(s), keep(ch('!'))));
    ASSERT_TRUE(m->append(ut, buf(s), keep(i(5))));
    EXPECT_EQ(text(s), "1axé!5");
    // The string is source and target at once, so its length has to be fixed before anything is
    // added.
    ASSERT_TRUE(m->append(ut, buf(s), s));      // itself
    EXPECT_EQ(text(s), "1axé!51axé!5");

    UCell* u8 = str("", UR_ENC_UTF8);
    ASSERT_TRUE(m->append(ut, buf(u8), str("é")));
    // The length is in bytes, so the one character counts as two once it is in UTF-8.
    EXPECT_EQ(buf(u8)->used, 2);
    EXPECT_EQ(text(u8), "é");
}

TEST_F(StringValues, Insert)
{
    const USeriesTypeMethods* m = series(UT_STRING);
    UCell* s = str("ad");
    // The last argument limits how many source elements are taken, here "bc" out of "bcXYZ".
    ASSERT_TRUE(m->insert(ut, buf(s), 1, str("bcXYZ", UR_ENC_UCS2), 2));
    EXPECT_EQ(text(s), "abcd");
    ASSERT_TRUE(m->insert(ut, buf(s), 0, keep(ch('>')), 1));
    // An index past the end is cut to the end, so the text is appended.
    ASSERT_TRUE(m->insert(ut, buf(s), 99, str("!"), 1));
    ASSERT_TRUE(m->insert(ut, buf(s), 0, str("zz"), 0));   // nothing
    EXPECT_EQ(text(s), ">abcd!");
    // The limit is cut to the six elements present. Opening the gap moves the very elements being
    // inserted, so they must be read as they stood before.
    ASSERT_TRUE(m->insert(ut, buf(s), 0, s, 100));          // itself, as it was
    EXPECT_EQ(text(s), ">abcd!>abcd!");

    // Append would write the number as text; insert refuses it.
    EXPECT_FALSE(m->insert(ut, buf(s), 0, keep(i(5)), 1));
    EXPECT_EQ(errorText(), "insert string! expected char!/string!");
}

TEST_F(StringValues, Change)
{
    // The part is how many elements are replaced and pos is where the slice ends up, just past the
    // text written. A part of 0 with a string replaces as many elements as the string has, a part
    // past the end is cut, and an empty string changes nothing even with a part of 1. A block goes
    // in as one text with its brackets: "[1 2]" has five characters, so the position moves from 1
    // to 6.
    struct Case { const char* start; UIndex at; UCell* val; UIndex part;
                  const char* expect; UIndex pos; };
    const Case cases[] = {
        { "abc", 0, keep(i(5)), 1, "5bc", 1 },
        { "abc", 0, keep(ch('x')), 2, "xc", 1 },
        { "abc", 3, keep(ch('x')), 0, "abcx", 4 },
        { "abc", 1, str("XY"), 5, "aXY", 3 },
        { "abc", 0, str("XY"), 0, "XYc", 2 },
        { "abc", 0, str("X"), 2, "Xc", 1 },
        { "abc", 1, str(""), 1, "abc", 1 },
        { "abc", 1, block({i(1), i(2)}), 1, "a[1 2]c", 6 },
    };
    for (const Case& c : cases) {
        UCell* s = str(c.start);
        // A new string and slice for each case, since change alters both.
        USeriesSlice si = iter(s, c.at);
        ASSERT_TRUE(series(UT_STRING)->change(ut, &si, c.val, c.part));
        EXPECT_EQ(text(s), c.expect);
        EXPECT_EQ(si.it, c.pos);
    }
    // A wide character in a UCS-2 string.
    UCell* wide = str("ab", UR_ENC_UCS2);
    USeriesSlice si = iter(wide, 1);
    ASSERT_TRUE(series(UT_STRING)->change(ut, &si, keep(ch(0x20AC)), 1));
    EXPECT_EQ(text(wide), "a€");
}

TEST_F(StringValues, RemoveAndReverse)
{
    const USeriesTypeMethods* m = series(UT_STRING);
    UCell* s = str("abcdef");
    USeriesSlice si = iter(s, 1);
    // A count of 0 removes one element: "abcdef" becomes "acdef", and the count of 2 that follows
    // leaves "aef".
    m->remove(ut, &si, 0);
    m->remove(ut, &si, 2);
    EXPECT_EQ(text(s), "aef");
    // More than is left removes everything from the slice's start on, but not the 'a' before it.
    m->remove(ut, &si, 9);
    EXPECT_EQ(text(s), "a");

    UCell* wide = str("abé€", UR_ENC_UCS2);
    // Only the elements from the slice's start are reversed, so the 'a' stays first.
    si = iter(wide, 1);
    m->reverse(&si);
    EXPECT_EQ(text(wide), "a€éb");
}

//----------------------------------------------------------------------------
// Find

TEST_F(StringValues, Find)
{
    UCell* s = str("aBcAbc");
    UCell* bits = bin({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x08}, UR_BASE16, UT_BITSET);   // 'c'
    // The result is an index into the string, or -1 if nothing matches. In "aBcAbc" a plain search
    // for 'b' stops at the B at 1, with case it goes on to 4, and a start at 4 no longer sees
    // either a. A value that cannot occur in a string, such as an integer, gives -1 and no error.
    struct Case { UCell* val; int opt; UIndex from; int expect; };
    const Case cases[] = {
        { keep(ch('b')), 0, 0, 1 },
        { keep(ch('b')), UR_FIND_CASE, 0, 4 },
        { keep(ch('A')), UR_FIND_LAST, 0, 3 },
        { str("bc"), 0, 0, 1 },
        { str("bc"), UR_FIND_CASE, 0, 4 },
        { str("BC", UR_ENC_UCS2), UR_FIND_LAST, 0, 4 },
        { bin({'c', 'A'}), UR_FIND_CASE, 0, 2 },
        { bits, 0, 0, 2 },
        { bits, UR_FIND_LAST, 0, 5 },
        { keep(ch('a')), 0, 4, -1 },
        { keep(i(1)), 0, 0, -1 },
    };
    for (const Case& c : cases) {
        USeriesSlice si = iter(s, c.from);
        EXPECT_EQ(series(UT_STRING)->find(ut, &si, c.val, c.opt), c.expect);
    }
}

//----------------------------------------------------------------------------
// Text forms

TEST_F(StringValues, LoadableTextOfEveryEscape)
{
    std::string forty(40, 'x');
    // Forty characters are still written in quotes and forty-one in braces, so these two strings
    // stand on either side of the limit.
    std::string fortyOne(41, 'x');
    // 24 + 1 + 25 = 50 characters, enough for braces, where the line break stays as it is instead
    // of turning into ^/.
    std::string fifty = std::string(24, 'x') + "\n" + std::string(25, 'y');
    // A null out marks a case whose expected text is built from the std::string and compared after
    // the loop. A double quote in the text also brings braces, and only then are braces inside it
    // escaped.
    struct Case { std::string in; const char* out; };
    const Case cases[] = {
        { "", "\"\"" },
        { "abc", "\"abc\"" },
        { forty, nullptr },                     // quoted: checked below
        { fortyOne, nullptr },                  // braced
        { "a\"b", "{a\"b}" },
        { "a\nb", "\"a^/b\"" },
        { "a\tb", "\"a^-b\"" },
        { "a^b", "\"a^^b\"" },
        { "a{b", "\"a{b\"" },
        { "a}b", "\"a}b\"" },
        { "a{b\"", "{a^{b\"}" },
        { "a}b\"", "{a^}b\"}" },
        { "\"\t^\n", "{\"^-^^\n}" },
        { "\x01\x02\x03\x04\x05\x06\x07\x08", "\"^1^2^3^4^5^6^7^8\"" },
        { "\x0B\x0C\x0D\x0E\x0F", "\"^B^C^D^E^F\"" },
        { "\x10\x1F\x7F", "\"\x10\x1F\x7F\"" },
        { "é€", "\"é€\"" },
    };
    for (const Case& c : cases) {
        if (!c.out)
            continue;
        EXPECT_EQ(mold(str(c.in.c_str(), UR_ENC_UCS2)), c.out);
        // Text with a euro sign is molded from UCS-2 only; the others must give the same result
        // from the default encoding too.
        if (c.in.find("€") == std::string::npos) {
            EXPECT_EQ(mold(str(c.in.c_str())), c.out);
        }
    }
    EXPECT_EQ(mold(str(forty.c_str())), "\"" + forty + "\"");
    EXPECT_EQ(mold(str(fortyOne.c_str())), "{" + fortyOne + "}");
    EXPECT_EQ(mold(str(fifty.c_str())), "{" + fifty + "}");

    // The NUL character.
    EXPECT_EQ(mold(strUnits({'a', 0, 13, 94})), "\"a^0^D^^\"");
    // Only the slice is written.
    UCell* s = str("abc");
    s->series.it = 1;
    EXPECT_EQ(mold(s), "\"bc\"");
    // A start at the end is a valid empty slice and still writes the quotes.
    s->series.it = 3;
    EXPECT_EQ(mold(s), "\"\"");
}

TEST_F(StringValues, FileNamesReadBack)
{
    // A space, a bracket of any of the three kinds, a semicolon or an escaped character brings
    // quotes. A double quote is written as ^(22), so the only bare ones are those that enclose the
    // name.
    struct Case { const char* name; const char* out; };
    const Case cases[] = {
        { "dir/name.txt", "%dir/name.txt" },
        { "my file", "%\"my file\"" },
        { "a(b)", "%\"a(b)\"" },
        { "x;y", "%\"x;y\"" },
        { "[z]", "%\"[z]\"" },
        { "", "%" },
        // Characters that would end or change the name when it is read
        // back are escaped, inside quotes.
        { "a\"b", "%\"a^(22)b\"" },
        { "a \"b\"", "%\"a ^(22)b^(22)\"" },
        { "a^b", "%\"a^^b\"" },
        { "a\nb\tc", "%\"a^/b^-c\"" },
        { "{x}", "%\"{x}\"" },
        { "é", "%é" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mold(file(c.name)), c.out) << c.name;
    // The plain form has no percent sign, quotes or escapes, so unlike the molded one it need not
    // read back.
    EXPECT_EQ(form(file("a \"b\"")), "a \"b\"");
    EXPECT_EQ(form(str("a\nb")), "a\nb");
}

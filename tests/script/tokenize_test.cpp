// The tokenizer: every literal form, line flags and syntax errors.

#include "script_fixture.h"
#include "script/core/ur_string.h"
#include "script/core/ur_tokenize.h"

#include <cmath>
#include <string>
#include <vector>

// Runs source text through the tokenizer and checks the datatypes, values and line flags of the
// cells it makes, or the message of the error it throws. tok() leaves each resulting block on the
// data stack and returns its cells, types() condenses them to a line of datatype names, and str()
// and buf() look inside a series cell. A failed text gives a null pointer from tok(), so the error
// is read from the environment. The last tests call ur_tokenizeB on a block of their own, call
// trim_indent_char directly, and mold values to read them back.
class Tokenize : public ScriptCore {
protected:
    // Tokenizes text into a block kept on the data stack; its cells.
    const UCell* tok(const std::string& text, int* count = nullptr)
    {
        UCell res;
        UIndex n = ur_tokenize(ut, text.data(), text.data() + text.size(), &res);
        if (!n)
            return nullptr;
        // Until this push the block is known only to a local cell; on the stack it stays reachable
        // while later calls allocate.
        ur_pushCell(ut, &res);
        const UDataBuffer* blk = ur_buffer(n);
        if (count)
            *count = blk->used;
        // Points straight into the block, so it is good only as long as the block does not grow.
        return blk->ptr.cell;
    }

    // The datatypes of the cells of text, or "error: <message>".
    std::string types(const std::string& text)
    {
        // Set only when tok() succeeds, so it must not be read before the null check.
        int n;
        const UCell* c = tok(text, &n);
        if (!c)
            return "error: " + errorText();
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (i)
                s += ' ';
            s += ur_atomCStr(ut, ur_type(c + i));
        }
        return s;
    }

    std::string name(const UCell* word) { return ur_atomCStr(ut, ur_atom(word)); }

    std::string str(const UCell* c)
    {
        // The buffer may be shared by several cells, so the cell's own start and end pick out its
        // part.
        const UDataBuffer* b = ur_bufferSeries(ut, c);
        UDataBuffer bin;
        ur_binInit(&bin, 0);
        const char* s = ur_cstring(b, &bin, c->series.it, c->series.end);
        // Copied before bin is freed, since the C string may lie in bin's storage.
        std::string out = s ? s : "";
        ur_binFree(&bin);
        return out;
    }

    const UDataBuffer* buf(const UCell* c) { return ur_bufferSeries(ut, c); }
};

TEST_F(Tokenize, TokenKinds)
{
    // A number has to start with a digit after an optional minus, so .5 and -.5 are words, while
    // 12abc splits into a number and a word. The closing quote makes 'a' a character and 'a a
    // lit-word. Either closer ends a block or paren, with the opener deciding the datatype, and a
    // comment left open runs to the end of the text.
    struct Case { const char* text; const char* types; };
    const Case cases[] = {
        {"a: 1 + 2", "set-word! int! word! int!"},
        {"'a :b /c d", "lit-word! get-word! option! word!"},
        {"12abc", "int! word!"},
        {"1.5 1e3 1.5,2 1,2 12:30 -1:30", "double! double! vec3! coord! time! time!"},
        {"-.5 .5 -x -- + -", "word! word! word! word! word! word!"},
        {"0x1F 0x", "int! int!"},
        {"\"s\" {t} %f.txt", "string! string! file!"},
        {"'a' 'a '^(41)'", "char! lit-word! char!"},
        {"[a) (b]", "block! paren!"},
        {"#{0F} 2#{00001111} #[1 2]", "binary! binary! vector!"},
        {"int!/none! a/1/:b a/b: 1 'a/b", "datatype! path! set-path! int! lit-path!"},
        {"/ /: # #a", "word! set-word! word! word! word!"},
        {"$ @a }x a$", "word! word! word! word! word!"},
        {"1/2 x", "int! int! option!"},
        {"a ; comment\nb", "word! word!"},
        {"a /* x */ b /* open", "word! word!"},
        {"%", "file!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(types(c.text), c.types) << c.text;
    // A NUL ends the text.
    EXPECT_EQ(types(std::string("x\0 y", 4)), "word!");
}

TEST_F(Tokenize, NumberValues)
{
    int n;
    // -12x makes two cells, so the hexadecimal number is at index 2 and later indices are one
    // ahead of the literals.
    const UCell* c = tok("-12x 0x1F 1.5 1e3 12:30 -1:30 -0:0:1.5 1,-2,3 "
                         "1.5,2 9223372036854775808", &n);
    ASSERT_TRUE(c);
    EXPECT_EQ(ur_int(c), -12);
    EXPECT_EQ(ur_int(c + 2), 31);
    EXPECT_TRUE(ur_flags(c + 2) & UR_FLAG_INT_HEX);
    EXPECT_EQ(ur_double(c + 3), 1.5);
    EXPECT_EQ(ur_double(c + 4), 1000.0);
    // A time is held in seconds: 12 * 3600 + 30 * 60 = 45000.
    EXPECT_EQ(ur_double(c + 5), 45000.0);
    EXPECT_EQ(ur_double(c + 6), -5400.0);
    // The minus applies to the whole time, even though the hours after it are zero.
    EXPECT_EQ(ur_double(c + 7), -1.5);
    EXPECT_EQ(c[8].coord.len, 3);
    EXPECT_EQ(c[8].coord.n[1], -2);
    EXPECT_FLOAT_EQ(c[9].vec3.xyz[0], 1.5f);
    // Only two numbers were given; the third component is filled with zero.
    EXPECT_FLOAT_EQ(c[9].vec3.xyz[2], 0.0f);
    EXPECT_EQ((uint64_t) ur_int(c + 10), 9223372036854775808ull);   // wraps
}

TEST_F(Tokenize, WordsAndPaths)
{
    int n;
    const UCell* c = tok("Print print a/1/:b a/b: 1 int!/none! 'x/y", &n);
    ASSERT_TRUE(c);
    EXPECT_EQ(ur_atom(c), ur_atom(c + 1));          // case-insensitive atoms
    // The tokenizer only creates words; it does not bind them to a context.
    EXPECT_EQ(c[0].word.binding, UR_BIND_UNBOUND);

    ASSERT_TRUE(ur_is(c + 2, UT_PATH));
    const UDataBuffer* p = buf(c + 2);
    ASSERT_EQ(p->used, 3);
    EXPECT_TRUE(ur_is(p->ptr.cell, UT_WORD));
    EXPECT_EQ(ur_int(p->ptr.cell + 1), 1);
    // The colon inside a path belongs to its segment, while the colon that ends a/b: sets the type
    // of the path and adds no segment.
    EXPECT_TRUE(ur_is(p->ptr.cell + 2, UT_GETWORD));

    ASSERT_TRUE(ur_is(c + 3, UT_SETPATH));
    EXPECT_EQ(buf(c + 3)->used, 2);

    ASSERT_TRUE(ur_is(c + 5, UT_DATATYPE));
    // Several datatypes joined by slashes become one cell that holds a mask with a bit for each of
    // them.
    EXPECT_EQ(c[5].datatype.n, UT_TYPESET);
    EXPECT_EQ(c[5].datatype.mask0, (1u << UT_INT) | (1u << UT_NONE));

    ASSERT_TRUE(ur_is(c + 6, UT_LITPATH));
    // The quote mark shows in the type of the path alone; its first segment is a plain word.
    EXPECT_TRUE(ur_is(buf(c + 6)->ptr.cell, UT_WORD));
}

TEST_F(Tokenize, PendingKinds)
{
    int n;
    // A colon then a space keeps the get-word prefix; a line break drops it.
    const UCell* c = tok(": foo :\nbar", &n);
    ASSERT_TRUE(c);
    // Neither colon standing alone leaves a cell of its own.
    ASSERT_EQ(n, 2);
    EXPECT_TRUE(ur_is(c, UT_GETWORD));
    EXPECT_TRUE(ur_is(c + 1, UT_WORD));
}

TEST_F(Tokenize, LineFlags)
{
    int n;
    // The break before a sets no flag, but the one before d does although d comes first in its
    // block: the exception is for the first value of the text. The space before e does not hide
    // the break.
    const UCell* c = tok("\na b\nc [\nd]\n e", &n);
    ASSERT_TRUE(c);
    ASSERT_EQ(n, 5);
    EXPECT_FALSE(ur_flags(c) & UR_FLAG_EOL);        // first value never
    EXPECT_FALSE(ur_flags(c + 1) & UR_FLAG_EOL);
    EXPECT_TRUE(ur_flags(c + 2) & UR_FLAG_EOL);
    EXPECT_TRUE(ur_flags(buf(c + 3)->ptr.cell) & UR_FLAG_EOL);
    EXPECT_TRUE(ur_flags(c + 4) & UR_FLAG_EOL);
}

TEST_F(Tokenize, Strings)
{
    int n;
    // Balanced braces inside a braced string belong to its text. The double-braced form drops the
    // break after its opening and the two spaces of indentation set by its first line, so b keeps
    // one of its three.
    const UCell* c = tok("\"a^\"b^/\" {x{y}z} %\"my file\" %foo.txt "
                         "{{\n  a\n   b\n  }}\n", &n);
    ASSERT_TRUE(c);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(str(c), "a\"b\n");
    EXPECT_EQ(str(c + 1), "x{y}z");
    EXPECT_TRUE(ur_is(c + 2, UT_FILE));
    EXPECT_EQ(str(c + 2), "my file");
    EXPECT_EQ(str(c + 3), "foo.txt");
    EXPECT_EQ(str(c + 4), "a\n b\n");
}

TEST_F(Tokenize, CharLiterals)
{
    int n;
    // The last two literals are UTF-8 source of two and three bytes, and each gives a single
    // character.
    const UCell* c = tok("'a' '^(41)' '^/' '^-' '\xC3\xA9' '\xE2\x82\xAC'", &n);
    ASSERT_TRUE(c);
    ASSERT_EQ(n, 6);
    const int64_t want[] = {'a', 0x41, '\n', '\t', 0xE9, 0x20AC};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ur_char(c + i), want[i]) << i;
}

TEST_F(Tokenize, BinariesAndBases)
{
    int n;
    // The space between the hexadecimal pairs is skipped, and each buffer records the base it was
    // written in.
    const UCell* c = tok("#{0F a0} 2#{00001111} 64#{TWE=}", &n);
    ASSERT_TRUE(c);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(buf(c)->used, 2);
    EXPECT_EQ(buf(c)->ptr.b[1], 0xA0);
    EXPECT_EQ(buf(c + 1)->ptr.b[0], 0x0F);
    EXPECT_EQ(buf(c + 1)->form, UR_BASE2);
    EXPECT_EQ(buf(c + 2)->form, UR_BASE64);
    EXPECT_EQ(buf(c + 2)->used, 2);
}

TEST_F(Tokenize, Vectors)
{
    // Without a prefix the first number decides the element type, so the 2.5 after a 1 does not
    // make the vector floating-point. A fraction at the start overrides the i32 prefix.
    struct Case { const char* text; int form; int used; };
    const Case cases[] = {
        {"#[1 2.5]", UR_ATOM_I32, 2},
        {"#[1.5 2]", UR_ATOM_F32, 2},
        {"i32#[1.5]", UR_ATOM_F32, 1},
        {"f64#[1 2]", UR_ATOM_F64, 2},
        {"u16#[1 2 3]", UR_ATOM_U16, 3},
        {"#[1 0x10 a]", UR_ATOM_I32, 1},
        {"#[1 2", UR_ATOM_I32, 2},
    };
    for (const Case& k : cases) {
        int n;
        const UCell* c = tok(k.text, &n);
        ASSERT_TRUE(c) << k.text << ": " << errorText();
        ASSERT_TRUE(ur_is(c, UT_VECTOR)) << k.text;
        EXPECT_EQ(buf(c)->form, k.form) << k.text;
        EXPECT_EQ(buf(c)->used, k.used) << k.text;
        // The unclosed vector is accepted, but its cell count is left out of the check.
        if (std::string(k.text) != "#[1 2") {
            EXPECT_EQ(n, 1) << k.text;
        }
    }
}

TEST_F(Tokenize, SyntaxErrors)
{
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"]", "End of block ']' has no opening match (line 1)"},
        {"a\n)", "End of block ')' has no opening match (line 2)"},
        {"[a", "Block or paren not closed (line 1)"},
        {"\n\n\"abc\ndef\"", "String not terminated (line 4)"},
        {"{abc", "String not terminated (line 1)"},
        {"3#{0}", "Invalid binary (line 1)"},
        {"#{0F", "Invalid binary (line 1)"},
        {"#{0G}", "Invalid binary (line 1)"},
        {"i8#[1]", "Invalid vector form (line 1)"},
        {"#[1 [2]]", "Invalid vector form (line 1)"},
        {"%\"a\nb\"", "File has no closing quote (line 2)"},
        {"2024-3", "Invalid date \"2024-3\" (line 1)"},
        {"a/", "Invalid path segment \"/\" (line 1)"},
        {"x a/(b)", "Invalid path segment \"/(\" (line 1)"},
        {"a \x01", "Unprintable/Non-ASCII Input 1 (line 1)"},
        {"\xC3\xA9", "Unprintable/Non-ASCII Input 195 (line 1)"},
        {"a,", "Unprintable/Non-ASCII Input 44 (line 1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(types(c.text), std::string("error: ") + c.message) << c.text;
        // Thrown errors arrive in cell 0 of the data stack.
        EXPECT_EQ(ut->stack.ptr.cell->error.errorType, UR_ERR_SYNTAX) << c.text;
    }
}

// '~' (126) is the last character of the source grammar, and 127 the first
// one past it, as a token's first character and inside one.
TEST_F(Tokenize, TheLastPrintableCharacterAndTheFirstPastIt)
{
    struct Case { const char* text; const char* result; };
    const Case cases[] = {
        {"~", "word!"},
        {"a~b ~:", "word! set-word!"},
        {"\x7F", "error: Unprintable/Non-ASCII Input 127 (line 1)"},
        {"a\x7F", "error: Unprintable/Non-ASCII Input 127 (line 1)"},
        {"a \n\x7F", "error: Unprintable/Non-ASCII Input 127 (line 2)"},
        {"\x80", "error: Unprintable/Non-ASCII Input 128 (line 1)"},
    };
    for (const Case& c : cases) {
        // Adds the text to any failure in this round, including one raised inside the helpers.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(types(c.text), c.result);
    }
}

TEST_F(Tokenize, AppendsToAnExistingBlockAndKeepsCellsBeforeAnError)
{
    UCell blkC;
    ur_makeBlockCell(ut, UT_BLOCK, 0, &blkC);
    ur_pushCell(ut, &blkC);
    const char* text = "a b ]";
    // The call reports failure with 0, yet a and b were already appended and stay in the block.
    EXPECT_EQ(ur_tokenizeB(ut, blkC.series.buf, 1, text, text + 5), 0);
    EXPECT_EQ(ur_buffer(blkC.series.buf)->used, 2);
}

TEST_F(Tokenize, Latin1Source)
{
    UCell blkC;
    ur_makeBlockCell(ut, UT_BLOCK, 0, &blkC);
    ur_pushCell(ut, &blkC);
    const char text[] = "\"caf\xE9\"";
    // The 0 has the bytes read as Latin-1, where 0xE9 is a character by itself. The end at 6
    // leaves out the NUL that closes the array.
    ASSERT_TRUE(ur_tokenizeB(ut, blkC.series.buf, 0, text, text + 6));
    const UCell* s = ur_buffer(blkC.series.buf)->ptr.cell;
    const UDataBuffer* b = ur_bufferSeries(ut, s);
    EXPECT_EQ(b->form, UR_ENC_LATIN1);
    EXPECT_EQ(b->used, 4);
    EXPECT_EQ(b->ptr.b[3], 0xE9);
}

TEST(TrimIndent, RemovesCommonIndentation)
{
    // The first line with text sets the indentation and later lines lose at most that much, so "
    // b" after "  a" loses its one space. Blank lines before that line are dropped, those after it
    // stay.
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"    a\n    b\n", "a\nb\n"},
        {"  a\n b\n", "a\nb\n"},
        {"\n\n  a\n   b", "a\n b"},
        {"a\n  b", "a\n  b"},
        {"   ", ""},
        {"  \n", "  \n"},
        {"  a\n\n  b", "a\n\nb"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        // The text is shifted in place and the number of removed bytes returned; the string keeps
        // its size, so the tail must be cut off. "  a\n b\n" loses 3 of its 7 bytes.
        int removed = trim_indent_char((uint8_t*) &s[0], (uint8_t*) &s[0] + s.size());
        EXPECT_EQ(s.substr(0, s.size() - removed), c.out) << c.in;
    }
}

// Molding a value and tokenizing the text gives the value back.
TEST_F(Tokenize, MoldReadsBack)
{
    // A date without an offset depends on the local zone, so the test sets one. The POSIX sign is
    // reversed: -5:30 means ahead of UTC, matching the +05:30 among the texts.
    setenv("TZ", "XST-5:30", 1);
    tzset();
    const char* texts[] = {
        "none true false", "'a' '^/' '^(3A9)' '^^'", "0 -7 9223372036854775807 0x1F",
        "1.5 -0.0 1e-7 1e300", "12:30 -1:30:15.5", "2024-03-05 2024-03-05T10:20:30+05:30",
        "1,2 1,-2,3,4,5,6", "1.5,2.5,0.0", "word 'lit set: :get /opt",
        "#{0F10} 2#{00001111} 64#{TWFu}", "\"str\" {with \"quotes\"} \"caret^^ tab^-\"",
        "{multi\nline}", "%file.txt %\"with space\" %\"q^(22)uote\"", "#[1 2 3] f64#[1.5 2.5] u16#[7]",
        "[a [b] (c)] a/b/1 'a/b a/b: int!/none!",
        "\"\xE2\x82\xAC euro\"",
    };
    for (const char* text : texts) {
        int n;
        const UCell* c = tok(text, &n);
        ASSERT_TRUE(c) << text << ": " << errorText();
        UCell first;
        // Refers to the block that tok() has just pushed, which is still the top cell of the
        // stack.
        ur_initSeries(&first, UT_BLOCK, ut->stack.ptr.cell[ut->stack.used - 1].series.buf);
        UDataBuffer str;
        ur_strInit(&str, UR_ENC_UTF8, 0);
        // The depth of -1 writes the contents without enclosing brackets; with them the second
        // reading would give one block instead of n values.
        ur_toStr(ut, &first, &str, -1);
        std::string molded(str.ptr.c, str.used);
        ur_arrFree(&str);

        int m;
        const UCell* d = tok(molded, &m);
        ASSERT_TRUE(d) << text << " -> " << molded << ": " << errorText();
        // The second tok() allocates and may have moved things, so the cells are looked up again
        // through the series cell.
        c = ur_bufferSeries(ut, &first)->ptr.cell;
        ASSERT_EQ(m, n) << text << " -> " << molded;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(ur_type(c + i), ur_type(d + i)) << text << " -> " << molded;
            // Doubles need only keep their datatype, since their printed digits may not restore
            // the exact value.
            EXPECT_TRUE(ur_equalCase(ut, c + i, d + i) || ur_is(c + i, UT_DOUBLE))
                << text << " -> " << molded << " at " << i;
        }
    }
    // The zone holds for the whole process, so it is cleared again for the tests that follow.
    unsetenv("TZ");
    tzset();
}

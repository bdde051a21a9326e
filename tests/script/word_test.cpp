// Word datatypes: make, compare, text forms and the move to shared storage.

#include "types_fixture.h"

#include <string>
#include <vector>

namespace {

// Words are made from strings, other words and datatypes, then compared, written as text and
// rebound for shared storage. Most of the make tests go through madeAtom, which reduces the
// outcome to an atom or -1, so that two spellings of a name can be compared as numbers. After a -1
// the test reads the message with errorText. The tests of the character set and of word_toShared
// use no fixture, since they work on a plain table and a plain cell.
class WordTest : public TypesTest {
protected:
    // The atom of a word made from the cell, or -1 with the error text.
    int madeAtom(const UCell& from, int type = UT_WORD)
    {
        UCell res;
        // Clears the stack cell that receives a thrown error, so that a message left by an earlier
        // call can't be taken for one from this make.
        ur_setId(ut->stack.ptr.cell, UT_UNSET);
        if (!make(type, from, &res))
            return -1;
        EXPECT_EQ(ur_type(&res), type);
        // The result must be unbound, so this helper doesn't suit a source word that has a
        // binding, which make would keep.
        EXPECT_EQ(ur_binding(&res), UR_BIND_UNBOUND);
        EXPECT_EQ(ur_flags(&res), 0);
        return ur_atom(&res);
    }

    UAtom utf8Atom(const std::string& name)
    {
        return ur_intern(ut, name.data(), (int) name.size());
    }
};

// The set is a bitmap with one bit for each character: c >> 3 picks the byte and c & 7 the bit.
// For 'a', 97, that is bit 1 of byte 12. The argument must lie between 0 and 255.
bool inWordSet(int c)
{
    return charset_word[c >> 3] & (1 << (c & 7));
}

} // namespace

TEST(WordCharset, HoldsExactlyTheWordCharacters)
{
    std::string members;
    for (int c = 0; c < 128; ++c)
        if (inWordSet(c))
            members += (char) c;
    // The loop goes up through the codes, so the expected text has to be in ASCII order.
    EXPECT_EQ(members, "!&*+-.0123456789<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ\\^_`"
                       "abcdefghijklmnopqrstuvwxyz|~");
    // Every byte from 128 up belongs to the set, which lets the bytes of a multi-byte UTF-8
    // character pass as part of a word.
    for (int c = 128; c < 256; ++c)
        EXPECT_TRUE(inWordSet(c)) << c;
}

TEST_F(WordTest, MakeFromStringsInternsUtf8Names)
{
    int hello = madeAtom(*pushString("Hello"));
    // Interning ignores case, so the second spelling finds the atom of the first.
    EXPECT_EQ(madeAtom(*pushString("hello")), hello);
    EXPECT_EQ(hello, utf8Atom("hello"));

    // The same name in every encoding gives the atom the tokenizer interns
    // for its UTF-8 text.
    UAtom e = utf8Atom("caf\xc3\xa9");
    // In Latin-1 the é is the single byte E9, which has to become C3 A9 before the name is looked
    // up.
    EXPECT_EQ(madeAtom(*pushString("café", UR_ENC_LATIN1)), e);
    EXPECT_EQ(madeAtom(*pushString("café", UR_ENC_UTF8)), e);
    EXPECT_EQ(madeAtom(*pushString("café", UR_ENC_UCS2)), e);

    // Names beyond Latin-1 keep their characters and do not alias.
    int ab = madeAtom(*pushChars({0x3B1, 0x3B2}, UR_ENC_UCS2));
    int gd = madeAtom(*pushChars({0x3B3, 0x3B4}, UR_ENC_UCS2));
    // If characters outside Latin-1 were all replaced by one substitute, these two names of equal
    // length would give the same atom.
    EXPECT_NE(ab, gd);
    EXPECT_STREQ(ur_atomCStr(ut, (UAtom) ab), "αβ");
    EXPECT_EQ(madeAtom(*pushString("αβ")), ab);
}

TEST_F(WordTest, MakeFromStringChecksTheCharacters)
{
    // Each of these contains a character outside the word set, at the start, in the middle or at
    // the end.
    for (const char* bad : {"a b", "a:", "x[", "'q", "\"", "a;b", "(", "#x", "@", "a,b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(madeAtom(*pushString(bad)), -1);
        EXPECT_EQ(errorText(), "make word! found invalid chars");
    }
    EXPECT_GE(madeAtom(*pushString("a-b*c?!")), 0);

    // Only the slice counts.
    UCell* s = pushString("x y");
    // The slice ends before the space, so the check must not look at the characters beyond it.
    s->series.end = 1;
    EXPECT_EQ(madeAtom(*s), atom("x"));
}

// A name is cut to at most 64 bytes without an error.
TEST_F(WordTest, LongNamesAreCutAtACharacterBoundary)
{
    std::string letters(70, 'q');
    int a = madeAtom(*pushString(letters));
    EXPECT_EQ(std::string(ur_atomCStr(ut, (UAtom) a)), letters.substr(0, 64));
    // The two strings differ after the 64th byte, so what remains is one name and one atom.
    EXPECT_EQ(madeAtom(*pushString(letters.substr(0, 64) + "zz")), a);

    // 63 letters then a two-byte character: the character does not fit.
    std::string name = std::string(63, 'r') + "é" + "s";
    int b = madeAtom(*pushString(name, UR_ENC_UTF8));
    EXPECT_EQ(std::string(ur_atomCStr(ut, (UAtom) b)), std::string(63, 'r'));
}

TEST_F(WordTest, AFullAtomTableFailsTheMake)
{
    ur_freeEnv(ut);
    // The new environment has room for one atom beyond the fixed ones, so the first new name fits
    // and the second does not.
    makeEnv(UR_FIXED_ATOM_COUNT + 1);
    EXPECT_GE(madeAtom(*pushString("first")), 0);
    EXPECT_EQ(madeAtom(*pushString("second")), -1);
    EXPECT_EQ(errorText(), "Atom table is full");
    // A full table still finds the names it holds, in any case.
    EXPECT_EQ(madeAtom(*pushString("FIRST")), atom("first"));
}

TEST_F(WordTest, MakeFromWordsAndDatatypes)
{
    UCell* ctxCell = ur_push(ut, UT_NONE);
    UDataBuffer* ctx = ur_makeContextCell(ut, 4, ctxCell);
    UCell* val = ur_ctxAddWord(ctx, atom("a"));
    *val = intCell(1);
    UCell a = wordCell("a");
    // Binds the word by hand to the first value of the context, as a lookup would.
    a.word.binding = UR_BIND_THREAD;
    a.word.ctx = ctxCell->series.buf;
    a.word.index = 0;

    // Any word keeps its binding; only the datatype changes.
    for (int type : {UT_WORD, UT_LITWORD, UT_SETWORD, UT_GETWORD}) {
        UCell from = a, res;
        // The source is an option!, to show that make accepts a word datatype other than the one
        // it produces.
        from.id.type = UT_OPTION;
        ASSERT_TRUE(make(type, from, &res));
        EXPECT_EQ(ur_type(&res), type);
        EXPECT_EQ(ur_binding(&res), UR_BIND_THREAD);
        EXPECT_EQ(res.word.ctx, a.word.ctx);
        EXPECT_EQ(ur_atom(&res), ur_atom(&a));
    }
    UCell set;
    ASSERT_TRUE(make(UT_SETWORD, a, &set));
    UCell two = intCell(2);
    // Setting through the new set-word! changes the context's value from 1 to 2, which shows that
    // the copied binding works and is not just stored.
    ASSERT_TRUE(ur_setWord(ut, &set, &two));
    EXPECT_EQ(ur_int(ur_ctxCells(ur_buffer(ctxCell->series.buf))), 2);

    // The atom of a datatype's name equals the number of the type, so the result can be compared
    // with UT_INT.
    EXPECT_EQ(madeAtom(datatypeCell({UT_INT}), UT_GETWORD), UT_INT);
    // A datatype! that stands for two types has no single name and is refused.
    EXPECT_EQ(madeAtom(datatypeCell({UT_INT, UT_DOUBLE})), -1);
    EXPECT_EQ(errorText(), "make word! expected word!/string!");
    EXPECT_EQ(madeAtom(intCell(3)), -1);
    EXPECT_EQ(errorText(), "make word! expected word!/string!");

    // option! has no make of its own.
    UCell res;
    ASSERT_TRUE(make(UT_OPTION, a, &res));
    // The call reports success, but the result is unset.
    EXPECT_EQ(ur_type(&res), UT_UNSET);
}

TEST_F(WordTest, CompareUnderEachTest)
{
    struct CompareCase {
        UCell a, b;
        // The results in order: same, equal, equal with case, compare, compare with case.
        int expect[5];
    };
    UCell bound = wordCell("abc");
    bound.word.binding = UR_BIND_THREAD;
    bound.word.ctx = 1;
    // Equality looks at the name alone, so a different binding or word datatype still gives equal,
    // though not the same. Ordering needs the same datatype: 'abc against abd gives 0 although abc
    // against abd gives -1. A shorter name comes before a longer one that starts with it. A word
    // equals a datatype! of one type with that name, but not one of two types.
    const std::vector<CompareCase> cases = {
        {wordCell("abc"), wordCell("abc"), {1, 1, 1, 0, 0}},
        {wordCell("abc"), wordCell("ABC"), {1, 1, 1, 0, 0}},
        {wordCell("abc"), bound, {0, 1, 1, 0, 0}},
        {wordCell("abc", UT_LITWORD), wordCell("abc"), {0, 1, 1, 0, 0}},
        {wordCell("abc", UT_LITWORD), wordCell("abc", UT_GETWORD), {0, 1, 1, 0, 0}},
        {wordCell("a", UT_SETWORD), wordCell("a", UT_OPTION), {0, 1, 1, 0, 0}},
        {wordCell("abc"), wordCell("abd"), {0, 0, 0, -1, -1}},
        {wordCell("ab"), wordCell("abc"), {0, 0, 0, -1, -1}},
        {wordCell("b"), wordCell("abc"), {0, 0, 0, 1, 1}},
        {wordCell("Apple"), wordCell("apricot"), {0, 0, 0, -1, -1}},
        {wordCell("abc", UT_LITWORD), wordCell("abd"), {0, 0, 0, 0, 0}},
        {wordCell("int!"), datatypeCell({UT_INT}), {0, 1, 1, 0, 0}},
        {datatypeCell({UT_INT}), wordCell("int!"), {0, 1, 1, 0, 0}},
        {wordCell("int!"), datatypeCell({UT_INT, UT_DOUBLE}), {0, 0, 0, 0, 0}},
        {wordCell("x"), intCell(1), {0, 0, 0, 0, 0}},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(mold(c.a) + " vs " + mold(c.b));
        EXPECT_EQ(ur_same(ut, &c.a, &c.b), c.expect[0]);
        EXPECT_EQ(ur_equal(ut, &c.a, &c.b), c.expect[1]);
        EXPECT_EQ(ur_equalCase(ut, &c.a, &c.b), c.expect[2]);
        EXPECT_EQ(ur_compare(ut, &c.a, &c.b), c.expect[3]);
        EXPECT_EQ(ur_compareCase(ut, &c.a, &c.b), c.expect[4]);
    }

    // Apple and apple are one atom whose name keeps the first spelling, so
    // they order as equal under both tests; distinct names order by their
    // bytes, upper case first when case matters.
    UCell upper = wordCell("Apple"), lower = wordCell("apple");
    EXPECT_EQ(ur_compare(ut, &upper, &lower), 0);
    EXPECT_EQ(ur_compareCase(ut, &upper, &lower), 0);
    UCell x = wordCell("Big"), y = wordCell("bag");
    // Without case the second letters decide, and i comes after a. With case the first bytes do: B
    // is 66 and b is 98, so Big comes first.
    EXPECT_EQ(ur_compare(ut, &x, &y), 1);
    EXPECT_EQ(ur_compareCase(ut, &x, &y), -1);
}

TEST_F(WordTest, WordsHaveNoOperatorsOrSelect)
{
    UCell w = wordCell("w"), res;
    EXPECT_EQ(thrown([&] { return operate(w, intCell(1), UR_OP_ADD, &res); }),
              "add operator is unset for types word! int!");
    EXPECT_EQ(thrown([&] { return operate(w, wordCell("q", UT_OPTION), UR_OP_XOR, &res); }),
              "xor operator is unset for types word! option!");
    UCell sel = intCell(1), tmp;
    EXPECT_EQ(thrown([&] {
        // The method is taken from the get-word! entry but the message says word!, so the name
        // comes from the cell and not from the entry.
        return ut->types[UT_GETWORD]->select(ut, &w, &sel, &tmp) != nullptr;
    }), "Select method is unset for type word!");
}

TEST_F(WordTest, BothTextForms)
{
    struct TextCase {
        UCell cell;
        const char* mold;
        const char* form;
    };
    // The plain form drops the mark of a lit-word!, set-word! or get-word!, but an option! keeps
    // its slash. The ï exists in Latin-1, so the last name can be written in each of the encodings
    // tried.
    const std::vector<TextCase> cases = {
        {wordCell("abc"), "abc", "abc"},
        {wordCell("abc", UT_LITWORD), "'abc", "abc"},
        {wordCell("a", UT_SETWORD), "a:", "a"},
        {wordCell("a", UT_GETWORD), ":a", "a"},
        {wordCell("only", UT_OPTION), "/only", "/only"},
        {wordCell("naïve"), "naïve", "naïve"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.mold);
        EXPECT_EQ(mold(c.cell), c.mold);
        EXPECT_EQ(form(c.cell), c.form);
        EXPECT_EQ(mold(c.cell, UR_ENC_UCS2), c.mold);
        EXPECT_EQ(mold(c.cell, UR_ENC_LATIN1), c.mold);
    }
}

TEST(WordToShared, RebindsThreadAndHostBindings)
{
    struct Case {
        int kind;
        UIndex ctx;
        int expectKind;
        UIndex expectCtx;
    };
    // A thread binding becomes an environment binding with the context number negated, 7 to -7.
    // One that is already of the environment stays at -3 and is not turned back to 3. Stack, self
    // and user bindings are left alone, while kinds 6 and 8 keep their kind and have the number
    // negated.
    const Case cases[] = {
        {UR_BIND_UNBOUND, 0, UR_BIND_UNBOUND, 0},
        {UR_BIND_THREAD, 7, UR_BIND_ENV, -7},
        {UR_BIND_ENV, -3, UR_BIND_ENV, -3},
        {UR_BIND_STACK, 4, UR_BIND_STACK, 4},
        {UR_BIND_SELF, 4, UR_BIND_SELF, 4},
        {UR_BIND_USER, 4, UR_BIND_USER, 4},
        {6, 9, 6, -9},
        {8, 2, 8, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        UCell w;
        std::memset(&w, 0, sizeof w);
        ur_setId(&w, UT_WORD);
        w.word.binding = (uint8_t) c.kind;
        w.word.ctx = c.ctx;
        // The cell is changed in place, and no environment is needed for it.
        word_toShared(&w);
        EXPECT_EQ(w.word.binding, c.expectKind);
        EXPECT_EQ(w.word.ctx, c.expectCtx);
    }
}

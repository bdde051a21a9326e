// The binary! and bitset! datatypes.

#include "values_fixture.h"

#include <cmath>

// Exercises binary! and bitset! by calling their method tables directly, ut->types for cell
// methods and series() for buffer methods, and comparing raw bytes, error text or molded text with
// fixed expectations. A cell is a view: series.it and series.end pick a half-open slice of a
// buffer, an end of -1 reaches to the buffer's end, and a copied cell shares the buffer. Within a
// test, later steps often reuse the same result cell or buffer, so their order matters.
typedef std::vector<uint8_t> Bytes;

class BinaryValues : public Values {};

//----------------------------------------------------------------------------
// Make and copy

TEST_F(BinaryValues, MakeFromEachSource)
{
    UCell* res = slot();
    // An int! source is a capacity, not content: the buffer stays empty but has room for at least
    // 16 bytes.
    ASSERT_TRUE(make(UT_BINARY, keep(i(16)), res));
    EXPECT_TRUE(ur_is(res, UT_BINARY));
    EXPECT_EQ(buf(res)->used, 0);
    EXPECT_GE(ur_avail(buf(res)), 16);

    UCell* b = bin({1, 2, 3, 4});
    b->series.it = 1;
    b->series.end = 3;
    ASSERT_TRUE(make(UT_BINARY, b, res));
    EXPECT_EQ(bytes(res), Bytes({2, 3}));
    // The new buffer holds nothing but the slice, so the result starts over at 0; keeping the
    // source's position 1 would hide the byte 2.
    EXPECT_EQ(res->series.it, 0);
    EXPECT_EQ(res->series.end, -1);

    ASSERT_TRUE(make(UT_BINARY, str("ab"), res));
    EXPECT_EQ(bytes(res), Bytes({'a', 'b'}));
    // Strings give up their stored bytes, not their characters, so the one letter é yields
    // different bytes in each encoding.
    ASSERT_TRUE(make(UT_BINARY, str("é", UR_ENC_UCS2), res));
    EXPECT_EQ(bytes(res), Bytes({0xE9, 0x00}));     // low byte first
    ASSERT_TRUE(make(UT_BINARY, str("é", UR_ENC_UTF8), res));
    EXPECT_EQ(bytes(res), Bytes({0xC3, 0xA9}));

    EXPECT_FALSE(make(UT_BINARY, block({}), res));
    EXPECT_EQ(errorText(), "make binary! expected int!/binary!/string!/file!");
    EXPECT_FALSE(make(UT_BINARY, keep(i(int64_t(1) << 40)), res));
    EXPECT_EQ(errorText(), "make binary! size out of range");
}

TEST_F(BinaryValues, CopyTakesTheSliceAndWritesBase16)
{
    // UR_BASE2 sets how the cell prints, not what it holds. The copy takes the bytes from position
    // 1 on but not the form, so it molds in base 16.
    UCell* b = bin({5, 6, 7}, UR_BASE2);
    b->series.it = 1;
    UCell* res = slot();
    ut->types[UT_BINARY]->copy(ut, b, res);
    EXPECT_EQ(bytes(res), Bytes({6, 7}));
    EXPECT_EQ(mold(b), "2#{00000110 00000111}");
    EXPECT_EQ(mold(res), "#{0607}");

    // A bitset copies all of its bytes whatever its cell says.
    UCell* bits = bin({1, 2}, UR_BASE16, UT_BITSET);
    bits->series.it = 1;
    ut->types[UT_BITSET]->copy(ut, bits, res);
    EXPECT_TRUE(ur_is(res, UT_BITSET));
    EXPECT_EQ(buf(res)->type, UT_BITSET);
    EXPECT_EQ(bytes(res), Bytes({1, 2}));
}

TEST_F(BinaryValues, BitsetMake)
{
    struct Case { UCell from; Bytes expect; };
    // A char! makes a set holding that one code: 7 is bit 7 of byte 0, hence 0x80, and 8 is bit 0
    // of byte 1. An int! is a number of bits, rounded up to whole bytes with none set: 9 takes two
    // zero bytes, while 0 and -5 give an empty set.
    const Case cases[] = {
        { ch(7), {0x80} },
        { ch(8), {0x00, 0x01} },
        { i(0), {} },
        { i(-5), {} },
        { i(9), {0, 0} },
    };
    UCell* res = slot();
    for (const Case& c : cases) {
        ASSERT_TRUE(make(UT_BITSET, keep(c.from), res));
        EXPECT_TRUE(ur_is(res, UT_BITSET));
        EXPECT_EQ(bytes(res), c.expect) << ur_int(&c.from);
    }

    ASSERT_TRUE(make(UT_BITSET, bin({0xF0, 0x0F}), res));
    EXPECT_EQ(bytes(res), Bytes({0xF0, 0x0F}));

    ASSERT_TRUE(make(UT_BITSET, str("ab"), res));
    // A string sets the bit of each character in a table of 256 bits. 'a' is 97, so byte 12 bit 1,
    // and 'b' is bit 2 of the same byte, which becomes 0x06.
    Bytes expect(32, 0);
    expect['a' / 8] |= 1 << ('a' % 8);
    expect['b' / 8] |= 1 << ('b' % 8);
    EXPECT_EQ(bytes(res), expect);

    EXPECT_FALSE(make(UT_BITSET, str("ab", UR_ENC_UCS2), res));
    EXPECT_EQ(errorText(), "FIXME: make bitset! only handles Latin-1 strings");
    EXPECT_TRUE(ur_is(res, UT_BITSET));             // already made
    EXPECT_FALSE(make(UT_BITSET, keep(d(1.0)), res));
    EXPECT_EQ(errorText(), "make bitset! expected int!/char!/binary!/string!");
    // Codes that would size the buffer out of its range are refused.
    EXPECT_FALSE(make(UT_BITSET, keep(ch(-1)), res));
    EXPECT_EQ(errorText(), "make bitset! size out of range");
    EXPECT_FALSE(make(UT_BITSET, keep(ch(INT64_MAX)), res));
    EXPECT_EQ(errorText(), "make bitset! size out of range");
}

//----------------------------------------------------------------------------
// Compare and operate

TEST_F(BinaryValues, Compare)
{
    UCell* a = bin({1, 2});
    UCell* same = keep(*a);
    UCell* equal = bin({1, 2});
    UCell* longer = bin({1, 2, 3});
    UCell* bigger = bin({2});
    UCell* bits = bin({1, 2}, UR_BASE16, UT_BITSET);
    UCell* tail = bin({0, 1, 2});
    tail->series.it = 1;

    struct Case { const UCell* a; const UCell* b; int same, equal, order; };
    // The first unequal byte decides the order, so {2} sorts after {1, 2, 3} though it is shorter;
    // a slice that is the beginning of the other comes first. In the last row order 0 goes with
    // equal 0, so a 0 from UR_COMPARE_ORDER does not mean equality.
    const Case cases[] = {
        { a, same,   1, 1,  0 },
        { a, equal,  0, 1,  0 },
        { a, tail,   0, 1,  0 },
        { a, longer, 0, 0, -1 },
        { bigger, longer, 0, 0, 1 },
        { a, bits,   0, 0,  0 },
    };
    for (const Case& c : cases) {
        if (ur_type(c.a) == ur_type(c.b)) {
            EXPECT_EQ(ur_same(ut, c.a, c.b), c.same);
        }
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_EQUAL), c.equal);
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_EQUAL_CASE), c.equal);
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_ORDER), c.order);
    }
}

TEST_F(BinaryValues, BitsetsAreEqualWhenTheyHoldTheSameNumbers)
{
    // 0x08 is bit 3 of byte 0, so both sets hold just the number 3. Trailing zero bytes are room,
    // not content, and a plain length check would call the sets unequal.
    UCell* small3 = bin({0x08, 0x00}, UR_BASE16, UT_BITSET);
    UCell* large3 = bin({0x08, 0, 0, 0, 0, 0, 0, 0}, UR_BASE16, UT_BITSET);
    UCell* empty = bin({}, UR_BASE16, UT_BITSET);
    UCell* zeros = bin({0, 0, 0, 0}, UR_BASE16, UT_BITSET);
    UCell* zero = bin({0x01}, UR_BASE16, UT_BITSET);
    EXPECT_EQ(compare(small3, large3, UR_COMPARE_EQUAL), 1);
    EXPECT_EQ(compare(large3, small3, UR_COMPARE_EQUAL_CASE), 1);
    EXPECT_EQ(compare(empty, zeros, UR_COMPARE_EQUAL), 1);
    EXPECT_EQ(compare(empty, zero, UR_COMPARE_EQUAL), 0);
    EXPECT_EQ(compare(small3, large3, UR_COMPARE_SAME), 0);
    EXPECT_EQ(compare(small3, large3, UR_COMPARE_ORDER), 0);
}

TEST_F(BinaryValues, OperateAndOrXor)
{
    struct Case { int op; Bytes a, b, expect; };
    // The shorter operand counts as if padded with zero bytes. For OR, 240 with 15 gives 255, then
    // 0 with 15 gives 15; for XOR, FF with 0F gives F0, and 1 and 2 pass through.
    const Case cases[] = {
        { UR_OP_OR,  {240}, {15, 15}, {255, 15} },
        { UR_OP_AND, {240}, {15, 15}, {0, 0} },
        { UR_OP_XOR, {0xFF, 1, 2}, {0x0F}, {0xF0, 1, 2} },
        { UR_OP_OR,  {}, {}, {} },
    };
    UCell* res = slot();
    for (const Case& c : cases) {
        ASSERT_TRUE(ut->types[UT_BINARY]->operate(ut, bin(c.a), bin(c.b), res, c.op));
        EXPECT_TRUE(ur_is(res, UT_BINARY));
        EXPECT_EQ(bytes(res), c.expect);
    }
    UCell* bits = bin({1}, UR_BASE16, UT_BITSET);
    ASSERT_TRUE(ut->types[UT_BITSET]->operate(ut, bits, bin({2}, 0, UT_BITSET), res, UR_OP_OR));
    EXPECT_TRUE(ur_is(res, UT_BITSET));
    EXPECT_EQ(bytes(res), Bytes({3}));

    EXPECT_FALSE(ut->types[UT_BITSET]->operate(ut, bin({1}), bits, res, UR_OP_OR));
    EXPECT_EQ(errorText(), "or operator is unset for types binary! bitset!");
    EXPECT_FALSE(ut->types[UT_BINARY]->operate(ut, bin({1}), bin({1}), res, UR_OP_ADD));
    EXPECT_EQ(errorText(), "add operator is unset for types binary! binary!");
}

//----------------------------------------------------------------------------
// Select, pick, poke

TEST_F(BinaryValues, SelectPickPoke)
{
    UCell* b = bin({10, 20, 30});
    b->series.it = 1;
    b->series.end = 2;
    UCell tmp;
    struct Case { int64_t n; int expect; };     // -1: none!
    // The index counts from 1 at the cell's position, so the byte read is at it + n - 1: with it
    // at 1, n = 2 reads 30 and n = 0 steps back to 10. The two extremes check that this sum does
    // not wrap round to a valid index.
    const Case cases[] = { {1, 20}, {2, 30}, {0, 10}, {-1, -1}, {3, -1},
                           {INT64_MIN, -1}, {INT64_MAX, -1} };
    for (const Case& c : cases) {
        const UCell* r = ut->types[UT_BINARY]->select(ut, b, keep(i(c.n)), &tmp);
        // A missing byte is still a none! cell; null is kept for errors, such as the double! index
        // below.
        ASSERT_TRUE(r);
        if (c.expect < 0)
            EXPECT_TRUE(ur_is(r, UT_NONE)) << c.n;
        else
            EXPECT_EQ(ur_int(r), c.expect) << c.n;  // the slice end is not consulted
    }
    EXPECT_FALSE(ut->types[UT_BINARY]->select(ut, b, keep(d(1.0)), &tmp));
    EXPECT_EQ(errorText(), "binary select expected int!");

    const USeriesTypeMethods* m = series(UT_BINARY);
    m->pick(buf(b), 2, &tmp);
    EXPECT_EQ(ur_int(&tmp), 30);
    m->pick(buf(b), 3, &tmp);
    EXPECT_TRUE(ur_is(&tmp, UT_NONE));
    m->poke(buf(b), 0, keep(i(0x1FF)));
    m->poke(buf(b), 1, keep(ch('A')));
    m->poke(buf(b), 3, keep(i(1)));          // outside: ignored
    m->poke(buf(b), 2, keep(d(1.0)));        // not a number: ignored
    // Opens the cell to the whole buffer again; with the old slice bytes() would give just the
    // 'A'.
    b->series.it = 0;
    b->series.end = -1;
    EXPECT_EQ(bytes(b), Bytes({0xFF, 'A', 30}));
}

TEST_F(BinaryValues, BitsetPickAndPokeTruth)
{
    UCell* bits = bin({0, 0}, UR_BASE16, UT_BITSET);
    const USeriesTypeMethods* m = series(UT_BITSET);
    struct Case { UCell val; bool sets; };
    // Poking stores truth, not a number: the char! with code 0 sets the bit, and so does NaN,
    // which does not equal zero. The bit keeps its state between rows, so the i(0) row shows a set
    // bit being cleared.
    const Case cases[] = {
        { d(1.0), true }, { i(0), false }, { ch(0), true }, { none(), false },
        { logic(false), false }, { logic(true), true }, { d(0.0), false },
        { d(NAN), true },
    };
    UCell tmp;
    for (const Case& c : cases) {
        m->poke(buf(bits), 9, &c.val);
        m->pick(buf(bits), 9, &tmp);
        ASSERT_TRUE(ur_is(&tmp, UT_LOGIC));
        EXPECT_EQ(ur_logic(&tmp), c.sets ? 1 : 0);
    }
    m->poke(buf(bits), 16, keep(logic(true)));   // beyond the bits: nothing
    m->pick(buf(bits), 16, &tmp);
    EXPECT_TRUE(ur_is(&tmp, UT_NONE));
    m->pick(buf(bits), -1, &tmp);
    EXPECT_TRUE(ur_is(&tmp, UT_NONE));
    EXPECT_EQ(buf(bits)->used, 2);
}

//----------------------------------------------------------------------------
// Append, insert, change, remove, reverse

TEST_F(BinaryValues, AppendValuesAndBlocks)
{
    UCell* b = bin({});
    const USeriesTypeMethods* m = series(UT_BINARY);
    UCell* inner = block({i(4)});
    ASSERT_TRUE(m->append(ut, buf(b), block({i(1), *bin({2, 3}), *inner})));
    EXPECT_EQ(bytes(b), Bytes({1, 2, 3, 4}));
    ASSERT_TRUE(m->append(ut, buf(b), keep(ch(0x141))));   // low 8 bits
    ASSERT_TRUE(m->append(ut, buf(b), str("é", UR_ENC_UCS2)));
    EXPECT_EQ(bytes(b), Bytes({1, 2, 3, 4, 0x41, 0xE9, 0}));

    UCell* c = bin({});
    // A failure part way is not undone: 1 and 'a' are already in the buffer when the double! stops
    // the append, so a caller must expect a partly extended binary.
    EXPECT_FALSE(m->append(ut, buf(c), block({i(1), *str("a"), d(2.0)})));
    EXPECT_EQ(errorText(), "append binary! expected char!/int!/binary!/string!/block!");
    EXPECT_EQ(bytes(c), Bytes({1, 'a'}));
    EXPECT_FALSE(m->append(ut, buf(c), keep(none())));

    // Itself, and a block that holds itself, end.
    UCell* self = bin({7, 8});
    // The length to copy has to be fixed at 2 before the buffer grows; reading up to the moving
    // end would not finish.
    ASSERT_TRUE(m->append(ut, buf(self), self));
    EXPECT_EQ(bytes(self), Bytes({7, 8, 7, 8}));
    UCell* cyc = block({i(9)});
    // The pushed cell refers to the buffer it is stored in; following it again would add 9s
    // without end.
    ur_blkPush(buf(cyc), cyc);
    UCell* d9 = bin({});
    ASSERT_TRUE(m->append(ut, buf(d9), cyc));
    EXPECT_EQ(bytes(d9), Bytes({9}));

    // Deep nesting costs no C stack: [1 [1 [1 ...]]].
    const int depth = 100000;
    std::vector<UIndex> ids(depth);
    std::vector<uint8_t> types(depth, UT_BLOCK);
    UCell* top = slot();
    // ids gets the buffer indexes up front, which lets level k point at level k + 1 before that
    // one is initialised.
    ur_generate(ut, depth, ids.data(), types.data());
    for (int k = 0; k < depth; ++k) {
        UDataBuffer* b = ur_buffer(ids[k]);
        ur_blkInit(b, UT_BLOCK, 2);
        *ur_blkAppendNew(b, UT_INT) = i(1);
        if (k + 1 < depth)
            ur_initSeries(ur_blkAppendNew(ur_buffer(ids[k]), UT_BLOCK),
                          UT_BLOCK, ids[k + 1]);
    }
    ur_initSeries(top, UT_BLOCK, ids[0]);
    UCell* deep = bin({});
    ASSERT_TRUE(m->append(ut, buf(deep), top));
    EXPECT_EQ(buf(deep)->used, depth);
}

TEST_F(BinaryValues, InsertIntoItselfUsesTheBytesAsTheyWere)
{
    const USeriesTypeMethods* m = series(UT_BINARY);
    UCell* b = bin({1, 2});
    ASSERT_TRUE(m->insert(ut, buf(b), 0, b, 100));
    EXPECT_EQ(bytes(b), Bytes({1, 2, 1, 2}));

    UCell* c = bin({1, 2});
    UCell* last = keep(*c);
    last->series.it = 1;
    // Making room at 0 shifts the bytes, so position 1 would by then hold the 1; the result needs
    // the 2 that was there before.
    ASSERT_TRUE(m->insert(ut, buf(c), 0, last, 100));
    EXPECT_EQ(bytes(c), Bytes({2, 1, 2}));

    ASSERT_TRUE(m->insert(ut, buf(c), 1, bin({8, 9}), 1));   // part limits
    // A part of 0 does not hold back a single number, but for a binary!, as in the next call, it
    // means insert nothing.
    ASSERT_TRUE(m->insert(ut, buf(c), 99, keep(i(7)), 0));   // at the end
    ASSERT_TRUE(m->insert(ut, buf(c), 0, bin({5}), 0));      // nothing
    EXPECT_EQ(bytes(c), Bytes({2, 8, 1, 2, 7}));
    // A UCS-2 string's part counts characters.
    ASSERT_TRUE(m->insert(ut, buf(c), 0, str("ab", UR_ENC_UCS2), 1));
    EXPECT_EQ(bytes(c), Bytes({'a', 0, 2, 8, 1, 2, 7}));

    EXPECT_FALSE(m->insert(ut, buf(c), 0, block({}), 1));
    EXPECT_EQ(errorText(), "insert binary! expected char!/int!/binary!/string!");
}

TEST_F(BinaryValues, ChangeReplacesPartBytes)
{
    struct Case { Bytes start; UIndex at; UCell* val; UIndex part; Bytes expect; UIndex pos; };
    // part is the number of old bytes to replace, cut at the end of the buffer: the first row asks
    // for 5 but has one left. A part of 0 replaces as many bytes as the value has, so four 9s
    // overwrite 2 and 3 and run on past the end. An empty value changes nothing, whatever the
    // part. The position ends just behind the new bytes, 2 + 2 = 4 in the first row.
    const Case cases[] = {
        { {1, 2, 3}, 2, bin({170, 187}), 5, {1, 2, 170, 187}, 4 },
        { {1, 2, 3}, 1, bin({9, 9, 9, 9}), 0, {1, 9, 9, 9, 9}, 5 },
        { {1, 2, 3, 4}, 0, bin({9}), 3, {9, 4}, 1 },
        { {1, 2}, 0, bin({9, 8, 7}), 1, {9, 8, 7, 2}, 3 },
        { {1, 2, 3}, 1, bin({}), 2, {1, 2, 3}, 1 },
        { {1, 2, 3, 4}, 0, keep(i(0x105)), 3, {5, 4}, 1 },
        { {1}, 1, keep(ch('x')), 0, {1, 'x'}, 2 },
    };
    for (const Case& c : cases) {
        UCell* b = bin(c.start);
        USeriesSlice si = iter(b, c.at);
        ASSERT_TRUE(series(UT_BINARY)->change(ut, &si, c.val, c.part));
        EXPECT_EQ(bytes(b), c.expect);
        EXPECT_EQ(si.it, c.pos);
    }
    UCell* b = bin({1, 2, 3});
    USeriesSlice si = iter(b, 1);
    ASSERT_TRUE(series(UT_BINARY)->change(ut, &si, b, 1));  // itself, as it was
    EXPECT_EQ(bytes(b), Bytes({1, 1, 2, 3, 3}));
    EXPECT_FALSE(series(UT_BINARY)->change(ut, &si, str("a"), 1));
    EXPECT_EQ(errorText(), "change binary! expected char!/int!/binary!");
}

TEST_F(BinaryValues, RemoveAndReverse)
{
    const USeriesTypeMethods* m = series(UT_BINARY);
    UCell* b = bin({1, 2, 3, 4, 5});
    USeriesSlice si = iter(b, 1);
    // A part of 0 removes one byte. si stays at 1, so the next call takes 3 and 4, and the last
    // stops at the end.
    m->remove(ut, &si, 0);
    EXPECT_EQ(bytes(b), Bytes({1, 3, 4, 5}));
    m->remove(ut, &si, 2);
    EXPECT_EQ(bytes(b), Bytes({1, 5}));
    m->remove(ut, &si, 10);
    EXPECT_EQ(bytes(b), Bytes({1}));

    UCell* r = bin({1, 2, 3, 4});
    si = iter(r, 1);
    m->reverse(&si);
    EXPECT_EQ(bytes(r), Bytes({1, 4, 3, 2}));
    UCell* bits = bin({1, 2}, UR_BASE16, UT_BITSET);
    si = iter(bits, 0);
    // In a bitset the place of a byte carries meaning: {1, 2} holds 0 and 9, while {2, 1} would
    // hold 1 and 8.
    series(UT_BITSET)->reverse(&si);
    EXPECT_EQ(bytes(bits), Bytes({1, 2}));
}

//----------------------------------------------------------------------------
// Find

TEST_F(BinaryValues, Find)
{
    UCell* b = bin({1, 2, 3, 2, 3});
    UCell* bits = bin({0x0C}, UR_BASE16, UT_BITSET);   // holds 2 and 3
    struct Case { UCell* val; int opt; UIndex from; int expect; };
    // Results are positions in the whole buffer, not counted from the starting point: looking for
    // 3 from 3 gives 4. Numbers are cut to their low 8 bits, so 0x102 finds 2. Strings match by
    // stored bytes, so the UCS-2 one looks for 03 00 and fails. A double! is no error, just not
    // found.
    const Case cases[] = {
        { keep(i(2)), 0, 0, 1 },
        { keep(i(0x102)), UR_FIND_LAST, 0, 3 },
        { keep(ch(3)), 0, 3, 4 },
        { keep(i(9)), 0, 0, -1 },
        { bin({2, 3}), UR_FIND_LAST, 0, 1 },        // forwards whatever the options
        { bin({2, 3}), 0, 2, 3 },
        { str("\x03"), 0, 0, 2 },
        { str("\x03", UR_ENC_UCS2), 0, 0, -1 },
        { bits, 0, 0, 1 },
        { bits, UR_FIND_LAST, 0, 4 },
        { keep(d(2.0)), 0, 0, -1 },
    };
    for (const Case& c : cases) {
        USeriesSlice si = iter(b, c.from);
        EXPECT_EQ(series(UT_BINARY)->find(ut, &si, c.val, c.opt), c.expect);
    }
}

TEST_F(BinaryValues, BitsetFind)
{
    UCell* bits = bin({0x0C}, UR_BASE16, UT_BITSET);   // holds 2 and 3
    struct Case { UCell* val; int expect; };
    // A hit returns the number itself. A block succeeds if its integers and characters are all in
    // the set, skipping values such as "x", and returns the last one, here 3; the missing 4 gives
    // -1, and so does an empty block.
    const Case cases[] = {
        { keep(i(2)), 2 },
        { keep(ch(3)), 3 },
        { keep(i(1)), -1 },
        { keep(i(-2)), -1 },
        { keep(i(100)), -1 },
        { block({i(2), *str("x"), ch(3)}), 3 },
        { block({i(2), i(4)}), -1 },
        { block({}), -1 },
        { str("a"), -1 },
    };
    for (const Case& c : cases) {
        USeriesSlice si = iter(bits, 0);
        EXPECT_EQ(series(UT_BITSET)->find(ut, &si, c.val, 0), c.expect);
    }
}

//----------------------------------------------------------------------------
// Text forms

TEST_F(BinaryValues, TextForms)
{
    struct Case { Bytes b; int form; const char* text; };
    // For base 64, the bytes 01 80 regroup into the 6-bit values 0, 24 and 0, the letters A, Y and
    // A, and one = fills the group of four.
    const Case cases[] = {
        { {}, UR_BASE16, "#{}" },
        { {0x01, 0x80, 0xAB}, UR_BASE16, "#{0180AB}" },
        { {5}, UR_BASE2, "2#{00000101}" },
        { {0x01, 0x80}, UR_BASE64, "64#{AYA=}" },
    };
    for (const Case& c : cases) {
        UCell* b = bin(c.b, c.form);
        EXPECT_EQ(mold(b), c.text);
        EXPECT_EQ(form(b), c.text);
    }
    UCell* bits = bin({0x0C, 0x00}, UR_BASE2, UT_BITSET);
    EXPECT_EQ(mold(bits), "make bitset! #{0C00}");
}

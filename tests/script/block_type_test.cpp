// The block!, paren!, path!, lit-path! and set-path! datatypes.

#include "values_fixture.h"

#include <cmath>

// Exercises the block! family: building, copying, comparing, arithmetic over a block, element
// access, editing and printing. Tests call a datatype or series method and judge the outcome
// mainly through mold, either on the whole value or cell by cell with cells(), so a change in mold
// shows up in many of them. Block cells refer to buffers by index, so a block can share contents,
// hold itself or nest very deep; nested() and ur_blkPush build those shapes. Later steps in a test
// often reuse one buffer, so their order matters.
class BlockValues : public Values {
protected:
    // The cells of a block's slice, molded one by one.
    std::vector<std::string> cells(const UCell* blk)
    {
        std::vector<std::string> out;
        UBlockIt bi;
        ur_blockIt(ut, &bi, blk);
        for (; bi.it != bi.end; ++bi.it)
            out.push_back(mold(bi.it));
        return out;
    }
    typedef std::vector<std::string> Texts;

    // Nested [[[...]]] depth levels deep, all reserved at once.
    UCell* nested(int depth)
    {
        std::vector<UIndex> ids(depth);
        std::vector<uint8_t> types(depth, UT_BLOCK);
        UCell* top = slot();
        ur_generate(ut, depth, ids.data(), types.data());
        // Each level but the last gets one cell that points at the next level, so a depth of 3
        // gives [[[]]]. depth must be at least 1, because ids[0] becomes the top block.
        for (int k = 0; k < depth; ++k) {
            ur_blkInit(ur_buffer(ids[k]), UT_BLOCK, 1);
            if (k + 1 < depth)
                ur_initSeries(ur_blkAppendNew(ur_buffer(ids[k]), UT_BLOCK),
                              UT_BLOCK, ids[k + 1]);
        }
        ur_initSeries(top, UT_BLOCK, ids[0]);
        return top;
    }
};

//----------------------------------------------------------------------------
// Make, convert, copy

TEST_F(BlockValues, MakeAndConvert)
{
    UCell* res = slot();
    ASSERT_TRUE(make(UT_BLOCK, keep(i(5)), res));
    EXPECT_TRUE(ur_is(res, UT_BLOCK));
    EXPECT_EQ(buf(res)->used, 0);
    EXPECT_GE(ur_avail(buf(res)), 5);
    // make and convert treat an integer differently: make reserves room for 5 cells, convert
    // builds a block that holds the 5.
    ASSERT_TRUE(convert(UT_BLOCK, keep(i(5)), res));
    EXPECT_EQ(cells(res), Texts({"5"}));

    UCell* src = block({i(1), i(2), i(3)}, UT_PAREN);
    src->series.it = 1;
    ASSERT_TRUE(make(UT_BLOCK, src, res));
    EXPECT_TRUE(ur_is(res, UT_BLOCK));
    EXPECT_EQ(buf(res)->type, UT_BLOCK);
    EXPECT_EQ(cells(res), Texts({"2", "3"}));
    ASSERT_TRUE(convert(UT_PAREN, block({i(1)}), res));
    EXPECT_TRUE(ur_is(res, UT_PAREN));
    EXPECT_EQ(mold(res), "(1)");
    ASSERT_TRUE(make(UT_PAREN, keep(i(2)), res));
    EXPECT_TRUE(ur_is(res, UT_PAREN));

    // An empty string needs no tokenizer.
    ASSERT_TRUE(make(UT_BLOCK, str(""), res));
    EXPECT_EQ(mold(res), "[]");
    ASSERT_TRUE(make(UT_BLOCK, str("a b 1"), res));
    EXPECT_EQ(mold(res), "[a b 1]");

    EXPECT_FALSE(make(UT_BLOCK, keep(ch('a')), res));
    EXPECT_EQ(errorText(), "make block! expected int!/string!/block!");
    EXPECT_FALSE(make(UT_PAREN, keep(d(1.0)), res));
    EXPECT_EQ(errorText(), "make block! expected int!/string!/block!");
}

TEST_F(BlockValues, MakePathKeepsWordsAndIntegers)
{
    // Only plain words and integers survive the trip into a path: the string and the get-word are
    // dropped, or the text would show :b before the final b.
    UCell* src = block({w("a"), i(1), *str("s"), w("b", UT_GETWORD), w("b")});
    UCell* res = slot();
    const int types[] = { UT_PATH, UT_LITPATH, UT_SETPATH };
    const char* texts[] = { "a/1/b", "'a/1/b", "a/1/b:" };
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(make(types[k], src, res));
        EXPECT_TRUE(ur_is(res, types[k]));
        EXPECT_EQ(mold(res), texts[k]);
        EXPECT_EQ(form(res), texts[k]);
    }
    // A path source is copied whole, as the target datatype.
    UCell* path = block({w("x"), w("y", UT_GETWORD), *str("z")}, UT_SETPATH);
    ASSERT_TRUE(make(UT_PATH, path, res));
    EXPECT_EQ(mold(res), "x/:y/\"z\"");
    EXPECT_FALSE(make(UT_PATH, keep(i(1)), res));
    EXPECT_EQ(errorText(), "make path! expected block!");
    EXPECT_FALSE(make(UT_SETPATH, str("a/b"), res));
    EXPECT_EQ(errorText(), "make path! expected block!");
}

TEST_F(BlockValues, CopyIsShallowAndEndsOnCycles)
{
    UCell* inner = block({i(1)});
    UCell* b = block({*inner, i(2)});
    ur_blkPush(buf(b), b);                      // b holds itself
    UCell* res = slot();
    ut->types[UT_BLOCK]->copy(ut, b, res);
    // The copy has its own buffer, but the nested cells still refer to the old ones: changing
    // inner shows through both blocks, and the third cell leads back to b, not to the copy.
    ASSERT_EQ(buf(res)->used, 3);
    EXPECT_EQ(buf(res)->ptr.cell[0].series.buf, inner->series.buf);
    EXPECT_EQ(buf(res)->ptr.cell[2].series.buf, b->series.buf);
    EXPECT_NE(res->series.buf, b->series.buf);

    UCell* path = block({w("a")}, UT_LITPATH);
    ut->types[UT_LITPATH]->copy(ut, path, res);
    EXPECT_TRUE(ur_is(res, UT_LITPATH));
}

//----------------------------------------------------------------------------
// Compare

TEST_F(BlockValues, CompareInDepth)
{
    UCell* a = block({i(1), *block({i(2), *str("A")})});
    UCell* b = block({i(1), *block({i(2), *str("a")})});
    UCell* p = block({i(1), i(2)}, UT_PAREN);
    UCell* q = block({i(1), i(2)});
    UCell* longer = block({i(1), i(2), i(3)});
    struct Case { UCell* a; UCell* b; int equal, equalCase; };
    // Equality needs the same datatype and the same length, then compares cell by cell, nested
    // blocks included. Letter case counts only in the second column, while the integer 2 equals
    // 2.0 in both.
    const Case cases[] = {
        { a, b, 1, 0 },
        { q, p, 0, 0 },
        { p, q, 0, 0 },
        { q, longer, 0, 0 },
        { q, keep(*q), 1, 1 },
        { q, block({i(1), d(2.0)}), 1, 1 },
        { block({}), block({}), 1, 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_EQUAL), c.equal) << mold(c.a);
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_EQUAL_CASE), c.equalCase);
        // Blocks have no order, so this 0 says nothing about equality, as the unequal rows show.
        EXPECT_EQ(compare(c.a, c.b, UR_COMPARE_ORDER), 0);
    }
    EXPECT_EQ(ur_same(ut, q, keep(*q)), 1);
    EXPECT_EQ(ur_same(ut, q, block({i(1), i(2)})), 0);
}

TEST_F(BlockValues, CompareEndsOnCyclicData)
{
    // Two distinct blocks that each hold themselves after a 1.
    UCell* x = block({i(1)});
    // Following the cells would go round for ever, so a pair of blocks already under comparison
    // has to be taken as equal.
    ur_blkPush(buf(x), x);
    UCell* y = block({i(1)});
    ur_blkPush(buf(y), y);
    EXPECT_EQ(compare(x, y, UR_COMPARE_EQUAL), 1);
    // A cycle through two blocks against a one-block cycle.
    UCell* u = block({i(1)});
    UCell* v = block({i(1), *u});
    // u has to exist before v can hold it, so the link back is pushed last. Now u is [1 v] and v
    // is [1 u]; unrolled, both read 1 [1 [1 and so on, just like x.
    ur_blkPush(buf(u), v);
    EXPECT_EQ(compare(x, u, UR_COMPARE_EQUAL), 1);
    UCell* z = block({i(2)});
    ur_blkPush(buf(z), z);
    EXPECT_EQ(compare(x, z, UR_COMPARE_EQUAL), 0);

    UCell* deepA = nested(100000);
    UCell* deepB = nested(100000);
    EXPECT_EQ(compare(deepA, deepB, UR_COMPARE_EQUAL), 1);
}

//----------------------------------------------------------------------------
// Operate

TEST_F(BlockValues, OperateFoldsNumbers)
{
    UCell* nums = block({i(1), d(2.7), *str("x"), i(3)});
    struct Case { UCell a; int op; int type; double value; };
    // The numbers of the block are folded into the left value one after the other, and the result
    // keeps that value's datatype. For integers 2.7 counts as 2, so 10 + 1 + 2 + 3 is 16 and 10 *
    // 1 * 2 * 3 is 60. The string is skipped; taken as zero, it would wipe out the products.
    const Case cases[] = {
        { i(10), UR_OP_ADD, UT_INT, 16 },
        { i(10), UR_OP_SUB, UT_INT, 4 },
        { i(10), UR_OP_MUL, UT_INT, 60 },
        { i(7),  UR_OP_AND, UT_INT, 0 },
        { i(8),  UR_OP_OR,  UT_INT, 11 },
        { ch(96), UR_OP_ADD, UT_CHAR, 102 },
        { d(1.5), UR_OP_ADD, UT_DOUBLE, 1.5 + 1 + 2.7 + 3 },
        { d(1.5), UR_OP_MUL, UT_DOUBLE, 1.5 * 2.7 * 3 },
    };
    UCell* res = slot();
    for (const Case& c : cases) {
        ASSERT_TRUE(ut->types[UT_BLOCK]->operate(ut, keep(c.a), nums, res, c.op));
        EXPECT_EQ(ur_type(res), c.type);
        if (c.type == UT_DOUBLE)
            EXPECT_DOUBLE_EQ(ur_double(res), c.value);
        else
            EXPECT_EQ(ur_int(res), (int64_t) c.value);
    }
    // 32-bit arithmetic, sign-extended; the hexadecimal flag is dropped.
    UCell big = i(0x7FFFFFFF);
    ur_setFlags(&big, UR_FLAG_INT_HEX);
    // The sum wraps to -2147483648; plain 64-bit arithmetic would give 2147483648.
    ASSERT_TRUE(ut->types[UT_BLOCK]->operate(ut, keep(big), block({i(1)}), res, UR_OP_ADD));
    EXPECT_EQ(ur_int(res), INT32_MIN);
    EXPECT_EQ(ur_flags(res), 0);
    // Doubles that no integer holds count without undefined results.
    ASSERT_TRUE(ut->types[UT_BLOCK]->operate(ut, keep(i(1)), block({d(NAN), d(1e300)}), res, UR_OP_ADD));

    EXPECT_FALSE(ut->types[UT_BLOCK]->operate(ut, keep(i(10)), block({i(2)}), res, UR_OP_DIV));
    EXPECT_EQ(errorText(), "div operator is unset for types int! block!");
    EXPECT_FALSE(ut->types[UT_BLOCK]->operate(ut, keep(d(1.0)), block({i(2)}), res, UR_OP_AND));
    EXPECT_EQ(errorText(), "and operator is unset for types double! block!");
    // The block has to be the right operand; on the left it is refused even with a number on the
    // right.
    EXPECT_FALSE(ut->types[UT_BLOCK]->operate(ut, block({i(1)}), keep(i(10)), res, UR_OP_ADD));
    EXPECT_EQ(errorText(), "block! operator exepected char!/int!/double!");
    EXPECT_FALSE(ut->types[UT_BLOCK]->operate(ut, str("s"), block({}), res, UR_OP_ADD));
    EXPECT_EQ(errorText(), "block! operator exepected char!/int!/double!");
}

//----------------------------------------------------------------------------
// Select, pick, poke

TEST_F(BlockValues, Select)
{
    UCell* b = block({w("a"), i(1), w("b", UT_SETWORD), i(2), w("c")});
    UCell tmp;
    struct Case { UCell* sel; const char* expect; };
    // A word selects the cell after its match, ignoring letter case and matching the set-word b:
    // as well; c is found but has nothing after it. An integer counts from 1 at the cell's
    // position, so 2 gives the second cell and 0 falls before the first.
    const Case cases[] = {
        { keep(w("b")), "2" },
        { keep(w("B")), "2" },
        { keep(w("a")), "1" },
        { keep(w("c")), "none" },              // the last cell
        { keep(w("zz")), "none" },
        { keep(i(2)), "1" },
        { keep(i(0)), "none" },
        { keep(i(6)), "none" },
        { keep(i(INT64_MIN)), "none" },         // the sum would overflow
        { keep(i(INT64_MAX)), "none" },
    };
    for (const Case& c : cases) {
        const UCell* r = ut->types[UT_BLOCK]->select(ut, b, c.sel, &tmp);
        ASSERT_TRUE(r);
        EXPECT_EQ(mold(r), c.expect) << mold(c.sel);
    }
    UCell* tail = keep(*b);
    tail->series.it = 2;
    tail->series.end = 3;
    // The slice holds just b:. A word search stops at the slice end, so the 2 behind it is out of
    // reach, but an integer looks past the end: cell 2 + 2 - 1 = 3.
    EXPECT_EQ(mold(ut->types[UT_BLOCK]->select(ut, tail, keep(w("b")), &tmp)), "none");
    EXPECT_EQ(mold(ut->types[UT_BLOCK]->select(ut, tail, keep(i(2)), &tmp)), "2");
    EXPECT_FALSE(ut->types[UT_BLOCK]->select(ut, b, keep(w("a", UT_LITWORD)), &tmp));
    EXPECT_EQ(errorText(), "block select expected int!/word!");

    const USeriesTypeMethods* m = series(UT_BLOCK);
    m->poke(buf(b), 1, keep(i(9)));
    m->poke(buf(b), 5, keep(i(9)));            // outside: ignored
    m->pick(buf(b), 1, &tmp);
    EXPECT_EQ(ur_int(&tmp), 9);
    m->pick(buf(b), 5, &tmp);
    EXPECT_TRUE(ur_is(&tmp, UT_NONE));
}

//----------------------------------------------------------------------------
// Append, insert, change, remove, reverse, find

TEST_F(BlockValues, AppendAndInsert)
{
    const USeriesTypeMethods* m = series(UT_BLOCK);
    UCell* b = block({i(1), i(2), i(3)});
    UCell* lastTwo = keep(*b);
    lastTwo->series.it = 1;
    // Source and target are one buffer. Opening the gap moves the cells being read, so the 2 and 3
    // must be taken as they were.
    ASSERT_TRUE(m->insert(ut, buf(b), 0, lastTwo, 10));
    EXPECT_EQ(cells(b), Texts({"2", "3", "1", "2", "3"}));

    UCell* c = block({i(1)});
    // Traced: [1] becomes [1 1], then [1 1 5], since a paren is spliced in like a block, then p
    // goes in whole. At position 1 a part of 1 lets in the 7 but not the 8. A part of 0 blocks a
    // block's cells, yet not the single string.
    ASSERT_TRUE(m->append(ut, buf(c), c));      // its slice as it was
    ASSERT_TRUE(m->append(ut, buf(c), block({i(5)}, UT_PAREN)));
    ASSERT_TRUE(m->append(ut, buf(c), block({w("p")}, UT_PATH)));  // one cell
    ASSERT_TRUE(m->insert(ut, buf(c), 1, block({i(7), i(8)}), 1));
    ASSERT_TRUE(m->insert(ut, buf(c), 0, block({i(7)}), 0));       // nothing
    ASSERT_TRUE(m->insert(ut, buf(c), 99, keep(*str("s")), 0));    // one cell
    EXPECT_EQ(cells(c), Texts({"1", "7", "1", "5", "p", "\"s\""}));

    UCell* d = block({i(1), i(2)});
    ASSERT_TRUE(ur_arrReserve(buf(d), 8));      // room: appending moves nothing
    // With the buffer staying in place, reading up to its live end would chase the new cells; the
    // end must be fixed at 2 first.
    ASSERT_TRUE(m->append(ut, buf(d), d));
    UCell* tail = keep(*d);
    tail->series.it = 3;
    ASSERT_TRUE(m->append(ut, buf(d), tail));
    EXPECT_EQ(cells(d), Texts({"1", "2", "1", "2", "2"}));
}

TEST_F(BlockValues, Change)
{
    struct Case { UIndex at; UCell* val; UIndex part; Texts expect; UIndex pos; };
    // part counts the old cells to replace and is cut at the end of the block. A part of 0
    // replaces as many cells as the value brings: x and y take the place of 1 and 2. A path counts
    // as one cell, and an empty block changes nothing. The position ends behind the new cells.
    const Case cases[] = {
        { 2, block({w("x"), w("y")}), 5, {"1", "2", "x", "y"}, 4 },
        { 0, block({w("x"), w("y")}), 0, {"x", "y", "3"}, 2 },
        { 0, block({w("x")}), 2, {"x", "3"}, 1 },
        { 1, block({w("x")}, UT_PATH), 1, {"1", "x", "3"}, 2 },
        { 1, block({}), 2, {"1", "2", "3"}, 1 },
        { 0, keep(i(9)), 2, {"9", "3"}, 1 },
        { 3, keep(i(9)), 0, {"1", "2", "3", "9"}, 4 },
    };
    for (const Case& c : cases) {
        UCell* b = block({i(1), i(2), i(3)});
        USeriesSlice si = iter(b, c.at);
        ASSERT_TRUE(series(UT_BLOCK)->change(ut, &si, c.val, c.part));
        EXPECT_EQ(cells(b), c.expect);
        EXPECT_EQ(si.it, c.pos);
    }
    UCell* b = block({i(1), i(2)});
    USeriesSlice si = iter(b, 1);
    ASSERT_TRUE(series(UT_BLOCK)->change(ut, &si, b, 1));    // itself
    EXPECT_EQ(cells(b), Texts({"1", "1", "2"}));
}

TEST_F(BlockValues, RemoveReverseFind)
{
    const USeriesTypeMethods* m = series(UT_BLOCK);
    UCell* b = block({i(1), i(2), i(3), i(4)});
    USeriesSlice si = iter(b, 1);
    m->reverse(&si);
    EXPECT_EQ(cells(b), Texts({"1", "4", "3", "2"}));
    // si still stands at 1, so this takes the 4 and the 3; the part of 0 below then removes one
    // cell.
    m->remove(ut, &si, 2);
    EXPECT_EQ(cells(b), Texts({"1", "2"}));
    m->remove(ut, &si, 0);
    EXPECT_EQ(cells(b), Texts({"1"}));

    UCell* f = block({*str("a"), i(2), *str("A"), *block({i(2)}), i(2)});
    struct Case { UCell* val; int opt; int expect; };
    // Cells are matched as equal values: without UR_FIND_CASE "A" is found at the first "a", and
    // 2.0 finds the integer 2. UR_FIND_LAST returns the last match, still as an index from the
    // front of the block.
    const Case cases[] = {
        { str("A"), 0, 0 },
        { str("A"), UR_FIND_CASE, 2 },
        { str("a"), UR_FIND_LAST, 2 },
        { keep(i(2)), UR_FIND_LAST, 4 },
        { block({i(2)}), 0, 3 },               // one cell, not a run
        { keep(d(2.0)), 0, 1 },
        { keep(i(5)), 0, -1 },
    };
    for (const Case& c : cases) {
        si = iter(f, 0);
        EXPECT_EQ(m->find(ut, &si, c.val, c.opt), c.expect) << mold(c.val);
    }
}

//----------------------------------------------------------------------------
// Text forms

TEST_F(BlockValues, LineBreaksAndIndentation)
{
    struct Case { UCell* b; int depth; const char* text; };
    // A marked cell starts a new line, indented by four spaces for each level inside the block.
    // The closing bracket gets its own line only when the first cell is marked, as rows five and
    // six show. At depth 1 the cells stand at 8 spaces and the bracket at 4. Depth -1 leaves out
    // the outer brackets and the indentation but keeps the breaks.
    const Case cases[] = {
        { block({}), 0, "[]" },
        { block({}, UT_PAREN), 0, "()" },
        { block({}), -1, "" },
        { block({i(1), i(2)}), 0, "[1 2]" },
        { block({i(1), eol(i(2)), eol(i(3))}), 0, "[1\n    2\n    3]" },
        { block({eol(i(1)), eol(i(2))}), 0, "[\n    1\n    2\n]" },
        { block({eol(i(1)), i(2)}), 1, "[\n        1 2\n    ]" },
        { block({eol(i(1)), eol(i(2))}), -1, "\n1\n2\n" },
        { block({i(1), i(2)}), -1, "1 2" },
        { block({i(1), *block({eol(w("a")), eol(w("b"))})}), 0,
          "[1 [\n        a\n        b\n    ]]" },
        { block({eol(*block({eol(i(1))}, UT_PAREN))}), 0,
          "[\n    (\n        1\n    )\n]" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mold(c.b, c.depth), c.text);

    UCell* b = block({i(1), *str("a b"), *block({w("x"), i(2)}), *block({i(3)}, UT_PAREN)});
    EXPECT_EQ(mold(b), "[1 \"a b\" [x 2] (3)]");
    // form drops the string's quotes and the brackets of blocks, nested ones too, but keeps the
    // parentheses of a paren.
    EXPECT_EQ(form(b), "1 a b x 2 (3)");
    UCell* sub = keep(*b);
    sub->series.it = 2;
    EXPECT_EQ(mold(sub), "[[x 2] (3)]");
}

TEST_F(BlockValues, CyclicAndDeepBlocksPrint)
{
    UCell* b = block({i(1)});
    ur_blkPush(buf(b), b);
    EXPECT_EQ(mold(b), "[1 [...]]");
    EXPECT_EQ(form(b), "1 [...]");
    UCell* p = block({i(1)}, UT_PAREN);
    ur_blkPush(buf(p), p);
    EXPECT_EQ(mold(p), "(1 (...))");
    // The same block twice side by side is not a cycle.
    UCell* inner = block({i(2)});
    // The [...] mark is for a block met again while it is still being printed, so a finished block
    // has to be forgotten.
    EXPECT_EQ(mold(block({*inner, *inner})), "[[2] [2]]");

    std::string deep = mold(nested(100000));
    EXPECT_EQ(deep.substr(0, 3), "[[[");
    // Very deep nesting is cut short with the same mark as a cycle; written out, 100000 levels
    // would take 200000 brackets.
    EXPECT_NE(deep.find("[...]"), std::string::npos);
    EXPECT_LT(deep.size(), 5000u);
}

// coord!: make, operate, compare, select, pick, poke, slice and text.

#include "types_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Turns each result into one string, either the type name with the value's text or "error: " with
// the message, so a table can hold successes and failures side by side. Errors are thrown into
// stack cell 0, so the helpers that run an operation first set that cell to unset; otherwise an
// error left by an earlier case could pass for a new one.
class CoordTest : public TypesTest {
protected:
    std::string outcome(int ok, const UCell& res)
    {
        if (!ok)
            return "error: " + errorText();
        // The type name is included so that a value of another type with the same text does not
        // match.
        return std::string(ur_atomCStr(ut, ur_type(&res))) + " " + mold(res);
    }

    std::string made(const UCell& from)
    {
        UCell res;
        ur_setId(ut->stack.ptr.cell, UT_UNSET);
        return outcome(make(UT_COORD, from, &res), res);
    }

    std::string operated(const UCell& a, const UCell& b, int op)
    {
        UCell res;
        ur_setId(ut->stack.ptr.cell, UT_UNSET);
        return outcome(operate(a, b, op, &res), res);
    }
};

} // namespace

TEST_F(CoordTest, Make)
{
    // Doubles are cut toward zero: 2.9 gives 2 and -3.7 gives -3.
    EXPECT_EQ(made(*pushBlock({intCell(1), doubleCell(2.9), doubleCell(-3.7)})),
              "coord! 1,2,-3");
    // A coord made from a block has at least two elements; missing ones are filled with 0.
    EXPECT_EQ(made(*pushBlock({})), "coord! 0,0");
    EXPECT_EQ(made(*pushBlock({intCell(5)})), "coord! 5,0");
    UCell* x = pushString("x");
    // Reading stops at the first value that is not a number or coord, without an error, so the 4
    // is never reached.
    EXPECT_EQ(made(*pushBlock({intCell(1), intCell(2), *x, intCell(4)})), "coord! 1,2");
    // A coord in the block is spliced in element by element. Six elements fill the value, and what
    // is left over is dropped, here the 7 and below part of a coord.
    EXPECT_EQ(made(*pushBlock({coordCell({1, 2, 3}), coordCell({4, 5, 6}), intCell(7)})),
              "coord! 1,2,3,4,5,6");
    EXPECT_EQ(made(*pushBlock({coordCell({1, 2, 3, 4, 5}), coordCell({6, 7})})),
              "coord! 1,2,3,4,5,6");
    // Elements are 16 bits wide: 70000 - 65536 = 4464.
    EXPECT_EQ(made(*pushBlock({intCell(70000)})), "coord! 4464,0");
    // The results -1 and 0 are the low 16 bits of the largest and the smallest signed integer; NaN
    // gives 0.
    EXPECT_EQ(made(*pushBlock({doubleCell(1e300), doubleCell(-1e300),
                               doubleCell(NAN)})), "coord! -1,0,0");
    EXPECT_EQ(made(vec3Cell(1.5f, -2.5f, 3.0f)), "coord! 1,-2,3");
    EXPECT_EQ(made(coordCell({9, 8, 7})), "coord! 9,8,7");
    // An integer is accepted inside a block but not on its own.
    EXPECT_EQ(made(intCell(1)), "error: make coord! expected block!/coord!/vec3!");

    // Words are looked up.
    UCell* ctxCell = ur_push(ut, UT_NONE);
    UDataBuffer* ctx = ur_makeContextCell(ut, 4, ctxCell);
    *ur_ctxAddWord(ctx, atom("p")) = coordCell({3, 4});
    UCell p = wordCell("p");
    // The word is bound by hand to the new context, where p is the first and only word.
    p.word.binding = UR_BIND_THREAD;
    p.word.ctx = ctxCell->series.buf;
    EXPECT_EQ(made(*pushBlock({intCell(1), p})), "coord! 1,3,4");
    // An unbound word is an error, unlike the string above, which just ends the reading.
    EXPECT_EQ(made(*pushBlock({wordCell("q")})), "error: unbound word 'q");
}

TEST_F(CoordTest, OperateUnderEachOperator)
{
    struct Case {
        UCell a, b;
        int op;
        const char* expect;
    };
    const char* operand = "error: coord! operator exepected coord!";
    // An integer on the right applies to each element. Between two coords, elements beyond the
    // shorter one are copied from the longer: 5,5 minus 1,2,3,4 gives 4,3,3,4, with the last two
    // not negated. Results wrap to 16 bits, so 300 * 300 = 90000 becomes 90000 - 65536 = 24464,
    // and -32768 / -1 comes back as -32768.
    const std::vector<Case> cases = {
        {coordCell({1, 2, 3}), intCell(10), UR_OP_ADD, "coord! 11,12,13"},
        {coordCell({1, 2, 3}), coordCell({10, 20}), UR_OP_ADD, "coord! 11,22,3"},
        {coordCell({1, 2}), coordCell({10, 20, 30}), UR_OP_ADD, "coord! 11,22,30"},
        {coordCell({5, 5}), coordCell({1, 2, 3, 4}), UR_OP_SUB, "coord! 4,3,3,4"},
        {coordCell({100, 200}), intCell(70000), UR_OP_ADD, "coord! 4564,4664"},
        {coordCell({32767, 0}), intCell(1), UR_OP_ADD, "coord! -32768,1"},
        {coordCell({300, -2}), intCell(300), UR_OP_MUL, "coord! 24464,-600"},
        {coordCell({-32768, 1}), intCell(-1), UR_OP_DIV, "coord! -32768,-1"},
        {coordCell({7, -7}), intCell(2), UR_OP_DIV, "coord! 3,-3"},
        {coordCell({7, -7}), intCell(3), UR_OP_MOD, "coord! 1,-1"},
        {coordCell({-32768, 5}), intCell(-1), UR_OP_MOD, "coord! 0,0"},
        {coordCell({6, 6}), coordCell({3, 5}), UR_OP_AND, "coord! 2,4"},
        {coordCell({6, 6}), coordCell({3, 5}), UR_OP_OR, "coord! 7,7"},
        {coordCell({6, 6}), coordCell({3, 5}), UR_OP_XOR, "coord! 5,3"},
        {coordCell({1, 2}), coordCell({0, 1}), UR_OP_DIV, "error: coord! divide by zero"},
        {coordCell({1, 2}), intCell(0), UR_OP_MOD, "error: coord! divide by zero"},
        // The element beyond the shorter operand is copied, never divided.
        {coordCell({4, 2, 9}), coordCell({2, 1}), UR_OP_DIV, "coord! 2,2,9"},
        {intCell(10), coordCell({1, 2}), UR_OP_ADD, operand},
        {coordCell({1, 2}), doubleCell(1.5), UR_OP_ADD, operand},
        {charCell('a'), coordCell({1, 2}), UR_OP_ADD, operand},
        {coordCell({1, 2}), noneCell(), UR_OP_ADD, operand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(mold(c.a) + " op " + std::to_string(c.op) + " " + mold(c.b));
        EXPECT_EQ(operated(c.a, c.b, c.op), c.expect);
    }

    UCell a = coordCell({1, 2}), res;
    ur_setId(ut->stack.ptr.cell, UT_UNSET);
    // The method is called directly with an operator number it does not handle, which throws and
    // returns zero.
    EXPECT_FALSE(coord_operate(ut, &a, &a, &res, 9));
    EXPECT_EQ(errorText(), "sub operator is unset for types coord! coord!");
    // The result cell may be one of the operands, even both.
    ASSERT_TRUE(operate(a, a, UR_OP_MUL, &a));
    EXPECT_EQ(mold(a), "1,4");
}

TEST_F(CoordTest, CompareUnderEachTest)
{
    struct Case {
        UCell a, b;
        // Expected results of ur_same, ur_equal, ur_equalCase, ur_compare and ur_compareCase, in
        // that order.
        int expect[5];
    };
    // 1,2 and 1,2,0 are unequal yet order as 0, so a 0 from ordering does not prove equality.
    // Values of different types give 0 throughout.
    const std::vector<Case> cases = {
        {coordCell({1, 2}), coordCell({1, 2}), {1, 1, 1, 0, 0}},
        {coordCell({1, 2}), coordCell({1, 2, 0}), {0, 0, 0, 0, 0}},
        {coordCell({1, 3}), coordCell({2, 0}), {0, 0, 0, -1, -1}},
        {coordCell({1, -3}), coordCell({1, -4}), {0, 0, 0, 1, 1}},
        {coordCell({1, 1}), intCell(1), {0, 0, 0, 0, 0}},
        {doubleCell(1), coordCell({1, 1}), {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(mold(c.a) + " vs " + mold(c.b));
        EXPECT_EQ(ur_same(ut, &c.a, &c.b), c.expect[0]);
        EXPECT_EQ(ur_equal(ut, &c.a, &c.b), c.expect[1]);
        EXPECT_EQ(ur_equalCase(ut, &c.a, &c.b), c.expect[2]);
        EXPECT_EQ(ur_compare(ut, &c.a, &c.b), c.expect[3]);
        EXPECT_EQ(ur_compareCase(ut, &c.a, &c.b), c.expect[4]);
        // An unknown test number gives 0 even for identical values.
        EXPECT_EQ(compare(c.a, c.b, 7), 0);
    }
}

TEST_F(CoordTest, SelectPickPokeAndSlice)
{
    UCell c = coordCell({5, -6}), tmp, sel;
    struct SelectCase {
        int64_t n;
        const char* expect;
    };
    // select counts from 1, and positions outside the coord give none rather than an error. Only
    // the low 32 bits of the position count, so 0x100000001 selects element 1.
    for (SelectCase s : {SelectCase{1, "5"}, {2, "-6"}, {3, "none"}, {0, "none"},
                         {-1, "none"}, {0x100000001LL, "5"}}) {
        sel = intCell(s.n);
        // Elements are not cells, so the value is built in the caller's cell and that cell is
        // returned.
        ASSERT_EQ(ut->types[UT_COORD]->select(ut, &c, &sel, &tmp), &tmp);
        EXPECT_EQ(mold(tmp), s.expect) << s.n;
    }
    sel = doubleCell(1);
    EXPECT_EQ(thrown([&] { return coord_select(ut, &c, &sel, &tmp) != nullptr; }),
              "coord select expected int!");

    // pick counts from 0, unlike select, so 1 is the second element.
    coord_pick(&c, 1, &tmp);
    EXPECT_EQ(mold(tmp), "-6");
    coord_pick(&c, 2, &tmp);
    EXPECT_EQ(ur_type(&tmp), UT_NONE);

    UCell v = intCell(70000), ch = charCell('a');
    // poke also counts from 0. It stores 70000 as 4464, and a char as its code, 97 for a.
    ASSERT_TRUE(coord_poke(ut, &c, 0, &v));
    ASSERT_TRUE(coord_poke(ut, &c, 1, &ch));
    EXPECT_EQ(mold(c), "4464,97");
    // Where pick gives none, poke throws.
    EXPECT_EQ(thrown([&] { return coord_poke(ut, &c, 2, &v); }),
              "poke coord! index out of range");
    UCell d = doubleCell(1);
    EXPECT_EQ(thrown([&] { return coord_poke(ut, &c, 0, &d); }),
              "poke coord! expected char!/int!");

    struct SliceCase {
        int start, length;
        const char* expect;
    };
    UCell six = coordCell({1, 2, 3, 4});
    // A length of 0 means up to the end. A longer length reads on into the unused slots, which are
    // 0 here, but stops at the sixth: from start 1 at most five elements remain. Start 3 leaves
    // only one of the coord's four elements and gives none.
    for (SliceCase s : {SliceCase{0, 2, "1,2"}, {1, 3, "2,3,4"}, {2, 0, "3,4"},
                        {2, 4, "3,4,0,0"}, {1, 9, "2,3,4,0,0"}, {3, 2, "none"},
                        {-1, 2, "none"}}) {
        coord_slice(&six, s.start, s.length, &tmp);
        EXPECT_EQ(mold(tmp), s.expect) << s.start << " " << s.length;
    }
}

TEST_F(CoordTest, TextForm)
{
    UCell c = coordCell({1, -2, 3});
    EXPECT_EQ(mold(c), "1,-2,3");
    EXPECT_EQ(form(c), "1,-2,3");
    // The outer limits of a 16-bit element, with all six slots in use.
    EXPECT_EQ(mold(coordCell({-32768, 32767, 0, 0, 0, 9})), "-32768,32767,0,0,0,9");
    EXPECT_EQ(mold(coordCell({})), "");
    // A count beyond the six slots (outside data) prints only the six.
    c.coord.len = 200;
    EXPECT_EQ(mold(c, UR_ENC_UCS2).substr(0, 6), "1,-2,3");
}

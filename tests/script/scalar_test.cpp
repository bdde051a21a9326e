// Scalar datatypes: none!, logic!, char!, int!, double!, time!, date!,
// vec3! and datatype!: make, compare, operate, select and the text forms.

#include "types_fixture.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Builds cells by hand, passes them to the interpreter's datatype functions and compares what
// comes out, mostly as one text that holds the datatype and the loadable form, or the error.
// Tables drive the larger tests, and the loops over them name the current case through
// SCOPED_TRACE. The fixture pins the time zone once the inherited set-up is done and restores it
// before the inherited tear-down. Its helpers made and operated clear the error cell before each
// call, so a failure reports its own message.
const double qnan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// date! text is local time: the tests run in a zone without offset.
class ScalarTest : public TypesTest {
protected:
    void SetUp() override
    {
        TypesTest::SetUp();
        const char* tz = std::getenv("TZ");
        // Unset and empty are different states of TZ, so the flag is kept apart from the text. The
        // text is copied because the setenv below may invalidate the pointer getenv gave.
        hadTz = tz != nullptr;
        if (tz)
            savedTz = tz;
        setenv("TZ", "UTC0", 1);
        // The C library reads TZ again here; without the call, local time could still follow the
        // zone in force before.
        tzset();
    }

    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        TypesTest::TearDown();
    }

    // The result's datatype and loadable form, or the error thrown.
    std::string outcome(int ok, const UCell& res)
    {
        if (!ok)
            return "error: " + errorText();
        // A datatype's number is also the atom of its name, so ur_type can be passed to
        // ur_atomCStr directly.
        return std::string(ur_atomCStr(ut, ur_type(&res))) + " " + mold(res);
    }

    std::string made(int type, const UCell& from)
    {
        UCell res;
        // Thrown errors are read from this cell. Clearing it first keeps a call that fails without
        // throwing from passing with the message of an earlier case.
        ur_setId(ut->stack.ptr.cell, UT_UNSET);
        int ok = make(type, from, &res);
        return outcome(ok, res);
    }

    std::string operated(const UCell& a, const UCell& b, int op)
    {
        UCell res;
        ur_setId(ut->stack.ptr.cell, UT_UNSET);
        int ok = operate(a, b, op, &res);
        return outcome(ok, res);
    }

    bool hadTz = false;
    std::string savedTz;
};

struct MakeCase {
    int type;
    UCell from;
    const char* expect;     // datatype and loadable form, or "error: ..."
};

// The first three answers are 1 or 0. The two orders are -1, 0 or 1, where 0 also stands for
// values that have no order, so {0, 0, 0, 0, 0} means neither equal nor ordered.
struct CompareCase {
    UCell a, b;
    int expect[5];          // same, equal, equal-case, order, order-case
};

struct OperateCase {
    UCell a, b;
    int op;
    const char* expect;
};

// std::string and not const char*, because the form of char 0 is one zero byte, which a C string
// would lose.
struct TextCase {
    UCell cell;
    std::string mold;
    std::string form;
};

} // namespace

//----------------------------------------------------------------------------
// Make and convert

TEST_F(ScalarTest, MakeFromCellValues)
{
    // Thrown messages are compared whole, so this text and the one in the make function have to
    // change together.
    const char* intExpected = "error: make int! expected number or none!/logic!/char!/string!";
    const char* doubleExpected =
        "error: make double! expected number or none!/logic!/char!/string!";
    // logic! is false for none and for a char!, int! or double! of zero; nan is true, and so is a
    // time! of zero. int! drops the fraction towards zero: 2.9 gives 2, -2.9 gives -2. Its range
    // check is exact at both ends: -9223372036854775808.0 fits, while 9223372036854775808.0 is one
    // past the largest int!. vec3! takes a coord! part by part, so 1,2 gives 1.0,2.0,0.0 and a
    // fourth part is dropped. datatype! gives the type of the value passed, so a datatype! gives
    // datatype!.
    const std::vector<MakeCase> cases = {
        {UT_NONE, intCell(3), "none! none"},
        {UT_LOGIC, noneCell(), "logic! false"},
        {UT_LOGIC, unsetCell(), "logic! true"},
        {UT_LOGIC, logicCell(1), "logic! true"},
        {UT_LOGIC, intCell(0), "logic! false"},
        {UT_LOGIC, intCell(-5), "logic! true"},
        {UT_LOGIC, charCell(0), "logic! false"},
        {UT_LOGIC, doubleCell(0.0), "logic! false"},
        {UT_LOGIC, doubleCell(qnan), "logic! true"},
        {UT_LOGIC, timeCell(0.0), "logic! true"},
        {UT_CHAR, intCell(97), "char! 'a'"},
        {UT_CHAR, charCell(10), "char! '^/'"},
        {UT_CHAR, doubleCell(97.0), "error: make char! expected char!/int!/string!"},
        {UT_INT, noneCell(), "int! 0"},
        {UT_INT, logicCell(1), "int! 1"},
        {UT_INT, charCell('a'), "int! 97"},
        {UT_INT, hexCell(255), "int! 255"},
        {UT_INT, doubleCell(2.9), "int! 2"},
        {UT_INT, doubleCell(-2.9), "int! -2"},
        {UT_INT, timeCell(3600.5), "int! 3600"},
        {UT_INT, dateCell(86400.75), "int! 86400"},
        {UT_INT, doubleCell(-9223372036854775808.0), "int! -9223372036854775808"},
        {UT_INT, doubleCell(qnan), "error: make int! value out of range"},
        {UT_INT, doubleCell(inf), "error: make int! value out of range"},
        {UT_INT, doubleCell(9223372036854775808.0), "error: make int! value out of range"},
        {UT_INT, vec3Cell(1, 2, 3), intExpected},
        {UT_DOUBLE, noneCell(), "double! 0.0"},
        {UT_DOUBLE, logicCell(1), "double! 1.0"},
        {UT_DOUBLE, charCell('a'), "double! 97.0"},
        {UT_DOUBLE, intCell(-3), "double! -3.0"},
        {UT_DOUBLE, timeCell(90.5), "double! 90.5"},
        {UT_DOUBLE, coordCell({1, 2}), doubleExpected},
        {UT_TIME, intCell(90), "time! 0:01:30.0"},
        {UT_TIME, doubleCell(1.5), "time! 0:00:01.5"},
        {UT_TIME, dateCell(3600), "time! 1:00:00.0"},
        {UT_TIME, noneCell(), "error: make time! expected int!/double!/time!/date!/string!"},
        {UT_TIME, charCell('a'), "error: make time! expected int!/double!/time!/date!/string!"},
        {UT_DATE, timeCell(86400), "date! 1970-01-02Z"},
        {UT_DATE, dateCell(0), "date! 1970-01-01Z"},
        {UT_DATE, intCell(0), "error: make date! expected time!/date!/string!"},
        {UT_VEC3, noneCell(), "vec3! 0.0,0.0,0.0"},
        {UT_VEC3, logicCell(1), "vec3! 1.0,1.0,1.0"},
        {UT_VEC3, intCell(2), "vec3! 2.0,2.0,2.0"},
        {UT_VEC3, doubleCell(0.5), "vec3! 0.5,0.5,0.5"},
        {UT_VEC3, coordCell({1, 2}), "vec3! 1.0,2.0,0.0"},
        {UT_VEC3, coordCell({1, 2, 3, 4}), "vec3! 1.0,2.0,3.0"},
        {UT_VEC3, vec3Cell(1, -2, 3), "vec3! 1.0,-2.0,3.0"},
        {UT_VEC3, charCell('a'), "error: make vec3! expected none!/logic!/int!/double!/block!"},
        {UT_DATATYPE, intCell(5), "datatype! int!"},
        {UT_DATATYPE, datatypeCell({UT_INT, UT_DOUBLE}), "datatype! datatype!"},
    };
    for (const MakeCase& c : cases) {
        SCOPED_TRACE(ur_atomCStr(ut, c.type) + std::string(" from ") + mold(c.from));
        EXPECT_EQ(made(c.type, c.from), c.expect);
    }
}

TEST_F(ScalarTest, MakeFromText)
{
    struct TextMake {
        int type;
        const char* text;
        const char* expect;
    };
    // Number reading stops at the first character that does not fit, and no digits give 0. The
    // prefix 0x must be lower case: 0X1F yields the 0 and stops at X. With 0x the result is marked
    // hexadecimal and prints as 0x1F. In 1:30 the first part is hours. char! takes the first
    // character and gives none for empty text, while logic! is true even for empty text.
    const std::vector<TextMake> cases = {
        {UT_INT, "0x1f", "int! 0x1F"},
        {UT_INT, "0X1F", "int! 0"},
        {UT_INT, "0x", "int! 0"},
        {UT_INT, "12abc", "int! 12"},
        {UT_INT, "-7", "int! -7"},
        {UT_INT, "", "int! 0"},
        {UT_DOUBLE, "2.5e1", "double! 25.0"},
        {UT_DOUBLE, "x", "double! 0.0"},
        {UT_TIME, "1:30", "time! 1:30:00.0"},
        {UT_TIME, "-0:0:1.5", "time! -0:00:01.5"},
        {UT_DATE, "2024-03-05T14:30:15Z", "date! 2024-03-05T14:30:15Z"},
        {UT_CHAR, "abc", "char! 'a'"},
        {UT_CHAR, "", "none! none"},
        {UT_LOGIC, "", "logic! true"},
    };
    for (const TextMake& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(made(c.type, *pushString(c.text)), c.expect);
    }

    // A slice is read from its position to its end.
    UCell* s = pushString("a12345");
    // Positions 1 to 3 of a12345 hold 12, so the a before and the 345 after must not be read.
    s->series.it = 1;
    s->series.end = 3;
    EXPECT_EQ(made(UT_INT, *s), "int! 12");
    EXPECT_EQ(made(UT_CHAR, *s), "char! '1'");
    s->series.it = 6;
    EXPECT_EQ(made(UT_CHAR, *s), "none! none");

    // A binary! is always read as bytes.
    UCell* bin = ur_push(ut, UT_NONE);
    UDataBuffer* buf = ur_makeBinaryCell(ut, 4, bin);
    ur_binAppendData(buf, (const uint8_t*) "0x10", 4);
    EXPECT_EQ(made(UT_INT, *bin), "int! 0x10");

    // Adding to a hexadecimal int! drops the flag.
    UCell hex, sum;
    ASSERT_TRUE(make(UT_INT, *pushString("0x1f"), &hex));
    ASSERT_TRUE(operate(hex, intCell(1), UR_OP_ADD, &sum));
    EXPECT_EQ(mold(sum), "32");
}

TEST_F(ScalarTest, MakeFromUcs2TextIsRefusedByTheNumberReaders)
{
    // The first unit is a plain digit, so the refusal comes from the encoding and not from the
    // content.
    UCell* s = pushChars({'1', 0x3B1}, UR_ENC_UCS2);
    EXPECT_EQ(made(UT_INT, *s), "error: make int! does not handle UCS2 strings");
    EXPECT_EQ(made(UT_DOUBLE, *s), "error: make double! does not handle UCS2 strings");
    EXPECT_EQ(made(UT_TIME, *s), "error: make time! does not handle UCS2 strings");
    EXPECT_EQ(made(UT_DATE, *s), "error: make date! does not handle UCS2 strings");
    // char! reads the 16-bit unit.
    s->series.it = 1;
    EXPECT_EQ(made(UT_CHAR, *s), "char! 'α'");
}

TEST_F(ScalarTest, Vec3FromBlockLooksUpWordsAndStopsAtOtherValues)
{
    UCell* ctxCell = ur_push(ut, UT_NONE);
    UDataBuffer* ctx = ur_makeContextCell(ut, 4, ctxCell);
    UCell* val = ur_ctxAddWord(ctx, atom("x"));
    *val = doubleCell(2.5);

    UCell x = wordCell("x");
    // A bound word needs all three fields: the kind of binding, the context's buffer and the
    // word's place in it, 0 for the first word added. Left as wordCell made it, x would be
    // unbound, as y is further down.
    x.word.binding = UR_BIND_THREAD;
    x.word.ctx = ctxCell->series.buf;
    x.word.index = 0;
    UCell* s = pushString("s");
    // 1 is taken, x is looked up as 2.5, and the string ends the reading, so the third part stays
    // 0.0 and the 9 is not reached.
    UCell* blk = pushBlock({intCell(1), x, *s, intCell(9)});
    EXPECT_EQ(made(UT_VEC3, *blk), "vec3! 1.0,2.5,0.0");
    EXPECT_EQ(made(UT_VEC3, *pushBlock({})), "vec3! 0.0,0.0,0.0");
    EXPECT_EQ(made(UT_VEC3, *pushBlock({intCell(1), intCell(2), intCell(3), intCell(4)})),
              "vec3! 1.0,2.0,3.0");
    EXPECT_EQ(made(UT_VEC3, *pushBlock({intCell(1), wordCell("y")})),
              "error: unbound word 'y");
}

//----------------------------------------------------------------------------
// Compare

TEST_F(ScalarTest, CompareUnderEachTest)
{
    UCell set = datatypeCell({UT_INT, UT_DOUBLE});
    UCell emptySet = datatypeCell({UT_INT});
    emptySet.datatype.n = UT_TYPESET;
    emptySet.datatype.mask0 = 0;
    // Numbers of different types can be equal but not the same. Doubles are equal when they differ
    // by less than 1.1920928955078125e-7, which is 2 to the power -23; at exactly that distance
    // they are unequal. Order has no such tolerance, so 1.0 and 1.0000001 are equal and still
    // ordered -1. nan is not even the same as itself. The int! extremes would overflow if compared
    // by subtraction. A time! does not compare with a number or date! of the same value. A
    // datatype! equals a set that contains it, without being the same.
    const std::vector<CompareCase> cases = {
        {noneCell(), noneCell(), {1, 1, 1, 0, 0}},
        {noneCell(), logicCell(0), {0, 0, 0, 0, 0}},
        {logicCell(1), logicCell(1), {1, 1, 1, 0, 0}},
        {logicCell(1), logicCell(0), {0, 0, 0, 0, 0}},
        {intCell(5), intCell(5), {1, 1, 1, 0, 0}},
        {intCell(1), intCell(2), {0, 0, 0, -1, -1}},
        {intCell(INT64_MIN), intCell(INT64_MAX), {0, 0, 0, -1, -1}},
        {charCell('a'), intCell('a'), {0, 1, 1, 0, 0}},
        {charCell('a'), charCell('A'), {0, 0, 0, 1, 1}},
        {intCell(1), logicCell(1), {0, 0, 0, 0, 0}},
        {doubleCell(1.0), intCell(1), {0, 1, 1, 0, 0}},
        {charCell('a'), doubleCell(97.0), {0, 1, 1, 0, 0}},
        {doubleCell(1.0), doubleCell(1.0), {1, 1, 1, 0, 0}},
        {doubleCell(1.0), doubleCell(1.0000001), {0, 1, 1, -1, -1}},
        {doubleCell(0.0), doubleCell(1.1920928955078124e-7), {0, 1, 1, -1, -1}},
        {doubleCell(0.0), doubleCell(1.1920928955078125e-7), {0, 0, 0, -1, -1}},
        {doubleCell(1.0), doubleCell(1.0000002), {0, 0, 0, -1, -1}},
        {doubleCell(2.0), doubleCell(-2.0), {0, 0, 0, 1, 1}},
        {doubleCell(qnan), doubleCell(qnan), {0, 0, 0, 0, 0}},
        {doubleCell(inf), doubleCell(inf), {1, 1, 1, 0, 0}},
        {doubleCell(1.0), noneCell(), {0, 0, 0, 0, 0}},
        {timeCell(3600), intCell(3600), {0, 0, 0, 0, 0}},
        {timeCell(3600), doubleCell(3600), {0, 0, 0, 0, 0}},
        {timeCell(60), timeCell(120), {0, 0, 0, -1, -1}},
        {timeCell(60), timeCell(60.0000001), {0, 1, 1, -1, -1}},
        {timeCell(60), dateCell(60), {0, 0, 0, 0, 0}},
        {dateCell(86400), dateCell(86400), {1, 1, 1, 0, 0}},
        {dateCell(86400), dateCell(0), {0, 0, 0, 1, 1}},
        {vec3Cell(1, 2, 3), vec3Cell(1, 2, 3), {1, 1, 1, 0, 0}},
        {vec3Cell(1, 2, 3), vec3Cell(1, 3, 0), {0, 0, 0, -1, -1}},
        {vec3Cell(1, 2, 4), vec3Cell(1, 2, 3), {0, 0, 0, 1, 1}},
        {vec3Cell(1, 1, 1), intCell(1), {0, 0, 0, 0, 0}},
        {datatypeCell({UT_INT}), datatypeCell({UT_INT}), {1, 1, 1, 0, 0}},
        {datatypeCell({UT_INT}), datatypeCell({UT_DOUBLE}), {0, 0, 0, -1, -1}},
        {datatypeCell({UT_INT}), set, {0, 1, 1, -1, -1}},
        {set, datatypeCell({UT_DOUBLE, UT_INT}), {1, 1, 1, 0, 0}},
        {set, emptySet, {0, 0, 0, 0, 0}},
        {datatypeCell({UT_INT}), unsetCell(), {0, 0, 0, 0, 0}},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(mold(c.a) + " vs " + mold(c.b));
        EXPECT_EQ(ur_same(ut, &c.a, &c.b), c.expect[0]);
        EXPECT_EQ(ur_equal(ut, &c.a, &c.b), c.expect[1]);
        EXPECT_EQ(ur_equalCase(ut, &c.a, &c.b), c.expect[2]);
        EXPECT_EQ(ur_compare(ut, &c.a, &c.b), c.expect[3]);
        EXPECT_EQ(ur_compareCase(ut, &c.a, &c.b), c.expect[4]);
        // An unknown test code answers 0.
        EXPECT_EQ(compare(c.a, c.b, 5), 0);
    }
}

//----------------------------------------------------------------------------
// Operate

TEST_F(ScalarTest, OperateUnderEachOperator)
{
    // For int! and char! the result takes the left operand's type: 'a' + 1 is 'b', while 1 + 'a'
    // is 98.
    const char* intOperand = "error: int! operator exepected logic!/char!/int!";
    // double! arithmetic also serves time! and date!. An int! beside a time! gives a time! on
    // either side, but a double! on the left stays a double!: 1.0 + 60 seconds is 61.0. With a
    // date! an int! counts days, so 3 days - 1 is 1970-01-03, while a char! counts seconds: 97 is
    // 1:37 past midnight. The bit operators give zero instead of an error.
    const char* realOperand =
        "error: double! operator exepected char!/int!/double!/time!/date!";
    // A number is applied to all three parts. A coord! of two has no third part, and that counts
    // as 0: 1,2,3 * 2,3 is 2,6,0. Unlike with int! and double!, dividing by zero is no error and
    // gives inf with the sign of the part.
    const char* vecOperand =
        "error: vec3! operator exepected int!/double!/coord!/vec3!";
    // Division truncates towards zero and the remainder takes the sign of the dividend: -7 / 2 is
    // -3, -7 mod 3 is -1. Overflow wraps, so the largest int! plus 1 is the smallest. The smallest
    // divided by -1 has no 64-bit result, and some processors trap on it, so it needs a case of
    // its own: it gives itself, with remainder 0. With a logic! on the right an int! keeps its low
    // 32 bits: 0x100000006 or 1 is 7, and 0xFFFFFFFF or 0 is read as -1.
    const std::vector<OperateCase> cases = {
        // logic!
        {logicCell(1), logicCell(0), UR_OP_AND, "logic! false"},
        {logicCell(1), logicCell(0), UR_OP_OR, "logic! true"},
        {logicCell(1), logicCell(1), UR_OP_XOR, "logic! false"},
        {noneCell(), logicCell(1), UR_OP_OR, "logic! true"},
        {noneCell(), logicCell(1), UR_OP_AND, "logic! false"},
        {logicCell(1), logicCell(1), UR_OP_ADD,
         "error: add operator is unset for types logic! logic!"},
        {logicCell(1), logicCell(1), UR_OP_MOD,
         "error: mod operator is unset for types logic! logic!"},
        // int! and char!
        {intCell(7), intCell(3), UR_OP_ADD, "int! 10"},
        {intCell(7), intCell(10), UR_OP_SUB, "int! -3"},
        {intCell(6), intCell(7), UR_OP_MUL, "int! 42"},
        {intCell(7), intCell(2), UR_OP_DIV, "int! 3"},
        {intCell(-7), intCell(2), UR_OP_DIV, "int! -3"},
        {intCell(7), intCell(3), UR_OP_MOD, "int! 1"},
        {intCell(-7), intCell(3), UR_OP_MOD, "int! -1"},
        {intCell(6), intCell(3), UR_OP_AND, "int! 2"},
        {intCell(6), intCell(3), UR_OP_OR, "int! 7"},
        {intCell(6), intCell(3), UR_OP_XOR, "int! 5"},
        {intCell(7), intCell(0), UR_OP_DIV, "error: int! divide by zero"},
        {intCell(7), intCell(0), UR_OP_MOD, "error: int! divide by zero"},
        {intCell(INT64_MIN), intCell(-1), UR_OP_DIV, "int! -9223372036854775808"},
        {intCell(INT64_MIN), intCell(-1), UR_OP_MOD, "int! 0"},
        {intCell(INT64_MAX), intCell(1), UR_OP_ADD, "int! -9223372036854775808"},
        {intCell(INT64_MIN), intCell(1), UR_OP_SUB, "int! 9223372036854775807"},
        {intCell(INT64_MIN), intCell(-1), UR_OP_MUL, "int! -9223372036854775808"},
        {charCell('a'), intCell(1), UR_OP_ADD, "char! 'b'"},
        {intCell(1), charCell('a'), UR_OP_ADD, "int! 98"},
        {hexCell(255), intCell(1), UR_OP_ADD, "int! 256"},
        {intCell(7), logicCell(1), UR_OP_AND, "int! 1"},
        {intCell(6), logicCell(1), UR_OP_AND, "int! 0"},
        {intCell(0x100000006LL), logicCell(1), UR_OP_OR, "int! 7"},
        {intCell(0xFFFFFFFFLL), logicCell(0), UR_OP_OR, "int! -1"},
        {charCell('a'), logicCell(1), UR_OP_XOR, "char! '`'"},
        {logicCell(1), intCell(6), UR_OP_OR, "logic! true"},
        {logicCell(1), intCell(6), UR_OP_AND, "logic! false"},
        {intCell(1), logicCell(1), UR_OP_ADD,
         "error: add operator is unset for types int! logic!"},
        {intCell(1), noneCell(), UR_OP_ADD, intOperand},
        {unsetCell(), intCell(1), UR_OP_SUB, intOperand},
        // double!
        {doubleCell(1.5), intCell(1), UR_OP_ADD, "double! 2.5"},
        {intCell(1), doubleCell(1.5), UR_OP_SUB, "double! -0.5"},
        {charCell('a'), doubleCell(0.5), UR_OP_ADD, "double! 97.5"},
        {doubleCell(1.5), doubleCell(4), UR_OP_MUL, "double! 6.0"},
        {doubleCell(7), intCell(2), UR_OP_DIV, "double! 3.5"},
        {doubleCell(7.5), intCell(2), UR_OP_MOD, "double! 1.5"},
        {doubleCell(-7.5), intCell(2), UR_OP_MOD, "double! -1.5"},
        {doubleCell(7), intCell(0), UR_OP_DIV, "error: double! divide by zero"},
        {doubleCell(7), doubleCell(0.0), UR_OP_MOD, "error: double! divide by zero"},
        {doubleCell(2.5), doubleCell(1.5), UR_OP_AND, "double! 0.0"},
        {doubleCell(2.5), doubleCell(1.5), UR_OP_OR, "double! 0.0"},
        {doubleCell(2.5), doubleCell(1.5), UR_OP_XOR, "double! 0.0"},
        {doubleCell(1), noneCell(), UR_OP_ADD, realOperand},
        {logicCell(1), doubleCell(1), UR_OP_ADD, realOperand},
        // time! (double!'s operate): a number takes the time's datatype
        {intCell(1), timeCell(60), UR_OP_ADD, "time! 0:01:01.0"},
        {timeCell(60), intCell(1), UR_OP_ADD, "time! 0:01:01.0"},
        {doubleCell(1), timeCell(60), UR_OP_ADD, "double! 61.0"},
        {timeCell(60), doubleCell(0.5), UR_OP_SUB, "time! 0:00:59.5"},
        {timeCell(60), intCell(2), UR_OP_MUL, "time! 0:02:00.0"},
        {timeCell(90), timeCell(60), UR_OP_MOD, "time! 0:00:30.0"},
        {timeCell(90), timeCell(60), UR_OP_XOR, "time! 0:00:00.0"},
        {timeCell(90), intCell(0), UR_OP_DIV, "error: double! divide by zero"},
        {timeCell(90), noneCell(), UR_OP_DIV, realOperand},
        // date!: an int! counts days
        {dateCell(0), intCell(1), UR_OP_ADD, "date! 1970-01-02Z"},
        {intCell(1), dateCell(0), UR_OP_ADD, "date! 1970-01-02Z"},
        {dateCell(86400 * 3), intCell(1), UR_OP_SUB, "date! 1970-01-03Z"},
        {dateCell(86400), dateCell(3600), UR_OP_SUB, "date! 1970-01-01T23:00Z"},
        {dateCell(0), charCell('a'), UR_OP_ADD, "date! 1970-01-01T00:01:37Z"},
        {dateCell(0), timeCell(60), UR_OP_ADD, "date! 1970-01-01T00:01Z"},
        {timeCell(60), dateCell(0), UR_OP_ADD, "time! 0:01:00.0"},
        {dateCell(0), intCell(0), UR_OP_DIV, "error: double! divide by zero"},
        {dateCell(0), logicCell(0), UR_OP_ADD, realOperand},
        // vec3!
        {vec3Cell(1, 2, 3), intCell(1), UR_OP_ADD, "vec3! 2.0,3.0,4.0"},
        {doubleCell(2), vec3Cell(1, 2, 3), UR_OP_SUB, "vec3! 1.0,0.0,-1.0"},
        {vec3Cell(1, 2, 3), coordCell({2, 3}), UR_OP_MUL, "vec3! 2.0,6.0,0.0"},
        {coordCell({4, 4, 4, 4}), vec3Cell(1, 2, 4), UR_OP_DIV, "vec3! 4.0,2.0,1.0"},
        {vec3Cell(1, -1, 2), intCell(0), UR_OP_DIV, "vec3! inf,-inf,inf"},
        {vec3Cell(1, 2, 3), vec3Cell(1, 2, 3), UR_OP_MOD,
         "error: mod operator is unset for types vec3! vec3!"},
        {vec3Cell(1, 2, 3), vec3Cell(1, 2, 3), UR_OP_AND,
         "error: and operator is unset for types vec3! vec3!"},
        {vec3Cell(1, 2, 3), logicCell(1), UR_OP_ADD, vecOperand},
        {charCell('a'), vec3Cell(1, 2, 3), UR_OP_ADD, vecOperand},
        // datatype!, none! and unset! have no operators
        {datatypeCell({UT_INT}), datatypeCell({UT_INT}), UR_OP_ADD,
         "error: add operator is unset for types datatype! datatype!"},
        {noneCell(), noneCell(), UR_OP_OR,
         "error: or operator is unset for types none! none!"},
        {unsetCell(), unsetCell(), UR_OP_DIV,
         "error: div operator is unset for types unset! unset!"},
    };
    // Indexed by the UR_OP_ codes, so the order follows theirs; the signs appear in the trace text
    // alone.
    static const char* const ops[8] = {"+", "-", "*", "/", "mod", "and", "or", "xor"};
    for (const OperateCase& c : cases) {
        SCOPED_TRACE(mold(c.a) + " " + ops[c.op] + " " + mold(c.b));
        EXPECT_EQ(operated(c.a, c.b, c.op), c.expect);
    }
}

TEST_F(ScalarTest, OperateMayWriteOverAnOperand)
{
    UCell a = intCell(7);
    // The result cell is also the left operand, so operate has to read both values before it
    // writes.
    ASSERT_TRUE(operate(a, intCell(3), UR_OP_SUB, &a));
    EXPECT_EQ(ur_int(&a), 4);
    UCell v = vec3Cell(1, 2, 3);
    ASSERT_TRUE(operate(v, v, UR_OP_ADD, &v));
    EXPECT_EQ(mold(v), "2.0,4.0,6.0");
}

//----------------------------------------------------------------------------
// vec3! select, pick and poke

TEST_F(ScalarTest, Vec3SelectPickAndPoke)
{
    UCell v = vec3Cell(1.5f, 2, 3), tmp;
    // select counts from 1, and an index outside 1 to 3 gives none instead of an error, as the
    // loop below shows.
    UCell sel = intCell(1);
    const UCell* r = ut->types[UT_VEC3]->select(ut, &v, &sel, &tmp);
    ASSERT_EQ(r, &tmp);
    EXPECT_EQ(mold(tmp), "1.5");
    for (int64_t n : {0LL, 4LL, -1LL}) {
        sel = intCell(n);
        ASSERT_TRUE(vec3_select(ut, &v, &sel, &tmp));
        EXPECT_EQ(ur_type(&tmp), UT_NONE);
    }
    sel = doubleCell(1);
    EXPECT_EQ(thrown([&] { return vec3_select(ut, &v, &sel, &tmp) != nullptr; }),
              "vec3 select expected int!");

    // pick counts from 0, unlike select: 2 is the third part and 3 is already outside, which gives
    // none.
    vec3_pick(&v, 2, &tmp);
    EXPECT_EQ(mold(tmp), "3.0");
    vec3_pick(&v, 3, &tmp);
    EXPECT_EQ(ur_type(&tmp), UT_NONE);

    UCell d = doubleCell(0.25), i = intCell(-4);
    // poke counts from 0 as well and takes both int! and double!. An index outside is an error
    // here, where pick gives none.
    ASSERT_TRUE(vec3_poke(ut, &v, 0, &d));
    ASSERT_TRUE(vec3_poke(ut, &v, 2, &i));
    EXPECT_EQ(mold(v), "0.25,2.0,-4.0");
    EXPECT_EQ(thrown([&] { return vec3_poke(ut, &v, 3, &d); }),
              "poke vec3! index out of range");
    UCell n = noneCell();
    EXPECT_EQ(thrown([&] { return vec3_poke(ut, &v, 1, &n); }),
              "poke vec3! expected int!/double!");
}

//----------------------------------------------------------------------------
// Text forms

TEST_F(ScalarTest, BothTextForms)
{
    UCell emptySet = datatypeCell({UT_INT});
    emptySet.datatype.n = UT_TYPESET;
    emptySet.datatype.mask0 = 0;
    // A hexadecimal -1 prints its 64 bits unsigned. Time puts the sign in front and lets hours
    // grow past 24: 360059.25 seconds is 100:00:59.25; 3725.5 is 1 hour, 2 minutes and 5.5
    // seconds. A loadable char! writes tab and newline as ^- and ^/ and codes such as 11 and 15 as
    // one hexadecimal digit, ^B and ^F, while 31 and 127 stay as they are. 0x10061 is too large
    // for 16 bits: the loadable form keeps its full code, and the plain one keeps the low 16 bits,
    // which are a.
    const std::vector<TextCase> cases = {
        {noneCell(), "none", "none"},
        {logicCell(1), "true", "true"},
        {logicCell(0), "false", "false"},
        {intCell(-42), "-42", "-42"},
        {intCell(INT64_MIN), "-9223372036854775808", "-9223372036854775808"},
        {hexCell(255), "0xFF", "0xFF"},
        {hexCell(-1), "0xFFFFFFFFFFFFFFFF", "0xFFFFFFFFFFFFFFFF"},
        {hexCell(0), "0x0", "0x0"},
        {doubleCell(1.0), "1.0", "1.0"},
        {doubleCell(-2.5), "-2.5", "-2.5"},
        {timeCell(3725.5), "1:02:05.5", "1:02:05.5"},
        {timeCell(3725), "1:02:05.0", "1:02:05.0"},
        {timeCell(-90), "-0:01:30.0", "-0:01:30.0"},
        {timeCell(0), "0:00:00.0", "0:00:00.0"},
        {timeCell(45000), "12:30:00.0", "12:30:00.0"},
        {timeCell(360000 + 59.25), "100:00:59.25", "100:00:59.25"},
        {timeCell(qnan), "nan", "nan"},
        {timeCell(-inf), "-inf", "-inf"},
        {dateCell(1709649015), "2024-03-05T14:30:15Z", "2024-03-05T14:30:15Z"},
        {vec3Cell(1, 2.5, 0), "1.0,2.5,0.0", "1.0,2.5,0.0"},
        {datatypeCell({UT_INT}), "int!", "int!"},
        {datatypeCell({UT_DOUBLE, UT_INT}), "int!/double!", "int!/double!"},
        {datatypeCell({UT_TYPE07}), ":type:07", ":type:07"},
        {emptySet, "", ""},
        {charCell('a'), "'a'", "a"},
        {charCell(0), "'^0'", std::string(1, '\0')},
        {charCell(9), "'^-'", "\t"},
        {charCell(10), "'^/'", "\n"},
        {charCell(11), "'^B'", "\v"},
        {charCell(13), "'^D'", "\r"},
        {charCell(15), "'^F'", "\x0f"},
        {charCell(31), "'\x1f'", "\x1f"},
        {charCell(39), "'^''", "'"},
        {charCell(94), "'^^'", "^"},
        {charCell(127), "'\x7f'", "\x7f"},
        {charCell(233), "'é'", "é"},
        {charCell(0x3B1), "'α'", "α"},
        {charCell(0x10000 + 'a'), "'^(10061)'", "a"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(ur_atomCStr(ut, ur_type(&c.cell)) + (" " + c.mold));
        EXPECT_EQ(mold(c.cell), c.mold);
        EXPECT_EQ(form(c.cell), c.form);
        // The depth never matters to scalars.
        EXPECT_EQ(text(c.cell, true, UR_ENC_UTF8, 3), c.mold);
    }
}

TEST_F(ScalarTest, CharTextDependsOnTheTargetEncoding)
{
    struct CharText {
        int64_t c;
        int encoding;
        const char* mold;
        const char* form;
    };
    // Loadable text for a Latin-1 target stays in ASCII: 233 becomes ^(E9), and larger codes take
    // four digits or more. Plain text writes the character itself, or ¿ when Latin-1 has none, as
    // for 0x3B1. The last code but one is 0x103B1, whose low 16 bits are again 0x3B1, so its plain
    // form is ¿ too. The expected strings are UTF-8, which makes code 128 the two bytes C2 80.
    const std::vector<CharText> cases = {
        {233, UR_ENC_LATIN1, "'^(E9)'", "é"},
        {233, UR_ENC_UCS2, "'é'", "é"},
        {128, UR_ENC_LATIN1, "'^(80)'", "\xc2\x80"},
        {0x3B1, UR_ENC_LATIN1, "'^(03B1)'", "¿"},
        {0x3B1, UR_ENC_UCS2, "'α'", "α"},
        {0xFFFF + 1 + 0x3B1, UR_ENC_LATIN1, "'^(103B1)'", "¿"},
        {'^', UR_ENC_LATIN1, "'^^'", "^"},
    };
    for (const CharText& c : cases) {
        SCOPED_TRACE(c.mold);
        UCell ch = charCell(c.c);
        EXPECT_EQ(mold(ch, c.encoding), c.mold);
        EXPECT_EQ(form(ch, c.encoding), c.form);
    }
}

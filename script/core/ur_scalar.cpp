// Methods of the datatypes that live wholly inside one cell: none!, logic!,
// char!, int!, double!, time!, date!, vec3! and datatype!.
//
// Binary methods run from the record of the larger datatype id, so each one
// also accepts the lower-numbered datatypes it can combine with.  Results
// are built in a local cell first: the result cell may be an operand.
//
// Index:
//   Helpers
//   Make and convert
//   Compare
//   Operate
//   vec3! select, pick and poke
//   Text forms

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_numtext.h"
#include "script/core/ur_string.h"

#include <cmath>
#include <cstdio>

//----------------------------------------------------------------------------
// Helpers

static inline bool isNumberLike(int t) { return t == UT_CHAR || t == UT_INT; }

// These three types all keep a double in the cell, which is why the code below can read any of
// them with ur_double.
static inline bool isRealLike(int t)
{
    return t == UT_DOUBLE || t == UT_TIME || t == UT_DATE;
}

// Truncates toward zero and saturates, since casting an out-of-range double to an integer is
// undefined in C++. NaN gives 0, infinities give the nearest end of the range, and 1e300 gives
// INT64_MAX.
int64_t ur_truncToInt64(double d)
{
    // 2^63 is exact as a double; every double below it converts.
    const double limit = 9223372036854775808.0;
    if (std::isnan(d))
        return 0;
    if (d >= limit)
        return INT64_MAX;
    // -2^63 is itself a valid int64_t, so using <= here returns the same number the cast would.
    if (d <= -limit)
        return INT64_MIN;
    return (int64_t) d;
}

// The value arrives by copy, so a caller may pass ur_int(from) even when c and from are the same
// cell: it has been read before the id changes.
static inline void setInt(UCell* c, int type, int64_t n)
{
    ur_setId(c, type);
    ur_int(c) = n;
}

static inline void setDouble(UCell* c, int type, double d)
{
    ur_setId(c, type);
    ur_double(c) = d;
}

static inline void setVec3(UCell* c, float x, float y, float z)
{
    ur_setId(c, UT_VEC3);
    c->vec3.xyz[0] = x;
    c->vec3.xyz[1] = y;
    c->vec3.xyz[2] = z;
}

// A borrowed range of bytes, it up to but not including end. It owns nothing and promises no
// terminating zero, so readers must stop at end.
struct TextBytes {
    const char* it = nullptr;
    const char* end = nullptr;
};

// Byte slice of a string! for the number readers; 0 after throwing for a
// UCS-2 string, whose 16-bit units they cannot read.
static int stringBytes(UThread* ut, const UCell* str, const char* typeName,
                       TextBytes* text)
{
    const UDataBuffer* buf = ur_bufferSeries(ut, str);
    if (ur_strIsUcs2(buf))
        return ur_error(ut, UR_ERR_INTERNAL,
                        "make %s does not handle UCS2 strings", typeName);
    UBinarySlice bs;
    ur_binSlice(ut, &bs, str);
    text->it = (const char*) bs.it;
    text->end = (const char*) bs.end;
    return 1;
}

//----------------------------------------------------------------------------
// Make and convert

int none_make(UThread*, const UCell*, UCell* res)
{
    ur_setId(res, UT_NONE);
    return 1;
}

// The truth value is worked out completely before res is written, so from and res may be one cell.
// Types not listed count as true, whatever they contain; an empty string! is therefore true.
int logic_make(UThread*, const UCell* from, UCell* res)
{
    int v;
    switch (ur_type(from)) {
    case UT_NONE:   v = 0; break;
    case UT_LOGIC:  v = ur_logic(from) ? 1 : 0; break;
    case UT_CHAR:
    case UT_INT:    v = ur_int(from) != 0; break;
    case UT_DOUBLE: v = ur_double(from) != 0.0; break;     // NaN is true
    default:        v = 1; break;
    }
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = (uint16_t) v;
    return 1;
}

// Numbers are taken over as they are, without a range check. A string! gives the character at its
// current position.
int char_make(UThread* ut, const UCell* from, UCell* res)
{
    int t = ur_type(from);
    if (isNumberLike(t)) {
        setInt(res, UT_CHAR, ur_int(from));
        return 1;
    }
    if (t == UT_STRING) {
        const UDataBuffer* buf = ur_bufferSeries(ut, from);
        UIndex pos = from->series.it;
        if (pos < 0)
            pos = 0;
        // The -1 stands for a position at or past the end, so an empty string gives none! instead
        // of an error.
        int c = (pos < buf->used) ? ur_strChar(buf, pos) : -1;
        if (c < 0)
            ur_setId(res, UT_NONE);
        else
            setInt(res, UT_CHAR, c);
        return 1;
    }
    return ur_error(ut, UR_ERR_DATATYPE, "make char! expected char!/int!/string!");
}

// Integer text: "0x" then hexadecimal digits (which set the hexadecimal
// flag), else decimal.
static void intFromText(const char* it, const char* end, UCell* res)
{
    // At least one character must follow the prefix. "0x1F" gives 31 with the flag set, while a
    // bare "0x" is read as decimal and gives 0. A sign in front also leads to the decimal branch:
    // "-0x10" stops at the x and gives 0.
    if (end - it > 2 && it[0] == '0' && it[1] == 'x') {
        setInt(res, UT_INT, str_hexToInt64(it + 2, end, nullptr));
        ur_setFlags(res, UR_FLAG_INT_HEX);
    } else {
        // No end position is requested, so trailing text is ignored: "12abc" gives 12, and text
        // without leading digits gives 0.
        setInt(res, UT_INT, str_toInt64(it, end, nullptr));
    }
}

static int intFromReal(UThread* ut, double d, UCell* res)
{
    // The truncation would saturate silently; a value no int! can hold is
    // refused instead.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return ur_error(ut, UR_ERR_SCRIPT, "make int! value out of range");
    // The range test was written as a negated condition so that NaN fails it as well; this cast
    // therefore sees only values that fit. 2^63 is refused because it is one more than INT64_MAX,
    // while -2^63 is accepted.
    setInt(res, UT_INT, (int64_t) d);
    return 1;
}

// Reals are truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. Unlike the other readers of
// text here, this one also accepts a binary!, whose bytes are parsed as characters.
int int_make(UThread* ut, const UCell* from, UCell* res)
{
    switch (ur_type(from)) {
    case UT_NONE:
        setInt(res, UT_INT, 0);
        return 1;
    case UT_LOGIC:
        setInt(res, UT_INT, ur_logic(from) ? 1 : 0);
        return 1;
    case UT_CHAR:
    case UT_INT:
        setInt(res, UT_INT, ur_int(from));
        return 1;
    case UT_DOUBLE:
    case UT_TIME:
    case UT_DATE:
        return intFromReal(ut, ur_double(from), res);
    case UT_BINARY: {
        UBinarySlice bs;
        ur_binSlice(ut, &bs, from);
        intFromText((const char*) bs.it, (const char*) bs.end, res);
        return 1;
    }
    case UT_STRING: {
        TextBytes text;
        if (!stringBytes(ut, from, "int!", &text))
            return 0;
        intFromText(text.it, text.end, res);
        return 1;
    }
    default:
        return ur_error(ut, UR_ERR_DATATYPE,
                "make int! expected number or none!/logic!/char!/string!");
    }
}

// An integer beyond 2^53 may be rounded, as a double has 53 bits of precision. A time! or date!
// gives its plain count of seconds.
int decimal_make(UThread* ut, const UCell* from, UCell* res)
{
    double d;
    switch (ur_type(from)) {
    case UT_NONE:   d = 0.0; break;
    case UT_LOGIC:  d = ur_logic(from) ? 1.0 : 0.0; break;
    case UT_CHAR:
    case UT_INT:    d = (double) ur_int(from); break;
    case UT_DOUBLE:
    case UT_TIME:
    case UT_DATE:   d = ur_double(from); break;
    case UT_STRING: {
        TextBytes text;
        if (!stringBytes(ut, from, "double!", &text))
            return 0;
        // Text that does not start with a number yields 0.0 and raises no error; "2.5x" yields
        // 2.5.
        d = str_toDouble(text.it, text.end, nullptr);
        break;
    }
    default:
        return ur_error(ut, UR_ERR_DATATYPE,
                "make double! expected number or none!/logic!/char!/string!");
    }
    setDouble(res, UT_DOUBLE, d);
    return 1;
}

// Numbers are taken as seconds. The text "1:30" is hours and minutes, so it becomes 1 * 3600 + 30
// * 60 = 5400.
int time_make(UThread* ut, const UCell* from, UCell* res)
{
    double d;
    switch (ur_type(from)) {
    case UT_INT:    d = (double) ur_int(from); break;
    case UT_DOUBLE:
    case UT_TIME:
    case UT_DATE:   d = ur_double(from); break;
    case UT_STRING: {
        TextBytes text;
        if (!stringBytes(ut, from, "time!", &text))
            return 0;
        d = str_toTime(text.it, text.end, nullptr);
        break;
    }
    default:
        return ur_error(ut, UR_ERR_DATATYPE,
                        "make time! expected int!/double!/time!/date!/string!");
    }
    setDouble(res, UT_TIME, d);
    return 1;
}

// Plain numbers are refused here, although time_make accepts them. A time! passes its seconds over
// unchanged.
int date_make(UThread* ut, const UCell* from, UCell* res)
{
    double d;
    switch (ur_type(from)) {
    case UT_TIME:
    case UT_DATE:   d = ur_double(from); break;
    case UT_STRING: {
        TextBytes text;
        if (!stringBytes(ut, from, "date!", &text))
            return 0;
        d = ur_stringToDate(text.it, text.end, nullptr);
        break;
    }
    default:
        return ur_error(ut, UR_ERR_DATATYPE,
                        "make date! expected time!/date!/string!");
    }
    setDouble(res, UT_DATE, d);
    return 1;
}

// The number held by a block cell for vec3 make: 1 and *n set, 0 when the
// cell holds no number (collection stops), -1 after throwing.
static int blockNumber(UThread* ut, const UCell* cell, double* n)
{
    // A word is looked up once only. If its value is another word, that cell is no number and the
    // function returns 0.
    if (ur_is(cell, UT_WORD)) {
        cell = ur_wordCell(ut, cell);
        if (!cell)
            return -1;
    }
    if (ur_is(cell, UT_INT)) {
        *n = (double) ur_int(cell);
        return 1;
    }
    if (ur_is(cell, UT_DOUBLE)) {
        *n = ur_double(cell);
        return 1;
    }
    return 0;
}

// Reads at most three cells and leaves the components it does not reach at 0. [1 2] gives 1,2,0,
// and [1 "x" 3] gives 1,0,0 because collection stops at the string. A failed word lookup returns
// before res is touched.
static int vec3FromBlock(UThread* ut, const UCell* from, UCell* res)
{
    float xyz[3] = { 0.0f, 0.0f, 0.0f };
    UBlockIt bi;
    ur_blockIt(ut, &bi, from);
    for (int i = 0; i < 3 && bi.it != bi.end; ++i, ++bi.it) {
        double n;
        int ok = blockNumber(ut, bi.it, &n);
        if (ok < 0)
            return 0;
        if (!ok)
            break;
        xyz[i] = (float) n;
    }
    setVec3(res, xyz[0], xyz[1], xyz[2]);
    return 1;
}

// A single number or logic! is spread over all three components by the call at the end; the cases
// with separate components fill res themselves and return early.
int vec3_make(UThread* ut, const UCell* from, UCell* res)
{
    float f;
    switch (ur_type(from)) {
    case UT_NONE:
        setVec3(res, 0.0f, 0.0f, 0.0f);
        return 1;
    case UT_LOGIC:
        f = ur_logic(from) ? 1.0f : 0.0f;
        break;
    case UT_INT:
        f = (float) ur_int(from);
        break;
    case UT_DOUBLE:
        f = (float) ur_double(from);
        break;
    case UT_COORD: {
        float xyz[3] = { 0.0f, 0.0f, 0.0f };
        // A coord! may have only two elements, in which case the third component stays 0.
        for (int i = 0; i < 3 && i < from->coord.len; ++i)
            xyz[i] = from->coord.n[i];
        setVec3(res, xyz[0], xyz[1], xyz[2]);
        return 1;
    }
    case UT_VEC3:
        *res = *from;
        // The whole cell was copied, flags included, so they are cleared to give the new value
        // none of the source's.
        ur_clrFlags(res, 0xFF);
        return 1;
    case UT_VECTOR: {
        float xyz[3] = { 0.0f, 0.0f, 0.0f };
        UIndex it = from->series.it;
        vector_pickFloatV(ur_bufferSeries(ut, from), (it < 0) ? 0 : it, xyz, 3);
        setVec3(res, xyz[0], xyz[1], xyz[2]);
        return 1;
    }
    case UT_BLOCK:
        return vec3FromBlock(ut, from, res);
    default:
        return ur_error(ut, UR_ERR_DATATYPE,
                        "make vec3! expected none!/logic!/int!/double!/block!");
    }
    setVec3(res, f, f, f);
    return 1;
}

// The result is the datatype of the argument, not its content: an int! argument gives the datatype
// int!.
int datatype_make(UThread*, const UCell* from, UCell* res)
{
    ur_makeDatatype(res, ur_type(from));
    return 1;
}

//----------------------------------------------------------------------------
// Compare

int none_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    // Only the tests from 0 up to UR_COMPARE_EQUAL_CASE have an answer here. This relies on the
    // ordering tests being numbered above it; for those the 0 reads as neither side being larger.
    if (test > UR_COMPARE_EQUAL_CASE || test < 0)
        return 0;
    return ur_is(a, UT_NONE) && ur_is(b, UT_NONE);
}

int logic_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    if (test > UR_COMPARE_EQUAL_CASE || test < 0)
        return 0;
    if (!ur_is(a, UT_LOGIC) || !ur_is(b, UT_LOGIC))
        return 0;
    return ur_logic(a) == ur_logic(b);
}

// Compares instead of subtracting, because the difference of two 64-bit integers can overflow.
static inline int orderOf(int64_t x, int64_t y)
{
    return (x > y) ? 1 : (x < y) ? -1 : 0;
}

static inline int orderOfReal(double x, double y)
{
    return (x > y) ? 1 : (x < y) ? -1 : 0;     // a NaN orders as equal
}

// The result has two meanings: 1 or 0 for the equality tests, and the sign of the order for the
// others. A char! and an int! with the same number are equal, so #"a" style values match their
// code. An order of 0 is also what a pair that cannot be ordered gets.
int int_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    bool numbers = isNumberLike(ur_type(a)) && isNumberLike(ur_type(b));
    switch (test) {
    case UR_COMPARE_SAME:
        return ur_int(a) == ur_int(b);
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        return numbers && ur_int(a) == ur_int(b);
    case UR_COMPARE_ORDER:
    case UR_COMPARE_ORDER_CASE:
        return numbers ? orderOf(ur_int(a), ur_int(b)) : 0;
    default:
        return 0;
    }
}

// The largest gap between two doubles that still compare equal: the double
// just below 2^-23, the gap between floats near 1.
static const double equalTolerance = 1.1920928955078124e-7;

// The gap is absolute and not relative to the operands. 0.0 and 1e-8 match, while above 2^29
// neighbouring doubles are at least 2^-23 apart, so there only identical values match. The x == y
// test is needed because infinity minus infinity is NaN, which fails the second test.
static inline bool withinTolerance(double x, double y)
{
    // Exactly equal values (infinities included) are equal whatever the gap.
    return x == y || std::fabs(x - y) <= equalTolerance;
}

// The operand as a double for comparison: a real-like cell as it is, a
// number-like cell converted.
static bool realOperand(const UCell* c, double* d)
{
    int t = ur_type(c);
    if (isRealLike(t)) {
        *d = ur_double(c);
        return true;
    }
    // Large integers are rounded here: 2^53 + 1 becomes 2^53 and then compares equal to that
    // double.
    if (isNumberLike(t)) {
        *d = (double) ur_int(c);
        return true;
    }
    return false;
}

// Equality allows the tolerance but ordering does not. 1.0 and 1.00000005 are equal to the first
// test, yet the second one returns -1, so an order of 0 must not be assumed for values that
// compare equal.
static int compareReals(double x, double y, int test)
{
    switch (test) {
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        return withinTolerance(x, y);
    case UR_COMPARE_ORDER:
    case UR_COMPARE_ORDER_CASE:
        return orderOfReal(x, y);
    default:
        return 0;
    }
}

// Mixed operands are allowed, so an int! 2 equals a double! 2.0. The UR_COMPARE_SAME test skips
// both the conversion and the tolerance.
int decimal_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    if (test == UR_COMPARE_SAME)
        return ur_double(a) == ur_double(b);
    double x, y;
    if (!realOperand(a, &x) || !realOperand(b, &y))
        return 0;
    return compareReals(x, y, test);
}

int time_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    if (test == UR_COMPARE_SAME)
        return ur_double(a) == ur_double(b);
    // Unlike decimal_compare, this demands matching types for equality and order: a time! does not
    // equal a date! or a double! with the same number of seconds.
    if (ur_type(a) != ur_type(b))
        return 0;
    return compareReals(ur_double(a), ur_double(b), test);
}

// Components are compared exactly, without the tolerance used for doubles. Ordering goes by the
// first component that differs: 1,5,0 comes after 1,2,9 because 5 > 2.
int vec3_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    if (!ur_is(a, UT_VEC3) || !ur_is(b, UT_VEC3))
        return 0;
    const float* x = a->vec3.xyz;
    const float* y = b->vec3.xyz;
    switch (test) {
    case UR_COMPARE_SAME:
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
    case UR_COMPARE_ORDER:
    case UR_COMPARE_ORDER_CASE:
        for (int i = 0; i < 3; ++i) {
            int o = orderOfReal(x[i], y[i]);
            if (o)
                return o;
        }
        return 0;
    default:
        return 0;
    }
}

int datatype_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    if (!ur_is(a, UT_DATATYPE) || !ur_is(b, UT_DATATYPE))
        return 0;
    const UCellDatatype& x = a->datatype;
    const UCellDatatype& y = b->datatype;
    switch (test) {
    case UR_COMPARE_SAME:
        if (x.n != y.n)
            return 0;
        // The masks matter only for a set; for a single datatype the matching id settles it.
        return x.n != UT_TYPESET || (x.mask0 == y.mask0 && x.mask1 == y.mask1);
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        // Equality means sharing at least one member, so a set holding int! and double! equals one
        // holding int! and char!. It is not transitive: two sets can each equal a third without
        // equalling each other.
        return ((x.mask0 & y.mask0) | (x.mask1 & y.mask1)) != 0;
    case UR_COMPARE_ORDER:
    case UR_COMPARE_ORDER_CASE:
        return orderOf(x.n, y.n);
    default:
        return 0;
    }
}

//----------------------------------------------------------------------------
// Operate

static inline bool isBitOperator(int op)
{
    return op == UR_OP_AND || op == UR_OP_OR || op == UR_OP_XOR;
}

// An op other than and or or is taken as xor, so the callers make sure it is one of the three
// before they come here.
template <typename T>
static T bitOperate(T x, T y, int op)
{
    return (op == UR_OP_AND) ? (x & y) : (op == UR_OP_OR) ? (x | y) : (x ^ y);
}

// An operand that is not a logic! counts as false. Both operands are reduced to 0 or 1 first,
// which keeps the result of each operator at 0 or 1.
int logic_operate(UThread* ut, const UCell* a, const UCell* b, UCell* res, int op)
{
    if (!isBitOperator(op))
        return unset_operate(ut, a, b, res, op);
    int x = ur_is(a, UT_LOGIC) && ur_logic(a);
    int y = ur_is(b, UT_LOGIC) && ur_logic(b);
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = (uint16_t) bitOperate(x, y, op);
    return 1;
}

// 64-bit two's-complement arithmetic; wraps instead of overflowing.
// Returns 0 for an operator it does not know.
static int intArith(int64_t x, int64_t y, int op, int64_t* r)
{
    // Unsigned arithmetic is used because signed overflow is undefined in C++. INT64_MAX + 1 wraps
    // to INT64_MIN. A zero divisor is not tested here; int_operate rejects it before the call.
    uint64_t ux = (uint64_t) x, uy = (uint64_t) y;
    switch (op) {
    case UR_OP_ADD: *r = (int64_t) (ux + uy); return 1;
    case UR_OP_SUB: *r = (int64_t) (ux - uy); return 1;
    case UR_OP_MUL: *r = (int64_t) (ux * uy); return 1;
    // The smallest integer divided by -1 does not fit: the quotient wraps
    // to itself and the remainder is 0.
    case UR_OP_DIV: *r = (y == -1) ? (int64_t) (0 - ux) : x / y; return 1;
    // Integer remainder takes the sign of the dividend, so -7 mod 3 is -1.
    case UR_OP_MOD: *r = (y == -1) ? 0 : x % y; return 1;
    case UR_OP_AND:
    case UR_OP_OR:
    case UR_OP_XOR: *r = bitOperate(x, y, op); return 1;
    default:        return 0;
    }
}

// A logic! combined with a number by and, or or xor: the 32-bit result of
// the logic value with the number's low 32 bits.  A logic! first operand
// gives a logic! that is true when that result is not 0.
static int logicWithNumber(UThread* ut, const UCell* a, const UCell* b,
                           UCell* res, int op)
{
    if (!isBitOperator(op))
        return unset_operate(ut, a, b, res, op);
    bool logicFirst = ur_is(a, UT_LOGIC);
    const UCell* num = logicFirst ? b : a;
    const UCell* lg = logicFirst ? a : b;
    int32_t n = (int32_t) (uint32_t) ur_int(num);
    // The logic value takes part as the number 1 or 0. 5 and true gives the number 1, 256 or true
    // gives 257, and true and 6 gives false since the lowest bit of 6 is clear.
    int32_t r = bitOperate<int32_t>(ur_logic(lg) ? 1 : 0, n, op);
    if (logicFirst) {
        ur_setId(res, UT_LOGIC);
        ur_logic(res) = (r != 0);
    } else {
        // The signed 32-bit result is widened with its sign, so a result with bit 31 set becomes a
        // negative number.
        setInt(res, ur_type(num), r);
    }
    return 1;
}

int int_operate(UThread* ut, const UCell* a, const UCell* b, UCell* res, int op)
{
    int ta = ur_type(a), tb = ur_type(b);
    if (isNumberLike(ta) && isNumberLike(tb)) {
        int64_t y = ur_int(b);
        // Tested before intArith, where dividing by zero would be undefined. Other operators
        // accept a zero second operand.
        if (y == 0 && (op == UR_OP_DIV || op == UR_OP_MOD))
            return ur_error(ut, UR_ERR_SCRIPT, "int! divide by zero");
        int64_t r;
        if (!intArith(ur_int(a), y, op, &r))
            return unset_operate(ut, a, b, res, op);
        // The first operand decides the type: a char! plus 1 is a char!, while 1 plus a char! is
        // an int!.
        setInt(res, ta, r);
        return 1;
    }
    if ((ta == UT_LOGIC && isNumberLike(tb)) || (isNumberLike(ta) && tb == UT_LOGIC))
        return logicWithNumber(ut, a, b, res, op);
    return ur_error(ut, UR_ERR_DATATYPE, "int! operator exepected logic!/char!/int!");
}

// The arithmetic shared by double!, time! and date!.  ta and tb are the
// operand datatypes after date!'s day conversion.
static int realOperate(UThread* ut, const UCell* a, const UCell* b, UCell* res,
                       int op, int ta, double x, int tb, double y)
{
    // A real first operand keeps its type. A number first takes the type of a real second operand,
    // so 2 * 0:01:00 is a time! of 120 seconds, and two numbers give a double!.
    int rt = isNumberLike(ta) ? (isRealLike(tb) ? tb : UT_DOUBLE) : ta;
    double r;
    switch (op) {
    case UR_OP_ADD: r = x + y; break;
    case UR_OP_SUB: r = x - y; break;
    case UR_OP_MUL: r = x * y; break;
    case UR_OP_DIV:
    case UR_OP_MOD:
        // The comparison also catches -0.0, which equals 0.0. Both division and remainder are
        // refused for it.
        if (y == 0.0)
            return ur_error(ut, UR_ERR_SCRIPT, "double! divide by zero");
        r = (op == UR_OP_DIV) ? x / y : std::fmod(x, y);
        break;
    case UR_OP_AND:
    case UR_OP_OR:
    case UR_OP_XOR: r = 0.0; break;
    default:
        return unset_operate(ut, a, b, res, op);
    }
    setDouble(res, rt, r);
    return 1;
}

static int realOperandError(UThread* ut)
{
    return ur_error(ut, UR_ERR_DATATYPE,
                    "double! operator exepected char!/int!/double!/time!/date!");
}

int decimal_operate(UThread* ut, const UCell* a, const UCell* b, UCell* res, int op)
{
    double x, y;
    if (!realOperand(a, &x) || !realOperand(b, &y))
        return realOperandError(ut);
    return realOperate(ut, a, b, res, op, ur_type(a), x, ur_type(b), y);
}

// Works in seconds, so a date! plus 1 moves on by 86400. Only int! is scaled: a double! or char!
// operand counts plain seconds.
int date_operate(UThread* ut, const UCell* a, const UCell* b, UCell* res, int op)
{
    // An int! operand counts days (only one of them is converted).
    const double day = 86400.0;
    double x, y;
    if (!realOperand(a, &x) || !realOperand(b, &y))
        return realOperandError(ut);
    if (ur_is(a, UT_INT))
        x *= day;
    else if (ur_is(b, UT_INT))
        y *= day;
    // The original type of the scaled operand is passed on, so 1 plus a date! still counts as
    // number first and yields a date!.
    return realOperate(ut, a, b, res, op, ur_type(a), x, ur_type(b), y);
}

// An operand of vec3! arithmetic as three floats.
static bool vec3Operand(const UCell* c, float* v)
{
    // A single number fills all three components, so 1,2,3 * 2 gives 2,4,6. A two-element coord!
    // is completed with 0.
    switch (ur_type(c)) {
    case UT_INT:
        v[0] = v[1] = v[2] = (float) ur_int(c);
        return true;
    case UT_DOUBLE:
        v[0] = v[1] = v[2] = (float) ur_double(c);
        return true;
    case UT_COORD:
        for (int i = 0; i < 3; ++i)
            v[i] = (i < c->coord.len) ? c->coord.n[i] : 0.0f;
        return true;
    case UT_VEC3:
        for (int i = 0; i < 3; ++i)
            v[i] = c->vec3.xyz[i];
        return true;
    default:
        return false;
    }
}

int vec3_operate(UThread* ut, const UCell* a, const UCell* b, UCell* res, int op)
{
    float x[3], y[3], r[3];
    if (!vec3Operand(a, x) || !vec3Operand(b, y))
        return ur_error(ut, UR_ERR_DATATYPE,
                        "vec3! operator exepected int!/double!/coord!/vec3!");
    for (int i = 0; i < 3; ++i) {
        switch (op) {
        case UR_OP_ADD: r[i] = x[i] + y[i]; break;
        case UR_OP_SUB: r[i] = x[i] - y[i]; break;
        case UR_OP_MUL: r[i] = x[i] * y[i]; break;
        case UR_OP_DIV: r[i] = x[i] / y[i]; break;
        // An operator outside the four is handed on during the first pass, before anything is
        // written to res.
        default:        return unset_operate(ut, a, b, res, op);
        }
    }
    setVec3(res, r[0], r[1], r[2]);
    return 1;
}

//----------------------------------------------------------------------------
// vec3! select, pick and poke

const UCell* vec3_select(UThread* ut, const UCell* cell, const UCell* sel, UCell* tmp)
{
    if (!ur_is(sel, UT_INT)) {
        ur_error(ut, UR_ERR_SCRIPT, "vec3 select expected int!");
        return nullptr;
    }
    int64_t n = ur_int(sel);
    // Script positions count from 1, so 1 to 3 map to array slots 0 to 2. Any other integer gives
    // none!, not an error; only a selector of another type fails.
    if (n >= 1 && n <= 3)
        setDouble(tmp, UT_DOUBLE, cell->vec3.xyz[n - 1]);
    else
        ur_setId(tmp, UT_NONE);
    // The component is returned in tmp as a double!, not as a pointer into the vector. Writing to
    // it would not change the vec3!, which is why ur_setPath goes through vec3_poke.
    return tmp;
}

// The index counts from 0 here, unlike the selector of vec3_select.
void vec3_pick(const UCell* cell, int index, UCell* res)
{
    if (index >= 0 && index < 3)
        setDouble(res, UT_DOUBLE, cell->vec3.xyz[index]);
    else
        ur_setId(res, UT_NONE);
}

// The index counts from 0; ur_setPath has already subtracted 1 from the path's number. Index and
// type are checked before the store, so a failure leaves the cell unchanged. Doubles are rounded
// to float.
int vec3_poke(UThread* ut, UCell* cell, int index, const UCell* val)
{
    if (index < 0 || index > 2)
        return ur_error(ut, UR_ERR_SCRIPT, "poke vec3! index out of range");
    if (ur_is(val, UT_DOUBLE))
        cell->vec3.xyz[index] = (float) ur_double(val);
    else if (ur_is(val, UT_INT))
        cell->vec3.xyz[index] = (float) ur_int(val);
    else
        return ur_error(ut, UR_ERR_DATATYPE, "poke vec3! expected int!/double!");
    return 1;
}

//----------------------------------------------------------------------------
// Text forms

void none_toString(UThread*, const UCell*, UDataBuffer* str, int)
{
    ur_strAppendCStr(str, "none");
}

void logic_toString(UThread*, const UCell* cell, UDataBuffer* str, int)
{
    ur_strAppendCStr(str, ur_logic(cell) ? "true" : "false");
}

void int_toString(UThread*, const UCell* cell, UDataBuffer* str, int)
{
    int64_t n = ur_int(cell);
    if (ur_flags(cell) & UR_FLAG_INT_HEX) {
        // Flagged integers are shown by their 64 raw bits, passed as a low and a high half, so a
        // negative one is not written with a minus sign.
        uint64_t u = (uint64_t) n;
        ur_strAppendCStr(str, "0x");
        ur_strAppendHex(str, (uint32_t) u, (uint32_t) (u >> 32));
    } else {
        ur_strAppendInt64(str, n);
    }
}

void decimal_toString(UThread*, const UCell* cell, UDataBuffer* str, int)
{
    ur_strAppendDouble(str, ur_double(cell));
}

// h:mm:ss.f with the hours unpadded and the seconds written with at least
// two integer digits.
void time_toString(UThread*, const UCell* cell, UDataBuffer* str, int)
{
    double t = ur_double(cell);
    // The magnitude is split so that negative times divide like positive ones. For 3725.5 the
    // remainder is 125.5, leaving 1 hour, then 5.5 seconds and 2 minutes.
    double mag = std::fabs(t);
    double rem = std::fmod(mag, 3600.0);
    double hours = (mag - rem) / 3600.0;
    // Hours beyond a 64-bit integer, infinities and NaN have no h:mm:ss
    // form; they print as the number of seconds.
    if (!(hours < 9.2e18)) {
        ur_strAppendDouble(str, t);
        return;
    }
    // The sign is written separately because whole hours may be 0: -90 seconds has 0 hours, and
    // the integer alone would lose the minus.
    if (t < 0.0)
        ur_strAppendCStr(str, "-");
    ur_strAppendInt64(str, (int64_t) hours);

    char text[FPCONV_FTOA_SIZE + 8];
    double sec = std::fmod(rem, 60.0);
    int minutes = (int) ((rem - sec) / 60.0);
    int len = std::snprintf(text, sizeof text, ":%02d:%s", minutes,
                            (sec < 10.0) ? "0" : "");
    // The extra 8 bytes of the buffer hold the minutes with both colons, the padding zero and the
    // terminator, which is added by hand after the digits.
    len += fpconv_ftoa(sec, text + len);
    text[len] = '\0';
    ur_strAppendCStr(str, text);
}

// Components are joined by commas without spaces, a form that str_toVec3 reads.
void vec3_toString(UThread*, const UCell* cell, UDataBuffer* str, int)
{
    for (int i = 0; i < 3; ++i) {
        if (i)
            ur_strAppendChar(str, ',');
        ur_strAppendFloat(str, cell->vec3.xyz[i]);
    }
}

void datatype_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    int n = cell->datatype.n;
    if (n < UT_MAX) {
        // The datatype id is used directly as an atom, so the first UT_MAX atoms must stay the
        // datatype names in id order.
        ur_strAppendCStr(str, ur_atomCStr(ut, (UAtom) n));
        return;
    }
    // A set: each member's name followed by "/", the last "/" dropped.
    bool any = false;
    for (int id = 0; id < UT_MAX; ++id) {
        // Ids from 32 up are in the second mask: id 35 is bit 3 of mask1.
        uint32_t mask = (id < 32) ? cell->datatype.mask0 : cell->datatype.mask1;
        if (!(mask & (1u << (id & 31))))
            continue;
        if (any)
            ur_strAppendChar(str, '/');
        ur_strAppendCStr(str, ur_atomCStr(ut, (UAtom) id));
        any = true;
    }
}

// Hexadecimal caret escape ^(XX) with a fixed digit count.
static void appendCaretHex(UDataBuffer* str, int64_t c, int digits)
{
    char text[16];
    // The digit count is a minimum width, padded with zeros. With 2 digits 0xE9 becomes ^(E9);
    // with 5 digits 0x10FFFF still prints all six of its digits.
    std::snprintf(text, sizeof text, "^(%0*llX)", digits, (unsigned long long) c);
    ur_strAppendCStr(str, text);
}

// The character between the apostrophes of the loadable form.
static void appendCharBody(UDataBuffer* str, int c)
{
    // Tab and newline are handled before the general rule for codes below 16, which would
    // otherwise write them as ^9 and ^A.
    if (c == '\t') {
        ur_strAppendCStr(str, "^-");
    } else if (c == '\n') {
        ur_strAppendCStr(str, "^/");
    } else if (c < 16) {
        ur_strAppendChar(str, '^');
        // One hexadecimal digit follows the caret, so code 12 is written as ^C. ur_caretChar turns
        // such a digit back into the code.
        ur_strAppendChar(str, (c <= 9) ? '0' + c : 'A' + c - 10);
    } else if (c < 128) {
        // An unescaped caret would start an escape and an unescaped apostrophe would end the
        // literal.
        if (c == '^' || c == '\'')
            ur_strAppendChar(str, '^');
        ur_strAppendChar(str, c);
    } else if (str->form == UR_ENC_LATIN1) {
        // A Latin-1 buffer gets escapes for codes from 128 up, so a 16-bit code such as 0x20AC is
        // kept as ^(20AC). Buffers of other forms receive the character itself.
        appendCaretHex(str, c, (c <= 0xFF) ? 2 : 4);
    } else {
        ur_strAppendChar(str, c);
    }
}

void char_toString(UThread*, const UCell* cell, UDataBuffer* str, int)
{
    int64_t v = ur_char(cell);
    ur_strAppendChar(str, '\'');
    // A code point beyond 16 bits would print as another character through
    // its low 16 bits; the escape keeps it.
    if (v > 0xFFFF && v <= 0x10FFFF)
        appendCaretHex(str, v, 5);
    else
        appendCharBody(str, (int) (v & 0xFFFF));
    ur_strAppendChar(str, '\'');
}

// Appends the bare character, with no apostrophes and no escapes, so the result is meant for
// display and not for loading back.
void char_toText(UThread*, const UCell* cell, UDataBuffer* str, int)
{
    ur_strAppendChar(str, (int) (ur_char(cell) & 0xFFFF));
}

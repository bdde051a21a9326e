// Math, logic and comparison natives.  Operators and comparisons choose
// and call the datatype methods (two int! operands are worked out here as
// the int! methods do); the mathematical functions compute on doubles.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"

#include <cmath>
#include <cstring>

//----------------------------------------------------------------------------
// Operators: the operate method of the larger datatype id.

static int operate(UThread* ut, const UCell* a1, UCell* res, int op)
{
    int t = (ur_type(a1) > ur_type(a1 + 1)) ? ur_type(a1) : ur_type(a1 + 1);
    return ut->types[t]->operate(ut, a1, a1 + 1, res, op);
}

// Two int! operands are worked out without the methods (zephel_intOp).
static inline bool intOp(int op, const UCell* a1, UCell* res)
{
    return ur_is(a1, UT_INT) && ur_is(a1 + 1, UT_INT) &&
           zephel_intOp(op, ur_int(a1), ur_int(a1 + 1), res);
}

static int arith(UThread* ut, const UCell* a1, UCell* res, int intOpCode, int op)
{
    return intOp(intOpCode, a1, res) ? 1 : operate(ut, a1, res, op);
}

CFUNC(cfunc_add) { return arith(ut, a1, res, ZEPHEL_INT_ADD, UR_OP_ADD); }
CFUNC(cfunc_sub) { return arith(ut, a1, res, ZEPHEL_INT_SUB, UR_OP_SUB); }
CFUNC(cfunc_mul) { return arith(ut, a1, res, ZEPHEL_INT_MUL, UR_OP_MUL); }
CFUNC(cfunc_div) { return arith(ut, a1, res, ZEPHEL_INT_DIV, UR_OP_DIV); }
CFUNC(cfunc_mod) { return arith(ut, a1, res, ZEPHEL_INT_MOD, UR_OP_MOD); }
CFUNC(cfunc_and) { return arith(ut, a1, res, ZEPHEL_INT_AND, UR_OP_AND); }
CFUNC(cfunc_or)  { return arith(ut, a1, res, ZEPHEL_INT_OR, UR_OP_OR); }
CFUNC(cfunc_xor) { return arith(ut, a1, res, ZEPHEL_INT_XOR, UR_OP_XOR); }

//----------------------------------------------------------------------------
// Comparisons

static int setLogic(UCell* res, bool value)
{
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = value ? 1 : 0;
    return 1;
}

static int compareOp(UThread* ut, const UCell* a1, UCell* res, int intOpCode)
{
    if (intOp(intOpCode, a1, res))
        return 1;
    switch (intOpCode) {
    case ZEPHEL_INT_EQ: return setLogic(res, ur_equal(ut, a1, a1 + 1));
    case ZEPHEL_INT_NE: return setLogic(res, !ur_equal(ut, a1, a1 + 1));
    case ZEPHEL_INT_GT: return setLogic(res, ur_compare(ut, a1, a1 + 1) > 0);
    case ZEPHEL_INT_LT: return setLogic(res, ur_compare(ut, a1, a1 + 1) < 0);
    case ZEPHEL_INT_GE: return setLogic(res, ur_compare(ut, a1, a1 + 1) >= 0);
    default:            return setLogic(res, ur_compare(ut, a1, a1 + 1) <= 0);
    }
}

CFUNC(cfunc_sameQ)  { return setLogic(res, ur_same(ut, a1, a1 + 1)); }
CFUNC(cfunc_equalQ) { return compareOp(ut, a1, res, ZEPHEL_INT_EQ); }
CFUNC(cfunc_neQ)    { return compareOp(ut, a1, res, ZEPHEL_INT_NE); }
CFUNC(cfunc_gtQ)    { return compareOp(ut, a1, res, ZEPHEL_INT_GT); }
CFUNC(cfunc_ltQ)    { return compareOp(ut, a1, res, ZEPHEL_INT_LT); }
CFUNC(cfunc_geQ)    { return compareOp(ut, a1, res, ZEPHEL_INT_GE); }
CFUNC(cfunc_leQ)    { return compareOp(ut, a1, res, ZEPHEL_INT_LE); }

CFUNC(cfunc_zeroQ)
{
    switch (ur_type(a1)) {
    case UT_CHAR:
    case UT_INT:
        return setLogic(res, ur_int(a1) == 0);
    case UT_DOUBLE:
        return setLogic(res, ur_double(a1) == 0.0);
    default:
        return setLogic(res, false);
    }
}

// minimum a b: b wins a tie.
CFUNC(cfunc_minimum)
{
    *res = (ur_compare(ut, a1, a1 + 1) < 0) ? a1[0] : a1[1];
    return 1;
}

// maximum a b: b wins a tie.
CFUNC(cfunc_maximum)
{
    *res = (ur_compare(ut, a1, a1 + 1) > 0) ? a1[0] : a1[1];
    return 1;
}

CFUNC(cfunc_not)
{
    return setLogic(res, !ur_true(a1));
}

//----------------------------------------------------------------------------
// Sign and bit operations

static const uint64_t signBit = 0x8000000000000000ull;

// A double with its sign bit cleared (clear) or flipped.
static double withSign(double d, bool clear)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    bits = clear ? (bits & ~signBit) : (bits ^ signBit);
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

static float flipSign(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    bits ^= 0x80000000u;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

CFUNC(cfunc_abs)
{
    *res = *a1;
    switch (ur_type(a1)) {
    case UT_INT:
        // The most negative value has no positive counterpart: unchanged.
        if (ur_int(a1) < 0 && ur_int(a1) != INT64_MIN)
            ur_int(res) = -ur_int(a1);
        return 1;
    case UT_DOUBLE:
    case UT_TIME:
        ur_double(res) = withSign(ur_double(a1), true);
        return 1;
    default:
        return zephel_badArg(ut, ur_type(a1), 0);
    }
}

// Inverts every byte of a binary or bitset slice in place.
static int complementBytes(UThread* ut, const UCell* a1, UCell* res)
{
    UBinarySlice bs;
    if (!ur_binSliceM(ut, &bs, a1))
        return 0;
    for (uint8_t* p = bs.it; p != bs.end; ++p)
        *p = (uint8_t) ~*p;
    *res = *a1;
    return 1;
}

CFUNC(cfunc_complement)
{
    switch (ur_type(a1)) {
    case UT_CHAR:
    case UT_INT:
        *res = *a1;
        ur_int(res) = ~ur_int(a1);
        return 1;
    case UT_LOGIC:
        return setLogic(res, !ur_logic(a1));
    case UT_BINARY:
    case UT_BITSET:
        return complementBytes(ut, a1, res);
    default:
        return zephel_badArg(ut, ur_type(a1), 0);
    }
}

CFUNC(cfunc_negate)
{
    *res = *a1;
    switch (ur_type(a1)) {
    case UT_INT:
        // Two's complement; the most negative value stays as it is.
        ur_int(res) = (int64_t) (0 - (uint64_t) ur_int(a1));
        return 1;
    case UT_DOUBLE:
    case UT_TIME:
        ur_double(res) = withSign(ur_double(a1), false);
        return 1;
    case UT_COORD:
        for (int i = 0; i < res->coord.len && i < UR_COORD_MAX; ++i)
            res->coord.n[i] = (int16_t) (uint16_t) (0u - (uint16_t) res->coord.n[i]);
        return 1;
    case UT_VEC3:
        for (float& f : res->vec3.xyz)
            f = flipSign(f);
        return 1;
    case UT_BITSET:
        return complementBytes(ut, a1, res);
    default:
        return zephel_badArg(ut, ur_type(a1), 0);
    }
}

//----------------------------------------------------------------------------
// Mathematical functions (the argument programs admit int! and double!;
// atan also coord! and vec3!)

static double number(const UCell* c)
{
    return ur_is(c, UT_INT) ? (double) ur_int(c) : ur_double(c);
}

static int setDouble(UCell* res, double d)
{
    ur_setId(res, UT_DOUBLE);
    ur_double(res) = d;
    return 1;
}

CFUNC(cfunc_sqrt) { return setDouble(res, std::sqrt(number(a1))); }
CFUNC(cfunc_cos)  { return setDouble(res, std::cos(number(a1))); }
CFUNC(cfunc_sin)  { return setDouble(res, std::sin(number(a1))); }

// An element of a coord!; slots past its count hold no value: 0.
static double coordElem(const UCell* c, int i)
{
    return (i < c->coord.len) ? (double) c->coord.n[i] : 0.0;
}

CFUNC(cfunc_atan)
{
    switch (ur_type(a1)) {
    case UT_COORD:
        return setDouble(res, std::atan2(coordElem(a1, 1), coordElem(a1, 0)));
    case UT_VEC3:
        return setDouble(res, std::atan2((double) a1->vec3.xyz[1],
                                         (double) a1->vec3.xyz[0]));
    default:
        return setDouble(res, std::atan(number(a1)));
    }
}

// coord!: up to six signed 16-bit integers held in one cell.  Arithmetic is
// done per element and wraps modulo 2^16.

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"

// The low 16 bits of an integer as a signed element.
static inline int16_t low16(int64_t n)
{
    // Going through uint16_t drops the high bits first, so out-of-range values wrap: 40000 becomes
    // -25536 and 65536 becomes 0.
    return (int16_t) (uint16_t) n;
}

static inline int16_t realToElement(double d)
{
    // The fraction goes toward zero before the wrap: -2.9 gives -2, and 70000.5 gives 70000, which
    // wraps to 4464. NaN gives 0.
    return low16(ur_truncToInt64(d));
}

// The element count, never beyond the six slots (a cell read from outside
// data may claim more).
static inline int coordLen(const UCell* c)
{
    return (c->coord.len > UR_COORD_MAX) ? UR_COORD_MAX : c->coord.len;
}

static void setCoordLen(UCell* c, int len)
{
    ur_setId(c, UT_COORD);
    c->coord.len = (uint16_t) len;
}

//----------------------------------------------------------------------------
// Make

// Adds the elements a block cell gives; returns 1 to go on, 0 when the cell
// ends the collection, -1 after throwing.
static int collectCell(UThread* ut, const UCell* cell, int16_t* out, int* len)
{
    // A word stands for its value, looked up one level only: if that value is itself a word, it
    // reaches the default case and ends the collection.
    if (ur_is(cell, UT_WORD)) {
        cell = ur_wordCell(ut, cell);
        if (!cell)
            return -1;
    }
    switch (ur_type(cell)) {
    case UT_INT:
        // No bounds check is needed here, because the caller's loop runs only while len is below
        // UR_COORD_MAX.
        out[(*len)++] = low16(ur_int(cell));
        return 1;
    case UT_DOUBLE:
        out[(*len)++] = realToElement(ur_double(cell));
        return 1;
    case UT_COORD:
        // A nested coord! can add several elements, so it needs its own limit: with four already
        // collected, only two of its elements are taken.
        for (int i = 0; i < coordLen(cell) && *len < UR_COORD_MAX; ++i)
            out[(*len)++] = cell->coord.n[i];
        return 1;
    default:
        return 0;
    }
}

static int coordFromBlock(UThread* ut, const UCell* from, UCell* res)
{
    // Elements gather here and res is written only after the loop, so a word that throws leaves
    // res as it was. Slots not filled stay 0.
    int16_t n[UR_COORD_MAX] = { 0, 0, 0, 0, 0, 0 };
    int len = 0;
    UBlockIt bi;
    ur_blockIt(ut, &bi, from);
    for (; bi.it != bi.end && len < UR_COORD_MAX; ++bi.it) {
        int ok = collectCell(ut, bi.it, n, &len);
        if (ok < 0)
            return 0;
        if (!ok)
            break;
    }
    // A coord! made here has at least two elements: [5] gives 5,0 and an empty block gives 0,0.
    setCoordLen(res, (len < 2) ? 2 : len);
    for (int i = 0; i < UR_COORD_MAX; ++i)
        res->coord.n[i] = n[i];
    return 1;
}

int coord_make(UThread* ut, const UCell* from, UCell* res)
{
    switch (ur_type(from)) {
    case UT_COORD:
        *res = *from;
        return 1;
    case UT_VEC3: {
        // All three floats are read before res is written, so res may be the same cell as from.
        int16_t n[3];
        for (int i = 0; i < 3; ++i)
            n[i] = realToElement(from->vec3.xyz[i]);
        setCoordLen(res, 3);
        for (int i = 0; i < 3; ++i)
            res->coord.n[i] = n[i];
        return 1;
    }
    case UT_BLOCK:
        return coordFromBlock(ut, from, res);
    default:
        return ur_error(ut, UR_ERR_DATATYPE,
                        "make coord! expected block!/coord!/vec3!");
    }
}

//----------------------------------------------------------------------------
// Operate

// One element operation in 32 bits, where no 16-bit operands overflow;
// the caller keeps the low 16 bits.
static int32_t elementOperate(int32_t x, int32_t y, int op)
{
    switch (op) {
    case UR_OP_ADD: return x + y;
    case UR_OP_SUB: return x - y;
    case UR_OP_MUL: return x * y;
    // Division truncates toward zero, so -7 / 2 is -3 and -7 % 2 is -1. The quotient -32768 / -1
    // is 32768, which fits here and wraps back to -32768 in the caller.
    case UR_OP_DIV: return x / y;
    case UR_OP_MOD: return x % y;
    case UR_OP_AND: return x & y;
    case UR_OP_OR:  return x | y;
    default:        return x ^ y;
    }
}

int coord_operate(UThread* ut, const UCell* a, const UCell* b, UCell* res, int op)
{
    // The coord! must be the left operand; an int! on the left throws even when the right one is a
    // coord!.
    if (!ur_is(a, UT_COORD) || !(ur_is(b, UT_INT) || ur_is(b, UT_COORD)))
        return ur_error(ut, UR_ERR_DATATYPE, "coord! operator exepected coord!");
    if (op < UR_OP_ADD || op > UR_OP_XOR)
        return unset_operate(ut, a, b, res, op);

    int lenA = coordLen(a);
    int16_t y[UR_COORD_MAX];
    int lenB;
    if (ur_is(b, UT_INT)) {
        lenB = lenA;
        // The int! is cut to 16 bits before it is spread over the slots, so 65536 acts as 0 and
        // dividing by it throws.
        for (int i = 0; i < UR_COORD_MAX; ++i)
            y[i] = low16(ur_int(b));
    } else {
        lenB = coordLen(b);
        for (int i = 0; i < UR_COORD_MAX; ++i)
            y[i] = b->coord.n[i];
    }

    // The result is built apart from res, so res may be one of the operands, and a divide by zero
    // partway leaves it unchanged.
    UCell r;
    bool bLonger = lenB > lenA;
    int common = bLonger ? lenA : lenB;
    int len = bLonger ? lenB : lenA;
    for (int i = 0; i < len; ++i) {
        // Past the shorter operand the longer one's elements pass through unchanged, whatever the
        // operator and side: 10,20,30 - 1,2 gives 9,18,30, and 1,2 - 10,20,30 gives -9,-18,30.
        if (i >= common) {
            r.coord.n[i] = bLonger ? y[i] : a->coord.n[i];
            continue;
        }
        if (y[i] == 0 && (op == UR_OP_DIV || op == UR_OP_MOD))
            return ur_error(ut, UR_ERR_SCRIPT, "coord! divide by zero");
        r.coord.n[i] = low16(elementOperate(a->coord.n[i], y[i], op));
    }
    for (int i = len; i < UR_COORD_MAX; ++i)
        r.coord.n[i] = 0;
    setCoordLen(&r, len);
    *res = r;
    return 1;
}

//----------------------------------------------------------------------------
// Compare

static int sameElements(const UCell* a, const UCell* b)
{
    // Length counts as part of the value, so 1,2 and 1,2,0 are not equal.
    if (a->coord.len != b->coord.len)
        return 0;
    for (int i = 0; i < coordLen(a); ++i)
        if (a->coord.n[i] != b->coord.n[i])
            return 0;
    return 1;
}

int coord_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    if (!ur_is(a, UT_COORD) || !ur_is(b, UT_COORD))
        return 0;
    // The meaning of the result depends on the test: equality tests give 1 for a match and 0
    // otherwise, order tests give 1, 0 or -1.
    switch (test) {
    case UR_COMPARE_SAME:
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        return sameElements(a, b);
    case UR_COMPARE_ORDER:
    case UR_COMPARE_ORDER_CASE: {
        // Order looks only at the elements both have, so 1,2 and 1,2,3 order as 0 although they
        // are not equal.
        int len = (coordLen(a) < coordLen(b)) ? coordLen(a) : coordLen(b);
        for (int i = 0; i < len; ++i) {
            if (a->coord.n[i] != b->coord.n[i])
                return (a->coord.n[i] > b->coord.n[i]) ? 1 : -1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

//----------------------------------------------------------------------------
// Select, pick, poke and slice

const UCell* coord_select(UThread* ut, const UCell* coord, const UCell* sel, UCell* tmp)
{
    if (!ur_is(sel, UT_INT)) {
        ur_error(ut, UR_ERR_SCRIPT, "coord select expected int!");
        return nullptr;
    }
    // The selector counts from 1; its low 32 bits are taken.
    int64_t index = (int64_t) (int32_t) (uint32_t) ur_int(sel) - 1;
    // The range is tested in 64 bits before narrowing to int. Selector 0 becomes -1, which
    // coord_pick turns into none!, as it does an index past the element count.
    coord_pick(coord, (index < 0 || index >= UR_COORD_MAX) ? -1 : (int) index, tmp);
    return tmp;
}

void coord_pick(const UCell* coord, int index, UCell* res)
{
    if (index < 0 || index >= coordLen(coord)) {
        ur_setId(res, UT_NONE);
        return;
    }
    // The element is read before res changes type, so res may be the coord! cell itself.
    int16_t n = coord->coord.n[index];
    ur_setId(res, UT_INT);
    ur_int(res) = n;
}

int coord_poke(UThread* ut, UCell* coord, int index, const UCell* val)
{
    // Poking never lengthens a coord!: unused slots count as out of range.
    if (index < 0 || index >= coordLen(coord))
        return ur_error(ut, UR_ERR_SCRIPT, "poke coord! index out of range");
    if (!ur_is(val, UT_CHAR) && !ur_is(val, UT_INT))
        return ur_error(ut, UR_ERR_DATATYPE, "poke coord! expected char!/int!");
    coord->coord.n[index] = low16(ur_int(val));
    return 1;
}

void coord_slice(const UCell* coord, int start, int length, UCell* res)
{
    int count = coordLen(coord);
    // At least two elements must remain from start: with three elements, start 1 is accepted and
    // start 2 gives none!.
    if (start < 0 || start > count - 2) {
        ur_setId(res, UT_NONE);
        return;
    }
    // The limit is the slot count, not the source's count, so a slice can be padded: 1,2,3 from
    // start 1 with length 4 gives 2,3,0,0.
    if (length > UR_COORD_MAX - start)
        length = UR_COORD_MAX - start;
    // Raising the length to 2 cannot pass the last slot, since start is at most count - 2.
    int len = (length < 2) ? 2 : length;
    // Elements past the source's count have no value of their own: 0.
    int16_t n[UR_COORD_MAX] = { 0, 0, 0, 0, 0, 0 };
    for (int i = 0; i < len && start + i < count; ++i)
        n[i] = coord->coord.n[start + i];
    setCoordLen(res, len);
    for (int i = 0; i < UR_COORD_MAX; ++i)
        res->coord.n[i] = n[i];
}

//----------------------------------------------------------------------------
// Text form

void coord_toString(UThread*, const UCell* coord, UDataBuffer* str, int)
{
    for (int i = 0; i < coordLen(coord); ++i) {
        if (i)
            ur_strAppendChar(str, ',');
        ur_strAppendInt(str, coord->coord.n[i]);
    }
}

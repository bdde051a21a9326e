// Series position natives: reading elements, moving positions, picking and
// poking.  New positions are changed copies of the series cell; elements
// are read and written through the datatypes' pick and poke methods.
//
// Positions are computed in 64 bits: an index and an offset near the ends
// of the 32-bit range must not wrap into the series.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_hashmap.h"

static int setLogic(UCell* res, bool value)
{
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = value ? 1 : 0;
    return 1;
}

static int setInt(UCell* res, int64_t n)
{
    ur_setId(res, UT_INT);
    ur_int(res) = n;
    return 1;
}

static inline bool isSeries(const UCell* c)
{
    return ur_isSeriesType(ur_type(c));
}

// The slice end of a series cell: min(end, used), or used when end is -1.
static inline UIndex sliceEnd(UThread* ut, const UCell* c)
{
    return zephel_seriesEnd(ut, c);
}

// The element at absolute index n of a series (none! outside its buffer).
static void pickAt(UThread* ut, const UCell* ser, int64_t n, UCell* res)
{
    // The range is tested before the cast, since 4294967296 would otherwise become index 0. This
    // guards only the cast; the end of the buffer is left to the pick method.
    if (n < 0 || n > INT32_MAX) {
        ur_setId(res, UT_NONE);
        return;
    }
    const UDataBuffer* buf = ur_bufferSeries(ut, ser);
    ur_seriesMethods(ut, ur_type(ser))->pick(buf, (UIndex) n, res);
}

// Element n (from 0) of a coord! or vec3!.
static void pickElem(const UCell* c, int64_t n, UCell* res)
{
    // An index that is out of range becomes -1 rather than being narrowed to an int that might
    // name a real element.
    int i = (n < 0 || n > UR_COORD_MAX) ? -1 : (int) n;
    if (ur_is(c, UT_COORD))
        coord_pick(c, i, res);
    else
        vec3_pick(c, i, res);
}

//----------------------------------------------------------------------------
// first, second, third, last

static int pickNth(UThread* ut, const UCell* ser, int n, UCell* res)
{
    // Working from a copy keeps the source readable even if res is the same cell. For a series n
    // counts from its position, not its head: at position 4, second picks index 5.
    UCell s = *ser;
    if (isSeries(&s))
        pickAt(ut, &s, (int64_t) s.series.it + n, res);
    else if (ur_is(&s, UT_COORD) || ur_is(&s, UT_VEC3))
        pickElem(&s, n, res);
    else
        return zephel_badArg(ut, ur_type(&s), 0);
    return 1;
}

CFUNC(cfunc_first)
{
    return pickNth(ut, a1, 0, res);
}

// second ser 1, third ser 2
CFUNC(cfunc_second)
{
    // The number of the element comes from the second argument as an offset from 0, which lets one
    // native serve both words.
    return pickNth(ut, a1, (int) ur_int(a1 + 1), res);
}

CFUNC(cfunc_last)
{
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    USeriesSlice si;
    ur_seriesSlice(ut, &si, a1);
    // Unlike first, this respects the end of the slice: a slice from 2 to 5 gives index 4, and an
    // empty one gives none!.
    if (si.it >= si.end) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    UCell s = *a1;
    pickAt(ut, &s, si.end - 1, res);
    return 1;
}

//----------------------------------------------------------------------------
// ++ and --

static int step(UThread* ut, const UCell* a1, UCell* res, int dir)
{
    if (!ur_is(a1, UT_WORD))
        return zephel_badArg(ut, ur_type(a1), 0);
    // This is the cell the word refers to, so the change below is seen by later uses of the word.
    // It is copied to res before the change, which makes the result the old value.
    UCell* val = ur_wordCellM(ut, a1);
    if (!val)
        return 0;
    *res = *val;
    int t = ur_type(val);
    if (ur_isSeriesType(t)) {
        UIndex it = val->series.it;
        // The position stops at the end of the slice going up and at 0 going down; a step beyond
        // leaves it where it is, without an error.
        if (dir > 0 ? it < sliceEnd(ut, val) : it > 0)
            val->series.it = it + dir;
    } else if (t == UT_INT) {
        // Added as unsigned because signed overflow is undefined. A dir of -1 becomes 2^64 - 1,
        // and adding that subtracts one; the largest integer wraps to the smallest.
        ur_int(val) = (int64_t) ((uint64_t) ur_int(val) + (uint64_t) (int64_t) dir);
    } else if (t == UT_DOUBLE) {
        ur_double(val) += dir;
    } else {
        return zephel_badArg(ut, UT_WORD, 0);
    }
    return 1;
}

CFUNC(cfunc_2plus)  { return step(ut, a1, res, 1); }
CFUNC(cfunc_2minus) { return step(ut, a1, res, -1); }

//----------------------------------------------------------------------------
// prev, next, head, tail

CFUNC(cfunc_prev)
{
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    *res = *a1;
    // At the head the result is the same position, not an error.
    if (res->series.it > 0)
        --res->series.it;
    return 1;
}

CFUNC(cfunc_next)
{
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    *res = *a1;
    // The limit is the end of the slice, so next can reach the tail but not pass it, even when the
    // buffer goes on.
    if (res->series.it < sliceEnd(ut, a1))
        ++res->series.it;
    return 1;
}

// head, tail and skip of a port: the device's seek (mode 0 from the start,
// 1 from the end, 2 from the current position).
static int seekPort(UThread* ut, const UCell* portC, const UCell* n, int mode,
                    UCell* res)
{
    UCell port = *portC;
    UDataBuffer* buf = ur_bufferSeries(ut, &port);
    const UDeviceOps* dev = zephel_portDevice(buf);
    if (!dev)
        return ur_error(ut, UR_ERR_SCRIPT, "port is closed");
    // seek takes a cell it may change, so it gets a copy and the argument of the caller stays as
    // it was.
    UCell pos = *n;
    // res receives the port whether or not the seek worked; ok alone tells the caller if an error
    // was thrown.
    int ok = dev->seek(ut, buf, &pos, mode);
    *res = port;
    return ok;
}

CFUNC(cfunc_head)
{
    if (ur_is(a1, UT_PORT)) {
        UCell zero;
        ur_setId(&zero, UT_INT);
        ur_int(&zero) = 0;
        return seekPort(ut, a1, &zero, 0, res);
    }
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    *res = *a1;
    res->series.it = 0;
    return 1;
}

CFUNC(cfunc_tail)
{
    if (ur_is(a1, UT_PORT)) {
        UCell zero;
        ur_setId(&zero, UT_INT);
        ur_int(&zero) = 0;
        // An offset of 0 in mode 1 is the very end of what the device holds.
        return seekPort(ut, a1, &zero, 1, res);
    }
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    *res = *a1;
    res->series.it = sliceEnd(ut, a1);
    return 1;
}

//----------------------------------------------------------------------------
// pick and poke

// The offset an index argument n selects from a position, for pick (0
// gives none!, reported as false) and poke (0 throws).
static bool indexOffset(UThread* ut, const UCell* ser, const UCell* n,
                        bool forPoke, int64_t* offset, int* ok)
{
    *ok = 1;
    // A true result means *offset is set. After false, *ok decides: 1 means there is no such
    // element, 0 means an error was thrown.
    switch (ur_type(n)) {
    case UT_INT: {
        int64_t i = ur_int(n);
        // Indexes count from 1 at the position and skip 0: 1 gives offset 0, 3 gives 2, and -1
        // gives -1, the element just before the position.
        if (i == 0) {
            if (forPoke)
                *ok = ur_error(ut, UR_ERR_SCRIPT, "poke position out of range");
            return false;
        }
        *offset = (i > 0) ? i - 1 : i;
        return true;
    }
    // True selects the first element and false the second, which lets a condition choose between
    // two values.
    case UT_LOGIC:
        *offset = ur_logic(n) ? 0 : 1;
        return true;
    case UT_CHAR:
        // For a bitset! the character code is itself the offset, with no 1 taken off: the letter A
        // selects bit 65.
        if (ur_is(ser, UT_BITSET)) {
            *offset = ur_char(n);
            return true;
        }
        break;
    default:
        break;
    }
    *ok = zephel_badArg(ut, ur_type(n), 1);
    return false;
}

static bool pickable(const UCell* c)
{
    return isSeries(c) || ur_is(c, UT_COORD) || ur_is(c, UT_VEC3);
}

// pick ser n
CFUNC(cfunc_pick)
{
    // A hash-map! is looked up by key, so its second argument must not go through the index rules
    // below.
    if (ur_is(a1, UT_HASHMAP))
        return hashmap_pick(ut, a1, a1 + 1, res);
    UCell ser = a1[0];
    UCell n = a1[1];
    if (!pickable(&ser))
        return zephel_badArg(ut, ur_type(&ser), 0);
    int64_t offset;
    int ok;
    // res is set to none! in both cases, and ok tells a zero index from a thrown error.
    if (!indexOffset(ut, &ser, &n, false, &offset, &ok)) {
        ur_setId(res, UT_NONE);
        return ok;
    }
    if (isSeries(&ser))
        pickAt(ut, &ser, (int64_t) ser.series.it + offset, res);
    else
        pickElem(&ser, offset, res);
    return 1;
}

// poke of a series, coord! or vec3!: kept apart from the hash-map! case,
// which then needs no frame of its own.
static __attribute__((noinline)) int pokeElement(UThread* ut, UCell* a1, UCell* res)
{
    // All three arguments are copied first, so that writing res cannot change one that is still
    // needed.
    UCell ser = a1[0];
    UCell n = a1[1];
    UCell val = a1[2];
    if (!pickable(&ser))
        return zephel_badArg(ut, ur_type(&ser), 0);
    int64_t offset;
    int ok;
    if (!indexOffset(ut, &ser, &n, true, &offset, &ok))
        return ok;
    *res = ser;
    // A coord! or vec3! holds its elements in the cell, so the poke changes the copy in res and
    // not the argument. A series poke changes the buffer, which other cells may share.
    if (ur_is(&ser, UT_COORD) || ur_is(&ser, UT_VEC3)) {
        int i = (offset < 0 || offset > UR_COORD_MAX) ? -1 : (int) offset;
        return ur_is(&ser, UT_COORD) ? coord_poke(ut, res, i, &val)
                                     : vec3_poke(ut, res, i, &val);
    }
    UDataBuffer* buf = ur_bufferSeriesM(ut, &ser);
    if (!buf)
        return 0;
    int64_t i = (int64_t) ser.series.it + offset;
    // An index outside the 32-bit range is passed over without an error, and res is still the
    // series.
    if (i >= 0 && i <= INT32_MAX)
        ur_seriesMethods(ut, ur_type(&ser))->poke(buf, (UIndex) i, &val);
    return 1;
}

// poke ser n val
CFUNC(cfunc_poke)
{
    if (!ur_is(a1, UT_HASHMAP))
        return pokeElement(ut, a1, res);
    return hashmap_poke(ut, a1, res);
}

// pop ser
CFUNC(cfunc_pop)
{
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    USeriesSlice si;
    // Asks for a slice that may be modified, since an element will be removed; a failure ends the
    // native before anything has changed.
    if (!ur_seriesSliceM(ut, &si, a1))
        return 0;
    if (si.it >= si.end) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    const USeriesTypeMethods* dt = ur_seriesMethods(ut, ur_type(a1));
    // Narrows the slice to its last element, so 2 to 5 becomes 4 to 5. The element must be picked
    // before the removal, which takes it out of the buffer.
    si.it = si.end - 1;
    dt->pick(si.buf, si.it, res);
    dt->remove(ut, &si, 0);
    return 1;
}

//----------------------------------------------------------------------------
// skip and slice

// skip ser n /wrap
CFUNC(cfunc_skip)
{
    if (ur_is(a1, UT_PORT))
        return seekPort(ut, a1, a1 + 1, 2, res);
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    int64_t n;
    if (ur_is(a1 + 1, UT_INT))
        n = (int32_t) ur_int(a1 + 1);
    else if (ur_is(a1 + 1, UT_LOGIC))
        n = ur_logic(a1 + 1) ? 1 : 0;
    else
        return zephel_badArg(ut, ur_type(a1 + 1), 1);
    *res = *a1;
    // A skip of 0 keeps the position exactly, without clamping or wrapping it.
    if (n == 0)
        return 1;
    bool wrap = CFUNC_OPTIONS & 1;
    int64_t len = sliceEnd(ut, a1);
    int64_t p = (int64_t) a1->series.it + n;
    // Wrapping runs over 0 to len - 1, counted from the head. With len 5, position 1 and n -3, p
    // is -2; the remainder keeps the minus sign, so len is added to give 3. The test of len avoids
    // a division by zero for an empty series.
    if (wrap && len > 0) {
        p %= len;
        if (p < 0)
            p += len;
    } else if (p < 0) {
        p = 0;
    } else if (p > len) {
        p = len;
    }
    res->series.it = (UIndex) p;
    return 1;
}

// The end a count k sets for a slice from index i (see slice).
static UIndex countEnd(UThread* ut, const UCell* ser, UIndex i, int32_t k)
{
    UIndex used = ur_bufferSeries(ut, ser)->used;
    // A count from 0 up is measured from i: index 2 and count 3 end at 5. An end beyond the used
    // count becomes -1, an open end, so such a slice also covers elements appended later.
    if (k >= 0) {
        int64_t end = (int64_t) i + k;
        return (end > used) ? -1 : (UIndex) end;
    }
    // A negative count moves the present end back: an end of 10 and -3 give 7. It never goes below
    // i, so the smallest result is an empty slice.
    int64_t old = (ser->series.end < 0) ? used : ser->series.end;
    int64_t end = old + k;
    return (end < i) ? i : (UIndex) end;
}

static int sliceSeries(UThread* ut, const UCell* ser, const UCell* n, UCell* res)
{
    *res = *ser;
    UIndex i = ser->series.it;
    switch (ur_type(n)) {
    // none! removes the slice altogether: back to the head, with an open end.
    case UT_NONE:
        res->series.it = 0;
        res->series.end = -1;
        return 1;
    case UT_INT:
        res->series.end = countEnd(ut, ser, i, (int32_t) ur_int(n));
        return 1;
    case UT_COORD: {
        // The first number moves the start relative to the position and the second is the count.
        // At position 3, the coord 2,4 gives start 5 and end 9, if the buffer is that long.
        int64_t start = (int64_t) i + n->coord.n[0];
        if (start < 0)
            start = 0;
        else if (start > INT32_MAX)
            start = INT32_MAX;
        res->series.it = (UIndex) start;
        int32_t k = (n->coord.len > 1) ? n->coord.n[1] : 0;
        // res is passed here because it has the new start but still the old end, which a negative
        // count is measured from.
        res->series.end = countEnd(ut, res, res->series.it, k);
        return 1;
    }
    default:
        // Another series of the same type marks the end by its position. One that lies before the
        // start gives an empty slice.
        if (ur_type(n) != ur_type(ser))
            return zephel_badArg(ut, ur_type(n), 1);
        res->series.end = (n->series.it < i) ? i : n->series.it;
        return 1;
    }
}

static int sliceCoord(UThread* ut, const UCell* c, const UCell* n, UCell* res)
{
    switch (ur_type(n)) {
    case UT_NONE:
        *res = *c;
        return 1;
    case UT_INT: {
        int64_t k = (int32_t) ur_int(n);
        // A negative count leaves elements off the end: -1 on a coord of length 4 keeps 3.
        if (k < 0)
            k += c->coord.len;
        coord_slice(c, 0, (int) k, res);
        return 1;
    }
    case UT_COORD:
        coord_slice(c, n->coord.n[0], n->coord.n[1], res);
        return 1;
    default:
        return zephel_badArg(ut, ur_type(n), 1);
    }
}

// slice ser n
CFUNC(cfunc_slice)
{
    UCell ser = a1[0];
    UCell n = a1[1];
    if (isSeries(&ser))
        return sliceSeries(ut, &ser, &n, res);
    if (ur_is(&ser, UT_COORD))
        return sliceCoord(ut, &ser, &n, res);
    return zephel_badArg(ut, ur_type(&ser), 0);
}

//----------------------------------------------------------------------------
// empty?, head?, size?, index?

CFUNC(cfunc_emptyQ)
{
    // none! counts as empty, so the result of a failed search or pick can be tested directly.
    if (ur_is(a1, UT_NONE))
        return setLogic(res, true);
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    USeriesSlice si;
    ur_seriesSlice(ut, &si, a1);
    // Empty is judged from the position on, so a series at its tail is empty even if its buffer
    // holds elements.
    return setLogic(res, si.it >= si.end);
}

CFUNC(cfunc_headQ)
{
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    return setLogic(res, a1->series.it <= 0);
}

CFUNC(cfunc_sizeQ)
{
    if (ur_is(a1, UT_COORD))
        return setInt(res, a1->coord.len);
    if (!isSeries(a1))
        return zephel_badArg(ut, ur_type(a1), 0);
    USeriesSlice si;
    ur_seriesSlice(ut, &si, a1);
    // Counts from the position to the end of the slice, not the whole buffer: 2 to 5 gives 3.
    return setInt(res, si.end - si.it);
}

CFUNC(cfunc_indexQ)
{
    int t = ur_type(a1);
    // Positions are shown from 1, so the head gives 1. The cast comes first so that adding 1
    // cannot overflow 32 bits.
    if (ur_isSeriesType(t))
        return setInt(res, (int64_t) a1->series.it + 1);
    if (ur_isWordType(t))
        return setInt(res, ur_atom(a1));
    // Joins two 32-bit halves, with mask1 on top. mask1 has to be widened before the shift,
    // because shifting a 32-bit value by 32 is undefined.
    if (t == UT_DATATYPE)
        return setInt(res, (int64_t) ((uint64_t) a1->datatype.mask1 << 32 |
                                      a1->datatype.mask0));
    return zephel_badArg(ut, t, 0);
}

// Series change natives: copy, reserve, select, append, appair, insert,
// change, remove, reverse, find, clear, split, swap, terminate, free and
// collect.
//
// The natives check their arguments and take the series for change; what
// each operation does to each datatype is the datatype's series method.
// A buffer record is fetched again by id before each method call of a
// repeated operation.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_hashmap.h"
#include "script/core/ur_string.h"

#include <climits>
#include <cstring>

static inline const USeriesTypeMethods* seriesMethods(UThread* ut, int type)
{
    return ur_seriesMethods(ut, type);
}

static inline void setNone(UCell* res)
{
    ur_setId(res, UT_NONE);
}

// Argument 1 of most of these natives must be a series.
static inline int needSeries(UThread* ut, const UCell* ser)
{
    return ur_isSeriesType(ur_type(ser)) ? 1 : zephel_badArg(ut, ur_type(ser), 0);
}

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

// An int! taken as an element count, kept within 32 bits.
static int32_t clampCount(int64_t n)
{
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return (int32_t) n;
}

// The /part argument of insert, change and find: an int! itself, or the
// distance from pos to a series' index.  0 after throwing msg.
static int partArg(UThread* ut, const UCell* n, UIndex pos, const char* msg,
                   int32_t* part)
{
    if (ur_is(n, UT_INT)) {
        *part = clampCount(ur_int(n));
        return 1;
    }
    if (ur_isSeriesType(ur_type(n))) {
        *part = clampCount((int64_t) n->series.it - pos);
        return 1;
    }
    return ur_error(ut, UR_ERR_DATATYPE, "%s", msg);
}

//----------------------------------------------------------------------------
// copy, reserve

// copy val /deep
CFUNC(cfunc_copy)
{
    UCell val = *a1;
    if ((CFUNC_OPTIONS & 1) && ur_isBlockType(ur_type(&val))) {
        UIndex n = ur_blkClone(ut, val.series.buf);
        if (n < 0)
            return 0;
        *res = val;
        res->series.buf = n;
        return 1;
    }
    // The copy methods report failure only through cell 0 (or the
    // allocator's flag), so cell 0 is cleared first to see a new error.
    UCell* thrown = ut->stack.ptr.cell;
    ur_setId(thrown, UT_UNSET);
    ut->types[ur_type(&val)]->copy(ut, &val, res);
    if (ur_is(thrown, UT_ERROR))
        return 0;
    return ur_checkMemory(ut);
}

// reserve ser size int!
CFUNC(cfunc_reserve)
{
    int type = ur_type(a1);
    if (!ur_isSeriesType(type))
        return ur_error(ut, UR_ERR_DATATYPE, "reserve expected series");
    UDataBuffer* buf = ur_bufferSeriesM(ut, a1);
    if (!buf)
        return 0;
    int64_t n = (int64_t) (int32_t) a1->series.it + (int32_t) ur_int(a1 + 1);
    if (n > INT32_MAX)
        return outOfMemory(ut);
    int ok = 1;
    switch (type) {
    case UT_BINARY:
    case UT_BITSET:
        ok = ur_binReserve(buf, (int32_t) n);
        break;
    case UT_STRING:
    case UT_FILE:
    case UT_VECTOR:
    case UT_BLOCK:
    case UT_PAREN:
        ok = ur_arrReserve(buf, (int32_t) n);
        break;
    default:
        break;      // the paths reserve nothing
    }
    if (!ok)
        return outOfMemory(ut);
    *res = *a1;
    return 1;
}

//----------------------------------------------------------------------------
// select, find

// select data val /last /case
CFUNC(cfunc_select)
{
    if (!needSeries(ut, a1))
        return 0;
    const USeriesTypeMethods* mt = seriesMethods(ut, ur_type(a1));
    USeriesSlice si;
    ur_seriesSlice(ut, &si, a1);
    UIndex i = mt->find(ut, &si, a1 + 1, CFUNC_OPTIONS & 3);
    if (i >= 0 && i + 1 < si.end)
        mt->pick(si.buf, i + 1, res);
    else
        setNone(res);
    return 1;
}

// find ser val /last /case /part n
CFUNC(cfunc_find)
{
    if (!needSeries(ut, a1))
        return 0;
    USeriesSlice si;
    ur_seriesSlice(ut, &si, a1);
    int opt = CFUNC_OPTIONS;
    if (opt & 4) {
        int32_t n = 0;
        if (!partArg(ut, CFUNC_OPT_ARG(2), si.it,
                     "find /part expected series or int!", &n))
            return 0;
        if (n <= 0) {
            setNone(res);
            return 1;
        }
        if ((int64_t) si.it + n < si.end)
            si.end = si.it + n;
    }
    UIndex i = seriesMethods(ut, ur_type(a1))->find(ut, &si, a1 + 1, opt);
    if (i < 0) {
        setNone(res);
        return 1;
    }
    *res = *a1;
    res->series.it = i;
    return 1;
}

//----------------------------------------------------------------------------
// append, appair, insert

// Appends val to a context: the word entry for val's name, added when
// absent, as a word bound to the context.
static int appendWord(UThread* ut, const UCell* ctxC, const UCell* val,
                      UCell* res)
{
    UDataBuffer* ctx = ur_bufferSeriesM(ut, ctxC);
    if (!ctx)
        return 0;
    if (!ur_isWordType(ur_type(val)))
        return zephel_badArg(ut, ur_type(val), 1);
    UAtom atom = ur_atom(val);
    int i = ur_ctxAddWordI(ctx, atom);
    if (i < 0)
        return outOfMemory(ut);
    UIndex ctxN = ctxC->series.buf;
    ur_setId(res, UT_WORD);
    res->word.binding = UR_BIND_THREAD;
    res->word._pad0 = 0;
    res->word.ctx = ctxN;
    res->word.index = (uint16_t) i;
    res->word.atom = atom;
    res->word.sel = 0;
    res->word._pad1 = 0;
    return 1;
}

// append ser val /block /repeat a int!
CFUNC(cfunc_append)
{
    UCell ser = *a1;
    int type = ur_type(&ser);
    if (type == UT_CONTEXT)
        return appendWord(ut, &ser, a1 + 1, res);
    if (!ur_isSeriesType(type))
        return zephel_badArg(ut, type, 0);
    if (!CFUNC_OPTIONS && !ur_isShared(ser.series.buf)) {
        // One value appended once: most appends.
        if (!seriesMethods(ut, type)->append(ut, ur_buffer(ser.series.buf), a1 + 1))
            return 0;
        *res = ser;
        return 1;
    }
    UDataBuffer* buf = ur_bufferSeriesM(ut, &ser);
    if (!buf)
        return 0;
    int64_t count = (CFUNC_OPTIONS & 2) ? ur_int(CFUNC_OPT_ARG(1)) : 1;
    bool asCell = (CFUNC_OPTIONS & 1) && type == UT_BLOCK;
    const USeriesTypeMethods* mt = seriesMethods(ut, type);
    for (int64_t k = 0; k < count; ++k) {
        buf = ur_bufferSeries(ut, &ser);
        if (asCell) {
            const UCell val = a1[1];    // a1[1] may lie in buf
            if (!ur_blkPush(buf, &val))
                return outOfMemory(ut);
        } else if (!mt->append(ut, buf, a1 + 1)) {
            return 0;
        }
    }
    *res = ser;
    return 1;
}

// appair ser a b
CFUNC(cfunc_appair)
{
    UCell ser = *a1;
    if (!needSeries(ut, &ser))
        return 0;
    UDataBuffer* buf = ur_bufferSeriesM(ut, &ser);
    if (!buf)
        return 0;
    const USeriesTypeMethods* mt = seriesMethods(ut, ur_type(&ser));
    if (!mt->append(ut, buf, a1 + 1) ||
        !mt->append(ut, ur_bufferSeries(ut, &ser), a1 + 2))
        return 0;
    *res = ser;
    return 1;
}

// insert ser val /block /part n /repeat a int!
CFUNC(cfunc_insert)
{
    UCell ser = *a1;
    int type = ur_type(&ser);
    if (!needSeries(ut, &ser))
        return 0;
    UDataBuffer* buf = ur_bufferSeriesM(ut, &ser);
    if (!buf)
        return 0;
    int opt = CFUNC_OPTIONS;
    int64_t count = (opt & 4) ? ur_int(CFUNC_OPT_ARG(2)) : 1;
    UIndex at = ser.series.it;
    if ((opt & 1) && type == UT_BLOCK) {
        for (int64_t k = 0; k < count; ++k) {
            const UCell val = a1[1];
            if (!ur_blkInsert(ur_bufferSeries(ut, &ser), at, &val, 1))
                return outOfMemory(ut);
        }
    } else {
        int32_t part = INT32_MAX;
        if ((opt & 2) && !partArg(ut, CFUNC_OPT_ARG(1), at,
                                  "insert /part expected series or int!", &part))
            return 0;
        if (part > 0) {
            const USeriesTypeMethods* mt = seriesMethods(ut, type);
            for (int64_t k = 0; k < count; ++k)
                if (!mt->insert(ut, ur_bufferSeries(ut, &ser), at, a1 + 1, part))
                    return 0;
        }
    }
    *res = ser;
    return 1;
}

//----------------------------------------------------------------------------
// change, remove, reverse, clear

// change ser val /slice /part n
CFUNC(cfunc_change)
{
    UCell ser = *a1;
    if (!needSeries(ut, &ser))
        return 0;
    USeriesSlice si;
    if (!ur_seriesSliceM(ut, &si, &ser))
        return 0;
    int32_t part = 0;
    if (CFUNC_OPTIONS & 1)
        part = si.end - si.it;
    else if ((CFUNC_OPTIONS & 2) &&
             !partArg(ut, CFUNC_OPT_ARG(1), si.it,
                      "change /part expected series or int!", &part))
        return 0;
    if (!seriesMethods(ut, ur_type(&ser))->change(ut, &si, a1 + 1, part))
        return 0;
    *res = ser;
    res->series.it = si.it;
    return 1;
}

// remove ser /slice /part n int! /key val
CFUNC(cfunc_remove)
{
    UCell ser = *a1;
    int type = ur_type(&ser);
    int opt = CFUNC_OPTIONS;
    if (type == UT_NONE) {
        setNone(res);
        return 1;
    }
    if (type == UT_HASHMAP) {
        if (!(opt & 4))
            return ur_error(ut, UR_ERR_DATATYPE,
                            "remove requires /key for hash-map!");
        if (!hashmap_remove(ut, &ser, CFUNC_OPT_ARG(2)))
            return 0;
        *res = ser;
        return 1;
    }
    if (!ur_isSeriesType(type))
        return zephel_badArg(ut, type, 0);
    USeriesSlice si;
    if (!ur_seriesSliceM(ut, &si, &ser))
        return 0;
    int32_t part = 0;
    if (opt & 2)
        part = (int32_t) ur_int(CFUNC_OPT_ARG(1));
    else if (opt & 1)
        part = si.end - si.it;
    // The method takes a part of 0 as one element; a part asked for as 0
    // or less, and any removal from an empty slice, removes nothing.
    bool nothing = si.it >= si.end || ((opt & 2) && part <= 0);
    if (!nothing)
        seriesMethods(ut, type)->remove(ut, &si, part);
    *res = ser;
    return 1;
}

// reverse ser /part n int!
CFUNC(cfunc_reverse)
{
    UCell ser = *a1;
    if (!needSeries(ut, &ser))
        return 0;
    USeriesSlice si;
    if (!ur_seriesSliceM(ut, &si, &ser))
        return 0;
    bool reverse = true;
    if (CFUNC_OPTIONS & 1) {
        int64_t n = ur_int(CFUNC_OPT_ARG(0));
        if (n < 1)
            reverse = false;
        else if (n < si.end - si.it)
            si.end = si.it + (UIndex) n;
    }
    if (reverse)
        seriesMethods(ut, ur_type(&ser))->reverse(&si);
    *res = ser;
    return 1;
}

// clear ser
CFUNC(cfunc_clear)
{
    UCell ser = *a1;
    int type = ur_type(&ser);
    if (type == UT_NONE) {
        setNone(res);
        return 1;
    }
    if (type == UT_HASHMAP) {
        if (!hashmap_clear(ut, &ser))
            return 0;
    } else if (ur_isSeriesType(type)) {
        UDataBuffer* buf = ur_bufferSeriesM(ut, &ser);
        if (!buf)
            return 0;
        UIndex at = (ser.series.it < 0) ? 0 : ser.series.it;
        if (at < buf->used)
            buf->used = at;
    } else {
        return zephel_badArg(ut, type, 0);
    }
    *res = ser;
    return 1;
}

//----------------------------------------------------------------------------
// split

// How many elements of a match found by the find method the delimiter
// covers: a text or binary delimiter in a text or binary its own length,
// a char! above 0x7F in UTF-8 text its byte sequence, else one element.
static UIndex delimiterLength(UThread* ut, const UCell* a, const UCell* b)
{
    int ta = ur_type(a);
    if (ta != UT_BINARY && !ur_isStringType(ta))
        return 1;
    int tb = ur_type(b);
    if (tb == UT_BINARY || ur_isStringType(tb)) {
        USeriesSlice ps;
        ur_seriesSlice(ut, &ps, b);
        return (ps.end > ps.it) ? ps.end - ps.it : 1;
    }
    if (tb == UT_CHAR && ur_isStringType(ta) &&
        ur_bufferSeries(ut, a)->form == UR_ENC_UTF8) {
        int64_t c = ur_char(b);
        if (c > 0x7F)
            return (c < 0x800) ? 2 : (c < 0x10000) ? 3 : 4;
    }
    return 1;
}

// Appends a piece of a: the same series over start to end.
static int appendPiece(UThread* ut, UIndex blkN, const UCell* a, UIndex start,
                       UIndex end)
{
    UCell piece = *a;
    piece.series.it = start;
    piece.series.end = end;
    return ur_blkPush(ur_buffer(blkN), &piece) ? 1 : outOfMemory(ut);
}

// split a b
CFUNC(cfunc_split)
{
    UCell a = *a1;
    if (!needSeries(ut, &a))
        return 0;
    UDataBuffer* blk = ur_makeBlockCell(ut, UT_BLOCK, 0, res);
    if (!blk)
        return 0;
    UIndex blkN = res->series.buf;
    const USeriesTypeMethods* mt = seriesMethods(ut, ur_type(&a));
    UIndex step = delimiterLength(ut, &a, a1 + 1);
    USeriesSlice si;
    ur_seriesSlice(ut, &si, &a);
    UIndex sliceEnd = si.end;
    bool found = false;
    for (;;) {
        ur_seriesSlice(ut, &si, &a);
        UIndex start = si.it;
        UIndex i = (start < sliceEnd) ? mt->find(ut, &si, a1 + 1, 0) : -1;
        if (i < 0)
            break;
        found = true;
        if (start < i && !appendPiece(ut, blkN, &a, start, i))
            return 0;
        a.series.it = i + step;
    }
    if (!found)
        return ur_blkPush(ur_buffer(blkN), a1) ? 1 : outOfMemory(ut);
    if (a.series.it < sliceEnd)
        return appendPiece(ut, blkN, &a, a.series.it, a1->series.end);
    return 1;
}

//----------------------------------------------------------------------------
// swap, terminate, free, collect

// Reverses each complete group of size elements of width bytes in place.
static void reverseGroups(uint8_t* it, UIndex count, UIndex size, size_t width)
{
    uint8_t tmp[sizeof(UCell)];
    for (UIndex g = 0; g + size <= count; g += size) {
        uint8_t* lo = it + (size_t) g * width;
        uint8_t* hi = lo + (size_t) (size - 1) * width;
        for (; lo < hi; lo += width, hi -= width) {
            std::memcpy(tmp, lo, width);
            std::memcpy(lo, hi, width);
            std::memcpy(hi, tmp, width);
        }
    }
}

// swap b binary!/block! /group size int!
CFUNC(cfunc_swap)
{
    USeriesSlice si;
    if (!ur_seriesSliceM(ut, &si, a1))
        return 0;
    UIndex len = si.end - si.it;
    UIndex size = 2;
    if (CFUNC_OPTIONS & 1) {
        int64_t g = ur_int(CFUNC_OPT_ARG(0));
        if (g < 2 || g > len)
            return ur_error(ut, UR_ERR_SCRIPT, "swap group size (%d) is invalid",
                            (int) clampCount(g));
        size = (UIndex) g;
    }
    if (len > 0) {
        size_t width = ur_is(a1, UT_BINARY) ? 1 : sizeof(UCell);
        reverseGroups(si.buf->ptr.b + (size_t) si.it * width, len, size, width);
    }
    *res = *a1;
    return 1;
}

// terminate ser val /dir
CFUNC(cfunc_terminate)
{
    UCell ser = *a1;
    if (!needSeries(ut, &ser))
        return 0;
    USeriesSlice si;
    if (!ur_seriesSliceM(ut, &si, &ser))
        return 0;
    const USeriesTypeMethods* mt = seriesMethods(ut, ur_type(&ser));
    bool ends = false;
    if (si.it < si.end) {
        mt->pick(si.buf, si.end - 1, res);
        ends = ur_equal(ut, res, a1 + 1) ||
               ((CFUNC_OPTIONS & 1) && ur_is(res, UT_CHAR) &&
                (ur_char(res) == '/' || ur_char(res) == '\\'));
    }
    if (!ends && !mt->append(ut, si.buf, a1 + 1))
        return 0;
    *res = ser;
    return 1;
}

// free s
CFUNC(cfunc_free)
{
    int type = ur_type(a1);
    if (!ur_isSeriesType(type) && type != UT_PORT)
        return zephel_badArg(ut, type, 0);
    UDataBuffer* buf = ur_bufferSeriesM(ut, a1);
    if (!buf)
        return 0;
    const UTypeMethods* dt = ut->types[buf->type ? buf->type : type];
    dt->destroy(buf);
    ur_setId(res, UT_UNSET);
    return 1;
}

// collect type datatype! a block!/paren! /unique /into b block!
CFUNC(cfunc_collect)
{
    uint32_t mask = a1->datatype.mask0;
    UCell src = a1[1];
    UDataBuffer* out;
    if (CFUNC_OPTIONS & 2) {
        *res = *CFUNC_OPT_ARG(1);
        out = ur_bufferSeriesM(ut, res);
    } else {
        out = ur_makeBlockCell(ut, UT_BLOCK, 0, res);
    }
    if (!out)
        return 0;
    return ur_blkCollectType(ut, &src, mask, out, CFUNC_OPTIONS & 1);
}

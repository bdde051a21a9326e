// Construct, trim and serialization natives: binaries built from a plan of
// integers and width words, bitsets from a character-set text, strings by
// substitution; trimming white space, indentation and line breaks; and the
// two natives over the serialized form.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/lang/zephel_construct.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_string.h"
#include "script/core/ur_tokenize.h"

#include <cstring>
#include <vector>

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

//----------------------------------------------------------------------------
// serialize, unserialize

// serialize b block!
CFUNC(cfunc_serialize)
{
    return ur_serialize(ut, a1->series.buf, res);
}

// unserialize b binary!
CFUNC(cfunc_unserialize)
{
    UBinarySlice bs;
    ur_binSlice(ut, &bs, a1);
    return ur_unserialize(ut, bs.it, bs.end, res);
}

//----------------------------------------------------------------------------
// Binary plans

struct BinaryPlan {
    UThread* ut;
    UIndex binN;            // the destination binary
    int width = UR_ATOM_U32;
    int bigEndian = 0;

    UDataBuffer* bin() { return ur_buffer(binN); }

    int putInt(int64_t n)
    {
        return ur_binAppendInt(bin(), (uint32_t) n, width, bigEndian) ? 1
                                                                    : outOfMemory(ut);
    }

    int putCoord(const UCell* c)
    {
        for (int i = 0; i < c->coord.len; ++i)
            if (!putInt(c->coord.n[i]))
                return 0;
        return 1;
    }

    // The bytes of a binary's slice; the destination may be that binary.
    int putBinary(const UCell* c)
    {
        UBinarySlice bs;
        ur_binSlice(ut, &bs, c);
        std::vector<uint8_t> bytes(bs.it, bs.end);
        return ur_binAppendData(bin(), bytes.data(), (int32_t) bytes.size())
               ? 1 : outOfMemory(ut);
    }

    // Every int! of a block; its other cells are passed over.
    int putInts(const UCell* blk)
    {
        UBlockIt bi;
        ur_blockIt(ut, &bi, blk);
        for (; bi.it != bi.end; ++bi.it)
            if (ur_is(bi.it, UT_INT) && !putInt(ur_int(bi.it)))
                return 0;
        return 1;
    }

    // The value of a word that is no width or order word.
    int putWordValue(const UCell* word)
    {
        const UCell* v = ur_wordCell(ut, word);
        if (!v)
            return 0;
        const UCell val = *v;
        switch (ur_type(&val)) {
        case UT_INT:    return putInt(ur_int(&val));
        case UT_BINARY: return putBinary(&val);
        case UT_BLOCK:  return putInts(&val);
        case UT_COORD:  return putCoord(&val);
        default:
            return ur_error(ut, UR_ERR_DATATYPE, "construct binary! expected int");
        }
    }

    int putWord(const UCell* word)
    {
        switch (ur_atom(word)) {
        case UR_ATOM_BIG_ENDIAN:    bigEndian = 1; return 1;
        case UR_ATOM_LITTLE_ENDIAN: bigEndian = 0; return 1;
        case UR_ATOM_U8:
        case UR_ATOM_U16:
        case UR_ATOM_U32:           width = ur_atom(word); return 1;
        default:                    return putWordValue(word);
        }
    }

    int put(const UCell* c)
    {
        switch (ur_type(c)) {
        case UT_INT:    return putInt(ur_int(c));
        case UT_COORD:  return putCoord(c);
        case UT_WORD:   return putWord(c);
        case UT_BINARY: return putBinary(c);
        case UT_BLOCK:  return putInts(c);
        default:        return 1;
        }
    }
};

static int planError(UThread* ut, int type)
{
    return ur_error(ut, UR_ERR_DATATYPE, "Invalid plan type for construct %s",
                    ur_atomCStr(ut, type));
}

// Appends the bytes of a plan block to the binary destC.
static int constructBinary(UThread* ut, const UCell* destC, const UCell* plan)
{
    if (!ur_is(plan, UT_BLOCK))
        return planError(ut, UT_BINARY);
    if (!ur_bufferSeriesM(ut, destC))
        return 0;
    BinaryPlan bp;
    bp.ut = ut;
    bp.binN = destC->series.buf;
    UBlockIt bi;
    ur_blockIt(ut, &bi, plan);
    for (; bi.it != bi.end; ++bi.it)
        if (!bp.put(bi.it))
            return 0;
    return 1;
}

//----------------------------------------------------------------------------
// Bitsets from text

static void setBit(uint8_t* bits, unsigned c)
{
    bits[c >> 3] |= (uint8_t) (1 << (c & 7));
}

// The characters of a text: single characters, and ranges first-last in
// either order.  A character whose '-' ends the text names nothing.
static void setCharset(uint8_t* bits, const UDataBuffer* str, UIndex it,
                       UIndex end)
{
    while (it < end) {
        unsigned c = (unsigned) ur_strChar(str, it++);
        if (it < end && ur_strChar(str, it) == '-') {
            if (++it >= end)
                break;
            unsigned d = (unsigned) ur_strChar(str, it++);
            unsigned lo = (c < d) ? c : d;
            unsigned hi = (c < d) ? d : c;
            for (unsigned k = lo; k <= hi; ++k)
                setBit(bits, k);
        } else {
            setBit(bits, c);
        }
    }
}

int bitset_construct(UThread* ut, const UCell* strC, UCell* res)
{
    const UCell src = *strC;
    USeriesSlice si;
    ur_seriesSlice(ut, &si, &src);
    int32_t bits = 0;
    if (si.it < si.end) {
        int top = 0;
        for (UIndex i = si.it; i < si.end; ++i) {
            int c = ur_strChar(si.buf, i);
            if (c > top)
                top = c;
        }
        bits = (top + 1 < 256) ? 256 : top + 1;
    }
    UDataBuffer* buf = ur_makeBitsetCell(ut, bits, res);
    if (!buf)
        return 0;
    if (bits && !buf->ptr.v)
        return outOfMemory(ut);
    ur_seriesSlice(ut, &si, &src);      // the store may have moved
    setCharset(buf->ptr.b, si.buf, si.it, si.end);
    return 1;
}

// A char! plan holds just that character, as a text of one would.
static int bitsetOfChar(UThread* ut, const UCell* c, UCell* res)
{
    int64_t code = ur_char(c);
    if (code < 0 || code > 0x10FFFF)
        return ur_error(ut, UR_ERR_SCRIPT, "make %s size out of range",
                        ur_atomCStr(ut, UT_BITSET));
    int32_t bits = (code < 256) ? 256 : (int32_t) code + 1;
    UDataBuffer* buf = ur_makeBitsetCell(ut, bits, res);
    if (!buf)
        return 0;
    if (!buf->ptr.v)
        return outOfMemory(ut);
    setBit(buf->ptr.b, (unsigned) code);
    return 1;
}

static int constructBitset(UThread* ut, const UCell* plan, UCell* res)
{
    switch (ur_type(plan)) {
    case UT_STRING:
        return bitset_construct(ut, plan, res);
    case UT_INT:
        return bitset_make(ut, plan, res);
    case UT_CHAR:
        return bitsetOfChar(ut, plan, res);
    default:
        return planError(ut, UT_BITSET);
    }
}

//----------------------------------------------------------------------------
// String substitution

struct Substitution {
    UThread* ut;
    UCell src;              // the text searched
    UIndex plan;            // the plan block and its slice
    UIndex planIt, planEnd;
    uint8_t keys[32];       // first characters of the keys

    const UCell* pair(UIndex k) { return ur_bufferEnv(ut, plan)->ptr.cell + k; }

    void collectKeys()
    {
        std::memset(keys, 0, sizeof keys);
        for (UIndex k = planIt; k + 1 < planEnd; k += 2) {
            const UCell* key = pair(k);
            int c = -1;
            if (ur_is(key, UT_CHAR))
                c = (int) ur_char(key);
            else if (ur_is(key, UT_STRING))
                c = ur_strChar(ur_bufferSeries(ut, key), key->series.it);
            // An empty key would match nothing but itself forever.
            if (c >= 0 && c <= 255)
                setBit(keys, (unsigned) c);
        }
    }

    // The length of the text that a key matches at pos, or 0.
    UIndex matchAt(const UCell* key, UIndex pos)
    {
        USeriesSlice text;
        ur_seriesSlice(ut, &text, &src);
        if (ur_is(key, UT_CHAR))
            return (ur_strChar(text.buf, pos) == ur_char(key)) ? 1 : 0;
        if (!ur_is(key, UT_STRING))
            return 0;
        USeriesSlice ks;
        ur_seriesSlice(ut, &ks, key);
        UIndex n = ks.end - ks.it;
        if (n <= 0)
            return 0;
        text.it = pos;
        return (ur_strMatch(&text, &ks, 0) == n) ? n : 0;
    }

    // Appends the value of a pair: a word's value, none! adding nothing.
    int appendValue(UIndex resN, const UCell* val)
    {
        UCell v = *val;
        if (ur_is(&v, UT_WORD)) {
            const UCell* wv = ur_wordCell(ut, &v);
            if (!wv)
                return 0;
            v = *wv;
            if (ur_is(&v, UT_NONE))
                return 1;
        }
        return string_append(ut, ur_buffer(resN), &v);
    }

    // Appends the slice of src from it to end.
    int appendText(UIndex resN, UIndex it, UIndex end)
    {
        if (it >= end)
            return 1;
        const UDataBuffer* s = ur_bufferSeries(ut, &src);
        return ur_strAppend(ur_buffer(resN), s, it, end) ? 1 : outOfMemory(ut);
    }

    int run(UIndex resN)
    {
        collectKeys();
        USeriesSlice si;
        ur_seriesSlice(ut, &si, &src);
        UIndex end = si.end;
        UIndex copied = si.it;
        UIndex pos = si.it;
        while (pos < end) {
            ur_seriesSlice(ut, &si, &src);
            UIndex at = ur_strFindChars(si.buf, pos, end, keys, sizeof keys);
            if (at < 0)
                break;
            UIndex k = planIt;
            UIndex len = 0;
            for (; k + 1 < planEnd; k += 2)
                if ((len = matchAt(pair(k), at)) > 0)
                    break;
            if (!len) {
                pos = at + 1;
                continue;
            }
            if (!appendText(resN, copied, at) || !appendValue(resN, pair(k + 1)))
                return 0;
            pos = copied = at + len;
        }
        return appendText(resN, copied, end);
    }
};

static int constructString(UThread* ut, const UCell* strC, const UCell* plan,
                           UCell* res)
{
    if (!ur_is(plan, UT_BLOCK))
        return planError(ut, UT_STRING);
    Substitution sub;
    sub.ut = ut;
    sub.src = *strC;
    UBlockIt bi;
    const UDataBuffer* blk = ur_blockIt(ut, &bi, plan);
    sub.plan = plan->series.buf;
    sub.planIt = (UIndex) (bi.it - blk->ptr.cell);
    sub.planEnd = (UIndex) (bi.end - blk->ptr.cell);
    USeriesSlice si;
    ur_seriesSlice(ut, &si, strC);
    if (!ur_makeStringCell(ut, si.buf->form, si.end - si.it, res))
        return 0;
    return sub.run(res->series.buf);
}

//----------------------------------------------------------------------------
// construct

// construct s b
CFUNC(cfunc_construct)
{
    const UCell* s = a1;
    const UCell* plan = a1 + 1;
    switch (ur_type(s)) {
    case UT_BINARY:
        if (!constructBinary(ut, s, plan))
            return 0;
        *res = *s;
        return 1;
    case UT_DATATYPE:
        if (s->datatype.n == UT_BINARY) {
            if (!ur_is(plan, UT_BLOCK))
                return planError(ut, UT_BINARY);
            if (!ur_makeBinaryCell(ut, 0, res))
                return 0;
            return constructBinary(ut, res, plan);
        }
        if (s->datatype.n == UT_BITSET)
            return constructBitset(ut, plan, res);
        break;
    case UT_STRING:
        return constructString(ut, s, plan, res);
    default:
        break;
    }
    return zephel_badArg(ut, ur_type(s), 0);
}

//----------------------------------------------------------------------------
// trim

static inline bool isWhite(int c)
{
    return c >= 0 && c <= ' ';
}

// Joins lines: every line feed goes, and every space or tab that repeats
// the character kept before it.  Returns the number left out.
template <typename T>
static int joinLines(T* it, T* end)
{
    T* out = it;
    int last = -1;
    for (; it != end; ++it) {
        unsigned c = *it;
        if (c == '\n' || ((c == ' ' || c == '\t') && (int) c == last))
            continue;
        *out++ = (T) c;
        last = (int) c;
    }
    return (int) (end - out);
}

// The slice's characters as unsigned codes, moved in place.
static int trimIndent(UDataBuffer* buf, UIndex it, UIndex end)
{
    if (buf->elemSize == 2)
        return trim_indent_u16(buf->ptr.u16 + it, buf->ptr.u16 + end);
    return trim_indent_char(buf->ptr.b + it, buf->ptr.b + end);
}

static int trimLines(UDataBuffer* buf, UIndex it, UIndex end)
{
    if (buf->elemSize == 2)
        return joinLines(buf->ptr.u16 + it, buf->ptr.u16 + end);
    return joinLines(buf->ptr.b + it, buf->ptr.b + end);
}

// trim s string! /indent /lines
CFUNC(cfunc_trim)
{
    USeriesSlice si;
    if (!ur_seriesSliceM(ut, &si, a1))
        return 0;
    *res = *a1;
    UDataBuffer* buf = si.buf;
    UIndex it = si.it;
    UIndex end = si.end;
    int removed = 0;
    if (it < end && (CFUNC_OPTIONS & 1)) {
        removed = trimIndent(buf, it, end);
    } else if (it < end) {
        while (it < end && isWhite(ur_strChar(buf, it)))
            ++it;
        while (end > it && isWhite(ur_strChar(buf, end - 1)))
            --end;
        if (CFUNC_OPTIONS & 2)
            removed = trimLines(buf, it, end);
    }
    UIndex newEnd = end - removed;
    res->series.it = it;
    if (newEnd == si.end)
        return 1;
    if (res->series.end < 0) {
        buf->used = newEnd;
    } else {
        // Characters moved down leave their old places behind them; those
        // go, so the rest of the buffer reads as before.
        if (removed)
            ur_arrErase(buf, newEnd, removed);
        res->series.end = newEnd;
    }
    return 1;
}

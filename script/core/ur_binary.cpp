// The binary! and bitset! datatypes, and the helpers that every series
// datatype shares (splicing elements, sizes for make).
//
// A bitset! is a byte buffer in which bit n % 8 of byte n / 8 stands for
// the number n; its cells' position and end are ignored.
//
// Index:
//   Shared series helpers
//   Slices of byte data
//   Make, copy, compare, operate
//   Select, pick, poke
//   Append, insert, change, remove, reverse
//   Find
//   Text forms

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

//----------------------------------------------------------------------------
// Shared series helpers

int series_splice(UDataBuffer* buf, UIndex pos, UIndex count,
                  const void* data, UIndex n)
{
    // A buffer with elemSize 0 is counted in single bytes, so the same splice serves byte buffers,
    // wider characters and cells.
    size_t unit = buf->elemSize ? buf->elemSize : 1;
    int32_t used = buf->used;
    if (pos >= used && count <= 0 && n > 0 && used <= INT32_MAX - n &&
        used + n <= ur_testAvail(buf)) {
        // Appending into room the buffer has: nothing moves, so the data
        // may even come from the buffer itself.
        std::memmove(buf->ptr.b + (size_t) used * unit, data, (size_t) n * unit);
        // This early path covers only a plain append with room to spare, so nothing has to be
        // clipped, saved or moved. An append that needs more memory goes through the general path
        // below.
        buf->used = used + n;
        return 1;
    }
    // The clipping order matters: pos is brought into range before count, because count is limited
    // to what lies after pos. With 10 elements, pos 8 and count 5, the count becomes 2.
    if (pos < 0)
        pos = 0;
    if (pos > buf->used)
        pos = buf->used;
    if (count < 0)
        count = 0;
    if (count > buf->used - pos)
        count = buf->used - pos;
    if (n < 0)
        n = 0;
    // Elements already in the buffer are about to be shifted or overwritten, so ur_blkTouch has to
    // come first. A splice at the very end changes none of them and skips it.
    if (pos < buf->used)
        ur_blkTouch(buf);

    // Data from inside the buffer would move when it grows or closes up.
    std::vector<uint8_t> tmp;
    const uint8_t* src = (const uint8_t*) data;
    // The test spans the whole allocation, not just the used part. The saved copy keeps a block
    // inserted into itself, for example, from reading cells that have already been shifted.
    if (buf->ptr.b && src >= buf->ptr.b &&
        src < buf->ptr.b + (size_t) ur_avail(buf) * unit) {
        tmp.assign(src, src + n * unit);
        src = tmp.data();
    }

    // Only the difference between n and count is opened or closed, behind the elements that get
    // overwritten. With 10 elements, pos 3, count 2 and n 5, a gap of 3 opens at 5, the tail moves
    // to 8 and the data fills 3 to 7. With count 5 and n 2, three elements are erased at 5
    // instead.
    if (n > count) {
        // The sum is taken in 64 bits because used is a 32-bit count that would overflow before it
        // could be compared.
        if ((int64_t) buf->used + (n - count) > INT32_MAX ||
            !ur_arrExpand(buf, pos + count, n - count))
            return 0;
    } else if (n < count) {
        ur_arrErase(buf, pos + n, count - n);
    }
    if (n)
        std::memmove(buf->ptr.b + pos * unit, src, n * unit);
    // A result of 0 means only that the room could not be had. No error has been raised by then,
    // so the caller has to do it, as series_change does.
    return 1;
}

// Turns a size given by a script into a 32-bit count. Negative sizes count as 0, while a size
// above limit raises an error and leaves *size unwritten, so callers must check the result before
// they use it.
int series_makeSize(UThread* ut, int type, int64_t n, int64_t limit,
                    int32_t* size)
{
    if (n < 0)
        n = 0;
    if (n > limit)
        return ur_error(ut, UR_ERR_SCRIPT, "make %s size out of range",
                        ur_atomCStr(ut, type));
    *size = (int32_t) n;
    return 1;
}

// Callers return this result as their own, so it has to stay the failure value that ur_error
// gives.
static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

// Overwrites from si->it onwards and leaves si->it just past the new elements, so that repeated
// changes follow one another. Shared by binary! and block!; n and part count elements, not bytes.
int series_change(UThread* ut, USeriesSlice* si, const void* data, UIndex n,
                  UIndex part)
{
    // Empty data changes nothing, whatever part says.
    if (!n)
        return 1;
    // Without a part, as many elements are replaced as are supplied. Three elements written two
    // before the end give a count of 3, which series_splice clips to 2, and the buffer grows by
    // one. With part 5, five elements give way to three.
    UIndex count = (part > 0) ? part : n;
    if (!series_splice(si->buf, si->it, count, data, n))
        return outOfMemory(ut);
    si->it += n;
    return 1;
}

//----------------------------------------------------------------------------
// Slices of byte data

static inline size_t unitOf(const UDataBuffer* buf)
{
    return buf->elemSize ? buf->elemSize : 1;
}

// A byte range of a series value's buffer: [start, start + n).
struct ByteRange {
    // The range keeps a pointer to the buffer header, so it holds only until another buffer is
    // made. Code that allocates calls bytesOf again afterwards.
    const UDataBuffer* buf;
    size_t start;
    size_t n;
};

// The bytes of a binary!, string!, file! or vector! slice (the elements'
// memory, two bytes a character for UCS-2), or of a whole bitset!.
static ByteRange bytesOf(UThread* ut, const UCell* cell)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, cell);
    // A bitset! cell's own position is overridden, so a set is always taken whole.
    if (ur_is(cell, UT_BITSET)) {
        si.it = 0;
        si.end = si.buf->used;
    }
    // Slice positions count elements and are scaled to bytes here. A UCS-2 slice from 2 to 5 has
    // unit 2 and gives start 4 and n 6.
    size_t unit = unitOf(si.buf);
    return { si.buf, si.it * unit, (size_t) (si.end - si.it) * unit };
}

// An empty range gives a null pointer, so callers test n before they hand the result to memcmp or
// memcpy.
static inline const uint8_t* rangePtr(const ByteRange& r)
{
    return r.n ? r.buf->ptr.b + r.start : nullptr;
}

// Appends n bytes that start at byte start of src; src may be dst itself,
// so the source is read only after the room is made.
static int appendRaw(UDataBuffer* dst, const UDataBuffer* src, size_t start,
                     size_t n)
{
    // Leaving early also avoids touching src->ptr.b, which may be null for an empty buffer.
    if (!n)
        return 1;
    // Here dst is counted in bytes, so n is added to used without scaling. The 64-bit sum rejects
    // totals that the 32-bit used cannot hold.
    if ((int64_t) dst->used + (int64_t) n > INT32_MAX ||
        !ur_binReserve(dst, dst->used + (int32_t) n))
        return 0;
    std::memmove(dst->ptr.b + dst->used, src->ptr.b + start, n);
    dst->used += (int32_t) n;
    return 1;
}

static inline int isByteSource(int type)
{
    return type == UT_BINARY || type == UT_STRING || type == UT_FILE;
}

//----------------------------------------------------------------------------
// Make, copy, compare, operate

// A new byte buffer of the datatype (binary! or bitset!) holding the bytes
// of a range of the source cell, which is read after the reservation.
static UDataBuffer* makeBytesFrom(UThread* ut, int type, const UCell* from,
                                  UCell* res)
{
    const UCell copy = *from;       // res may be the source cell
    const UCell* src = &copy;
    // Only the size is kept from this first look. The range is taken again after the allocation,
    // since making a buffer can move the one it points to.
    int64_t n = (int64_t) bytesOf(ut, src).n;
    UDataBuffer* buf = ur_makeBinaryCell(ut, (int32_t) n, res);
    if (!buf)
        return nullptr;
    // The new buffer starts as a binary!. Buffer and cell both carry a type, and the two have to
    // be changed together to agree.
    buf->type = (uint8_t) type;
    res->id.type = (uint8_t) type;
    ByteRange r = bytesOf(ut, src);
    // Null memory is a failure only when bytes were wanted, because an empty buffer may have no
    // memory at all.
    if (r.n && !buf->ptr.v) {
        outOfMemory(ut);
        return nullptr;
    }
    if (r.n)
        std::memcpy(buf->ptr.b, r.buf->ptr.b + r.start, r.n);
    buf->used = (int32_t) r.n;
    return buf;
}

// An int! gives the number of bytes to reserve, while the other accepted types give the bytes to
// copy. Text is copied as stored, without conversion, so a UCS-2 string! yields two bytes a
// character.
int binary_make(UThread* ut, const UCell* from, UCell* res)
{
    switch (ur_type(from)) {
    case UT_INT: {
        int32_t n = 0;
        if (!series_makeSize(ut, UT_BINARY, ur_int(from), INT32_MAX, &n))
            return 0;
        UDataBuffer* buf = ur_makeBinaryCell(ut, n, res);
        if (!buf)
            return 0;
        return (n && !buf->ptr.v) ? outOfMemory(ut) : 1;
    }
    case UT_BINARY:
    case UT_STRING:
    case UT_FILE:
    case UT_VECTOR:
        return makeBytesFrom(ut, UT_BINARY, from, res) ? 1 : 0;
    default:
        return ur_error(ut, UR_ERR_DATATYPE,
                        "make binary! expected int!/binary!/string!/file!");
    }
}

// Works for whatever byte datatype the source cell has, since its type is passed on. There is no
// result to return, so a failed copy shows as none! in res.
void binary_copy(UThread* ut, const UCell* from, UCell* res)
{
    if (!makeBytesFrom(ut, ur_type(from), from, res))
        ur_setId(res, UT_NONE);
}

static inline int sameSlice(const UCell* a, const UCell* b)
{
    return a->series.buf == b->series.buf && a->series.it == b->series.it &&
           a->series.end == b->series.end;
}

// Sameness looks at the cells alone, before the type check, while equality and order need two
// binary! values and go by their bytes. Unsupported tests and types give 0.
int binary_compare(UThread* ut, const UCell* a, const UCell* b, int test)
{
    if (test == UR_COMPARE_SAME)
        return sameSlice(a, b);
    if (!ur_is(a, UT_BINARY) || !ur_is(b, UT_BINARY))
        return 0;
    ByteRange ra = bytesOf(ut, a);
    ByteRange rb = bytesOf(ut, b);
    switch (test) {
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        if (sameSlice(a, b))
            return 1;
        // The lengths are compared first, so memcmp never runs past the shorter slice, and two
        // empty slices are equal without any pointer being used.
        return ra.n == rb.n &&
               (!ra.n || !std::memcmp(rangePtr(ra), rangePtr(rb), ra.n));
    case UR_COMPARE_ORDER:
    case UR_COMPARE_ORDER_CASE:
        return compare_uint8_t(rangePtr(ra), rangePtr(ra) + ra.n,
                               rangePtr(rb), rangePtr(rb) + rb.n);
    default:
        return 0;
    }
}

int bitset_compare(UThread* ut, const UCell* a, const UCell* b, int test)
{
    // Two cells over one buffer are the same set even when their positions differ, since a
    // position has no meaning for a bitset!.
    if (test == UR_COMPARE_SAME)
        return a->series.buf == b->series.buf;
    if (test != UR_COMPARE_EQUAL && test != UR_COMPARE_EQUAL_CASE)
        return 0;
    if (!ur_is(a, UT_BITSET) || !ur_is(b, UT_BITSET))
        return 0;
    if (a->series.buf == b->series.buf)
        return 1;
    // Equal when they hold the same numbers, whatever their sizes.
    const UDataBuffer* x = ur_bufferSeries(ut, a);
    const UDataBuffer* y = ur_bufferSeries(ut, b);
    // After the swap x is the shorter set, so memcmp stays inside both buffers. The longer one's
    // extra bytes must then all be zero: a set of 8 bits holding 3 equals a set of 256 bits
    // holding only 3.
    if (x->used > y->used)
        std::swap(x, y);
    if (x->used && std::memcmp(x->ptr.b, y->ptr.b, x->used))
        return 0;
    for (int32_t i = x->used; i < y->used; ++i)
        if (y->ptr.b[i])
            return 0;
    return 1;
}

// Combines two values of one type byte by byte into a new buffer as long as the longer operand.
// Differing types and other operators are left to unset_operate.
int binary_operate(UThread* ut, const UCell* a, const UCell* b, UCell* res,
                   int op)
{
    const UCell ca = *a, cb = *b;   // res may be an operand
    a = &ca;
    b = &cb;
    int type = ur_type(a);
    if (type != ur_type(b) || (op != UR_OP_AND && op != UR_OP_OR &&
                               op != UR_OP_XOR))
        return unset_operate(ut, a, b, res, op);

    // The lengths size the result. The ranges themselves are looked up again below, once the new
    // buffer exists.
    size_t na = bytesOf(ut, a).n;
    size_t nb = bytesOf(ut, b).n;
    size_t n = (na > nb) ? na : nb;
    UDataBuffer* out = ur_makeBinaryCell(ut, (int32_t) n, res);
    if (!out)
        return 0;
    out->type = (uint8_t) type;
    res->id.type = (uint8_t) type;
    if (n && !out->ptr.v)
        return outOfMemory(ut);

    ByteRange ra = bytesOf(ut, a);
    ByteRange rb = bytesOf(ut, b);
    const uint8_t* pa = rangePtr(ra);
    const uint8_t* pb = rangePtr(rb);
    // For #{FF0F} and #{F0} one byte is common and the second comes from the tail loop: "and"
    // gives F000, "or" gives FF0F and "xor" gives 0F0F.
    size_t common = (ra.n < rb.n) ? ra.n : rb.n;
    uint8_t* o = out->ptr.b;
    for (size_t i = 0; i < common; ++i) {
        uint8_t x = pa[i], y = pb[i];
        o[i] = (op == UR_OP_AND) ? (x & y) : (op == UR_OP_OR) ? (x | y)
                                           : (x ^ y);
    }
    // Beyond the shorter operand "and" gives zeros; "or" and "xor" keep
    // the longer operand's bytes.
    const uint8_t* longer = (ra.n > rb.n) ? pa : pb;
    // With equal lengths this loop does not run, so it does not matter which operand longer then
    // names.
    for (size_t i = common; i < n; ++i)
        o[i] = (op == UR_OP_AND) ? 0 : longer[i];
    out->used = (int32_t) n;
    return 1;
}

// char! c gives a bitset of c + 1 bits with bit c set; int! n an empty
// one of n bits.
static int makeBitsetOfSize(UThread* ut, const UCell* from, UCell* res)
{
    // Buffer sizes count bytes in 32 bits.
    const int64_t maxBits = INT32_MAX - 8;
    // The number is read before the new cell is made, because res may be the source cell.
    int64_t v = ur_int(from);
    int isChar = ur_is(from, UT_CHAR);
    // The bit a char! names must fit in the buffer.
    if (isChar && (v < 0 || v >= maxBits))
        return ur_error(ut, UR_ERR_SCRIPT, "make %s size out of range",
                        ur_atomCStr(ut, UT_BITSET));
    int32_t bits = 0;
    if (!series_makeSize(ut, UT_BITSET, isChar ? v + 1 : v, maxBits, &bits))
        return 0;
    UDataBuffer* buf = ur_makeBitsetCell(ut, bits, res);
    if (!buf)
        return 0;
    if (bits && !buf->ptr.v)
        return outOfMemory(ut);
    // Setting bit v needs v + 1 bits. For the character 65 the buffer holds 66 bits, and the bit
    // lands in byte 8 with mask 2.
    if (isChar)
        buf->ptr.b[v >> 3] |= (uint8_t) (1 << (v & 7));
    return 1;
}

int bitset_make(UThread* ut, const UCell* from, UCell* res)
{
    switch (ur_type(from)) {
    case UT_CHAR:
    case UT_INT:
        return makeBitsetOfSize(ut, from, res);
    case UT_BINARY:
        // The bytes are taken over as the set's bits, which is also how the text written by
        // bitset_toString becomes a set again.
        return makeBytesFrom(ut, UT_BITSET, from, res) ? 1 : 0;
    case UT_STRING: {
        UDataBuffer* buf = ur_makeBitsetCell(ut, 256, res);
        if (!buf)
            return 0;
        if (!buf->ptr.v)
            return outOfMemory(ut);
        USeriesSlice si;
        ur_seriesSlice(ut, &si, from);
        if (si.buf->form != UR_ENC_LATIN1)
            return ur_error(ut, UR_ERR_INTERNAL,
                            "FIXME: make bitset! only handles Latin-1 strings");
        buf = ur_bufferSeries(ut, res);
        for (UIndex i = si.it; i < si.end; ++i) {
            uint8_t c = si.buf->ptr.b[i];
            buf->ptr.b[c >> 3] |= (uint8_t) (1 << (c & 7));
        }
        return 1;
    }
    default:
        return ur_error(ut, UR_ERR_DATATYPE,
                        "make bitset! expected int!/char!/binary!/string!");
    }
}

//----------------------------------------------------------------------------
// Select, pick, poke

static inline void setInt(UCell* res, int64_t n)
{
    ur_setId(res, UT_INT);
    ur_int(res) = n;
}

// The result lives in tmp, because a byte has no cell of its own to point to. Null means that an
// error was raised, while an index outside the buffer is no error and gives none!.
const UCell* binary_select(UThread* ut, const UCell* cell, const UCell* sel,
                           UCell* tmp)
{
    if (!ur_is(sel, UT_INT)) {
        ur_error(ut, UR_ERR_SCRIPT, "binary select expected int!");
        return nullptr;
    }
    const UDataBuffer* buf = ur_bufferSeries(ut, cell);
    int64_t i = ur_selectIndex(cell, ur_int(sel));
    if (i >= 0 && i < buf->used)
        setInt(tmp, buf->ptr.b[i]);
    else
        ur_setId(tmp, UT_NONE);
    return tmp;
}

void binary_pick(const UDataBuffer* buf, UIndex n, UCell* res)
{
    if (n >= 0 && n < buf->used)
        setInt(res, buf->ptr.b[n]);
    else
        ur_setId(res, UT_NONE);
}

// Keeps the low 8 bits of the number, so 300 is stored as 44. A position outside the buffer or a
// value of another type is ignored.
void binary_poke(UDataBuffer* buf, UIndex n, const UCell* val)
{
    if (n >= 0 && n < buf->used &&
        (ur_is(val, UT_CHAR) || ur_is(val, UT_INT)))
        buf->ptr.b[n] = (uint8_t) ur_int(val);
}

// Gives the masked bit rather than 1, so the result is good only as a truth value. The caller must
// have checked n with inBitset, as nothing here guards the read.
static inline int bitOf(const UDataBuffer* buf, int64_t n)
{
    return buf->ptr.b[n >> 3] & (1 << (n & 7));
}

// The buffer's bits are counted in 64 bits, since eight times a 32-bit byte count can overflow.
static inline int inBitset(const UDataBuffer* buf, int64_t n)
{
    return n >= 0 && n < (int64_t) buf->used * 8;
}

// A number within the set's size gives a logic!. One beyond it gives none!, which tells "not
// covered" from "covered but clear".
void bitset_pick(const UDataBuffer* buf, UIndex n, UCell* res)
{
    if (inBitset(buf, n)) {
        ur_setId(res, UT_LOGIC);
        ur_logic(res) = bitOf(buf, n) ? 1 : 0;
    } else {
        ur_setId(res, UT_NONE);
    }
}

// none!, a false logic!, the int! 0 and the double! 0.0 clear a bit;
// every other value sets it.
static int pokeSets(const UCell* val)
{
    switch (ur_type(val)) {
    case UT_NONE:   return 0;
    case UT_LOGIC:  return ur_logic(val) != 0;
    case UT_INT:    return ur_int(val) != 0;
    case UT_DOUBLE: return ur_double(val) != 0.0;
    default:        return 1;
    }
}

// Never enlarges the set: setting a number beyond its size does nothing.
void bitset_poke(UDataBuffer* buf, UIndex n, const UCell* val)
{
    if (!inBitset(buf, n))
        return;
    uint8_t mask = (uint8_t) (1 << (n & 7));
    if (pokeSets(val))
        buf->ptr.b[n >> 3] |= mask;
    else
        buf->ptr.b[n >> 3] &= (uint8_t) ~mask;
}

//----------------------------------------------------------------------------
// Append, insert, change, remove, reverse

static int appendOne(UThread* ut, UDataBuffer* buf, const UCell* val)
{
    if (ur_is(val, UT_CHAR) || ur_is(val, UT_INT)) {
        // Only the low byte of a char! or int! is kept, so the character 0x263A appends 3A.
        // Strings go in as their stored bytes instead.
        uint8_t byte = (uint8_t) ur_int(val);
        return ur_binAppendData(buf, &byte, 1) ? 1 : outOfMemory(ut);
    }
    ByteRange r = bytesOf(ut, val);
    return appendRaw(buf, r.buf, r.start, r.n) ? 1 : outOfMemory(ut);
}

static int appendError(UThread* ut)
{
    return ur_error(ut, UR_ERR_DATATYPE,
                    "append binary! expected char!/int!/binary!/string!/block!");
}

// The cells of a block, nested blocks included, walked with an explicit
// stack; a block already on the walk's path is not entered again.
static int appendBlock(UThread* ut, UDataBuffer* buf, const UCell* blk)
{
    // Positions are kept as buffer ids and indices instead of pointers, and the buffer is looked
    // up afresh for each cell.
    struct Frame { UIndex buf; int32_t it; int32_t end; };
    std::vector<Frame> stack;
    std::unordered_set<UIndex> onPath;
    auto enter = [&](const UCell* cell) {
        if (!onPath.insert(cell->series.buf).second)
            return;
        UBlockIt bi;
        const UDataBuffer* b = ur_blockIt(ut, &bi, cell);
        stack.push_back({cell->series.buf, (int32_t) (bi.it - b->ptr.cell),
                         (int32_t) (bi.end - b->ptr.cell)});
    };
    enter(blk);
    while (!stack.empty()) {
        Frame& f = stack.back();
        const UDataBuffer* b = ur_bufferEnv(ut, f.buf);
        if (f.it >= f.end || f.it >= b->used) {
            // Leaving a block takes it off the path, so a block that occurs twice side by side is
            // appended both times and only a block inside itself is skipped.
            onPath.erase(f.buf);
            stack.pop_back();
            continue;
        }
        // The cell is copied and the position advanced before enter can push a frame. A push may
        // reallocate the stack, after which f must not be used.
        UCell cell = b->ptr.cell[f.it++];
        int type = ur_type(&cell);
        if (type == UT_BLOCK)
            enter(&cell);
        else if (type == UT_CHAR || type == UT_INT || isByteSource(type)) {
            if (!appendOne(ut, buf, &cell))
                return 0;
        } else
            return appendError(ut);
    }
    return 1;
}

int binary_append(UThread* ut, UDataBuffer* buf, const UCell* val)
{
    int type = ur_type(val);
    if (type == UT_BLOCK)
        return appendBlock(ut, buf, val);
    if (type == UT_CHAR || type == UT_INT || isByteSource(type))
        return appendOne(ut, buf, val);
    return appendError(ut);
}

// Inserts one byte, or at most part elements of a byte series, before index. An index out of range
// is moved to the nearest end.
int binary_insert(UThread* ut, UDataBuffer* buf, UIndex index,
                  const UCell* val, UIndex part)
{
    uint8_t byte;
    const uint8_t* src;
    size_t n;
    int type = ur_type(val);
    if (type == UT_CHAR || type == UT_INT) {
        byte = (uint8_t) ur_int(val);
        src = &byte;
        n = 1;
    } else if (isByteSource(type)) {
        ByteRange r = bytesOf(ut, val);
        size_t unit = unitOf(r.buf);
        // The limit counts characters, not bytes: part 3 of a UCS-2 string allows 6 bytes. A part
        // of 0 or less inserts nothing.
        size_t most = (part > 0) ? (size_t) part * unit : 0;
        n = (r.n < most) ? r.n : most;
        src = rangePtr(r);
    } else {
        return ur_error(ut, UR_ERR_DATATYPE,
                        "insert binary! expected char!/int!/binary!/string!");
    }
    if (!n)
        return 1;
    if (index < 0)
        index = 0;
    if (index > buf->used)
        index = buf->used;
    // The source may lie in buf itself, as when a binary! is inserted into itself; series_splice
    // saves such data before it moves anything.
    return series_splice(buf, index, 0, src, (UIndex) n) ? 1 : outOfMemory(ut);
}

// A single byte can replace several, so part 4 with a char! shortens the buffer by three. Without
// a part, a byte replaces one byte and a binary! replaces its own length.
int binary_change(UThread* ut, USeriesSlice* si, const UCell* val,
                  UIndex part)
{
    int type = ur_type(val);
    if (type == UT_CHAR || type == UT_INT) {
        uint8_t byte = (uint8_t) ur_int(val);
        return series_change(ut, si, &byte, 1, (part > 1) ? part : 1);
    }
    if (type == UT_BINARY) {
        ByteRange r = bytesOf(ut, val);
        return series_change(ut, si, rangePtr(r), (UIndex) r.n, part);
    }
    return ur_error(ut, UR_ERR_DATATYPE,
                    "change binary! expected char!/int!/binary!");
}

// A part of 0 or less removes a single byte.
void binary_remove(UThread*, USeriesSlice* si, UIndex part)
{
    ur_binErase(si->buf, si->it, (part > 0) ? part : 1);
}

void binary_reverse(const USeriesSlice* si)
{
    if (si->it < si->end)
        reverse_uint8_t(si->buf->ptr.b + si->it, si->buf->ptr.b + si->end);
}

// The order of the bytes is what gives each bit its number, so they stay where they are.
void bitset_reverse(const USeriesSlice*) {}

//----------------------------------------------------------------------------
// Find

int binary_find(UThread* ut, const USeriesSlice* si, const UCell* val,
                int opt)
{
    if (si->it >= si->end)
        return -1;
    const uint8_t* base = si->buf->ptr.b;
    const uint8_t* it = base + si->it;
    const uint8_t* end = base + si->end;
    const uint8_t* found = nullptr;
    int last = opt & UR_FIND_LAST;

    switch (ur_type(val)) {
    case UT_CHAR:
    case UT_INT: {
        uint8_t byte = (uint8_t) ur_int(val);
        found = last ? find_last_uint8_t(it, end, byte)
                     : find_uint8_t(it, end, byte);
        break;
    }
    case UT_STRING:
    case UT_FILE:
        // UCS-2 text is stored two bytes a character and is not looked for in byte data. Other
        // strings are searched for by their stored bytes, like a binary!.
        if (ur_bufferSeries(ut, val)->form == UR_ENC_UCS2)
            return -1;
        // fall through
    case UT_BINARY: {
        ByteRange r = bytesOf(ut, val);
        const uint8_t* p = rangePtr(r);
        // An empty pattern is not found anywhere, not even at the start of the slice.
        found = r.n ? find_pattern_8(it, end, p, p + r.n) : nullptr;
        break;
    }
    case UT_BITSET: {
        const UDataBuffer* bits = ur_bufferSeries(ut, val);
        // Finds a byte whose value is a member of the set. The set's length in bytes goes along,
        // because a bitset! may cover fewer than 256 values.
        found = last ? find_last_charset_uint8_t(it, end, bits->ptr.b, bits->used)
                     : find_charset_uint8_t(it, end, bits->ptr.b, bits->used);
        break;
    }
    default:
        break;
    }
    // The index counts from the start of the buffer, not of the slice: a hit on the third byte of
    // a slice that begins at 4 gives 6.
    return found ? (int) (found - base) : -1;
}

// Tests for membership and gives the number itself as the position. For a block! every char! and
// int! in it must be a member.
int bitset_find(UThread* ut, const USeriesSlice* si, const UCell* val, int)
{
    const UDataBuffer* bits = si->buf;
    auto has = [bits](int64_t n) { return inBitset(bits, n) && bitOf(bits, n); };
    int type = ur_type(val);
    if (type == UT_CHAR || type == UT_INT)
        return has(ur_int(val)) ? (int) ur_int(val) : -1;
    if (type != UT_BLOCK)
        return -1;

    // Cells of other types are skipped. With 1 and 5 in the set, [1 "x" 5] gives 5, the last
    // number checked, and a block without numbers stays at -1.
    int found = -1;
    UBlockIt bi;
    ur_blockIt(ut, &bi, val);
    for (; bi.it != bi.end; ++bi.it) {
        if (!ur_is(bi.it, UT_CHAR) && !ur_is(bi.it, UT_INT))
            continue;
        if (!has(ur_int(bi.it)))
            return -1;
        found = (int) ur_int(bi.it);
    }
    return found;
}

//----------------------------------------------------------------------------
// Text forms

const char* const binaryEncStart[3] = { "#{", "2#{", "64#{" };

void binary_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    ByteRange r = bytesOf(ut, cell);
    // The form indexes binaryEncStart, so that table has to follow the order of the encoding
    // constants. Any form past UR_BASE64 is written as base 16, which keeps the index inside the
    // table.
    int form = (r.buf->form <= UR_BASE64) ? (int) r.buf->form : (int) UR_BASE16;
    ur_strAppendCStr(str, binaryEncStart[form]);
    if (r.n)
        ur_strAppendBinary(str, rangePtr(r), rangePtr(r) + r.n, form);
    ur_strAppendChar(str, '}');
}

// The whole buffer is written in base 16 whatever the cell's position is, trailing zero bytes
// included, so the set's size survives too.
void bitset_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    const UDataBuffer* buf = ur_bufferSeries(ut, cell);
    ur_strAppendCStr(str, "make bitset! #{");
    if (buf->used)
        ur_strAppendBinary(str, buf->ptr.b, buf->ptr.b + buf->used, UR_BASE16);
    ur_strAppendChar(str, '}');
}

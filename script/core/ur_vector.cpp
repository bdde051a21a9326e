// vector!: a series of plain numbers of one element form (i16, u16, i32,
// u32, f32, f64), packed without cells.
//
// Index:
//   Element forms, reading and writing
//   Buffers
//   Make, convert, copy, compare, select
//   Text forms
//   Series methods

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"

#include <algorithm>
#include <cstring>

//----------------------------------------------------------------------------
// Element forms, reading and writing

int ur_vecFormSize(int form)
{
    // Listed in the order i16, u16, i32, u32, f32, f64. The lookup subtracts the first atom, so
    // the six form atoms must have consecutive values in this order.
    static const uint8_t sizes[6] = { 2, 2, 4, 4, 4, 8 };
    // The answer 0 for any other atom doubles as the test for an invalid form, as in vector_make.
    return (form >= UR_ATOM_I16 && form <= UR_ATOM_F64) ? sizes[form - UR_ATOM_I16] : 0;
}

// The types that fill exactly one element through writeNumber. A vec3! is handled apart because it
// fills three.
static inline bool isVecNumber(int t)
{
    return t == UT_CHAR || t == UT_INT || t == UT_DOUBLE;
}

// Element n as an int! (the integer forms; u32 reads as signed like i32) or
// a double! (the float forms).
static void readElement(const UDataBuffer* buf, UIndex n, UCell* res)
{
    switch (buf->form) {
    case UR_ATOM_I16: ur_setId(res, UT_INT); ur_int(res) = buf->ptr.i16[n]; break;
    case UR_ATOM_U16: ur_setId(res, UT_INT); ur_int(res) = buf->ptr.u16[n]; break;
    // Both forms go through the signed view, so 4294967295 stored in a u32 vector reads back as
    // -1.
    case UR_ATOM_I32:
    case UR_ATOM_U32: ur_setId(res, UT_INT); ur_int(res) = buf->ptr.i32[n]; break;
    case UR_ATOM_F32: ur_setId(res, UT_DOUBLE); ur_double(res) = buf->ptr.f[n]; break;
    case UR_ATOM_F64: ur_setId(res, UT_DOUBLE); ur_double(res) = buf->ptr.d[n]; break;
    default:          ur_setId(res, UT_NONE); break;
    }
}

// Integers keep their low 16 or 32 bits; the float forms take the low 32
// bits as a signed integer.
static void writeInteger(UDataBuffer* buf, UIndex n, int64_t i)
{
    // Used by the float forms only: 3000000000 does not fit a signed 32-bit integer and is stored
    // as -1294967296.0.
    int32_t low = (int32_t) (uint32_t) i;
    switch (buf->form) {
    // Signed and unsigned forms store the same bits, so one unsigned write serves both. 70000
    // keeps its low 16 bits and becomes 4464, and -1 becomes 65535, which an i16 vector reads as
    // -1 again.
    case UR_ATOM_I16:
    case UR_ATOM_U16: buf->ptr.u16[n] = (uint16_t) i; break;
    case UR_ATOM_I32:
    case UR_ATOM_U32: buf->ptr.u32[n] = (uint32_t) i; break;
    case UR_ATOM_F32: buf->ptr.f[n] = (float) low; break;
    case UR_ATOM_F64: buf->ptr.d[n] = (double) low; break;
    default: break;
    }
}

// Reals are truncated toward zero for the integer forms.
static void writeReal(UDataBuffer* buf, UIndex n, double d)
{
    // Integer forms go through a 64-bit integer first, because converting an out-of-range double
    // straight to a narrow type is undefined in C++. -2.7 becomes -2 and is stored in 16 bits as
    // 65534.
    switch (buf->form) {
    case UR_ATOM_I16:
    case UR_ATOM_U16: buf->ptr.u16[n] = (uint16_t) ur_truncToInt64(d); break;
    case UR_ATOM_I32:
    case UR_ATOM_U32: buf->ptr.u32[n] = (uint32_t) ur_truncToInt64(d); break;
    case UR_ATOM_F32: buf->ptr.f[n] = (float) d; break;
    case UR_ATOM_F64: buf->ptr.d[n] = d; break;
    default: break;
    }
}

// A char!, int! or double! into element n.
static void writeNumber(UDataBuffer* buf, UIndex n, const UCell* val)
{
    // The other branch serves char! as well as int!, since both keep their number in the same cell
    // field.
    if (ur_is(val, UT_DOUBLE))
        writeReal(buf, n, ur_double(val));
    else
        writeInteger(buf, n, ur_int(val));
}

// Returns how many floats were filled, which is fewer than n near the end: with 5 elements, index
// 3 and n 3 give 2. The rest of floats is left untouched, so the caller must look at the count.
int vector_pickFloatV(const UDataBuffer* buf, UIndex index, float* floats, int n)
{
    int count = 0;
    for (UIndex i = index; count < n && i >= 0 && i < buf->used; ++i, ++count) {
        switch (buf->form) {
        case UR_ATOM_I16: floats[count] = buf->ptr.i16[i]; break;
        case UR_ATOM_U16: floats[count] = buf->ptr.u16[i]; break;
        case UR_ATOM_I32:
        case UR_ATOM_U32: floats[count] = (float) buf->ptr.i32[i]; break;
        case UR_ATOM_F32: floats[count] = buf->ptr.f[i]; break;
        case UR_ATOM_F64: floats[count] = (float) buf->ptr.d[i]; break;
        default: return count;
        }
    }
    return count;
}

// Never grows the buffer: values that would fall past the used count are dropped. Callers that add
// elements must therefore open the room before calling this.
void vector_pokeFloatV(UDataBuffer* buf, UIndex index, const float* floats, int n)
{
    for (int k = 0; k < n && index >= 0 && index + k < buf->used; ++k)
        writeReal(buf, index + k, floats[k]);
}

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

//----------------------------------------------------------------------------
// Buffers

void ur_vecInit(UDataBuffer* buf, int form, int elemSize, int32_t capacity)
{
    // An elemSize of 0 asks for the size that belongs to the form.
    if (!elemSize)
        elemSize = ur_vecFormSize(form);
    // A form without elements gets no storage: nothing can be read from it.
    ur_arrInit(buf, elemSize, elemSize ? capacity : 0);
    buf->type = UT_VECTOR;
    // The form is kept in one byte, so the form atoms must stay below 256 or the switches on
    // buf->form would no longer match them.
    buf->form = (uint8_t) form;
}

UIndex ur_makeVector(UThread* ut, int form, int32_t capacity)
{
    UIndex n;
    UDataBuffer* buf = ur_genBuffers(ut, 1, &n);
    if (!buf)
        return -1;
    // A failed reservation is not reported here and the index is returned all the same. A caller
    // that goes on to write elements must test the data pointer, as vector_convert does.
    ur_vecInit(buf, form, 0, capacity);
    return n;
}

// The cell is written only once the buffer exists, so it is unchanged on failure. The returned
// pointer holds only until the store next moves, which making another buffer can cause.
UDataBuffer* ur_makeVectorCell(UThread* ut, int form, int32_t capacity, UCell* cell)
{
    UIndex n = ur_makeVector(ut, form, capacity);
    if (n < 0)
        return nullptr;
    ur_initSeries(cell, UT_VECTOR, n);
    return ur_buffer(n);
}

int ur_vecAppend(UDataBuffer* dest, const UDataBuffer* src, UIndex start, UIndex end)
{
    // An empty range, or a source of another form, counts as success with nothing appended;
    // elements are not converted between forms.
    if (end <= start || dest->form != src->form || !dest->elemSize)
        return 1;
    int32_t n = end - start;
    // The sum is checked in 64 bits first, so the 32-bit sum passed to the reserve cannot
    // overflow.
    if ((int64_t) dest->used + n > 0x7fffffff || !ur_arrReserve(dest, dest->used + n))
        return 0;
    // src is read after the reserve: it may be dest, whose data just moved.
    int size = dest->elemSize;
    // Offsets are widened before multiplying, because a byte offset can pass 2 GB while the
    // element count still fits 32 bits: 300 million f64 elements take 2.4 billion bytes.
    std::memmove(dest->ptr.b + (size_t) dest->used * size,
                 src->ptr.b + (size_t) start * size, (size_t) n * size);
    dest->used += n;
    return 1;
}

//----------------------------------------------------------------------------
// Make, convert, copy, compare, select

int vector_make(UThread* ut, const UCell* from, UCell* res)
{
    // The word names the element form, and the new vector starts empty. Values are added later
    // through the series methods.
    if (!ur_is(from, UT_WORD))
        return ur_error(ut, UR_ERR_DATATYPE, "make vector! expected word!");
    UAtom form = ur_atom(from);
    if (!ur_vecFormSize(form))
        return ur_error(ut, UR_ERR_SCRIPT, "Invalid vector! type %s",
                        ur_atomCStr(ut, form));
    return ur_makeVectorCell(ut, form, 0, res) ? 1 : 0;
}

int vector_convert(UThread* ut, const UCell* from, UCell* res)
{
    // Copied first because res may be the same cell as from, and making the vector overwrites res
    // before the number is stored.
    UCell val = *from;
    int form;
    // An int! gives a one-element i32 vector and a double! a one-element f32 vector, so a double!
    // is rounded to single precision here.
    if (ur_is(&val, UT_INT))
        form = UR_ATOM_I32;
    else if (ur_is(&val, UT_DOUBLE))
        form = UR_ATOM_F32;
    else
        return ur_error(ut, UR_ERR_DATATYPE, "convert vector! expected int!/double!");
    UDataBuffer* buf = ur_makeVectorCell(ut, form, 1, res);
    if (!buf)
        return 0;
    // One element is about to be written, so a buffer without storage has to be caught before
    // writeNumber.
    if (!buf->ptr.v)
        return outOfMemory(ut);
    buf->used = 1;
    writeNumber(buf, 0, &val);
    return 1;
}

void vector_copy(UThread* ut, const UCell* from, UCell* res)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, from);
    // The buffer index, the range and the form are saved as plain values because si.buf may dangle
    // once the new buffer is made, and from itself is lost if res is the same cell.
    UIndex srcN = from->series.buf;
    UIndex it = si.it, end = si.end;
    int form = si.buf->form;
    // The reservation may move the store: the source is fetched again after.
    UDataBuffer* dest = ur_makeVectorCell(ut, form, end - it, res);
    if (!dest) {
        // The method has no return value, so none in the result is how a failed copy shows.
        ur_setId(res, UT_NONE);
        return;
    }
    ur_vecAppend(dest, ur_bufferEnv(ut, srcN), it, end);
}

static bool sameSlice(const UCell* a, const UCell* b)
{
    // Compares the positions as stored in the cells, without resolving them against the buffer.
    return a->series.buf == b->series.buf && a->series.it == b->series.it &&
           a->series.end == b->series.end;
}

static bool equalElements(UThread* ut, const UCell* a, const UCell* b)
{
    USeriesSlice x, y;
    ur_seriesSlice(ut, &x, a);
    ur_seriesSlice(ut, &y, b);
    int32_t n = x.end - x.it;
    // Forms must match as well as lengths: an i16 and a u16 vector with identical bytes are not
    // equal.
    if (n != y.end - y.it || x.buf->form != y.buf->form)
        return false;
    // Two empty slices of one form are equal, and returning here avoids handing memcmp the pointer
    // of a buffer that may have no storage.
    if (!n)
        return true;
    size_t size = x.buf->elemSize;
    // Floats are compared by their bits, so 0.0 and -0.0 differ, while a NaN equals another with
    // the same bits. findReal, which uses ==, decides both cases the other way.
    return std::memcmp(x.buf->ptr.b + x.it * size, y.buf->ptr.b + y.it * size,
                       n * size) == 0;
}

int vector_compare(UThread* ut, const UCell* a, const UCell* b, int test)
{
    if (!ur_is(a, UT_VECTOR) || !ur_is(b, UT_VECTOR))
        return 0;
    switch (test) {
    case UR_COMPARE_SAME:
        return sameSlice(a, b);
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        // Numbers have no letter case, so the two equality tests coincide. Identical slices skip
        // the element comparison.
        return sameSlice(a, b) || equalElements(ut, a, b);
    default:
        return 0;
    }
}

// The selector is 1-based and counts from the cell's position: with the position at 2, selector 1
// reads index 2 and selector 0 reads index 1. Out of range gives none in tmp, and only a selector
// of the wrong type throws and returns null.
const UCell* vector_select(UThread* ut, const UCell* cell, const UCell* sel, UCell* tmp)
{
    if (!ur_is(sel, UT_INT)) {
        ur_error(ut, UR_ERR_SCRIPT, "vector select expected int!");
        return nullptr;
    }
    const UDataBuffer* buf = ur_bufferSeries(ut, cell);
    int64_t sn = ur_int(sel);
    // A selector beyond 32 bits is outside any buffer; the sum is taken in
    // 64 bits so that it cannot wrap into one.
    int64_t n = (sn < INT32_MIN || sn > INT32_MAX) ? -1
              : (int64_t) cell->series.it + sn - 1;
    // The limit is the buffer's used count and not the end of the slice, so a selector can reach
    // elements outside the slice on either side.
    if (n < 0 || n >= buf->used)
        ur_setId(tmp, UT_NONE);
    else
        readElement(buf, (UIndex) n, tmp);
    return tmp;
}

//----------------------------------------------------------------------------
// Text forms

static bool lastIsSpace(const UDataBuffer* str)
{
    if (!str->used)
        return false;
    // The output string may hold one-byte or two-byte characters, so the last one is read at the
    // string's own width.
    int c = (str->elemSize == 2) ? str->ptr.u16[str->used - 1]
                                 : str->ptr.b[str->used - 1];
    return c == ' ';
}

// The elements of the slice, each followed by a space, the last space then
// removed.
static void appendElements(UThread* ut, const UCell* cell, UDataBuffer* str)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, cell);
    const UDataBuffer* buf = si.buf;
    for (UIndex i = si.it; i < si.end; ++i) {
        switch (buf->form) {
        case UR_ATOM_I16: ur_strAppendInt(str, buf->ptr.i16[i]); break;
        case UR_ATOM_U16: ur_strAppendInt(str, buf->ptr.u16[i]); break;
        case UR_ATOM_I32:
        case UR_ATOM_U32: ur_strAppendInt(str, buf->ptr.i32[i]); break;
        case UR_ATOM_F32: ur_strAppendFloat(str, buf->ptr.f[i]); break;
        case UR_ATOM_F64: ur_strAppendDouble(str, buf->ptr.d[i]); break;
        default: return;
        }
        ur_strAppendChar(str, ' ');
    }
    // Only a space written here is taken back: an empty vector leaves the
    // text before it alone.
    if (si.end > si.it && lastIsSpace(str))
        --str->used;
}

void vector_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    int form = ur_bufferSeries(ut, cell)->form;
    // i32 and f32, the forms vector_convert picks for int! and double!, are written without a
    // prefix. Other forms are named first, so a u16 vector reads as u16#[1 2 3] and an i32 one as
    // #[1 2 3].
    if (form != UR_ATOM_I32 && form != UR_ATOM_F32)
        ur_strAppendCStr(str, ur_atomCStr(ut, (UAtom) form));
    ur_strAppendCStr(str, "#[");
    appendElements(ut, cell, str);
    ur_strAppendChar(str, ']');
}

void vector_toText(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    appendElements(ut, cell, str);
}

//----------------------------------------------------------------------------
// Series methods

void vector_pick(const UDataBuffer* buf, UIndex n, UCell* res)
{
    // The index is 0-based and counts from the start of the buffer, unlike the selector of
    // vector_select.
    if (n < 0 || n >= buf->used)
        ur_setId(res, UT_NONE);
    else
        readElement(buf, n, res);
}

// Writes only over existing elements. A vec3! covers three from n, cut short at the end of the
// buffer; an index out of range or a value of another type is ignored without an error.
void vector_poke(UDataBuffer* buf, UIndex n, const UCell* val)
{
    if (n < 0 || n >= buf->used)
        return;
    if (isVecNumber(ur_type(val)))
        writeNumber(buf, n, val);
    else if (ur_is(val, UT_VEC3))
        vector_pokeFloatV(buf, n, val->vec3.xyz, 3);
}

// Opens count elements at index (the end when index is the used count).
static int openRoom(UThread* ut, UDataBuffer* buf, UIndex index, int32_t count)
{
    // A buffer without an element size is refused here and reported in the same way as a failed
    // allocation. The new elements hold no meaningful value until the caller writes them.
    if (!buf->elemSize || !ur_arrExpand(buf, index, count))
        return outOfMemory(ut);
    return 1;
}

// Raises the used count to n, keeping the elements.
static int growTo(UThread* ut, UDataBuffer* buf, int64_t n)
{
    // n is 64-bit so that callers can pass a position plus a length without overflow. Elements
    // gained here are not cleared, so the caller must fill them at once.
    if (n <= buf->used)
        return 1;
    if (n > 0x7fffffff || !buf->elemSize || !ur_arrReserve(buf, (int32_t) n))
        return outOfMemory(ut);
    buf->used = (int32_t) n;
    return 1;
}

// The elements of a vector! value's slice as raw bytes, copied when they
// lie in dest itself, which is about to move or shift.
struct VectorSource {
    // Points either into the other vector's buffer or at copy; it stays null when there is nothing
    // to take.
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    // Owned by this struct and set only when source and destination are the same buffer.
    uint8_t* copy = nullptr;

    VectorSource() = default;
    // Copying is disabled because two objects would free the same memory.
    VectorSource(const VectorSource&) = delete;
    VectorSource& operator=(const VectorSource&) = delete;
    ~VectorSource() { ur_memFree(copy); }
};

static int vectorSource(UThread* ut, const UDataBuffer* dest, const UCell* val,
                        VectorSource* src)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, val);
    // A source of another form, or an empty one, leaves count at 0, which the callers take as a
    // successful change of nothing.
    if (si.buf->form != dest->form || si.end <= si.it || !dest->elemSize)
        return 1;
    size_t bytes = (size_t) (si.end - si.it) * dest->elemSize;
    src->bytes = si.buf->ptr.b + (size_t) si.it * dest->elemSize;
    src->count = si.end - si.it;
    // When a vector is inserted into itself, opening the gap shifts or moves the very bytes to be
    // written, so they are set aside first.
    if (si.buf == dest) {
        src->copy = (uint8_t*) ur_memAlloc(bytes);
        if (!src->copy)
            return outOfMemory(ut);
        std::memcpy(src->copy, src->bytes, bytes);
        src->bytes = src->copy;
    }
    return 1;
}

// The room must already be open, and the bytes must not overlap the target, which the copy made in
// vectorSource guarantees for insert and change.
static void writeRaw(UDataBuffer* buf, UIndex index, const uint8_t* bytes, int32_t n)
{
    std::memcpy(buf->ptr.b + (size_t) index * buf->elemSize, bytes,
                (size_t) n * buf->elemSize);
}

// Blocks nested deeper than this are refused: a block that holds itself
// would otherwise be appended without end.
#define VECTOR_BLOCK_DEPTH 32

// Declared ahead because appendBlock and appendValue call each other.
static int appendValue(UThread* ut, UDataBuffer* buf, const UCell* val, int depth);

// Stops at the first value that fails; elements appended before it stay in the vector.
static int appendBlock(UThread* ut, UDataBuffer* buf, const UCell* val, int depth)
{
    UBlockIt bi;
    ur_blockIt(ut, &bi, val);
    for (; bi.it != bi.end; ++bi.it)
        if (!appendValue(ut, buf, bi.it, depth + 1))
            return 0;
    return 1;
}

static int appendBinary(UThread* ut, UDataBuffer* buf, const UCell* val)
{
    UBinarySlice bs;
    ur_binSlice(ut, &bs, val);
    if (!buf->elemSize || !bs.it)
        return 1;
    // Only whole elements are taken: 10 bytes appended to an i32 vector give 2 elements, and the
    // last 2 bytes are dropped. The bytes are copied as they are, so they are read in the
    // machine's own byte order.
    int32_t n = (int32_t) ((bs.end - bs.it) / buf->elemSize);
    UIndex at = buf->used;
    if (!openRoom(ut, buf, at, n))
        return 0;
    writeRaw(buf, at, bs.it, n);
    return 1;
}

static int appendValue(UThread* ut, UDataBuffer* buf, const UCell* val, int depth)
{
    int t = ur_type(val);
    UIndex at = buf->used;
    if (isVecNumber(t)) {
        if (!openRoom(ut, buf, at, 1))
            return 0;
        writeNumber(buf, at, val);
        return 1;
    }
    switch (t) {
    case UT_VEC3:
        if (!openRoom(ut, buf, at, 3))
            return 0;
        vector_pokeFloatV(buf, at, val->vec3.xyz, 3);
        return 1;
    case UT_BINARY:
        return appendBinary(ut, buf, val);
    case UT_VECTOR: {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, val);
        // The range is fixed before anything grows, so appending a vector to itself adds its old
        // elements once.
        if (!ur_vecAppend(buf, si.buf, si.it, si.end))
            return outOfMemory(ut);
        return 1;
    }
    case UT_BLOCK:
        // The outermost block has depth 0, so 32 levels are opened; a block nested below them
        // leaves the switch and gets the datatype error.
        if (depth < VECTOR_BLOCK_DEPTH)
            return appendBlock(ut, buf, val, depth);
        break;
    default:
        break;
    }
    return ur_error(ut, UR_ERR_DATATYPE,
            "append vector! expected char!/int!/double!/vec3!/binary!/vector!");
}

int vector_append(UThread* ut, UDataBuffer* buf, const UCell* val)
{
    return appendValue(ut, buf, val, 0);
}

static inline UIndex clampIndex(UIndex i, const UDataBuffer* buf)
{
    // An index past the end becomes the end: with 5 elements, 7 turns into 5, and an insert there
    // is an append.
    return (i < 0) ? 0 : (i > buf->used) ? buf->used : i;
}

// part limits only a vector! source; a single number or a vec3! is inserted whole. Unlike
// vector_append, this takes neither binary! nor block! values.
int vector_insert(UThread* ut, UDataBuffer* buf, UIndex index, const UCell* val,
                  UIndex part)
{
    index = clampIndex(index, buf);
    int t = ur_type(val);
    if (isVecNumber(t)) {
        if (!openRoom(ut, buf, index, 1))
            return 0;
        writeNumber(buf, index, val);
        return 1;
    }
    if (t == UT_VEC3) {
        if (!openRoom(ut, buf, index, 3))
            return 0;
        vector_pokeFloatV(buf, index, val->vec3.xyz, 3);
        return 1;
    }
    if (t == UT_VECTOR) {
        VectorSource src;
        if (!vectorSource(ut, buf, val, &src))
            return 0;
        // With 5 source elements and a part of 2, the first 2 are inserted; a part of 0 or less
        // inserts nothing.
        int32_t n = (src.count < part) ? src.count : part;
        if (n <= 0)
            return 1;
        if (!openRoom(ut, buf, index, n))
            return 0;
        writeRaw(buf, index, src.bytes, n);
        return 1;
    }
    return ur_error(ut, UR_ERR_DATATYPE,
                    "insert vector! expected char!/int!/double!/vec3!/vector!");
}

// Replaces part elements at the position with the whole source, or overwrites one for one when
// part is 0. The steps run in order: resize the gap, make sure the tail is long enough, then
// write.
static int changeVector(UThread* ut, USeriesSlice* si, const UCell* val, UIndex part)
{
    UDataBuffer* buf = si->buf;
    VectorSource src;
    if (!vectorSource(ut, buf, val, &src))
        return 0;
    int32_t n = src.count;
    if (!n)
        return 1;
    UIndex pos = si->it;
    // With 10 elements, position 2, a source of 5 and a part of 2, three elements are opened and
    // the count becomes 13. With a source of 2 and a part of 5, three are erased and the next two
    // overwritten.
    if (part > 0 && part < n) {
        if (!openRoom(ut, buf, pos, n - part))
            return 0;
    } else if (part > n) {
        ur_arrErase(buf, pos, part - n);
    }
    // Needed when the source runs past the end, as with a part of 0: 3 elements written at
    // position 4 of 5 raise the count to 7.
    if (!growTo(ut, buf, (int64_t) pos + n))
        return 0;
    writeRaw(buf, pos, src.bytes, n);
    // Leaves the position just after the new elements, so a following change continues from there.
    si->it = pos + n;
    return 1;
}

int vector_change(UThread* ut, USeriesSlice* si, const UCell* val, UIndex part)
{
    UDataBuffer* buf = si->buf;
    // Clamping keeps the position at or before the end, so growing can never leave an unwritten
    // gap in front of the new elements.
    si->it = clampIndex(si->it, buf);
    UIndex pos = si->it;
    int t = ur_type(val);
    if (t == UT_VECTOR)
        return changeVector(ut, si, val, part);
    if (t == UT_VEC3) {
        if (!growTo(ut, buf, (int64_t) pos + 3))
            return 0;
        vector_pokeFloatV(buf, pos, val->vec3.xyz, 3);
        si->it = pos + 3;
        // Three elements are already overwritten, so only the rest of the part is erased: a part
        // of 5 removes two more after them.
        if (part > 3)
            ur_arrErase(buf, si->it, part - 3);
        return 1;
    }
    if (isVecNumber(t)) {
        if (!growTo(ut, buf, (int64_t) pos + 1))
            return 0;
        writeNumber(buf, pos, val);
        si->it = pos + 1;
        // The same rule for a single number: a part of 4 overwrites one element and erases the
        // three after it.
        if (part > 1)
            ur_arrErase(buf, si->it, part - 1);
        return 1;
    }
    return ur_error(ut, UR_ERR_DATATYPE,
                    "change vector! expected char!/int!/double!/vec3!/vector!");
}

void vector_remove(UThread*, USeriesSlice* si, UIndex part)
{
    // A part of 0 or less means one element.
    ur_arrErase(si->buf, si->it, (part > 0) ? part : 1);
}

void vector_reverse(const USeriesSlice* si)
{
    UDataBuffer* buf = si->buf;
    UIndex it = clampIndex(si->it, buf);
    UIndex end = clampIndex(si->end, buf);
    if (end <= it)
        return;
    // Chosen by element size and not by form, because reversing only moves whole elements: f32
    // values can travel as 32-bit integers with their bits unchanged.
    switch (buf->elemSize) {
    case 2: reverse_uint16_t(buf->ptr.u16 + it, buf->ptr.u16 + end); break;
    case 4: reverse_uint32_t(buf->ptr.u32 + it, buf->ptr.u32 + end); break;
    case 8: std::reverse(buf->ptr.d + it, buf->ptr.d + end); break;
    default: break;
    }
}

// Float elements are matched exactly, in the element's own precision.
template <typename T>
static int findReal(const T* base, UIndex it, UIndex end, T val, bool last)
{
    if (last) {
        // The test looks at i before the decrement, so the body sees end - 1 down to it and an
        // empty range is never entered.
        for (UIndex i = end; i-- > it;)
            if (base[i] == val)
                return i;
    } else {
        for (UIndex i = it; i < end; ++i)
            if (base[i] == val)
                return i;
    }
    return -1;
}

// T is deduced from both the base pointer and val, so callers must cast the value to the element
// type. The result counts from base, not from the start of the slice, and a null from the search
// function becomes -1.
template <typename T, typename Find>
static int findIndex(const T* base, UIndex it, UIndex end, Find find, T val)
{
    const T* p = find(base + it, base + end, val);
    return p ? (int) (p - base) : -1;
}

int vector_find(UThread*, const USeriesSlice* si, const UCell* val, int opt)
{
    const UDataBuffer* buf = si->buf;
    UIndex it = clampIndex(si->it, buf);
    UIndex end = clampIndex(si->end, buf);
    int t = ur_type(val);
    if (!isVecNumber(t) || end <= it)
        return -1;
    bool last = (opt & UR_FIND_LAST) != 0;
    // For the integer forms a double! is truncated just as it is when stored, so searching for 2.9
    // finds a 2.
    int64_t i = (t == UT_DOUBLE) ? ur_truncToInt64(ur_double(val)) : ur_int(val);
    double d = (t == UT_DOUBLE) ? ur_double(val) : (double) ur_int(val);
    switch (buf->form) {
    case UR_ATOM_I16:
    case UR_ATOM_U16:
        // The signed forms are searched by bit pattern: -1 is narrowed to 65535, which is how an
        // i16 element of -1 is stored.
        return findIndex(buf->ptr.u16, it, end,
                         last ? find_last_uint16_t : find_uint16_t, (uint16_t) i);
    case UR_ATOM_I32:
    case UR_ATOM_U32:
        return findIndex(buf->ptr.u32, it, end,
                         last ? find_last_uint32_t : find_uint32_t, (uint32_t) i);
    case UR_ATOM_F32:
        // The value is narrowed to float before comparing. A stored 0.1 was rounded to single
        // precision, so it would never equal the double 0.1.
        return findReal(buf->ptr.f, it, end, (float) d, last);
    case UR_ATOM_F64:
        return findReal(buf->ptr.d, it, end, d, last);
    default:
        return -1;
    }
}

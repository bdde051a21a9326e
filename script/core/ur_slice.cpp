// Series slices, datatype values and the generic operations that dispatch
// through the method records.

#include "script/core/ur.h"

// Every slice clamps its end to the buffer's used count (a cell may outlive
// a shrink of its buffer) and a negative start to 0, so no slice reaches
// outside the used elements.

static inline UIndex sliceEnd(const UCell* cell, const UDataBuffer* buf)
{
    // A negative end stands for the end of the buffer. With 5 elements used, ends of -1 and 9 both
    // give 5, while 3 stays 3.
    UIndex end = cell->series.end;
    return (end < 0 || end > buf->used) ? buf->used : end;
}

// The caller picks the limit: the clamped end makes an inverted slice collapse at its end, the
// used count keeps the start where it was.
static inline UIndex sliceStart(const UCell* cell, UIndex limit)
{
    UIndex it = cell->series.it;
    if (it < 0)
        return 0;
    return (it > limit) ? limit : it;
}

// Start is limited by the used count, not by the end, so an inverted slice becomes empty at its
// start position. With 10 used, start 7 and end 4 give 7..7 here, but 4..4 in the other slice
// functions.
void ur_seriesSlice(UThread* ut, USeriesSlice* si, const UCell* cell)
{
    UDataBuffer* buf = ur_bufferSeries(ut, cell);
    si->buf = buf;
    si->end = sliceEnd(cell, buf);
    si->it = sliceStart(cell, buf->used);
    if (si->end < si->it)
        si->end = si->it;
}

int ur_seriesSliceM(UThread* ut, USeriesSlice* si, const UCell* cell)
{
    // The slice is filled before the shared check because the error text reads the type from
    // si->buf. On failure only buf is cleared; it and end keep their values.
    ur_seriesSlice(ut, si, cell);
    if (ur_isShared(cell->series.buf)) {
        ur_error(ut, UR_ERR_SCRIPT, "Cannot modify %s in shared storage",
                 ur_atomCStr(ut, si->buf->type));
        si->buf = nullptr;
        return 0;
    }
    ur_blkTouch(si->buf);
    return 1;
}

// An empty slice gives it == end. Both are raw cell pointers, so they go stale if the buffer's
// cells are reallocated.
const UDataBuffer* ur_blockIt(UThread* ut, UBlockIt* bi, const UCell* cell)
{
    const UDataBuffer* buf = ur_bufferSeries(ut, cell);
    UIndex end = sliceEnd(cell, buf);
    UIndex it = sliceStart(cell, end);
    bi->it = buf->ptr.cell + it;
    bi->end = buf->ptr.cell + end;
    return buf;
}

void ur_binSlice(UThread* ut, UBinarySlice* bs, const UCell* cell)
{
    UDataBuffer* buf = ur_bufferSeries(ut, cell);
    UIndex end = sliceEnd(cell, buf);
    UIndex it = sliceStart(cell, end);
    bs->buf = buf;
    // The positions are added to a byte pointer, so one element counts as one byte. Empty slices
    // and buffers without storage give two null pointers, which a loop from it to end passes over.
    if (it < end && buf->ptr.v) {
        bs->it = buf->ptr.b + it;
        bs->end = buf->ptr.b + end;
    } else {
        bs->it = bs->end = nullptr;
    }
}

int ur_binSliceM(UThread* ut, UBinarySlice* bs, const UCell* cell)
{
    // Nothing is sliced for a shared buffer; all three fields are null when 0 is returned.
    if (ur_isShared(cell->series.buf)) {
        const UDataBuffer* buf = ur_bufferSeries(ut, cell);
        ur_error(ut, UR_ERR_SCRIPT, "Cannot modify %s in shared storage",
                 ur_atomCStr(ut, buf->type));
        bs->buf = nullptr;
        bs->it = bs->end = nullptr;
        return 0;
    }
    ur_binSlice(ut, bs, cell);
    return 1;
}

// The result is null exactly when there are no cells to visit, so callers can test it instead of
// comparing it and end.
UCell* ur_blkSlice(UThread* ut, UCellSlice* cs, const UCell* cell)
{
    UDataBuffer* buf = ur_bufferSeries(ut, cell);
    UIndex end = sliceEnd(cell, buf);
    UIndex it = sliceStart(cell, end);
    cs->buf = buf;
    if (it < end && buf->ptr.v) {
        cs->it = buf->ptr.cell + it;
        cs->end = buf->ptr.cell + end;
    } else {
        cs->it = cs->end = nullptr;
    }
    return cs->it;
}

int ur_blkSliceM(UThread* ut, UCellSlice* cs, const UCell* cell)
{
    if (ur_isShared(cell->series.buf)) {
        const UDataBuffer* buf = ur_bufferSeries(ut, cell);
        ur_error(ut, UR_ERR_SCRIPT, "Cannot modify %s in shared storage",
                 ur_atomCStr(ut, buf->type));
        cs->buf = nullptr;
        cs->it = cs->end = nullptr;
        return 0;
    }
    ur_blkSlice(ut, cs, cell);
    ur_blkTouch(cs->buf);
    return 1;
}

//----------------------------------------------------------------------------
// Datatype values

void ur_makeDatatype(UCell* cell, int id)
{
    ur_setId(cell, UT_DATATYPE);
    cell->datatype.n = (uint8_t) id;
    if (id < 32) {
        cell->datatype.mask0 = 1u << id;
        cell->datatype.mask1 = 0;
        cell->datatype.mask2 = 0;
    } else if (id < 64) {
        cell->datatype.mask0 = 0;
        cell->datatype.mask1 = 1u << (id - 32);
        cell->datatype.mask2 = 0;
    } else {
        // Ids from 64 up have no bit of their own here: every mask is filled, so ur_isDatatype
        // matches a cell of any type.
        cell->datatype.mask0 = ~0u;
        cell->datatype.mask1 = ~0u;
        cell->datatype.mask2 = ~0u;
    }
}

void ur_datatypeAddType(UCell* cell, int id)
{
    uint32_t bit = 1u << (id & 31);
    uint32_t* mask = (id < 32) ? &cell->datatype.mask0
                   : (id >= 64) ? &cell->datatype.mask2
                   : &cell->datatype.mask1;
    // n changes only when the bit is new, so adding a datatype's own id again leaves it a single
    // type. Id 35 is bit 3 of mask1.
    if (!(*mask & bit)) {
        *mask |= bit;
        cell->datatype.n = UT_TYPESET;
    }
}

int ur_isDatatype(const UCell* cell, const UCell* dt)
{
    int id = ur_type(cell);
    uint32_t mask = (id < 32) ? dt->datatype.mask0 : dt->datatype.mask1;
    return (mask & (1u << (id & 31))) ? 1 : 0;
}

//----------------------------------------------------------------------------
// Generic operations

static inline const UTypeMethods* higher(UThread* ut, const UCell* a,
                                         const UCell* b)
{
    // The higher type id supplies the method, whichever side it is on. Operands are not swapped,
    // so a compare method must accept a lower-numbered type as either a or b.
    int t = (ur_type(a) > ur_type(b)) ? ur_type(a) : ur_type(b);
    return ut->types[t];
}

int ur_same(UThread* ut, const UCell* a, const UCell* b)
{
    // Cells of different types are never the same, so compare methods see SAME only with matching
    // types.
    if (ur_type(a) != ur_type(b))
        return 0;
    return ut->types[ur_type(a)]->compare(ut, a, b, UR_COMPARE_SAME);
}

int ur_equal(UThread* ut, const UCell* a, const UCell* b)
{
    return higher(ut, a, b)->compare(ut, a, b, UR_COMPARE_EQUAL);
}

int ur_equalCase(UThread* ut, const UCell* a, const UCell* b)
{
    return higher(ut, a, b)->compare(ut, a, b, UR_COMPARE_EQUAL_CASE);
}

int ur_compare(UThread* ut, const UCell* a, const UCell* b)
{
    return higher(ut, a, b)->compare(ut, a, b, UR_COMPARE_ORDER);
}

int ur_compareCase(UThread* ut, const UCell* a, const UCell* b)
{
    return higher(ut, a, b)->compare(ut, a, b, UR_COMPARE_ORDER_CASE);
}

void ur_toStr(UThread* ut, const UCell* cell, UDataBuffer* str, int depth)
{
    ut->types[ur_type(cell)]->toString(ut, cell, str, depth);
}

void ur_toText(UThread* ut, const UCell* cell, UDataBuffer* str)
{
    ut->types[ur_type(cell)]->toText(ut, cell, str, 0);
}

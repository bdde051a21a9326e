// Set operations and sorting of the block datatypes: intersect,
// difference, union and sort, with the index quicksort sort relies on.
//
// All of them build a new series and leave their arguments unchanged.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/lang/zephel_sort.h"

#include <algorithm>
#include <cstring>

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

//----------------------------------------------------------------------------
// Index quicksort

static inline const void* element(const SortIndexRecord* r, uint32_t e)
{
    return r->data + (size_t) e * r->elemSize;
}

namespace {
// The entries of a sort: element numbers ordered by the record's own
// comparison of their elements.
struct IndexEntries {
    SortIndexRecord* r;
    typedef uint32_t Item;

    int compare(uint32_t x, uint32_t y) const
    {
        return r->compare(r->user, element(r, r->index[x]),
                          element(r, r->index[y]));
    }
    bool above(uint32_t x, uint32_t y) const { return compare(x, y) > 0; }
    bool below(uint32_t x, uint32_t y) const { return compare(x, y) < 0; }
    void swap(uint32_t x, uint32_t y) const
    {
        uint32_t t = r->index[x];
        r->index[x] = r->index[y];
        r->index[y] = t;
    }
    Item get(uint32_t k) const { return r->index[k]; }
    void set(uint32_t k, Item e) const { r->index[k] = e; }
    bool notAbove(Item e, uint32_t y) const
    {
        return r->compare(r->user, element(r, e), element(r, r->index[y])) <= 0;
    }
};

// Element numbers beside the int! values they stand for, ordered by the
// numbers as the datatype's comparison orders them.
struct IntKey {
    int64_t value;
    uint32_t element;
};

struct IntEntries {
    IntKey* keys;
    typedef IntKey Item;

    bool above(uint32_t x, uint32_t y) const
    {
        return keys[x].value > keys[y].value;
    }
    bool below(uint32_t x, uint32_t y) const
    {
        return keys[x].value < keys[y].value;
    }
    void swap(uint32_t x, uint32_t y) const
    {
        IntKey t = keys[x];
        keys[x] = keys[y];
        keys[y] = t;
    }
    Item get(uint32_t k) const { return keys[k]; }
    void set(uint32_t k, const Item& e) const { keys[k] = e; }
    bool notAbove(const Item& e, uint32_t y) const
    {
        return e.value <= keys[y].value;
    }
};
}

// Partitions entries lo to hi around the median of three, which ends at
// hi; returns the entry i that splits the range into lo..i-1 and i+1..hi.
// i and j never leave lo..hi-1, whatever the comparison answers.
template <class Entries>
static uint32_t partition(const Entries& en, uint32_t lo, uint32_t hi)
{
    uint32_t mid = lo + (hi - lo) / 2;
    if (en.above(lo, mid))
        en.swap(lo, mid);
    if (en.above(lo, hi))
        en.swap(lo, hi);
    if (en.above(mid, hi))
        en.swap(mid, hi);
    en.swap(mid, hi);

    uint32_t i = lo;
    uint32_t j = hi - 1;
    while (i < j) {
        if (en.below(i, hi)) {
            ++i;
            continue;
        }
        while (j > i && en.above(j, hi))
            --j;
        if (j == i)
            break;
        en.swap(i, j);
        ++i;
    }
    if (en.above(i, hi))
        en.swap(i, hi);
    return i;
}

// Each entry moves left past every entry it does not compare above.
template <class Entries>
static void insertionSort(const Entries& en, uint32_t lo, uint32_t hi)
{
    for (uint32_t k = lo + 1; k <= hi; ++k) {
        typename Entries::Item x = en.get(k);
        uint32_t m = k;
        while (m > lo && en.notAbove(x, m - 1)) {
            en.set(m, en.get(m - 1));
            --m;
        }
        en.set(m, x);
    }
}

// Ranges below this many entries are insertion-sorted: there the
// partitioning costs more than it saves.
static const uint32_t insertionLimit = 11;

template <class Entries>
static void sortRange(const Entries& en, uint32_t lo, uint32_t hi)
{
    while (lo < hi && hi - lo + 1 >= insertionLimit) {
        uint32_t i = partition(en, lo, hi);
        // The smaller part is sorted by recursion and the larger by the
        // loop, so the depth stays logarithmic.  The parts are disjoint,
        // so the order of the two makes no difference to the result.
        if (i - lo < hi - i) {
            if (i > lo)
                sortRange(en, lo, i - 1);
            lo = i + 1;
        } else {
            sortRange(en, i + 1, hi);
            if (i == lo)
                return;
            hi = i - 1;
        }
    }
    if (lo < hi)
        insertionSort(en, lo, hi);
}

void qsortIndex(SortIndexRecord* r, uint32_t lo, uint32_t hi)
{
    sortRange(IndexEntries{r}, lo, hi);
}

// Fills the index array with first, first + step, ... below last; returns
// their number.
static uint32_t fillIndex(SortIndexRecord* r, uint32_t first, uint32_t last,
                          uint32_t step)
{
    if (step == 0 || last <= first)
        return 0;
    uint32_t n = (last - first) / step;
    for (uint32_t k = 0; k < n; ++k)
        r->index[k] = first + k * step;
    return n;
}

uint32_t quickSortIndex(SortIndexRecord* r, uint32_t first, uint32_t last,
                        uint32_t step)
{
    uint32_t n = fillIndex(r, first, last, step);
    if (n > 1)
        qsortIndex(r, 0, n - 1);
    return n;
}

//----------------------------------------------------------------------------
// Comparisons

struct SortContext {
    UThread* ut;
    UBlockIt fields;        // the /field block's slice
};

static int compareOrder(void* user, const void* a, const void* b)
{
    SortContext* sc = (SortContext*) user;
    return ur_compare(sc->ut, (const UCell*) a, (const UCell*) b);
}

static int compareOrderCase(void* user, const void* a, const void* b)
{
    SortContext* sc = (SortContext*) user;
    return ur_compareCase(sc->ut, (const UCell*) a, (const UCell*) b);
}

// The element a field number names in a record's slice, or null outside:
// k above 0 counts from the start (1 the first), 0 is the first, k below 0
// counts back from the end.
static const UCell* recordField(UThread* ut, const UCell* rec, int64_t k)
{
    UBlockIt bi;
    ur_blockIt(ut, &bi, rec);
    int64_t len = bi.end - bi.it;
    int64_t i = (k > 0) ? k - 1 : (k == 0) ? 0 : len + k;
    return (i >= 0 && i < len) ? bi.it + i : nullptr;
}

// The value of a word in a context, or null when it lacks the word.
static const UCell* contextField(UThread* ut, const UCell* ctxC, UAtom atom)
{
    const UDataBuffer* ctx = ur_bufferSeries(ut, ctxC);
    int i = ur_ctxLookup(ctx, atom);
    return (i >= 0) ? ur_ctxCells(ctx) + i : nullptr;
}

// Records compared field by field: int! fields of blocks, word! fields of
// contexts; an option! after a field inverts it.  A field that either
// record lacks makes the pair equal.
static int compareField(void* user, const void* pa, const void* pb)
{
    SortContext* sc = (SortContext*) user;
    UThread* ut = sc->ut;
    const UCell* a = (const UCell*) pa;
    const UCell* b = (const UCell*) pb;
    if (ur_type(a) != ur_type(b))
        return 0;
    int fieldType;
    if (ur_is(a, UT_BLOCK))
        fieldType = UT_INT;
    else if (ur_is(a, UT_CONTEXT))
        fieldType = UT_WORD;
    else
        return 0;

    for (const UCell* f = sc->fields.it; f != sc->fields.end; ++f) {
        if (!ur_is(f, fieldType))
            continue;
        bool invert = f + 1 != sc->fields.end && ur_is(f + 1, UT_OPTION);
        const UCell *ea, *eb;
        if (fieldType == UT_INT) {
            ea = recordField(ut, a, ur_int(f));
            eb = recordField(ut, b, ur_int(f));
        } else {
            ea = contextField(ut, a, ur_atom(f));
            eb = contextField(ut, b, ur_atom(f));
        }
        if (!ea || !eb)
            return 0;
        int c = ur_compare(ut, ea, eb);
        if (c)
            return invert ? -c : c;
        if (invert)
            ++f;
    }
    return 0;
}

//----------------------------------------------------------------------------
// sort

// Whether the cells differ in nothing but their numbers: the same datatype,
// flags and extra bits (the rest of their head is padding).
static bool sameButNumbers(const UCell* cells, uint32_t n)
{
    uint32_t head;
    std::memcpy(&head, cells, sizeof head);
    for (uint32_t k = 1; k < n; ++k) {
        uint32_t h;
        std::memcpy(&h, cells + k, sizeof h);
        if (h != head)
            return false;
    }
    return true;
}

// sort ser /case /group size int! /field b block!
CFUNC(cfunc_sort)
{
    UCell ser = *a1;
    int type = ur_type(&ser);
    if (!ur_isBlockType(type))
        return ur_error(ut, UR_ERR_INTERNAL, "FIXME: sort only supports block!");
    int opt = CFUNC_OPTIONS;
    int64_t g = (opt & 2) ? ur_int(CFUNC_OPT_ARG(1)) : 1;
    UBlockIt bi;
    ur_blockIt(ut, &bi, &ser);
    int64_t n = bi.end - bi.it;
    if (g < 1)
        g = 1;
    uint32_t groups = (uint32_t) (n / g);
    uint32_t cells = groups * (uint32_t) g;

    UDataBuffer* out = ur_makeBlockCell(ut, type, (int32_t) cells, res);
    if (!out)
        return 0;
    if (!cells)
        return 1;
    if (!out->ptr.v)
        return outOfMemory(ut);

    SortContext sc;
    sc.ut = ut;
    sc.fields.it = sc.fields.end = nullptr;
    SortIndexRecord rec;
    if (opt & 4) {
        UCell fields = *CFUNC_OPT_ARG(2);
        ur_blockIt(ut, &sc.fields, &fields);
        rec.compare = compareField;
    } else {
        rec.compare = (opt & 1) ? compareOrderCase : compareOrder;
    }
    // The index array lives in the tail of the new block's storage, which
    // the sorted groups fill from the front: group k ends before entry
    // k + 1 begins, since a group takes at least 16 bytes and an entry 4.
    uint8_t* store = out->ptr.b;
    rec.index = (uint32_t*) (store + (size_t) cells * sizeof(UCell)
                                   - (size_t) groups * sizeof(uint32_t));
    ur_blockIt(ut, &bi, &ser);      // the store may have moved
    rec.data = (const uint8_t*) bi.it;
    rec.elemSize = sizeof(UCell);
    rec.user = &sc;
    // Groups led by int! values alone are ordered by their numbers in
    // place of the comparison's call.
    bool ints = !(opt & 4);
    for (uint32_t k = 0; ints && k < cells; k += (uint32_t) g)
        ints = ur_is(bi.it + k, UT_INT);
    if (ints && g == 1 && sameButNumbers(bi.it, cells)) {
        // Cells that differ in their numbers alone come out the same in
        // any order of equal numbers: the numbers are sorted by themselves
        // in the new block's storage, then the cells are made around them.
        int64_t* nums = (int64_t*) out->ptr.v;
        for (uint32_t k = 0; k < cells; ++k)
            nums[k] = ur_int(bi.it + k);
        std::sort(nums, nums + cells);
        UCell cell = bi.it[0];
        for (uint32_t k = cells; k-- > 0;) {
            // Made from the last down: cell k overwrites numbers 2k and
            // 2k + 1, whose cells are made already.
            ur_int(&cell) = nums[k];
            out->ptr.cell[k] = cell;
        }
        out->used = (int32_t) cells;
        return 1;
    }
    uint32_t entries = fillIndex(&rec, 0, cells, (uint32_t) g);
    if (entries > 1) {
        IntKey* keys = nullptr;
        if (ints) {
            // Without the memory the comparison's calls do the same.
            bool pending = ur_memTakeFailure();
            keys = (IntKey*) ur_memAlloc((size_t) entries * sizeof(IntKey));
            ur_memTakeFailure();
            if (pending)
                ur_memRaiseFailure();
        }
        if (keys) {
            // Sorted beside their numbers, in the same steps.
            for (uint32_t k = 0; k < entries; ++k)
                keys[k] = {ur_int(bi.it + rec.index[k]), rec.index[k]};
            sortRange(IntEntries{keys}, 0, entries - 1);
            for (uint32_t k = 0; k < entries; ++k)
                rec.index[k] = keys[k].element;
            ur_memFree(keys);
        } else {
            qsortIndex(&rec, 0, entries - 1);
        }
    }

    UCell* dest = out->ptr.cell;
    size_t groupBytes = (size_t) g * sizeof(UCell);
    for (uint32_t k = 0; k < groups; ++k) {
        uint32_t e = rec.index[k];
        std::memcpy(dest + (size_t) k * g, bi.it + e, groupBytes);
    }
    out->used = (int32_t) cells;
    return 1;
}

//----------------------------------------------------------------------------
// Set operations

struct SetSearch {
    UThread* ut;
    const USeriesTypeMethods* mt;   // of the datatype of both operands
    int opt;                        // find options
};

// Whether val is in the cells it to end of buf, by the find method.
static bool member(const SetSearch& ss, UDataBuffer* buf, UIndex it,
                   UIndex end, const UCell* val)
{
    USeriesSlice si = { buf, it, end };
    return ss.mt->find(ss.ut, &si, val, ss.opt) >= 0;
}

enum SetOp { SET_INTERSECT, SET_DIFFERENCE, SET_UNION };

// Appends to out each cell of the slice of src that passes the test of op
// against the slice of b and against what out holds already.
static int addCells(const SetSearch& ss, SetOp op, const UCell* src,
                    const UCell* b, UDataBuffer* out)
{
    UThread* ut = ss.ut;
    USeriesSlice sb;
    ur_seriesSlice(ut, &sb, b);
    UBlockIt bi;
    ur_blockIt(ut, &bi, src);
    for (const UCell* it = bi.it; it != bi.end; ++it) {
        bool keep;
        if (op == SET_DIFFERENCE)
            keep = !member(ss, sb.buf, sb.it, sb.end, it);
        else if (op == SET_INTERSECT)
            keep = member(ss, sb.buf, sb.it, sb.end, it) &&
                   !member(ss, out, 0, out->used, it);
        else
            keep = !member(ss, out, 0, out->used, it);
        if (keep && !ur_blkPush(out, it))
            return outOfMemory(ut);
    }
    return 1;
}

static int setRelation(UThread* ut, SetOp op, UCell* a1, UCell* res, int opt)
{
    UCell a = a1[0];
    UCell b = a1[1];
    int type = ur_type(&a);
    if (type != ur_type(&b))
        return ur_error(ut, UR_ERR_DATATYPE,
                        "intersect/difference expected series of the same type");
    if (!ur_isBlockType(type))
        return ur_error(ut, UR_ERR_INTERNAL,
                        "FIXME: set_relation only supports block!");
    UDataBuffer* out = ur_makeBlockCell(ut, type, 0, res);
    if (!out)
        return 0;
    // Each search looks for one cell of a or b in the slice of the other
    // or in the result built so far.
    SetSearch ss = { ut, ur_seriesMethods(ut, type),
                     (opt & 1) ? UR_FIND_CASE : 0 };
    if (!addCells(ss, op, &a, &b, out))
        return 0;
    if (op == SET_UNION)
        return addCells(ss, op, &b, &a, out);
    return 1;
}

// intersect a b /case
CFUNC(cfunc_intersect)
{
    return setRelation(ut, SET_INTERSECT, a1, res, CFUNC_OPTIONS);
}

// difference a b /case
CFUNC(cfunc_difference)
{
    return setRelation(ut, SET_DIFFERENCE, a1, res, CFUNC_OPTIONS);
}

// union a b /case
CFUNC(cfunc_union)
{
    return setRelation(ut, SET_UNION, a1, res, CFUNC_OPTIONS);
}

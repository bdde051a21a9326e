// The block!, paren!, path!, lit-path! and set-path! datatypes, whose
// buffers hold cells, and the guard of the text forms against values that
// hold themselves.
//
// Index:
//   Text form guard
//   Make, convert, copy
//   Compare
//   Operate
//   Select, pick, poke
//   Append, insert, change, remove, reverse, find
//   Text forms

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_tokenize.h"
#include "script/core/ur_string.h"

#include <cmath>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

//----------------------------------------------------------------------------
// Text form guard

// Deepest nesting of containers written by the text forms: each level
// costs a few C stack frames, and data read from outside can nest far
// deeper than any script writes by hand.
static const size_t maxPrintNesting = 512;

// The containers (by buffer id) whose text is being written on this OS
// thread, outermost first.
static thread_local std::vector<UIndex> printPath;

// Returns 0 when the container is already being written or the nesting is too deep. The caller
// then writes a short marker and must not call print_leave, because nothing was pushed.
int print_enter(UIndex bufN)
{
    if (printPath.size() >= maxPrintNesting)
        return 0;
    // A plain scan is enough, as the path never holds more than maxPrintNesting entries.
    for (UIndex n : printPath)
        if (n == bufN)
            return 0;
    printPath.push_back(bufN);
    return 1;
}

// Pairs with a print_enter that returned 1. Popping as soon as a container is finished lets one
// that appears twice side by side be written in full both times.
void print_leave()
{
    printPath.pop_back();
}

//----------------------------------------------------------------------------
// Make, convert, copy

// A new buffer of the datatype holding the cells of a series slice; res
// becomes a series of that datatype over it.
static int copyCells(UThread* ut, int type, const UCell* from, UCell* res)
{
    const UCell src = *from;        // res may be the source cell
    UBlockIt bi;
    ur_blockIt(ut, &bi, &src);
    int32_t n = (int32_t) (bi.end - bi.it);
    UDataBuffer* buf = ur_makeBlockCell(ut, type, n, res);
    if (!buf)
        return 0;
    if (n && !buf->ptr.v)
        return outOfMemory(ut);
    ur_blockIt(ut, &bi, &src);      // the store may have moved
    // The cells are copied as they are, so nested blocks are not duplicated: the copy's cells
    // still refer to the same inner buffers.
    if (n)
        std::memcpy(buf->ptr.cell, bi.it, n * sizeof(UCell));
    buf->used = n;
    return 1;
}

// Makes a block with room for size cells. The limit keeps the size in bytes within 32 bits, a
// negative size counts as 0, and a zero-sized block may have no memory without that being a
// failure.
static int makeEmpty(UThread* ut, int type, int64_t size, UCell* res)
{
    int32_t n = 0;
    if (!series_makeSize(ut, type, size, INT32_MAX / (int32_t) sizeof(UCell), &n))
        return 0;
    UDataBuffer* buf = ur_makeBlockCell(ut, type, n, res);
    if (!buf)
        return 0;
    return (n && !buf->ptr.v) ? outOfMemory(ut) : 1;
}

// Source text becomes cells through the tokenizer, which is not part of
// the run time yet; an empty slice needs none.
static int makeFromText(UThread* ut, int type, const UCell* from, UCell* res)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, from);
    if (si.it >= si.end)
        return makeEmpty(ut, type, 0, res);
    // Both the string's cell and the new block's buffer id are kept aside: res may be the source
    // cell, and making the block may move buffers.
    UCell strC = *from;
    if (!makeEmpty(ut, type, 0, res))
        return 0;
    UIndex blkN = res->series.buf;
    // The new block is held while the tokenizer fills it. The code below gathers its outcome in ok
    // instead of returning early, so that the hold is released whether or not tokenizing succeeds.
    int hold = ur_holdBuffer(ut, blkN);
    int ok;
    // The header is fetched only now, after the new block was made. The positions in si are plain
    // indices and remain valid.
    const UDataBuffer* str = ur_bufferSeries(ut, &strC);
    if (str->form == UR_ENC_UCS2) {
        // A UCS-2 slice is tokenized from UTF-8 text.
        UDataBuffer tmp;
        ur_strInit(&tmp, UR_ENC_UTF8, 0);
        ok = ur_strAppend(&tmp, str, si.it, si.end);
        if (ok)
            ok = ur_tokenizeB(ut, blkN, 1, tmp.ptr.c, tmp.ptr.c + tmp.used);
        else
            ok = outOfMemory(ut);
        // The temporary buffer belongs to this function and is freed on success and failure alike.
        ur_arrFree(&tmp);
    } else {
        // The third argument tells whether the bytes are UTF-8, and the converted copy above
        // passes 1 for it.
        ok = ur_tokenizeB(ut, blkN, str->form == UR_ENC_UTF8,
                          str->ptr.c + si.it, str->ptr.c + si.end);
    }
    ur_releaseBuffer(ut, hold);
    return ok;
}

static int makeBlockType(UThread* ut, int type, const UCell* from, UCell* res,
                         bool convert)
{
    // The order of the tests is what separates make from convert. Text is tokenized and block
    // types are copied either way, but an int! 5 reserves room for five cells in make and becomes
    // the block [5] in convert.
    int src = ur_type(from);
    if (src == UT_STRING)
        return makeFromText(ut, type, from, res);
    if (ur_isBlockType(src))
        return copyCells(ut, type, from, res);
    if (convert) {
        // The value is copied before res is overwritten, since both may be the same cell.
        const UCell val = *from;
        UDataBuffer* buf = ur_makeBlockCell(ut, type, 1, res);
        if (!buf)
            return 0;
        return ur_blkPush(buf, &val) ? 1 : outOfMemory(ut);
    }
    if (src == UT_INT)
        return makeEmpty(ut, type, ur_int(from), res);
    return ur_error(ut, UR_ERR_DATATYPE,
                    "make block! expected int!/string!/block!");
}

int block_make(UThread* ut, const UCell* from, UCell* res)
{
    return makeBlockType(ut, UT_BLOCK, from, res, false);
}

int block_convert(UThread* ut, const UCell* from, UCell* res)
{
    return makeBlockType(ut, UT_BLOCK, from, res, true);
}

int paren_make(UThread* ut, const UCell* from, UCell* res)
{
    return makeBlockType(ut, UT_PAREN, from, res, false);
}

int paren_convert(UThread* ut, const UCell* from, UCell* res)
{
    return makeBlockType(ut, UT_PAREN, from, res, true);
}

// From a block! or paren!: its int! and word! cells only; from a path:
// all its cells.
static int makePath(UThread* ut, int type, const UCell* from, UCell* res)
{
    // A path of any kind keeps its cells and only changes its datatype, so a set-path! can become
    // a path! and the other way round.
    int src = ur_type(from);
    if (src == UT_PATH || src == UT_LITPATH || src == UT_SETPATH)
        return copyCells(ut, type, from, res);
    if (src != UT_BLOCK && src != UT_PAREN)
        return ur_error(ut, UR_ERR_DATATYPE, "make path! expected block!");

    const UCell blk = *from;
    UBlockIt bi;
    ur_blockIt(ut, &bi, &blk);
    // The cells to keep are counted first, so the buffer gets its exact size. The copying loop has
    // to apply the same test, as it writes without checking the capacity. [a 1 "x" b] counts 3 and
    // gives a/1/b.
    int32_t n = 0;
    for (const UCell* it = bi.it; it != bi.end; ++it)
        n += ur_is(it, UT_INT) || ur_is(it, UT_WORD);
    UDataBuffer* buf = ur_makeBlockCell(ut, type, n, res);
    if (!buf)
        return 0;
    if (n && !buf->ptr.v)
        return outOfMemory(ut);
    // The block is walked again from a fresh lookup, because making the path's buffer may have
    // moved the store.
    ur_blockIt(ut, &bi, &blk);
    for (; bi.it != bi.end; ++bi.it)
        if (ur_is(bi.it, UT_INT) || ur_is(bi.it, UT_WORD))
            buf->ptr.cell[buf->used++] = *bi.it;
    return 1;
}

int path_make(UThread* ut, const UCell* from, UCell* res)
{
    return makePath(ut, UT_PATH, from, res);
}

int litpath_make(UThread* ut, const UCell* from, UCell* res)
{
    return makePath(ut, UT_LITPATH, from, res);
}

int setpath_make(UThread* ut, const UCell* from, UCell* res)
{
    return makePath(ut, UT_SETPATH, from, res);
}

// Keeps the source's datatype. With no result to return, a failed copy leaves none! in res.
void block_copy(UThread* ut, const UCell* from, UCell* res)
{
    if (!copyCells(ut, ur_type(from), from, res))
        ur_setId(res, UT_NONE);
}

//----------------------------------------------------------------------------
// Compare

static inline int sameSlice(const UCell* a, const UCell* b)
{
    return a->series.buf == b->series.buf && a->series.it == b->series.it &&
           a->series.end == b->series.end;
}

// Equality of two block-type cells in depth.  Nested blocks are compared
// with an explicit stack; a pair of slices met again while it is being
// compared counts as equal, so cyclic data ends and each pair is compared
// once.
static int blocksEqual(UThread* ut, const UCell* a, const UCell* b, int test)
{
    struct Frame { UIndex bufA, bufB; int32_t itA, itB, n, i; };
    typedef std::tuple<UIndex, int32_t, UIndex, int32_t, int32_t> PairKey;
    std::vector<Frame> stack;
    std::set<PairKey> seen;

    // Pushes the pair; 0 when the two slices differ in length.
    auto enter = [&](const UCell* x, const UCell* y) -> int {
        // Identical slices need no walk, so nothing is pushed for them.
        if (sameSlice(x, y))
            return 1;
        UBlockIt bx, by;
        const UDataBuffer* ba = ur_blockIt(ut, &bx, x);
        const UDataBuffer* bb = ur_blockIt(ut, &by, y);
        int32_t n = (int32_t) (bx.end - bx.it);
        if (n != by.end - by.it)
            return 0;
        int32_t itA = (int32_t) (bx.it - ba->ptr.cell);
        int32_t itB = (int32_t) (by.it - bb->ptr.cell);
        // Pairs are never taken out of seen. The first difference ends the whole comparison, so a
        // pair met before is either known to be equal or still on the stack. Empty slices are
        // equal once their lengths match.
        if (n && seen.insert(PairKey(x->series.buf, itA, y->series.buf, itB, n)).second)
            stack.push_back({x->series.buf, y->series.buf, itA, itB, n, 0});
        return 1;
    };

    if (!enter(a, b))
        return 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.i >= f.n) {
            stack.pop_back();
            continue;
        }
        // The frames keep buffer ids and indices, and the cells are looked up again for each step.
        const UCell* x = ur_bufferEnv(ut, f.bufA)->ptr.cell + f.itA + f.i;
        const UCell* y = ur_bufferEnv(ut, f.bufB)->ptr.cell + f.itB + f.i;
        // The position advances before enter may push a frame, since a push can reallocate the
        // stack and leave f dangling.
        ++f.i;
        // The higher of the two type numbers picks the compare method, so a mixed pair is judged
        // by the same method whichever side each value is on.
        int t = (ur_type(x) > ur_type(y)) ? ur_type(x) : ur_type(y);
        if (ur_isBlockType(t)) {
            // Nested blocks must agree in type as well as content: a paren! does not equal a
            // block! with the same cells.
            if (ur_type(x) != ur_type(y) || !enter(x, y))
                return 0;
        } else {
            const UTypeMethods* dt = ut->types[t];
            if (!dt || !dt->compare(ut, x, y, test))
                return 0;
        }
    }
    return 1;
}

int block_compare(UThread* ut, const UCell* a, const UCell* b, int test)
{
    switch (test) {
    case UR_COMPARE_SAME:
        return sameSlice(a, b);
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        // The outer types have to match too, the same rule that blocksEqual applies to nested
        // blocks.
        if (ur_type(a) != ur_type(b))
            return 0;
        return blocksEqual(ut, a, b, test);
    default:
        return 0;     // blocks are not ordered
    }
}

//----------------------------------------------------------------------------
// Operate

static inline int isIntLike(int t) { return t == UT_CHAR || t == UT_INT; }
static inline int isRealLike(int t)
{
    return t == UT_DOUBLE || t == UT_TIME || t == UT_DATE;
}

// A double truncated towards zero to 32 bits: NaN gives 0 and values
// beyond the 64-bit range saturate before the low 32 bits are taken.
static uint32_t truncate32(double d)
{
    // NaN and values outside the 64-bit range have no defined conversion to an integer, so they
    // are dealt with before the cast.
    if (std::isnan(d))
        return 0;
    // The constant rounds to 2 to the power 63 as a double, the first value that does not fit.
    // Such values give 0xFFFFFFFF, the low half of INT64_MAX, and those at the negative limit give
    // 0.
    if (d >= 9223372036854775807.0)
        return (uint32_t) INT64_MAX;
    if (d <= -9223372036854775808.0)
        return (uint32_t) INT64_MIN;
    // Going through int64_t keeps the sign: -2.7 becomes -2 and then 0xFFFFFFFE, which acts as -2
    // in the wrapping sums of foldInt.
    return (uint32_t) (int64_t) d;
}

static int foldInt(UThread* ut, const UCell* a, const UCell* b, UCell* res,
                   int op, const UBlockIt& bi)
{
    if (op == UR_OP_DIV || op == UR_OP_MOD)
        return unset_operate(ut, a, b, res, op);
    // The fold runs on unsigned 32-bit values because they wrap on overflow, where signed ones
    // would be undefined.
    uint32_t acc = (uint32_t) ur_int(a);
    for (const UCell* it = bi.it; it != bi.end; ++it) {
        uint32_t v;
        if (isIntLike(ur_type(it)))
            v = (uint32_t) ur_int(it);
        else if (isRealLike(ur_type(it)))
            v = truncate32(ur_double(it));
        else
            continue;
        // Division and modulo were turned away above, and xor is the default branch. An operator
        // added later needs its own case, or it would be folded as xor.
        switch (op) {
        case UR_OP_ADD: acc += v; break;
        case UR_OP_SUB: acc -= v; break;
        case UR_OP_MUL: acc *= v; break;
        case UR_OP_AND: acc &= v; break;
        case UR_OP_OR:  acc |= v; break;
        default:        acc ^= v; break;
        }
    }
    int type = ur_type(a);
    ur_setId(res, type);
    // The 32-bit result is read as signed before it is widened: 2147483647 + [1] gives
    // -2147483648. The type stays that of the left operand, so a char! remains a char!.
    ur_int(res) = (int64_t) (int32_t) acc;
    return 1;
}

static int foldReal(UThread* ut, const UCell* a, const UCell* b, UCell* res,
                    int op, const UBlockIt& bi)
{
    // Only add, subtract and multiply are folded for real numbers; every other operator is left to
    // unset_operate.
    if (op != UR_OP_ADD && op != UR_OP_SUB && op != UR_OP_MUL)
        return unset_operate(ut, a, b, res, op);
    double acc = ur_double(a);
    for (const UCell* it = bi.it; it != bi.end; ++it) {
        double v;
        if (isRealLike(ur_type(it)))
            v = ur_double(it);
        else if (isIntLike(ur_type(it)))
            v = (double) ur_int(it);
        else
            continue;
        // Integers join in as doubles and nothing is truncated: 10.0 + [1 2.7 "x" 3] gives 16.7,
        // where the integer fold gives 16.
        acc = (op == UR_OP_ADD) ? acc + v : (op == UR_OP_SUB) ? acc - v
                                          : acc * v;
    }
    int type = ur_type(a);
    ur_setId(res, type);
    ur_double(res) = acc;
    return 1;
}

// A number folded with the numbers of a block: 10 + [1 2.7 "x" 3] is 16.
int block_operate(UThread* ut, const UCell* a, const UCell* b, UCell* res,
                  int op)
{
    const UCell ca = *a, cb = *b;   // res may be an operand
    int ta = ur_type(&ca);
    // The block! has to be the right operand and the number the left one, and the number's type
    // decides which fold is used.
    if (!ur_is(&cb, UT_BLOCK) || !(isIntLike(ta) || isRealLike(ta)))
        return ur_error(ut, UR_ERR_DATATYPE,
                        "block! operator exepected char!/int!/double!");
    UBlockIt bi;
    ur_blockIt(ut, &bi, &cb);
    return isIntLike(ta) ? foldInt(ut, &ca, &cb, res, op, bi)
                         : foldReal(ut, &ca, &cb, res, op, bi);
}

//----------------------------------------------------------------------------
// Select, pick, poke

const UCell* block_select(UThread* ut, const UCell* cell, const UCell* sel,
                          UCell* tmp)
{
    // A hit returns a pointer straight into the block's buffer, so it must be used or copied
    // before that buffer changes. The tmp cell is used only for none!.
    if (ur_is(sel, UT_INT)) {
        const UDataBuffer* buf = ur_bufferSeries(ut, cell);
        int64_t i = ur_selectIndex(cell, ur_int(sel));
        if (i >= 0 && i < buf->used)
            return buf->ptr.cell + i;
    } else if (ur_is(sel, UT_WORD)) {
        UBlockIt bi;
        ur_blockIt(ut, &bi, cell);
        for (const UCell* it = bi.it; it != bi.end; ++it) {
            // Any kind of word matches by its atom, so the word b also finds a set-word b: in the
            // block. In [a 1 b 2] it selects 2.
            if (ur_isWordType(ur_type(it)) && ur_atom(it) == ur_atom(sel)) {
                if (it + 1 != bi.end)
                    return it + 1;
                // The first match decides: when it is the last cell of the slice, the search ends
                // and the result is none!.
                break;
            }
        }
    } else {
        // Null tells the caller that an error was raised, unlike the none! of a value that is
        // merely not there.
        ur_error(ut, UR_ERR_SCRIPT, "block select expected int!/word!");
        return nullptr;
    }
    ur_setId(tmp, UT_NONE);
    return tmp;
}

void block_pick(const UDataBuffer* buf, UIndex n, UCell* res)
{
    if (n >= 0 && n < buf->used)
        *res = buf->ptr.cell[n];
    else
        ur_setId(res, UT_NONE);
}

void block_poke(UDataBuffer* buf, UIndex n, const UCell* val)
{
    if (n >= 0 && n < buf->used) {
        // As in series_splice, ur_blkTouch comes before a cell already in the buffer is
        // overwritten.
        ur_blkTouch(buf);
        buf->ptr.cell[n] = *val;
    }
}

//----------------------------------------------------------------------------
// Append, insert, change, remove, reverse, find

static inline int isBlockOrParen(const UCell* c)
{
    return ur_is(c, UT_BLOCK) || ur_is(c, UT_PAREN);
}

int block_append(UThread* ut, UDataBuffer* buf, const UCell* val)
{
    // Only block! and paren! values are appended cell by cell; a path is pushed as the single
    // value it is.
    if (!isBlockOrParen(val)) {
        const UCell copy = *val;    // val may lie in buf
        return ur_blkPush(buf, &copy) ? 1 : outOfMemory(ut);
    }
    UBlockIt bi;
    ur_blockIt(ut, &bi, val);
    int32_t n = (int32_t) (bi.end - bi.it);
    // A block appended to itself appends its slice as it was.
    return series_splice(buf, buf->used, 0, bi.it, n) ? 1 : outOfMemory(ut);
}

int block_insert(UThread* ut, UDataBuffer* buf, UIndex index,
                 const UCell* val, UIndex part)
{
    const UCell* cells = val;
    int32_t n = 1;
    UBlockIt bi;
    // Here part limits how many cells of a block! or paren! go in, and 0 or less inserts nothing.
    // Any other value goes in as one cell whatever part is.
    if (isBlockOrParen(val)) {
        ur_blockIt(ut, &bi, val);
        n = (int32_t) (bi.end - bi.it);
        if (part < n)
            n = part;
        if (n <= 0)
            return 1;
        cells = bi.it;
    }
    if (index < 0)
        index = 0;
    if (index > buf->used)
        index = buf->used;
    // The cells may come from buf itself, and val may even be one of its cells; series_splice
    // copies such data aside before it makes room.
    return series_splice(buf, index, 0, cells, n) ? 1 : outOfMemory(ut);
}

int block_change(UThread* ut, USeriesSlice* si, const UCell* val,
                 UIndex part)
{
    // Paths are spread into their cells here as well, unlike in block_append and block_insert,
    // which take a path as one value.
    if (ur_isBlockType(ur_type(val))) {
        UBlockIt bi;
        ur_blockIt(ut, &bi, val);
        return series_change(ut, si, bi.it, (UIndex) (bi.end - bi.it), part);
    }
    const UCell copy = *val;
    // A single value replaces at least one cell, and with part 3 it replaces three, which shortens
    // the block by two.
    return series_change(ut, si, &copy, 1, (part > 1) ? part : 1);
}

// A part of 0 or less removes one cell.
void block_remove(UThread*, USeriesSlice* si, UIndex part)
{
    ur_arrErase(si->buf, si->it, (part > 0) ? part : 1);
}

void block_reverse(const USeriesSlice* si)
{
    // An empty slice has to leave here, because the loop below steps b back before its first
    // comparison.
    if (si->it >= si->end)
        return;
    ur_blkTouch(si->buf);
    UCell* a = si->buf->ptr.cell + si->it;
    UCell* b = si->buf->ptr.cell + si->end;
    // The ends move towards each other: with four cells, 0 and 3 are swapped, then 1 and 2, and
    // the loop stops once b drops below a. The middle cell of an odd count stays in place.
    for (; a < --b; ++a) {
        UCell t = *a;
        *a = *b;
        *b = t;
    }
}

int block_find(UThread* ut, const USeriesSlice* si, const UCell* val, int opt)
{
    int (*equal)(UThread*, const UCell*, const UCell*) =
        (opt & UR_FIND_CASE) ? ur_equalCase : ur_equal;
    const UCell* cells = si->buf->ptr.cell;
    if (opt & UR_FIND_LAST) {
        // Counting i down from one past the cell under test lets the loop reach si->it itself
        // without passing below it. Both loops return an index from the buffer's start, not from
        // the slice's.
        for (UIndex i = si->end; i > si->it; --i)
            if (equal(ut, val, cells + i - 1))
                return i - 1;
    } else {
        for (UIndex i = si->it; i < si->end; ++i)
            if (equal(ut, val, cells + i))
                return i;
    }
    return -1;
}

//----------------------------------------------------------------------------
// Text forms

void block_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int depth)
{
    bool paren = ur_is(cell, UT_PAREN);
    // The marker goes out before any bracket is written, and the early return leaves the path as
    // it was.
    if (!print_enter(cell->series.buf)) {
        ur_strAppendCStr(str, paren ? "(...)" : "[...]");
        return;
    }
    // A negative depth leaves out the outermost brackets only. Starting at -1, the values inside
    // get depth 0, so nested blocks keep theirs and line breaks start without indentation.
    bool brackets = depth >= 0;
    if (brackets)
        ur_strAppendChar(str, paren ? '(' : '[');

    UBlockIt bi;
    ur_blockIt(ut, &bi, cell);
    const UCell* first = bi.it;
    for (const UCell* it = bi.it; it != bi.end; ++it) {
        // A line break takes the place of the separating space. The flag on the first value puts a
        // break right after the opening bracket.
        if (ur_flags(it) & UR_FLAG_EOL) {
            ur_strAppendChar(str, '\n');
            ur_strAppendIndent(str, depth + 1);
        } else if (it != first) {
            ur_strAppendChar(str, ' ');
        }
        ur_toStr(ut, it, str, depth + 1);
    }

    // A block whose first value began a line closes on a line of its own.
    if (first != bi.end && (ur_flags(first) & UR_FLAG_EOL)) {
        ur_strAppendChar(str, '\n');
        if (brackets)
            ur_strAppendIndent(str, depth);
    }
    if (brackets)
        ur_strAppendChar(str, paren ? ')' : ']');
    print_leave();
}

// Joins the text forms of the values with single spaces. No brackets are written and line flags
// are ignored, but the guard against cycles is the same as in block_toString.
void block_toText(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    if (!print_enter(cell->series.buf)) {
        ur_strAppendCStr(str, "[...]");
        return;
    }
    UBlockIt bi;
    ur_blockIt(ut, &bi, cell);
    for (const UCell* it = bi.it; it != bi.end; ++it) {
        if (it != bi.it)
            ur_strAppendChar(str, ' ');
        ur_toText(ut, it, str);
    }
    print_leave();
}

void path_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int depth)
{
    if (!print_enter(cell->series.buf)) {
        ur_strAppendCStr(str, "[...]");
        return;
    }
    // The datatype shows in the marks around the cells: a lit-path! begins with a quote and a
    // set-path! ends with a colon, as in 'a/1 and a/1:.
    if (ur_is(cell, UT_LITPATH))
        ur_strAppendChar(str, '\'');
    UBlockIt bi;
    ur_blockIt(ut, &bi, cell);
    for (const UCell* it = bi.it; it != bi.end; ++it) {
        if (it != bi.it)
            ur_strAppendChar(str, '/');
        // The cells get the path's own depth, not one more, since a path adds no level of
        // indentation.
        ur_toStr(ut, it, str, depth);
    }
    if (ur_is(cell, UT_SETPATH))
        ur_strAppendChar(str, ':');
    print_leave();
}

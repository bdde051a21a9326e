// The context! and error! datatypes: make, copy, compare, select and the
// text forms.  The context buffer itself (words, lookup, cloning, binding)
// is in ur_context.cpp; raising errors and their traces in ur_env.cpp.
//
// Index:
//   context!
//   error!

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"

#include <vector>

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

static void appendIndent(UDataBuffer* str, int depth)
{
    if (depth > 0)
        ur_strAppendIndent(str, depth);
}

//----------------------------------------------------------------------------
// context!

// A context of the block's set-words, all unset!, with the whole block
// bound to it in self mode.  The block is not evaluated.
static int contextFromBlock(UThread* ut, const UCell* from, UCell* res)
{
    const UCell blk = *from;        // res may be the source cell
    UCellSlice cs;
    if (!ur_blkSliceM(ut, &cs, &blk))
        return 0;
    UDataBuffer* ctx = ur_makeContextCell(ut, 0, res);
    if (!ctx)
        return 0;
    UBlockIt bi;
    ur_blockIt(ut, &bi, &blk);      // the store may have moved
    for (; bi.it != bi.end; ++bi.it) {
        if (!ur_is(bi.it, UT_SETWORD) || ur_ctxLookup(ctx, ur_atom(bi.it)) >= 0)
            continue;
        if (ur_ctxAppendWord(ctx, ur_atom(bi.it)) < 0) {
            if (ur_memTakeFailure())
                return outOfMemory(ut);
            return ur_error(ut, UR_ERR_SCRIPT, "make context! has too many words");
        }
    }
    ur_ctxSort(ctx);
    return ur_bind(ut, ur_buffer(blk.series.buf), ctx, UR_BIND_TYPE_SELF);
}

int context_make(UThread* ut, const UCell* from, UCell* res)
{
    if (ur_is(from, UT_BLOCK))
        return contextFromBlock(ut, from, res);
    if (ur_is(from, UT_CONTEXT)) {
        const UCell src = *from;
        return ur_ctxClone(ut, ur_bufferSeries(ut, &src), res) ? 1 : 0;
    }
    return ur_error(ut, UR_ERR_DATATYPE, "make context! expected block!/context!");
}

void context_copy(UThread* ut, const UCell* from, UCell* res)
{
    const UCell src = *from;
    if (!ur_ctxClone(ut, ur_bufferSeries(ut, &src), res))
        ur_setId(res, UT_NONE);
}

int context_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    switch (test) {
    case UR_COMPARE_SAME:
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        return ur_is(a, UT_CONTEXT) && ur_is(b, UT_CONTEXT) &&
               a->series.buf == b->series.buf;
    default:
        return 0;
    }
}

const UCell* context_select(UThread* ut, const UCell* cell, const UCell* sel,
                            UCell* tmp)
{
    const UDataBuffer* ctx = ur_sortedContext(ut, cell);
    if (!ctx)
        return nullptr;
    if (!ur_is(sel, UT_WORD)) {
        ur_error(ut, UR_ERR_SCRIPT, "context select expected word!");
        return nullptr;
    }
    int i = ur_ctxLookup(ctx, ur_atom(sel));
    if (i >= 0)
        return ctx->ptr.cell + i;
    if (ur_atom(sel) == UR_ATOM_SELF) {
        *tmp = *cell;
        return tmp;
    }
    ur_error(ut, UR_ERR_SCRIPT, "context has no word '%s",
             ur_atomCStr(ut, ur_atom(sel)));
    return nullptr;
}

// Room for the atoms of a context printed without allocating.
static const int smallContextWords = 8;

void context_print(UThread* ut, const UDataBuffer* ctx, UDataBuffer* str,
                   int depth)
{
    int32_t n = ctx->used;
    UAtom small[smallContextWords];
    std::vector<UAtom> large;
    UAtom* atoms = small;
    if (n > smallContextWords) {
        large.resize(n);
        atoms = large.data();
    }
    if (n)
        ur_ctxWordAtoms(ctx, atoms);
    // A negative depth would print the values' brackets away.
    int valueDepth = (depth > 0) ? depth : 0;
    for (int32_t i = 0; i < n; ++i) {
        appendIndent(str, depth);
        ur_strAppendCStr(str, ur_atomCStr(ut, atoms[i]));
        ur_strAppendCStr(str, ": ");
        ur_toStr(ut, ctx->ptr.cell + i, str, valueDepth);
        ur_strAppendChar(str, '\n');
    }
}

// A context met again inside its own text is written as ~context!~.
static int enterContext(UThread* ut, const UCell* cell, UDataBuffer* str)
{
    if (print_enter(cell->series.buf))
        return 1;
    unset_toString(ut, cell, str, 0);
    return 0;
}

void context_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int depth)
{
    if (!enterContext(ut, cell, str))
        return;
    const UDataBuffer* ctx = ur_bufferSeries(ut, cell);
    if (depth < 0) {
        context_print(ut, ctx, str, 0);
    } else {
        ur_strAppendCStr(str, "context [\n");
        context_print(ut, ctx, str, depth + 1);
        appendIndent(str, depth);
        ur_strAppendChar(str, ']');
    }
    print_leave();
}

void context_toText(UThread* ut, const UCell* cell, UDataBuffer* str, int depth)
{
    if (!enterContext(ut, cell, str))
        return;
    context_print(ut, ur_bufferSeries(ut, cell), str, depth);
    print_leave();
}

//----------------------------------------------------------------------------
// error!

int error_make(UThread* ut, const UCell* from, UCell* res)
{
    if (!ur_is(from, UT_STRING))
        return ur_error(ut, UR_ERR_DATATYPE, "make error! expected string! message");
    UIndex msg = from->series.buf;
    UIndex trace = ur_makeBlock(ut, 0);
    if (trace < 0)
        return 0;
    ur_setId(res, UT_ERROR);
    res->error.errorType = UR_ERR_SCRIPT;
    res->error.messageStr = msg;
    res->error.traceBlk = trace;
    return 1;
}

// The error's message as a string! cell; 0 for an error raised without
// one (no memory was left for it).
static int messageCell(UThread* ut, const UCell* err, UCell* msg)
{
    UIndex n = err->error.messageStr;
    if (n == 0 || ur_bufferEnv(ut, n)->type != UT_STRING)
        return 0;
    ur_initSeries(msg, UT_STRING, n);
    return 1;
}

int error_compare(UThread* ut, const UCell* a, const UCell* b, int test)
{
    if (test > UR_COMPARE_ORDER_CASE || !ur_is(a, UT_ERROR) || !ur_is(b, UT_ERROR))
        return 0;
    if (test <= UR_COMPARE_EQUAL_CASE)
        return a->error.errorType == b->error.errorType &&
               a->error.messageStr == b->error.messageStr &&
               a->error.traceBlk == b->error.traceBlk;
    if (a->error.errorType != b->error.errorType)
        return (a->error.errorType > b->error.errorType) ? 1 : -1;
    UCell ma, mb;
    int ha = messageCell(ut, a, &ma);
    int hb = messageCell(ut, b, &mb);
    if (!ha || !hb)
        return ha - hb;
    return ut->types[UT_STRING]->compare(ut, &ma, &mb, test);
}

// The source line around a trace position: from the nearest cell at or
// before it that began a line, to just before the next cell that does.
static void appendTraceLine(UThread* ut, const UCell* tc, UDataBuffer* str)
{
    if (!ur_isBlockType(ur_type(tc)))
        return;
    // A block can be destroyed while it runs (its last holder let go of it
    // and the collector ran): its record is then free, or another's.
    const UDataBuffer* blk = ur_bufferEnv(ut, tc->series.buf);
    if (!ur_isBlockType(blk->type) || !blk->ptr.v)
        return;
    UIndex end = tc->series.end;
    if (end < 0 || end > blk->used)
        end = blk->used;
    UIndex pos = (tc->series.it < 0) ? 0 : tc->series.it;
    if (pos >= end)
        pos = end - 1;
    if (pos < 0)
        return;
    const UCell* cells = blk->ptr.cell;
    UIndex start = pos;
    while (start > 0 && !(ur_flags(cells + start) & UR_FLAG_EOL))
        --start;
    UIndex stop = pos + 1;
    while (stop < end && !(ur_flags(cells + stop) & UR_FLAG_EOL))
        ++stop;

    for (UIndex i = start; i < stop; ++i) {
        if (i > start)
            ur_strAppendChar(str, ' ');
        UIndex mark = str->used;
        ur_toStr(ut, cells + i, str, 0);
        // A block on the line shows only up to its first line break.
        if (ur_is(cells + i, UT_BLOCK) || ur_is(cells + i, UT_PAREN)) {
            UIndex nl = ur_strFindChar(str, mark, str->used, '\n', UR_FIND_CASE);
            if (nl >= 0)
                str->used = nl;
        }
    }
}

void error_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    unsigned type = cell->error.errorType;
    if (type <= UR_ERR_INTERNAL) {
        ur_strAppendCStr(str, errorTypeNames[type]);
        ur_strAppendCStr(str, " Error: ");
    } else {
        ur_strAppendCStr(str, "Error ");
        ur_strAppendInt(str, (int32_t) type);
        ur_strAppendCStr(str, ": ");
    }

    UCell msg;
    if (messageCell(ut, cell, &msg)) {
        const UDataBuffer* m = ur_bufferSeries(ut, &msg);
        ur_strAppend(str, m, 0, m->used);
    } else if (cell->error.messageStr == 0) {
        ur_strAppendCStr(str, "Out of memory");
    }

    UIndex traceN = cell->error.traceBlk;
    if (traceN <= 0)
        return;
    const UDataBuffer* trace = ur_buffer(traceN);
    if (!trace->used)
        return;
    ur_strAppendCStr(str, "\nTrace:");
    for (int32_t i = 0; i < trace->used; ++i) {
        ur_strAppendCStr(str, "\n -> ");
        appendTraceLine(ut, trace->ptr.cell + i, str);
    }
}

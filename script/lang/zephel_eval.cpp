// The evaluator: blocks run one expression at a time.
//
// Values thrown (errors, control words, thrown values) travel in data-stack
// cell 0; every operation returns 0 (or null) after a throw and its callers
// pass that upward until something catches it.
//
// Blocks are walked through pinned cells (ur_pinCells), so code that grows,
// clears or frees the block being evaluated cannot pull memory or the
// buffers its cells name from under the walk.

#include "script/lang/zephel.h"
#include "script/core/ur_datatypes.h"
#include "script/lang/zephel_depth.h"

#include <cstring>


// The value cell of a word; kinds 1 and 2, and arguments and locals of the
// newest call, are read directly.
static inline const UCell* wordValue(UThread* ut, const UCell* word)
{
    switch (word->word.binding) {
    case UR_BIND_THREAD:
        return ur_buffer(word->word.ctx)->ptr.cell + word->word.index;
    case UR_BIND_ENV:
        return ur_bufferEnv(ut, word->word.ctx)->ptr.cell + word->word.index;
    case ZEPHEL_BIND_ARG: {
        const UDataBuffer* fr = &ZT(ut)->frames;
        if (fr->used && fr->ptr.i32[fr->used - 2] == word->word.ctx) {
            int32_t n = fr->ptr.i32[fr->used - 1] + word->word.index;
            if (n < ut->stack.used)
                return ut->stack.ptr.cell + n;
        }
        return ur_wordCell(ut, word);
    }
    default:
        return ur_wordCell(ut, word);
    }
}

void zephel_trace(UThread* ut, UIndex blkN, UIndex index)
{
    UCell* err = ut->stack.ptr.cell;
    if (!ur_is(err, UT_ERROR))
        return;
    if (ur_flags(err) & UR_FLAG_ERROR_SKIP_TRACE) {
        ur_clrFlags(err, UR_FLAG_ERROR_SKIP_TRACE);
        return;
    }
    ur_appendTrace(ut, blkN, index);
}

ZephelWalk::ZephelWalk(UThread* ut, const UCell* blkC) : ut_(ut)
{
    // The slice as ur_blockIt clamps it.
    blkN_ = blkC->series.buf;
    const UDataBuffer* blk = ur_bufferEnv(ut, blkN_);
    UIndex end = blkC->series.end;
    if (end < 0 || end > blk->used)
        end = blk->used;
    UIndex it = blkC->series.it;
    it = (it < 0) ? 0 : (it > end ? end : it);
    base_ = blk->ptr.cell;
    it_ = base_ + it;
    end_ = base_ + end;
    pin_ = ur_pinCells(ut, it_, end_);
}

ZephelWalk::~ZephelWalk()
{
    ur_unpinCells(ut_, pin_);
}

bool ZephelWalk::step(UCell* res)
{
    last_ = it_;
    const UCell* next = zephel_eval1(ut_, it_, end_, res);
    if (!next)
        return false;
    it_ = next;
    return true;
}

void ZephelWalk::trace()
{
    if (last_)
        zephel_trace(ut_, blkN_, (UIndex) (last_ - base_));
}

// Evaluates the slice of a block or paren into res, tracing a failure.
// The less common kinds of evaluation are kept out of line, so that the
// common ones in zephel_eval1 stay short.
__attribute__((noinline))
static int evalSlice(UThread* ut, const UCell* blkC, UCell* res)
{
    ZephelWalk walk(ut, blkC);
    while (!walk.atEnd()) {
        if (!walk.step(res)) {
            walk.trace();
            return 0;
        }
    }
    return 1;
}

// The run of set-words and set-paths at it, then one expression assigned to
// each of them in order.
__attribute__((noinline))
static const UCell* assignChain(UThread* ut, const UCell* it, const UCell* end,
                                UCell* res)
{
    const UCell* first = it;
    while (it < end && (ur_is(it, UT_SETWORD) || ur_is(it, UT_SETPATH)))
        ++it;
    if (it >= end)
        return ur_error(ut, UR_ERR_SCRIPT, "End of block"), nullptr;
    const UCell* next = zephel_eval1(ut, it, end, res);
    if (!next)
        return nullptr;
    for (const UCell* w = first; w != it; ++w) {
        if (ur_is(w, UT_SETWORD) && w->word.binding == UR_BIND_THREAD) {
            // The common case, without the lookup function.
            ur_buffer(w->word.ctx)->ptr.cell[w->word.index] = *res;
            continue;
        }
        int ok = ur_is(w, UT_SETWORD) ? ur_setWord(ut, w, res)
                                      : ur_setPath(ut, w, res);
        if (!ok)
            return nullptr;
    }
    return next;
}

// A path: resolved, and a function at its end called with the elements left
// over as options.
__attribute__((noinline))
static const UCell* evalPath(UThread* ut, const UCell* pathC, const UCell* it,
                             const UCell* end, UCell* res)
{
    UBlockIt bi;
    ur_blockIt(ut, &bi, pathC);
    UPinScope pin(ut, bi.it, bi.end);
    const UCell* last;
    int first = ur_pathResolve(ut, &bi, res, &last);
    if (!first)
        return nullptr;
    int t = ur_type(last);
    if (first == UT_WORD && (t == UT_CFUNC || t == UT_FUNC)) {
        // Keep the function on the stack for the call.
        int32_t used = ut->stack.used;
        UCell* fn = ur_pushCell(ut, last);
        const UCell* next = (t == UT_CFUNC)
            ? zephel_callC(ut, fn, &bi, it, end, res)
            : zephel_call(ut, fn, &bi, it, end, res);
        ut->stack.used = used;
        return next;
    }
    if (last != res)
        *res = *last;
    return it;
}

const UCell* zephel_eval1(UThread* ut, const UCell* it, const UCell* end,
                          UCell* res)
{
    // Natives push a few cells between evaluations; the headroom above the
    // limit holds them, and no evaluation starts beyond it.
    if (ut->stack.used > ZEPHEL_STACK_LIMIT)
        return zephel_stackOverflow(ut), nullptr;

    switch (ur_type(it)) {
    case UT_WORD: {
        const UCell* val = wordValue(ut, it);
        if (!val)
            return nullptr;
        switch (ur_type(val)) {
        case UT_CFUNC:
            return zephel_callC(ut, val, nullptr, it + 1, end, res);
        case UT_FUNC:
            return zephel_call(ut, val, nullptr, it + 1, end, res);
        case UT_UNSET:
            return ur_error(ut, UR_ERR_SCRIPT, "Unset word '%s",
                            ur_atomCStr(ut, ur_atom(it))), nullptr;
        default:
            *res = *val;
            return it + 1;
        }
    }
    case UT_GETWORD: {
        const UCell* val = wordValue(ut, it);
        if (!val)
            return nullptr;
        *res = *val;
        return it + 1;
    }
    case UT_LITWORD:
        *res = *it;
        res->id.type = UT_WORD;
        return it + 1;
    case UT_LITPATH:
        *res = *it;
        res->id.type = UT_PATH;
        return it + 1;
    case UT_SETWORD:
    case UT_SETPATH:
        return assignChain(ut, it, end, res);
    case UT_PAREN: {
        ZephelEvalDepth depth(ut);
        if (depth.tooDeep())
            return zephel_stackOverflow(ut), nullptr;
        UCell paren = *it;
        if (!evalSlice(ut, &paren, res))
            return nullptr;
        return it + 1;
    }
    case UT_PATH: {
        ZephelEvalDepth depth(ut);
        if (depth.tooDeep())
            return zephel_stackOverflow(ut), nullptr;
        UCell path = *it;
        return evalPath(ut, &path, it + 1, end, res);
    }
    case UT_FUNC:
        return zephel_call(ut, it, nullptr, it + 1, end, res);
    case UT_CFUNC:
        return zephel_callC(ut, it, nullptr, it + 1, end, res);
    default:
        *res = *it;
        return it + 1;
    }
}

int zephel_doBlock(UThread* ut, const UCell* blkC, UCell* res)
{
    UCell blk = *blkC;
    return evalSlice(ut, &blk, res);
}

int zephel_doVoid(UThread* ut, const UCell* blkC)
{
    UCell blk = *blkC;
    int32_t slot = ut->stack.used;
    ur_push(ut, UT_UNSET);
    int ok = evalSlice(ut, &blk, ut->stack.ptr.cell + slot);
    ut->stack.used = slot;
    return ok;
}

UCell* zephel_reduceBlock(UThread* ut, const UCell* blkC, UCell* res)
{
    UCell blk = *blkC;
    UIndex n = ur_makeBlock(ut, 0);
    if (n < 0)
        return nullptr;
    ur_initSeries(res, UT_BLOCK, n);

    UBlockIt bi;
    ur_blockIt(ut, &bi, &blk);
    UPinScope pin(ut, bi.it, bi.end);
    // Each value goes into a stack cell first: appending may move the new
    // block's cells while an expression runs.
    int32_t slot = ut->stack.used;
    ur_push(ut, UT_UNSET);
    const UCell* it = bi.it;
    while (it < bi.end) {
        UCell* val = ut->stack.ptr.cell + slot;
        ur_setId(val, UT_UNSET);
        const UCell* next = zephel_eval1(ut, it, bi.end, val);
        if (!next) {
            ut->stack.used = slot;
            return nullptr;
        }
        if (!ur_blkPush(ur_buffer(n), val)) {
            ut->stack.used = slot;
            return ur_error(ut, UR_ERR_INTERNAL, "Out of memory"), nullptr;
        }
        it = next;
    }
    ut->stack.used = slot;
    return res;
}

//----------------------------------------------------------------------------
// Words of functions

// The newest call frame of the function block whose words these are: its
// frame base, or -1.
static int32_t frameBase(UThread* ut, UIndex blkN)
{
    const UDataBuffer* fr = &ZT(ut)->frames;
    for (int32_t i = fr->used - 2; i >= 0; i -= 2)
        if (fr->ptr.i32[i] == blkN)
            return fr->ptr.i32[i + 1];
    return -1;
}

static UCell* noFrame(UThread* ut, const UCell* word)
{
    ur_error(ut, UR_ERR_SCRIPT, "word '%s of a function is used outside its call",
             ur_atomCStr(ut, ur_atom(word)));
    return nullptr;
}

UCell* zephel_wordCell(UThread* ut, const UCell* word)
{
    int32_t base = frameBase(ut, word->word.ctx);
    if (base < 0)
        return noFrame(ut, word);
    UCell* stack = ut->stack.ptr.cell;
    switch (word->word.binding) {
    case ZEPHEL_BIND_ARG:
        if (base + word->word.index >= ut->stack.used)
            return noFrame(ut, word);
        return stack + base + word->word.index;
    case ZEPHEL_BIND_OPTION: {
        UCell* tmp = &ZT(ut)->tmpCell;
        ur_setId(tmp, UT_LOGIC);
        ur_logic(tmp) = (base > 0 && (stack[base - 1].id.ext >> word->word.index) & 1);
        return tmp;
    }
    case ZEPHEL_BIND_OPTARG: {
        int opt = word->word.index;
        if (base > 0 && opt < 8 && ((stack[base - 1].id.ext >> opt) & 1)) {
            int32_t n = base + stack[base - 1].bytes[15 - opt] + word->word.sel;
            if (n < ut->stack.used)
                return stack + n;
        }
        UCell* tmp = &ZT(ut)->tmpCell;
        ur_setId(tmp, UT_NONE);
        return tmp;
    }
    default:
        ur_error(ut, UR_ERR_SCRIPT, "unbound word '%s",
                 ur_atomCStr(ut, ur_atom(word)));
        return nullptr;
    }
}

UCell* zephel_wordCellM(UThread* ut, const UCell* word)
{
    switch (word->word.binding) {
    case ZEPHEL_BIND_ARG:
        return zephel_wordCell(ut, word);
    case ZEPHEL_BIND_OPTION:
    case ZEPHEL_BIND_OPTARG:
        ur_error(ut, UR_ERR_SCRIPT, "cannot modify local option %s",
                 ur_atomCStr(ut, ur_atom(word)));
        return nullptr;
    default:
        ur_error(ut, UR_ERR_SCRIPT, "unbound word '%s",
                 ur_atomCStr(ut, ur_atom(word)));
        return nullptr;
    }
}

int zephel_copyWordValue(UThread* ut, const UCell* word, UCell* res)
{
    const UCell* val = ur_wordCell(ut, word);
    if (!val)
        return 0;
    *res = *val;
    return 1;
}

int zephel_throwWord(UThread* ut, UAtom atom, int stackIndex)
{
    UCell* c = ut->stack.ptr.cell;
    ur_setId(c, UT_WORD);
    c->word.binding = stackIndex ? UR_BIND_STACK : UR_BIND_UNBOUND;
    c->word.ctx = 0;
    c->word.index = (uint16_t) stackIndex;
    c->word.atom = atom;
    c->word.sel = 0;
    return 0;
}

int zephel_catchWord(UThread* ut, UAtom atom)
{
    const UCell* c = ut->stack.ptr.cell;
    return ur_is(c, UT_WORD) && ur_atom(c) == atom;
}

void zephel_reset(UThread* ut)
{
    ut->stack.used = 3;
    for (int i = 0; i < 3; ++i)
        ur_setId(ut->stack.ptr.cell + i, UT_UNSET);
    ZT(ut)->frames.used = 0;
    ZT(ut)->evalDepth = 0;
}

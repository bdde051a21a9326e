// Control natives: throwing and catching, conditionals, selection, do and
// reduce, and running the collector.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_tokenize.h"

// Evaluates a block! or paren! value into res, tracing a failing expression.
static int evalBlock(UThread* ut, const UCell* blkC, UCell* res)
{
    return zephel_doBlock(ut, blkC, res);
}

// A value taken as a body: blocks and parens are evaluated, anything else
// is the result itself.
static int takeBody(UThread* ut, const UCell* body, UCell* res)
{
    if (ur_is(body, UT_BLOCK) || ur_is(body, UT_PAREN))
        return evalBlock(ut, body, res);
    *res = *body;
    return 1;
}

CFUNC(cfunc_nop)
{
    (void) ut; (void) a1; (void) res;
    return 1;
}

// quit /return val
CFUNC(cfunc_quit)
{
    (void) res;
    // The exit value goes in the first free stack cell, and its index n is passed along with the
    // quit word. The bound is checked because cell n is written without being pushed: used stays
    // as it was.
    int32_t n = ut->stack.used;
    if (n >= ur_avail(&ut->stack))
        return ur_error(ut, UR_ERR_SCRIPT, "Stack overflow");
    UCell* exitVal = ut->stack.ptr.cell + n;
    if (CFUNC_OPTIONS & 1) {
        *exitVal = *CFUNC_OPT_ARG(0);
    } else {
        ur_setId(exitVal, UT_INT);
        ur_int(exitVal) = 0;
    }
    return zephel_throwWord(ut, UR_ATOM_QUIT, n);
}

CFUNC(cfunc_halt)
{
    (void) a1; (void) res;
    return zephel_throwWord(ut, UR_ATOM_HALT, 0);
}

CFUNC(cfunc_exit)
{
    (void) a1;
    // exit and return throw the same word and differ in what they leave in res: unset here, the
    // argument there.
    ur_setId(res, UT_UNSET);
    return zephel_throwWord(ut, UR_ATOM_RETURN, 0);
}

CFUNC(cfunc_return)
{
    *res = *a1;
    return zephel_throwWord(ut, UR_ATOM_RETURN, 0);
}

CFUNC(cfunc_break)
{
    (void) a1; (void) res;
    return zephel_throwWord(ut, UR_ATOM_BREAK, 0);
}

CFUNC(cfunc_continue)
{
    (void) a1; (void) res;
    return zephel_throwWord(ut, UR_ATOM_CONTINUE, 0);
}

// throw val /name w word! /no-trace
CFUNC(cfunc_throw)
{
    (void) res;
    UCell* stack = ut->stack.ptr.cell;
    // Cell 0 carries what was thrown, and catch and try look there. A named throw needs two cells:
    // the value in cell 1 and the name in cell 0, bound to stack index 1. So throw/name 5 'done
    // leaves done in cell 0 and 5 in cell 1.
    if (CFUNC_OPTIONS & 1) {
        stack[1] = *a1;
        stack[0] = *CFUNC_OPT_ARG(0);
        stack[0].word.binding = UR_BIND_STACK;
        stack[0].word.ctx = 0;
        stack[0].word.index = 1;
    } else {
        stack[0] = *a1;
    }
    // Returning 0 without ur_error is the throw itself: callers pass the 0 up until a native such
    // as catch or try inspects cell 0.
    return 0;
}

// Whether cell 0 holds a named throw that one of the names catches.
static bool nameMatches(UThread* ut, const UCell* names)
{
    const UCell* thrown = ut->stack.ptr.cell;
    if (!ur_is(thrown, UT_WORD))
        return false;
    if (ur_is(names, UT_WORD))
        return ur_atom(names) == ur_atom(thrown);
    // With a block, one matching word is enough; entries of other types are passed over, and an
    // empty block catches nothing.
    UBlockIt bi;
    ur_blockIt(ut, &bi, names);
    for (; bi.it != bi.end; ++bi.it)
        if (ur_is(bi.it, UT_WORD) && ur_atom(bi.it) == ur_atom(thrown))
            return true;
    return false;
}

// catch val block! /name w word!/block!
CFUNC(cfunc_catch)
{
    // Arguments may lie in stack cells that a throw overwrites, as cfunc_throw does with cells 0
    // and 1, so body and names are copied to locals before any step runs.
    UCell body = *a1;
    bool named = CFUNC_OPTIONS & 1;
    UCell names;
    if (named)
        names = *CFUNC_OPT_ARG(0);
    ZephelWalk walk(ut, &body);
    while (!walk.atEnd()) {
        if (walk.step(res))
            continue;
        walk.trace();
        if (!named) {
            *res = ut->stack.ptr.cell[0];
            return 1;
        }
        if (nameMatches(ut, &names)) {
            *res = ut->stack.ptr.cell[1];
            return 1;
        }
        // A throw under another name goes on upward; cells 0 and 1 are left as they are so that an
        // outer catch can test them.
        return 0;
    }
    return 1;
}

// try val block!
CFUNC(cfunc_try)
{
    UCell body = *a1;
    ZephelWalk walk(ut, &body);
    while (!walk.atEnd()) {
        if (walk.step(res))
            continue;
        // try stops errors alone. Other throws, such as a named one with a word in cell 0, go on
        // to the caller; a caught error becomes an ordinary result value.
        if (!ur_is(ut->stack.ptr.cell, UT_ERROR))
            return 0;
        walk.trace();
        *res = ut->stack.ptr.cell[0];
        return 1;
    }
    return 1;
}

CFUNC(cfunc_recycle)
{
    (void) a1; (void) res;
    ur_recycle(ut);
    return 1;
}

// Calls the function fn with its arguments from the calling block.
static const UCell* callAt(UThread* ut, const UCell* fn, UBlockIt* options,
                           const UCell* it, const UCell* end, UCell* res)
{
    // The function is copied because the code it runs may change the cell fn points at, for
    // instance by setting the word again. The return is the position after the arguments used, or
    // null on failure.
    UCell f = *fn;
    return ur_is(&f, UT_CFUNC) ? zephel_callC(ut, &f, options, it, end, res)
                               : zephel_call(ut, &f, options, it, end, res);
}

// Evaluates a string slice as code.
static int doString(UThread* ut, const UCell* strC, UCell* res)
{
    const UDataBuffer* str = ur_bufferSeries(ut, strC);
    UIndex start = strC->series.it;
    UIndex end = zephel_seriesEnd(ut, strC);
    if (start >= end) {
        ur_setId(res, UT_UNSET);
        return 1;
    }
    if (str->form == UR_ENC_UCS2)
        return ur_error(ut, UR_ERR_INTERNAL, "FIXME: Cannot do ucs2 string!");
    UIndex blkN = ur_makeBlock(ut, 0);
    if (blkN < 0)
        return 0;
    // Nothing but this local index refers to the new block yet, so it is held while tokenizing and
    // evaluating, in case the collector runs meanwhile.
    int hold = ur_holdBuffer(ut, blkN);
    // Fetched again because making the block may have moved the buffer store.
    str = ur_bufferSeries(ut, strC);
    const char* text = str->ptr.c;
    int ok = ur_tokenizeB(ut, blkN, str->form == UR_ENC_UTF8,
                          text + start, text + end);
    if (ok) {
        ur_ctxSortU(ur_threadContext(ut), 16);
        zephel_bindDefault(ut, blkN);
        UCell blk;
        ur_initSeries(&blk, UT_BLOCK, blkN);
        ok = evalBlock(ut, &blk, res);
    }
    ur_releaseBuffer(ut, hold);
    return ok;
}

// Evaluates a block held against collection for the duration.
static int doHeldBlock(UThread* ut, const UCell* blkC, UCell* res)
{
    UCell blk = *blkC;
    int hold = (blk.series.buf >= 0) ? ur_holdBuffer(ut, blk.series.buf) : -1;
    int ok = evalBlock(ut, &blk, res);
    if (hold >= 0)
        ur_releaseBuffer(ut, hold);
    return ok;
}

// do :eval
CFUNC(cfunc_do)
{
    // do reads its argument from the calling block itself: pos is the next cell, count how many
    // remain. This lets a function found here take further arguments from the same place.
    UCellRawPos* raw = zephel_rawPos(a1);
    const UCell* it = raw->pos;
    const UCell* end = it + raw->count;
    if (it >= end) {
        ur_setId(res, UT_UNSET);
        return 1;
    }
    it = zephel_eval1(ut, it, end, res);
    if (!it)
        return 0;

    int ok = 1;
    switch (ur_type(res)) {
    case UT_WORD: {
        const UCell* val = ur_wordCell(ut, res);
        if (!val)
            return 0;
        if (ur_is(val, UT_CFUNC) || ur_is(val, UT_FUNC)) {
            it = callAt(ut, val, nullptr, it, end, res);
            if (!it)
                return 0;
        } else {
            *res = *val;
        }
        break;
    }
    case UT_LITWORD:
        res->id.type = UT_WORD;
        break;
    case UT_GETWORD: {
        const UCell* val = ur_wordCell(ut, res);
        if (!val)
            return 0;
        *res = *val;
        break;
    }
    case UT_STRING: {
        // res is both source and destination from here on, so the value is copied before
        // evaluation writes to res. The file, block, path and function cases copy for the same
        // reason.
        UCell str = *res;
        ok = doString(ut, &str, res);
        break;
    }
    case UT_FILE: {
        UCell file = *res;
        int32_t slot = ut->stack.used;
        ur_pushCell(ut, &file);
        ok = cfunc_load(ut, ut->stack.ptr.cell + slot, res);
        if (ok && ur_is(res, UT_BLOCK)) {
            UCell blk = *res;
            ok = doHeldBlock(ut, &blk, res);
        }
        ut->stack.used = slot;
        break;
    }
    case UT_BLOCK:
    case UT_PAREN: {
        UCell blk = *res;
        ok = doHeldBlock(ut, &blk, res);
        break;
    }
    case UT_PATH: {
        UCell path = *res;
        int32_t slot = ut->stack.used;
        UCell* tmp = ur_push(ut, UT_UNSET);
        UBlockIt bi;
        ur_blockIt(ut, &bi, &path);
        UPinScope pin(ut, bi.it, bi.end);
        const UCell* last;
        int first = ur_pathResolve(ut, &bi, tmp, &last);
        if (!first) {
            ok = 0;
        } else if (first == UT_WORD &&
                   (ur_is(last, UT_CFUNC) || ur_is(last, UT_FUNC))) {
            it = callAt(ut, last, &bi, it, end, res);
            ok = it != nullptr;
        } else {
            *res = *last;
        }
        // The stack is cut back after the result is copied, since last may point into the tmp
        // cell.
        ut->stack.used = slot;
        break;
    }
    case UT_LITPATH:
        res->id.type = UT_PATH;
        break;
    case UT_FUNC:
    case UT_CFUNC: {
        UCell fn = *res;
        it = callAt(ut, &fn, nullptr, it, end, res);
        ok = it != nullptr;
        break;
    }
    default:
        break;
    }
    if (!ok)
        return 0;
    // The new position is stored once everything has succeeded; it tells the caller which cells
    // have been used up.
    raw->pos = it;
    return 1;
}

// all val block!
CFUNC(cfunc_all)
{
    UCell body = *a1;
    ZephelWalk walk(ut, &body);
    while (!walk.atEnd()) {
        if (!walk.step(res))
            return 0;
        if (!ur_true(res))
            return 1;
    }
    // all yields logic true, not the last value: all [1 2] gives true. An empty block gives true
    // as well.
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = 1;
    return 1;
}

// any val block!
CFUNC(cfunc_any)
{
    UCell body = *a1;
    ZephelWalk walk(ut, &body);
    while (!walk.atEnd()) {
        if (!walk.step(res))
            return 0;
        if (ur_true(res))
            return 1;
    }
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = 0;
    return 1;
}

// reduce val
CFUNC(cfunc_reduce)
{
    if (ur_is(a1, UT_BLOCK)) {
        UCell blk = *a1;
        return zephel_reduceBlock(ut, &blk, res) ? 1 : 0;
    }
    *res = *a1;
    return 1;
}

// The body when the test is as wanted, else none!; a block! body is
// evaluated, any other is the result itself.
static int conditional(UThread* ut, const UCell* a1, UCell* res, bool want)
{
    if ((ur_true(a1) != 0) != want) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    // The walk reads the block's cell before it runs anything.
    if (ur_is(a1 + 1, UT_BLOCK))
        return evalBlock(ut, a1 + 1, res);
    *res = a1[1];
    return 1;
}

// if exp body /no-trace
CFUNC(cfunc_if)
{
    return conditional(ut, a1, res, true);
}

// ifn exp body /no-trace
CFUNC(cfunc_ifn)
{
    return conditional(ut, a1, res, false);
}

// either exp a b /no-trace
CFUNC(cfunc_either)
{
    const UCell* body = ur_true(a1) ? a1 + 1 : a1 + 2;
    // The walk reads the block's cell before it runs anything.
    if (ur_is(body, UT_BLOCK))
        return evalBlock(ut, body, res);
    *res = *body;
    return 1;
}

// switch val body block!
CFUNC(cfunc_switch)
{
    UCell val = *a1;
    UBlockIt bi;
    ur_blockIt(ut, &bi, a1 + 1);
    // An odd count leaves a default in the last cell. With 5 cells n & ~1 is 4, so keys are at 0
    // and 2, bodies at 1 and 3, and cell 4 is chosen unless a key matches.
    int32_t n = (int32_t) (bi.end - bi.it);
    if (n == 0) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    const UCell* pairsEnd = bi.it + (n & ~1);
    const UCell* chosen = (n & 1) ? pairsEnd : nullptr;
    for (const UCell* it = bi.it; it < pairsEnd; it += 2) {
        if (ur_equal(ut, &val, it)) {
            chosen = it + 1;
            break;
        }
    }
    if (!chosen) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    // Copied since running the body could change the block chosen points into.
    UCell body = *chosen;
    return takeBody(ut, &body, res);
}

// case body block!
CFUNC(cfunc_case)
{
    UCell body = *a1;
    ZephelWalk walk(ut, &body);
    while (!walk.atEnd()) {
        if (!walk.step(res))
            return 0;
        if (ur_true(res)) {
            if (walk.atEnd()) {
                ur_setId(res, UT_NONE);
                return 1;
            }
            // The body is read as a raw cell, not stepped, so a word there is returned as a word,
            // not as its value.
            UCell then = *walk.pos();
            if (ur_is(&then, UT_BLOCK) || ur_is(&then, UT_PAREN))
                return evalBlock(ut, &then, res);
            *res = then;
            return 1;
        }
        // After a false test the one cell of its body is passed over unevaluated, leaving the walk
        // on the next test.
        walk.skip(1);
    }
    ur_setId(res, UT_NONE);
    return 1;
}

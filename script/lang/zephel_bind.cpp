// Natives that bind, unbind and infuse words.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"

// The context a word is bound to, or a context! itself; null after throwing.
static const UDataBuffer* targetContext(UThread* ut, const UCell* w,
                                        const char* name, UIndex* ctxN)
{
    // Both branches only yield a buffer index in ctxN; the test after them makes sure that the
    // buffer is a context before a caller uses it.
    if (ur_is(w, UT_WORD)) {
        if (w->word.ctx == 0) {
            ur_error(ut, UR_ERR_SCRIPT, "%s word '%s is unbound", name,
                     ur_atomCStr(ut, ur_atom(w)));
            return nullptr;
        }
        *ctxN = w->word.ctx;
    } else if (ur_is(w, UT_CONTEXT)) {
        *ctxN = w->series.buf;
    } else {
        zephel_badArg(ut, ur_type(w), 1);
        return nullptr;
    }
    // A word's ctx can name a buffer of another type, so the type is checked here for words and
    // context! values alike.
    const UDataBuffer* ctx = ur_bufferEnv(ut, *ctxN);
    if (ctx->type != UT_CONTEXT) {
        zephel_badArg(ut, ur_type(w), 1);
        return nullptr;
    }
    return ctx;
}

// Throws for both bind and unbind, which hand its result straight back as their own.
static int wordsExpected(UThread* ut, const char* name)
{
    return ur_error(ut, UR_ERR_SCRIPT, "%s expected words argument of word!/block!",
                    name);
}

// bind b w /secure
CFUNC(cfunc_bind)
{
    UIndex ctxN;
    UCell w = a1[1];
    if (!targetContext(ut, &w, "bind", &ctxN))
        return 0;
    // A shared context gives the ENV type whatever the options, so /secure matters only for a
    // context of the thread's own store.
    int type = ur_isShared(ctxN) ? UR_BIND_TYPE_ENV
             : (CFUNC_OPTIONS & 1) ? UR_BIND_TYPE_SECURE : UR_BIND_TYPE_THREAD;
    UCell ctxC;
    ur_initSeries(&ctxC, UT_CONTEXT, ctxN);
    if (!ur_sortedContext(ut, &ctxC))
        return 0;

    if (ur_is(a1, UT_BLOCK)) {
        UDataBuffer* blk = ur_bufferSeriesM(ut, a1);
        if (!blk)
            return 0;
        // ur_bind gets the whole buffer, not the slice that a1 marks, so cells before a1's
        // position are bound too. The context is fetched by index here rather than kept as a
        // pointer across the calls above.
        ur_bind(ut, blk, ur_bufferEnv(ut, ctxN), type);
        *res = *a1;
        return 1;
    }
    if (ur_isWordType(ur_type(a1))) {
        *res = *a1;
        // ur_bind works on a block buffer, so a single word is bound inside a temporary block of
        // one cell and then copied back.
        UDataBuffer tmp;
        ur_blkInit(&tmp, UT_BLOCK, 0);
        ur_blkPush(&tmp, res);
        // A push that failed leaves the block empty: res keeps the unbound copy, the block is
        // freed all the same, and ur_checkMemory settles the outcome.
        if (tmp.used) {
            ur_bind(ut, &tmp, ur_bufferEnv(ut, ctxN), type);
            *res = tmp.ptr.cell[0];
        }
        ur_arrFree(&tmp);
        return ur_checkMemory(ut);
    }
    return wordsExpected(ut, "bind");
}

// unbind w /deep
CFUNC(cfunc_unbind)
{
    *res = *a1;
    if (ur_is(a1, UT_BLOCK)) {
        UCellSlice cs;
        if (!ur_blkSliceM(ut, &cs, a1))
            return 0;
        // A null start means there are no cells to unbind, which still counts as success.
        if (cs.it)
            ur_unbindCells(ut, cs.it, cs.end, CFUNC_OPTIONS & 1);
        return 1;
    }
    if (ur_isWordType(ur_type(a1))) {
        // The result cell itself serves as a range of one cell, so the argument on the stack keeps
        // its binding.
        ur_unbindCells(ut, res, res + 1, 0);
        return 1;
    }
    return wordsExpected(ut, "unbind");
}

// infuse b block! w
CFUNC(cfunc_infuse)
{
    UIndex ctxN;
    UCell w = a1[1];
    const UDataBuffer* ctx = targetContext(ut, &w, "infuse", &ctxN);
    if (!ctx)
        return 0;
    UCellSlice cs;
    if (!ur_blkSliceM(ut, &cs, a1))
        return 0;
    // The context is looked up again by index, since ur_blkSliceM ran after targetContext returned
    // its pointer; that pointer only served as the success test.
    if (cs.it)
        ur_infuse(ut, cs.it, cs.end, ur_bufferEnv(ut, ctxN));
    *res = *a1;
    return 1;
}

// Loop natives: while, forever, loop, foreach and remove-each, forall and
// map.  They are the natives that catch break and continue.
//
// A body's slice is taken afresh for every pass, so a body that changes its
// own block is seen on the next pass; series are read back through their
// buffer ids after every pass, since the body may change or move them.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"

namespace {
enum Pass { PASS_DONE, PASS_CONTINUE, PASS_BREAK, PASS_THROW };
}

// What a pass that threw gives.  An error gets the trace entry of its
// position in the body; break and continue are caught.
static Pass failedPass(ZephelWalk& walk, UThread* ut)
{
    walk.trace();
    if (zephel_catchWord(ut, UR_ATOM_BREAK))
        return PASS_BREAK;
    if (zephel_catchWord(ut, UR_ATOM_CONTINUE))
        return PASS_CONTINUE;
    return PASS_THROW;
}

// Evaluates one pass of a body into res.  The loop keeps the walk from one
// pass to the next.
static Pass runPass(ZephelWalk& walk, UThread* ut, const UCell* body, UCell* res)
{
    return walk.runAgain(body, res) ? PASS_DONE : failedPass(walk, ut);
}

// Sets a loop word's value through its own binding.
static int setLoopWord(UThread* ut, const UCell* word, const UCell* val)
{
    UCell* cell = ur_wordCellM(ut, word);
    if (!cell)
        return 0;
    *cell = *val;
    return 1;
}

//----------------------------------------------------------------------------
// while, forever, loop

// while exp block! body block! /no-trace
CFUNC(cfunc_while)
{
    UCell cond = a1[0];
    UCell body = a1[1];
    ZephelWalk condWalk(ut);
    ZephelWalk walk(ut);
    for (;;) {
        switch (ZephelWalk::runWhile(condWalk, walk, &cond, &body, res, nullptr)) {
        case ZephelWalk::WHILE_COUNTED:     // (not without a count)
        case ZephelWalk::WHILE_DONE:
            return 1;
        case ZephelWalk::WHILE_COND_THREW:
            condWalk.trace();
            return 0;
        case ZephelWalk::WHILE_BODY_THREW: {
            Pass p = failedPass(walk, ut);
            if (p == PASS_BREAK)
                return 1;
            if (p == PASS_THROW)
                return 0;
            break;
        }
        }
    }
}

// forever body block! /no-trace
CFUNC(cfunc_forever)
{
    UCell body = a1[0];
    ZephelWalk walk(ut);
    for (;;) {
        Pass p = runPass(walk, ut, &body, res);
        if (p == PASS_BREAK)
            return 1;
        if (p == PASS_THROW)
            return 0;
    }
}

namespace {
struct LoopRange {
    UCell counter;          // the counter word, or unset! when none
    int32_t start = 1;
    int32_t end = 0;
    int32_t step = 1;
};
}

// Reads a range block: the last word is the counter; the first three
// integers are start, end and step (one integer n alone: 1 to n).
static int readRange(UThread* ut, const UCell* blkC, LoopRange* r)
{
    ur_setId(&r->counter, UT_UNSET);
    int32_t nums[3];
    int count = 0;
    UBlockIt bi;
    ur_blockIt(ut, &bi, blkC);
    for (; bi.it != bi.end; ++bi.it) {
        if (ur_is(bi.it, UT_WORD)) {
            r->counter = *bi.it;
        } else if (ur_is(bi.it, UT_INT)) {
            if (count < 3)
                nums[count++] = (int32_t) ur_int(bi.it);
        } else {
            return ur_error(ut, UR_ERR_DATATYPE,
                            "loop range values must be word!/int!");
        }
    }
    if (count == 1) {
        r->end = nums[0];
    } else if (count >= 2) {
        r->start = nums[0];
        r->end = nums[1];
        if (count == 3)
            r->step = nums[2];
    }
    return 1;
}

// The counter is kept in 64 bits and the loop ends when the next value
// would leave the 32-bit range, so a range ending at the largest integer
// ends instead of wrapping around.
static int loopRange(UThread* ut, const UCell* rangeC, const UCell* body,
                     UCell* res)
{
    UBlockIt bi;
    ur_blockIt(ut, &bi, rangeC);
    if (bi.it == bi.end)
        return 1;
    LoopRange r;
    if (!readRange(ut, rangeC, &r))
        return 0;
    // The counter word's context stays reachable while the body runs even
    // if the body changes the range block.
    int32_t slot = ut->stack.used;
    UCell* word = ur_pushCell(ut, &r.counter);
    bool hasWord = ur_is(word, UT_WORD);
    int ok = 1;
    ZephelWalk walk(ut);
    for (int64_t i = r.start; i <= r.end; i += r.step) {
        if (hasWord) {
            UCell n;
            ur_setId(&n, UT_INT);
            ur_int(&n) = i;
            if (!setLoopWord(ut, ut->stack.ptr.cell + slot, &n)) {
                ok = 0;
                break;
            }
        }
        Pass p = runPass(walk, ut, body, res);
        if (p == PASS_BREAK)
            break;
        if (p == PASS_THROW) {
            ok = 0;
            break;
        }
        if (i + r.step > INT32_MAX || i + r.step < INT32_MIN)
            break;
    }
    ut->stack.used = slot;
    return ok;
}

// loop n int!/block! body block! /no-trace
CFUNC(cfunc_loop)
{
    UCell body = a1[1];
    if (ur_is(a1, UT_BLOCK)) {
        UCell range = a1[0];
        return loopRange(ut, &range, &body, res);
    }
    ZephelWalk walk(ut);
    int32_t n = (int32_t) ur_int(a1);
    while (!walk.runPasses(&body, res, &n)) {
        Pass p = failedPass(walk, ut);
        if (p == PASS_BREAK)
            return 1;
        if (p == PASS_THROW)
            return 0;
        --n;    // the pass that continued
    }
    return 1;
}

//----------------------------------------------------------------------------
// foreach and remove-each

static int foreachError(UThread* ut, const char* msg)
{
    return ur_error(ut, UR_ERR_DATATYPE, "%s", msg);
}

// Loop words in a block that are bound in shared storage cannot take
// values: the words and the body are bound to a new context of their own.
static int bindFreshWords(UThread* ut, const UCell* wordsC, const UCell* body)
{
    if (ur_isShared(body->series.buf))
        return ur_error(ut, UR_ERR_SCRIPT, "foreach cannot bind shared body");
    UIndex ctxN = ur_makeContext(ut, 0);
    if (ctxN < 0)
        return 0;
    UCell ctxC;
    ur_initSeries(&ctxC, UT_CONTEXT, ctxN);
    int32_t slot = ut->stack.used;
    ur_pushCell(ut, &ctxC);             // reachable until the words name it
    UBlockIt bi;
    ur_blockIt(ut, &bi, wordsC);
    UDataBuffer* ctx = ur_buffer(ctxN);
    int ok = 1;
    for (; bi.it != bi.end; ++bi.it)
        if (ur_ctxAddWordI(ctx, ur_atom(bi.it)) < 0)
            ok = ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    if (ok) {
        ur_ctxSort(ctx);
        ur_bind(ut, ur_bufferSeries(ut, wordsC), ctx, UR_BIND_TYPE_THREAD);
        ur_bind(ut, ur_buffer(body->series.buf), ctx, UR_BIND_TYPE_THREAD);
    }
    ut->stack.used = slot;
    return ok;
}

// The loop words of w: w itself, or the word cells of a block, which are
// copied into a block of their own so that the contexts they name stay
// reachable whatever the body does to w.  *wordsC (a stack cell) becomes
// the word or that block.
static int loopWords(UThread* ut, const UCell* w, const UCell* body,
                     UCell* wordsC)
{
    if (ur_is(w, UT_WORD)) {
        *wordsC = *w;
        return 1;
    }
    if (!ur_is(w, UT_BLOCK))
        return foreachError(ut, "foreach expected word!/block! for words");
    UCellSlice cs;
    if (!ur_blkSliceM(ut, &cs, w))
        return 0;
    bool shared = false;
    for (UCell* c = cs.it; c != cs.end; ++c) {
        if (!ur_is(c, UT_WORD))
            return foreachError(ut, "foreach has non-words in word block");
        if (ur_isShared(c->word.ctx))
            shared = true;
    }
    if (shared && !bindFreshWords(ut, w, body))
        return 0;
    UBlockIt bi;
    ur_blockIt(ut, &bi, w);
    int32_t k = (int32_t) (bi.end - bi.it);
    UIndex n = ur_makeBlock(ut, k);
    if (n < 0)
        return 0;
    ur_initSeries(wordsC, UT_BLOCK, n);
    ur_blockIt(ut, &bi, w);
    return ur_blkAppendCells(ur_buffer(n), bi.it, k) ? 1
           : ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

static int32_t wordCount(UThread* ut, const UCell* wordsC)
{
    return ur_is(wordsC, UT_WORD) ? 1 : ur_bufferSeries(ut, wordsC)->used;
}

// Gives each loop word the element at pos in turn, advancing pos.
static int takeElements(UThread* ut, const UCell* ser, const UCell* wordsC,
                        UIndex* pos)
{
    const USeriesTypeMethods* dt = ur_seriesMethods(ut, ur_type(ser));
    int32_t k = wordCount(ut, wordsC);
    for (int32_t i = 0; i < k; ++i) {
        UCell val;
        dt->pick(ur_bufferSeries(ut, ser), (*pos)++, &val);
        UCell word = ur_is(wordsC, UT_WORD) ? *wordsC
                   : ur_bufferSeries(ut, wordsC)->ptr.cell[i];
        if (!setLoopWord(ut, &word, &val))
            return 0;
    }
    return 1;
}

// Removes the k elements a pass of remove-each visited, before pos.
static void removeVisited(UThread* ut, const UCell* ser, int32_t k,
                          UIndex* pos, UIndex* end)
{
    *pos -= k;
    UIndex n = (*end - *pos < k) ? *end - *pos : k;
    if (n <= 0)
        return;
    USeriesSlice si;
    ur_seriesSlice(ut, &si, ser);
    si.it = *pos;
    si.end = *end;
    ur_seriesMethods(ut, ur_type(ser))->remove(ut, &si, n);
    *end -= n;
}

static int foreachRun(UThread* ut, const UCell* ser, const UCell* wordsC,
                      const UCell* body, bool removing, UCell* res)
{
    USeriesSlice si;
    if (removing) {
        if (!ur_seriesSliceM(ut, &si, ser))
            return 0;
    } else {
        ur_seriesSlice(ut, &si, ser);
    }
    UIndex pos = si.it;
    UIndex end = si.end;
    int32_t k = wordCount(ut, wordsC);
    ZephelWalk walk(ut);
    while (pos < end) {
        if (!takeElements(ut, ser, wordsC, &pos))
            return 0;
        Pass p = runPass(walk, ut, body, res);
        if (p == PASS_BREAK)
            return 1;
        if (p == PASS_THROW)
            return 0;
        end = zephel_seriesEnd(ut, ser);
        if (p == PASS_DONE && removing && ur_true(res))
            removeVisited(ut, ser, k, &pos, &end);
    }
    return 1;
}

// foreach 'w s body 0 /no-trace, remove-each 'w s body 1 /no-trace
CFUNC(cfunc_foreach)
{
    UCell w = a1[0];
    UCell ser = a1[1];
    UCell body = a1[2];
    bool removing = ur_int(a1 + 3) == 1;
    if (ur_is(&ser, UT_NONE)) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    if (!ur_isSeriesType(ur_type(&ser)))
        return foreachError(ut, "foreach expected series");
    if (!ur_is(&body, UT_BLOCK))
        return foreachError(ut, "foreach expected block! body");
    int32_t slot = ut->stack.used;
    UCell* wordsC = ur_push(ut, UT_UNSET);
    int ok = loopWords(ut, &w, &body, wordsC);
    if (ok) {
        UCell words = *wordsC;
        ok = foreachRun(ut, &ser, &words, &body, removing, res);
    }
    ut->stack.used = slot;
    return ok;
}

//----------------------------------------------------------------------------
// forall and map

// forall 'w word! body block! /no-trace
CFUNC(cfunc_forall)
{
    UCell w = a1[0];
    UCell body = a1[1];
    UCell* val = ur_wordCellM(ut, &w);
    if (!val)
        return 0;
    if (ur_is(val, UT_NONE)) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    int type = ur_type(val);
    if (!ur_isSeriesType(type))
        return zephel_badArg(ut, type, 0);
    ZephelWalk walk(ut);
    while (val->series.it < zephel_seriesEnd(ut, val)) {
        Pass p = runPass(walk, ut, &body, res);
        if (p == PASS_BREAK)
            return 1;
        if (p == PASS_THROW)
            return 0;
        val = ur_wordCellM(ut, &w);
        if (!val)
            return 0;
        if (ur_type(val) != type)
            return 1;
        ++val->series.it;
    }
    return 1;
}

// map 'w word! ser body block! /no-trace
CFUNC(cfunc_map)
{
    UCell w = a1[0];
    UCell ser = a1[1];
    UCell body = a1[2];
    int type = ur_type(&ser);
    if (!ur_isSeriesType(type))
        return zephel_badArg(ut, type, 1);
    if (ur_isShared(ser.series.buf))
        return ur_error(ut, UR_ERR_DATATYPE, "map cannot modify shared series");
    const USeriesTypeMethods* dt = ur_seriesMethods(ut, type);
    USeriesSlice si;
    ur_seriesSlice(ut, &si, &ser);
    UIndex end = si.end;
    ZephelWalk walk(ut);
    for (UIndex pos = si.it; pos < end; ++pos) {
        UCell val;
        dt->pick(ur_bufferSeries(ut, &ser), pos, &val);
        if (!setLoopWord(ut, &w, &val))
            return 0;
        Pass p = runPass(walk, ut, &body, res);
        if (p == PASS_BREAK)
            break;
        if (p == PASS_THROW)
            return 0;
        if (p == PASS_DONE)
            dt->poke(ur_bufferSeries(ut, &ser), pos, res);
    }
    *res = ser;
    return 1;
}

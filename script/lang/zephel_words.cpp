// Natives that read and set words, look words up in contexts, list a
// context's words and values, and test datatypes.  (bind, unbind and infuse
// are in zephel_bind.cpp.)

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_hashmap.h"

static int setLogic(UCell* res, bool value)
{
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = value ? 1 : 0;
    return 1;
}

//----------------------------------------------------------------------------
// set and get

// Gives the word cells of a block's slice the values: val itself, or, when
// val is a block, its cells in turn and none! once they run out.
static int setBlock(UThread* ut, const UCell* blkC, const UCell* val)
{
    UCellSlice cs;
    if (!ur_blkSliceM(ut, &cs, blkC))
        return 0;
    UBlockIt vals = { nullptr, nullptr };
    bool spread = ur_is(val, UT_BLOCK);
    if (spread)
        ur_blockIt(ut, &vals, val);
    UCell none;
    ur_setId(&none, UT_NONE);
    // Looking words up reserves nothing, so the slices stay in place.
    for (UCell* w = cs.it; w != cs.end; ++w) {
        if (!ur_isWordType(ur_type(w)))
            continue;
        UCell* cell = ur_wordCellM(ut, w);
        if (!cell)
            return 0;
        if (!spread)
            *cell = *val;
        else if (vals.it < vals.end)
            *cell = *vals.it++;
        else
            *cell = none;
    }
    return 1;
}

// set w val
CFUNC(cfunc_set)
{
    UCell w = a1[0];
    UCell val = a1[1];
    int t = ur_type(&w);
    if (ur_isWordType(t)) {
        UCell* cell = ur_wordCellM(ut, &w);
        if (!cell)
            return 0;
        *cell = val;
    } else if (t == UT_PATH) {
        if (!ur_setPath(ut, &w, &val))
            return 0;
    } else if (t == UT_BLOCK) {
        if (!setBlock(ut, &w, &val))
            return 0;
    } else {
        return ur_error(ut, UR_ERR_DATATYPE, "set expected word!/block!/path!");
    }
    ur_setId(res, UT_UNSET);
    return 1;
}

// A new block of copies of a context's values in index order.
static int contextValues(UThread* ut, const UCell* ctxC, UCell* res)
{
    UIndex ctxN = ctxC->series.buf;
    int32_t used = ur_bufferEnv(ut, ctxN)->used;
    UIndex blkN = ur_makeBlock(ut, used);
    if (blkN < 0)
        return 0;
    ur_initSeries(res, UT_BLOCK, blkN);
    if (!ur_blkAppendCells(ur_buffer(blkN), ur_bufferEnv(ut, ctxN)->ptr.cell, used))
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    return 1;
}

// get w
CFUNC(cfunc_get)
{
    if (ur_isWordType(ur_type(a1))) {
        const UCell* val = ur_wordCell(ut, a1);
        if (!val)
            return 0;
        *res = *val;
        return 1;
    }
    if (ur_is(a1, UT_CONTEXT))
        return contextValues(ut, a1, res);
    return ur_error(ut, UR_ERR_DATATYPE, "get expected word!/context!");
}

// value? w
CFUNC(cfunc_valueQ)
{
    if (!ur_isWordType(ur_type(a1)))
        return setLogic(res, true);
    const UCell* val = ur_wordCell(ut, a1);
    if (!val)
        return 0;
    return setLogic(res, !ur_is(val, UT_UNSET));
}

//----------------------------------------------------------------------------
// Contexts

// in c context! w
CFUNC(cfunc_in)
{
    UCell w = a1[1];
    if (!ur_isWordType(ur_type(&w)))
        return ur_error(ut, UR_ERR_DATATYPE,
                        "in expected word of type word!/lit-word!");
    const UDataBuffer* ctx = ur_sortedContext(ut, a1);
    if (!ctx)
        return 0;
    int i = ur_ctxLookup(ctx, ur_atom(&w));
    if (i < 0) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    UIndex ctxN = a1->series.buf;
    *res = w;
    res->word.binding = ur_isShared(ctxN) ? UR_BIND_ENV : UR_BIND_THREAD;
    res->word.ctx = ctxN;
    res->word.index = (uint16_t) i;
    res->word.sel = 0;
    return 1;
}

// words-of c context! 0, values-of c context!/hash-map! 1
CFUNC(cfunc_words_of)
{
    if (ur_int(a1 + 1) == 0) {
        const UDataBuffer* ctx = ur_sortedContext(ut, a1);
        if (!ctx)
            return 0;
        return ur_ctxWords(ut, ctx, a1->series.buf, res);
    }
    if (ur_is(a1, UT_CONTEXT))
        return contextValues(ut, a1, res);
    UCell map = *a1;
    UIndex blkN = ur_makeBlock(ut, 0);
    if (blkN < 0)
        return 0;
    ur_initSeries(res, UT_BLOCK, blkN);
    return hashmap_values(ut, &map, ur_buffer(blkN));
}

// The unbound word! of an atom.
static int unboundWord(UCell* res, UAtom atom)
{
    ur_setId(res, UT_WORD);
    ur_setUnboundWord(res, atom);
    return 1;
}

// binding? w
CFUNC(cfunc_bindingQ)
{
    if (!ur_isWordType(ur_type(a1)))
        return ur_error(ut, UR_ERR_DATATYPE, "binding? expected word type");
    switch (ur_binding(a1)) {
    case UR_BIND_THREAD:
    case UR_BIND_ENV:
        ur_initSeries(res, UT_CONTEXT, a1->word.ctx);
        return 1;
    case ZEPHEL_BIND_ARG:
        return unboundWord(res, UT_FUNC);       // atom n names datatype n
    case ZEPHEL_BIND_OPTION:
        return unboundWord(res, UT_OPTION);
    default:
        ur_setId(res, UT_NONE);
        return 1;
    }
}

//----------------------------------------------------------------------------
// Datatype tests

CFUNC(cfunc_seriesQ)    { return setLogic(res, ur_isSeriesType(ur_type(a1))); }
CFUNC(cfunc_any_blockQ) { return setLogic(res, ur_isBlockType(ur_type(a1))); }
CFUNC(cfunc_any_wordQ)  { return setLogic(res, ur_isWordType(ur_type(a1))); }

CFUNC(cfunc_typeQ)
{
    ur_makeDatatype(res, ur_type(a1));
    return 1;
}

// The make native: a new value of a datatype from a spec, or a new context
// from a prototype context and a block evaluated in it.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"

// make type spec
CFUNC(cfunc_make)
{
    UCell spec = a1[1];
    if (ur_is(a1, UT_DATATYPE) && a1->datatype.n < UT_MAX) {
        const UTypeMethods* dt = ut->types[a1->datatype.n];
        if (dt)
            return dt->make(ut, &spec, res);
    } else if (ur_is(a1, UT_CONTEXT)) {
        UCell proto = *a1;
        const UDataBuffer* ctx = ur_sortedContext(ut, &proto);
        if (!ctx || !ur_ctxClone(ut, ctx, res))
            return 0;
        if (!ur_is(&spec, UT_BLOCK))
            return ur_error(ut, UR_ERR_DATATYPE,
                            "make requires a context! or single datatype!");
        UCellSlice cs;
        if (!ur_blkSliceM(ut, &cs, &spec))
            return 0;
        int32_t slot = ut->stack.used;
        ur_pushCell(ut, res);           // keeps the new context alive
        UDataBuffer* nc = ur_bufferSeries(ut, res);
        ur_ctxSetWords(nc, cs.it, cs.end);
        ur_ctxSort(nc);
        ur_bind(ut, ur_bufferSeries(ut, &spec), nc, UR_BIND_TYPE_SELF);
        int ok = zephel_doVoid(ut, &spec);
        ut->stack.used = slot;
        return ok;
    }
    return ur_error(ut, UR_ERR_DATATYPE,
                    "make requires a context! or single datatype!");
}

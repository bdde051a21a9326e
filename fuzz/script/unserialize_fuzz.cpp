// Fuzzes the reader of the serialized form.  Data that reads back is walked
// the way its users walk it: molded, bound to a context, written again and
// read again.

#include "fuzz/script/fuzz_env.h"
#include "script/core/ur.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_string.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UThread* ut = fuzzEnv();
    ut->stack.used = 1;
    UCell* blk = ur_push(ut, UT_UNSET);
    if (ur_unserialize(ut, data, data + size, blk)) {
        UDataBuffer str;
        ur_strInit(&str, UR_ENC_UTF8, 0);
        ur_toStr(ut, blk, &str, 0);
        ur_arrFree(&str);

        UCell* ctxC = ur_push(ut, UT_UNSET);
        UDataBuffer* ctx = ur_makeContextCell(ut, 4, ctxC);
        if (!ctx)
            std::abort();
        ur_ctxAppendWord(ctx, UR_ATOM_X);
        ur_ctxAppendWord(ctx, UR_ATOM_Y);
        ur_bind(ut, ur_bufferSeries(ut, blk), ur_bufferSeries(ut, ctxC),
                UR_BIND_TYPE_THREAD);

        UCell* bin = ur_push(ut, UT_UNSET);
        if (ur_serialize(ut, blk->series.buf, bin)) {
            const UDataBuffer* b = ur_bufferSeries(ut, bin);
            UCell* again = ur_push(ut, UT_UNSET);
            if (!ur_unserialize(ut, b->ptr.b, b->ptr.b + b->used, again))
                std::abort();   // what was written must read back
        }
    }
    ut->stack.used = 1;
    ur_recycle(ut);
    return 0;
}

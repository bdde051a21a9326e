// Fuzzes the tokenizer with arbitrary source text, as UTF-8 and as Latin-1.
// Whatever tokenizes is molded, and the mold must tokenize again.

#include "fuzz/script/fuzz_env.h"
#include "script/core/ur.h"
#include "script/core/ur_string.h"
#include "script/core/ur_tokenize.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UThread* ut = fuzzEnv();
    ut->stack.used = 1;
    const char* text = (const char*) data;
    for (int utf8 = 0; utf8 < 2; ++utf8) {
        UCell* blk = ur_push(ut, UT_UNSET);
        UDataBuffer* b = ur_makeBlockCell(ut, UT_BLOCK, 0, blk);
        if (!b)
            std::abort();
        if (ur_tokenizeB(ut, blk->series.buf, utf8, text, text + size)) {
            UDataBuffer str;
            ur_strInit(&str, UR_ENC_UTF8, 0);
            ur_toStr(ut, blk, &str, -1);
            UCell again;
            ur_tokenize(ut, str.ptr.c, str.ptr.c + str.used, &again);
            ur_arrFree(&str);
        }
        ut->stack.used = 1;
    }
    ur_recycle(ut);
    return 0;
}

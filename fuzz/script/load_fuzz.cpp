// The load native on arbitrary file data: its choice between source text
// (with or without a "#!" line) and the serialized form, and the reading
// and binding of whichever it picks.  The reader that load calls is
// replaced by one that hands back the input as the file's bytes.

#include "fuzz/script/fuzz_env.h"
#include "script/lang/zephel.h"

#include <cstdlib>
#include <cstring>

static UThread* ut = nullptr;
static const uint8_t* input;
static size_t inputSize;

// read: the input as a new binary!, whatever the source names.
static CFUNC(readInput)
{
    UDataBuffer* bin = ur_makeBinaryCell(ut, (int32_t) inputSize, res);
    if (!bin)
        return 0;
    if (inputSize)
        std::memcpy(bin->ptr.b, input, inputSize);
    bin->used = (int32_t) inputSize;
    return 1;
}

static void makeEnv()
{
    fuzzZephelEnv(&ut);
    zephel_overrideCFunc(ut, "read", readInput);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    if (!ut || fuzzAtomsNearlyFull(ut))
        makeEnv();
    input = data;
    inputSize = size;
    zephel_reset(ut);
    static const char kLoad[] = "load %input";
    UCell* res = zephel_evalUtf8(ut, kLoad, (int) sizeof kLoad - 1);
    if (res && !ur_is(res, UT_BLOCK) && !ur_is(res, UT_NONE))
        std::abort();
    zephel_reset(ut);
    ur_recycle(ut);
    return 0;
}

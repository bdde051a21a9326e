// Feeds arbitrary bytes to the natives that read bytes or text of any
// shape: decompress, URL decoding, character-set texts, trimming and
// construct's substitution plans.
// What decompress or the URL encoder gives back must read back the same.

#include "script/lang/zephel.h"
#include "script/lang/zephel_construct.h"
#include "script/lang/zephel_encoding.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#define CHECK(cond) do { if (!(cond)) std::abort(); } while (0)

static UThread* thread()
{
    static UThread* ut = [] {
        UEnvironmentParams par;
        return zephel_makeEnv(zephel_envParam(&par));
    }();
    return ut;
}

static std::vector<uint8_t> bytesOf(UThread* ut, const UCell* c)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, c);
    int unit = si.buf->elemSize ? si.buf->elemSize : 1;
    const uint8_t* p = si.buf->ptr.b;
    if (!p || si.end <= si.it)
        return {};
    return std::vector<uint8_t>(p + si.it * unit, p + si.end * unit);
}

// A new stack cell over a series of the bytes: a binary!, or a string! of
// the encoding.
static UCell* pushBytes(UThread* ut, const uint8_t* data, size_t size,
                        int type, int enc)
{
    UCell* c = ur_push(ut, UT_UNSET);
    UDataBuffer* buf = (type == UT_BINARY)
        ? ur_makeBinaryCell(ut, (int32_t) size, c)
        : ur_makeStringCell(ut, enc, (int32_t) (size / (enc == UR_ENC_UCS2 ? 2 : 1)), c);
    CHECK(buf);
    if (enc == UR_ENC_UCS2 && type != UT_BINARY) {
        if (size >= 2)
            std::memcpy(buf->ptr.v, data, size & ~(size_t) 1);
        buf->used = (int32_t) (size / 2);
    } else {
        CHECK(ur_binAppendData(buf, data, (int32_t) size));
    }
    return c;
}

static void fuzzDecompress(UThread* ut, const uint8_t* data, size_t size)
{
    UCell* src = pushBytes(ut, data, size, UT_BINARY, 0);
    UCell* out = ur_push(ut, UT_UNSET);
    UCell* again = ur_push(ut, UT_UNSET);
    UCell* back = ur_push(ut, UT_UNSET);
    if (!cfunc_decompress(ut, src, out))
        return;
    CHECK(cfunc_compress(ut, out, again));
    CHECK(cfunc_decompress(ut, again, back));
    CHECK(ur_type(back) == ur_type(out));
    CHECK(bytesOf(ut, back) == bytesOf(ut, out));
}

static void fuzzUrl(UThread* ut, const uint8_t* data, size_t size, int enc)
{
    UCell* text = pushBytes(ut, data, size, UT_STRING, enc);
    UCell* dec = ur_push(ut, UT_UNSET);
    UCell* enc1 = ur_push(ut, UT_UNSET);
    UCell* dec2 = ur_push(ut, UT_UNSET);
    CHECK(url_encode(ut, text, dec, 1));
    CHECK(ur_bufferSeries(ut, dec)->used <= ur_bufferSeries(ut, text)->used);
    if (url_encode(ut, text, enc1, 0)) {
        CHECK(url_encode(ut, enc1, dec2, 1));
        CHECK(bytesOf(ut, dec2) == bytesOf(ut, text));
    }
}

static void fuzzText(UThread* ut, const uint8_t* data, size_t size, int enc)
{
    UCell* text = pushBytes(ut, data, size, UT_STRING, enc);
    UCell* res = ur_push(ut, UT_UNSET);
    CHECK(bitset_construct(ut, text, res));
    // trim with each option on a copy: the options cell, then the string.
    for (int opt = 0; opt < 4; ++opt) {
        UCell* optC = ur_push(ut, UT_UNSET);
        UCell* arg = ur_push(ut, UT_UNSET);
        optC->id.ext = (uint16_t) opt;
        *arg = *pushBytes(ut, data, size, UT_STRING, enc);
        CHECK(cfunc_trim(ut, arg, res));
        USeriesSlice si;
        ur_seriesSlice(ut, &si, res);
        CHECK(si.end - si.it <= (UIndex) size);
    }
}

// construct by substitution: the first half of the data is the text, the
// rest gives the keys: a byte below 128 is a char! key, any other a string
// key of the next (byte & 3) bytes, none among them.
static void fuzzSubstitution(UThread* ut, const uint8_t* data, size_t size)
{
    size_t half = size / 2;
    UCell* args = pushBytes(ut, data, half, UT_STRING, UR_ENC_LATIN1);
    UCell* plan = ur_push(ut, UT_UNSET);
    UCell* res = ur_push(ut, UT_UNSET);
    CHECK(ur_makeBlockCell(ut, UT_BLOCK, 0, plan));
    int pairs = 0;
    for (size_t i = half; i < size && pairs < 64; ++pairs) {
        uint8_t b = data[i++];
        UCell key;
        if (b < 128) {
            ur_setId(&key, UT_CHAR);
            ur_char(&key) = b;
        } else {
            size_t n = std::min<size_t>(b & 3, size - i);
            UDataBuffer* str = ur_makeStringCell(ut, UR_ENC_LATIN1, (int) n, &key);
            CHECK(str && ur_binAppendData(str, data + i, (int32_t) n));
            i += n;
        }
        UCell val;
        ur_setId(&val, (b & 4) ? UT_NONE : UT_INT);
        ur_int(&val) = pairs;
        // The key goes into the plan before anything else is reserved.
        UDataBuffer* blk = ur_bufferSeries(ut, plan);
        CHECK(ur_blkPush(blk, &key) && ur_blkPush(blk, &val));
    }
    CHECK(cfunc_construct(ut, args, res));
    CHECK(ur_is(res, UT_STRING));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UThread* ut = thread();
    fuzzDecompress(ut, data, size);
    zephel_reset(ut);
    fuzzUrl(ut, data, size, UR_ENC_LATIN1);
    zephel_reset(ut);
    fuzzUrl(ut, data, size, UR_ENC_UCS2);
    zephel_reset(ut);
    fuzzText(ut, data, size, UR_ENC_LATIN1);
    zephel_reset(ut);
    fuzzText(ut, data, size, UR_ENC_UCS2);
    zephel_reset(ut);
    fuzzSubstitution(ut, data, size);
    zephel_reset(ut);
    ur_recycle(ut);
    return 0;
}

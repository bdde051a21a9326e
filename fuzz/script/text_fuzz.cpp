// Feeds arbitrary bytes to the string makers, the converters, case mapping,
// search, the number and date scanners and the number printers, and checks
// that every result stays inside its buffer and its input.
#include "script/core/ur.h"
#include "script/core/ur_numtext.h"
#include "script/core/ur_string.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

// The do/while wrapper makes the macro one statement, so it can be the unbraced body of an if, as
// in convertAll and numbers. Unlike assert, it still works when NDEBUG is defined.
#define CHECK(cond) do { if (!(cond)) std::abort(); } while (0)

static UThread* thread()
{
    // Made on the first call and shared by every later input. TZ is set before tzset so that local
    // time follows the same rules on every machine.
    static UThread* ut = [] {
        // A zone with daylight saving, given as a POSIX string.
        setenv("TZ", "QQQ-1RRR,M3.5.0,M10.5.0/3", 1);
        tzset();
        UEnvironmentParams par;
        UThread* t = ur_makeEnv(ur_envParam(&par));
        ur_arrReserve(&t->stack, 512);
        ur_push(t, UT_UNSET);
        return t;
    }();
    return ut;
}

static void checkString(const UDataBuffer* buf)
{
    CHECK(buf->type == UT_STRING && buf->form <= UR_ENC_UCS2);
    // Both sides count elements, not bytes: a UCS-2 string of 5 units has used 5 and takes 10
    // bytes.
    CHECK(buf->used >= 0 && buf->used <= ur_testAvail(buf));
    CHECK(buf->elemSize == (buf->form == UR_ENC_UCS2 ? 2 : 1));
}

// Converts a string to every encoding and back through the C string.
static void convertAll(const UDataBuffer* src)
{
    UDataBuffer bin;
    ur_binInit(&bin, 0);
    // The text is built in bin, so bin must outlive the loop that appends cs. strlen may fall
    // short of bin.used, because a zero byte in the input ends the C string early.
    const char* cs = ur_cstring(src, &bin, 0, -1);
    CHECK(cs && (int32_t) std::strlen(cs) <= bin.used);
    for (int enc = UR_ENC_LATIN1; enc <= UR_ENC_UCS2; ++enc) {
        UDataBuffer dest;
        ur_strInit(&dest, enc, 0);
        CHECK(ur_strAppend(&dest, src, 0, src->used));
        checkString(&dest);
        // Only a copy in the same encoding must keep its length: a two-byte UTF-8 character, for
        // instance, becomes a single UCS-2 unit.
        if (enc == src->form)
            CHECK(dest.used == src->used);
        ur_strUppercase(&dest, 0, dest.used);
        ur_strLowercase(&dest, 0, dest.used);
        CHECK(ur_strAppendCStr(&dest, cs));
        ur_strFlatten(&dest);
        checkString(&dest);
        ur_arrFree(&dest);
    }
    ur_binFree(&bin);
}

static void scanners(const char* start, const char* end)
{
    const char* next;
    str_toInt64(start, end, &next);
    CHECK(next >= start && next <= end);
    str_hexToInt64(start, end, &next);
    CHECK(next >= start && next <= end);
    str_toDouble(start, end, &next);
    CHECK(next >= start && next <= end);
    str_toTime(start, end, &next);
    CHECK(next >= start && next <= end);
    ur_stringToDate(start, end, &next);
    CHECK(next >= start && next <= end);
    UCell cell;
    next = str_toCoord(&cell, start, end);
    // The length must lie within 2 to 6 even when the text holds no coordinate at all.
    CHECK(next >= start && next <= end && cell.coord.len >= 2 && cell.coord.len <= 6);
    next = str_toVec3(&cell, start, end);
    CHECK(next >= start && next <= end);
    for (const char* p = start; p < end; ++p) {
        if (*p == '^') {
            // A caret as the last byte passes an empty range, p + 1 == end. Next may then equal
            // end, which still satisfies next > p.
            ur_caretChar(p + 1, end, &next);
            CHECK(next > p && next <= end);
        }
    }
}

static void numbers(const uint8_t* data, size_t size)
{
    if (size < 8)
        return;
    double x;
    std::memcpy(&x, data, sizeof x);
    char text[FPCONV_DTOA_SIZE];
    int n = fpconv_dtoa(x, text);
    CHECK(n > 0 && n <= FPCONV_DTOA_SIZE);
    const char* next;
    double back = str_toDouble(text, text + n, &next);
    CHECK(next == text + n);
    // Comparing bits rather than values makes -0.0 come back with its sign. NaN and infinity are
    // exempt here, though their text must still be read to its end.
    if (std::isfinite(x))
        CHECK(std::memcmp(&back, &x, sizeof x) == 0);
    char ftext[FPCONV_FTOA_SIZE];
    // The bound stays below the largest float, about 3.4e38, since converting a double beyond the
    // range is undefined. An input of 1e300 is tested as 1.0.
    float f = (float) (std::isfinite(x) && std::fabs(x) < 3e38 ? x : 1.0);
    n = fpconv_ftoa(f, ftext);
    CHECK(n > 0 && n <= FPCONV_FTOA_SIZE);
    CHECK((float) str_toDouble(ftext, ftext + n, nullptr) == f);

    UCell date;
    ur_setId(&date, UT_DATE);
    ur_double(&date) = x;
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UCS2, 0);
    date_toString(thread(), &date, &str, 0);
    checkString(&str);
    ur_arrFree(&str);
}

static void search(const UDataBuffer* a, const UDataBuffer* b)
{
    USeriesSlice sa{(UDataBuffer*) a, 0, a->used};
    USeriesSlice sb{(UDataBuffer*) b, 0, b->used};
    for (int mc = 0; mc < 2; ++mc) {
        UIndex f = ur_strFind(&sa, &sb, mc);
        UIndex r = ur_strFindRev(&sa, &sb, mc);
        // With 10 elements in a and 3 in b, the last possible start is 7. When b is longer the
        // bound is negative, so only -1 passes.
        CHECK(f == -1 || (f >= 0 && f <= a->used - b->used));
        // Both directions must agree on whether there is a match, and the last one can't start
        // before the first.
        CHECK(f == -1 ? r == -1 : (r >= f && r <= a->used - b->used));
        int m = ur_strMatch(&sa, &sb, mc);
        CHECK(m >= 0 && m <= a->used && m <= b->used);
    }
    if (b->used) {
        int c = ur_strChar(b, 0);
        UIndex i = ur_strFindChar(a, 0, a->used, c, 0);
        CHECK(i >= -1 && i < a->used);
        i = ur_strFindChar(a, 0, a->used, c, UR_FIND_LAST | UR_FIND_CASE);
        CHECK(i >= -1 && i < a->used);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UThread* ut = thread();
    // An exact copy, so that any read past the input is caught.
    std::vector<uint8_t> in(data, data + size);
    const uint8_t* start = in.data();
    const uint8_t* end = start + size;

    UDataBuffer utf8;
    CHECK(ur_strInitUtf8(&utf8, start, end));
    checkString(&utf8);
    convertAll(&utf8);

    UIndex n = ur_makeStringLatin1(ut, start, end);
    CHECK(n >= 0);
    UDataBuffer* latin = ur_buffer(n);
    checkString(latin);
    convertAll(latin);
    search(latin, &utf8);
    search(&utf8, latin);

    // Room for the worst case of each copy: 2 bytes per Latin-1 byte, 3 per UCS-2 unit. For 10
    // input bytes that is 20 and 15, within 31. The extra element keeps the arrays non-empty for
    // empty input.
    std::vector<uint8_t> out8(size * 3 + 1);
    std::vector<uint16_t> out16(size + 1);
    CHECK(copyUtf8ToUcs2(out16.data(), start, (int) size) <= (int) size);
    CHECK(copyUtf8ToLatin1(out8.data(), start, (int) size) <= (int) size);
    CHECK(copyLatin1ToUtf8(out8.data(), start, (int) size) <= (int) size * 2);
    // An odd last byte is dropped. The bytes are copied into units because start need not be
    // aligned for 16-bit reads.
    std::vector<uint16_t> units(size / 2);
    if (!units.empty())
        std::memcpy(units.data(), start, units.size() * 2);
    CHECK(copyUcs2ToUtf8(out8.data(), units.data(), (int) units.size()) <= (int) units.size() * 3);

    scanners((const char*) start, (const char*) end);
    numbers(start, size);
    // utf8 is a local buffer outside the thread's store, so it is freed by hand, unlike the
    // Latin-1 string, which is reached by its index.
    ur_arrFree(&utf8);
    return 0;
}

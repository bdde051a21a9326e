// String buffers: creation from source text, conversion between Latin-1,
// UTF-8 and UCS-2, and the append family.
//
// Index:
//   Helpers
//   Creating strings
//   Converting runs of elements
//   Appending
//   Other string operations

#include "script/core/ur_string.h"
#include "script/core/ur_numtext.h"
#include "script/core/ur_utf8.h"

#include <cstring>

//----------------------------------------------------------------------------
// Helpers

static const int32_t maxElements = 0x7fffffff;

// Makes room for n more elements; 0 when that cannot be had.
static int reserveMore(UDataBuffer* buf, int64_t n)
{
    int64_t want = (int64_t) buf->used + n;
    if (want > maxElements)
        return 0;
    return ur_arrReserve(buf, (int32_t) want);
}

// Appends n ASCII bytes to a buffer of any encoding.
static int appendAscii(UDataBuffer* buf, const char* text, int n)
{
    if (n <= 0)
        return 1;
    if (!reserveMore(buf, n))
        return 0;
    if (buf->form == UR_ENC_UCS2) {
        uint16_t* out = buf->ptr.u16 + buf->used;
        for (int i = 0; i < n; ++i)
            out[i] = (uint8_t) text[i];
    } else {
        std::memcpy(buf->ptr.b + buf->used, text, n);
    }
    buf->used += n;
    return 1;
}

// Writes the UTF-8 form of an escape value: up to four bytes for values up
// to 0x1FFFFF, and the replacement character for anything larger.
static uint8_t* utf8PutEscape(uint8_t* out, uint32_t c)
{
    if (c < 0x10000)
        return utf8Put16(out, c);
    if (c > 0x1FFFFF)
        return utf8Put16(out, UR_CHAR_REPLACE);
    *out++ = (uint8_t) (0xF0 | (c >> 18));
    *out++ = (uint8_t) (0x80 | ((c >> 12) & 0x3F));
    *out++ = (uint8_t) (0x80 | ((c >> 6) & 0x3F));
    *out++ = (uint8_t) (0x80 | (c & 0x3F));
    return out;
}

static int utf8EscapeLen(uint32_t c)
{
    if (c < 0x10000)
        return utf8Len16(c);
    return (c > 0x1FFFFF) ? 2 : 4;
}

//----------------------------------------------------------------------------
// Creating strings

static void strSetup(UDataBuffer* buf, int encoding)
{
    buf->type = UT_STRING;
    buf->form = (uint8_t) encoding;
    buf->elemSize = (encoding == UR_ENC_UCS2) ? 2 : 1;
}

void ur_strInit(UDataBuffer* buf, int encoding, int capacity)
{
    ur_arrInit(buf, (encoding == UR_ENC_UCS2) ? 2 : 1, capacity);
    strSetup(buf, encoding);
}

// Reserves a store record and initialises it by init(); the id, or -1 after
// throwing.  init returns 0 when memory ran out.
template<typename Init>
static UIndex makeString(UThread* ut, Init init)
{
    UIndex n;
    if (!ur_genBuffers(ut, 1, &n))
        return -1;
    UDataBuffer* buf = ur_buffer(n);
    ur_strInit(buf, UR_ENC_LATIN1, 0);
    if (!init(buf)) {
        ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
        return -1;     // the record stays an empty string for the collector
    }
    return n;
}

UIndex ur_makeString(UThread* ut, int encoding, int capacity)
{
    return makeString(ut, [=](UDataBuffer* buf) {
        ur_strInit(buf, encoding, capacity);
        return capacity <= 0 || buf->ptr.v != nullptr;
    });
}

UDataBuffer* ur_makeStringCell(UThread* ut, int encoding, int capacity,
                               UCell* cell)
{
    UIndex n = ur_makeString(ut, encoding, capacity);
    if (n < 0)
        return nullptr;
    ur_initSeries(cell, UT_STRING, n);
    return ur_buffer(n);
}

// One unit of UTF-8 source text: a character, a caret escape, or a dropped
// byte.  Escapes are encoded when the target is UTF-8; characters keep
// their bytes.
struct SourceUnit {
    int     len;
    int32_t value;      // -1: dropped
    bool    escape;
};

static inline SourceUnit sourceNext(const uint8_t* p, const uint8_t* end)
{
    if (*p == '^' && p + 1 < end) {
        // A caret before a multi-byte character escapes that character,
        // which is itself: drop the caret and decode the character next.
        if (p[1] >= 0x80)
            return {1, -1, false};
        const char* next;
        int v = ur_caretChar((const char*) p + 1, (const char*) end, &next);
        return {(int) ((const uint8_t*) next - p), v, true};
    }
    UUtf8Char u = utf8Next(p, end);
    return {u.len, u.value, false};
}

struct SourceScan {
    int64_t chars = 0;
    int64_t utf8Bytes = 0;
    int32_t maxValue = 0;
};

static SourceScan scanUtf8Source(const uint8_t* p, const uint8_t* end)
{
    SourceScan s;
    while (p < end) {
        if (*p < 0x80 && *p != '^') {
            // Plain ASCII, most of any source text.
            ++s.chars;
            ++s.utf8Bytes;
            ++p;
            continue;
        }
        SourceUnit u = sourceNext(p, end);
        if (u.value >= 0) {
            ++s.chars;
            s.utf8Bytes += u.escape ? utf8EscapeLen((uint32_t) u.value) : u.len;
            if (u.value > s.maxValue)
                s.maxValue = u.value;
        }
        p += u.len;
    }
    return s;
}

// Fills room for exactly the scanned characters (or bytes for UTF-8).
static int32_t fillFromUtf8Source(UDataBuffer* buf, const uint8_t* p,
                                  const uint8_t* end)
{
    uint8_t* out8 = buf->ptr.b;
    uint16_t* out16 = buf->ptr.u16;
    int32_t n = 0;
    bool wide = buf->form == UR_ENC_UCS2;
    while (p < end) {
        if (*p < 0x80 && *p != '^') {
            if (wide)
                out16[n++] = *p++;
            else
                out8[n++] = *p++;
            continue;
        }
        SourceUnit u = sourceNext(p, end);
        if (u.value >= 0) {
            switch (buf->form) {
            case UR_ENC_LATIN1:
                out8[n++] = (uint8_t) u.value;
                break;
            case UR_ENC_UCS2:
                out16[n++] = (uint16_t) u.value;
                break;
            default:
                if (u.escape) {
                    n = (int32_t) (utf8PutEscape(out8 + n, (uint32_t) u.value)
                                   - out8);
                } else {
                    std::memcpy(out8 + n, p, u.len);
                    n += u.len;
                }
                break;
            }
        }
        p += u.len;
    }
    return n;
}

int ur_strInitUtf8(UDataBuffer* buf, const uint8_t* start, const uint8_t* end)
{
    if (!start || end <= start) {
        ur_strInit(buf, UR_ENC_LATIN1, 0);
        return 1;
    }
    SourceScan s = scanUtf8Source(start, end);
    int enc = (s.maxValue <= 0xFF) ? UR_ENC_LATIN1
            : (s.maxValue <= 0xFFFF) ? UR_ENC_UCS2 : UR_ENC_UTF8;
    int64_t cap = (enc == UR_ENC_UTF8) ? s.utf8Bytes : s.chars;
    if (cap > maxElements) {
        ur_strInit(buf, UR_ENC_LATIN1, 0);
        return 0;
    }
    ur_strInit(buf, enc, (int) cap);
    if (cap && !buf->ptr.v)
        return 0;
    if (cap)
        buf->used = fillFromUtf8Source(buf, start, end);
    return 1;
}

UIndex ur_makeStringUtf8(UThread* ut, const uint8_t* start, const uint8_t* end)
{
    return makeString(ut, [=](UDataBuffer* buf) {
        return ur_strInitUtf8(buf, start, end);
    });
}

int ur_makeStringFromLocal(UThread* ut, UDataBuffer* local, UCell* res)
{
    UIndex n;
    if (!ur_genBuffers(ut, 1, &n)) {
        ur_arrFree(local);
        return 0;
    }
    // The new record takes the local buffer's memory as it is.
    UDataBuffer* out = ur_buffer(n);
    *out = *local;
    strSetup(out, local->form);
    out->flags = 0;
    local->ptr.v = nullptr;
    local->used = 0;
    ur_initSeries(res, UT_STRING, n);
    return ur_checkMemory(ut);
}

UIndex ur_makeStringText(UThread* ut, const char* text)
{
    UIndex n = ur_makeString(ut, UR_ENC_UTF8, (int) std::strlen(text));
    if (n < 0)
        return -1;
    UDataBuffer* str = ur_buffer(n);
    if (!ur_strAppendCStr(str, text)) {
        ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
        return -1;
    }
    ur_strFlatten(str);
    return n;
}

// Latin-1 source: a byte is a character, '^' begins an escape except as the
// last byte.  Escapes above 0xFF make the string UCS-2.
static int initLatin1Source(UDataBuffer* buf, const uint8_t* start,
                            const uint8_t* end)
{
    int64_t bytes = end - start;
    if (bytes > maxElements)
        return 0;
    bool wide = false;
    for (const uint8_t* p = start; p < end && !wide; ) {
        if (*p == '^' && p + 1 < end) {
            const char* next;
            wide = ur_caretChar((const char*) p + 1, (const char*) end,
                                &next) > 0xFF;
            p = (const uint8_t*) next;
        } else {
            ++p;
        }
    }
    ur_strInit(buf, wide ? UR_ENC_UCS2 : UR_ENC_LATIN1, (int) bytes);
    if (bytes && !buf->ptr.v)
        return 0;
    int32_t n = 0;
    for (const uint8_t* p = start; p < end; ) {
        int c;
        if (*p == '^' && p + 1 < end) {
            const char* next;
            c = ur_caretChar((const char*) p + 1, (const char*) end, &next);
            p = (const uint8_t*) next;
        } else {
            c = *p++;
        }
        if (wide)
            buf->ptr.u16[n++] = (uint16_t) c;
        else
            buf->ptr.b[n++] = (uint8_t) c;
    }
    buf->used = n;
    return 1;
}

UIndex ur_makeStringLatin1(UThread* ut, const uint8_t* start,
                           const uint8_t* end)
{
    return makeString(ut, [=](UDataBuffer* buf) {
        return (!start || end <= start) ? 1 : initLatin1Source(buf, start, end);
    });
}

//----------------------------------------------------------------------------
// Converting runs of elements

int copyLatin1ToUtf8(uint8_t* dest, const uint8_t* src, int count)
{
    uint8_t* out = dest;
    for (const uint8_t* end = src + count; src != end; ++src)
        out = utf8Put16(out, *src);
    return (int) (out - dest);
}

int copyLatin1ToUcs2(uint16_t* dest, const uint8_t* src, int count)
{
    for (int i = 0; i < count; ++i)
        dest[i] = src[i];
    return count > 0 ? count : 0;
}

int copyUtf8ToLatin1(uint8_t* dest, const uint8_t* src, int count)
{
    uint8_t* out = dest;
    const uint8_t* end = src + (count > 0 ? count : 0);
    while (src < end) {
        UUtf8Char u = utf8Next(src, end);
        if (u.value >= 0)
            *out++ = (u.value > 0xFF) ? UR_CHAR_REPLACE : (uint8_t) u.value;
        src += u.len;
    }
    return (int) (out - dest);
}

int copyUtf8ToUcs2(uint16_t* dest, const uint8_t* src, int count)
{
    uint16_t* out = dest;
    const uint8_t* end = src + (count > 0 ? count : 0);
    while (src < end) {
        UUtf8Char u = utf8Next(src, end);
        if (u.value >= 0)
            *out++ = (u.value > 0xFFFF) ? UR_CHAR_REPLACE : (uint16_t) u.value;
        src += u.len;
    }
    return (int) (out - dest);
}

int copyUcs2ToLatin1(uint8_t* dest, const uint16_t* src, int count)
{
    for (int i = 0; i < count; ++i)
        dest[i] = (src[i] > 0xFF) ? UR_CHAR_REPLACE : (uint8_t) src[i];
    return count > 0 ? count : 0;
}

int copyUcs2ToUtf8(uint8_t* dest, const uint16_t* src, int count)
{
    uint8_t* out = dest;
    for (const uint16_t* end = src + count; src < end; ++src)
        out = utf8Put16(out, *src);
    return (int) (out - dest);
}

//----------------------------------------------------------------------------
// Appending

// Widens a Latin-1 buffer to UCS-2 in place, with room for extra more units.
static int widenToUcs2(UDataBuffer* buf, int64_t extra)
{
    int64_t cap = ur_testAvail(buf);
    if (cap < buf->used + extra)
        cap = buf->used + extra;
    if (cap > maxElements)
        return 0;
    UDataBuffer wide;
    ur_strInit(&wide, UR_ENC_UCS2, (int) cap);
    if (cap && !wide.ptr.v)
        return 0;
    wide.type = buf->type;
    wide.used = copyLatin1ToUcs2(wide.ptr.u16, buf->ptr.b, buf->used);
    ur_arrFree(buf);
    *buf = wide;            // flags clear: the widening happens once
    return 1;
}

// The most elements that converting n elements of src into dest can write.
static int64_t worstCase(int destForm, int srcForm, int64_t n)
{
    if (destForm == UR_ENC_UTF8)
        return n * ((srcForm == UR_ENC_UCS2) ? 3 : (srcForm == UR_ENC_LATIN1) ? 2 : 1);
    return n;
}

// Appends n elements at src, of encoding srcForm, converted to buf's own.
static int appendConverted(UDataBuffer* buf, const void* src, int srcForm,
                           int32_t n)
{
    if (n <= 0)
        return 1;
    if (!reserveMore(buf, worstCase(buf->form, srcForm, n)))
        return 0;
    int written;
    uint8_t* out8 = buf->ptr.b + buf->used;
    uint16_t* out16 = buf->ptr.u16 + buf->used;
    const uint8_t* s8 = (const uint8_t*) src;
    const uint16_t* s16 = (const uint16_t*) src;
    switch (buf->form * 3 + srcForm) {
    case UR_ENC_LATIN1 * 3 + UR_ENC_UTF8: written = copyUtf8ToLatin1(out8, s8, n); break;
    case UR_ENC_LATIN1 * 3 + UR_ENC_UCS2: written = copyUcs2ToLatin1(out8, s16, n); break;
    case UR_ENC_UTF8 * 3 + UR_ENC_LATIN1: written = copyLatin1ToUtf8(out8, s8, n); break;
    case UR_ENC_UTF8 * 3 + UR_ENC_UCS2:   written = copyUcs2ToUtf8(out8, s16, n); break;
    case UR_ENC_UCS2 * 3 + UR_ENC_LATIN1: written = copyLatin1ToUcs2(out16, s8, n); break;
    case UR_ENC_UCS2 * 3 + UR_ENC_UTF8:   written = copyUtf8ToUcs2(out16, s8, n); break;
    default:
        std::memmove(buf->ptr.b + (size_t) buf->used * buf->elemSize, src,
                     (size_t) n * buf->elemSize);
        written = n;
        break;
    }
    buf->used += written;
    return 1;
}

int ur_strAppend(UDataBuffer* dest, const UDataBuffer* src, UIndex start,
                 UIndex end)
{
    if (end > src->used)
        end = src->used;
    if (start < 0)
        start = 0;
    if (start >= end)
        return 1;
    int32_t n = end - start;
    if (src->form == dest->form && src->elemSize == dest->elemSize &&
        dest->used <= ur_testAvail(dest) - n) {
        // The same encoding into room the buffer has: nothing converts or
        // moves.
        size_t unit = dest->elemSize;
        std::memmove(dest->ptr.b + (size_t) dest->used * unit,
                     src->ptr.b + (size_t) start * unit, (size_t) n * unit);
        dest->used += n;
        return 1;
    }
    if (src->form == UR_ENC_UCS2 && dest->form == UR_ENC_LATIN1 &&
        (dest->flags & UR_STRING_WIDEN)) {
        if (!widenToUcs2(dest, n))
            return 0;
    }
    if (dest == src) {
        // Reserving may move the data that is also the source.
        if (!reserveMore(dest, n))
            return 0;
    }
    return appendConverted(dest, src->ptr.b + (size_t) start * src->elemSize,
                           src->form, n);
}

// A character that the target cannot hold (beyond Latin-1 or UCS-2, or no
// code point at all) becomes the replacement character rather than an
// unrelated character made of its low bits; UTF-8 holds every code point.
int ur_strAppendChar(UDataBuffer* buf, int c)
{
    if (!reserveMore(buf, 4))
        return 0;
    switch (buf->form) {
    case UR_ENC_LATIN1:
        buf->ptr.b[buf->used++] = (c >= 0 && c <= 0xFF) ? (uint8_t) c
                                                        : UR_CHAR_REPLACE;
        break;
    case UR_ENC_UCS2:
        buf->ptr.u16[buf->used++] = (c >= 0 && c <= 0xFFFF) ? (uint16_t) c
                                                            : UR_CHAR_REPLACE;
        break;
    default: {
        uint8_t* out = buf->ptr.b + buf->used;
        uint32_t cp = (c >= 0 && c <= 0x10FFFF) ? (uint32_t) c : UR_CHAR_REPLACE;
        buf->used += (int32_t) (utf8PutEscape(out, cp) - out);
        break;
    }
    }
    return 1;
}

int ur_strAppendCStr(UDataBuffer* buf, const char* text)
{
    size_t n = std::strlen(text);
    if (n > (size_t) maxElements)
        return 0;
    return appendConverted(buf, text, UR_ENC_UTF8, (int32_t) n);
}

// Decimal digits of a magnitude, most significant first, into the end of
// tmp; returns the first digit.
static char* decimalDigits(uint64_t n, char* end)
{
    char* p = end;
    do {
        *--p = (char) ('0' + n % 10);
        n /= 10;
    } while (n);
    return p;
}

int ur_strAppendInt64(UDataBuffer* buf, int64_t n)
{
    char tmp[24];
    char* end = tmp + sizeof tmp;
    uint64_t mag = (n < 0) ? 0 - (uint64_t) n : (uint64_t) n;
    char* p = decimalDigits(mag, end);
    if (n < 0)
        *--p = '-';
    return appendAscii(buf, p, (int) (end - p));
}

int ur_strAppendInt(UDataBuffer* buf, int32_t n)
{
    return ur_strAppendInt64(buf, n);
}

int ur_strAppendHex(UDataBuffer* buf, uint32_t low, uint32_t high)
{
    static const char digits[] = "0123456789ABCDEF";
    char tmp[16];
    char* end = tmp + sizeof tmp;
    char* p = end;
    int lowDigits = high ? 8 : 0;     // low is padded below a high part
    uint32_t v = low;
    do {
        *--p = digits[v & 15];
        v >>= 4;
    } while (v || (end - p) < lowDigits);
    for (v = high; v; v >>= 4)
        *--p = digits[v & 15];
    return appendAscii(buf, p, (int) (end - p));
}

static int appendNumberText(UDataBuffer* buf, double x, bool isFloat)
{
    int room = isFloat ? FPCONV_FTOA_SIZE : FPCONV_DTOA_SIZE;
    if (buf->form != UR_ENC_UCS2) {
        // One byte per character: write straight into the string.
        if (!reserveMore(buf, room))
            return 0;
        char* out = buf->ptr.c + buf->used;
        buf->used += isFloat ? fpconv_ftoa(x, out) : fpconv_dtoa(x, out);
        return 1;
    }
    char tmp[FPCONV_DTOA_SIZE];
    int n = isFloat ? fpconv_ftoa(x, tmp) : fpconv_dtoa(x, tmp);
    return appendAscii(buf, tmp, n);
}

int ur_strAppendDouble(UDataBuffer* buf, double x)
{
    return appendNumberText(buf, x, false);
}

int ur_strAppendFloat(UDataBuffer* buf, float x)
{
    return appendNumberText(buf, x, true);
}

int ur_strAppendIndent(UDataBuffer* buf, int depth)
{
    static const char spaces[] = "                                ";
    const int chunk = sizeof spaces - 1;
    for (int64_t n = (int64_t) depth * 4; n > 0; n -= chunk)
        if (!appendAscii(buf, spaces, (int) (n < chunk ? n : chunk)))
            return 0;
    return 1;
}

// Collects ASCII output in a small block and appends it in runs, so the
// encoders need not know the target encoding.
struct AsciiOut {
    UDataBuffer* buf;
    char tmp[256];
    int n = 0;
    int ok = 1;

    explicit AsciiOut(UDataBuffer* b) : buf(b) {}
    char* room(int k)
    {
        if (n + k > (int) sizeof tmp)
            flush();
        return tmp + n;
    }
    void flush()
    {
        if (ok && n)
            ok = appendAscii(buf, tmp, n);
        n = 0;
    }
};

int ur_strAppendBinary(UDataBuffer* buf, const uint8_t* start,
                       const uint8_t* end, int form)
{
    int64_t n = end - start;
    if (n <= 0)
        return 1;
    int64_t chars = (form == UR_BASE2) ? n * 9 - 1
                  : (form == UR_BASE64) ? (n + 2) / 3 * 4 : n * 2;
    if (!reserveMore(buf, chars))
        return 0;

    AsciiOut out(buf);
    if (form == UR_BASE2) {
        for (const uint8_t* p = start; p < end; ++p) {
            char* o = out.room(9);
            o = base2_encodeByte(*p, o);
            if (p + 1 < end)
                *o++ = ' ';
            out.n = (int) (o - out.tmp);
        }
    } else if (form == UR_BASE64) {
        for (const uint8_t* p = start; p < end; p += 3) {
            char* o = out.room(4);
            out.n = (int) (base64_encodeTriplet(p, (int) (end - p < 3 ? end - p : 3), o)
                           - out.tmp);
        }
    } else {
        static const char hex[] = "0123456789ABCDEF";
        for (const uint8_t* p = start; p < end; ++p) {
            char* o = out.room(2);
            o[0] = hex[*p >> 4];
            o[1] = hex[*p & 15];
            out.n += 2;
        }
    }
    out.flush();
    return out.ok;
}

//----------------------------------------------------------------------------
// Other string operations

int ur_strTermNull(UDataBuffer* buf)
{
    if (!reserveMore(buf, 1))
        return 0;
    if (buf->form == UR_ENC_UCS2)
        buf->ptr.u16[buf->used] = 0;
    else
        buf->ptr.b[buf->used] = 0;
    return 1;
}

int ur_strIsAscii(const UDataBuffer* buf)
{
    if (buf->form == UR_ENC_UCS2) {
        for (int32_t i = 0; i < buf->used; ++i)
            if (buf->ptr.u16[i] > 0x7F)
                return 0;
    } else {
        for (int32_t i = 0; i < buf->used; ++i)
            if (buf->ptr.b[i] > 0x7F)
                return 0;
    }
    return 1;
}

static void flattenUcs2(UDataBuffer* buf)
{
    const uint16_t* src = buf->ptr.u16;
    for (int32_t i = 0; i < buf->used; ++i)
        if (src[i] > 0xFF)
            return;
    uint8_t* dest = buf->ptr.b;
    for (int32_t i = 0; i < buf->used; ++i)
        dest[i] = (uint8_t) src[i];     // forward: dest never overtakes src
    if (buf->ptr.v)
        ((int32_t*) buf->ptr.v)[-1] *= 2;
    buf->elemSize = 1;
    buf->form = UR_ENC_LATIN1;
}

// Only ASCII and two-byte characters up to 0xFF may be narrowed: anything
// else (a wider character, a byte the decoding rule drops) keeps the string
// as it is.
static void flattenUtf8(UDataBuffer* buf)
{
    const uint8_t* p = buf->ptr.b;
    const uint8_t* end = p + buf->used;
    while (p < end) {
        UUtf8Char u = utf8Next(p, end);
        if (u.value < 0 || u.value > 0xFF || (u.len != 1 && u.len != 2))
            return;
        p += u.len;
    }
    uint8_t* out = buf->ptr.b;
    for (p = buf->ptr.b; p < end; ) {
        UUtf8Char u = utf8Next(p, end);
        *out++ = (uint8_t) u.value;
        p += u.len;
    }
    buf->used = (int32_t) (out - buf->ptr.b);
    buf->form = UR_ENC_LATIN1;
}

void ur_strFlatten(UDataBuffer* buf)
{
    if (buf->form == UR_ENC_UCS2)
        flattenUcs2(buf);
    else if (buf->form == UR_ENC_UTF8)
        flattenUtf8(buf);
}

int ur_strChar(const UDataBuffer* buf, UIndex pos)
{
    if (pos < 0)
        pos += buf->used;
    if (pos < 0 || pos >= buf->used)
        return -1;
    return (buf->form == UR_ENC_UCS2) ? buf->ptr.u16[pos] : buf->ptr.b[pos];
}

const char* ur_cstring(const UDataBuffer* str, UDataBuffer* bin, UIndex start,
                       UIndex end)
{
    if (end < 0 || end > str->used)
        end = str->used;
    if (start < 0)
        start = 0;
    int64_t n = (start < end) ? end - start : 0;
    int64_t worst = worstCase(UR_ENC_UTF8, str->form, n) + 1;
    if (worst > maxElements || !ur_binReserve(bin, (int32_t) worst))
        return nullptr;
    uint8_t* out = bin->ptr.b;
    int written = 0;
    if (n) {
        const uint8_t* src = str->ptr.b + (size_t) start * str->elemSize;
        if (str->form == UR_ENC_LATIN1)
            written = copyLatin1ToUtf8(out, src, (int) n);
        else if (str->form == UR_ENC_UCS2)
            written = copyUcs2ToUtf8(out, (const uint16_t*) src, (int) n);
        else
            std::memcpy(out, src, written = (int) n);
    }
    out[written] = 0;
    bin->used = written;
    return bin->ptr.c;
}

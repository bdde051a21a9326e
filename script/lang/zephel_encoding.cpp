// Text encoding natives: a string's character encoding, a binary's text
// base, percent-encoding for URLs, case changes, hexadecimal integers and
// the name hash.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/lang/zephel_encoding.h"
#include "script/core/ur_numtext.h"
#include "script/core/ur_string.h"

#include <cstring>

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

static void setWord(UCell* res, UAtom atom)
{
    ur_setId(res, UT_WORD);
    ur_setUnboundWord(res, atom);
}

static void setHexInt(UCell* res, int64_t n)
{
    ur_setId(res, UT_INT);
    ur_setFlags(res, UR_FLAG_INT_HEX);
    ur_int(res) = n;
}

//----------------------------------------------------------------------------
// Percent-encoding

// The characters a URL holds as they are: A-Z, a-z, 0-9 and - . _ ~, one
// bit per code below 128.
static const uint8_t urlSafe[16] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0xFF, 0x03,
    0xFE, 0xFF, 0xFF, 0x87, 0xFE, 0xFF, 0xFF, 0x47
};

static const char hexDigits[] = "0123456789ABCDEF";

// One body serves Latin-1 bytes and UCS-2 units. out must have room for three units per input
// unit, the worst case; the return is the end of what was written.
template <typename T>
static T* urlEncode(const T* it, const T* end, T* out)
{
    for (; it != end; ++it) {
        unsigned c = *it;
        // The c < 128 test must come first, as the table has 16 bytes and 128 >> 3 would already
        // be index 16. For 'A', 65 >> 3 picks byte 8 and 65 & 7 bit 1. A '/' is not in the set and
        // becomes %2F. A '+' becomes %2B, which keeps it apart from the '+' written for a space.
        if (c < 128 && (urlSafe[c >> 3] & (1 << (c & 7)))) {
            *out++ = (T) c;
        } else if (c == ' ') {
            *out++ = '+';
        } else {
            *out++ = '%';
            *out++ = (T) hexDigits[(c >> 4) & 15];
            *out++ = (T) hexDigits[c & 15];
        }
    }
    return out;
}

// A character that is no hex digit counts as 0 instead of stopping the decode, so %4G gives 64,
// the code of '@'.
static unsigned hexValue(unsigned c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

template <typename T>
static T* urlDecode(const T* it, const T* end, T* out)
{
    while (it != end) {
        unsigned c = *it++;
        if (c == '+') {
            *out++ = ' ';
        } else if (c != '%' || end - it < 2) {
            // A '%' with fewer than two units after it stands for itself.
            *out++ = (T) c;
        } else {
            // The high digit is read in its own statement, because two it++ in one expression
            // would have no fixed order. %41 gives 4 * 16 + 1 = 65, 'A'.
            unsigned hi = hexValue(*it++);
            *out++ = (T) (hi * 16 + hexValue(*it++));
        }
    }
    return out;
}

uint8_t* urlenc_enc_u8(const uint8_t* first, const uint8_t* last, uint8_t* out)
{
    return urlEncode(first, last, out);
}

uint16_t* urlenc_enc_u16(const uint16_t* first, const uint16_t* last,
                         uint16_t* out)
{
    return urlEncode(first, last, out);
}

uint8_t* urlenc_dec_u8(const uint8_t* first, const uint8_t* last, uint8_t* out)
{
    return urlDecode(first, last, out);
}

uint16_t* urlenc_dec_u16(const uint16_t* first, const uint16_t* last,
                         uint16_t* out)
{
    return urlDecode(first, last, out);
}

// A UCS-2 character above 255 has no escape of two hex digits; cutting it
// to its low byte would turn it into another character.
static int checkEscapable(UThread* ut, const USeriesSlice& si)
{
    const uint16_t* p = si.buf->ptr.u16;
    for (UIndex i = si.it; i < si.end; ++i)
        if (p[i] > 0xFF)
            return ur_error(ut, UR_ERR_SCRIPT,
                            "encode 'url cannot escape character %d", p[i]);
    return 1;
}

// The url case of encode (decode 0) and decode (decode 1): a new string of
// the source's encoding.
int url_encode(UThread* ut, const UCell* strC, UCell* res, int decode)
{
    // src is a copy because res may be the same cell as strC, and ur_makeStringCell writes to res
    // before the slice is taken again.
    const UCell src = *strC;
    USeriesSlice si;
    ur_seriesSlice(ut, &si, &src);
    int form = si.buf->form;
    if (form == UR_ENC_UTF8)
        return ur_error(ut, UR_ERR_INTERNAL,
                        "encode 'url requires latin1 or ucs2 string");
    // Checked before the result string is made, so a refused text leaves res untouched. Decoding
    // needs no such check: an escape gives at most 255.
    if (!decode && form == UR_ENC_UCS2 && !checkEscapable(ut, si))
        return 0;
    // Encoding may triple the length, decoding never adds to it. The product is 64-bit so that it
    // cannot wrap: 800,000,000 units times 3 is 2,400,000,000, which is above INT32_MAX and is
    // refused.
    int64_t cap = (int64_t) (si.end - si.it) * (decode ? 1 : 3);
    if (cap > INT32_MAX)
        return outOfMemory(ut);
    UDataBuffer* out = ur_makeStringCell(ut, form, (int) cap, res);
    if (!out)
        return 0;
    if (cap && !out->ptr.v)
        return outOfMemory(ut);
    ur_seriesSlice(ut, &si, &src);      // the store may have moved
    if (form == UR_ENC_UCS2) {
        const uint16_t* it = si.buf->ptr.u16 + si.it;
        const uint16_t* end = si.buf->ptr.u16 + si.end;
        uint16_t* e = decode ? urlenc_dec_u16(it, end, out->ptr.u16)
                             : urlenc_enc_u16(it, end, out->ptr.u16);
        // cap is an upper bound, so the length comes from where the writer stopped: encoding "a b"
        // reserves 9 units and uses 3.
        out->used = (int32_t) (e - out->ptr.u16);
    } else if (cap) {
        const uint8_t* it = si.buf->ptr.b + si.it;
        const uint8_t* end = si.buf->ptr.b + si.end;
        uint8_t* e = decode ? urlenc_dec_u8(it, end, out->ptr.b)
                            : urlenc_enc_u8(it, end, out->ptr.b);
        out->used = (int32_t) (e - out->ptr.b);
    }
    return 1;
}

//----------------------------------------------------------------------------
// encoding?, encode, decode

// encoding? s
CFUNC(cfunc_encodingQ)
{
    int type = ur_type(a1);
    if (ur_isStringType(type)) {
        // Works because the encoding atoms follow UR_ATOM_LATIN1 in the order of the UR_ENC_
        // values; cfunc_encode subtracts the same base to go the other way. Reordering either list
        // breaks both.
        setWord(res, (UAtom) (UR_ATOM_LATIN1 + ur_bufferSeries(ut, a1)->form));
    } else if (type == UT_BINARY) {
        static const int bases[3] = { 16, 2, 64 };
        int form = ur_bufferSeries(ut, a1)->form;
        ur_setId(res, UT_INT);
        ur_int(res) = (form < 3) ? bases[form] : 16;
    } else {
        ur_setId(res, UT_NONE);
    }
    return 1;
}

// The byte order mark of an encoding, in the machine's byte order.
static int appendBom(UDataBuffer* bin, int enc)
{
    static const uint8_t utf8Bom[3] = { 0xEF, 0xBB, 0xBF };
    if (enc == UR_ENC_UTF8)
        return ur_binAppendData(bin, utf8Bom, 3);
    if (enc == UR_ENC_UCS2) {
        // Copied from memory, the mark is FF FE on a little-endian machine and FE FF on a
        // big-endian one.
        uint16_t mark = 0xFEFF;
        return ur_binAppendData(bin, (const uint8_t*) &mark, 2);
    }
    return 1;
}

// The characters of a text slice in the encoding enc as a new binary!,
// after its byte order mark.
static int encodeBom(UThread* ut, const UCell* strC, int enc, UCell* res)
{
    const UCell src = *strC;
    UDataBuffer* bin = ur_makeBinaryCell(ut, 0, res);
    if (!bin)
        return 0;
    USeriesSlice si;
    ur_seriesSlice(ut, &si, &src);
    int ok = appendBom(bin, enc);
    // si counts elements while ur_binAppendData takes bytes, so both offset and length are scaled
    // by elemSize. A UCS-2 slice from 3 to 5 starts at byte 6 and is 4 bytes long.
    if (ok && si.buf->form == enc) {
        // Already in that form: the stored bytes as they are.
        ok = ur_binAppendData(bin, si.buf->ptr.b + (size_t) si.it * si.buf->elemSize,
                              (si.end - si.it) * si.buf->elemSize);
    } else if (ok) {
        // tmp is a local buffer outside the thread's store, so the collector does not know it and
        // it must be freed here, whether or not the appends worked.
        UDataBuffer tmp;
        ur_strInit(&tmp, enc, 0);
        ok = ur_strAppend(&tmp, si.buf, si.it, si.end) &&
             ur_binAppendData(bin, tmp.ptr.b, tmp.used * tmp.elemSize);
        ur_arrFree(&tmp);
    }
    return ok ? 1 : outOfMemory(ut);
}

// The characters of a text slice as a new string! in the encoding enc.
static int encodeString(UThread* ut, const UCell* strC, int enc, UCell* res)
{
    const UCell src = *strC;
    USeriesSlice si;
    ur_seriesSlice(ut, &si, &src);
    UDataBuffer* out = ur_makeStringCell(ut, enc, si.end - si.it, res);
    if (!out)
        return 0;
    ur_seriesSlice(ut, &si, &src);
    return ur_strAppend(out, si.buf, si.it, si.end) ? 1 : outOfMemory(ut);
}

static int encodeBinary(UThread* ut, const UCell* type, const UCell* bin,
                        UCell* res)
{
    int form = -1;
    if (ur_is(type, UT_INT)) {
        switch (ur_int(type)) {
        case 16: form = UR_BASE16; break;
        case 2:  form = UR_BASE2; break;
        case 64: form = UR_BASE64; break;
        default: break;
        }
    }
    if (form < 0)
        return ur_error(ut, UR_ERR_DATATYPE,
                        "encode expected type 2, 16, or 64 for binary");
    UDataBuffer* buf = ur_bufferSeriesM(ut, bin);
    if (!buf)
        return 0;
    // The bytes stay as they are; the base they are written in is what changes. The form belongs
    // to the buffer, so every value that shares it changes with it, and res refers to that same
    // buffer.
    buf->form = (uint8_t) form;
    *res = *bin;
    return 1;
}

// encode type s /bom
CFUNC(cfunc_encode)
{
    const UCell* type = a1;
    const UCell* s = a1 + 1;
    if (ur_is(s, UT_BINARY))
        return encodeBinary(ut, type, s, res);
    if (!ur_isStringType(ur_type(s)))
        return ur_error(ut, UR_ERR_DATATYPE, "encode expected binary!/string! data");
    if (!ur_is(type, UT_WORD))
        return ur_error(ut, UR_ERR_DATATYPE, "encode expected word! type");
    UAtom atom = ur_atom(type);
    switch (atom) {
    case UR_ATOM_LATIN1:
    case UR_ATOM_UTF8:
    case UR_ATOM_UCS2: {
        int enc = atom - UR_ATOM_LATIN1;
        return (CFUNC_OPTIONS & 1) ? encodeBom(ut, s, enc, res)
                                   : encodeString(ut, s, enc, res);
    }
    case UR_ATOM_URL:
        return url_encode(ut, s, res, 0);
    default:
        return ur_error(ut, UR_ERR_DATATYPE, "encode passed invalid type '%s",
                        ur_atomCStr(ut, atom));
    }
}

// decode type word! s string!
CFUNC(cfunc_decode)
{
    if (ur_atom(a1) != UR_ATOM_URL)
        return ur_error(ut, UR_ERR_SCRIPT, "decode expected 'url");
    return url_encode(ut, a1 + 1, res, 1);
}

//----------------------------------------------------------------------------
// lowercase, uppercase

static int changeCase(UThread* ut, UCell* a1, UCell* res, bool lower)
{
    int type = ur_type(a1);
    if (ur_isStringType(type)) {
        USeriesSlice si;
        // A string is changed in place, within its slice, and res is the same series, so other
        // values on that buffer see the new case. A char! has no buffer, and its converted code
        // goes into res alone.
        if (!ur_seriesSliceM(ut, &si, a1))
            return 0;
        if (lower)
            ur_strLowercase(si.buf, si.it, si.end);
        else
            ur_strUppercase(si.buf, si.it, si.end);
        *res = *a1;
        return 1;
    }
    if (type == UT_CHAR) {
        int c = (int) ur_char(a1);
        *res = *a1;
        ur_char(res) = lower ? ur_charLowercase(c) : ur_charUppercase(c);
        return 1;
    }
    return zephel_badArg(ut, type, 0);
}

// lowercase s
CFUNC(cfunc_lowercase)
{
    return changeCase(ut, a1, res, true);
}

// uppercase s
CFUNC(cfunc_uppercase)
{
    return changeCase(ut, a1, res, false);
}

//----------------------------------------------------------------------------
// to-hex, hash

// to-hex n
CFUNC(cfunc_to_hex)
{
    switch (ur_type(a1)) {
    case UT_INT:
        *res = *a1;
        ur_setFlags(res, UR_FLAG_INT_HEX);
        return 1;
    case UT_CHAR:
        setHexInt(res, ur_char(a1));
        return 1;
    case UT_BINARY:
    case UT_STRING: {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, a1);
        int64_t n = 0;
        // A binary's form is a text base, not an encoding, and may have the same number as
        // UR_ENC_UCS2, so the type is tested as well.
        if (si.buf->form != UR_ENC_UCS2 || ur_is(a1, UT_BINARY)) {
            // The bytes are read as hex digits in text, so "ff" gives 255; a buffer without data
            // leaves n at 0.
            const char* p = si.buf->ptr.c;
            if (p)
                n = str_hexToInt64(p + si.it, p + si.end, nullptr);
        }
        setHexInt(res, n);
        return 1;
    }
    default:
        return zephel_badArg(ut, ur_type(a1), 0);
    }
}

// hash val
CFUNC(cfunc_hash)
{
    int type = ur_type(a1);
    uint32_t h;
    if (ur_isStringType(type)) {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, a1);
        if (si.buf->form == UR_ENC_UCS2)
            return ur_error(ut, UR_ERR_DATATYPE,
                            "FIXME: hash does not handle UCS2 strings");
        // The stored bytes are hashed, so the same text may hash differently by encoding: é is E9
        // in Latin-1 and C3 A9 in UTF-8.
        const uint8_t* p = si.buf->ptr.b;
        h = p ? ur_hash(p + si.it, p + si.end) : ur_hash(nullptr, nullptr);
    } else if (ur_isWordType(type)) {
        // A word hashes by its name, the same as a string with those bytes.
        const char* name = ur_atomCStr(ut, ur_atom(a1));
        const uint8_t* p = (const uint8_t*) name;
        h = ur_hash(p, p + std::strlen(name));
    } else {
        return zephel_badArg(ut, type, 0);
    }
    // h is unsigned, so widening never makes it negative: FFFFFFFF becomes 4294967295, not -1.
    setHexInt(res, (int64_t) h);
    return 1;
}

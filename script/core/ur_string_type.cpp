// The string! and file! datatypes.  Both are series of characters in a
// string buffer (Latin-1, UTF-8 or UCS-2); a file! differs from a string!
// only in make, convert, copy and its loadable text form.
//
// Index:
//   Character sets of the loadable forms
//   Make, convert, copy
//   Compare, select, pick, poke
//   Append, insert, change, remove, reverse
//   Find
//   Text forms

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"

#include <cstring>

//----------------------------------------------------------------------------
// Character sets of the loadable forms
//
// Bit c % 8 of byte c / 8 stands for the character c; every set covers the
// codes 0 to 127 (16 bytes), so text above 127 is never escaped.

struct CharSet {
    uint8_t bits[16] = {};

    // The controls below lowControls and the characters of chars.
    constexpr CharSet(int lowControls, const char* chars)
    {
        for (int c = 0; c < lowControls; ++c)
            add(c);
        for (; *chars; ++chars)
            add((uint8_t) *chars);
    }
    constexpr void add(int c) { bits[c >> 3] |= (uint8_t) (1 << (c & 7)); }
};

// Characters replaced by caret escapes in a string's loadable form.
static constexpr CharSet strEscapeChars(16, "^{}");
// A string holding one of these is written braced.
static constexpr CharSet strLongChars(0, "\"");
// A file name holding one of these is written quoted: the characters that
// would end an unquoted name when it is read back.
static constexpr CharSet fileQuoteChars(0, " ();[]{}");
// Characters replaced by caret escapes in a file name, so that it reads
// back: a quoted name ends at the first double quote whatever precedes it,
// and caret escapes are decoded when a name is read.
static constexpr CharSet fileEscapeChars(16, "^\"");

// Longest string written between double quotes.
static const UIndex maxQuotedLength = 40;

static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

static inline int isText(const UCell* c)
{
    return ur_is(c, UT_STRING) || ur_is(c, UT_FILE);
}

static inline int elementAt(const UDataBuffer* buf, UIndex i)
{
    return (buf->elemSize == 2) ? buf->ptr.u16[i] : buf->ptr.b[i];
}

//----------------------------------------------------------------------------
// Make, convert, copy

// Moves a string built in a local record into a new store record; res
// becomes a series of the datatype over it.
static int adoptString(UThread* ut, UDataBuffer* local, int type, UCell* res)
{
    if (ur_memTakeFailure()) {
        ur_arrFree(local);
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    }
    UIndex n;
    if (!ur_genBuffers(ut, 1, &n)) {
        ur_arrFree(local);
        return 0;
    }
    UDataBuffer* buf = ur_buffer(n);
    *buf = *local;
    buf->type = UT_STRING;
    ur_initSeries(res, type, n);
    return 1;
}

// A new string of the source's encoding holding its slice; res becomes a
// series of the datatype over it.
static int copyText(UThread* ut, const UCell* from, UCell* res, int type)
{
    const UCell src = *from;        // res may be the source cell
    USeriesSlice si;
    ur_seriesSlice(ut, &si, &src);
    UDataBuffer* buf = ur_makeStringCell(ut, si.buf->form, si.end - si.it, res);
    if (!buf)
        return 0;
    res->id.type = (uint8_t) type;
    ur_seriesSlice(ut, &si, &src);  // the store may have moved
    if (!ur_strAppend(buf, si.buf, si.it, si.end))
        return outOfMemory(ut);
    return 1;
}

static int makeText(UThread* ut, const UCell* from, UCell* res, int type,
                    bool convert)
{
    const UCell src = *from;
    switch (ur_type(&src)) {
    case UT_INT:
        if (!convert) {
            int32_t n = 0;
            if (!series_makeSize(ut, type, ur_int(&src), INT32_MAX, &n))
                return 0;
            UDataBuffer* buf = ur_makeStringCell(ut, UR_ENC_LATIN1, n, res);
            if (!buf)
                return 0;
            res->id.type = (uint8_t) type;
            return (n && !buf->ptr.v) ? outOfMemory(ut) : 1;
        }
        break;
    case UT_STRING:
    case UT_FILE:
        return copyText(ut, &src, res, type);
    case UT_BINARY: {
        UBinarySlice bs;
        ur_binSlice(ut, &bs, &src);
        UIndex n = ur_makeStringUtf8(ut, bs.it, bs.end);
        if (n < 0)
            return 0;
        ur_initSeries(res, type, n);
        return 1;
    }
    default:
        break;
    }
    UDataBuffer tmp;
    ur_strInit(&tmp, UR_ENC_LATIN1, 0);
    ur_toStr(ut, &src, &tmp, 0);
    return adoptString(ut, &tmp, type, res);
}

int string_make(UThread* ut, const UCell* from, UCell* res)
{
    return makeText(ut, from, res, UT_STRING, false);
}

int string_convert(UThread* ut, const UCell* from, UCell* res)
{
    return makeText(ut, from, res, UT_STRING, true);
}

int file_make(UThread* ut, const UCell* from, UCell* res)
{
    return makeText(ut, from, res, UT_FILE, false);
}

int file_convert(UThread* ut, const UCell* from, UCell* res)
{
    return makeText(ut, from, res, UT_FILE, true);
}

void string_copy(UThread* ut, const UCell* from, UCell* res)
{
    if (!copyText(ut, from, res, UT_STRING))
        ur_setId(res, UT_NONE);
}

void file_copy(UThread* ut, const UCell* from, UCell* res)
{
    if (!copyText(ut, from, res, UT_FILE))
        ur_setId(res, UT_NONE);
}

//----------------------------------------------------------------------------
// Compare, select, pick, poke

static inline int sameSlice(const UCell* a, const UCell* b)
{
    return a->series.buf == b->series.buf && a->series.it == b->series.it &&
           a->series.end == b->series.end;
}

static int orderSlices(const USeriesSlice& a, const USeriesSlice& b, bool ic)
{
    if (a.buf->elemSize != b.buf->elemSize)
        return 0;
    if (a.buf->elemSize == 2) {
        const uint16_t* pa = a.buf->ptr.u16;
        const uint16_t* pb = b.buf->ptr.u16;
        return ic ? compare_ic_uint16_t(pa + a.it, pa + a.end, pb + b.it, pb + b.end)
                  : compare_uint16_t(pa + a.it, pa + a.end, pb + b.it, pb + b.end);
    }
    const uint8_t* pa = a.buf->ptr.b;
    const uint8_t* pb = b.buf->ptr.b;
    return ic ? compare_ic_uint8_t(pa + a.it, pa + a.end, pb + b.it, pb + b.end)
              : compare_uint8_t(pa + a.it, pa + a.end, pb + b.it, pb + b.end);
}

int string_compare(UThread* ut, const UCell* a, const UCell* b, int test)
{
    if (test == UR_COMPARE_SAME)
        return sameSlice(a, b);
    if (!isText(a) || !isText(b))
        return 0;
    USeriesSlice sa, sb;
    ur_seriesSlice(ut, &sa, a);
    ur_seriesSlice(ut, &sb, b);
    switch (test) {
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE: {
        if (sameSlice(a, b))
            return 1;
        UIndex len = sa.end - sa.it;
        if (len != sb.end - sb.it)
            return 0;
        return !len || ur_strMatch(&sa, &sb, test == UR_COMPARE_EQUAL_CASE) == len;
    }
    case UR_COMPARE_ORDER:
        return orderSlices(sa, sb, true);
    case UR_COMPARE_ORDER_CASE:
        return orderSlices(sa, sb, false);
    default:
        return 0;
    }
}

static inline void setChar(UCell* res, int c)
{
    ur_setId(res, UT_CHAR);
    ur_char(res) = c;
}

const UCell* string_select(UThread* ut, const UCell* cell, const UCell* sel,
                           UCell* tmp)
{
    if (!ur_is(sel, UT_INT)) {
        ur_error(ut, UR_ERR_SCRIPT, "string select expected int!");
        return nullptr;
    }
    const UDataBuffer* buf = ur_bufferSeries(ut, cell);
    int64_t i = ur_selectIndex(cell, ur_int(sel));
    if (i >= 0 && i < buf->used)
        setChar(tmp, elementAt(buf, (UIndex) i));
    else
        ur_setId(tmp, UT_NONE);
    return tmp;
}

void string_pick(const UDataBuffer* buf, UIndex n, UCell* res)
{
    if (n >= 0 && n < buf->used)
        setChar(res, elementAt(buf, n));
    else
        ur_setId(res, UT_NONE);
}

void string_poke(UDataBuffer* buf, UIndex n, const UCell* val)
{
    if (n < 0 || n >= buf->used || (!ur_is(val, UT_CHAR) && !ur_is(val, UT_INT)))
        return;
    if (buf->elemSize == 2)
        buf->ptr.u16[n] = (uint16_t) ur_int(val);
    else
        buf->ptr.b[n] = (uint8_t) ur_int(val);
}

//----------------------------------------------------------------------------
// Append, insert, change, remove, reverse

int string_append(UThread* ut, UDataBuffer* buf, const UCell* val)
{
    int ok = 1;
    switch (ur_type(val)) {
    case UT_STRING:
    case UT_FILE: {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, val);
        ok = ur_strAppend(buf, si.buf, si.it, si.end);
        break;
    }
    case UT_CHAR:
        ok = ur_strAppendChar(buf, (int) ur_char(val));
        break;
    case UT_BLOCK: {
        UBlockIt bi;
        ur_blockIt(ut, &bi, val);
        for (; bi.it != bi.end; ++bi.it)
            ur_toText(ut, bi.it, buf);
        break;
    }
    default:
        ur_toText(ut, val, buf);
        break;
    }
    if (!ok)
        return outOfMemory(ut);
    return ur_checkMemory(ut);
}

// The slice of a string! or file! value converted to the encoding; free
// the record with ur_arrFree.
static int convertSlice(UThread* ut, const UCell* val, int encoding,
                        UIndex most, UDataBuffer* out)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, val);
    UIndex end = (si.end - si.it > most) ? si.it + most : si.end;
    ur_strInit(out, encoding, 0);
    return ur_strAppend(out, si.buf, si.it, end);
}

// One character as an element of the buffer: 16 bits for UCS-2, else the
// low 8 bits.
struct CharElement {
    uint16_t u16;
    uint8_t u8;
    const void* in(const UDataBuffer* buf) const
    {
        return (buf->elemSize == 2) ? (const void*) &u16 : (const void*) &u8;
    }
};

static CharElement charElement(const UCell* val)
{
    CharElement e;
    e.u16 = (uint16_t) ur_int(val);
    e.u8 = (uint8_t) ur_int(val);
    return e;
}

int string_insert(UThread* ut, UDataBuffer* buf, UIndex index,
                  const UCell* val, UIndex part)
{
    if (index < 0)
        index = 0;
    if (index > buf->used)
        index = buf->used;
    if (ur_is(val, UT_CHAR)) {
        CharElement e = charElement(val);
        return series_splice(buf, index, 0, e.in(buf), 1) ? 1 : outOfMemory(ut);
    }
    if (!isText(val))
        return ur_error(ut, UR_ERR_DATATYPE,
                        "insert string! expected char!/string!");
    if (part <= 0)
        return 1;
    UDataBuffer tmp;
    int ok = convertSlice(ut, val, buf->form, part, &tmp) &&
             series_splice(buf, index, 0, tmp.ptr.v, tmp.used);
    ur_arrFree(&tmp);
    return ok ? 1 : outOfMemory(ut);
}

int string_change(UThread* ut, USeriesSlice* si, const UCell* val,
                  UIndex part)
{
    UDataBuffer* buf = si->buf;
    if (ur_is(val, UT_CHAR)) {
        CharElement e = charElement(val);
        return series_change(ut, si, e.in(buf), 1, (part > 1) ? part : 1);
    }

    UDataBuffer tmp;
    int ok;
    if (isText(val)) {
        ok = convertSlice(ut, val, buf->form, INT32_MAX, &tmp);
    } else {
        // Any other value goes in as its loadable text form.
        UDataBuffer text;
        ur_strInit(&text, UR_ENC_LATIN1, 0);
        ur_toStr(ut, val, &text, 0);
        ur_strInit(&tmp, buf->form, 0);
        ok = !ur_memTakeFailure() && ur_strAppend(&tmp, &text, 0, text.used);
        ur_arrFree(&text);
    }
    if (ok)
        ok = series_change(ut, si, tmp.ptr.v, tmp.used, part);
    else
        outOfMemory(ut);
    ur_arrFree(&tmp);
    return ok;
}

void string_remove(UThread*, USeriesSlice* si, UIndex part)
{
    ur_arrErase(si->buf, si->it, (part > 0) ? part : 1);
}

void string_reverse(const USeriesSlice* si)
{
    if (si->it >= si->end)
        return;
    if (si->buf->elemSize == 2)
        reverse_uint16_t(si->buf->ptr.u16 + si->it, si->buf->ptr.u16 + si->end);
    else
        reverse_uint8_t(si->buf->ptr.b + si->it, si->buf->ptr.b + si->end);
}

//----------------------------------------------------------------------------
// Find

int string_find(UThread* ut, const USeriesSlice* si, const UCell* val,
                int opt)
{
    switch (ur_type(val)) {
    case UT_CHAR:
        return ur_strFindChar(si->buf, si->it, si->end, (int) ur_char(val), opt);
    case UT_BINARY:
    case UT_STRING:
    case UT_FILE: {
        USeriesSlice pat;
        ur_seriesSlice(ut, &pat, val);
        // A binary is searched for as a string of its bytes.
        UDataBuffer bytes;
        if (ur_is(val, UT_BINARY)) {
            bytes = *pat.buf;
            bytes.form = UR_ENC_LATIN1;
            bytes.elemSize = 1;
            pat.buf = &bytes;
        }
        int matchCase = (opt & UR_FIND_CASE) ? 1 : 0;
        return (opt & UR_FIND_LAST) ? ur_strFindRev(si, &pat, matchCase)
                                    : ur_strFind(si, &pat, matchCase);
    }
    case UT_BITSET: {
        const UDataBuffer* bits = ur_bufferSeries(ut, val);
        return (opt & UR_FIND_LAST)
            ? ur_strFindCharsRev(si->buf, si->it, si->end, bits->ptr.b, bits->used)
            : ur_strFindChars(si->buf, si->it, si->end, bits->ptr.b, bits->used);
    }
    default:
        return -1;
    }
}

//----------------------------------------------------------------------------
// Text forms

enum EscapeMode { ESC_QUOTED, ESC_BRACED, ESC_FILE };

static void appendEscape(UDataBuffer* str, int c, EscapeMode mode)
{
    char esc[8] = { '^', 0, 0 };
    switch (c) {
    case '^':  esc[1] = '^'; break;
    case '\t': esc[1] = '-'; break;
    case '\n':
        if (mode == ESC_BRACED)
            esc[0] = '\n';
        else
            esc[1] = '/';
        break;
    case '{':
    case '}':
        if (mode == ESC_BRACED)
            esc[1] = (char) c;
        else
            esc[0] = (char) c;
        break;
    case '"':  std::memcpy(esc, "^(22)", 6); break;
    default:   esc[1] = (char) ((c <= 9) ? '0' + c : 'A' + c - 10); break;
    }
    ur_strAppendCStr(str, esc);
}

// Appends the elements it to end of src, each character of the set replaced
// by its escape; the runs between them go in one append each.
static void appendEscaped(UDataBuffer* str, const USeriesSlice& si,
                          const CharSet& set, EscapeMode mode)
{
    UIndex it = si.it;
    while (it < si.end) {
        UIndex e = ur_strFindChars(si.buf, it, si.end, set.bits, sizeof set.bits);
        if (e < 0)
            e = si.end;
        if (e > it)
            ur_strAppend(str, si.buf, it, e);
        if (e == si.end)
            break;
        appendEscape(str, elementAt(si.buf, e), mode);
        it = e + 1;
    }
}

void string_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, cell);
    UIndex n = si.end - si.it;
    if (n <= 0) {
        ur_strAppendCStr(str, "\"\"");
        return;
    }
    bool quoted = n <= maxQuotedLength &&
        ur_strFindChars(si.buf, si.it, si.end, strLongChars.bits,
                        sizeof strLongChars.bits) < 0;
    ur_strAppendChar(str, quoted ? '"' : '{');
    appendEscaped(str, si, strEscapeChars, quoted ? ESC_QUOTED : ESC_BRACED);
    ur_strAppendChar(str, quoted ? '"' : '}');
}

void file_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, cell);
    // Escapes such as ^(22) hold parentheses, so they need the quotes too.
    bool quoted = si.it < si.end &&
        (ur_strFindChars(si.buf, si.it, si.end, fileQuoteChars.bits,
                         sizeof fileQuoteChars.bits) >= 0 ||
         ur_strFindChars(si.buf, si.it, si.end, fileEscapeChars.bits,
                         sizeof fileEscapeChars.bits) >= 0);
    ur_strAppendCStr(str, quoted ? "%\"" : "%");
    appendEscaped(str, si, fileEscapeChars, ESC_FILE);
    if (quoted)
        ur_strAppendChar(str, '"');
}

void string_toText(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, cell);
    ur_strAppend(str, si.buf, si.it, si.end);
}

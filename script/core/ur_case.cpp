// Letter case of characters and strings.
//
// Characters below 192 (lower-casing) or up to 180 (upper-casing) take a
// fast path; above that a range table covers the Basic Multilingual Plane
// in about fifty rows, searched in at most six probes.

#include "script/core/ur_string.h"
#include "script/core/ur_utf8.h"

namespace {

enum UCaseKind {
    CASE_DELTA = 0,     // c + delta
    CASE_ODD,           // c + delta for odd c; even c maps to itself
    CASE_EVEN,          // c + delta for even c; odd c maps to itself
    CASE_SINGLE,        // the target code point
    CASE_MAP            // map[value + c - first]
};

struct UCaseRow {
    uint16_t first;
    uint16_t last;
    uint16_t kind;
    uint16_t value;
};

// _toLower, _toUpper and their maps, generated from UnicodeData.txt; to
// regenerate: tools/gen-case-tables /usr/share/unicode/UnicodeData.txt
#include "script/core/ur_case_tables.inc"

template<int N>
int lookup(const UCaseRow (&rows)[N], const uint16_t* map, int c)
{
    int lo = 0;
    int hi = N - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const UCaseRow& row = rows[mid];
        if (c > row.last) {
            lo = mid + 1;
        } else if (c < row.first) {
            hi = mid - 1;
        } else {
            switch (row.kind) {
            case CASE_DELTA:
                return (uint16_t) (c + row.value);
            case CASE_ODD:
                return (c & 1) ? (uint16_t) (c + row.value) : c;
            case CASE_EVEN:
                return (c & 1) ? c : (uint16_t) (c + row.value);
            case CASE_SINGLE:
                return row.value;
            default:
                return map[row.value + c - row.first];
            }
        }
    }
    return c;
}

} // namespace

int ur_charLowercase(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 192 || c > 0xFFFF)
        return c;
    return lookup(_toLower, _toLowerMap, c);
}

int ur_charUppercase(int c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (c <= 180 || c > 0xFFFF)
        return c;
    return lookup(_toUpper, _toUpperMap, c);
}

typedef int (*CaseMap)(int);

// A Latin-1 character whose other case lies outside Latin-1 ('µ' and 'ÿ'
// upper-cased) keeps its form: the string stays one byte per character.
static void caseLatin1(uint8_t* it, uint8_t* end, CaseMap map)
{
    for (; it != end; ++it) {
        int m = map(*it);
        if (m <= 0xFF)
            *it = (uint8_t) m;
    }
}

static void caseUcs2(uint16_t* it, uint16_t* end, CaseMap map)
{
    for (; it != end; ++it)
        *it = (uint16_t) map(*it);
}

// Changes each character whose mapping encodes in as many bytes, so that no
// byte position moves; four-byte characters and dropped bytes stay as they
// are.
static void caseUtf8(uint8_t* it, uint8_t* end, CaseMap map)
{
    while (it < end) {
        UUtf8Char u = utf8Next(it, end);
        if (u.value >= 0 && u.len < 4) {
            int m = map(u.value);
            if (m != u.value && utf8Len16((uint32_t) m) == u.len)
                utf8Put16(it, (uint32_t) m);
        }
        it += u.len;
    }
}

static void strCase(UDataBuffer* buf, UIndex start, UIndex end, CaseMap map)
{
    if (start < 0)
        start = 0;
    if (end > buf->used)
        end = buf->used;
    if (start >= end)
        return;
    switch (buf->form) {
    case UR_ENC_LATIN1:
        caseLatin1(buf->ptr.b + start, buf->ptr.b + end, map);
        break;
    case UR_ENC_UCS2:
        caseUcs2(buf->ptr.u16 + start, buf->ptr.u16 + end, map);
        break;
    case UR_ENC_UTF8:
        caseUtf8(buf->ptr.b + start, buf->ptr.b + end, map);
        break;
    }
}

void ur_strLowercase(UDataBuffer* buf, UIndex start, UIndex end)
{
    strCase(buf, start, end, ur_charLowercase);
}

void ur_strUppercase(UDataBuffer* buf, UIndex start, UIndex end)
{
    strCase(buf, start, end, ur_charUppercase);
}

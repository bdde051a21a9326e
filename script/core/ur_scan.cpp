// Text scanners (integers, reals, times, coords, vectors) and caret escapes.
//
// Every scanner reads only the bytes of [start, end) and reports where it
// stopped.  Reals are read with std::from_chars, so the C locale's decimal
// point never matters.

#include "script/core/ur_numtext.h"

#include <charconv>
#include <cmath>
#include <limits>

static inline int hexDigit(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

static inline bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

static inline void setNext(const char** next, const char* pos)
{
    if (next)
        *next = pos;
}

//----------------------------------------------------------------------------
// Caret escapes

int ur_caretChar(const char* p, const char* end, const char** next)
{
    if (p >= end) {
        setNext(next, p);
        return '^';
    }
    int c = (uint8_t) *p++;
    int v = hexDigit(c);
    if (v >= 0) {
        setNext(next, p);
        return v;
    }
    if (c == '-')
        c = '\t';
    else if (c == '/')
        c = '\n';
    else if (c == '(') {
        // Digits up to the first other character, which is consumed (the
        // closing parenthesis).  Saturate rather than wrap so that a long
        // run of digits cannot alias a small code.
        uint32_t n = 0;
        for (; p < end && (v = hexDigit((uint8_t) *p)) >= 0; ++p)
            n = (n > 0x7FFFFFF) ? 0x7FFFFFFF : ((n << 4) | (uint32_t) v);
        if (p < end)
            ++p;
        c = (int) n;
    }
    setNext(next, p);
    return c;
}

//----------------------------------------------------------------------------
// Integers

// Digits accumulate in unsigned 64 bits, so overflow wraps without undefined
// behaviour.
static int64_t scanInteger(const char* start, const char* end,
                           const char** next, int base)
{
    const char* p = start;
    bool neg = false;
    if (p < end && (*p == '-' || *p == '+'))
        neg = (*p++ == '-');
    const char* digits = p;
    uint64_t n = 0;
    for (; p < end; ++p) {
        int v = (base == 16) ? hexDigit((uint8_t) *p)
                             : (isDigit(*p) ? *p - '0' : -1);
        if (v < 0)
            break;
        n = n * (uint64_t) base + (uint64_t) v;
    }
    if (p == digits) {
        setNext(next, start);
        return 0;
    }
    setNext(next, p);
    return (int64_t) (neg ? 0 - n : n);
}

int64_t str_toInt64(const char* start, const char* end, const char** next)
{
    return scanInteger(start, end, next, 10);
}

int64_t str_hexToInt64(const char* start, const char* end, const char** next)
{
    return scanInteger(start, end, next, 16);
}

//----------------------------------------------------------------------------
// Reals

static inline bool isSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The sign of the decimal exponent of the digits that std::from_chars found
// out of range in [p, end): positive means overflow, else underflow.
static bool magnitudeAboveOne(const char* p, const char* end)
{
    int64_t lead = 0;           // power of ten of the first non-zero digit
    bool seenNonZero = false, afterPoint = false;
    int64_t intDigits = 0, zerosAfterPoint = 0;
    for (; p < end; ++p) {
        char c = *p;
        if (c == '.') {
            afterPoint = true;
        } else if (isDigit(c)) {
            if (c != '0')
                seenNonZero = true;
            if (!afterPoint && seenNonZero)
                ++intDigits;
            else if (afterPoint && !seenNonZero)
                ++zerosAfterPoint;
        } else {
            break;
        }
    }
    lead = intDigits ? intDigits : -zerosAfterPoint;
    int64_t exp = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool neg = false;
        if (p < end && (*p == '-' || *p == '+'))
            neg = (*p++ == '-');
        for (; p < end && isDigit(*p); ++p)
            if (exp < 100000000)
                exp = exp * 10 + (*p - '0');
        if (neg)
            exp = -exp;
    }
    return lead + exp > 0;
}

// The standard decimal conversion: leading white space, an optional sign,
// then digits with an optional point and exponent, or inf, infinity or nan.
// The whole number is read, however long, so long literals keep their
// magnitude.
double str_toDouble(const char* start, const char* end, const char** next)
{
    const char* p = start;
    while (p < end && isSpace((uint8_t) *p))
        ++p;
    bool neg = false;
    if (p < end && (*p == '-' || *p == '+'))
        neg = (*p++ == '-');
    if (p == end || *p == '-' || *p == '+') {
        setNext(next, start);
        return 0.0;
    }

    double v = 0.0;
    auto res = std::from_chars(p, end, v, std::chars_format::general);
    if (res.ec == std::errc::invalid_argument) {
        setNext(next, start);
        return 0.0;
    }
    if (res.ec == std::errc::result_out_of_range)
        v = magnitudeAboveOne(p, res.ptr)
          ? std::numeric_limits<double>::infinity() : 0.0;
    setNext(next, res.ptr);
    return neg ? -v : v;
}

//----------------------------------------------------------------------------
// Times, coords and vectors

double str_toTime(const char* start, const char* end, const char** next)
{
    const char* p = start;
    bool neg = (p < end && *p == '-');
    if (neg)
        ++p;
    const char* after;
    double secs = (double) str_toInt64(p, end, &after) * 3600.0;
    if (after == p) {
        setNext(next, start);
        return 0.0;
    }
    p = after;
    if (p < end && *p == ':') {
        ++p;
        int64_t minutes = str_toInt64(p, end, &after);
        if (after != p) {
            secs += (double) minutes * 60.0;
            p = after;
            if (p < end && *p == ':') {
                ++p;
                secs += str_toDouble(p, end, &after);
                p = after;
            }
        }
    }
    setNext(next, p);
    return neg ? -secs : secs;
}

static inline const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}

const char* str_toCoord(UCell* cell, const char* start, const char* end)
{
    UCellCoord& co = cell->coord;
    for (int i = 0; i < UR_COORD_MAX; ++i)
        co.n[i] = 0;
    int count = 0;
    const char* p = start;
    while (count < UR_COORD_MAX) {
        const char* elem = skipBlanks(p, end);
        const char* after;
        int64_t v = str_toInt64(elem, end, &after);
        if (after == elem) {
            if (count)
                p = elem;       // the separator stays consumed
            break;
        }
        co.n[count++] = (int16_t) (uint16_t) (uint64_t) v;
        p = after;
        if (count == UR_COORD_MAX || p == end || *p != ',')
            break;
        ++p;
    }
    co.len = (uint16_t) (count < 2 ? 2 : count);
    return p;
}

const char* str_toVec3(UCell* cell, const char* start, const char* end)
{
    float* xyz = cell->vec3.xyz;
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    const char* p = start;
    for (int i = 0; i < 3; ++i) {
        const char* elem = skipBlanks(p, end);
        const char* after;
        double v = str_toDouble(elem, end, &after);
        if (after == elem) {
            if (i)
                p = elem;
            break;
        }
        xyz[i] = (float) v;
        p = after;
        if (i == 2 || p == end || *p != ',')
            break;
        ++p;
    }
    return p;
}

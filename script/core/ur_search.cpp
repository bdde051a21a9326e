// Searching, matching, reversing and comparing element arrays, and the
// string operations built on them.
//
// Index:
//   Element-array primitives
//   String search and matching
//   C text

#include "script/core/ur_string.h"
#include "script/core/ur_utf8.h"

#include <algorithm>

//----------------------------------------------------------------------------
// Element-array primitives
//
// One template per family; the folds say how an element is compared.

namespace {

// Finds, matches, compares and reverses runs of 8-, 16- and 32-bit elements, and builds string
// operations over buffers on top of that. The templates take a half-open pointer range and mostly
// a fold, a small functor applied to elements before they are compared, so one loop serves both
// exact and case-blind work. Macros give the templates named functions per element width. The
// string functions limit the range to the buffer, pick width and fold from its form, run a
// template and turn the pointer they get back into an index or a count. Nothing is remembered
// between calls.
struct FoldNone {
    uint32_t operator()(uint32_t c) const { return c; }
};

// Suits elements that are whole characters. The string functions below choose it only when no
// UTF-8 buffer takes part.
struct FoldLower {
    uint32_t operator()(uint32_t c) const { return (uint32_t) ur_charLowercase((int) c); }
};

// Bytes of UTF-8 text fold only ASCII letters: folding a lead byte as a
// Latin-1 letter would make different characters match.
struct FoldAscii {
    // 'A' (65) becomes 'a' (97), while a UTF-8 lead byte such as 0xC3 comes back unchanged.
    uint32_t operator()(uint32_t c) const
    {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
};

// Only the elements are folded; val is compared as given. With a lower-casing fold the caller must
// therefore pass val already lowered, since 'A' would be compared with 'a' and miss.
template<typename T, typename F>
const T* findValue(const T* it, const T* end, uint32_t val, F fold)
{
    for (; it < end; ++it)
        if (fold(*it) == val)
            return it;
    return nullptr;
}

// Steps back before reading, because end points one past the last element. An empty range returns
// null without a read. As in findValue, val must already be folded.
template<typename T, typename F>
const T* findLastValue(const T* it, const T* end, uint32_t val, F fold)
{
    while (end > it) {
        --end;
        if (fold(*end) == val)
            return end;
    }
    return nullptr;
}

template<typename T>
inline bool inSet(T e, const uint8_t* bits, int byteCount)
{
    // Bit e of the set sits in byte e / 8 at position e % 8, lowest bit first: 'A' (65) is bit 1
    // of byte 8. The length test comes first, so an element past the set, such as 0x141 (byte 40)
    // with a 32-byte set, counts as absent and nothing outside bits is read.
    uint32_t byte = (uint32_t) e >> 3;
    return byte < (uint32_t) byteCount && (bits[byte] & (1 << (e & 7)));
}

template<typename T>
const T* findInSet(const T* it, const T* end, const uint8_t* bits, int byteCount)
{
    for (; it < end; ++it)
        if (inSet(*it, bits, byteCount))
            return it;
    return nullptr;
}

template<typename T>
const T* findLastInSet(const T* it, const T* end, const uint8_t* bits, int byteCount)
{
    while (end > it) {
        --end;
        if (inSet(*end, bits, byteCount))
            return end;
    }
    return nullptr;
}

// Returns the start of the first occurrence, or null. Text and pattern may differ in element width
// because both are widened to 32 bits by the fold before they are compared.
template<typename A, typename B, typename F>
const A* findPattern(const A* it, const A* end, const B* pit, const B* pend,
                     F fold)
{
    // An empty pattern is never found. This also protects the read of *pit below.
    if (pit >= pend)
        return nullptr;
    ptrdiff_t plen = pend - pit;
    uint32_t first = fold(*pit);
    // Stops once fewer than plen elements remain, which keeps it[i] inside the text without a
    // bounds test in the inner loop. For 5 elements and a pattern of 3, the starts tried are 0, 1
    // and 2.
    for (; end - it >= plen; ++it) {
        if (fold(*it) != first)
            continue;
        ptrdiff_t i = 1;
        while (i < plen && fold(it[i]) == fold(pit[i]))
            ++i;
        if (i == plen)
            return it;
    }
    return nullptr;
}

// Returns where the common prefix ends in b, not a yes or no: subtracting the start of b gives the
// number of equal elements, and a result equal to bEnd means that a begins with the whole of b.
template<typename A, typename B, typename F>
const B* matchPattern(const A* a, const A* aEnd, const B* b, const B* bEnd,
                      F fold)
{
    while (a < aEnd && b < bEnd && fold(*a) == fold(*b)) {
        ++a;
        ++b;
    }
    return b;
}

// The guard makes an empty or inverted range a no-op; std::reverse needs a valid range.
template<typename T>
void reverseRange(T* it, T* end)
{
    if (it < end)
        std::reverse(it, end);
}

// The first pair that differs after folding decides. If one range runs out first, the longer one
// is greater: "abc" against "ab" gives 1, and two empty ranges give 0. The order is that of the
// numeric element values.
template<typename T, typename F>
int compareRange(const T* a, const T* aEnd, const T* b, const T* bEnd, F fold)
{
    for (; a < aEnd && b < bEnd; ++a, ++b) {
        uint32_t ca = fold(*a), cb = fold(*b);
        if (ca != cb)
            return (ca > cb) ? 1 : -1;
    }
    if (a < aEnd)
        return 1;
    return (b < bEnd) ? -1 : 0;
}

} // namespace

// Defines the exact searches and the reversal under names that carry the element type. T is pasted
// into the name, so it has to be a single token such as uint8_t.
#define FIND_FAMILY(T) \
const T* find_##T(const T* it, const T* end, T val) \
{ return findValue(it, end, val, FoldNone()); } \
const T* find_last_##T(const T* it, const T* end, T val) \
{ return findLastValue(it, end, val, FoldNone()); } \
void reverse_##T(T* it, T* end) { reverseRange(it, end); }

FIND_FAMILY(uint8_t)
FIND_FAMILY(uint16_t)
FIND_FAMILY(uint32_t)

#define TEXT_FAMILY(T) \
const T* find_lc_##T(const T* it, const T* end, T val) \
{ return findValue(it, end, val, FoldLower()); } \
const T* find_lc_last_##T(const T* it, const T* end, T val) \
{ return findLastValue(it, end, val, FoldLower()); } \
const T* find_charset_##T(const T* it, const T* end, const uint8_t* bits, int n) \
{ return findInSet(it, end, bits, n); } \
const T* find_last_charset_##T(const T* it, const T* end, const uint8_t* bits, int n) \
{ return findLastInSet(it, end, bits, n); } \
int compare_##T(const T* a, const T* aEnd, const T* b, const T* bEnd) \
{ return compareRange(a, aEnd, b, bEnd, FoldNone()); } \
int compare_ic_##T(const T* a, const T* aEnd, const T* b, const T* bEnd) \
{ return compareRange(a, aEnd, b, bEnd, FoldLower()); }

TEXT_FAMILY(uint8_t)
TEXT_FAMILY(uint16_t)

#define PATTERN_FAMILY(SUFFIX, A, B) \
const A* find_pattern_##SUFFIX(const A* it, const A* end, const B* pit, const B* pend) \
{ return findPattern(it, end, pit, pend, FoldNone()); } \
const A* find_pattern_ic_##SUFFIX(const A* it, const A* end, const B* pit, const B* pend) \
{ return findPattern(it, end, pit, pend, FoldLower()); } \
const B* match_pattern_##SUFFIX(const A* a, const A* aEnd, const B* b, const B* bEnd) \
{ return matchPattern(a, aEnd, b, bEnd, FoldNone()); } \
const B* match_pattern_ic_##SUFFIX(const A* a, const A* aEnd, const B* b, const B* bEnd) \
{ return matchPattern(a, aEnd, b, bEnd, FoldLower()); }

PATTERN_FAMILY(8, uint8_t, uint8_t)
PATTERN_FAMILY(16, uint16_t, uint16_t)
PATTERN_FAMILY(8_16, uint8_t, uint16_t)
PATTERN_FAMILY(16_8, uint16_t, uint8_t)

//----------------------------------------------------------------------------
// String search and matching

namespace {

// Limits only the outer sides: start may still lie beyond end, or end may be negative. Callers
// therefore test start >= end afterwards, before they form pointers.
inline void clampRange(const UDataBuffer* buf, UIndex& start, UIndex& end)
{
    if (start < 0)
        start = 0;
    if (end > buf->used)
        end = buf->used;
}

// Encodes a code point as UTF-8 (up to four bytes); 0 when it has no form.
int utf8Encode(uint32_t c, uint8_t* out)
{
    // utf8Put16 returns the position after the bytes it wrote, so the difference is the sequence
    // length.
    if (c < 0x10000)
        return (int) (utf8Put16(out, c) - out);
    if (c > 0x10FFFF)
        return 0;
    // The top 3 bits go in the lead byte and three groups of 6 follow: 0x1F600 becomes F0 9F 98
    // 80.
    out[0] = (uint8_t) (0xF0 | (c >> 18));
    out[1] = (uint8_t) (0x80 | ((c >> 12) & 0x3F));
    out[2] = (uint8_t) (0x80 | ((c >> 6) & 0x3F));
    out[3] = (uint8_t) (0x80 | (c & 0x3F));
    return 4;
}

// A character above 0x7F in UTF-8 text is looked for as its byte sequence
// (in both its cases unless case matters), never as a lone byte.
UIndex findUtf8Char(const UDataBuffer* buf, UIndex start, UIndex end, int c,
                    int opts)
{
    const uint8_t* base = buf->ptr.b;
    UIndex best = -1;
    int forms[2] = {c, c};
    // When case does not matter, both forms are searched for separately, as their sequences can
    // differ in bytes and even in length, which a per-byte fold could not handle.
    if (!(opts & UR_FIND_CASE)) {
        forms[0] = ur_charLowercase(c);
        forms[1] = ur_charUppercase(c);
    }
    for (int f = 0; f < 2; ++f) {
        uint8_t seq[4];
        int n = utf8Encode((uint32_t) forms[f], seq);
        // Skips a form that cannot be encoded, and the second pass when both forms are the same
        // character.
        if (!n || (f && forms[1] == forms[0]))
            continue;
        const uint8_t* it = base + start;
        const uint8_t* last = base + end;
        const uint8_t* found;
        while ((found = find_pattern_8(it, last, seq, seq + n))) {
            UIndex pos = (UIndex) (found - base);
            // For a forward search the first hit of this form is enough, but the other form may
            // occur earlier, so the smaller position is kept. The break leaves only the inner
            // loop.
            if (!(opts & UR_FIND_LAST)) {
                if (best < 0 || pos < best)
                    best = pos;
                break;
            }
            if (pos > best)
                best = pos;
            // A backward search walks through the hits of both forms and keeps the largest
            // position. Resuming one byte on guarantees progress.
            it = found + 1;
        }
    }
    return best;
}

// The returned index counts from base, the start of the buffer, and not from start. val must
// already be folded the way fold does it.
template<typename T, typename F>
UIndex findChar(const T* base, UIndex start, UIndex end, uint32_t val,
                bool last, F fold)
{
    const T* found = last ? findLastValue(base + start, base + end, val, fold)
                          : findValue(base + start, base + end, val, fold);
    return found ? (UIndex) (found - base) : -1;
}

} // namespace

// Finds one character and returns its element index, which for UTF-8 is a byte offset, or -1. A
// negative c or an empty range gives -1.
UIndex ur_strFindChar(const UDataBuffer* buf, UIndex start, UIndex end, int c,
                      int opts)
{
    clampRange(buf, start, end);
    if (start >= end || c < 0)
        return -1;
    bool last = opts & UR_FIND_LAST;
    // Codes up to 64 ('@') lie before 'A' and have no case, so they take the cheaper exact search
    // whatever the options say.
    bool exact = (opts & UR_FIND_CASE) || c <= 64;
    if (buf->form == UR_ENC_UTF8) {
        if (c > 0x7F)
            return findUtf8Char(buf, start, end, c, opts);
        // c is at most 0x7F here and FoldAscii leaves bytes from 0x80 up alone, so a hit cannot
        // land inside a multi-byte sequence. c is folded as well: for 'A' the loop compares with
        // 97.
        return exact ? findChar(buf->ptr.b, start, end, (uint32_t) c, last, FoldNone())
                     : findChar(buf->ptr.b, start, end,
                                FoldAscii()((uint32_t) c), last, FoldAscii());
    }
    uint32_t val = exact ? (uint32_t) c : (uint32_t) ur_charLowercase(c);
    if (buf->form == UR_ENC_UCS2) {
        // The range test is made on the folded value. A value wider than an element could never be
        // equal to one, so the search is skipped.
        if (val > 0xFFFF)
            return -1;
        return exact ? findChar(buf->ptr.u16, start, end, val, last, FoldNone())
                     : findChar(buf->ptr.u16, start, end, val, last, FoldLower());
    }
    if (val > 0xFF)
        return -1;
    return exact ? findChar(buf->ptr.b, start, end, val, last, FoldNone())
                 : findChar(buf->ptr.b, start, end, val, last, FoldLower());
}

// Looks for the first element whose bit is set in bits. Elements are tested singly, so in UTF-8
// text the set is applied to bytes, not to characters.
UIndex ur_strFindChars(const UDataBuffer* buf, UIndex start, UIndex end,
                       const uint8_t* bits, int byteCount)
{
    clampRange(buf, start, end);
    if (start >= end)
        return -1;
    if (buf->form == UR_ENC_UCS2) {
        const uint16_t* f = find_charset_uint16_t(buf->ptr.u16 + start,
                                buf->ptr.u16 + end, bits, byteCount);
        return f ? (UIndex) (f - buf->ptr.u16) : -1;
    }
    const uint8_t* f = find_charset_uint8_t(buf->ptr.b + start,
                            buf->ptr.b + end, bits, byteCount);
    return f ? (UIndex) (f - buf->ptr.b) : -1;
}

// Same as ur_strFindChars but walks from the end, so it returns the highest matching index.
UIndex ur_strFindCharsRev(const UDataBuffer* buf, UIndex start, UIndex end,
                          const uint8_t* bits, int byteCount)
{
    clampRange(buf, start, end);
    if (start >= end)
        return -1;
    if (buf->form == UR_ENC_UCS2) {
        const uint16_t* f = find_last_charset_uint16_t(buf->ptr.u16 + start,
                                buf->ptr.u16 + end, bits, byteCount);
        return f ? (UIndex) (f - buf->ptr.u16) : -1;
    }
    const uint8_t* f = find_last_charset_uint8_t(buf->ptr.b + start,
                            buf->ptr.b + end, bits, byteCount);
    return f ? (UIndex) (f - buf->ptr.b) : -1;
}

namespace {

// A slice as a typed range.
template<typename T>
struct Range {
    const T* it;
    const T* end;
};

template<typename T>
Range<T> range(const USeriesSlice* s)
{
    const T* base = (const T*) s->buf->ptr.v;
    UIndex it = s->it < 0 ? 0 : s->it;
    UIndex end = s->end > s->buf->used ? s->buf->used : s->end;
    // An inverted slice becomes an empty range, so end - it, which findPattern relies on, is not
    // negative.
    if (end < it)
        end = it;
    return {base + it, base + end};
}

// How two slices compare elements: exactly, lower-cased, or (when either is
// UTF-8) with only ASCII letters folded.
enum FoldKind { FOLD_NONE, FOLD_LOWER, FOLD_ASCII };

// One UTF-8 side is enough to restrict folding to ASCII for both, so that the two sides are folded
// by the same rule.
FoldKind foldFor(const USeriesSlice* a, const USeriesSlice* b, int matchCase)
{
    if (matchCase)
        return FOLD_NONE;
    if (a->buf->form == UR_ENC_UTF8 || b->buf->form == UR_ENC_UTF8)
        return FOLD_ASCII;
    return FOLD_LOWER;
}

// Calls fn(textRange, patternRange, fold) with the element widths of the two
// slices and the fold as types.
template<typename Fn>
auto withRanges(const USeriesSlice* a, const USeriesSlice* b, int matchCase,
                Fn fn)
{
    bool wideA = a->buf->form == UR_ENC_UCS2;
    bool wideB = b->buf->form == UR_ENC_UCS2;
    FoldKind fk = foldFor(a, b, matchCase);
    // Turns the run-time fold kind into a type, so the inner loops hold no test of it. The return
    // type is deduced, which means fn must return the same type for each combination; the callers'
    // lambdas state theirs for this reason.
    auto withFold = [&](auto ra, auto rb) {
        if (fk == FOLD_NONE)  return fn(ra, rb, FoldNone());
        if (fk == FOLD_LOWER) return fn(ra, rb, FoldLower());
        return fn(ra, rb, FoldAscii());
    };
    if (wideA) {
        if (wideB)
            return withFold(range<uint16_t>(a), range<uint16_t>(b));
        return withFold(range<uint16_t>(a), range<uint8_t>(b));
    }
    if (wideB)
        return withFold(range<uint8_t>(a), range<uint16_t>(b));
    return withFold(range<uint8_t>(a), range<uint8_t>(b));
}

UIndex strFind(const USeriesSlice* text, const USeriesSlice* pattern,
               int matchCase, bool last)
{
    return withRanges(text, pattern, matchCase,
                      [&](auto rt, auto rp, auto fold) -> UIndex {
        // Positions are measured from the start of the buffer, so the result can be used as a
        // series index even when the slice begins later.
        const auto* base = (decltype(rt.it)) text->buf->ptr.v;
        const auto* found = findPattern(rt.it, rt.end, rp.it, rp.end, fold);
        if (!found)
            return -1;
        if (last) {
            // Overlapping occurrences count: search again one element on.
            const auto* next = found;
            // Searching "aa" in "aaaa" finds 0, then 1, then 2, and the third search from 3 fails,
            // leaving 2 as the answer.
            while ((next = findPattern(found + 1, rt.end, rp.it, rp.end, fold)))
                found = next;
        }
        return (UIndex) (found - base);
    });
}

} // namespace

UIndex ur_strFind(const USeriesSlice* text, const USeriesSlice* pattern,
                  int matchCase)
{
    return strFind(text, pattern, matchCase, false);
}

UIndex ur_strFindRev(const USeriesSlice* text, const USeriesSlice* pattern,
                     int matchCase)
{
    return strFind(text, pattern, matchCase, true);
}

// Returns how many leading elements of the two slices agree: "abcd" against "abXd" gives 2. A
// result equal to the length of b means that a starts with b.
int ur_strMatch(const USeriesSlice* a, const USeriesSlice* b, int matchCase)
{
    return withRanges(a, b, matchCase, [](auto ra, auto rb, auto fold) -> int {
        return (int) (matchPattern(ra.it, ra.end, rb.it, rb.end, fold) - rb.it);
    });
}

//----------------------------------------------------------------------------
// C text

static inline bool isWhite(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Writes no terminating NUL. It returns the position after the last character copied, so calls can
// be chained and the caller ends the text itself. dest must have room for all of src.
char* str_copy(char* dest, const char* src)
{
    while (*src)
        *dest++ = *src++;
    return dest;
}

const char* str_skipWhite(const char* s)
{
    while (*s && isWhite(*s))
        ++s;
    return s;
}

// The NUL test is needed here, as NUL does not count as white space and the scan would run past
// the end of a string without any. The result points at white space or at the NUL.
const char* str_toWhite(const char* s)
{
    while (*s && !isWhite(*s))
        ++s;
    return s;
}

// String buffers: text in Latin-1, UTF-8 or UCS-2, its conversions and the
// append family through which all text output is built; case mapping,
// searching and matching of texts and element arrays; and the date! text.
//
// A string buffer is a UDataBuffer of datatype string! whose form is its
// encoding (UR_ENC_LATIN1, UR_ENC_UTF8, UR_ENC_UCS2) and whose element size
// is 2 for UCS-2, else 1.  The used count never includes a terminator; for
// UTF-8 every position, length and used count counts bytes.
//
// Memory: the operations that grow a buffer return 1, or 0 when memory could
// not be had (the buffer then keeps its old contents).  The ur_make*
// operations reserve a buffer record, so they may run the collector and move
// the store: fetch buffer records again by id after calling them.
//
// Index:
//   Creating strings (ur_strbuf.cpp)
//   Converting runs of elements
//   Appending
//   Other string operations
//   Case mapping (ur_case.cpp)
//   Element-array primitives (ur_search.cpp)
//   String search and matching
//   C text
//   Date text (ur_date.cpp)

#ifndef UR_STRING_H
#define UR_STRING_H

#include "script/core/ur.h"

// Stands for every character that a Latin-1 target cannot hold ('¿').
#define UR_CHAR_REPLACE 0xBF

// Flag bit of a Latin-1 string buffer: appending UCS-2 text widens the whole
// buffer to UCS-2 instead of replacing the characters above 0xFF.  Mold sets
// it on its output buffer for the time of a conversion.
#define UR_STRING_WIDEN 0x01

#define ur_strIsUcs2(buf)   ((buf)->form == UR_ENC_UCS2)

//----------------------------------------------------------------------------
// Creating strings (ur_strbuf.cpp)
//
// Capacity counts characters (UCS-2 units, or bytes for UTF-8); the used
// count starts at 0.

// A new buffer in the thread's store; its id, or -1 after throwing.
UIndex ur_makeString(UThread*, int encoding, int capacity);

// The same, and the cell becomes a string! over the whole buffer; the
// buffer, or null after throwing.
UDataBuffer* ur_makeStringCell(UThread*, int encoding, int capacity,
                               UCell* cell);

// Initialises a record that is not in a store (a local output buffer); free
// it with ur_arrFree.
void ur_strInit(UDataBuffer*, int encoding, int capacity);

// Malformed UTF-8 (a continuation byte out of place, a lead byte without
// all of its continuation bytes, the bytes 0xF8-0xFF) is dropped byte by
// byte, in source text and in every conversion alike; overlong forms are
// accepted.  A four-byte character becomes UR_CHAR_REPLACE in Latin-1 and
// UCS-2.

// A new string made from UTF-8 source text with caret escapes, in the
// narrowest encoding that holds it; its id, or -1 after throwing.
UIndex ur_makeStringUtf8(UThread*, const uint8_t* start, const uint8_t* end);

// res becomes a new string holding the text of a local string buffer (one
// made by ur_strInit), in its encoding; the local buffer is freed.  1, or 0
// after throwing.
int ur_makeStringFromLocal(UThread*, UDataBuffer* local, UCell* res);

// A new string of plain UTF-8 text (no escapes: names from the system), in
// the narrowest encoding that holds it; its id, or -1 after throwing.
UIndex ur_makeStringText(UThread*, const char* text);

// Initialises a record (not yet holding data) from UTF-8 source text with
// caret escapes, in the narrowest encoding that holds it; 0 when memory
// could not be had (the string is then empty).
int ur_strInitUtf8(UDataBuffer*, const uint8_t* start, const uint8_t* end);

// A new string made from Latin-1 source text with caret escapes (UCS-2 when
// an escape gives a value above 0xFF); its id, or -1 after throwing.
UIndex ur_makeStringLatin1(UThread*, const uint8_t* start, const uint8_t* end);

//----------------------------------------------------------------------------
// Converting runs of elements
//
// Each converts count source elements into room that the caller provides and
// returns the number of target elements written.  Worst cases: two UTF-8
// bytes per Latin-1 character, three per UCS-2 unit; one target element per
// source element otherwise.

int copyLatin1ToUtf8(uint8_t* dest, const uint8_t* src, int count);
int copyLatin1ToUcs2(uint16_t* dest, const uint8_t* src, int count);
int copyUtf8ToLatin1(uint8_t* dest, const uint8_t* src, int count);
int copyUtf8ToUcs2(uint16_t* dest, const uint8_t* src, int count);
int copyUcs2ToLatin1(uint8_t* dest, const uint16_t* src, int count);
int copyUcs2ToUtf8(uint8_t* dest, const uint16_t* src, int count);

//----------------------------------------------------------------------------
// Appending
//
// Every append converts to the buffer's own encoding and returns 1, or 0
// when memory could not be had.

// One character: Latin-1 holds it up to 0xFF and UCS-2 up to 0xFFFF (else
// UR_CHAR_REPLACE); UTF-8 holds every code point up to 0x10FFFF.
int ur_strAppendChar(UDataBuffer*, int c);

// A NUL-terminated UTF-8 text.
int ur_strAppendCStr(UDataBuffer*, const char* text);

// Decimal text.
int ur_strAppendInt(UDataBuffer*, int32_t n);
int ur_strAppendInt64(UDataBuffer*, int64_t n);

// Upper-case hexadecimal text of the 64-bit value high:low, without prefix.
int ur_strAppendHex(UDataBuffer*, uint32_t low, uint32_t high);

// The text of fpconv_dtoa and fpconv_ftoa (ur_numtext.h).
int ur_strAppendDouble(UDataBuffer*, double x);
int ur_strAppendFloat(UDataBuffer*, float x);

// depth times four spaces.
int ur_strAppendIndent(UDataBuffer*, int depth);

// Elements start to end of another string buffer (end is limited to src's
// used count).  dest and src may be the same buffer.
int ur_strAppend(UDataBuffer* dest, const UDataBuffer* src, UIndex start,
                 UIndex end);

// Bytes as text; form is a binary!'s form byte (UR_BASE16, UR_BASE2,
// UR_BASE64).
int ur_strAppendBinary(UDataBuffer*, const uint8_t* start, const uint8_t* end,
                       int form);

//----------------------------------------------------------------------------
// Other string operations

// Stores a zero element just after the used ones (used does not change).
int ur_strTermNull(UDataBuffer*);

// 1 when no element is above 0x7F.
int ur_strIsAscii(const UDataBuffer*);

// Turns a UTF-8 or UCS-2 string into Latin-1 in place when every character
// fits; otherwise nothing changes.
void ur_strFlatten(UDataBuffer*);

// The element at pos (a negative pos counts from the end), or -1 outside.
int ur_strChar(const UDataBuffer*, UIndex pos);

// Elements start to end of the string (a negative end, or one at or past the
// used count, runs to the end) as NUL-terminated UTF-8 text in bin, whose
// used count becomes the byte count.  The result points into bin and stays
// valid until bin changes; null when memory could not be had.
const char* ur_cstring(const UDataBuffer* str, UDataBuffer* bin, UIndex start,
                       UIndex end);

//----------------------------------------------------------------------------
// Case mapping (ur_case.cpp)
//
// Simple case mapping over the Basic Multilingual Plane; code points outside
// the tables map to themselves.

int ur_charLowercase(int c);
int ur_charUppercase(int c);

// Convert the elements start to end - 1 in place.  A Latin-1 character whose
// other case lies outside Latin-1 stays as it is; in a UTF-8 string each
// character whose mapping has the same encoded length is changed in place
// (the byte positions never move).
void ur_strLowercase(UDataBuffer*, UIndex start, UIndex end);
void ur_strUppercase(UDataBuffer*, UIndex start, UIndex end);

//----------------------------------------------------------------------------
// Element-array primitives (ur_search.cpp)
//
// Half-open ranges [first, last); elements compare as unsigned numbers of
// their width.  A null result means nothing was found.  The _lc_ and _ic_
// twins lower-case each element (ur_charLowercase) before comparing.

const uint8_t*  find_uint8_t(const uint8_t* it, const uint8_t* end, uint8_t val);
const uint16_t* find_uint16_t(const uint16_t* it, const uint16_t* end, uint16_t val);
const uint32_t* find_uint32_t(const uint32_t* it, const uint32_t* end, uint32_t val);

const uint8_t*  find_last_uint8_t(const uint8_t* it, const uint8_t* end, uint8_t val);
const uint16_t* find_last_uint16_t(const uint16_t* it, const uint16_t* end, uint16_t val);
const uint32_t* find_last_uint32_t(const uint32_t* it, const uint32_t* end, uint32_t val);

// val is given already lower-cased.
const uint8_t*  find_lc_uint8_t(const uint8_t* it, const uint8_t* end, uint8_t val);
const uint16_t* find_lc_uint16_t(const uint16_t* it, const uint16_t* end, uint16_t val);
const uint8_t*  find_lc_last_uint8_t(const uint8_t* it, const uint8_t* end, uint8_t val);
const uint16_t* find_lc_last_uint16_t(const uint16_t* it, const uint16_t* end, uint16_t val);

// The first (last) element e with e / 8 below byteCount and bit e % 8 of
// byte e / 8 set.
const uint8_t*  find_charset_uint8_t(const uint8_t* it, const uint8_t* end,
                                     const uint8_t* bits, int byteCount);
const uint16_t* find_charset_uint16_t(const uint16_t* it, const uint16_t* end,
                                      const uint8_t* bits, int byteCount);
const uint8_t*  find_last_charset_uint8_t(const uint8_t* it, const uint8_t* end,
                                          const uint8_t* bits, int byteCount);
const uint16_t* find_last_charset_uint16_t(const uint16_t* it, const uint16_t* end,
                                           const uint8_t* bits, int byteCount);

// The first text position where the whole pattern occurs; an empty pattern
// is never found.  The first number of a name is the text's width, the
// second the pattern's.
const uint8_t*  find_pattern_8(const uint8_t* it, const uint8_t* end,
                               const uint8_t* pit, const uint8_t* pend);
const uint16_t* find_pattern_16(const uint16_t* it, const uint16_t* end,
                                const uint16_t* pit, const uint16_t* pend);
const uint8_t*  find_pattern_8_16(const uint8_t* it, const uint8_t* end,
                                  const uint16_t* pit, const uint16_t* pend);
const uint16_t* find_pattern_16_8(const uint16_t* it, const uint16_t* end,
                                  const uint8_t* pit, const uint8_t* pend);
const uint8_t*  find_pattern_ic_8(const uint8_t* it, const uint8_t* end,
                                  const uint8_t* pit, const uint8_t* pend);
const uint16_t* find_pattern_ic_16(const uint16_t* it, const uint16_t* end,
                                   const uint16_t* pit, const uint16_t* pend);
const uint8_t*  find_pattern_ic_8_16(const uint8_t* it, const uint8_t* end,
                                     const uint16_t* pit, const uint16_t* pend);
const uint16_t* find_pattern_ic_16_8(const uint16_t* it, const uint16_t* end,
                                     const uint8_t* pit, const uint8_t* pend);

// The position in b just after the longest run of leading elements equal in
// a and b.
const uint8_t*  match_pattern_8(const uint8_t* a, const uint8_t* aEnd,
                                const uint8_t* b, const uint8_t* bEnd);
const uint16_t* match_pattern_16(const uint16_t* a, const uint16_t* aEnd,
                                 const uint16_t* b, const uint16_t* bEnd);
const uint16_t* match_pattern_8_16(const uint8_t* a, const uint8_t* aEnd,
                                   const uint16_t* b, const uint16_t* bEnd);
const uint8_t*  match_pattern_16_8(const uint16_t* a, const uint16_t* aEnd,
                                   const uint8_t* b, const uint8_t* bEnd);
const uint8_t*  match_pattern_ic_8(const uint8_t* a, const uint8_t* aEnd,
                                   const uint8_t* b, const uint8_t* bEnd);
const uint16_t* match_pattern_ic_16(const uint16_t* a, const uint16_t* aEnd,
                                    const uint16_t* b, const uint16_t* bEnd);
const uint16_t* match_pattern_ic_8_16(const uint8_t* a, const uint8_t* aEnd,
                                      const uint16_t* b, const uint16_t* bEnd);
const uint8_t*  match_pattern_ic_16_8(const uint16_t* a, const uint16_t* aEnd,
                                      const uint8_t* b, const uint8_t* bEnd);

void reverse_uint8_t(uint8_t* it, uint8_t* end);
void reverse_uint16_t(uint16_t* it, uint16_t* end);
void reverse_uint32_t(uint32_t* it, uint32_t* end);

// 1, 0 or -1: the first unequal pair decides; a proper prefix sorts first.
int compare_uint8_t(const uint8_t* a, const uint8_t* aEnd,
                    const uint8_t* b, const uint8_t* bEnd);
int compare_uint16_t(const uint16_t* a, const uint16_t* aEnd,
                     const uint16_t* b, const uint16_t* bEnd);
int compare_ic_uint8_t(const uint8_t* a, const uint8_t* aEnd,
                       const uint8_t* b, const uint8_t* bEnd);
int compare_ic_uint16_t(const uint16_t* a, const uint16_t* aEnd,
                        const uint16_t* b, const uint16_t* bEnd);

//----------------------------------------------------------------------------
// String search and matching
//
// Strings are searched with 16-bit elements when UCS-2, else bytewise (so
// UTF-8 strings are searched byte by byte).  Results are indexes into the
// buffer, or -1.  Where a UTF-8 string takes part, letter case is ignored
// for ASCII letters only (a lead byte must never match a Latin-1 letter),
// and ur_strFindChar looks for a character above 0x7F by its byte sequence.

// opts: UR_FIND_LAST (the last match), UR_FIND_CASE (letter case matters).
UIndex ur_strFindChar(const UDataBuffer*, UIndex start, UIndex end, int c,
                      int opts);

// The first (last) element in the range that is a member of the bit set;
// letter case always matters.
UIndex ur_strFindChars(const UDataBuffer*, UIndex start, UIndex end,
                       const uint8_t* bits, int byteCount);
UIndex ur_strFindCharsRev(const UDataBuffer*, UIndex start, UIndex end,
                          const uint8_t* bits, int byteCount);

// The first (last) place in the text slice where the whole pattern slice
// occurs; matchCase non-zero means letter case matters.
UIndex ur_strFind(const USeriesSlice* text, const USeriesSlice* pattern,
                  int matchCase);
UIndex ur_strFindRev(const USeriesSlice* text, const USeriesSlice* pattern,
                     int matchCase);

// The number of leading elements equal in both slices.
int ur_strMatch(const USeriesSlice* a, const USeriesSlice* b, int matchCase);

//----------------------------------------------------------------------------
// C text

// Copies src up to its NUL (not included); returns the position after the
// last character copied.
char* str_copy(char* dest, const char* src);

// The first character that is not a tab, line feed, carriage return or space.
const char* str_skipWhite(const char* s);

// The first tab, line feed, carriage return, space or NUL.
const char* str_toWhite(const char* s);

//----------------------------------------------------------------------------
// Date text (ur_date.cpp)
//
// date! values are seconds since 1970-01-01 00:00 UTC, written in local time
// with the local zone: 2024-03-05T14:30+01:00, 2024-03-05T14:30:15Z.

// The toString (and toText) method of date!: appends the text form.
void date_toString(UThread*, const UCell* date, UDataBuffer* str, int depth);

// Reads date text; *next (when next is given) receives the position after
// the text read, or start when the text does not begin with a date (the
// result is then 0).
double ur_stringToDate(const char* start, const char* end, const char** next);

#endif // UR_STRING_H

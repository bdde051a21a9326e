// Number text: doubles and floats to their shortest decimal text, and the
// small scanners that read numbers, times, coords, vectors and caret escapes
// from text.
//
// The scanners work on plain bytes in [start, end): they never read at or
// past end, allocate nothing and do not depend on the C locale.
//
// Index:
//   Doubles and floats to text (fpconv.cpp)
//   Scanners and caret escapes (ur_scan.cpp)

#ifndef UR_NUMTEXT_H
#define UR_NUMTEXT_H

#include "script/core/ur.h"

//----------------------------------------------------------------------------
// Doubles and floats to text (fpconv.cpp)
//
// The text always holds a decimal point or an exponent, so that it never
// reads back as an integer: "1.0", "0.001", "1e+8", "1.5e-7", "-0.0", "inf",
// "-inf", "nan".

// Room each function needs in dest (no terminator is written).
#define FPCONV_DTOA_SIZE 27
#define FPCONV_FTOA_SIZE 19

// Writes the shortest text that reads back as x; returns its length.
int fpconv_dtoa(double x, char* dest);

// Writes the text of a float (widened to double) with at most nine
// significant digits; returns its length.
int fpconv_ftoa(double x, char* dest);

//----------------------------------------------------------------------------
// Scanners and caret escapes (ur_scan.cpp)

// The code point of the caret escape whose first character (the one after
// the '^') is at p; *next receives the position after the escape.
//   ^0..^9 ^A..^F ^a..^f  the digit's value (^0 NUL, ^9 tab, ^a LF, ^d CR)
//   ^-                    tab
//   ^/                    line feed
//   ^(hex)                the hexadecimal value; the character after the
//                         digits is consumed; values saturate at 0x7FFFFFFF
//   ^ other               that character
// At p == end the result is '^' (a caret ending the text stands for itself).
int ur_caretChar(const char* p, const char* end, const char** next);

// Optional sign, then decimal digits up to the first non-digit; no digits
// give 0 and *next = start.  Overflow wraps.  next may be null.
int64_t str_toInt64(const char* start, const char* end, const char** next);

// Optional sign, then hexadecimal digits of either case.  Overflow wraps.
int64_t str_hexToInt64(const char* start, const char* end, const char** next);

// Decimal real: leading white space, an optional sign, then digits with an
// optional point and exponent, or inf, infinity or nan; the whole number is
// read, however long.  A value beyond the double range gives an infinity or
// 0.  No number gives 0.0 and *next = start.
double str_toDouble(const char* start, const char* end, const char** next);

// Time: [-]hours[:minutes[:seconds]] as seconds, e.g. "1:30" is 5400 and
// "-0:0:1.5" is -1.5.
double str_toTime(const char* start, const char* end, const char** next);

// Fills the element count and elements of a coord! cell with up to six
// comma-separated signed 16-bit integers (at least two elements, unread ones
// 0); returns where scanning stopped.  The cell's datatype and flags are the
// caller's.
const char* str_toCoord(UCell* cell, const char* start, const char* end);

// Fills the three floats of a vec3! cell with up to three comma-separated
// reals (unread ones 0.0); returns where scanning stopped.  The cell's
// datatype and flags are the caller's.
const char* str_toVec3(UCell* cell, const char* start, const char* end);

#endif // UR_NUMTEXT_H

// The one UTF-8 decoding rule of the run time, shared by string creation,
// conversion, case mapping and search (internal to script/).
//
// A character is an ASCII byte, or a lead byte 0xC0-0xF7 followed by all of
// its continuation bytes (0x80-0xBF): two bytes for 0xC0-0xDF, three for
// 0xE0-0xEF, four for 0xF0-0xF7.  Overlong forms and surrogate values are
// accepted.  Every other byte (a continuation byte out of place, a lead whose
// sequence is cut short by another byte or by the end, 0xF8-0xFF) is dropped
// on its own, and decoding goes on with the next byte.
//
// Because counting and filling both step through text with utf8Next, a
// buffer sized by a count always holds what a fill writes.

#ifndef UR_UTF8_H
#define UR_UTF8_H

#include <cstdint>

// Stands in for every four-byte character (even an overlong one): a value
// that no Latin-1 or UCS-2 target can hold.
#define UR_UTF8_ASTRAL 0x10000

struct UUtf8Char {
    int     len;        // bytes taken from the text (at least 1)
    int32_t value;      // the character, or -1 for a dropped byte
};

// The character that starts at p (p < end).
inline UUtf8Char utf8Next(const uint8_t* p, const uint8_t* end)
{
    int b = p[0];
    if (b < 0x80)
        return {1, b};
    int need;
    int32_t v;
    if (b < 0xC0)
        return {1, -1};
    if (b < 0xE0) {
        need = 1;
        v = b & 0x1F;
    } else if (b < 0xF0) {
        need = 2;
        v = b & 0x0F;
    } else if (b < 0xF8) {
        need = 3;
        v = b & 0x07;
    } else {
        return {1, -1};
    }
    if (end - p <= need)
        return {1, -1};
    for (int i = 1; i <= need; ++i) {
        int c = p[i];
        if ((c & 0xC0) != 0x80)
            return {1, -1};
        v = (v << 6) | (c & 0x3F);
    }
    if (need == 3 && v < UR_UTF8_ASTRAL)
        v = UR_UTF8_ASTRAL;
    return {need + 1, v};
}

// Bytes of the UTF-8 form of a 16-bit unit.
inline int utf8Len16(uint32_t c)
{
    return (c < 0x80) ? 1 : (c < 0x800) ? 2 : 3;
}

// Writes the UTF-8 form of a 16-bit unit; returns the position after it.
inline uint8_t* utf8Put16(uint8_t* out, uint32_t c)
{
    if (c < 0x80) {
        *out++ = (uint8_t) c;
    } else if (c < 0x800) {
        *out++ = (uint8_t) (0xC0 | (c >> 6));
        *out++ = (uint8_t) (0x80 | (c & 0x3F));
    } else {
        *out++ = (uint8_t) (0xE0 | (c >> 12));
        *out++ = (uint8_t) (0x80 | ((c >> 6) & 0x3F));
        *out++ = (uint8_t) (0x80 | (c & 0x3F));
    }
    return out;
}

#endif // UR_UTF8_H

// The letters of our charset: ASCII from a TrueType face through
// FreeType's monochrome renderer, and the picture glyphs below 32 (moon
// phases, ladders, the prompt, the cursor frames) drawn here in colour.
#include "tools/mkvndata/pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

uint8_t letters[128][8];

// The picture glyphs, 8 rows of 8 pixels: '.' black, else the colour as a
// hexadecimal digit.  Glyphs not listed are blank.
struct PictureGlyph {
    int code;
    const char* rows[8];
};

const PictureGlyph pictureGlyphs[] = {
    {0, {"...ee...", "..eeee..", ".ee..ee.", "eee..eee", "eee..eee", ".ee..ee.", "..eeee..", "...ee..."}},  // virtue
    {1, {"........", "......e.", ".....ee.", "eeeeee6.", "eeeeee6.", ".....ee.", "......e.", "........"}},  // horn
    {2, {"77778777", "77778777", "88888888", "78777877", "78707877", "88808888", "77778777", "77778777"}},  // secret door
    {3, {"77778777", "77778777", "88888888", "78777877", "78777877", "88888888", "77778777", "77778777"}},  // wall
    {4, {"6.e..e.6", "6eeeeee6", "6.....e6", "666666e6", "6e.....6", "6eeeeee6", "6..e..e6", "66666666"}},  // up and down
    {5, {"6......6", "6......6", "66666666", "6......6", "6.eeee.6", "66.ee.66", "6......6", "6......6"}},  // down ladder
    {6, {"6......6", "6..ee..6", "66eeee66", "6......6", "6......6", "66666666", "6......6", "6......6"}},  // up ladder
    {8, {"........", "........", "...ff...", "..ffff..", "..ffff..", "...ff...", "........", "........"}},  // bullet
    {11, {"....999.", ".....99.", "....9.9.", ".999....", "9...9...", "9...9...", ".999....", "........"}}, // male
    {12, {"..dddd..", ".d....d.", ".d....d.", "..dddd..", "...dd...", ".dddddd.", "...dd...", "...dd..."}}, // female
    {13, {"........", "........", "ffffffff", "........", "........", "ffffffff", "........", "........"}}, // title bar
    {14, {".888888.", ".866668.", ".866668.", ".866668.", ".8666e8.", ".866668.", ".866668.", ".866668."}}, // door
    {15, {"...33...", "..3bb3..", ".3bbbb3.", "3bbffbb3", "3bbffbb3", ".3bbbb3.", "..3bb3..", "...33..."}}, // orb
    {16, {"f.......", "ff......", "fff.....", "ffff....", "fff.....", "ff......", "f.......", "........"}}, // prompt
    {17, {".......f", "......ff", ".....fff", "....ffff", ".....fff", "......ff", ".......f", "........"}}, // title right
    {18, {"........", ".8...8..", "........", "...8...8", "........", ".8...8..", "........", "...8...8"}}, // floor
    {28, {"...ff...", "...ff...", "...ff...", "...ff...", "...ff...", "...ff...", "...ff...", "...ff..."}}, // cursor
    {29, {"......ff", ".....ff.", "....ff..", "...ff...", "..ff....", ".ff.....", "ff......", "........"}},
    {30, {"........", "........", "........", "ffffffff", "ffffffff", "........", "........", "........"}},
    {31, {"ff......", ".ff.....", "..ff....", "...ff...", "....ff..", ".....ff.", "......ff", "........"}},
};

// Moon phase p (0 new, 4 full): the lit part of a disc in yellow, the
// rest in dark grey.
int moonPixel(int phase, int x, int y)
{
    const double xn = (x - 3.5) / 3.5, yn = (y - 3.5) / 3.5;
    if (xn * xn + yn * yn > 1.05)
        return -1;
    const double s = std::sqrt(std::fmax(0.0, 1.0 - yn * yn));
    const double k = std::cos(phase * 3.14159265358979 / 4.0) * s;
    const bool lit = phase <= 4 ? xn >= k : -xn >= k;
    return lit ? YELLOW : DGREY;
}

// Colour of glyph code's pixel, -1 for black; only for codes below 32.
int pictureGlyphPixel(int code, int x, int y)
{
    if (code >= 20 && code <= 27)
        return moonPixel(code == 27 ? 0 : code - 19, x, y);
    for (const PictureGlyph& g : pictureGlyphs)
        if (g.code == code) {
            const char c = g.rows[y][x];
            return c == '.' ? -1 : (c <= '9' ? c - '0' : c - 'a' + 10);
        }
    return -1;
}

} // namespace

bool pictures_loadFont(const char* face)
{
    FT_Library lib;
    FT_Face ft;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, face, 0, &ft)) {
        std::fprintf(stderr, "mkvndata: cannot read the font %s\n", face);
        return false;
    }
    // At 10 pixels the capitals are 7 rows high and 5 wide.
    FT_Set_Pixel_Sizes(ft, 0, 10);
    const int baseline = 6;
    for (int code = 32; code < 127; ++code) {
        if (FT_Load_Char(ft, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO |
                                                 FT_LOAD_MONOCHROME))
            continue;
        const FT_GlyphSlot g = ft->glyph;
        int top = baseline + 1 - g->bitmap_top;
        // Descenders are shortened to fit the cell.
        const int overflow = top + int(g->bitmap.rows) - 8;
        if (overflow > 0)
            top = std::max(0, top - overflow);
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                const int x = g->bitmap_left + int(c), y = top + int(r);
                const bool on = g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + c / 8] &
                                (0x80 >> (c % 8));
                if (on && x >= 0 && x < 8 && y >= 0 && y < 8)
                    letters[code][y] = uint8_t(letters[code][y] | 0x80 >> x);
            }
    }
    for (int code = 0; code < 32; ++code)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (pictureGlyphPixel(code, x, y) >= 0)
                    letters[code][y] = uint8_t(letters[code][y] | 0x80 >> x);
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    return true;
}

const uint8_t* pictures_glyph(int code)
{
    static const uint8_t blank[8] = {};
    return code >= 0 && code < 128 ? letters[code] : blank;
}

Canvas pictures_charset()
{
    Canvas c(8, 2048, BLACK);
    for (int code = 0; code < 128; ++code)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int p = code < 32 ? pictureGlyphPixel(code, x, y)
                                        : (letters[code][y] & (0x80 >> x)) ? WHITE : -1;
                if (p >= 0)
                    c.set(x, code * 8 + y, p);
            }
    return c;
}

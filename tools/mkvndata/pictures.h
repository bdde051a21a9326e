// The pictures of mkvndata: our own simple drawings, made by code, in the
// sixteen EGA colours, written in the played game's picture formats (raw,
// run-length, 12-bit LZW and VZ LZW files of packed 4-bit pixels) and as
// the module's PNG pictures.
//
// Index: colours; the canvas; text; the pictures (by file).
#ifndef TOOLS_MKVNDATA_PICTURES_H
#define TOOLS_MKVNDATA_PICTURES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

//----------------------------------------------------------------------------
// Colours: the indexes of the EGA palette of our module.

enum Ega : uint8_t {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY,
    DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE
};

// The palette as RGB, for the PNG pictures.
extern const uint8_t pictures_ega[16][3];

//----------------------------------------------------------------------------
// The canvas: a picture of colour indexes.  Every drawing is cut to it.

struct Canvas {
    int w, h;
    std::vector<uint8_t> px;

    Canvas(int width, int height, int color = BLACK);

    void set(int x, int y, int c);
    int get(int x, int y) const;
    void fill(int c);
    void rect(int x, int y, int w, int h, int c);
    void frame(int x, int y, int w, int h, int c);
    void line(int x0, int y0, int x1, int y1, int c);
    void disc(int cx, int cy, int r, int c);
    void ring(int cx, int cy, int r, int c);
    void ellipse(int cx, int cy, int rx, int ry, int c);
    void triangle(int x0, int y0, int x1, int y1, int x2, int y2, int c);
    // Two colours in a checkerboard.
    void dither(int x, int y, int w, int h, int a, int b);
    // Scattered dots of colour c, about one in `every` pixels, the same for
    // the same seed.
    void speckle(int x, int y, int w, int h, int c, int every, unsigned seed);
    // Text in the charset's letters, each pixel scale x scale.
    void text(int x, int y, const std::string& s, int c, int scale = 1);
    // Text centred on x.
    void textCentred(int x, int y, const std::string& s, int c, int scale = 1);
    // Another canvas at (x, y); pixels of colour `transparent` are left out.
    void blit(const Canvas& src, int x, int y, int transparent = -1);
};

//----------------------------------------------------------------------------
// Text: the letters of the charset.

// Reads the letters of the font face (a TrueType file); false, with a
// message, when it cannot be read.
bool pictures_loadFont(const char* face);
// The 8 rows of glyph code (bit 7 the leftmost pixel); the letters from
// 32 to 126 come from the face, the pictures below 32 are drawn here.
const uint8_t* pictures_glyph(int code);
// The width of a text in pixels at scale 1.
int pictures_textWidth(const std::string& s);

//----------------------------------------------------------------------------
// Writing

using Bytes = std::vector<uint8_t>;

// Two pixels a byte, the left one in the high nibble.
Bytes pictures_pack4(const Canvas& c);
// The picture in file type 2 (raw), 3 (run-length), 4 (LZW) or 5 (VZ LZW).
Bytes pictures_encode(const Canvas& c, int type);
bool pictures_writeFile(const std::string& path, const Bytes& bytes);
// An RGBA PNG; pixels of colour `transparent` are fully transparent.
bool pictures_writePng(const std::string& path, const Canvas& c, int transparent = -1);

//----------------------------------------------------------------------------
// The pictures

// The charset: 256 glyphs of 8x8 stacked vertically, white on black.
Canvas pictures_charset();
// The tile strip: every frame of every tile of our tile set, in id order.
Canvas pictures_tiles();
// The tiles of the strip in order, with their frame counts.
std::vector<std::pair<std::string, int>> pictures_tileFrames();
// One 4x4 cell for each played-game tile byte.
Canvas pictures_gemtiles();
// The two beasts of the title, 4 frames each.
Canvas pictures_beasties();

// The 320x200 (and smaller) pictures of the interface and the story, by
// image name; an empty canvas for a name that is none of them.
Canvas pictures_scene(const std::string& name);

#endif

// Texture fonts: the ".txf" glyph tables, text measuring, and text turned
// into GUI vertices.
//
// A glyph table is read in place from the loaded file: a 28-byte header and
// one 40-byte record a character code, the records covering consecutive
// codes from the first record's code.  Metrics are in em (multiply by the
// text size in pixels); y grows upward.  Each glyph's quad samples a
// distance-field font texture; texture t values count from the bottom of
// the texture and are written out as 1 - t.
//
// txf_font checks a loaded file once, against its size; every other
// function trusts a table that passed it.  The text generator writes
// vertices of the GUI draw lists: per vertex x, y, 0 at one pointer and
// s, 1 - t, the field's range in pixels at the current size, and the GUI
// colour index at another, both moving on by the caller's stride.
//
// Control bytes in text: 10 newline, 9 tab, 18 n select font n of the font
// table, 19 n colour n; other bytes below 32 are skipped.
//
// Plain C with C linkage; nothing here allocates.
#ifndef DISPLAY_TXF_DRAW_H
#define DISPLAY_TXF_DRAW_H

#include <stddef.h>
#include <stdint.h>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "glyph tables are read in place and are little-endian"
#endif

#ifdef __cplusplus
extern "C" {
#endif

// File header.  Only the glyph count and the four metrics are read; our
// font tool writes "QTXF" in tag, 0 in reserved and the ascender.
typedef struct TxfHeader {
    char tag[4];
    uint16_t glyphCount;
    uint16_t reserved;
    float emSize;         // pixels per em the font was made for
    float distanceRange;  // width of the distance field in texture pixels
    float lineHeight;     // baseline to baseline, em
    float ascender;       // em; not read
    float descender;      // em, negative below the baseline
} TxfHeader;

// One glyph record.  Only the first record's code is read.
typedef struct TxfGlyph {
    uint16_t code;
    uint16_t reserved;
    float advance;         // em
    float x0, y0, x1, y1;  // quad in em, relative to the pen on the baseline
    float s0, t0, s1, t1;  // texture coordinates of the lower-left and upper-right corners
} TxfGlyph;

enum { TXF_HEADER_SIZE = 28, TXF_GLYPH_SIZE = 40 };

// Floats a vertex of the GUI draw lists: x, y, z, s, v, range, colour.
enum { TXF_VERTEX_FLOATS = 7 };

struct TxfDrawState;

// Handles the control byte at p (p < end) and returns the position after
// its sequence, or null to end the text.
typedef const uint8_t* (*TxfControlHandler)(struct TxfDrawState* ds, const uint8_t* p,
                                            const uint8_t* end);

// State of one run of the text generator.  The caller sets fontTable and
// fontCount; txf_begin sets everything else.
typedef struct TxfDrawState {
    const TxfHeader* font;              // current font
    const TxfHeader* const* fontTable;  // the loaded fonts; entries may be null
    int fontCount;                      // entries of fontTable
    TxfControlHandler controlChar;
    const TxfGlyph* prevGlyph;  // last glyph passed (kerning is always 0)
    float distanceScale;        // distance range / em size of the font begun with
    float widestX;              // largest pen x at the end of a line or of a run
    float penX, penY;           // view pixels; penY is the baseline
    float size;                 // pixels per em
    float lineSpacing;          // size x line height
    float leftMargin;           // where a newline takes the pen back to
    float reserved;             // set to 90000; nothing reads it
    float colour;               // GUI colour index, carried in every vertex
    uint32_t triangles;         // set: 6 vertices a glyph; clear: 4 (a quad)
    unsigned glyphRoom;         // glyphs that may still be written
} TxfDrawState;

// The glyph table held in data (size bytes), or null with *error set to a
// static message when data is null or the file is short, holds no glyphs,
// has codes past 65535, or holds metrics that are not finite numbers (em
// size and distance range must be above 0, texture coordinates within
// [0, 1]).  data must be 4-byte aligned; the table points into it.
const TxfHeader* txf_font(const void* data, size_t size, const char** error);

// Starts a run with font fontIndex of the font table: the default control
// handler, no previous glyph, the font's distance scale, the size, pen,
// widest x and left margin at (x, y), colour 0, triangle mode, no limit on
// glyphs written.  Returns 0, and leaves no font (nothing is drawn), when
// fontIndex names no loaded font.
int txf_begin(TxfDrawState* ds, int fontIndex, float size, float x, float y);

// Sets the size and the line spacing of the current font at that size.
void txf_setFontSize(TxfDrawState* ds, float size);

// Writes the vertices of text and returns the number of glyphs drawn.  Each
// vertex is x, y, 0 at xyz and s, 1 - t, distance scale x size, colour at
// uv; both move on by stride floats.  The GUI passes stride 7 and
// uv = xyz + 3.  Once glyphRoom glyphs are written the rest of the text is
// laid out (pen and widest x) but not written.  After a refused txf_begin
// nothing is drawn and 0 returned.
int txf_genText(TxfDrawState* ds, float* uv, float* xyz, int stride, const uint8_t* text,
                unsigned len);

// Width in em of the text's first line: the sum of the advances of its
// glyphs.  Bytes 18 and 19 skip their argument; control bytes and codes
// without a glyph add nothing.
float txf_emWidth(const TxfHeader* font, const uint8_t* text, unsigned len);

// out[0] = width in em of the widest line, out[1] = lines x line height,
// where a newline followed by more text starts a line; 0, 0 for no text.
void txf_emSize(const TxfHeader* font, const uint8_t* text, unsigned len, float out[2]);

// The glyph of code, or null when the table does not hold it.
const TxfGlyph* txf_glyph(const TxfHeader* font, int code);

// Kerning between two glyphs in em: the tables carry none, so always 0.
float txf_kerning(const TxfHeader* font, const TxfGlyph* left, const TxfGlyph* right);

// The default control handler (see the list at the top).  Byte 18 or 19 at
// the very end of the text is skipped alone; a font number naming no loaded
// font is skipped with its byte.
const uint8_t* txf_controlChar(TxfDrawState* ds, const uint8_t* p, const uint8_t* end);

#ifdef __cplusplus
}
#endif

#endif

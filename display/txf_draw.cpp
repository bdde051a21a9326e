// Texture fonts: checking a glyph table, measuring text in em and writing
// its glyphs as GUI vertices.
#include "display/txf_draw.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>

// These structs are laid straight over the file's bytes, so padding or a changed field would shift
// every value behind it. The build stops here instead.
static_assert(sizeof(TxfHeader) == TXF_HEADER_SIZE, "the file header is 28 bytes");
static_assert(sizeof(TxfGlyph) == TXF_GLYPH_SIZE, "a glyph record is 40 bytes");

static const TxfGlyph* glyphs(const TxfHeader* font)
{
    return reinterpret_cast<const TxfGlyph*>(reinterpret_cast<const uint8_t*>(font) +
                                             TXF_HEADER_SIZE);
}

// A NaN fails the comparisons and counts as outside, which is why finiteGlyph can leave the
// texture coordinates out.
static bool inUnit(float v)
{
    return v >= 0.0f && v <= 1.0f;
}

static bool finiteGlyph(const TxfGlyph& g)
{
    return std::isfinite(g.advance) && std::isfinite(g.x0) && std::isfinite(g.y0) &&
           std::isfinite(g.x1) && std::isfinite(g.y1);
}

// The first failing test decides the message, and the order matters: null, alignment and size come
// before the header is read, and the record size before the first record's code. The subtraction
// cannot wrap because sizes below the header were refused. With 95 glyphs the data must hold at
// least 28 + 95 x 40 = 3828 bytes.
const TxfHeader* txf_font(const void* data, size_t size, const char** error)
{
    const char* why = nullptr;
    const TxfHeader* font = static_cast<const TxfHeader*>(data);
    if (!data)
        why = "no font data";
    else if (reinterpret_cast<uintptr_t>(data) % alignof(TxfHeader))
        why = "font data is not 4-byte aligned";
    else if (size < TXF_HEADER_SIZE)
        why = "shorter than its header";
    else if (font->glyphCount == 0)
        why = "holds no glyphs";
    else if (size - TXF_HEADER_SIZE < size_t(font->glyphCount) * TXF_GLYPH_SIZE)
        why = "shorter than its glyph records";
    else if (glyphs(font)[0].code + uint32_t(font->glyphCount) - 1 > 0xFFFF)
        why = "glyph codes run past 65535";
    else if (!(std::isfinite(font->emSize) && font->emSize > 0.0f))
        why = "em size is not a positive number";
    else if (!(std::isfinite(font->distanceRange) && font->distanceRange > 0.0f))
        why = "distance range is not a positive number";
    else if (!std::isfinite(font->lineHeight) || !std::isfinite(font->descender))
        why = "line height or descender is not a number";
    // Runs only when the tests above passed, so the records are known to lie within the data.
    for (unsigned i = 0; !why && i < font->glyphCount; ++i) {
        const TxfGlyph& g = glyphs(font)[i];
        if (!finiteGlyph(g))
            why = "a glyph's advance or quad is not a number";
        else if (!inUnit(g.s0) || !inUnit(g.t0) || !inUnit(g.s1) || !inUnit(g.t1))
            why = "a glyph's texture coordinates lie outside [0, 1]";
    }
    // On success the caller's pointer is set too, to null.
    if (error)
        *error = why;
    return why ? nullptr : font;
}

const TxfGlyph* txf_glyph(const TxfHeader* font, int code)
{
    if (!font)
        return nullptr;
    const TxfGlyph* g = glyphs(font);
    // The codes are consecutive, so a subtraction finds the record: with a first code of 32, code
    // 65 is record 33. The 64-bit type keeps extreme codes from overflowing.
    int64_t index = int64_t(code) - g[0].code;
    if (index < 0 || index >= font->glyphCount)
        return nullptr;
    return g + index;
}

float txf_kerning(const TxfHeader*, const TxfGlyph*, const TxfGlyph*)
{
    return 0.0f;
}

//------------------------------------------------------------------------------
// Measuring

// Sums the advances of one line from text[*pos] up to the next newline or
// the end, and leaves *pos at that newline (or at len).
static float lineEm(const TxfHeader* font, const uint8_t* text, unsigned len, unsigned* pos)
{
    float width = 0.0f;
    unsigned i = *pos;
    while (i < len && text[i] != '\n') {
        uint8_t c = text[i];
        // The argument is skipped unread, so an argument of 10 is not taken for a newline. A lone
        // 18 or 19 at the end falls through and adds no width.
        if ((c == 18 || c == 19) && i + 1 < len) {
            i += 2;
            continue;
        }
        if (c >= 32) {
            if (const TxfGlyph* g = txf_glyph(font, c))
                width += g->advance;
        }
        ++i;
    }
    *pos = i;
    return width;
}

float txf_emWidth(const TxfHeader* font, const uint8_t* text, unsigned len)
{
    if (!font)
        return 0.0f;
    unsigned pos = 0;
    return lineEm(font, text, len, &pos);
}

void txf_emSize(const TxfHeader* font, const uint8_t* text, unsigned len, float out[2])
{
    out[0] = out[1] = 0.0f;
    if (!font || len == 0)
        return;
    unsigned pos = 0;
    unsigned lines = 1;
    float widest = lineEm(font, text, len, &pos);
    // pos is at a newline; it starts a line only when text follows it.
    while (pos + 1 < len) {
        // Steps over the newline. The letter a, a newline and b count as two lines; a and a
        // newline alone count as one.
        ++pos;
        ++lines;
        float w = lineEm(font, text, len, &pos);
        if (w > widest)
            widest = w;
    }
    out[0] = widest;
    out[1] = float(lines) * font->lineHeight;
}

//------------------------------------------------------------------------------
// Generation

static const TxfHeader* tableFont(const TxfDrawState* ds, int n)
{
    // A number out of range and an empty slot both come out as null, so callers have one test to
    // make.
    if (!ds->fontTable || n < 0 || n >= ds->fontCount)
        return nullptr;
    return ds->fontTable[n];
}

// Overwrites the handler, colour, mode and glyph room, so a caller that wants other values has to
// set them after this call.
int txf_begin(TxfDrawState* ds, int fontIndex, float size, float x, float y)
{
    const TxfHeader* font = tableFont(ds, fontIndex);
    ds->font = font;
    ds->controlChar = txf_controlChar;
    ds->prevGlyph = nullptr;
    // A distance range of 4 at em size 40 gives 0.1; emitGlyph multiplies it by the text size, so
    // text of 20 pixels carries a range of 2.
    ds->distanceScale = font ? font->distanceRange / font->emSize : 0.0f;
    ds->size = size;
    ds->lineSpacing = font ? size * font->lineHeight : 0.0f;
    ds->penX = ds->widestX = ds->leftMargin = x;
    ds->penY = y;
    ds->reserved = 90000.0f;
    ds->colour = 0.0f;
    ds->triangles = 1;
    // The glyph count is returned as an int.
    ds->glyphRoom = INT_MAX;
    return font != nullptr;
}

void txf_setFontSize(TxfDrawState* ds, float size)
{
    ds->size = size;
    ds->lineSpacing = ds->font ? size * ds->font->lineHeight : 0.0f;
}

static void newline(TxfDrawState* ds)
{
    // Has to come before the pen goes back, or the width of the finished line would be lost.
    if (ds->penX > ds->widestX)
        ds->widestX = ds->penX;
    ds->penX = ds->leftMargin;
    ds->penY -= ds->lineSpacing;
    ds->prevGlyph = nullptr;
}

// Moves the pen to the next tab stop: every 4 space advances counted from
// the left margin; a pen on a stop moves a full tab.  A font without a
// space glyph, or whose space has no width, has no stops to move to.
static void tab(TxfDrawState* ds)
{
    ds->prevGlyph = nullptr;
    const TxfGlyph* space = txf_glyph(ds->font, ' ');
    if (!space)
        return;
    float w = 4.0f * space->advance * ds->size;
    if (!(w > 0.0f) || !std::isfinite(w))
        return;
    // With a space advance of 0.25 at size 20 a tab is 20 wide. A pen 25 past the margin leaves r
    // = 5 and moves 15, to 40 past the margin.
    float r = std::fmod(ds->penX - ds->leftMargin, w);
    // fmod keeps the sign of its first argument, so a pen left of the margin gives a negative
    // remainder.
    if (r < 0.0f)
        r += w;
    ds->penX += w - r;
}

// Each branch returns a position beyond p, which the loop of txf_genText needs to come to an end.
const uint8_t* txf_controlChar(TxfDrawState* ds, const uint8_t* p, const uint8_t* end)
{
    switch (*p) {
    case 10:
        newline(ds);
        break;
    case 9:
        tab(ds);
        break;
    case 18:
        if (end - p < 2)
            break;
        // Line spacing and distance scale stay as they were; a caller that wants the new font's
        // spacing calls txf_setFontSize.
        if (const TxfHeader* font = tableFont(ds, p[1]))
            ds->font = font;
        return p + 2;
    case 19:
        if (end - p < 2)
            break;
        ds->colour = float(p[1]);
        return p + 2;
    default:
        break;
    }
    return p + 1;
}

namespace {

// Writes vertices at two interleaved or separate streams.
struct VertexOut {
    float* xyz;
    float* uv;
    // Counted in floats and added to both pointers, so one value serves interleaved and separate
    // streams alike.
    int stride;
    float range;
    float colour;

    void put(float x, float y, float s, float v)
    {
        xyz[0] = x;
        xyz[1] = y;
        xyz[2] = 0.0f;
        uv[0] = s;
        uv[1] = v;
        uv[2] = range;
        uv[3] = colour;
        xyz += stride;
        uv += stride;
    }
};

}  // namespace

// The glyph's quad at the pen: (left, bottom), (right, bottom), (right,
// top), then (left, top) for a quad, or (right, top), (left, top), (left,
// bottom) for the second triangle.
static void emitGlyph(VertexOut* out, const TxfDrawState* ds, const TxfGlyph* g)
{
    float size = ds->size;
    float left = ds->penX + g->x0 * size, right = ds->penX + g->x1 * size;
    float bottom = ds->penY + g->y0 * size, top = ds->penY + g->y1 * size;
    float vb = 1.0f - g->t0, vt = 1.0f - g->t1;
    out->range = ds->distanceScale * size;
    out->colour = ds->colour;
    out->put(left, bottom, g->s0, vb);
    out->put(right, bottom, g->s1, vb);
    out->put(right, top, g->s1, vt);
    if (ds->triangles) {
        out->put(right, top, g->s1, vt);
        out->put(left, top, g->s0, vt);
        out->put(left, bottom, g->s0, vb);
    } else {
        out->put(left, top, g->s0, vt);
    }
}

// Pen, font and colour live in ds, so a second call continues where the first ended. Codes above
// 32 look up a glyph, 32 just moves the pen, and lower ones go to the handler, which may change
// the font for the bytes that follow.
int txf_genText(TxfDrawState* ds, float* uv, float* xyz, int stride, const uint8_t* text,
                unsigned len)
{
    if (!ds->font)
        return 0;
    VertexOut out{xyz, uv, stride, 0.0f, 0.0f};
    int drawn = 0;
    const uint8_t* p = text;
    const uint8_t* end = text + len;
    while (p < end) {
        uint8_t c = *p;
        if (c > 32) {
            // Kerning would be added here; the tables carry none.
            const TxfGlyph* g = txf_glyph(ds->font, c);
            if (g) {
                // The buffer must hold 6 vertices, or 4 in quad mode, for each glyph of room;
                // there is no other bound on writing.
                if (ds->glyphRoom) {
                    emitGlyph(&out, ds, g);
                    --ds->glyphRoom;
                    ++drawn;
                }
                ds->penX += g->advance * ds->size;
            }
            ds->prevGlyph = g;
            ++p;
        } else if (c == 32) {
            if (const TxfGlyph* space = txf_glyph(ds->font, ' '))
                ds->penX += space->advance * ds->size;
            ++p;
        } else {
            const uint8_t* next = ds->controlChar(ds, p, end);
            // A handler that returned p would keep this loop running for ever, and a position
            // beyond end would break the bounds of the text.
            assert(!next || (next > p && next <= end));
            if (!next)
                break;
            p = next;
        }
    }
    // The last line has no newline to record its width, so that is done here.
    if (ds->penX > ds->widestX)
        ds->widestX = ds->penX;
    return drawn;
}

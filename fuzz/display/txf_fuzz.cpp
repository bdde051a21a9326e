// Fuzz target of the glyph-table check and of text measuring and generation.
//
// Input: a flag byte, a 16-bit little-endian length L, L bytes of glyph
// table, then the text.  The table is copied to a buffer of exactly its size
// so that any read past its end is caught.  Font 0 is the table when it
// passes the check, else a small built-in table; font 1 is the built-in
// table, font 2 is not loaded, so font selectors in the text reach every
// case.  The vertex buffer holds exactly the glyphs that may be written
// (at least one): one a byte above 32, or fewer under the limit.
//
// Flags: bit 0 begin with font 1, bit 1 quads instead of triangles, bit 2
// limit the glyphs written to the text length modulo 7, bits 4-7 the size.
#include "display/txf_draw.h"

#include "tests/display/txf_builder.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

static const TxfHeader* builtinFont()
{
    static std::vector<uint8_t> bytes = [] {
        TxfBuilder b;
        for (int c = 32; c < 127; ++c)
            b.add(c == ' ' ? 0.25f : 0.5f);
        return b.bytes();
    }();
    return txf_font(bytes.data(), bytes.size(), nullptr);
}

// Reads every record the table claims, through the lookup and directly,
// so that the sanitizer sees each one.
static float touchGlyphs(const TxfHeader* font)
{
    const TxfGlyph* records = reinterpret_cast<const TxfGlyph*>(
        reinterpret_cast<const uint8_t*>(font) + TXF_HEADER_SIZE);
    float sum = font->emSize + font->distanceRange + font->lineHeight + font->descender;
    for (int k = 0; k < font->glyphCount; ++k) {
        const TxfGlyph* g = txf_glyph(font, records[0].code + k);
        if (g != records + k)
            std::abort();
        sum += g->advance + g->x0 + g->y1 + g->s1 + g->t1;
    }
    if (txf_glyph(font, records[0].code - 1) || txf_glyph(font, records[0].code + font->glyphCount))
        std::abort();
    return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    uint8_t flags = data[0];
    size_t tableSize = std::min<size_t>(size_t(data[1]) | size_t(data[2]) << 8, size - 3);
    std::vector<uint8_t> table(data + 3, data + 3 + tableSize);
    const uint8_t* text = data + 3 + tableSize;
    unsigned len = unsigned(size - 3 - tableSize);

    const char* error = nullptr;
    const TxfHeader* parsed = txf_font(table.data(), table.size(), &error);
    if (!parsed == !error)
        std::abort();
    volatile float sink = parsed ? touchGlyphs(parsed) : 0.0f;
    (void)sink;

    const TxfHeader* fonts[3] = {parsed ? parsed : builtinFont(), builtinFont(), nullptr};
    float em[2];
    txf_emSize(fonts[0], text, len, em);
    if (txf_emWidth(fonts[0], text, len) > em[0])
        std::abort();  // the first line is one of the lines measured

    TxfDrawState ds{};
    ds.fontTable = fonts;
    ds.fontCount = 3;
    if (!txf_begin(&ds, flags & 1, float(1 + (flags >> 4)), 10.0f, 500.0f))
        std::abort();
    ds.triangles = !(flags & 2);
    // Only bytes above 32 can become glyphs.
    unsigned room = unsigned(std::count_if(text, text + len, [](uint8_t c) { return c > 32; }));
    if (flags & 4) {
        room = std::min(room, len % 7);
        ds.glyphRoom = room;
    }
    size_t perGlyph = (ds.triangles ? 6 : 4) * TXF_VERTEX_FLOATS;
    // One glyph's room at least, so that the pointers are never null.
    std::vector<float> out(std::max(room, 1u) * perGlyph);
    int drawn = txf_genText(&ds, out.data() + 3, out.data(), TXF_VERTEX_FLOATS, text, len);
    if (drawn < 0 || unsigned(drawn) > room)
        std::abort();
    return 0;
}

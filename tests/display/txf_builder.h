// Glyph tables built in memory for the texture-font tests and fuzz target.
#ifndef TESTS_DISPLAY_TXF_BUILDER_H
#define TESTS_DISPLAY_TXF_BUILDER_H

#include "display/txf_draw.h"

#include <cstring>
#include <vector>

// A table of consecutive codes from first.  Every glyph gets the same quad
// and texture rectangle unless changed; the advance is the argument of add.
struct TxfBuilder {
    TxfHeader header{{'Q', 'T', 'X', 'F'}, 0, 0, 48.0f, 8.0f, 1.25f, 1.0f, -0.25f};
    uint16_t first = 32;
    std::vector<TxfGlyph> glyphs;

    TxfGlyph& add(float advance)
    {
        TxfGlyph g{uint16_t(first + glyphs.size()), 0, advance,
                   0.0625f, -0.125f, 0.5f, 0.75f,
                   0.25f, 0.5f, 0.375f, 0.625f};
        glyphs.push_back(g);
        return glyphs.back();
    }

    // The file's bytes; the vector's storage is aligned for the table.
    std::vector<uint8_t> bytes() const
    {
        TxfHeader h = header;
        h.glyphCount = uint16_t(glyphs.size());
        std::vector<uint8_t> out(TXF_HEADER_SIZE + glyphs.size() * TXF_GLYPH_SIZE);
        std::memcpy(out.data(), &h, TXF_HEADER_SIZE);
        if (!glyphs.empty())
            std::memcpy(out.data() + TXF_HEADER_SIZE, glyphs.data(), glyphs.size() * TXF_GLYPH_SIZE);
        return out;
    }
};

#endif

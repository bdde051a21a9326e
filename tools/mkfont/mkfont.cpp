// mkfont: texture fonts from TrueType faces.
//
//   mkfont [--size PX] [--spread PX] [--width PX] --atlas OUT.png
//          --font OUT.txf FACE [FACE...] [--symbols C=U+XXXX[,C=U+XXXX...]] ...
//
// Each --font writes one glyph table (".txf") for the codes 32 to 126, drawn
// from the first FACE file that exists (so a preferred face can fall back
// to one that is always installed).  With --symbols the font draws only the
// listed codes, each with the glyph of the given code point; every other
// code is blank but keeps the face's advance for it.  All glyphs of all
// fonts go into one atlas, OUT.png.
//
// The atlas holds a single-channel signed distance field copied into red,
// green and blue (alpha 255): a shader that takes the median of the three
// channels, as multi-channel fields need, reads the same value.  FreeType's
// SDF renderer gives 128 on the outline, larger values inside and smaller
// outside, 0 and 255 at the spread on either side; a texel value v / 255 is
// therefore 0.5 + distance / (2 x spread) in em-size pixels, and the table's
// distance range is 2 x spread.
//
// Glyphs are rendered unhinted at the em size (--size, 48 by default) with a
// spread of 4 pixels and shelf-packed in a fixed order with a 1-pixel
// gutter of value 0 (far outside), into an atlas --width pixels wide
// (1024 by default) whose height is the smallest power of two that holds
// them.  The output depends only on the faces and options: the same bytes
// every run.
//
// Table layout (little-endian, as the engine reads it): the 28-byte header
// "QTXF", glyph count, 0, em size, distance range, line height, ascender,
// descender (metrics in em), then per code: code, 0, advance, quad x0 y0 x1
// y1 in em relative to the pen on the baseline (y up, the field's padding
// included), texture s0 t0 s1 t1 with t counted from the bottom of the
// atlas.  Blank glyphs have an empty quad at 0.
#include "display/txf_draw.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const int kFirstCode = 32;
const int kLastCode = 126;
const int kGutter = 1;

struct Options {
    int size = 48;
    int spread = 4;
    int width = 1024;
    std::string atlas;
};

struct FontSpec {
    std::string out;
    std::vector<std::string> faces;
    std::map<int, unsigned long> symbols;  // code -> code point; empty: plain font
};

// One rendered glyph; bitmap empty for a blank one.
struct Glyph {
    int code = 0;
    float advance = 0;  // em
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> bitmap;
    int atlasX = 0, atlasY = 0;  // top-left texel in the atlas
};

struct Font {
    const FontSpec* spec = nullptr;
    std::string face;
    float lineHeight = 0, ascender = 0, descender = 0;
    std::vector<Glyph> glyphs;
};

int fail(const char* format, const std::string& a = "", const std::string& b = "")
{
    std::fprintf(stderr, "mkfont: ");
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    std::fprintf(stderr, "\n");
    return 1;
}

const char kUsage[] =
    "usage: mkfont [--size PX] [--spread PX] [--width PX] --atlas OUT.png\n"
    "              --font OUT.txf FACE [FACE...] [--symbols C=U+XXXX,...] ...\n";

bool parseInt(const char* text, int low, int high, int* out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return false;
    *out = int(v);
    return true;
}

// "N=U+266B,c=U+2713": printable code letters mapped to code points.
bool parseSymbols(const std::string& text, std::map<int, unsigned long>* out)
{
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? comma : comma - pos);
        if (item.size() < 5 || item[1] != '=' || item.compare(2, 2, "U+") != 0)
            return false;
        int code = uint8_t(item[0]);
        char* end = nullptr;
        unsigned long cp = std::strtoul(item.c_str() + 4, &end, 16);
        if (*end || code < kFirstCode || code > kLastCode || cp == 0 || cp > 0x10FFFF)
            return false;
        (*out)[code] = cp;
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return true;
}

int parseArgs(int argc, char** argv, Options* opt, std::vector<FontSpec>* fonts)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if ((a == "--size" || a == "--spread" || a == "--width") && hasValue) {
            int* field = a == "--size" ? &opt->size : a == "--spread" ? &opt->spread : &opt->width;
            if (!parseInt(argv[++i], 1, 4096, field))
                return fail("%s needs a number from 1 to 4096", a);
        } else if (a == "--atlas" && hasValue) {
            opt->atlas = argv[++i];
        } else if (a == "--font" && hasValue) {
            FontSpec spec;
            spec.out = argv[++i];
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                spec.faces.push_back(argv[++i]);
            if (spec.faces.empty())
                return fail("--font %s names no face", spec.out);
            fonts->push_back(spec);
        } else if (a == "--symbols" && hasValue && !fonts->empty()) {
            if (!parseSymbols(argv[++i], &fonts->back().symbols))
                return fail("bad --symbols list '%s' (expected C=U+XXXX,...)", argv[i]);
        } else {
            std::fputs(kUsage, stderr);
            return 1;
        }
    }
    if (opt->atlas.empty() || fonts->empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    return 0;
}

bool exists(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

std::string codePointName(unsigned long cp)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04lX", cp);
    return buf;
}

//------------------------------------------------------------------------------
// Rendering

// Loads code point cp unhinted; with render, also its distance field.
int renderGlyph(FT_Face face, const Font& font, unsigned long cp, bool render, int emPx,
                Glyph* g)
{
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0)
        return fail("%s has no glyph for %s", font.face, codePointName(cp));
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        return fail("cannot load %s of %s", codePointName(cp), font.face);
    FT_GlyphSlot slot = face->glyph;
    g->advance = float(slot->linearHoriAdvance) / 65536.0f / float(emPx);
    if (!render || slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours == 0)
        return 0;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF))
        return fail("cannot render the distance field of %s of %s", codePointName(cp), font.face);
    const FT_Bitmap& bm = slot->bitmap;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = int(bm.width);
    g->rows = int(bm.rows);
    g->bitmap.resize(size_t(g->width) * size_t(g->rows));
    for (int y = 0; y < g->rows; ++y)
        std::memcpy(&g->bitmap[size_t(y) * g->width], bm.buffer + ptrdiff_t(y) * bm.pitch,
                    size_t(g->width));
    return 0;
}

int renderFont(FT_Library lib, const FontSpec& spec, int emPx, Font* font)
{
    font->spec = &spec;
    for (const std::string& f : spec.faces) {
        if (exists(f)) {
            font->face = f;
            break;
        }
    }
    if (font->face.empty())
        return fail("none of the faces of %s is installed (first: %s)", spec.out, spec.faces[0]);
    FT_Face face;
    if (FT_New_Face(lib, font->face.c_str(), 0, &face))
        return fail("cannot read the face %s", font->face);
    int rc = 0;
    if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, FT_UInt(emPx))) {
        rc = fail("%s is not a scalable face", font->face);
    } else {
        float units = float(face->units_per_EM);
        font->ascender = float(face->ascender) / units;
        font->descender = float(face->descender) / units;
        font->lineHeight = font->ascender - font->descender;
        bool symbols = !spec.symbols.empty();
        for (int code = kFirstCode; code <= kLastCode && rc == 0; ++code) {
            Glyph g;
            g.code = code;
            auto mapped = spec.symbols.find(code);
            if (mapped != spec.symbols.end())
                rc = renderGlyph(face, *font, mapped->second, true, emPx, &g);
            else
                rc = renderGlyph(face, *font, (unsigned long)code, !symbols, emPx, &g);
            font->glyphs.push_back(std::move(g));
        }
    }
    FT_Done_Face(face);
    if (rc == 0)
        std::printf("mkfont: %s from %s\n", spec.out.c_str(), font->face.c_str());
    return rc;
}

//------------------------------------------------------------------------------
// Packing and output

// Shelf packing, tallest glyphs first, then widest; the sort is stable, so
// ties keep font and code order.  Returns the atlas height, or -1 when a
// glyph is wider than the atlas.
int pack(std::vector<Font>* fonts, int width)
{
    std::vector<Glyph*> order;
    for (Font& f : *fonts)
        for (Glyph& g : f.glyphs)
            if (!g.bitmap.empty())
                order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) {
        return a->rows != b->rows ? a->rows > b->rows : a->width > b->width;
    });
    int x = kGutter, y = kGutter, shelf = 0;
    for (Glyph* g : order) {
        if (g->width + 2 * kGutter > width)
            return -1;
        if (x + g->width + kGutter > width) {
            x = kGutter;
            y += shelf + kGutter;
            shelf = 0;
        }
        g->atlasX = x;
        g->atlasY = y;
        x += g->width + kGutter;
        shelf = std::max(shelf, g->rows);
    }
    int used = y + shelf + kGutter;
    int height = 1;
    while (height < used)
        height *= 2;
    return height;
}

bool writeTable(const Font& font, const Options& opt, int atlasW, int atlasH)
{
    TxfHeader header;
    std::memcpy(header.tag, "QTXF", 4);
    header.glyphCount = uint16_t(font.glyphs.size());
    header.reserved = 0;
    header.emSize = float(opt.size);
    header.distanceRange = float(2 * opt.spread);
    header.lineHeight = font.lineHeight;
    header.ascender = font.ascender;
    header.descender = font.descender;
    std::vector<TxfGlyph> records;
    float em = float(opt.size);
    for (const Glyph& g : font.glyphs) {
        TxfGlyph r;
        std::memset(&r, 0, sizeof r);
        r.code = uint16_t(g.code);
        r.advance = g.advance;
        if (!g.bitmap.empty()) {
            r.x0 = float(g.left) / em;
            r.x1 = float(g.left + g.width) / em;
            r.y1 = float(g.top) / em;
            r.y0 = float(g.top - g.rows) / em;
            r.s0 = float(g.atlasX) / float(atlasW);
            r.s1 = float(g.atlasX + g.width) / float(atlasW);
            r.t0 = 1.0f - float(g.atlasY + g.rows) / float(atlasH);
            r.t1 = 1.0f - float(g.atlasY) / float(atlasH);
        }
        records.push_back(r);
    }
    FILE* f = std::fopen(font.spec->out.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(&header, sizeof header, 1, f) == 1 &&
              std::fwrite(records.data(), sizeof(TxfGlyph), records.size(), f) == records.size();
    return std::fclose(f) == 0 && ok;
}

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y)
            png_write_row(png, &rgba[size_t(y) * size_t(w) * 4]);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> drawAtlas(const std::vector<Font>& fonts, int w, int h)
{
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 0);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    for (const Font& f : fonts) {
        for (const Glyph& g : f.glyphs) {
            for (int y = 0; y < g.rows; ++y) {
                for (int x = 0; x < g.width; ++x) {
                    uint8_t v = g.bitmap[size_t(y) * g.width + x];
                    uint8_t* px = &rgba[(size_t(g.atlasY + y) * w + size_t(g.atlasX + x)) * 4];
                    px[0] = px[1] = px[2] = v;
                }
            }
        }
    }
    return rgba;
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    std::vector<FontSpec> specs;
    if (parseArgs(argc, argv, &opt, &specs))
        return 1;
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        return fail("cannot start FreeType");
    FT_Int spread = opt.spread;
    int rc = 0;
    if (FT_Property_Set(lib, "sdf", "spread", &spread))
        rc = fail("FreeType refuses the spread (its SDF renderer takes 2 to 32)");
    std::vector<Font> fonts(specs.size());
    for (size_t i = 0; i < specs.size() && rc == 0; ++i)
        rc = renderFont(lib, specs[i], opt.size, &fonts[i]);
    FT_Done_FreeType(lib);
    if (rc)
        return rc;
    int height = pack(&fonts, opt.width);
    if (height < 0 || height > 16384)
        return fail("the glyphs do not fit an atlas %s pixels wide", std::to_string(opt.width));
    for (const Font& f : fonts)
        if (!writeTable(f, opt, opt.width, height))
            return fail("cannot write %s", f.spec->out);
    if (!writePng(opt.atlas, drawAtlas(fonts, opt.width, height), opt.width, height))
        return fail("cannot write %s", opt.atlas);
    return 0;
}

// Our texture fonts as the build makes them (QEL_FONTS_DIR), read with the
// engine's glyph-table reader, and the font tool run as a program.

#include "display/txf_draw.h"

#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Two fixtures share the work. BuiltFonts loads three glyph tables and the one atlas picture they
// all point into, then its tests check the tables' layout, which characters are drawn, and that
// the quads match the distance field texel for texel. Mkfont runs the tool through the shell in a
// temporary folder and judges it by exit status, messages and output files. The order of the font
// names matters, because tests pick fonts by index: 0 and 1 hold text, 2 holds symbols.
const char* const kFontFiles[] = {"cfont-comfortaa.txf", "cfont-avatar.txf", "cfont-symbols.txf"};
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Atlas {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Reads the red channel alone, which stands for the texel because a test below requires R = G
    // = B. Row 0 is the top of the picture, and x and y are not range-checked.
    uint8_t value(int x, int y) const { return rgba[(size_t(y) * width + x) * 4]; }
};

// On failure the result has width 0, which SetUp tests for; the size is filled in only after the
// pixels have been read.
Atlas readAtlas(const std::string& path)
{
    Atlas a;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return a;
    EXPECT_EQ(PNG_FORMAT_RGBA, image.format) << "cfont.png is 8-bit RGBA";
    // Set again even though it was just checked, so that the buffer size and the four-byte stride
    // in value() hold when the check fails.
    image.format = PNG_FORMAT_RGBA;
    a.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, a.rgba.data(), 0, nullptr))
        return Atlas();
    a.width = int(image.width);
    a.height = int(image.height);
    return a;
}

// A quad with either side zero or reversed counts as empty.
bool emptyQuad(const TxfGlyph* g)
{
    return !(g->x1 > g->x0 && g->y1 > g->y0);
}

class BuiltFonts : public ::testing::Test {
protected:
    // The glyph tables are read in place, so these bytes must stay unmoved for as long as fonts is
    // used.
    std::vector<uint8_t> files[3];
    const TxfHeader* fonts[3] = {nullptr, nullptr, nullptr};
    Atlas atlas;

    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            files[i] = readFile(std::string(QEL_FONTS_DIR) + "/" + kFontFiles[i]);
            const char* error = nullptr;
            fonts[i] = txf_font(files[i].data(), files[i].size(), &error);
            // A fatal failure here also keeps the test body from running, so tests use the
            // pointers without checking them.
            ASSERT_NE(nullptr, fonts[i]) << kFontFiles[i] << ": " << (error ? error : "");
        }
        atlas = readAtlas(std::string(QEL_FONTS_DIR) + "/cfont.png");
        ASSERT_GT(atlas.width, 0) << "cannot read cfont.png";
    }

    // The atlas texel under a glyph's quad at fractions (fx, fy) from its
    // lower-left corner.
    uint8_t texel(const TxfGlyph* g, float fx, float fy) const
    {
        float s = g->s0 + (g->s1 - g->s0) * fx;
        float t = g->t0 + (g->t1 - g->t0) * fy;
        // t grows upwards while picture rows grow downwards, hence 1 - t. Keep the fractions
        // strictly between 0 and 1: t = 0 would give row atlas.height, one past the last.
        return atlas.value(int(s * atlas.width), int((1.0f - t) * atlas.height));
    }
};

TEST_F(BuiltFonts, TablesCoverPrintableAsciiInConsecutiveRecords)
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kFontFiles[i]);
        const TxfHeader* f = fonts[i];
        // A 28-byte header and 40 bytes a glyph: 95 glyphs make 3828 bytes, with nothing left
        // over.
        EXPECT_EQ(size_t(f->glyphCount) * 40 + 28, files[i].size());
        EXPECT_EQ(95, f->glyphCount);
        const TxfGlyph* records = txf_glyph(f, 32);
        ASSERT_NE(nullptr, records);
        // Indexing on from the record of the space shows that the codes have no gaps: k = 94 must
        // hold 126.
        for (int k = 0; k < f->glyphCount; ++k)
            EXPECT_EQ(32 + k, records[k].code);
        EXPECT_EQ(48.0f, f->emSize);
        EXPECT_EQ(8.0f, f->distanceRange);
        EXPECT_GT(f->lineHeight, 1.0f);
        EXPECT_LT(f->descender, 0.0f);
        EXPECT_GT(txf_glyph(f, ' ')->advance, 0.0f);
        EXPECT_TRUE(emptyQuad(txf_glyph(f, ' ')));
        EXPECT_GT(txf_emWidth(f, reinterpret_cast<const uint8_t*>("Aa"), 2), 0.0f);
    }
    // Text fonts draw every visible character.
    for (int i = 0; i < 2; ++i)
        for (int code = 33; code <= 126; ++code)
            EXPECT_FALSE(emptyQuad(txf_glyph(fonts[i], code))) << kFontFiles[i] << " " << code;
}

TEST_F(BuiltFonts, SymbolsFontDrawsOnlyTheNoteAndTheCheckMark)
{
    const TxfHeader* symbols = fonts[2];
    for (int code = 32; code <= 126; ++code) {
        SCOPED_TRACE(code);
        const TxfGlyph* g = txf_glyph(symbols, code);
        EXPECT_GT(g->advance, 0.0f);
        // Equality checks both directions: these two must draw, and every other code must be
        // empty.
        EXPECT_EQ(code == 'N' || code == 'c', !emptyQuad(g));
    }
    // The shapes are drawn: the field rises above the outline somewhere.
    for (int code : {'N', 'c'}) {
        const TxfGlyph* g = txf_glyph(symbols, code);
        int inside = 0;
        // A grid of ten by ten samples at cell centres, from 0.05 to 0.95; at least six must lie
        // inside the shape.
        for (float fy = 0.05f; fy < 1; fy += 0.1f)
            for (float fx = 0.05f; fx < 1; fx += 0.1f)
                inside += texel(g, fx, fy) > 128;
        EXPECT_GT(inside, 5) << char(code);
    }
}

TEST_F(BuiltFonts, AtlasHoldsTheFieldInsideUpAndGlyphsApart)
{
    // Grey opaque texels only: R = G = B, A = 255.
    bool grey = true;
    // Gathered into one flag so that a bad atlas gives one failure, not one per texel.
    for (size_t i = 0; i < atlas.rgba.size(); i += 4)
        grey = grey && atlas.rgba[i] == atlas.rgba[i + 1] && atlas.rgba[i] == atlas.rgba[i + 2] &&
               atlas.rgba[i + 3] == 255;
    EXPECT_TRUE(grey);

    // The stem of the title font's 'I' is inside (above 128); the quad's
    // corners, at the field's padding, are outside.
    const TxfGlyph* stem = txf_glyph(fonts[1], 'I');
    EXPECT_GT(texel(stem, 0.5f, 0.5f), 200);
    EXPECT_LT(texel(stem, 0.02f, 0.02f), 64);
    EXPECT_LT(texel(stem, 0.98f, 0.98f), 64);

    // No two drawn glyphs share texels.
    struct Box {
        int x0, y0, x1, y1;
    };
    // Kept across all three fonts, since they share one atlas.
    std::vector<Box> boxes;
    for (const TxfHeader* f : fonts) {
        for (int code = 33; code <= 126; ++code) {
            const TxfGlyph* g = txf_glyph(f, code);
            if (emptyQuad(g))
                continue;
            // Flipping t makes the upper edge t1 the smaller row: with t1 = 0.75 and a height of
            // 512, y0 is 128. Rounding matters, because a float product just under a whole number
            // would lose a texel if truncated.
            Box b{int(std::lround(g->s0 * atlas.width)), int(std::lround((1 - g->t1) * atlas.height)),
                  int(std::lround(g->s1 * atlas.width)), int(std::lround((1 - g->t0) * atlas.height))};
            // The quad in texels matches the texture rectangle: one texel a pixel at em size.
            EXPECT_NEAR((g->x1 - g->x0) * f->emSize, b.x1 - b.x0, 1e-3) << code;
            // At 48 texels an em, a quad half an em high must cover 24 rows.
            EXPECT_NEAR((g->y1 - g->y0) * f->emSize, b.y1 - b.y0, 1e-3) << code;
            // Boxes are half-open, so one ending at x = 24 and another starting there may touch.
            for (const Box& o : boxes)
                EXPECT_FALSE(b.x0 < o.x1 && o.x0 < b.x1 && b.y0 < o.y1 && o.y0 < b.y1) << code;
            boxes.push_back(b);
        }
    }
}

//------------------------------------------------------------------------------
// The tool

struct Outcome {
    int status;
    std::string err;
};

class Mkfont : public ::testing::Test {
protected:
    TempDir dir;

    // The shell splits args at spaces, and each run overwrites the out and err files of the one
    // before.
    Outcome run(const std::string& args)
    {
        std::string cmd = std::string(MKFONT_PATH) + " " + args + " >" + (dir / "out") + " 2>" +
                          (dir / "err");
        int st = std::system(cmd.c_str());
        Bytes err = readFile(dir / "err");
        // A status of -1 marks a run that did not exit normally, so it matches neither 0 nor 1.
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, std::string(err.begin(), err.end())};
    }
};

TEST_F(Mkfont, FallsBackToTheFirstInstalledFaceAndRepeatsItsOutput)
{
    ASSERT_EQ(0, run("--atlas " + (dir / "a.png") + " --font " + (dir / "a.txf") + " " +
                     kDejaVuSans)
                     .status);
    // The missing face comes first here, so equal files show that skipping it leaves no trace in
    // the output.
    ASSERT_EQ(0, run("--atlas " + (dir / "b.png") + " --font " + (dir / "b.txf") + " " +
                     (dir / "missing.ttf") + " " + kDejaVuSans)
                     .status);
    Bytes out = readFile(dir / "out");
    EXPECT_NE(std::string::npos, std::string(out.begin(), out.end()).find("from " + kDejaVuSans));
    EXPECT_EQ(readFile(dir / "a.txf"), readFile(dir / "b.txf"));
    EXPECT_EQ(readFile(dir / "a.png"), readFile(dir / "b.png"));
    // Two empty files would also compare equal.
    EXPECT_FALSE(readFile(dir / "a.png").empty());
}

TEST_F(Mkfont, RefusesWithAMessage)
{
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        {"--atlas x.png --font x.txf /no/such/face.ttf", "none of the faces"},
        {"--atlas x.png --font x.txf " + kDejaVuSans + " --symbols N=266B", "bad --symbols"},
        {"--atlas x.png --font x.txf " + kDejaVuSans + " --symbols N=U+10FFFE", "has no glyph"},
        {"--width 8 --atlas x.png --font x.txf " + kDejaVuSans, "do not fit"},
        {"--spread 99 --atlas x.png --font x.txf " + kDejaVuSans, "spread"},
        {"--font x.txf " + kDejaVuSans, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = run(c.args);
        // Exactly 1, since a shell that cannot find the program returns 127.
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    }
}

}  // namespace

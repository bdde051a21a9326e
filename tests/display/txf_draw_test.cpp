// Texture fonts: the glyph-table check, measuring, and text generation with
// its control bytes, on tables built in memory.

#include "display/txf_draw.h"

#include "tests/display/txf_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

const float kNaN = std::nanf("");
const float kInf = INFINITY;

//------------------------------------------------------------------------------
// Checking a loaded table

struct BadTable {
    const char* what;
    std::function<void(TxfBuilder&)> change;
    size_t cut;  // bytes taken off the end
    const char* message;
};

TEST(TxfFont, RefusesBrokenTables)
{
    const BadTable cases[] = {
        {"header only", [](TxfBuilder& b) { b.glyphs.clear(); }, 0, "holds no glyphs"},
        {"short header", [](TxfBuilder& b) { b.glyphs.clear(); }, 1, "shorter than its header"},
        {"last record cut", [](TxfBuilder&) {}, 1, "shorter than its glyph records"},
        {"one record missing", [](TxfBuilder&) {}, 40, "shorter than its glyph records"},
        {"codes past 65535", [](TxfBuilder& b) { b.glyphs[0].code = 65534; }, 0, "past 65535"},
        {"em size 0", [](TxfBuilder& b) { b.header.emSize = 0; }, 0, "em size"},
        {"em size NaN", [](TxfBuilder& b) { b.header.emSize = kNaN; }, 0, "em size"},
        {"range negative", [](TxfBuilder& b) { b.header.distanceRange = -8; }, 0, "distance range"},
        {"range infinite", [](TxfBuilder& b) { b.header.distanceRange = kInf; }, 0, "distance range"},
        {"line height infinite", [](TxfBuilder& b) { b.header.lineHeight = kInf; }, 0, "line height"},
        {"descender NaN", [](TxfBuilder& b) { b.header.descender = kNaN; }, 0, "descender"},
        {"last advance NaN", [](TxfBuilder& b) { b.glyphs[2].advance = kNaN; }, 0, "advance or quad"},
        {"quad infinite", [](TxfBuilder& b) { b.glyphs[1].y1 = -kInf; }, 0, "advance or quad"},
        {"s above 1", [](TxfBuilder& b) { b.glyphs[1].s1 = 1.5f; }, 0, "texture coordinates"},
        {"t below 0", [](TxfBuilder& b) { b.glyphs[2].t0 = -0.125f; }, 0, "texture coordinates"},
        {"t NaN", [](TxfBuilder& b) { b.glyphs[0].t1 = kNaN; }, 0, "texture coordinates"},
    };
    for (const BadTable& c : cases) {
        SCOPED_TRACE(c.what);
        TxfBuilder b;
        b.add(0.25f), b.add(0.5f), b.add(0.5f);
        c.change(b);
        std::vector<uint8_t> bytes = b.bytes();
        bytes.resize(bytes.size() - c.cut);
        const char* error = nullptr;
        EXPECT_EQ(nullptr, txf_font(bytes.data(), bytes.size(), &error));
        ASSERT_NE(nullptr, error);
        EXPECT_NE(std::string::npos, std::string(error).find(c.message)) << error;
    }
}

TEST(TxfFont, RefusesMissingAndMisalignedData)
{
    const char* error = nullptr;
    EXPECT_EQ(nullptr, txf_font(nullptr, 0, &error));
    EXPECT_STREQ("no font data", error);

    TxfBuilder b;
    b.add(0.25f);
    std::vector<uint8_t> bytes = b.bytes();
    std::vector<uint8_t> shifted(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
    EXPECT_EQ(nullptr, txf_font(shifted.data() + 1, bytes.size(), &error));
    EXPECT_NE(std::string::npos, std::string(error).find("aligned"));
}

TEST(TxfFont, AcceptsWholeTablesAndTrailingBytes)
{
    TxfBuilder b;
    b.first = 65534;
    b.add(0.5f), b.add(0.5f);  // codes 65534 and 65535
    std::vector<uint8_t> bytes = b.bytes();
    const char* error = "unset";
    EXPECT_EQ(static_cast<const void*>(bytes.data()),
              txf_font(bytes.data(), bytes.size(), &error));
    EXPECT_EQ(nullptr, error);
    bytes.resize(bytes.size() + 13);
    EXPECT_NE(nullptr, txf_font(bytes.data(), bytes.size(), nullptr));
}

TEST(TxfFont, GlyphLookupCoversConsecutiveCodesFromTheFirst)
{
    TxfBuilder b;
    b.first = 40;
    b.add(0.25f), b.add(0.5f), b.add(0.75f);
    // Codes of later records are not read: the table covers 40, 41, 42.
    b.glyphs[1].code = 7;
    std::vector<uint8_t> bytes = b.bytes();
    const TxfHeader* font = txf_font(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(nullptr, font);
    const struct {
        int code;
        float advance;  // 0: no glyph
    } cases[] = {{40, 0.25f}, {41, 0.5f}, {42, 0.75f}, {39, 0}, {43, 0}, {-1, 0}, {INT_MIN, 0},
                 {INT_MAX, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const TxfGlyph* g = txf_glyph(font, c.code);
        if (c.advance == 0) {
            EXPECT_EQ(nullptr, g);
        } else {
            ASSERT_NE(nullptr, g);
            EXPECT_EQ(c.advance, g->advance);
        }
    }
    EXPECT_EQ(nullptr, txf_glyph(nullptr, 40));
    EXPECT_EQ(0.0f, txf_kerning(font, txf_glyph(font, 40), txf_glyph(font, 41)));
}

//------------------------------------------------------------------------------
// Fonts for measuring and generation

// Font 0: codes 32..'z', space 0.25 em, 'A' 0.75, 'a' 0.625, the rest 0.5;
// line height 1.25, distance range 8 at em size 48.  Font 1: codes 'A'..'Z'
// (no space), advance 1, line height 2, range 4 at 32.
class TxfText : public ::testing::Test {
protected:
    std::vector<uint8_t> bytes0, bytes1;
    const TxfHeader* table[3] = {nullptr, nullptr, nullptr};
    const TxfHeader*& font0 = table[0];
    const TxfHeader*& font1 = table[1];
    TxfDrawState ds{};
    std::vector<float> out;

    void SetUp() override
    {
        TxfBuilder b0;
        for (int c = 32; c <= 'z'; ++c)
            b0.add(c == ' ' ? 0.25f : c == 'A' ? 0.75f : c == 'a' ? 0.625f : 0.5f);
        bytes0 = b0.bytes();
        TxfBuilder b1;
        b1.first = 'A';
        b1.header.lineHeight = 2.0f;
        b1.header.emSize = 32.0f;
        b1.header.distanceRange = 4.0f;
        for (int c = 'A'; c <= 'Z'; ++c)
            b1.add(1.0f);
        bytes1 = b1.bytes();
        font0 = txf_font(bytes0.data(), bytes0.size(), nullptr);
        font1 = txf_font(bytes1.data(), bytes1.size(), nullptr);
        ASSERT_TRUE(font0 && font1);
        ds.fontTable = table;
        ds.fontCount = 3;  // entry 2 is not loaded
    }

    // Begins font 0 at 16 pixels an em, pen at (100, 200).
    void begin()
    {
        ASSERT_EQ(1, txf_begin(&ds, 0, 16.0f, 100.0f, 200.0f));
    }

    // Generates text into out (room for every byte and a guard after it) and
    // checks that nothing beyond the glyphs drawn was written.
    int gen(const std::string& text)
    {
        const float guard = -12345.0f;
        out.assign(text.size() * 6 * TXF_VERTEX_FLOATS + 8, guard);
        int n = txf_genText(&ds, out.data() + 3, out.data(), TXF_VERTEX_FLOATS,
                            reinterpret_cast<const uint8_t*>(text.data()), unsigned(text.size()));
        size_t used = size_t(n) * (ds.triangles ? 6 : 4) * TXF_VERTEX_FLOATS;
        for (size_t i = used; i < out.size(); ++i)
            EXPECT_EQ(guard, out[i]) << "float " << i << " written beyond the glyphs drawn";
        out.resize(used);
        return n;
    }

    // Floats of vertex i.
    const float* vertex(size_t i) const { return &out[i * TXF_VERTEX_FLOATS]; }
};

float emWidth(const TxfHeader* font, const std::string& s)
{
    return txf_emWidth(font, reinterpret_cast<const uint8_t*>(s.data()), unsigned(s.size()));
}

TEST_F(TxfText, EmWidthSumsTheAdvancesOfTheFirstLine)
{
    const struct {
        std::string text;
        float em;
    } cases[] = {
        {"", 0},
        {"Aa", 1.375f},             // the GUI's average character width is half of it
        {"Aa b", 1.375f + 0.25f + 0.5f},
        {"Aa\nAAAA", 1.375f},       // later lines do not count
        {"\nAA", 0},
        {"\x13" "AA", 0.75f},       // colour 'A', then one 'A'
        {"\x12" "AA", 0.75f},       // font 'A' does not change the font measured
        {"A\x13", 0.75f},           // a selector without its argument
        {"A\x13\nA", 1.5f},         // colour 10 is no newline
        {"A\x01\t\x7f\xc8{", 0.75f},  // control bytes and codes without a glyph
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(c.em, emWidth(font0, c.text));
    }
    EXPECT_EQ(0.0f, emWidth(nullptr, "Aa"));
}

TEST_F(TxfText, EmSizeTakesTheWidestLineAndCountsLinesWithText)
{
    const struct {
        std::string text;
        float width;
        int lines;
    } cases[] = {
        {"", 0, 0},
        {"ab", 1.125f, 1},
        {"ab\ncd", 1.125f, 2},
        {"ab\n", 1.125f, 1},   // a last newline starts no line
        {"\n", 0, 1},
        {"\n\nb", 0.5f, 3},
        {"a\nAAA\nb", 2.25f, 3},
        {"a\x13\nb", 1.125f, 1},  // colour 10
        {"a\n\x13", 0.625f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        float size[2] = {-1, -1};
        txf_emSize(font0, reinterpret_cast<const uint8_t*>(c.text.data()), unsigned(c.text.size()),
                   size);
        EXPECT_FLOAT_EQ(c.width, size[0]);
        EXPECT_FLOAT_EQ(c.lines * 1.25f, size[1]);
    }
}

TEST_F(TxfText, BeginSetsUpTheRunAndRefusesFontsNotLoaded)
{
    ds.penX = -1;
    begin();
    EXPECT_EQ(font0, ds.font);
    EXPECT_EQ(txf_controlChar, ds.controlChar);
    EXPECT_EQ(nullptr, ds.prevGlyph);
    EXPECT_FLOAT_EQ(8.0f / 48.0f, ds.distanceScale);
    EXPECT_EQ(16.0f, ds.size);
    EXPECT_EQ(20.0f, ds.lineSpacing);
    EXPECT_EQ(100.0f, ds.penX);
    EXPECT_EQ(100.0f, ds.widestX);
    EXPECT_EQ(100.0f, ds.leftMargin);
    EXPECT_EQ(200.0f, ds.penY);
    EXPECT_EQ(90000.0f, ds.reserved);
    EXPECT_EQ(0.0f, ds.colour);
    EXPECT_NE(0u, ds.triangles);

    txf_setFontSize(&ds, 8.0f);
    EXPECT_EQ(8.0f, ds.size);
    EXPECT_EQ(10.0f, ds.lineSpacing);

    for (int index : {-1, 2, 3, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(0, txf_begin(&ds, index, 16.0f, 0.0f, 0.0f));
        EXPECT_EQ(nullptr, ds.font);
        EXPECT_EQ(0, gen("A\x12\x01" "B"));
        EXPECT_EQ(0.0f, ds.penX);
    }
    ds.fontTable = nullptr;
    EXPECT_EQ(0, txf_begin(&ds, 0, 16.0f, 0.0f, 0.0f));
}

TEST_F(TxfText, GlyphVerticesInTriangleAndQuadMode)
{
    // 'A' at (100, 200), 16 px an em: quad x 0.0625..0.5, y -0.125..0.75,
    // texture s 0.25..0.375, t 0.5..0.625 (written as 1 - t).
    const float left = 101, right = 108, bottom = 198, top = 212;
    const float s0 = 0.25f, s1 = 0.375f, vBottom = 0.5f, vTop = 0.375f;
    const float range = 8.0f / 48.0f * 16.0f;
    struct Corner {
        float x, y, s, v;
    };
    const Corner lb{left, bottom, s0, vBottom}, rb{right, bottom, s1, vBottom},
        rt{right, top, s1, vTop}, lt{left, top, s0, vTop};
    const struct {
        uint32_t triangles;
        std::vector<Corner> corners;
    } modes[] = {{1, {lb, rb, rt, rt, lt, lb}}, {0, {lb, rb, rt, lt}}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.triangles);
        begin();
        ds.triangles = m.triangles;
        ds.colour = 33;
        ASSERT_EQ(1, gen("A"));
        ASSERT_EQ(m.corners.size() * TXF_VERTEX_FLOATS, out.size());
        for (size_t i = 0; i < m.corners.size(); ++i) {
            SCOPED_TRACE(i);
            const float* v = vertex(i);
            EXPECT_FLOAT_EQ(m.corners[i].x, v[0]);
            EXPECT_FLOAT_EQ(m.corners[i].y, v[1]);
            EXPECT_EQ(0.0f, v[2]);
            EXPECT_FLOAT_EQ(m.corners[i].s, v[3]);
            EXPECT_FLOAT_EQ(m.corners[i].v, v[4]);
            EXPECT_FLOAT_EQ(range, v[5]);
            EXPECT_EQ(33.0f, v[6]);
        }
        EXPECT_EQ(112.0f, ds.penX);
        EXPECT_EQ(112.0f, ds.widestX);
    }
}

TEST_F(TxfText, SeparateStreamsMoveByTheStride)
{
    begin();
    std::vector<float> xyz(2 * 6 * 5, -1), uv(2 * 6 * 5, -1);
    const uint8_t text[] = {'A', 'b'};
    ASSERT_EQ(2, txf_genText(&ds, uv.data(), xyz.data(), 5, text, 2));
    for (int v = 0; v < 12; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(0.0f, xyz[v * 5 + 2]);
        EXPECT_EQ(-1.0f, xyz[v * 5 + 3]);  // xyz writes 3 of each 5
        EXPECT_EQ(0.0f, uv[v * 5 + 3]);    // uv writes 4: the colour last
        EXPECT_EQ(-1.0f, uv[v * 5 + 4]);
    }
    EXPECT_FLOAT_EQ(112.0f + 1.0f, xyz[6 * 5]);  // 'b' starts at the pen after 'A'
}

TEST_F(TxfText, SpacesAdvanceWithoutDrawing)
{
    for (uint32_t triangles : {1u, 0u}) {
        SCOPED_TRACE(triangles);
        begin();
        ds.triangles = triangles;
        EXPECT_EQ(3, gen("A b c"));
        EXPECT_EQ(3u * (triangles ? 6 : 4) * TXF_VERTEX_FLOATS, out.size());
        EXPECT_FLOAT_EQ(100.0f + 16.0f * (0.75f + 0.25f + 0.5f + 0.25f + 0.5f), ds.penX);
    }
    // A font without a space glyph gives spaces no width.
    ASSERT_EQ(1, txf_begin(&ds, 1, 16.0f, 0.0f, 0.0f));
    EXPECT_EQ(2, gen("A B"));
    EXPECT_EQ(32.0f, ds.penX);
}

TEST_F(TxfText, ControlBytes)
{
    begin();
    // Colour 10 does not break the line; the newline after it does.
    EXPECT_EQ(4, gen("A\x13\nA\nAA"));
    EXPECT_EQ(0.0f, vertex(0)[6]);
    EXPECT_EQ(10.0f, vertex(6)[6]);
    EXPECT_EQ(200.0f - 2.0f, vertex(6)[1]);   // still on the first baseline
    EXPECT_EQ(100.0f + 12.0f + 1.0f, vertex(6)[0]);
    EXPECT_EQ(180.0f - 2.0f, vertex(12)[1]);  // one line spacing lower
    EXPECT_EQ(101.0f, vertex(12)[0]);         // from the left margin
    EXPECT_EQ(124.0f, ds.widestX);            // the first line, two 'A's
    EXPECT_EQ(124.0f, ds.penX);

    // Font selection: 1 is loaded, 2 is not and 7 lies outside the table;
    // a refused selection keeps the font and swallows its argument.
    begin();
    EXPECT_EQ(3, gen("\x12\x01" "A\x12\x02" "A\x12\x07" "A"));
    EXPECT_EQ(font1, ds.font);
    EXPECT_FLOAT_EQ(100.0f + 3 * 16.0f, ds.penX);  // font 1's advance of 1 em each
    EXPECT_EQ(20.0f, ds.lineSpacing);           // the line spacing stays

    // A selector at the very end is skipped alone; other control bytes are
    // skipped.
    for (const char* tail : {"\x12", "\x13", "\x01", "\x1f"}) {
        SCOPED_TRACE(int(tail[0]));
        begin();
        EXPECT_EQ(1, gen(std::string("A") + tail));
        EXPECT_EQ(font0, ds.font);
        EXPECT_EQ(0.0f, ds.colour);
        EXPECT_EQ(112.0f, ds.penX);
    }
}

TEST_F(TxfText, PreviousGlyphIsClearedByNewlineTabAndMissingGlyphs)
{
    const struct {
        std::string text;
        bool cleared;
    } cases[] = {{"A", false}, {"A ", false}, {"A\x13\x01", false}, {"A\n", true},
                 {"A\t", true}, {"A{", true}, {"A\xff", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        begin();
        gen(c.text);
        if (c.cleared)
            EXPECT_EQ(nullptr, ds.prevGlyph);
        else
            EXPECT_EQ(txf_glyph(font0, 'A'), ds.prevGlyph);
    }
}

TEST_F(TxfText, TabsMoveToTheNextStopFromTheLeftMargin)
{
    // Tab width: 4 space advances = 1 em = 16 px.
    const struct {
        float offset;  // pen x - left margin before the tab
        float after;
    } cases[] = {{0, 16}, {5, 16}, {15.5f, 16}, {16, 32}, {40, 48}, {-3, 0}, {-16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        begin();
        ds.penX = 100.0f + c.offset;
        gen("\t");
        EXPECT_FLOAT_EQ(100.0f + c.after, ds.penX);
    }
    // No space glyph, or a space without width: tabs do not move the pen.
    ASSERT_EQ(1, txf_begin(&ds, 1, 16.0f, 3.0f, 0.0f));
    gen("\tA\t");
    EXPECT_EQ(19.0f, ds.penX);
    TxfBuilder b;
    b.add(0.0f), b.add(0.5f);
    std::vector<uint8_t> bytes = b.bytes();
    table[2] = txf_font(bytes.data(), bytes.size(), nullptr);
    ASSERT_EQ(1, txf_begin(&ds, 2, 16.0f, 3.0f, 0.0f));
    gen("\t!\t");
    EXPECT_EQ(11.0f, ds.penX);
}

// A handler that doubles the size at byte 1 and ends the text at byte 2.
const uint8_t* sizeOrStop(TxfDrawState* ds, const uint8_t* p, const uint8_t* end)
{
    if (*p == 2)
        return nullptr;
    if (*p == 1) {
        txf_setFontSize(ds, ds->size * 2);
        return p + 1;
    }
    return txf_controlChar(ds, p, end);
}

TEST_F(TxfText, ReplacedHandlerChangesSizeAndEndsText)
{
    begin();
    ds.controlChar = sizeOrStop;
    EXPECT_EQ(2, gen("A\x01" "A\x02" "A"));
    // The second glyph is drawn at 32 px an em with the scale of the begin.
    EXPECT_FLOAT_EQ(112.0f + 2.0f, vertex(6)[0]);
    EXPECT_FLOAT_EQ(8.0f / 48.0f * 32.0f, vertex(6)[5]);
    EXPECT_FLOAT_EQ(8.0f / 48.0f, ds.distanceScale);
    EXPECT_FLOAT_EQ(112.0f + 24.0f, ds.penX);
    EXPECT_FLOAT_EQ(112.0f + 24.0f, ds.widestX);
}

TEST_F(TxfText, GlyphRoomLimitsWhatIsWrittenNotTheLayout)
{
    begin();
    ds.glyphRoom = 2;
    EXPECT_EQ(2, gen("AAA"));  // gen checks that nothing past two glyphs was written
    EXPECT_EQ(0u, ds.glyphRoom);
    EXPECT_EQ(136.0f, ds.penX);
    EXPECT_EQ(0, gen("\nA"));
    EXPECT_EQ(180.0f, ds.penY);
}

}  // namespace

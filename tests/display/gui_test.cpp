// GUI layouts without a window: the two passes of the layout interpreter
// (measures, placement, the pause screen's band and the browser's widgets),
// what it refuses and where it stops, the list rows, and the point-lookup
// tree against a plain scan of the areas.
//
// Most cases use a font built in memory whose numbers are easy to follow:
// em size 48, line height 1.25 em, descender -0.25 em, every glyph 0.5 em
// wide and the space 0.25 em.  At size 20 the label "ab" measures 20 x 25
// and the button "ab" 44 x 40.

#include "display/gui.h"

#include "data/stringtable.h"
#include "display/gpu.h"
#include "tests/display/package_fonts.h"
#include "tests/display/pak_files.h"
#include "tests/display/txf_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int Q = GPU_QUAD_FLOATS;

// A table of codes 32..126: advance 0.25 em for the space, else the
// given advance.
std::vector<uint8_t> fontBytes(float advance)
{
    TxfBuilder b;
    for (int c = 32; c < 127; ++c)
        b.add(c == ' ' ? 0.25f : advance);
    return b.bytes();
}

struct TestFonts {
    std::vector<uint8_t> narrow = fontBytes(0.5f), wide = fontBytes(1.0f);
    const TxfHeader* table[3] = {txf_font(narrow.data(), narrow.size(), nullptr),
                                 txf_font(wide.data(), wide.size(), nullptr), nullptr};
};

struct Box {
    float x1, y1, x2, y2;
    bool operator==(const Box& o) const
    {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2;
    }
};

std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << "(" << b.x1 << ", " << b.y1 << ", " << b.x2 << ", " << b.y2 << ")";
}

Box boxOf(const GuiArea& a)
{
    return Box{float(a.x1), float(a.y1), float(a.x2), float(a.y2)};
}

Box cornersOf(const GuiRect& r)
{
    return Box{float(r.x), float(r.y), float(r.w), float(r.h)};
}

// One layout run over a view, with room for a number of quads; unused
// room holds a marker that must stay.
struct LayoutRun {
    static constexpr float MARK = -12345.0f;

    LayoutRun(const TxfHeader* const* fonts, int fontCount, int quads = 100)
        : out(size_t(quads) * Q + 1, MARK)
    {
        gpu.guiTexW = gpu.guiTexH = 256.0f;
        ds.fontTable = fonts;
        ds.fontCount = fontCount;
    }

    // data: the program's items; the ending null is added here.
    void run(const uint8_t* program, std::vector<const void*> data, int w, int h,
             const GuiRect* rect = nullptr)
    {
        data.push_back(nullptr);
        const GuiView view{&gpu, w, h};
        float* room = out.data() + out.size() - 1;
        float* end = gui_layout(out.data(), room, &view, rect, &ds, program, data.data(), &error);
        floats = size_t(end - out.data());
        EXPECT_EQ(out.back(), MARK) << "written past the room given";
    }
    void run(const std::vector<uint8_t>& program, std::vector<const void*> data, int w, int h)
    {
        run(program.data(), std::move(data), w, h);
    }

    size_t quads() const { return floats / Q; }
    // Quad i's corners: its first and third vertices.
    Box quad(size_t i) const
    {
        const float* v = &out[i * Q];
        return Box{v[0], v[1], v[14], v[15]};
    }
    float p(size_t i) const { return out[i * Q + 5]; }
    float q(size_t i) const { return out[i * Q + 6]; }
    float u(size_t i) const { return out[i * Q + 3]; }

    GpuState gpu{};
    TxfDrawState ds{};
    std::vector<float> out;
    size_t floats = 0;
    const char* error = "not run";
};

std::string why(const char* error)
{
    return error ? error : "(none)";
}

//----------------------------------------------------------------------------
// The pause screen

TEST(GuiPause, DimsTheViewAndCentresThePausedLabelAtTheTopOfItsBand)
{
    TestFonts fonts;
    const char* text = "\x13\x0a" "Paused";
    struct View {
        int w, h;
    };
    // 960x600: margins of 252, a band 96 high.
    for (View v : {View{960, 600}, View{640, 400}, View{320, 200}, View{1600, 1000}, View{1280, 800}}) {
        SCOPED_TRACE(std::to_string(v.w) + "x" + std::to_string(v.h));
        LayoutRun r(fonts.table, 3);
        r.run(pauseGui, {text}, v.w, v.h);
        ASSERT_EQ(r.error, nullptr) << r.error;
        ASSERT_EQ(r.quads(), 7u);    // the backdrop and six letters

        EXPECT_EQ(r.quad(0), (Box{0, 0, float(v.w), float(v.h)}));
        EXPECT_EQ(r.p(0), 0);
        EXPECT_EQ(r.u(0), 128.5f / 256);

        const int margin = v.h * 42 / 100;
        const float bandTop = float(v.h - margin);
        const float size = 38.0f * float(v.h) / 480.0f;
        const int labelW = int(3.0f * size), labelH = int(1.25f * size);
        const float labelX = float(v.w / 2 - labelW / 2), labelY = bandTop - float(labelH);
        const float baseline = labelY + 0.25f * size;
        const Box first = r.quad(1);
        EXPECT_FLOAT_EQ(first.x1, labelX + 0.0625f * size);
        EXPECT_FLOAT_EQ(first.y1, baseline - 0.125f * size);
        for (size_t g = 1; g < 7; ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(r.q(g), 10);  // the colour code before the word
            EXPECT_FLOAT_EQ(r.p(g), 8.0f / 48.0f * size);
            EXPECT_GE(r.quad(g).y1, float(margin));
            EXPECT_LE(r.quad(g).y2, bandTop);
        }
        // The label's box is centred: as far from the left as its right
        // edge from the right.
        EXPECT_LE(std::abs((labelX + float(labelW)) - (float(v.w) - labelX)), 1.0f);
    }
}

TEST(GuiPause, BuildsIntoTheFirstDrawListWithThePackageFonts)
{
    PakFiles pak(QEL_RENDER_PAK);
    ASSERT_EQ(pak.error(), nullptr);
    PackageFonts fonts(pak);
    ASSERT_EQ(fonts.error(), "");
    GpuState gpu;
    gpu_initHeadless(&gpu);
    // The event loop's text, without an ending NUL.
    const char text[8] = {19, 10, 'P', 'a', 'u', 's', 'e', 'd'};
    ASSERT_TRUE(gui_buildPause(&gpu, 960, 600, fonts.table(), PackageFonts::COUNT, text, 8));
    ASSERT_EQ(gpu.lists[0].used, 7 * Q);
    const float* list = gpu.memBuffers[gpu.lists[0].buffer];
    // A glyph's quad reaches half the field's range past its ink.
    const float size = 38.0f * 600 / 480;
    const float pad = 0.5f * fonts[0]->distanceRange / fonts[0]->emSize * size;
    float left = 1e9f, right = -1e9f;
    for (int g = 1; g < 7; ++g) {
        const float* v = list + g * Q;
        EXPECT_EQ(v[6], 10);
        EXPECT_GE(v[1], 252.0f - pad);      // bottom in the band
        EXPECT_LE(v[15], 348.0f + pad);     // top in the band
        left = std::min(left, v[0]);
        right = std::max(right, v[14]);
    }
    // The letters' ink is centred within a few pixels of side bearing.
    EXPECT_NEAR((left + right) / 2, 480.0f, 4.0f);
    EXPECT_GT(right - left, 100.0f);

    // Without fonts the view is dimmed all the same.
    ASSERT_TRUE(gui_buildPause(&gpu, 960, 600, nullptr, 0, text, 8));
    EXPECT_EQ(gpu.lists[0].used, Q);
    gpu_free(&gpu);
}

//----------------------------------------------------------------------------
// Measures: a nested box placed at the top of a 200x400 view reports its
// measured size through opcode 34.

TEST(GuiLayout, BoxesMeasureTheirWidgets)
{
    TestFonts fonts;
    struct Case {
        const char* what;
        std::vector<uint8_t> program;
        const char* items;  // in program order: c the corners record, t the text
        const char* text;
        Box corners;
    };
    const Case cases[] = {
        // Heights add up with the spacing between two widgets (10), widths
        // take the largest.
        {"column: label, spacing, button", {2, 26, 20, 2, 34, 10, 5, 32, 31, 5, 5, 0}, "ctt", "ab",
         {78, 325, 122, 400}},
        {"column: no spacing before the first widget", {2, 26, 20, 2, 34, 10, 5, 32, 5, 5, 0}, "ct",
         "ab", {90, 375, 110, 400}},
        {"row: widths add up, heights take the largest", {2, 26, 20, 3, 34, 10, 5, 32, 31, 5, 5, 0},
         "ctt", "ab", {63, 360, 137, 400}},
        // A fixed height of 10% (40) counts for the label (25), the button
        // (40) counts its own.
        {"column: a fixed height larger than a widget's", {2, 26, 20, 2, 34, 12, 10, 32, 31, 5, 5, 0},
         "ctt", "ab", {78, 320, 122, 400}},
        {"column: a gap of 10% of the root's height", {2, 26, 20, 2, 34, 32, 24, 10, 32, 5, 5, 0},
         "ctt", "ab", {90, 310, 110, 400}},
        // A nested box's size is not added to its parent's.
        {"column: a nested row does not count", {2, 26, 20, 2, 34, 3, 32, 5, 32, 5, 5, 0}, "ctt",
         "ab", {90, 375, 110, 400}},
        // A button is 1.2 sizes wider than its text and 1.6 times higher.
        {"button of three em", {2, 26, 20, 31, 34, 5, 0}, "tc", "abcdef", {58, 360, 142, 400}},
        // 32 average characters (half the width of "Aa": 10) by 9 lines of
        // 25: wider than the view, centred all the same.
        {"list area", {2, 26, 20, 33, 32, 9, 34, 5, 0}, "c", "", {-60, 175, 260, 400}},
        // The size in pixels per em follows the view: 40 x 400 / 480.
        {"size from the view height", {2, 27, 40, 32, 34, 5, 0}, "tc", "ab", {84, 359, 117, 400}},
        {"a label in font 1", {2, 26, 20, 25, 1, 32, 34, 5, 0}, "tc", "ab", {80, 375, 120, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutRun r(fonts.table, 3);
        GuiRect corners{};
        std::vector<const void*> items;
        for (const char* k = c.items; *k; ++k)
            items.push_back(*k == 'c' ? static_cast<const void*>(&corners) : c.text);
        r.run(c.program, items, 200, 400);
        ASSERT_EQ(r.error, nullptr) << r.error;
        EXPECT_EQ(cornersOf(corners), c.corners);
    }
}

//----------------------------------------------------------------------------
// Placement: labels "ab" (20 x 25) and a button "ab" (44 x 40) in a 200x400
// view, reported as areas.

TEST(GuiLayout, PlacesWidgetsByStackingAlignmentAndMargins)
{
    TestFonts fonts;
    // Every case starts with a root column at size 20 and the area list.
    const std::vector<uint8_t> start = {2, 26, 20, 30, 7};
    struct Case {
        const char* what;
        std::vector<uint8_t> body;  // 'L' a label and its area, 'B' a button and its area
        std::vector<Box> areas;
    };
    const Case cases[] = {
        {"downward from the top, centred, spacing 5% of the height",
         {9, 5, 'L', 'L'}, {{90, 375, 110, 400}, {90, 330, 110, 355}}},
        {"upward from the bottom", {9, 5, 15, 'L', 'L'}, {{90, 0, 110, 25}, {90, 45, 110, 70}}},
        {"left, then right", {17, 'L', 18, 'L'}, {{0, 375, 20, 400}, {180, 350, 200, 375}}},
        {"a gap moves the next widget down by 10% of the root's height",
         {'L', 24, 10, 'L'}, {{90, 375, 110, 400}, {90, 310, 110, 335}}},
        {"margins of 10% and 20%", {6, 10, 20, 'L'}, {{90, 335, 110, 360}}},
        // The margin takes the pen back to the start, here the bottom.
        {"a margin after stacking from the bottom", {15, 'L', 7, 10, 'L'},
         {{90, 0, 110, 25}, {90, 40, 110, 65}}},
        // Opcode 4 keeps the pen where the margins would have rewound it.
        {"a marked column's pen survives its margins", {4, 1, 7, 10, 'L'}, {{90, 375, 110, 400}}},
        {"a fixed width larger than the widget's", {11, 50, 'L'}, {{50, 375, 150, 400}}},
        {"a fixed width in tenths of the size", {13, 50, 'L'}, {{50, 375, 150, 400}}},
        {"a fixed width smaller than the widget's", {11, 5, 'L'}, {{90, 375, 110, 400}}},
        // A row of two labels (40 x 25) at the top of the root, filled from
        // its left or its right.
        {"a row from the left", {3, 'L', 'L', 5}, {{80, 375, 100, 400}, {100, 375, 120, 400}}},
        {"a row from the right", {3, 16, 'L', 'L', 5}, {{100, 375, 120, 400}, {80, 375, 100, 400}}},
        // A row of a label and a button is 40 high: the label centred, at
        // its top or at its bottom.
        {"a label centred in a row", {3, 'L', 'B', 5}, {{68, 368, 88, 393}, {88, 360, 132, 400}}},
        {"a label at a row's top", {3, 19, 'L', 'B', 5}, {{68, 375, 88, 400}, {88, 360, 132, 400}}},
        {"a label at a row's bottom", {3, 20, 'L', 'B', 5}, {{68, 360, 88, 385}, {88, 360, 132, 400}}},
        {"centring again after aligning", {3, 20, 22, 'L', 'B', 5},
         {{68, 368, 88, 393}, {88, 360, 132, 400}}},
        {"every flag cleared", {18, 23, 'L'}, {{90, 375, 110, 400}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> program = start;
        std::vector<const void*> items;
        GuiArea areas[4] = {};
        GuiAreaList list{areas, 4, 0};
        items.push_back(&list);
        for (uint8_t b : c.body) {
            if (b == 'L' || b == 'B') {
                program.push_back(b == 'L' ? GUI_LABEL : GUI_BUTTON);
                program.push_back(GUI_AREA);
                items.push_back("ab");
            } else {
                program.push_back(b);
            }
        }
        program.insert(program.end(), {GUI_CLOSE, GUI_END});
        LayoutRun r(fonts.table, 3);
        r.run(program, items, 200, 400);
        ASSERT_EQ(r.error, nullptr) << r.error;
        ASSERT_EQ(list.count, c.areas.size());
        for (size_t i = 0; i < c.areas.size(); ++i) {
            EXPECT_EQ(boxOf(areas[i]), c.areas[i]) << "area " << i;
            EXPECT_EQ(areas[i].id, 7 + i);
        }
    }
}

// The browser at 960x600 with the in-memory font as fonts 0 and 1: the
// panel inside margins of 10% and 16%, the title row at its top, the list
// area below it and the three buttons along its bottom.
TEST(GuiLayout, BrowserLayoutPlacesTitleListAndButtons)
{
    TestFonts fonts;
    const TxfHeader* both[3] = {fonts.table[0], fonts.table[0], nullptr};
    LayoutRun r(both, 3);
    GuiArea areas[4] = {};
    GuiAreaList list{areas, 4, 0};
    r.run(browserGui, {&list, "qel | ", "Game Modules", "Play", "Quit", "Cancel"}, 960, 600);
    ASSERT_EQ(r.error, nullptr) << r.error;

    // The backdrop, the panel (after the margins, before the title's 6%).
    EXPECT_EQ(r.quad(0), (Box{0, 0, 960, 600}));
    EXPECT_EQ(r.quad(1), (Box{153, 60, 807, 540}));
    EXPECT_EQ(r.u(1), 17.5f / 256);

    // Title at size 47.5: "qel | " 118 wide, "Game Modules" 273, both 59
    // high, centred at the top of the panel's inner box (512); its first
    // letter at x 285.
    const Box q = r.quad(2);
    EXPECT_FLOAT_EQ(q.x1, 285 + 0.0625f * 47.5f);
    EXPECT_FLOAT_EQ(q.y1, 453 + 0.25f * 47.5f - 0.125f * 47.5f);
    EXPECT_EQ(r.q(2), 9);

    // The list (400 x 281 at size 25) one spacing (28) below the title;
    // the buttons (each the fixed 137) from the bottom, 65 apart.
    ASSERT_EQ(list.count, 4);
    const Box expected[4] = {
        {280, 144, 680, 425}, {210, 88, 347, 143}, {412, 88, 549, 143}, {614, 88, 751, 143}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxOf(areas[i]), expected[i]) << "area " << i;
        EXPECT_EQ(areas[i].id, uint32_t(i));
    }

    // Each button's quad carries -1 - its area id; its text follows, a
    // shadow in colour 128 and then the letters in colour 9, centred:
    // "Play" is 55 wide without its margin, so it starts 41 in.
    std::vector<size_t> buttons;
    for (size_t i = 0; i < r.quads(); ++i)
        if (r.p(i) < 0)
            buttons.push_back(i);
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(r.quad(buttons[b]), expected[b + 1]);
        EXPECT_EQ(r.p(buttons[b]), -2.0f - float(b));
        EXPECT_EQ(r.q(buttons[b] + 1), 128);
    }
    const size_t play = buttons[0];
    const float penY = 88 + 27 - 0.3f * 27.5f * 1.25f;
    EXPECT_FLOAT_EQ(r.quad(play + 1).x1, 253 + 0.0625f * 27.5f);   // the shadow
    EXPECT_FLOAT_EQ(r.quad(play + 1).y1, penY - 2 - 0.125f * 27.5f);
    EXPECT_FLOAT_EQ(r.quad(play + 5).x1, 251 + 0.0625f * 27.5f);   // the letters
    EXPECT_EQ(r.q(play + 5), 9);
    EXPECT_EQ(r.quads(), buttons[2] + 1 + 2 * 6);
}

TEST(GuiLayout, BrowserFitsItsWorkRegionWithThePackageFonts)
{
    PakFiles pak(QEL_RENDER_PAK);
    ASSERT_EQ(pak.error(), nullptr);
    PackageFonts fonts(pak);
    ASSERT_EQ(fonts.error(), "");
    for (int scale = 1; scale <= 6; ++scale) {
        SCOPED_TRACE(scale);
        LayoutRun r(fonts.table(), PackageFonts::COUNT, 100);    // the browser's layout region
        GuiArea areas[4] = {};
        GuiAreaList list{areas, 4, 0};
        r.run(browserGui, {&list, "qel | ", "Game Modules", "Play", "Quit", "Cancel"}, 320 * scale,
              200 * scale);
        ASSERT_EQ(r.error, nullptr) << r.error;
        ASSERT_EQ(list.count, 4);
        // Inside the panel, the buttons below the list and side by side.
        for (const GuiArea& a : areas) {
            EXPECT_GE(a.x1, 320 * scale * 16 / 100);
            EXPECT_LE(a.x2, 320 * scale - 320 * scale * 16 / 100);
            EXPECT_GE(a.y1, 200 * scale / 10);
        }
        EXPECT_GT(areas[0].y1, areas[1].y2);
        EXPECT_LE(areas[1].x2, areas[2].x1);
        EXPECT_LE(areas[2].x2, areas[3].x1);
    }
}

//----------------------------------------------------------------------------
// What a layout refuses, and where it stops

TEST(GuiLayout, RefusesBrokenProgramsAndStopsAtItsLimits)
{
    TestFonts fonts;
    auto repeat = [](std::vector<uint8_t> head, size_t n, uint8_t op, std::vector<uint8_t> tail) {
        head.insert(head.end(), n, op);
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> program;
        int texts;              // data items after the area list
        int quadRoom;
        const char* error;      // a part of the message, or null
        size_t quads;
        int areas;
        bool fonts = true;
    };
    const Case cases[] = {
        {"six boxes deep", repeat(repeat({}, 6, 2, {29, 1}), 6, 5, {0}), 0, 10, nullptr, 1, 0},
        {"seven boxes deep", repeat(repeat({}, 7, 2, {29, 1}), 7, 5, {0}), 0, 10, "nested", 0, 0},
        {"24 boxes and widgets", repeat({2}, 23, 32, {5, 0}), 23, 100, nullptr, 92, 0},
        {"25 boxes and widgets", repeat({2}, 24, 32, {5, 0}), 24, 100, "more boxes", 0, 0},
        {"a label before any box", {32, 2, 5, 0}, 1, 10, "before the first box", 0, 0},
        {"a margin before any box", {7, 10, 2, 29, 1, 5, 0}, 0, 10, "before the first box", 0, 0},
        {"more texts taken than given", {2, 32, 32, 5, 0}, 1, 10, "data items", 0, 0},
        // Clamps: what fits is drawn.
        {"more quads than room", {2, 29, 1, 29, 2, 29, 3, 5, 0}, 0, 2, "output is full", 2, 0},
        {"text cut at the room's end", {2, 29, 1, 32, 5, 0}, 1, 3, "output is full", 3, 0},
        {"more areas than the list holds", {2, 30, 0, 32, 35, 32, 35, 32, 35, 5, 0}, 3, 20,
         "area list is full", 12, 2},
        {"an area before anything is placed", {30, 0, 35, 2, 5, 0}, 0, 10, nullptr, 0, 0},
        {"a font that is not loaded is ignored", {2, 25, 2, 25, 9, 32, 5, 0}, 1, 10, nullptr, 4, 0},
        {"no fonts at all: boxes only", {2, 29, 1, 32, 31, 5, 0}, 2, 10, nullptr, 2, 0, false},
        {"codes from 36 end the program", {2, 29, 1, 36, 29, 2, 5, 0}, 0, 10, nullptr, 1, 0},
        {"closing the root ends it", {2, 5, 29, 1, 0}, 0, 10, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutRun r(c.fonts ? fonts.table : nullptr, c.fonts ? 3 : 0, c.quadRoom);
        GuiArea areas[2] = {};
        GuiAreaList list{areas, 2, 0};
        std::vector<const void*> items;
        if (std::find(c.program.begin(), c.program.end(), GUI_AREAS) != c.program.end())
            items.push_back(&list);
        for (int i = 0; i < c.texts; ++i)
            items.push_back("abcd");
        r.run(c.program, items, 200, 400);
        if (c.error)
            EXPECT_NE(why(r.error).find(c.error), std::string::npos) << why(r.error);
        else
            EXPECT_EQ(r.error, nullptr) << r.error;
        EXPECT_EQ(r.quads(), c.quads);
        EXPECT_EQ(r.floats % Q, 0u);
        EXPECT_EQ(int(list.count), c.areas);
    }
}

TEST(GuiLayout, MarginsPastHalfLeaveAnEmptyBoxInTheMiddle)
{
    TestFonts fonts;
    LayoutRun r(fonts.table, 3);
    const std::vector<uint8_t> program = {2, 7, 80, 8, 255, 29, 1, 6, 100, 100, 29, 2, 5, 0};
    r.run(program, {}, 200, 400);
    ASSERT_EQ(r.error, nullptr) << r.error;
    ASSERT_EQ(r.quads(), 2u);
    EXPECT_EQ(r.quad(0), (Box{100, 200, 100, 200}));
    EXPECT_EQ(r.quad(1), (Box{100, 200, 100, 200}));
}

TEST(GuiLayout, ExtremeOperandsSaturateInsteadOfWrapping)
{
    TestFonts fonts;
    // A 255-pixel size and a huge fixed width in a view of 30000 pixels:
    // the widget's width stays at the 16-bit maximum.
    LayoutRun r(fonts.table, 3);
    GuiArea areas[1] = {};
    GuiAreaList list{areas, 1, 0};
    const std::vector<uint8_t> program = {2, 26, 255, 30, 0, 11, 255, 32, 35, 5, 0};
    r.run(program, {&list, "abcdefghijklmnopqrstuvwxyz"}, 30000, 30000);
    ASSERT_EQ(r.error, nullptr) << r.error;
    ASSERT_EQ(list.count, 1);
    // 32767 wide, placed centred at 15000 - 16383: its area starts at the
    // view's edge.
    EXPECT_EQ(areas[0].x1, 0);
    EXPECT_EQ(areas[0].x2, 31384);
}

//----------------------------------------------------------------------------
// Text and fills

TEST(GuiEmit, TextAndColourFills)
{
    TestFonts fonts;
    GpuState gpu{};
    gpu.guiTexW = 256;
    gpu.guiTexH = 128;
    float out[3 * Q + 1];
    out[3 * Q] = LayoutRun::MARK;
    const float rect[4] = {10, 20, 30, 40};
    float* end = gui_emitQuadCi(&gpu, out, rect, 44);
    ASSERT_EQ(end, out + Q);
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(out[v * 7 + 3], 44.5f / 256);
        EXPECT_EQ(out[v * 7 + 4], 0.5f / 128);
        EXPECT_EQ(out[v * 7 + 5], 0);
        EXPECT_EQ(out[v * 7 + 6], 0);
    }
    EXPECT_EQ(out[14], 40);     // x + w
    EXPECT_EQ(out[15], 60);     // y + h

    TxfDrawState ds{};
    ds.fontTable = fonts.table;
    ds.fontCount = 3;
    ASSERT_TRUE(txf_begin(&ds, 0, 20, 5, 7));
    ds.glyphRoom = 2;
    end = gui_emitText(&ds, out + Q, "a b c", 5);
    EXPECT_EQ(end, out + 3 * Q);    // two glyphs written, the third laid out only
    EXPECT_EQ(out[3 * Q], LayoutRun::MARK);
    EXPECT_FLOAT_EQ(ds.penX, 5 + 3 * 10 + 2 * 5);
}

//----------------------------------------------------------------------------
// List rows

TEST(GuiList, RowsRunDownInColumnsWithTheSelectedRowInItsColours)
{
    TestFonts fonts;
    StringTable rows;
    sst_init(&rows, 4, 16);
    ASSERT_TRUE(sst_append(&rows, "ab\tv1", -1));
    ASSERT_TRUE(sst_append(&rows, "cd\tv2\tx", -1));     // a tab past the last column
    ASSERT_TRUE(sst_append(&rows, "e\x12\x01" "f", -1));   // font 1 from the default handler

    ListDrawState ls{};
    ls.ds.fontTable = fonts.table;
    ls.ds.fontCount = 3;
    ASSERT_TRUE(txf_begin(&ls.ds, 0, 20, 0, 0));
    ls.baseSize = 20;
    ls.columnCount = 2;
    ls.columns[0] = ListColumn{0, 1.0f, 1, 2};
    ls.columns[1] = ListColumn{300, 0.5f, 63, 2};
    std::vector<float> out(20 * Q + 1, LayoutRun::MARK);
    float* end = gui_emitListItems(out.data(), &ls, &rows, 1);
    ASSERT_EQ(end, out.data() + 11 * Q);

    struct Glyph {
        float left, bottom, colour;
    };
    // Baselines at -25, -50, -75 (the line spacing of size 20 stays while
    // the second column is drawn at size 10).
    const Glyph expected[11] = {
        {1.25f, -27.5f, 1}, {11.25f, -27.5f, 1}, {300.625f, -26.25f, 63}, {305.625f, -26.25f, 63},
        {1.25f, -52.5f, 2}, {11.25f, -52.5f, 2}, {300.625f, -51.25f, 2}, {305.625f, -51.25f, 2},
        {310.625f, -51.25f, 2},
        {1.25f, -77.5f, 1}, {11.25f, -77.5f, 1},
    };
    for (int g = 0; g < 11; ++g) {
        SCOPED_TRACE(g);
        EXPECT_FLOAT_EQ(out[g * Q], expected[g].left);
        EXPECT_FLOAT_EQ(out[g * Q + 1], expected[g].bottom);
        EXPECT_EQ(out[g * Q + 6], expected[g].colour);
    }
    // 'f' came in the wide font: its quad is as high but the pen moved on 20.
    EXPECT_FLOAT_EQ(ls.ds.widestX, 310 + 5);
    EXPECT_EQ(ls.ds.controlChar, txf_controlChar);
    EXPECT_FLOAT_EQ(ls.ds.lineSpacing, 25);

    // A glyph budget holds the rows to the room given.
    ASSERT_TRUE(txf_begin(&ls.ds, 0, 20, 0, 0));
    ls.ds.glyphRoom = 5;
    std::fill(out.begin(), out.end(), LayoutRun::MARK);
    end = gui_emitListItems(out.data(), &ls, &rows, -1);
    EXPECT_EQ(end, out.data() + 5 * Q);
    EXPECT_EQ(out[5 * Q], LayoutRun::MARK);
    sst_free(&rows);
}

//----------------------------------------------------------------------------
// Point-lookup tree

GuiArea area(int x1, int y1, int x2, int y2, uint32_t id)
{
    return GuiArea{uint16_t(x1), uint16_t(y1), uint16_t(x2), uint16_t(y2), id};
}

// The first area holding the point, by a plain scan.
const GuiArea* scan(const std::vector<GuiArea>& areas, int x, int y)
{
    for (const GuiArea& a : areas)
        if (a.x1 <= x && x < a.x2 && a.y1 <= y && y < a.y2)
            return &a;
    return nullptr;
}

struct TreeDeleter {
    void operator()(BTree2* t) const { std::free(t); }
};
using Tree = std::unique_ptr<BTree2, TreeDeleter>;

TEST(GuiTree, FourAreasOrFewerMakeOneNodeWithTwoLeaves)
{
    const std::vector<GuiArea> areas = {area(0, 0, 10, 10, 0), area(20, 0, 30, 10, 1),
                                        area(0, 20, 10, 30, 2), area(20, 20, 30, 30, 3)};
    for (int n = 0; n <= 4; ++n) {
        SCOPED_TRACE(n);
        Tree tree(gui_areaTree(areas.data(), n));
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->nodeCount, 1);
        const BTree2Node& root = gui_treeNodes(tree.get())[0];
        EXPECT_EQ(root.flags & (BTREE2_LEFT_LEAF | BTREE2_RIGHT_LEAF),
                  BTREE2_LEFT_LEAF | BTREE2_RIGHT_LEAF);
        EXPECT_LE(root.leftCount + root.rightCount, 2 * n);
        EXPECT_EQ(tree->leafCount, root.leftCount + root.rightCount);
    }
    // Four areas in a square split on y at 15: the two lower ones left.
    Tree tree(gui_areaTree(areas.data(), 4));
    const BTree2Node& root = gui_treeNodes(tree.get())[0];
    EXPECT_EQ(root.flags & BTREE2_SPLIT_X, 0);
    EXPECT_EQ(root.split, 15);
    ASSERT_EQ(root.leftCount, 2);
    EXPECT_EQ(gui_treeLeaves(tree.get())[root.left], 0);
    EXPECT_EQ(gui_treeLeaves(tree.get())[root.left + 1], 1);
}

TEST(GuiTree, PickFindsAreasByTheirLeftAndBottomEdgesOnly)
{
    // Eight areas in a row, 80 x 10: the root splits on x at 40, the left
    // edge of area 4.
    std::vector<GuiArea> areas;
    for (int i = 0; i < 8; ++i)
        areas.push_back(area(i * 10, 0, i * 10 + 10, 10, uint32_t(100 + i)));
    Tree tree(gui_areaTree(areas.data(), int(areas.size())));
    ASSERT_NE(tree, nullptr);
    const BTree2Node& root = gui_treeNodes(tree.get())[0];
    ASSERT_TRUE(root.flags & BTREE2_SPLIT_X);
    ASSERT_EQ(root.split, 40);
    struct Case {
        int x, y;
        int id;     // -1: none
    };
    const Case cases[] = {
        {40, 0, 104}, {39, 0, 103}, {39, 9, 103}, {40, 9, 104},     // both sides of the split
        {0, 0, 100}, {79, 9, 107}, {10, 5, 101}, {9, 5, 100},       // left edges hit, right miss
        {80, 5, -1}, {5, 10, -1}, {200, 200, -1},                   // right and top edges miss
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const GuiArea* hit = gui_pick(tree.get(), areas.data(), uint16_t(c.x), uint16_t(c.y));
        EXPECT_EQ(hit ? int(hit->id) : -1, c.id);
    }
    EXPECT_EQ(gui_pick(nullptr, areas.data(), 5, 5), nullptr);
}

TEST(GuiTree, PicksWhatAPlainScanFinds)
{
    std::mt19937 rng(2024);
    struct Kind {
        const char* what;
        int count, extent, maxSize;
        int copies;     // areas repeated, so that many cover one point
    };
    const Kind kinds[] = {
        {"few small", 6, 200, 40, 1},
        {"many overlapping", 60, 300, 120, 1},
        {"five the same", 1, 100, 100, 5},
        // More areas over one point than a leaf's 8-bit count holds.
        {"three hundred the same", 2, 50, 50, 150},
        {"thin and empty", 40, 64, 2, 1},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        for (int round = 0; round < 20; ++round) {
            std::vector<GuiArea> areas;
            for (int i = 0; i < k.count; ++i) {
                const int x = int(rng() % unsigned(k.extent)), y = int(rng() % unsigned(k.extent));
                const int w = int(rng() % unsigned(k.maxSize + 1)), h = int(rng() % unsigned(k.maxSize + 1));
                for (int c = 0; c < k.copies; ++c)
                    areas.push_back(area(x, y, x + w, y + h, uint32_t(areas.size())));
            }
            Tree tree(gui_areaTree(areas.data(), int(areas.size())));
            ASSERT_NE(tree, nullptr);
            for (int p = 0; p < 400; ++p) {
                const int x = int(rng() % unsigned(k.extent + k.maxSize + 2));
                const int y = int(rng() % unsigned(k.extent + k.maxSize + 2));
                ASSERT_EQ(gui_pick(tree.get(), areas.data(), uint16_t(x), uint16_t(y)),
                          scan(areas, x, y))
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(GuiTree, RefusesMoreAreasThanItsIndexesHold)
{
    std::vector<GuiArea> areas(65536, area(0, 0, 1, 1, 0));
    EXPECT_EQ(gui_areaTree(areas.data(), 65536), nullptr);
    Tree tree(gui_areaTree(areas.data(), -3));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(gui_pick(tree.get(), areas.data(), 0, 0), nullptr);
}

}  // namespace

// Views on a module made in the test: highlights, tile stacks (ground under
// a creature), the focus frame, text with colour codes and the cursor,
// named pictures, the progress bar, and one composed screen kept as a
// golden picture.

#include "display/view.h"

#include "data/settings.h"
#include "display/imageview.h"
#include "display/progress_bar.h"
#include "display/textview.h"
#include "display/tile.h"
#include "display/tileanim.h"
#include "display/tileset.h"
#include "display/tileview.h"
#include "script/lang/zephel.h"
#include "tests/display/picture_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

const RGBA kGrass = {20, 160, 20, 255};
const RGBA kOrc = {200, 40, 40, 255};

// A glyph of the charset: its lit pixels in white (codes from 32) or in a
// colour of their own (the picture glyphs below 32), on opaque black.
bool lit(int code, int x, int y) { return (x + y + code) % 3 == 0; }
RGBA glyphPixel(int code, int x, int y)
{
    if (!lit(code, x, y))
        return Image::black;
    return code < 32 ? RGBA{200, 60, uint8_t(code * 8), 255} : RGBA{255, 255, 255, 255};
}

class ViewTest : public PictureModuleTest {
protected:
    Settings settings;
    std::unique_ptr<TileAnimSet> anims;

    void SetUp() override
    {
        PictureModuleTest::SetUp();
        pngChunk("IMch", 8, 1024, picture(8, 1024, [](int x, int y) {
                     return glyphPixel(y / 8, x, y % 8); }));
        // Grass; an orc on transparent ground; water in bands that scroll.
        pngChunk("IMtl", 16, 48, picture(16, 48, [](int x, int y) {
                     if (y < 16)
                         return (x * 3 + y) % 7 ? kGrass : RGBA{60, 200, 40, 255};
                     if (y < 32) {
                         int dx = x - 8, dy = y - 24;
                         return dx * dx + dy * dy < 20 || (dy > 1 && dx > -2 && dx < 2)
                                    ? kOrc : RGBA{0, 0, 0, 0};
                     }
                     return RGBA{30, 30, uint8_t(140 + (y % 4) * 30), 255}; }));
        pngChunk("IMsc", 20, 10, picture(20, 10, [](int x, int y) {
                     return RGBA{uint8_t(10 * x), uint8_t(20 * y), 77, 255}; }));
        ConfSource c;
        c.imagesets = "[ charset \"IMch\" -1,-1,0 1,0,0 none\n"
                      "  tiles \"IMtl\" -1,-1,0 1,3,0 [ tile_grass 0,0,16,16  tile_orc 0,16,16,16\n"
                      "                                tile_water 0,32,16,16 ]\n"
                      "  scene \"IMsc\" -1,-1,0 1,0,0 [ part 4,2,6,3 ] ]";
        c.tileanims = "[ waves 0,0  #{ 01000000 0000 0000 0000 0000 00000000 00000000\n"
                      "                03000000 0000 0000 1000 0800 00000000 4040FF00 } ]";
        c.tileset = "[ grass default none none none 1,0,0  orc default none none none 1,0,0\n"
                    "  water default none waves none 1,0,0 ]";
        load(c);
        anims.reset(config->newTileAnims());
        viewScreen.tileAnims = anims.get();
        Tileset::loadImages();
        zephel_randomSeed(config->zephelThread(), 3);
        well512_init(&qel.randomFx, 5);
        qel.settings = &settings;
    }
    void TearDown() override
    {
        Tileset::unloadImages();
        viewScreen.tileAnims = nullptr;
        PictureModuleTest::TearDown();
    }

    MapTile tileOf(const char* name) { return MapTile(config->tileset()->getByName(sym(name))->id); }
    RGBA at(int x, int y) const
    {
        RGBA c;
        screen->getPixel(x, y, c);
        return c;
    }
    // The text cell at (px, py) shows the glyph in the shades of fg (or in
    // its own colours without one) on bg.
    void expectGlyph(int px, int py, int code, const RGBA* fg, RGBA bg)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                RGBA want = !lit(code, x, y) ? bg : fg ? fg[0] : glyphPixel(code, x, y);
                ASSERT_EQ(rgbaText(want), rgbaText(at(px + x, py + y)))
                    << "glyph " << code << " (" << x << ", " << y << ")";
            }
    }
};

TEST_F(ViewTest, HighlightsInvertAndRestore)
{
    for (int i = 0; i < 320 * 200; ++i)
        screen->pixels()[i] = RGBA{uint8_t(i), uint8_t(i >> 8), 9, 255};
    const Pixels before = pixelsOf(screen);
    View v(16, 24, 64, 32);
    v.highlight(0, 0, 8, 8);
    EXPECT_EQ(255 - before[24 * 320 + 16].r, at(16, 24).r);
    EXPECT_EQ(before[24 * 320 + 24].r, at(24, 24).r);     // outside it
    // Inverted twice: as before; the rectangle stays stored.
    v.update();
    EXPECT_EQ(before, pixelsOf(screen));
    EXPECT_EQ(8, v.highlightW);
    v.update();
    v.unhighlight();
    EXPECT_EQ(before, pixelsOf(screen));
    EXPECT_EQ(0, v.highlightW);
    EXPECT_EQ(0, v.highlightH);
    // A width of 0 is stored and shows nothing.
    v.highlight(2, 2, 0, 5);
    EXPECT_EQ(before, pixelsOf(screen));
    EXPECT_EQ(5, v.highlightH);
    // Stored without drawing, drawn by the next update.
    v.setHighlight(4, 4, 2, 2);
    EXPECT_EQ(before, pixelsOf(screen));
    v.update();
    EXPECT_EQ(255 - before[28 * 320 + 20].g, at(20, 28).g);
    v.clear();
    EXPECT_EQ(0, v.highlightW);
    EXPECT_EQ(rgbaText(Image::black), rgbaText(at(16, 24)));
    EXPECT_EQ(rgbaText(Image::black), rgbaText(at(79, 55)));
    EXPECT_EQ(rgbaText(before[56 * 320 + 80]), rgbaText(at(80, 56)));

    // The display rectangle at scale 3, y from the bottom.
    viewScreen.aspectH = 600;
    v.reinit();
    EXPECT_EQ(48, v.screenX);
    EXPECT_EQ((200 - 32 - 24) * 3, v.screenY);
    EXPECT_EQ(192, v.screenWidth);
    EXPECT_EQ(96, v.screenHeight);
}

TEST_F(ViewTest, TileStacksShowTheGroundUnderACreature)
{
    TileView view(8, 8, 11, 11);
    std::vector<MapTile> stack = {tileOf("orc"), tileOf("grass")};
    view.drawTile(stack, 2, 3);
    EXPECT_EQ(0, Image::blending);
    const Tile* orc = config->tileset()->getByName(sym("orc"));
    const Tile* grass = config->tileset()->getByName(sym("grass"));
    int shown = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            RGBA o, g;
            orc->ownImage->getPixel(x, y, o);
            grass->ownImage->getPixel(x, y, g);
            // Blending keeps the layer's alpha: the grass shows through with
            // the creature's transparency, which the renderer ignores.
            const RGBA want = o.a ? kOrc : RGBA{g.r, g.g, g.b, 0};
            shown += o.a != 0;
            ASSERT_EQ(rgbaText(want), rgbaText(at(8 + 32 + x, 8 + 48 + y))) << x << ", " << y;
        }
    EXPECT_GT(shown, 10);

    // A stack with a tile the set does not have draws nothing and leaves
    // blending off.
    const Pixels before = pixelsOf(screen);
    std::vector<MapTile> broken = {tileOf("orc"), MapTile(999)};
    Image::enableBlend(1);
    view.drawTile(broken, 0, 0);
    EXPECT_EQ(0, Image::blending);
    EXPECT_EQ(before, pixelsOf(screen));

    // An empty stack shows the scratch picture again: the last cell drawn.
    std::vector<MapTile> none;
    view.drawTile(none, 5, 5);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(at(8 + 32 + x, 8 + 48 + 7), at(8 + 80 + x, 8 + 80 + 7)) << x;

    // One tile: its frame; an id outside the set: nothing.
    view.drawTile(tileOf("grass"), 0, 0);
    EXPECT_EQ(rgbaText(kGrass), rgbaText(at(8 + 1, 8)));
    view.drawTile(MapTile(999), 1, 0);
    EXPECT_EQ(rgbaText(Image::black), rgbaText(at(8 + 16, 8)));
}

TEST_F(ViewTest, FocusBlinksWithTheScreenCycle)
{
    TileView view(8, 8, 11, 11);
    viewScreen.currentCycle = 2;
    view.drawFocus(1, 1);
    EXPECT_EQ(std::vector<RGBA>(320 * 200, Image::black), pixelsOf(screen));
    viewScreen.currentCycle = 3;
    view.drawFocus(1, 1);
    const RGBA white = {255, 255, 255, 255};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool frame = x < 2 || x > 13 || y < 2 || y > 13;
            ASSERT_EQ(rgbaText(frame ? white : Image::black), rgbaText(at(24 + x, 24 + y)))
                << x << ", " << y;
        }
}

TEST_F(ViewTest, TextColourCodesAndCells)
{
    settings.textColorization = true;
    TextView text(8, 16, 40, 4);
    ASSERT_TRUE(TextView::charset);
    // Green for "Hi"; the foreground stays green afterwards.
    text.textAt(0, 0, "\x16Hi");
    expectGlyph(8, 16, 'H', &fontColor[FONT_GREEN], Image::black);
    expectGlyph(16, 16, 'i', &fontColor[FONT_GREEN], Image::black);
    EXPECT_EQ(FONT_GREEN, text.colorFg);
    // A code past 127 takes its cell and draws nothing; picture glyphs keep
    // their own colours.
    text.textAt(0, 1, "\x19" "A\xC8\x05" "B");
    expectGlyph(8, 24, 'A', &fontColor[FONT_WHITE], Image::black);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(rgbaText(Image::black), rgbaText(at(16 + x, 24 + y)));
    expectGlyph(24, 24, 5, nullptr, Image::black);
    expectGlyph(32, 24, 'B', &fontColor[FONT_WHITE], Image::black);
    // Masked rows are blacked out.
    text.drawCharMasked('M', 0, 2, 0x81);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(rgbaText(Image::black), rgbaText(at(8 + x, 32)));
        EXPECT_EQ(rgbaText(Image::black), rgbaText(at(8 + x, 39)));
    }
    // A selected row: the bar from one column before the text.
    text.textSelectedAt(2, 3, "Go");
    expectGlyph(8 + 8, 40, ' ', &fontColor[FONT_WHITE], fontColor[FONT_SELECTED]);
    expectGlyph(8 + 16, 40, 'G', &fontColor[FONT_WHITE], fontColor[FONT_SELECTED]);
    expectGlyph(8 + 38 * 8, 40, ' ', &fontColor[FONT_WHITE], fontColor[FONT_SELECTED]);
    EXPECT_EQ(FONT_BACKGROUND, text.colorBg);
    EXPECT_EQ(rgbaText(Image::black), rgbaText(at(8, 40)));
    text.textAtFmt(10, 0, "%d%s", 4, "2");
    expectGlyph(8 + 80, 16, '4', &fontColor[FONT_WHITE], Image::black);
    expectGlyph(8 + 88, 16, '2', &fontColor[FONT_WHITE], Image::black);

    // With the colours off the codes still take no cell but the bar and
    // the key marks are not made.
    settings.textColorization = false;
    EXPECT_EQ("Help", TextView::highlightKey("Help", 0));
    text.textSelectedAt(2, 2, "No");
    EXPECT_EQ(rgbaText(Image::black), rgbaText(at(8 + 8 + 1, 32 + 1)));
}

TEST_F(ViewTest, StatusLettersAndKeys)
{
    struct Case { char letter; bool on; const char* want; } cases[] = {
        {'P', true, "\x16P\x19"}, {'S', true, "\x15S\x19"}, {'D', true, "\x17" "D\x19"},
        {'G', true, "G"}, {'G', false, "G"}, {'P', false, "P"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.letter);
        settings.textColorization = k.on;
        EXPECT_EQ(k.want, TextView::colorizeStatus(k.letter));
    }
    settings.textColorization = true;
    EXPECT_EQ("\x18H\x19" "elp", TextView::highlightKey("Help", 0));
    EXPECT_EQ("He\x18l\x19p", TextView::highlightKey("Help", 2));
    EXPECT_EQ("Help", TextView::highlightKey("Help", 4));
    settings.enhancements = false;
    EXPECT_EQ("Help", TextView::highlightKey("Help", 2));
    EXPECT_EQ("D", TextView::colorizeStatus('D'));
}

TEST_F(ViewTest, CursorAndMouseCells)
{
    static std::vector<std::pair<int, int>> moves;
    static std::vector<int> shown;
    moves.clear();
    shown.clear();
    viewScreen.setCursorPos = [](int c, int r) { moves.emplace_back(c, r); };
    viewScreen.showCursor = [](int on) { shown.push_back(on); };
    TextView text(16, 24, 40, 5);
    // A column past the view wraps to the next rows.
    text.setCursorPos(45, 2);
    EXPECT_EQ(5, text.cursorX);
    EXPECT_EQ(3, text.cursorY);
    EXPECT_TRUE(text.cursorEnabled);
    ASSERT_EQ(1u, moves.size());
    EXPECT_EQ(std::make_pair(2 + 5, 3 + 3), moves[0]);
    // Following the text: the cell after it.
    text.cursorFollowsText = 1;
    text.textAt(1, 1, "ab\x17" "c");
    EXPECT_EQ(4, text.cursorX);
    EXPECT_EQ(1, text.cursorY);
    ASSERT_EQ(2u, moves.size());
    EXPECT_EQ(std::make_pair(2 + 4, 3 + 1), moves[1]);
    text.hideCursor();
    EXPECT_FALSE(text.cursorEnabled);
    EXPECT_EQ(std::vector<int>{0}, shown);
    text.textAt(0, 0, "x");
    EXPECT_EQ(2u, moves.size());    // hidden: stored, the screen's cursor stays
    text.showCursor();
    EXPECT_EQ(std::make_pair(2 + 1, 3 + 0), moves[2]);

    // Window points at scale 2 with the view at (10, 20).
    viewScreen.aspectX = 10;
    viewScreen.aspectY = 20;
    viewScreen.aspectH = 400;
    struct Case { int px, py, col, row; } cases[] = {
        {10 + 32, 20 + 48, 0, 0}, {10 + 32 + 16, 20 + 48 + 31, 1, 1}, {10 + 2 * 100, 20 + 2 * 60, 10, 4},
        {10, 20, -2, -3}};
    for (const Case& k : cases) {
        int col, row;
        text.mouseTextPos(k.px, k.py, col, row);
        EXPECT_EQ(k.col, col) << k.px;
        EXPECT_EQ(k.row, row) << k.py;
    }
    viewScreen = ViewScreen();
}

TEST_F(ViewTest, ProgressBarFillsItsShare)
{
    ProgressBar bar(60, 100, 200, 10, 0, 2);
    bar.setColor(0, 0, 128, 10);
    bar.setBorderColor(240, 240, 240, 0);
    bar.setBorderWidth(1);
    ++bar;
    // (1 / 2) x 198 = 99 pixels, opaque whatever the colours' alpha.
    const RGBA border = {240, 240, 240, 255}, fill = {0, 0, 128, 255};
    for (int x = 60; x < 260; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(rgbaText(border), rgbaText(at(x, 100)));
        EXPECT_EQ(rgbaText(x >= 61 && x < 160 ? fill : border), rgbaText(at(x, 105)));
    }
    EXPECT_EQ(rgbaText(Image::black), rgbaText(at(59, 105)));
    ++bar;
    EXPECT_EQ(rgbaText(fill), rgbaText(at(258, 105)));
    EXPECT_EQ(rgbaText(border), rgbaText(at(259, 105)));
    --bar;
    --bar;
    EXPECT_EQ(rgbaText(border), rgbaText(at(61, 105)));
}

TEST_F(ViewTest, PicturesAndSubImagesByName)
{
    ImageView view(100, 50, 40, 40);
    view.draw(sym("scene"), 2, 3);
    EXPECT_EQ(rgbaText(RGBA{0, 0, 77, 255}), rgbaText(at(102, 53)));
    EXPECT_EQ(rgbaText(RGBA{190, 180, 77, 255}), rgbaText(at(121, 62)));
    screen->fill(Image::black);
    view.draw(sym("part"), 0, 0);
    EXPECT_EQ(rgbaText(RGBA{40, 40, 77, 255}), rgbaText(at(100, 50)));
    EXPECT_EQ(rgbaText(RGBA{90, 80, 77, 255}), rgbaText(at(105, 52)));
    EXPECT_EQ(rgbaText(Image::black), rgbaText(at(106, 50)));
    EXPECT_EQ(rgbaText(Image::black), rgbaText(at(100, 53)));
    // By number, of a loaded picture.
    screen->fill(Image::black);
    view.draw(qel.imageMgr->get(sym("scene")), 0, 10, 10);
    EXPECT_EQ(rgbaText(RGBA{40, 40, 77, 255}), rgbaText(at(110, 60)));
    view.draw(qel.imageMgr->get(sym("scene")), 1, 0, 0);    // no such sub-image
    EXPECT_EQ(rgbaText(Image::black), rgbaText(at(100, 50)));
}

using ViewDeathTest = ViewTest;

TEST_F(ViewDeathTest, AMissingPictureIsFatal)
{
    ImageView view(0, 0, 10, 10);
    EXPECT_EXIT(view.draw(sym("nowhere"), 0, 0), testing::ExitedWithCode(1),
                "Unable to load image \"nowhere\"");
}

TEST_F(ViewTest, ComposedScreenMatchesItsGoldenPicture)
{
    // A corner of the map: water around grass, an orc on the grass, the
    // focus on it; the water scrolls and shimmers.
    settings.textColorization = true;
    TileView map(8, 8, 5, 3);
    viewScreen.currentCycle = 1;
    const char* rows[3] = {"wwwww", "wggow", "wgggw"};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            std::vector<MapTile> stack;
            if (rows[r][c] == 'o')
                stack.push_back(tileOf("orc"));
            stack.push_back(tileOf(rows[r][c] == 'w' ? "water" : "grass"));
            map.drawTile(stack, c, r);
        }
    map.drawFocus(3, 1);
    TextView text(8, 64, 20, 3);
    text.textAt(0, 0, "\x18" "Orc\x19 ahead!");
    text.textAt(0, 1, TextView::colorizeStatus('P').c_str());
    text.textSelectedAt(2, 2, "\x17" "Fight");
    text.highlight(0, 0, 24, 8);
    expectGolden(screen, "composed-view");
}

} // namespace

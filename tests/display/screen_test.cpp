// The screen layer without a window, on a module made in the test: the
// message area read back cell by cell from the screen image (word wrap,
// long words, scrolling, colour codes, centring, backspace), text at
// cells, the prompt and the cursor, the text sink, the gem layouts, the
// screen cycle, shaking, the mouse areas, the layers, re-initialisation
// with its notifications, and the fatal start-ups of deficient modules.

#include "display/screen.h"

#include "data/notify.h"
#include "display/anim.h"
#include "display/gpu.h"
#include "display/imagemgr.h"
#include "display/input.h"
#include "display/screen_allegro.h"
#include "display/textview.h"
#include "display/view.h"
#include "tests/display/screen_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kBlankLine(16, '.');

class ScreenTest : public ::testing::Test, public ScreenModule {
protected:
    void SetUp() override { start(); }
    void TearDown() override
    {
        screenSetTextSink(nullptr, nullptr);
        stop();
    }

    // Writes a message at a position of the area.
    void message(int atLine, int atCol, const std::string& text)
    {
        line = atLine;
        col = atCol;
        screenMessageN(text.data(), int(text.size()));
    }
};

//----------------------------------------------------------------------------
// The message area, cell by cell

TEST_F(ScreenTest, MessageAreaWrapsWordsAndBreaksLongOnes)
{
    struct Case {
        const char* what;
        int atCol;
        std::string text;
        std::vector<std::string> lines;     // from line 0
        int endLine, endCol;
    };
    const Case cases[] = {
        // The word that passes the edge goes to the next line; a space that
        // still fits is drawn.
        {"wrap at the edge", 0, "The quick brown fox jumps",
         {"The quick brown ", "fox jumps......."}, 1, 9},
        // A word of exactly 16 fills the line; the space after it ends it.
        {"a full line", 0, "abcdefghijklmnop xy", {"abcdefghijklmnop", "xy.............."}, 1, 2},
        // 20 letters at column 0: 16 now, 4 on the next line.
        {"a long word", 0, "ABCDEFGHIJKLMNOPQRST", {"ABCDEFGHIJKLMNOP", "QRST............"}, 1, 4},
        // The same word at column 3 goes to the next line first.
        {"a long word later", 0, "abc ABCDEFGHIJKLMNOPQRST",
         {"abc ............", "ABCDEFGHIJKLMNOP", "QRST............"}, 2, 4},
        // Newline, carriage return, and a column skipped; inside a word
        // the skip is a glyph of the word.
        {"control characters", 2, "ab\nabcd\rX \x12y a\x12" "b",
         {"..ab............", "X cy a#b........"}, 1, 8},
        // A column skipped past the edge is skipped on the next line.
        {"a skip past the edge", 0, "abcdefghijklmnop\x12x",
         {"abcdefghijklmnop", ".x.............."}, 1, 2},
        // A space at column 16 ends the line and draws nothing.
        {"space at the edge", 12, "wxyz nop", {"............wxyz", "nop............."}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image::screen->fill(Image::black);
        message(0, c.atCol, c.text);
        std::vector<std::string> got = area();
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(c.lines[i], got[i]) << "line " << i;
        for (size_t i = c.lines.size(); i < got.size(); ++i)
            EXPECT_EQ(kBlankLine, got[i]) << "line " << i;
        EXPECT_EQ(c.endLine, line);
        EXPECT_EQ(c.endCol, col);
        // The cursor waits at the write position, and a prompt is due.
        int cx, cy;
        screenCursorPos(&cx, &cy);
        EXPECT_TRUE(screenCursorEnabled());
        EXPECT_EQ(24 + c.endCol, cx);
        EXPECT_EQ(12 + c.endLine, cy);
    }
}

TEST_F(ScreenTest, MessageAreaScrollsAtTheLastLine)
{
    screenTextAt(23, 22, "<");
    // The second line's newline is taken at line 11: the area scrolls one
    // line, the last row is left black and the cursor waits at its start.
    message(10, 0, "first\nsecond\n");
    EXPECT_EQ(11, line);
    EXPECT_EQ(0, col);
    std::vector<std::string> got = area();
    EXPECT_EQ("first...........", got[9]);
    EXPECT_EQ("second..........", got[10]);
    EXPECT_EQ(kBlankLine, got[11]);
    int cx, cy;
    screenCursorPos(&cx, &cy);
    EXPECT_EQ(24, cx);
    EXPECT_EQ(23, cy);
    message(11, 0, "third\n");
    got = area();
    EXPECT_EQ("first...........", got[8]);
    EXPECT_EQ("second..........", got[9]);
    EXPECT_EQ("third...........", got[10]);
    EXPECT_EQ(kBlankLine, got[11]);
    // Nothing outside the area moved.
    EXPECT_EQ('<', glyphAt(23, 22));
    // A line of 12 (set from outside) scrolls before anything is written.
    message(12, 0, "x");
    EXPECT_EQ(11, line);
    got = area();
    EXPECT_EQ("third...........", got[9]);
    EXPECT_EQ(kBlankLine, got[10]);
    EXPECT_EQ("x...............", got[11]);
}

TEST_F(ScreenTest, ColourCodesDrawOnlyWithTheTextColoursOn)
{
    // Off: the codes take no cell and change nothing.
    message(0, 0, "\x17red\x19 ok");
    EXPECT_EQ("red ok..........", area()[0]);
    EXPECT_EQ(colorText(RGBA{255, 255, 255, 255}), colorText(inkAt(24, 12)));
    EXPECT_EQ(6, col);

    settings.textColorization = true;
    message(1, 0, "\x17red\x19 ok \x16g");
    EXPECT_EQ("red ok g........", area()[1]);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(colorText(fontColor[FONT_RED]), colorText(inkAt(24 + c, 13))) << c;
    // Code 25 returns to the charset's own colours.
    EXPECT_EQ(colorText(RGBA{255, 255, 255, 255}), colorText(inkAt(28, 13)));
    EXPECT_EQ(colorText(fontColor[FONT_GREEN]), colorText(inkAt(31, 13)));
    // Picture glyphs keep their colours in a text colour.
    screenShowChar(5, 0, 0);
    EXPECT_EQ(colorText(screenGlyphPixel(5, 0, 0)), colorText(inkAt(0, 0)));
    screenTextColor(TEXT_NORMAL);
    // With the enhancements off the colours are off as well.
    settings.enhancements = false;
    message(2, 0, "\x14" "blue");
    EXPECT_EQ(colorText(RGBA{255, 255, 255, 255}), colorText(inkAt(24, 14)));
}

TEST_F(ScreenTest, CentredTextAndBackspace)
{
    // 7 letters: (7 + 1) / 2 = 4 of the 8 spaces precede the text.
    message(0, 0, "");
    screenMessageCenter("Welcome", 1);
    EXPECT_EQ("    Welcome.....", area()[0]);
    EXPECT_EQ(1, line);
    EXPECT_EQ(0, col);
    // Only the first line counts: 16 letters or more start at column 0.
    line = 2;
    col = 0;
    screenMessageCenter("Sixteen letters!\nnext", 0);
    EXPECT_EQ("Sixteen letters!", area()[2]);
    EXPECT_EQ("next............", area()[3]);

    // Backspace steps back for the next glyph to overwrite.
    message(5, 0, "ab\bc");
    EXPECT_EQ("ac..............", area()[5]);
    EXPECT_EQ(2, col);
    // From column 0 to column 15 of the line above.
    message(7, 0, "\bZ");
    EXPECT_EQ("...............Z", area()[6]);
    EXPECT_EQ(6, line);
    EXPECT_EQ(16, col);
    // On the first line there is no line above: it stays at column 0.
    message(0, 0, "\bQ");
    EXPECT_EQ(0, line);
    EXPECT_EQ('Q', glyphAt(24, 12));
}

TEST_F(ScreenTest, CastleTalkDropsSpacesAtTheLineStart)
{
    castleTalk = 1;
    message(0, 0, " lead  two");
    EXPECT_EQ("lead  two.......", area()[0]);
    message(1, 0, "\tx");
    EXPECT_EQ("x...............", area()[1]);
}

TEST_F(ScreenTest, NoGameContextNoMessages)
{
    linkGame(false);
    screenMessage("%s", "lost");
    screenCrLf();
    screenMessageCenter("lost", 1);
    screenPrompt();
    EXPECT_EQ(kBlankLine, area()[0]);
}

TEST_F(ScreenTest, PromptAppearsOnceAtTheLineStart)
{
    screenCrLf();
    EXPECT_EQ(1, line);
    screenPrompt();
    EXPECT_EQ(SCREEN_PROMPT_GLYPH, glyphAt(24, 13));
    EXPECT_EQ(1, col);
    // Not pending any more, and not away from column 0.
    screenPrompt();
    EXPECT_EQ(1, col);
    screenMessage("\n");
    screenShowCursor(false);
    screenPrompt();
    EXPECT_EQ(-1, glyphAt(24, 14));
    screenShowCursor(true);
    screenPrompt();
    EXPECT_EQ(SCREEN_PROMPT_GLYPH, glyphAt(24, 14));
}

TEST_F(ScreenTest, TextAtCellsDrawsControlCharactersAsGlyphs)
{
    screenTextAt(2, 3, "%s%d", "a\x17", 42);
    EXPECT_EQ("a#42", cells(2, 3, 4));
    // Long texts end within the buffer.
    std::string big(3000, 'w');
    screenTextAt(0, 5, "%s", big.c_str());
    EXPECT_EQ(std::string(40, 'w'), cells(0, 5, 40));
}

//----------------------------------------------------------------------------
// The text sink

TEST_F(ScreenTest, TextSinkGetsEachLineShownWithoutColourCodes)
{
    std::vector<std::string> lines;
    screenSetTextSink([](const char* text, size_t n, void* user) {
        static_cast<std::vector<std::string>*>(user)->emplace_back(text, n);
    }, &lines);
    settings.textColorization = true;
    message(0, 0, "Hello \x17world\x19, a long message\n");
    // A text view's rows, one line each; the picture glyph is a blank.
    TextView view(0, 0, 20, 3);
    view.textAt(1, 0, "\x16Menu\x05item");
    view.textAt(1, 1, "Next");
    // A line typed into the message area shows as the line it is.
    screenMessage("Name:");
    screenTextAt(24 + col, 12 + line, "B");
    screenTextAt(25 + col, 12 + line, "o");
    screenTextAt(26 + col, 12 + line, "x");
    screenTextAt(26 + col, 12 + line, "b");
    screenCrLf();
    screenMessage("\n");
    screenFlushText();
    const std::vector<std::string> expect = {
        "Hello world, a", "long message", " Menu item", " Next", "Name:Bob", "", };
    EXPECT_EQ(expect, lines);
}

//----------------------------------------------------------------------------
// Screen state, layouts, cycle, shake, layers

TEST_F(ScreenTest, GemLayoutsByTheSetting)
{
    EXPECT_EQ((std::vector<std::string>{"Standard", "Wide"}), screenGetGemLayoutNames());
    EXPECT_EQ(44, qel.screen->gemLayout->width);
    EXPECT_EQ(8, qel.screen->dungeonGemLayout->width);
    EXPECT_EQ(14, qel.screen->dungeonTileChars.at("dungeon_door"));
    EXPECT_EQ(84, qel.screen->dungeonTileChars.at("floor_hole"));
    EXPECT_EQ(19u, qel.screen->dungeonTileChars.size());
    settings.gemLayout = "Wide";
    screenReInit();
    EXPECT_EQ(22, qel.screen->gemLayout->width);
    EXPECT_EQ(2u, screenGetGemLayoutNames().size());
}

TEST_F(ScreenTest, CycleWrapsAndAdvancesTheAnimations)
{
    AnimList pool;
    anim_init(&pool, 4, nullptr, nullptr);
    eventLoopHooks.anim = &pool;
    eventLoopHooks.timerInterval = 250;
    const float from[2] = {0, 0}, to[2] = {10, 0};
    uint32_t id = anim_startLinearF2(&pool, 1.0f, 0, from, to);
    qel.screen->state.currentCycle = 14;
    screenCycle();
    EXPECT_EQ(15, screenState()->currentCycle);
    EXPECT_EQ(15, viewScreen.currentCycle);
    screenCycle();
    EXPECT_EQ(0, screenState()->currentCycle);
    // Two steps of 0.25 s of the one-second run.
    EXPECT_FLOAT_EQ(5.0f, anim_valueF2(&pool, id)[0]);
    eventLoopHooks = EventLoopHooks();
    anim_free(&pool);
}

// The shake offset seen at each wait, and the time waited.
std::vector<std::pair<int, unsigned>> shakeWaits;

TEST_F(ScreenTest, ShakeLowersTheViewByOneScaleUnit)
{
    // At scale 3 one unit is 3 display pixels.
    settings.scale = 3;
    settings.shakeInterval = 70;
    screenReInit();
    EXPECT_EQ(600, screenState()->aspectH);
    eventLoopHooks.waitMsecs = [](unsigned ms) {
        shakeWaits.emplace_back(screenState()->shakeOffset, ms);
        return false;
    };
    shakeWaits.clear();
    screenShake(2);
    const std::vector<std::pair<int, unsigned>> expect = {{3, 70}, {0, 70}, {3, 70}, {0, 70}};
    EXPECT_EQ(expect, shakeWaits);
    EXPECT_EQ(0, screenState()->shakeOffset);
    // A quit during a wait ends the shake at once, with the view back.
    eventLoopHooks.waitMsecs = [](unsigned ms) {
        shakeWaits.emplace_back(screenState()->shakeOffset, ms);
        return true;
    };
    shakeWaits.clear();
    screenShake(5);
    EXPECT_EQ(1u, shakeWaits.size());
    EXPECT_EQ(0, screenState()->shakeOffset);
    // Off in the settings, or no count: nothing.
    shakeWaits.clear();
    settings.screenShakes = false;
    screenShake(3);
    settings.screenShakes = true;
    screenShake(0);
    EXPECT_TRUE(shakeWaits.empty());
    eventLoopHooks = EventLoopHooks();
}

std::vector<std::string> layerCalls;

TEST_F(ScreenTest, LayersDrawInOrderAfterTheImage)
{
    auto layer = [](ScreenState* state, void* data) {
        EXPECT_EQ(state, screenState());
        layerCalls.push_back(static_cast<const char*>(data));
    };
    static char two[] = "two", zero[] = "zero";
    screenSetLayer(2, layer, two);
    screenSetLayer(0, layer, zero);
    screenSetLayer(4, layer, zero);     // past the four layers: ignored
    EXPECT_TRUE(screenLayerUsed(0));
    EXPECT_FALSE(screenLayerUsed(1));
    EXPECT_FALSE(screenLayerUsed(4));
    layerCalls.clear();
    screenUploadToGPU();
    screenRender();
    EXPECT_EQ(0, qel.screen->uploadPending);
    EXPECT_EQ((std::vector<std::string>{"zero", "two"}), layerCalls);
    screenSetLayer(0, nullptr, nullptr);
    EXPECT_FALSE(screenLayerUsed(0));
    layerCalls.clear();
    screenRender();
    EXPECT_EQ((std::vector<std::string>{"two"}), layerCalls);
}

// What the bus carried from the screen.
std::vector<const void*> screenNotices;

TEST_F(ScreenTest, ReInitialisationIsAnnouncedAndKeepsWhatItShould)
{
    NotifyList bus;
    notify_init(&bus, 2);
    qel.notifyBus = &bus;
    notify_listen(&bus, 1 << SENDER_SCREEN, [](int sender, void* data, void*) {
        EXPECT_EQ(SENDER_SCREEN, sender);
        screenNotices.push_back(data);
        // The first notice comes while the old images are still there.
        if (!data) {
            EXPECT_NE(nullptr, qel.imageMgr);
        }
    }, nullptr);
    auto layer = [](ScreenState*, void*) {};
    screenSetLayer(3, layer, nullptr);
    screenSetCursorPos(7, 9);
    ImageMgr* before = qel.imageMgr;
    const TxfHeader* font = screenState()->fonts[1];
    screenNotices.clear();
    settings.scale = 4;
    screenReInit();
    ASSERT_EQ(2u, screenNotices.size());
    EXPECT_EQ(nullptr, screenNotices[0]);
    EXPECT_EQ(screenState(), screenNotices[1]);
    EXPECT_EQ(800, screenState()->aspectH);
    EXPECT_EQ(800, viewScreen.aspectH);
    EXPECT_NE(nullptr, qel.imageMgr);
    EXPECT_NE(nullptr, Image::screen);
    (void)before;
    // Layers, cursor and fonts stay.
    EXPECT_TRUE(screenLayerUsed(3));
    int cx, cy;
    screenCursorPos(&cx, &cy);
    EXPECT_EQ(7, cx);
    EXPECT_EQ(9, cy);
    EXPECT_EQ(font, screenState()->fonts[1]);
    // The tiles took their pictures from the new manager.
    EXPECT_NE(nullptr, config->tileset()->get(0)->ownImage);
    qel.notifyBus = nullptr;
    notify_free(&bus);
}

TEST_F(ScreenTest, DrawListsAreScaledToTheView)
{
    int32_t w = 0, h = 0;
    ASSERT_TRUE(configBuilders.displaySize);
    EXPECT_TRUE(configBuilders.displaySize(&w, &h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(400, h);
}

//----------------------------------------------------------------------------
// Mouse areas

TEST_F(ScreenTest, WindowPointsBecomeScreenPoints)
{
    qel.screen->state.aspectX = 40;
    qel.screen->state.aspectY = 20;
    qel.screen->state.aspectH = 600;
    int x = 40 + 3 * 10 + 2, y = 20 + 3 * 7;
    screenPointToMouseArea(&x, &y);
    EXPECT_EQ(10, x);
    EXPECT_EQ(7, y);
}

TEST(MouseArea, RectanglesAndTriangles)
{
    const _MouseArea rect = {2, {{10, 20}, {30, 40}, {0, 0}, {0, 0}}, 0, {0, 0, 0}};
    const _MouseArea tri = {3, {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 0, {0, 0, 0}};
    const _MouseArea vertical = {3, {{0, 0}, {0, 10}, {10, 10}, {0, 0}}, 0, {0, 0, 0}};
    const _MouseArea other = {4, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, {0, 0, 0}};
    struct Case {
        const _MouseArea* area;
        int x, y;
        bool inside;
    } cases[] = {
        {&rect, 10, 20, true}, {&rect, 29, 39, true}, {&rect, 30, 25, false},
        {&rect, 15, 40, false}, {&rect, 9, 25, false},
        {&tri, 2, 2, true}, {&tri, 10, 10, false}, {&tri, 5, 0, false}, {&tri, 6, 3, true},
        {&tri, -1, 2, false}, {&vertical, 2, 5, true}, {&vertical, 5, 2, false},
        {&vertical, 0, 5, false}, {&other, 5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area->npoints) + " points at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        EXPECT_EQ(c.inside, pointInMouseArea(c.x, c.y, c.area));
    }
}

//----------------------------------------------------------------------------
// Map area

TEST_F(ScreenTest, MapAreaPicturesAndErasing)
{
    Image::screen->fill(RGBA{9, 9, 9, 255});
    screenEraseMapArea();
    EXPECT_EQ(colorText(Image::black), colorText(pixel(8, 8)));
    EXPECT_EQ(colorText(Image::black), colorText(pixel(183, 183)));
    EXPECT_EQ(colorText(RGBA{9, 9, 9, 255}), colorText(pixel(184, 8)));
    EXPECT_EQ(colorText(RGBA{9, 9, 9, 255}), colorText(pixel(7, 100)));
    screenEraseTextArea(30, 2, 2, 1);
    EXPECT_EQ(colorText(Image::black), colorText(pixel(255, 16)));
    EXPECT_EQ(colorText(RGBA{9, 9, 9, 255}), colorText(pixel(256, 16)));
    // Without a dungeon view's code nothing is made.
    screenMakeDungeonView();
    EXPECT_EQ(nullptr, qel.screen->dungeonView);
    EXPECT_FALSE(screenToggle3DDungeonView());
    screenDetectDungeonTraps();
}

using ScreenDeathTest = ScreenTest;

TEST_F(ScreenDeathTest, AMapAreaPictureThatIsNotThereIsFatal)
{
    EXPECT_EXIT(screenDrawImageInMapArea(config->intern("nowhere")), testing::ExitedWithCode(1),
                "Unable to load image \"nowhere\"");
}

//----------------------------------------------------------------------------
// Fatal start-ups

class DeficientModule : public ::testing::Test, public ScreenModule {
protected:
    void expectFatal(const std::string& message)
    {
        build();
        EXPECT_EXIT(screenInit(4), testing::ExitedWithCode(1), message);
        stop();
    }
};

TEST_F(DeficientModule, WithoutACharset)
{
    conf.imagesets = "[ tiles \"IMtl\" -1,-1,0 1,1,0 [ tile_grass 0,0,16,16 ] ]";
    expectFatal("QEL Error: Unable to load image \"charset\"");
}

TEST_F(DeficientModule, WithoutTileAnimations)
{
    conf.tileanims = "none";
    expectFatal("QEL Error: Unable to find tile animations");
}

TEST_F(DeficientModule, WithoutTheGemLayoutOfTheSettings)
{
    settings.gemLayout = "Tiny";
    expectFatal("QEL Error: no gem layout named Tiny found!");
}

TEST_F(DeficientModule, WithoutADungeonGemLayout)
{
    conf.layouts = "[ gem \"Standard\" tiles 4,4 at 8,8,44,44 ]";
    expectFatal("QEL Error: no dungeon gem layout found!");
}

TEST_F(DeficientModule, WithAFontItsReaderRefuses)
{
    file("cfont-avatar.txf", std::string("QTXF but nothing after it"));
    expectFatal("QEL Error: Unable to load font \"cfont-avatar.txf\" \\(");
}

} // namespace

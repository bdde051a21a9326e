// The window layer without a window: the full-screen scale, the view's
// place, the pointer pictures and the back end of QEL_VIDEO=null.

#include "display/screen_allegro.h"

#include "data/settings.h"
#include "platform/osfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The scale is the smaller of w / 320 and h / 200 in whole numbers, held between 1 and the
// filter's limit. 1920x1080 gives 6 and 5, so 5: a view of 1600x1000, centred at (160, 40). Odd
// margins round down, as (1279 - 960) / 2 = 159, and a display smaller than the view gets negative
// offsets.
TEST(ScreenGeometry, FullScreenTakesTheLargestScaleThatFits)
{
    struct Case {
        int w, h, filter;
        int scale, viewW, viewH, x, y;
    };
    const Case cases[] = {
        {1920, 1080, GPU_FILTER_POINT, 5, 1600, 1000, 160, 40},
        {2560, 1440, GPU_FILTER_HQX, 4, 1280, 800, 640, 320},     // HQX stops at 4
        {2560, 1440, GPU_FILTER_XBR, 6, 1920, 1200, 320, 120},    // the others at 6
        {3840, 2160, GPU_FILTER_XBRZ, 6, 1920, 1200, 960, 480},
        {1280, 800, GPU_FILTER_POINT, 4, 1280, 800, 0, 0},        // exactly
        {1279, 800, GPU_FILTER_POINT, 3, 960, 600, 159, 100},
        {800, 600, GPU_FILTER_POINT, 2, 640, 400, 80, 100},       // width decides
        {640, 400, GPU_FILTER_HQX, 2, 640, 400, 0, 0},
        {639, 400, GPU_FILTER_POINT, 1, 320, 200, 159, 100},      // even 2 does not fit
        {320, 200, GPU_FILTER_POINT, 1, 320, 200, 0, 0},
        {300, 150, GPU_FILTER_POINT, 1, 320, 200, -10, -25},      // smaller than the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " filter " +
                     std::to_string(c.filter));
        EXPECT_EQ(screenFullScreenScale(c.w, c.h, c.filter), c.scale);
        ScreenGeometry g;
        // The window scale of 3 passed here must have no effect in full screen, where the expected
        // scales run from 1 to 6.
        EXPECT_EQ(screenViewGeometry(c.w, c.h, true, 3, c.filter, &g), c.scale);
        EXPECT_EQ(g.displayW, c.w);
        EXPECT_EQ(g.displayH, c.h);
        EXPECT_EQ(g.aspectW, c.viewW);
        EXPECT_EQ(g.aspectH, c.viewH);
        EXPECT_EQ(g.aspectX, c.x);
        EXPECT_EQ(g.aspectY, c.y);
    }
}

// Outside full screen the given scale is returned and the view stays 960x600, whatever the window
// measures. In 1000x700 the margins are (1000 - 960) / 2 = 20 and (700 - 600) / 2 = 50.
TEST(ScreenGeometry, AWindowKeepsItsScale)
{
    ScreenGeometry g;
    EXPECT_EQ(screenViewGeometry(960, 600, false, 3, GPU_FILTER_HQX, &g), 3);
    EXPECT_EQ(g.aspectW, 960);
    EXPECT_EQ(g.aspectH, 600);
    EXPECT_EQ(g.aspectX, 0);
    // A window manager that gave a larger window: the view is centred.
    EXPECT_EQ(screenViewGeometry(1000, 700, false, 3, GPU_FILTER_POINT, &g), 3);
    EXPECT_EQ(g.aspectX, 20);
    EXPECT_EQ(g.aspectY, 50);
}

//----------------------------------------------------------------------------
// Pointers

struct Picture {
    // Four bytes a pixel, row by row, with alpha last. The size is spelled out as a constructor
    // call because braces around the number alone would make a vector of one element.
    std::vector<uint8_t> px = std::vector<uint8_t>(SCREEN_CURSOR_SIZE * SCREEN_CURSOR_SIZE * 4);
    int hotX = -1, hotY = -1;
    const uint8_t* at(int x, int y) const { return &px[(y * SCREEN_CURSOR_SIZE + x) * 4]; }
    bool opaque(int x, int y) const { return at(x, y)[3] == 255; }
};

// Uses EXPECT because the ASSERT macros return without a value and so need a void function. After
// a failure the hot spot may still be at its starting -1, which no arrow expects.
Picture cursor(int c)
{
    Picture p;
    EXPECT_TRUE(screenCursorImage(c, p.px.data(), &p.hotX, &p.hotY));
    return p;
}

TEST(ScreenCursor, ArrowsHaveTheirSizesAndHotSpotsAtTheirTips)
{
    struct Case {
        int cursor;
        int w, h, hotX, hotY;
    };
    const Case cases[] = {
        {MC_WEST, 19, 14, 0, 6},
        {MC_NORTH, 14, 19, 6, 0},
        {MC_EAST, 19, 14, 18, 6},
        {MC_SOUTH, 14, 19, 6, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        Picture p = cursor(c.cursor);
        EXPECT_EQ(p.hotX, c.hotX);
        EXPECT_EQ(p.hotY, c.hotY);
        // The bounds start outside the picture, so the first opaque pixel replaces them all. A
        // picture without opaque pixels leaves 99 and -1 and fails the checks below.
        int maxX = -1, maxY = -1, minX = 99, minY = 99;
        for (int y = 0; y < SCREEN_CURSOR_SIZE; ++y)
            for (int x = 0; x < SCREEN_CURSOR_SIZE; ++x) {
                const uint8_t* v = p.at(x, y);
                if (v[3] == 0) {
                    // A transparent pixel must have no colour left in it either, and it does not
                    // count towards the arrow's bounds.
                    EXPECT_EQ(v[0] | v[1] | v[2], 0);
                    continue;
                }
                ASSERT_EQ(v[3], 255);
                // Only opaque white and opaque black.
                ASSERT_TRUE((v[0] == 255 && v[1] == 255 && v[2] == 255) ||
                            (v[0] == 0 && v[1] == 0 && v[2] == 0));
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        EXPECT_EQ(minX, 0);
        EXPECT_EQ(minY, 0);
        EXPECT_EQ(maxX + 1, c.w);
        EXPECT_EQ(maxY + 1, c.h);
        // The tip is on the outline.
        EXPECT_TRUE(p.opaque(c.hotX, c.hotY));
        EXPECT_EQ(p.at(c.hotX, c.hotY)[0], 0);
    }
}

// The arrows are 19 pixels long, so column x mirrors to 18 - x and row y to 18 - y. The 19x19
// square holds both the lying and the standing shapes. The four bytes are copied into vectors so
// that their values are compared, not the pointers.
TEST(ScreenCursor, EastAndSouthMirrorWestAndNorth)
{
    Picture w = cursor(MC_WEST), e = cursor(MC_EAST), n = cursor(MC_NORTH), s = cursor(MC_SOUTH);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 19; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            ASSERT_EQ(std::vector<uint8_t>(w.at(x, y), w.at(x, y) + 4),
                      std::vector<uint8_t>(e.at(18 - x, y), e.at(18 - x, y) + 4));
            ASSERT_EQ(std::vector<uint8_t>(n.at(x, y), n.at(x, y) + 4),
                      std::vector<uint8_t>(s.at(x, 18 - y), s.at(x, 18 - y) + 4));
        }
    // The west arrow's shaft: white inside a black outline.
    EXPECT_EQ(w.at(1, 6)[0], 255);
    EXPECT_EQ(w.at(17, 6)[0], 255);
    EXPECT_EQ(w.at(18, 6)[0], 0);
}

TEST(ScreenCursor, OnlyTheFourArrowsHavePictures)
{
    std::vector<uint8_t> px(SCREEN_CURSOR_SIZE * SCREEN_CURSOR_SIZE * 4);
    int x, y;
    EXPECT_FALSE(screenCursorImage(MC_DEFAULT, px.data(), &x, &y));
    EXPECT_FALSE(screenCursorImage(MC_COUNT, px.data(), &x, &y));
    EXPECT_FALSE(screenCursorImage(-1, px.data(), &x, &y));
}

//----------------------------------------------------------------------------
// QEL_VIDEO=null

struct Counts {
    int music = 0, render = 0, upload = 0;
    double slept = -1;
};
Counts counts;

// Sets the variable before the test calls screenInit_sys itself, and puts the old environment back
// afterwards. The counters are global and outlast a test, so SetUp clears them.
struct NullVideo : testing::Test {
    void SetUp() override
    {
        std::string old;
        // Whether the variable existed is kept apart from its value, so that TearDown can tell an
        // empty one from an unset one.
        hadOld = plat::getEnv("QEL_VIDEO", &old);
        oldValue = old;
        plat::setEnv("QEL_VIDEO", "null");
        counts = Counts();
        ScreenFrameHooks hooks = {
            [] { ++counts.music; },
            [] { ++counts.render; },
            [] { ++counts.upload; },
            [](double s) { counts.slept = s; },
        };
        screenSetFrameHooks(&hooks);
    }
    void TearDown() override
    {
        // Must also work with the screen already deleted, since the scale test below deletes it
        // itself.
        screenDelete_sys();
        screenSetFrameHooks(nullptr);
        if (hadOld)
            plat::setEnv("QEL_VIDEO", oldValue.c_str());
        else
            plat::unsetEnv("QEL_VIDEO");
    }
    bool hadOld = false;
    std::string oldValue;
};

TEST_F(NullVideo, AcceptsEveryCallWithoutAWindow)
{
    SettingsData settings;
    settings.scale = 3;
    ScreenGeometry g{};
    ASSERT_EQ(screenInit_sys(settings, &g, 0, ScreenSysSetup{"Test", {}}), nullptr);
    ASSERT_NE(screenSys(), nullptr);
    // The null back end has no display and no event queue, but it does have a GPU object, marked
    // headless. The sizes are those of a window at scale 3: 3 * 320 = 960 and 3 * 200 = 600.
    EXPECT_EQ(screenDisplay(), nullptr);
    EXPECT_EQ(screenEventQueue(), nullptr);
    ASSERT_NE(screenGpu(), nullptr);
    EXPECT_TRUE(screenGpu()->headless);
    EXPECT_EQ(g.displayW, 960);
    EXPECT_EQ(g.aspectH, 600);
    EXPECT_EQ(g.aspectX, 0);
    EXPECT_FLOAT_EQ(screenFrameDuration(), 1.0f / 24);

    screenSwapBuffers();
    EXPECT_EQ(counts.music, 1);
    EXPECT_EQ(counts.render, 1);
    // The wait uploads and renders once, then sleeps for all its frames in one call: 3 / 24 =
    // 0.125 seconds.
    screenWait(3);
    EXPECT_EQ(counts.upload, 1);
    EXPECT_EQ(counts.render, 2);
    EXPECT_DOUBLE_EQ(counts.slept, 3.0 / 24);

    screenSetMouseCursor(MC_NORTH);
    EXPECT_EQ(screenSys()->currentCursor, MC_NORTH);
    screenSetMouseCursor(MC_NORTH);
    screenSetMouseCursor(MC_COUNT);     // not a shape: ignored
    EXPECT_EQ(screenSys()->currentCursor, MC_NORTH);
    screenShowMouseCursor(false);
    std::vector<uint8_t> image(320 * 200 * 4, 7);
    screenPresentImage(image.data());
    EXPECT_EQ(counts.render, 2);        // presenting an image runs no layers
}

TEST_F(NullVideo, ScalesOutsideOneToFiveAreTakenAsTheNearest)
{
    struct Case {
        int scale, expected;
    };
    // 1 << 30 times 320 does not fit a 32-bit int, so the scale has to be limited before it is
    // multiplied.
    const Case cases[] = {{0, 1}, {-4, 1}, {1, 1}, {5, 5}, {6, 5}, {1 << 30, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        SettingsData settings;
        settings.scale = c.scale;
        ScreenGeometry g{};
        // The first pass creates, the later ones re-create.
        ASSERT_EQ(screenInit_sys(settings, &g, screenSys() ? 1 : 0, ScreenSysSetup{}), nullptr);
        EXPECT_EQ(g.aspectW, 320 * c.expected);
        EXPECT_EQ(screenSys()->scale, c.expected);
        EXPECT_TRUE(screenGpu()->headless);
    }
    screenDelete_sys();
    EXPECT_EQ(screenSys(), nullptr);
    EXPECT_EQ(screenGpu(), nullptr);
}

} // namespace

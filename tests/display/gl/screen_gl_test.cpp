// The screen layer's frame on a real GL context (run under Xvfb by ctest):
// the screen image uploaded only when marked, the blinking text cursor
// written into the texture alone, the view lowered over a black window
// while shaking, and the layers drawn over the image.  The point filter
// at scale 2 shows every pixel exactly, so the view read back with
// glReadPixels is compared pixel by pixel.

#define GL_GLEXT_PROTOTYPES 1
#include "display/screen.h"

#include "data/services.h"
#include "data/settings.h"
#include "display/gpu.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/screen_allegro.h"
#include "platform/osfile.h"
#include "tests/display/gl/view_frames.h"
#include "tests/display/pak_files.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

const int kScale = 2;
const RGBA kFill = {40, 60, 90, 255};

// Glyphs 28..31 of the charset: the cursor's four pictures, each a
// colour of its own filling the cell; the other glyphs are black.
RGBA cursorColour(int glyph)
{
    return RGBA{uint8_t(200 + glyph), uint8_t(glyph * 4), 7, 255};
}

class ScreenFrame : public ::testing::Test {
protected:
    PakFiles pak{QEL_RENDER_PAK};
    ScreenGeometry g{};
    Screen screen{};
    ImageInfo charset;
    ScreenLayer layers[4] = {};

    void SetUp() override
    {
        ASSERT_EQ(pak.error(), nullptr);
        plat::unsetEnv("QEL_VIDEO");
        SettingsData settings;
        settings.scale = kScale;
        settings.filter = GPU_FILTER_POINT;
        ASSERT_EQ(nullptr, screenInit_sys(settings, &g, 0, ScreenSysSetup{"qel test", pak.files()}));
        while (glGetError() != GL_NO_ERROR) {
        }
        charset.image = Image::create(8, 256 * 8);
        charset.image->fill(Image::black);
        for (int glyph = 28; glyph < 32; ++glyph) {
            const RGBA c = cursorColour(glyph);
            charset.image->fillRect(0, glyph * 8, 8, 8, c.r, c.g, c.b, c.a);
        }
        Image::screen = Image::create(GPU_SCREEN_W, GPU_SCREEN_H);
        Image::screen->fill(kFill);
        screen.layers = layers;
        screen.layerCount = 4;
        screen.charset = &charset;
        screen.state.displayW = g.displayW;
        screen.state.displayH = g.displayH;
        screen.state.aspectW = g.aspectW;
        screen.state.aspectH = g.aspectH;
        screen.state.aspectX = g.aspectX;
        screen.state.aspectY = g.aspectY;
        qel.screen = &screen;
    }
    void TearDown() override
    {
        qel.screen = nullptr;
        delete Image::screen;
        Image::screen = nullptr;
        screenDelete_sys();
    }

    // The view's colour at a screen-image pixel (its top-left window pixel).
    std::vector<int> at(int x, int y)
    {
        uint8_t p[4];
        glReadPixels(g.aspectX + x * kScale, g.displayH - g.aspectY - 1 - y * kScale, 1, 1, GL_RGBA,
                     GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    static std::vector<int> rgb(RGBA c) { return {c.r, c.g, c.b}; }
};

TEST_F(ScreenFrame, TheImageIsUploadedOnlyWhenMarked)
{
    screenUploadToGPU();
    screenRender();
    EXPECT_EQ(rgb(kFill), at(100, 100));
    // Changed but not marked: the frame still shows the old image.
    Image::screen->fill(RGBA{250, 10, 10, 255});
    screenRender();
    EXPECT_EQ(rgb(kFill), at(100, 100));
    screenUploadToGPU();
    screenRender();
    EXPECT_EQ((std::vector<int>{250, 10, 10}), at(100, 100));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(ScreenFrame, TheCursorBlinksInTheTextureAlone)
{
    screenSetCursorPos(5, 3);
    for (int cycle : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(cycle);
        screen.state.currentCycle = cycle;
        screenUploadToGPU();
        screenRender();
        const RGBA want = cursorColour(31 - (cycle & 3));
        EXPECT_EQ(rgb(want), at(5 * 8, 3 * 8));
        EXPECT_EQ(rgb(want), at(5 * 8 + 7, 3 * 8 + 7));
        EXPECT_EQ(rgb(kFill), at(6 * 8, 3 * 8));
    }
    // The screen image has no cursor in it.
    RGBA c;
    Image::screen->getPixel(5 * 8, 3 * 8, c);
    EXPECT_EQ(rgb(kFill), rgb(c));
    // Off: the next upload shows the image there again.
    screenShowCursor(false);
    screenUploadToGPU();
    screenRender();
    EXPECT_EQ(rgb(kFill), at(5 * 8, 3 * 8));
}

TEST_F(ScreenFrame, ShakingLowersTheViewOverBlack)
{
    // A white top row and a red bottom row in the image.
    Image::screen->fillRect(0, 0, GPU_SCREEN_W, 1, 255, 255, 255, 255);
    Image::screen->fillRect(0, GPU_SCREEN_H - 1, GPU_SCREEN_W, 1, 255, 0, 0, 255);
    screenUploadToGPU();
    screen.state.shakeOffset = g.aspectH / 200;     // one scale unit: 2 pixels
    screenRender();
    const std::vector<uint8_t> view = readView(g);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &view[(size_t(y) * g.aspectW + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The window's top two rows are cleared black, the image's first row
    // follows, and its last row is pushed out of the window.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), pixel(10, 0));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), pixel(10, 1));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), pixel(10, 2));
    EXPECT_EQ((std::vector<int>{255, 255, 255}), pixel(10, 3));
    EXPECT_EQ(rgb(kFill), pixel(10, 4));
    EXPECT_EQ(rgb(kFill), pixel(10, g.aspectH - 1));
    // Back at rest the view is where it was.
    screen.state.shakeOffset = 0;
    screenRender();
    EXPECT_EQ((std::vector<int>{255, 255, 255}), at(10, 0));
    EXPECT_EQ((std::vector<int>{255, 0, 0}), at(10, GPU_SCREEN_H - 1));
}

TEST_F(ScreenFrame, LayersDrawOverTheImage)
{
    screenSetLayer(1, [](ScreenState*, void*) {
        gpu_invertColors(screenGpu());
    }, nullptr);
    screenUploadToGPU();
    screenRender();
    EXPECT_EQ((std::vector<int>{255 - kFill.r, 255 - kFill.g, 255 - kFill.b}), at(50, 60));
    screenSetLayer(1, nullptr, nullptr);
    screenRender();
    EXPECT_EQ(rgb(kFill), at(50, 60));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

} // namespace

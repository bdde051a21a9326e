// GUI layouts through the real renderer (run under Xvfb by ctest): the
// pause screen drawn over a screen image as the event loop's pause screen
// draws it, read back from the frame and from the X screen after the flip.

#define GL_GLEXT_PROTOTYPES 1
#include "display/gui.h"
#include "display/screen_allegro.h"

#include "data/settings.h"
#include "platform/osfile.h"
#include "tests/display/gl/view_frames.h"
#include "tests/display/gl/x_screen.h"
#include "tests/display/package_fonts.h"
#include "tests/display/pak_files.h"

#include <GL/gl.h>
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

const int W = GPU_SCREEN_W;

// "Paused" is colour 10 of the GUI colour table, (255, 220, 64).
bool yellow(const uint8_t* p)
{
    return p[0] > 200 && p[1] > 170 && p[2] < 110;
}

struct GuiWindow : testing::Test {
    void TearDown() override { screenDelete_sys(); }
};

TEST_F(GuiWindow, PauseScreenDimsTheFrameAndShowsPausedInItsBand)
{
    PakFiles pak(QEL_RENDER_PAK);
    ASSERT_EQ(pak.error(), nullptr);
    PackageFonts fonts(pak);
    ASSERT_EQ(fonts.error(), "");
    plat::unsetEnv("QEL_VIDEO");
    SettingsData settings;
    settings.scale = 3;
    settings.filter = GPU_FILTER_POINT;
    ScreenGeometry g{};
    ASSERT_EQ(screenInit_sys(settings, &g, 0, ScreenSysSetup{"qel test", pak.files()}), nullptr);
    ASSERT_EQ(g.aspectW, 960);
    ASSERT_EQ(g.aspectH, 600);
    GpuState* gpu = screenGpu();

    // What the pause screen does: the overlay into list 0 once, then list
    // 0 drawn over each frame presented.
    const std::vector<uint8_t> card = gradientCard();
    screenDrawImage(card.data());
    const char text[8] = {19, 10, 'P', 'a', 'u', 's', 'e', 'd'};    // as the event loop hands it
    ASSERT_TRUE(gui_buildPause(gpu, g.aspectW, g.aspectH, fonts.table(), PackageFonts::COUNT, text,
                               sizeof text));
    gpu_drawGui(gpu, 0, -1, 0);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> view = readView(g);

    // The band: rows 252 to 347 from the top (and from the bottom).
    const int bandTop = 252, bandBottom = 348;
    int letters = 0, lettersOutside = 0, wrongDim = 0;
    int left = g.aspectW, right = -1, top = g.aspectH, bottom = -1;
    for (int y = 0; y < g.aspectH; ++y)
        for (int x = 0; x < g.aspectW; ++x) {
            const uint8_t* v = &view[(size_t(y) * g.aspectW + x) * 3];
            if (yellow(v)) {
                const bool inBand = y >= bandTop && y < bandBottom;
                letters += inBand;
                lettersOutside += !inBand;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                continue;
            }
            // Away from the letters the frame shows through colour 128
            // (black at alpha 160): 95/255 of the screen image.
            if (y >= bandTop && y < bandBottom && x >= 300 && x < 660)
                continue;   // the letters' edges blend
            const uint8_t* c = &card[((y / 3) * W + x / 3) * 4];
            for (int k = 0; k < 3; ++k)
                wrongDim += std::abs(int(v[k]) - int(c[k]) * 95 / 255) > 2;
        }
    EXPECT_EQ(wrongDim, 0);
    EXPECT_EQ(lettersOutside, 0);
    // Six letters at 47.5 pixels per em cover a good part of their band,
    // centred across the view and near its top.
    EXPECT_GT(letters, 6 * 150);
    EXPECT_NEAR((left + right) / 2.0, 480.0, 6.0);
    EXPECT_GT(right - left, 100);
    EXPECT_LT(top, bandTop + 20);

    // After the flip the X screen shows the same: a screenshot's pixels.
    int wx = 0, wy = 0;
    al_get_window_position(screenDisplay(), &wx, &wy);
    int letterX = -1, letterY = -1;
    for (int y = top; y <= bottom && letterX < 0; ++y)
        for (int x = left; x <= right; ++x)
            if (yellow(&view[(size_t(y) * g.aspectW + x) * 3])) {
                letterX = x, letterY = y;
                break;
            }
    ASSERT_GE(letterX, 0);
    screenSwapBuffers();
    int rgb[3];
    ASSERT_TRUE(xScreenPixel(wx + g.aspectX + letterX, wy + g.aspectY + letterY, rgb));
    EXPECT_TRUE(yellow(std::vector<uint8_t>{uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])}.data()))
        << rgb[0] << "," << rgb[1] << "," << rgb[2];
    ASSERT_TRUE(xScreenPixel(wx + g.aspectX + 30, wy + g.aspectY + 500, rgb));
    const uint8_t* c = &card[((500 / 3) * W + 30 / 3) * 4];
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(rgb[k], c[k] * 95 / 255, 2) << k;
}

}  // namespace

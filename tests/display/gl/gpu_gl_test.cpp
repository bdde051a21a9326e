// The window and the GPU renderer on a real GL 3.3 context (run under
// Xvfb by ctest): the screen image drawn through each filter of the render
// package and read back with glReadPixels, GUI triangles over it, work
// buffers, textures, and the messages of missing or broken resources.
//
// The filter pictures are compared with golden PNGs in gl/golden/.  After an
// intended change to a filter, rerun with QEL_UPDATE_GOLDEN=1 in the
// environment to rewrite them, and review the pictures.

#define GL_GLEXT_PROTOTYPES 1
#include "display/screen_allegro.h"
#include "display/txf_draw.h"

#include "data/settings.h"
#include "platform/osfile.h"
#include "tests/display/gl/view_frames.h"
#include "tests/display/gl/x_screen.h"
#include "tests/display/pak_files.h"
#include "tests/display/test_png.h"

#include <GL/gl.h>
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int W = GPU_SCREEN_W, H = GPU_SCREEN_H;
const uint8_t background[3] = {40, 60, 90};

// Shapes the filters treat differently, inside a margin of flat
// background: 45-degree and 2:1 lines, a disc, a checkerboard, lone pixels
// and letter-like blocks, all within the top-left 96x64 pixels.
const int CARD_W = 96, CARD_H = 64;

std::vector<uint8_t> filterCard()
{
    std::vector<uint8_t> px(W * H * 4);
    auto set = [&](int x, int y, int r, int g, int b) {
        uint8_t* p = &px[(y * W + x) * 4];
        p[0] = uint8_t(r);
        p[1] = uint8_t(g);
        p[2] = uint8_t(b);
        p[3] = 255;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            set(x, y, background[0], background[1], background[2]);
    for (int i = 0; i < 40; ++i) {
        set(8 + i, 8 + i, 255, 255, 255);           // 45 degrees, one pixel wide
        set(8 + i, 50 - i / 2, 255, 200, 0);        // 2:1
        set(52 + i / 2, 12 + i, 0, 220, 120);       // 1:2
    }
    for (int y = 0; y < 16; ++y)                    // a disc
        for (int x = 0; x < 16; ++x)
            if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) < 56)
                set(64 + x, 10 + y, 200, 40, 40);
    for (int y = 0; y < 8; ++y)                     // a checkerboard
        for (int x = 0; x < 8; ++x)
            if ((x + y) & 1)
                set(64 + x, 32 + y, 0, 0, 0);
            else
                set(64 + x, 32 + y, 255, 255, 255);
    set(78, 34, 255, 255, 255);                     // lone pixels
    set(82, 38, 255, 0, 255);
    static const char* const letters[8] = {       // "qel" as 8x8 cells
        "  ##  #   ###  #   ",
        " #  # #   #    #   ",
        " #  # #   ##   #   ",
        " #  # #   #    #   ",
        "  ### ### ###  ### ",
        "    #              ",
        "    #              ",
        "                   ",
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; letters[y][x]; ++x)
            if (letters[y][x] == '#')
                set(20 + x, 44 + y, 240, 240, 255);
    return px;
}

// The colour at a view pixel (top-left origin).
std::vector<int> viewPixel(const ScreenGeometry& g, int x, int y)
{
    uint8_t p[4];
    glReadPixels(g.aspectX + x, g.displayH - g.aspectY - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

GLenum drainErrors()
{
    GLenum first = GL_NO_ERROR;
    for (GLenum e; (e = glGetError()) != GL_NO_ERROR;)
        if (first == GL_NO_ERROR)
            first = e;
    return first;
}

struct Window : testing::Test {
    Window() : pak(QEL_RENDER_PAK) {}

    void SetUp() override
    {
        ASSERT_EQ(pak.error(), nullptr) << QEL_RENDER_PAK;
        plat::unsetEnv("QEL_VIDEO");
    }
    void TearDown() override { screenDelete_sys(); }

    // Opens the window; the message on failure.
    const char* open(int scale, int filter, bool fullscreen = false, int reset = 0)
    {
        SettingsData settings;
        settings.scale = scale;
        settings.filter = uint8_t(filter);
        settings.fullscreen = fullscreen;
        const char* err = screenInit_sys(settings, &g, reset, ScreenSysSetup{"qel test", pak.files()});
        if (!err)
            drainErrors();
        return err;
    }

    PakFiles pak;
    ScreenGeometry g{};
};

//----------------------------------------------------------------------------
// The point filter copies every pixel

TEST_F(Window, PointFilterShowsTheScreenImageExactly)
{
    const std::vector<uint8_t> card = gradientCard();
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(open(scale, GPU_FILTER_POINT, false, scale > 1), nullptr);
        ASSERT_EQ(g.aspectW, W * scale);
        EXPECT_EQ(screenGpu()->scalerProgram, 0u);
        screenDrawImage(card.data());
        const std::vector<uint8_t> view = readView(g);
        EXPECT_EQ(drainErrors(), GLenum(GL_NO_ERROR));
        int wrong = 0;
        for (int y = 0; y < g.aspectH; ++y)
            for (int x = 0; x < g.aspectW; ++x) {
                const uint8_t* got = &view[(size_t(y) * g.aspectW + x) * 3];
                const uint8_t* want = &card[((y / scale) * W + x / scale) * 4];
                wrong += !std::equal(got, got + 3, want);
            }
        EXPECT_EQ(wrong, 0);
        screenSwapBuffers();
    }
}

TEST_F(Window, AnyFilterAtScaleOneDrawsUnfiltered)
{
    // Even with the filter's own files gone.
    pak.remove("hq2x.glsl");
    pak.remove("hq2x.png");
    ASSERT_EQ(open(1, GPU_FILTER_HQX), nullptr);
    EXPECT_EQ(screenGpu()->scalerProgram, 0u);
    EXPECT_EQ(screenGpu()->lutTexture, 0u);
    const std::vector<uint8_t> card = gradientCard();
    screenDrawImage(card.data());
    EXPECT_EQ(readView(g)[(5 * W + 7) * 3 + 1], card[(5 * W + 7) * 4 + 1]);
}

//----------------------------------------------------------------------------
// The filters of the render package

struct FilterCase {
    int filter;
    const char* name;
};
const FilterCase filters[] = {
    {GPU_FILTER_HQX, "hqx"}, {GPU_FILTER_XBR, "xbr-lv2"}, {GPU_FILTER_XBRZ, "xbrz"}};

// Compares a picture with its golden PNG: every channel within 4, and
// within 32 on all but one pixel in a thousand (other drivers round
// differently).  Writes the golden file instead under QEL_UPDATE_GOLDEN.
void expectGolden(const std::string& name, int w, int h, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 255);
    for (int i = 0; i < w * h; ++i)
        std::copy_n(&rgb[size_t(i) * 3], 3, &rgba[size_t(i) * 4]);
    const std::string path = std::string(QEL_GOLDEN_DIR) + "/" + name + ".png";
    std::string update;
    if (plat::getEnv("QEL_UPDATE_GOLDEN", &update) && update == "1") {
        ASSERT_TRUE(testPngWrite(path, w, h, rgba.data())) << path;
        return;
    }
    int gw = 0, gh = 0;
    std::vector<uint8_t> golden;
    ASSERT_TRUE(testPngRead(path, &gw, &gh, &golden))
        << path << " is missing: run with QEL_UPDATE_GOLDEN=1 to make it";
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    int loose = 0, worst = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(rgba[i + c]) - int(golden[i + c]));
            worst = std::max(worst, d);
            loose += d > 4;
        }
    EXPECT_LE(loose, w * h / 1000) << name << ": worst difference " << worst;
    EXPECT_LE(worst, 32) << name;
}

TEST_F(Window, EveryFilterDrawsTheTestCardAtScalesTwoToFour)
{
    const std::vector<uint8_t> card = filterCard();
    for (const FilterCase& f : filters)
        for (int scale = 2; scale <= 4; ++scale) {
            const std::string name = std::string(f.name) + "-" + std::to_string(scale) + "x";
            SCOPED_TRACE(name);
            ASSERT_EQ(open(scale, f.filter, false, screenSys() != nullptr), nullptr);
            ASSERT_NE(screenGpu()->scalerProgram, 0u);
            EXPECT_EQ(screenGpu()->lutTexture != 0, f.filter == GPU_FILTER_HQX);
            screenDrawImage(card.data());
            const std::vector<uint8_t> view = readView(g);
            ASSERT_EQ(drainErrors(), GLenum(GL_NO_ERROR));

            // Away from the shapes the background stays exactly as it is.
            int changed = 0;
            for (int y = 0; y < g.aspectH; ++y)
                for (int x = 0; x < g.aspectW; ++x)
                    if (x >= CARD_W * scale || y >= CARD_H * scale)
                        changed += !std::equal(background, background + 3,
                                               &view[(size_t(y) * g.aspectW + x) * 3]);
            EXPECT_EQ(changed, 0);

            // The shapes, against the golden picture.
            const int cw = CARD_W * scale, ch = CARD_H * scale;
            std::vector<uint8_t> crop(size_t(cw) * ch * 3);
            for (int y = 0; y < ch; ++y)
                std::copy_n(&view[size_t(y) * g.aspectW * 3], cw * 3, &crop[size_t(y) * cw * 3]);
            expectGolden(name, cw, ch, crop);

            // A filter smooths: a 45-degree line is no longer a staircase
            // of the two colours only.
            int mixed = 0;
            for (int i = 0; i < cw * ch; ++i) {
                const uint8_t* p = &crop[size_t(i) * 3];
                const bool pure = std::equal(p, p + 3, background) ||
                                  (p[0] == 255 && p[1] == 255 && p[2] == 255);
                mixed += !pure;
            }
            EXPECT_GT(mixed, 0);
            screenSwapBuffers();
        }
}

TEST_F(Window, FiltersBuildAtScaleFive)
{
    // HQX has tables up to 4x: at 5 it uses hq4x.png and its 4x program.
    for (const FilterCase& f : filters) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(open(5, f.filter, false, screenSys() != nullptr), nullptr);
        EXPECT_NE(screenGpu()->scalerProgram, 0u);
        const std::vector<uint8_t> card = filterCard();
        screenDrawImage(card.data());
        EXPECT_EQ(drainErrors(), GLenum(GL_NO_ERROR));
    }
}

//----------------------------------------------------------------------------
// Missing and broken resources

TEST_F(Window, MissingOrBrokenResourcesAreNamed)
{
    const std::string notGlsl = "#ifdef VERTEX\nvoid main() { this is not GLSL }\n#endif\n";
    // Each stage alone compiles; they disagree on texCoord, so linking fails.
    const std::string unlinkable =
        "#define SCALE 2\n"
        "#ifdef VERTEX\nlayout(location = 0) in vec3 position;\nout vec2 texCoord;\n"
        "void main() { texCoord = position.xy; gl_Position = vec4(position, 1.0); }\n#endif\n"
        "#ifdef FRAGMENT\nin vec3 texCoord;\nout vec4 c;\nvoid main() { c = vec4(texCoord, 1.0); }\n"
        "#endif\n";
    struct Case {
        const char* what;
        int filter, scale;
        const char* file;
        const char* replacement;    // null: the file is taken away
        const char* message;
        bool logged;
    };
    const Case cases[] = {
        {"font", GPU_FILTER_POINT, 2, "cfont.png", nullptr, "(cfont.png)", false},
        {"GUI picture", GPU_FILTER_POINT, 2, "gui.png", nullptr, "(gui.png)", false},
        {"GUI picture not a PNG", GPU_FILTER_POINT, 2, "gui.png", "not a picture", "(gui.png)", false},
        {"GUI shader", GPU_FILTER_POINT, 2, "msdf.glsl", nullptr, "(msdf.glsl)", false},
        {"GUI shader broken", GPU_FILTER_POINT, 2, "msdf.glsl", notGlsl.c_str(), "(msdf.glsl)", true},
        {"HQX table 2x", GPU_FILTER_HQX, 2, "hq2x.png", nullptr, "(hq2x.png)", false},
        // The table that is missing is named, not always the 2x one.
        {"HQX table 3x", GPU_FILTER_HQX, 3, "hq3x.png", nullptr, "(hq3x.png)", false},
        {"HQX table 4x", GPU_FILTER_HQX, 5, "hq4x.png", nullptr, "(hq4x.png)", false},
        {"HQX shader", GPU_FILTER_HQX, 3, "hq2x.glsl", nullptr, "(hq2x.glsl)", false},
        {"HQX shader broken", GPU_FILTER_HQX, 2, "hq2x.glsl", notGlsl.c_str(), "(hq2x.glsl)", true},
        {"xBR shader", GPU_FILTER_XBR, 2, "xbr-lv2.glsl", nullptr, "(xbr-lv2.glsl)", false},
        {"xBRZ shader unlinkable", GPU_FILTER_XBRZ, 4, "xbrz-freescale.glsl", unlinkable.c_str(),
         "(xbrz-freescale.glsl)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PakFiles files(QEL_RENDER_PAK);
        if (c.replacement)
            files.replace(c.file, c.replacement);
        else
            files.remove(c.file);
        SettingsData settings;
        settings.scale = c.scale;
        settings.filter = uint8_t(c.filter);
        testing::internal::CaptureStderr();
        const char* err = screenInit_sys(settings, &g, screenSys() != nullptr,
                                         ScreenSysSetup{nullptr, files.files()});
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(std::string(err), std::string("Unable to obtain OpenGL resource ") + c.message);
        EXPECT_EQ(!log.empty(), c.logged) << log;
        screenDelete_sys();
    }
    // A shader that the chosen filter does not use may be missing.
    pak.remove("xbr-lv2.glsl");
    EXPECT_EQ(open(2, GPU_FILTER_POINT), nullptr);
}

//----------------------------------------------------------------------------
// GUI triangles, work buffers and textures

TEST_F(Window, GuiTrianglesDrawColoursOfTheColourTable)
{
    ASSERT_EQ(open(2, GPU_FILTER_POINT), nullptr);
    GpuState* gpu = screenGpu();
    const std::vector<uint8_t> card = filterCard();
    for (int frame = 0; frame < 2; ++frame) {   // both buffers of the HUD list
        SCOPED_TRACE(frame);
        screenDrawImage(card.data());
        float* p = gpu_beginTris(gpu, 1);
        ASSERT_NE(p, nullptr);
        float yellow[4], backdrop[4];
        gpu_guiClutUV(gpu, yellow, 10);
        gpu_guiClutUV(gpu, backdrop, 128);
        // View pixels, origin bottom left.
        const float a[4] = {100, 300, 40, 20}, b[4] = {300, 300, 40, 20};
        p = gpu_emitQuad(p, a, yellow);
        p = gpu_emitQuad(p, b, backdrop);
        gpu_endTris(gpu, 1, p);
        EXPECT_EQ(gpu->lists[1].used, 2 * GPU_QUAD_FLOATS);
        gpu_drawGui(gpu, 1, -1, 0);
        EXPECT_EQ(drainErrors(), GLenum(GL_NO_ERROR));

        EXPECT_EQ(viewPixel(g, 120, g.aspectH - 310), (std::vector<int>{255, 220, 64}));
        // Black at alpha 160 over the background keeps 95/255 of it.
        std::vector<int> dim = viewPixel(g, 320, g.aspectH - 310);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dim[c], background[c] * 95 / 255, 2) << c;
        // Outside the quads the image shows.
        EXPECT_EQ(viewPixel(g, 200, g.aspectH - 310),
                  (std::vector<int>{background[0], background[1], background[2]}));
        screenSwapBuffers();
    }
}

TEST_F(Window, GuiProgramTellsGlyphsFillsAndButtonsApart)
{
    // A font field that is 255 on the left half and 128 on the right: full
    // coverage and the glyph edge.
    std::vector<uint8_t> field(16 * 16 * 4, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            std::fill_n(&field[(y * 16 + x) * 4], 3, uint8_t(128));
    pak.replace("cfont.png", testPngEncode(16, 16, PNG_FORMAT_RGBA, field.data()));
    ASSERT_EQ(open(1, GPU_FILTER_POINT), nullptr);
    GpuState* gpu = screenGpu();
    const std::vector<uint8_t> card = filterCard();

    const float button[4] = {46.0f / 256, 38.0f / 256, 46.0f / 256, 38.0f / 256};  // the plate's middle
    const float inside[4] = {0.2f, 0.5f, 0.2f, 0.5f}, edge[4] = {0.8f, 0.5f, 0.8f, 0.5f};
    struct Case {
        const char* what;
        const float* uv;
        float p, q;
        int widget, pressed;
        std::vector<int> expected;  // empty: the unpressed button's colour x 0.75
    };
    float clut[4];
    gpu_guiClutUV(gpu, clut, 33);
    const std::vector<int> bg = {background[0], background[1], background[2]};
    // Near the field's middle value the glyph covers about half: coverage
    // (128 / 255 - 0.5) x 8 + 0.5 of colour 10 over the background.
    const double a = (128 / 255.0 - 0.5) * 8 + 0.5;
    const std::vector<int> half = {int(std::lround(40 + a * (255 - 40))),
                                   int(std::lround(60 + a * (220 - 60))),
                                   int(std::lround(90 + a * (64 - 90)))};
    const Case cases[] = {
        {"glyph inside", inside, 8, 10, -1, 0, {255, 220, 64}},
        {"glyph edge", edge, 8, 10, -1, 0, half},
        {"fill", clut, 0, 0, -1, 0, {120, 200, 255}},
        {"button", button, -1, 0, -1, 0, {}},
        {"other button pressed", button, -1, 0, 3, 1, {}},
        {"button pressed", button, -1, 0, 0, 1, {}},
    };
    std::vector<int> plate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screenDrawImage(card.data());
        const float rect[4] = {100, 100, 20, 20};
        float* p = gpu_beginTris(gpu, 0);
        ASSERT_NE(p, nullptr);
        gpu_endTris(gpu, 0, gpu_emitQuadPq(p, rect, c.uv, c.p, c.q));
        gpu_drawGui(gpu, 0, c.widget, c.pressed);
        EXPECT_EQ(drainErrors(), GLenum(GL_NO_ERROR));
        const std::vector<int> got = viewPixel(g, 110, H - 110);
        if (plate.empty()) {
            if (!c.expected.empty()) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], c.expected[k], 3) << k;
                continue;
            }
            plate = got;    // the button as drawn unpressed
            EXPECT_NE(plate, bg);
        } else if (std::string(c.what) == "button pressed") {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], plate[k] * 3 / 4, 3) << k;
        } else {
            EXPECT_EQ(got, plate);
        }
    }
}

TEST_F(Window, TextOfThePackagesFontsShowsInItsBand)
{
    ASSERT_EQ(open(2, GPU_FILTER_POINT), nullptr);
    GpuState* gpu = screenGpu();
    std::string file;
    ASSERT_TRUE(pak.read("cfont-comfortaa.txf", &file));
    std::vector<uint32_t> aligned((file.size() + 3) / 4);
    std::memcpy(aligned.data(), file.data(), file.size());
    const char* error = nullptr;
    const TxfHeader* font = txf_font(aligned.data(), file.size(), &error);
    ASSERT_NE(font, nullptr) << error;

    const std::vector<uint8_t> card = filterCard();
    screenDrawImage(card.data());
    TxfDrawState ds{};
    const TxfHeader* fonts[1] = {font};
    ds.fontTable = fonts;
    ds.fontCount = 1;
    ASSERT_NE(txf_begin(&ds, 0, 48, 200, 150), 0);
    ds.colour = 10;     // "Paused" yellow
    const uint8_t text[] = "Paused";
    float* p = gpu_beginTris(gpu, 1);
    ASSERT_NE(p, nullptr);
    const int glyphs = txf_genText(&ds, p + 3, p, GPU_VERTEX_FLOATS, text, 6);
    EXPECT_EQ(glyphs, 6);
    gpu_endTris(gpu, 1, p + glyphs * 6 * GPU_VERTEX_FLOATS);
    gpu_drawGui(gpu, 1, -1, 0);
    EXPECT_EQ(drainErrors(), GLenum(GL_NO_ERROR));

    const std::vector<uint8_t> view = readView(g);
    // Rows of the view (top first) between the baseline and the ascender;
    // the test card's shapes lie left of x = 192.
    const int top = g.aspectH - 150 - 40, bottom = g.aspectH - 150;
    int yellow = 0, elsewhere = 0;
    for (int y = 0; y < g.aspectH; ++y)
        for (int x = CARD_W * 2; x < g.aspectW; ++x) {
            const uint8_t* v = &view[(size_t(y) * g.aspectW + x) * 3];
            const bool isYellow = v[0] > 200 && v[1] > 170 && v[2] < 110;
            if (y >= top && y < bottom && x >= 200 && x < 400)
                yellow += isYellow;
            else if (y < top - 10 || y > bottom + 12 || x >= 420)
                elsewhere += isYellow;
        }
    // Six letters cover a good part of their band, and nothing shows far
    // from it.
    EXPECT_GT(yellow, 6 * 60);
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(Window, WorkBufferUploadsOnlyTheDirtySpan)
{
    ASSERT_EQ(open(1, GPU_FILTER_POINT), nullptr);
    GpuState* gpu = screenGpu();
    const int caps[] = {GPU_QUAD_FLOATS, GPU_QUAD_FLOATS, GPU_QUAD_FLOATS};
    WorkBuffer* buf = gpu_allocWorkBuffer(caps, 3);
    ASSERT_NE(buf, nullptr);
    auto writeRegion = [&](int i, int colour, bool end) {
        float uv[4];
        gpu_guiClutUV(gpu, uv, colour);
        const float rect[4] = {float(20 + 60 * i), 100, 40, 40};
        float* p = gpu_emitQuad(gpu_beginRegion(buf, i), rect, uv);
        if (end)
            gpu_endRegion(buf, i, p);
    };
    const std::vector<uint8_t> card = filterCard();
    auto drawRegions = [&] {
        screenDrawImage(card.data());
        gpu_enableGui(gpu, -1, 0);
        for (int i = 0; i < 3; ++i)
            gpu_drawTrisRegion(gpu, 0, &buf->regions[i]);
        EXPECT_EQ(drainErrors(), GLenum(GL_NO_ERROR));
    };
    writeRegion(0, 10, true);   // yellow
    writeRegion(1, 33, true);   // light blue
    writeRegion(2, 10, true);
    gpu_updateWorkBuffer(gpu, 0, buf);
    drawRegions();
    EXPECT_EQ(viewPixel(g, 100, 80), (std::vector<int>{120, 200, 255}));

    // Regions 0 and 2 change; region 1 is rewritten in memory but its end
    // is not marked, so the list keeps its old quad inside the span.
    writeRegion(0, 63, true);
    writeRegion(1, 10, false);
    buf->regions[1].used = GPU_QUAD_FLOATS;
    writeRegion(2, 63, true);
    gpu_updateWorkBuffer(gpu, 0, buf);
    drawRegions();
    EXPECT_EQ(viewPixel(g, 40, 80), (std::vector<int>{150, 150, 175}));
    EXPECT_EQ(viewPixel(g, 100, 80), (std::vector<int>{120, 200, 255}));
    EXPECT_EQ(viewPixel(g, 160, 80), (std::vector<int>{150, 150, 175}));
    gpu_freeWorkBuffer(buf);
}

TEST_F(Window, TexturesClipInvertAndScissor)
{
    ASSERT_EQ(open(1, GPU_FILTER_POINT), nullptr);
    GpuState* gpu = screenGpu();
    const std::vector<uint8_t> card = filterCard();
    screenDrawImage(card.data());

    // Blits that reach past the screen texture keep their inside part.
    std::vector<uint8_t> red(4 * 4 * 4), green(4 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255, red[i + 3] = 255;
        green[i + 1] = 255, green[i + 3] = 255;
    }
    const uint32_t screen = gpu_screenTexture(gpu);
    gpu_blitTexture(screen, W - 2, H - 2, 4, 4, red.data());
    gpu_blitTexture(screen, -3, -1, 4, 4, green.data());
    gpu_blitTexture(screen, W + 5, 0, 4, 4, red.data());
    gpu_blitTexture(screen, -10, -10, 4, 4, red.data());
    gpu_drawTextureScaled(gpu, screen);
    EXPECT_EQ(drainErrors(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(viewPixel(g, W - 1, H - 1), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(viewPixel(g, W - 2, H - 2), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(viewPixel(g, W - 3, H - 3), (std::vector<int>{40, 60, 90}));
    EXPECT_EQ(viewPixel(g, 0, 2), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(viewPixel(g, 1, 0), (std::vector<int>{40, 60, 90}));   // column -2 + 3 = 1 is out
    EXPECT_EQ(viewPixel(g, 0, 3), (std::vector<int>{40, 60, 90}));

    // A texture of our own, drawn over the view.
    const uint8_t quad[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
    const uint32_t t = gpu_makeTexture(2, 2, quad);
    ASSERT_NE(t, 0u);
    gpu_drawTextureScaled(gpu, t);
    EXPECT_EQ(viewPixel(g, 10, 10), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(viewPixel(g, W - 10, H - 10), (std::vector<int>{9, 9, 9}));
    gpu_freeTexture(t);

    // Inverting and clearing inside a scissor box.
    screenDrawImage(card.data());
    gpu_invertColors(gpu);
    EXPECT_EQ(viewPixel(g, 200, 100), (std::vector<int>{255 - 40, 255 - 60, 255 - 90}));
    const int box[4] = {10, 10, 5, 5};
    gpu_setScissor(box);
    const float blue[4] = {0, 0, 1, 1};
    gpu_clear(gpu, blue);
    gpu_setScissor(nullptr);
    EXPECT_EQ(viewPixel(g, 12, H - 12), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(viewPixel(g, 20, H - 12), (std::vector<int>{255 - 40, 255 - 60, 255 - 90}));
    EXPECT_EQ(drainErrors(), GLenum(GL_NO_ERROR));
}

//----------------------------------------------------------------------------
// Re-creation and full screen

TEST_F(Window, ReCreationKeepsTheQueueAndPointers)
{
    ASSERT_EQ(open(2, GPU_FILTER_POINT), nullptr);
    ASSERT_NE(screenDisplay(), nullptr);
    ALLEGRO_EVENT_QUEUE* queue = screenEventQueue();
    ALLEGRO_MOUSE_CURSOR* west = screenSys()->cursors[MC_WEST];
    ASSERT_NE(west, nullptr);
    EXPECT_EQ(screenSys()->cursors[MC_DEFAULT], nullptr);
    screenSetMouseCursor(MC_SOUTH);
    screenSetMouseCursor(MC_DEFAULT);

    ASSERT_EQ(open(3, GPU_FILTER_HQX, false, 1), nullptr);
    EXPECT_EQ(g.aspectW, 960);
    EXPECT_EQ(screenEventQueue(), queue);
    EXPECT_EQ(screenSys()->cursors[MC_WEST], west);
    EXPECT_NE(screenGpu()->scalerProgram, 0u);
    const std::vector<uint8_t> card = filterCard();
    screenPresentImage(card.data());
    EXPECT_EQ(drainErrors(), GLenum(GL_NO_ERROR));
    // The flip put the frame on the X screen, where a screenshot sees it.
    int wx = 0, wy = 0;
    al_get_window_position(screenDisplay(), &wx, &wy);
    auto shown = [&](int vx, int vy) {
        int rgb[3] = {-1, -1, -1};
        EXPECT_TRUE(xScreenPixel(wx + g.aspectX + vx, wy + g.aspectY + vy, rgb));
        return std::vector<int>(rgb, rgb + 3);
    };
    EXPECT_EQ(shown(600, 300), (std::vector<int>{40, 60, 90}));
    EXPECT_EQ(shown(3 * 8 + 1, 3 * 8 + 1), (std::vector<int>{255, 255, 255}));
}

TEST_F(Window, FullScreenCentresTheLargestViewThatFits)
{
    ASSERT_EQ(open(1, GPU_FILTER_POINT, true), nullptr);
    ScreenGeometry expected;
    const int scale = screenViewGeometry(g.displayW, g.displayH, true, 1, GPU_FILTER_POINT, &expected);
    EXPECT_EQ(g.aspectW, expected.aspectW);
    EXPECT_EQ(g.aspectX, expected.aspectX);
    EXPECT_EQ(g.aspectY, expected.aspectY);
    EXPECT_EQ(screenSys()->scale, scale);
    const std::vector<uint8_t> card = gradientCard();
    screenDrawImage(card.data());
    const std::vector<uint8_t> view = readView(g);
    EXPECT_TRUE(std::equal(&view[0], &view[3], &card[0]));
    const size_t last = (size_t(g.aspectH) * g.aspectW - 1) * 3;
    EXPECT_TRUE(std::equal(&view[last], &view[last + 3], &card[(W * H - 1) * 4]));

    // The window takes the screen's size only through a window manager.
    if (g.displayW == W)
        GTEST_SKIP() << "no window manager made the window full screen";
    // On the 1280x1024 test screen: 4x, 1280x800 at (0, 112), black above
    // and below.
    EXPECT_EQ(g.displayW, 1280);
    EXPECT_EQ(g.displayH, 1024);
    EXPECT_EQ(scale, 4);
    uint8_t bar[4];
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bar);
    EXPECT_EQ(bar[0] | bar[1] | bar[2], 0);
}

} // namespace

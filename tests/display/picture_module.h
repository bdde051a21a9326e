// A game module made in the test for the image manager, tile and view
// tests: a CONF source built with qelmod into a folder that is the only
// search root, with the module's picture chunks, the played game's files in
// its "vn" folder, a 320x200 screen image, and the image manager over it.
// Pictures are compared with small golden PNGs in golden/; after an
// intended change, rerun with QEL_UPDATE_GOLDEN=1 to write them anew.
#ifndef TESTS_DISPLAY_PICTURE_MODULE_H
#define TESTS_DISPLAY_PICTURE_MODULE_H

#include "data/config.h"
#include "data/config_builders.h"
#include "data/services.h"
#include "data/vnfile.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/tiledata.h"
#include "display/view.h"
#include "tests/data/config/conf_source.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"
#include "tests/display/test_png.h"
#include "tests/display/world_stubs.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Pixels = std::vector<RGBA>;

// The 16 EGA colours, as the CONF source gives them and as pixels.
inline const char* egaPaletteSource()
{
    return "#{000000FF 0000AAFF 00AA00FF 00AAAAFF AA0000FF AA00AAFF AA5500FF AAAAAAFF "
           "555555FF 5555FFFF 55FF55FF 55FFFFFF FF5555FF FF55FFFF FFFF55FF FFFFFFFF}";
}
inline RGBA ega(int i)
{
    static const RGBA colors[16] = {
        {0, 0, 0, 255}, {0, 0, 170, 255}, {0, 170, 0, 255}, {0, 170, 170, 255},
        {170, 0, 0, 255}, {170, 0, 170, 255}, {170, 85, 0, 255}, {170, 170, 170, 255},
        {85, 85, 85, 255}, {85, 85, 255, 255}, {85, 255, 85, 255}, {85, 255, 255, 255},
        {255, 85, 85, 255}, {255, 85, 255, 255}, {255, 255, 85, 255}, {255, 255, 255, 255}};
    return colors[i & 15];
}

// Colour indexes packed two a byte, high nibble first, as depth-4 files
// hold them.
inline Bytes packNibbles(const std::vector<int>& values)
{
    Bytes out;
    for (size_t i = 0; i < values.size(); i += 2)
        out.push_back(uint8_t(values[i] << 4 | (i + 1 < values.size() ? values[i + 1] : 0)));
    return out;
}

inline std::string rgbaText(RGBA c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
           "," + std::to_string(c.a) + ")";
}

inline Pixels pixelsOf(const Image* image)
{
    return Pixels(image->pixels(), image->pixels() + size_t(image->width()) * image->height());
}

// A picture of w x h pixels, each made by f(x, y).
template <class F>
Pixels picture(int w, int h, F f)
{
    Pixels p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(f(x, y));
    return p;
}

inline std::string pngOf(int w, int h, const Pixels& pixels)
{
    return testPngEncode(w, h, PNG_FORMAT_RGBA, pixels.data());
}

// Compares a picture with golden/<name>.png exactly; under
// QEL_UPDATE_GOLDEN=1 writes the golden file instead.
inline void expectGolden(const Image* image, const std::string& name)
{
    const std::string path = std::string(QEL_PICTURE_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("QEL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(QEL_PICTURE_GOLDEN_DIR);
        ASSERT_TRUE(testPngWrite(path, image->width(), image->height(), image->pixels()));
        return;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> golden;
    ASSERT_TRUE(testPngRead(path, &w, &h, &golden))
        << path << " is missing: run with QEL_UPDATE_GOLDEN=1 to make it";
    ASSERT_EQ(image->width(), w) << name;
    ASSERT_EQ(image->height(), h) << name;
    const RGBA* p = image->pixels();
    for (int i = 0; i < w * h; ++i) {
        RGBA g = {golden[4 * i], golden[4 * i + 1], golden[4 * i + 2], golden[4 * i + 3]};
        ASSERT_EQ(rgbaText(g), rgbaText(p[i])) << name << " at (" << i % w << ", " << i / w << ")";
    }
}

class PictureModuleTest : public ::testing::Test {
protected:
    TempDir dir;
    Config* config = nullptr;
    std::string manifest;
    Image* screen = nullptr;

    void SetUp() override
    {
        installDisplayBuilders();
        sst_init(&qel.searchPaths, 4, 32);
        sst_append(&qel.searchPaths, dir.path().c_str(), -1);
        std::filesystem::create_directory(dir / "vn");
        vnFile("avatar.exe", Bytes(16, 0));
        screen = Image::create(320, 200);
        screen->fill(Image::black);
        Image::screen = screen;
        Image::enableBlend(0);
        viewScreen = ViewScreen();
        qel.resGroup = 0;
        qel.stage = QEL_STAGE_INTRO;
    }

    void TearDown() override
    {
        delete qel.imageMgr;
        qel.imageMgr = nullptr;
        configFree(config);
        vnfcleanup();
        sst_free(&qel.searchPaths);
        Image::screen = nullptr;
        delete screen;
        qel.settings = nullptr;
        qel.resGroup = 0;
    }

    void chunk(const std::string& id, const std::string& bytes)
    {
        writeFile(dir / (id + ".chunk"), bytes);
        manifest += "chunk " + id + " " + (dir / (id + ".chunk")) + "\n";
    }
    void pngChunk(const std::string& id, int w, int h, const Pixels& pixels)
    {
        chunk(id, pngOf(w, h, pixels));
    }
    // A played-game file, upper-case on disk as our data set has them.
    void vnFile(const std::string& name, const Bytes& bytes)
    {
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        writeFile(dir / ("vn/" + upper), bytes);
    }

    // Builds the module, loads its configuration, sets up the played
    // game's files and makes the image manager.
    void load(const ConfSource& conf)
    {
        writeFile(dir / "Test.zep", conf.text());
        // A chunk besides the configuration keeps the module a game.
        writeFile(dir / "filler", std::string("filler"));
        writeFile(dir / "Test.lst", "description a test module\nname Test\nversion 1.0\n"
                                    "chunk SO:1 " + (dir / "filler") + "\n" + manifest);
        ToolOutcome r = runTool(QELMOD_PATH, {"--no-check", dir / "Test.zep", dir / "Test.lst",
                                              dir / "Test.mod"}, dir);
        ASSERT_EQ(0, r.status) << r.err;
        config = configInit("Test", nullptr);
        ASSERT_TRUE(config);
        ASSERT_EQ(1, vnfsetup());
        qel.imageMgr = new ImageMgr();
    }

    uint16_t sym(const char* name) { return config->intern(name); }
    ImageMgr& mgr() { return *qel.imageMgr; }
    ImageInfo* get(const char* name) { return mgr().get(sym(name)); }
};

#endif

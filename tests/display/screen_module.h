// The real screen layer on a module made in the test, without a window
// (QEL_VIDEO=null): the renderer package of the build supplies the fonts,
// the module a charset whose glyphs say which code they are, the gem
// layouts and the tile animations.  The text cells of the screen image can
// then be read back as text.
//
// Glyph g of the test charset lights, in its first pixel row, the pixels x
// whose bit x of g is set, and in its second row the others; the rest is
// dark.  So every glyph lights pixels, and a cell can be read back as the
// code drawn there, or as nothing drawn.  Glyphs from 32 on are white
// (recoloured by the text colours), those below are in colours of their
// own.
#ifndef TESTS_DISPLAY_SCREEN_MODULE_H
#define TESTS_DISPLAY_SCREEN_MODULE_H

#include "data/config.h"
#include "data/config_builders.h"
#include "data/services.h"
#include "data/settings.h"
#include "data/vnfile.h"
#include "display/image.h"
#include "display/screen.h"
#include "display/tileset.h"
#include "platform/osfile.h"
#include "tests/data/config/conf_source.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"
#include "tests/display/test_png.h"
#include "tests/display/world_stubs.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

inline std::string colorText(RGBA c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
           "," + std::to_string(c.a) + ")";
}

inline bool screenGlyphLit(int code, int x, int y)
{
    return (y == 0 && (code >> x & 1)) || (y == 1 && !(code >> x & 1));
}

inline RGBA screenGlyphPixel(int code, int x, int y)
{
    if (!screenGlyphLit(code, x, y))
        return Image::black;
    return code < 32 ? RGBA{200, 60, uint8_t(code * 8), 255} : RGBA{255, 255, 255, 255};
}

class ScreenModule {
public:
    TempDir dir;
    Config* config = nullptr;
    Settings settings;
    // The game context's message cursor, as the game would link it.
    int32_t line = 0, col = 0;
    uint8_t castleTalk = 0;
    std::string manifest;

    // The parts of the module the screen layer needs; tests change them
    // before start().
    ConfSource conf;

    ScreenModule()
    {
        conf.imagesets = "[ charset \"IMch\" -1,-1,0 1,0,0 none\n"
                         "  tiles \"IMtl\" -1,-1,0 1,1,0 [ tile_grass 0,0,16,16 ] ]";
        conf.layouts = "[ gem \"Standard\" tiles 4,4 at 8,8,44,44\n"
                       "  gem \"Wide\" tiles 8,8 at 8,8,22,22\n"
                       "  dungeon_gem \"Dungeon\" tiles 8,8 at 64,64,8,8 ]";
        conf.tileanims = "[]";
        std::vector<RGBA> glyphs;
        for (int y = 0; y < 256 * 8; ++y)
            for (int x = 0; x < 8; ++x)
                glyphs.push_back(screenGlyphPixel(y / 8, x, y % 8));
        chunk("IMch", testPngEncode(8, 256 * 8, PNG_FORMAT_RGBA, glyphs.data()));
        std::vector<RGBA> grass(16 * 16, RGBA{20, 160, 20, 255});
        chunk("IMtl", testPngEncode(16, 16, PNG_FORMAT_RGBA, grass.data()));
    }

    void chunk(const std::string& id, const std::string& bytes)
    {
        writeFile(dir / (id + ".chunk"), bytes);
        manifest += "chunk " + id + " " + (dir / (id + ".chunk")) + "\n";
    }
    void file(const std::string& name, const std::string& bytes)
    {
        writeFile(dir / name, bytes);
        manifest += "file " + name + " " + (dir / name) + "\n";
    }

    // Builds the module (qelmod), loads its configuration over the build's
    // renderer package and starts the screen with 4 layers.
    void start()
    {
        build();
        screenInit(4);
        linkGame(true);
    }

    // Everything but the screen: for the tests of its fatal start-ups.
    void build()
    {
        buildModule();
        load();
    }

    // The module "Test" in dir (qelmod), with the played game's stand-in.
    void buildModule()
    {
        std::filesystem::create_directories(dir / "vn");
        writeFile(dir / "vn/AVATAR.EXE", std::string("stand-in"));
        writeFile(dir / "Test.zep", conf.text());
        writeFile(dir / "filler", std::string("filler"));
        writeFile(dir / "Test.lst", "description a test module\nname Test\nversion 1.0\n"
                                    "chunk SO:1 " + (dir / "filler") + "\n" + manifest);
        ToolOutcome r = runTool(QELMOD_PATH, {"--no-check", dir / "Test.zep", dir / "Test.lst",
                                              dir / "Test.mod"}, dir);
        ASSERT_EQ(0, r.status) << r.err;
    }

    // Its configuration over the build's renderer package, in-process.
    void load()
    {
        installDisplayBuilders();
        std::filesystem::copy_file(QEL_RENDER_PAK, dir / "render.pak",
                                   std::filesystem::copy_options::overwrite_existing);
        sst_init(&qel.searchPaths, 4, 32);
        sst_append(&qel.searchPaths, dir.path().c_str(), -1);
        plat::setEnv("QEL_VIDEO", "null");
        config = configInit("Test", nullptr);
        qel.config = config;
        qel.settings = &settings;
        ASSERT_EQ(1, vnfsetup());
    }

    void stop()
    {
        linkGame(false);
        screenDelete();
        configFree(config);
        config = nullptr;
        qel.config = nullptr;
        qel.settings = nullptr;
        vnfcleanup();
        sst_free(&qel.searchPaths);
        plat::unsetEnv("QEL_VIDEO");
    }

    // The game context's message cursor linked to the screen (on), or not.
    void linkGame(bool on)
    {
        screenGame.line = on ? &line : nullptr;
        screenGame.col = on ? &col : nullptr;
        screenGame.castleTalk = on ? &castleTalk : nullptr;
    }

    static RGBA pixel(int x, int y)
    {
        RGBA c = {0, 0, 0, 0};
        if (Image::screen)
            Image::screen->getPixel(x, y, c);
        return c;
    }

    // The code drawn at a text cell, or -1 when the cell shows no glyph.
    // The glyphs' last pixel row is dark: it shows the cell's background.
    static int glyphAt(int col, int row)
    {
        const RGBA background = pixel(col * 8, row * 8 + 7);
        int on = 0, off = 0;
        for (int x = 0; x < 8; ++x) {
            on |= (pixel(col * 8 + x, row * 8) != background) << x;
            off |= (pixel(col * 8 + x, row * 8 + 1) != background) << x;
        }
        return (on ^ off) == 0xFF ? on : -1;
    }

    // The colour a cell's glyph is drawn in (its first lit pixel).
    static RGBA inkAt(int col, int row)
    {
        int code = glyphAt(col, row);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 8; ++x)
                if (code >= 0 && screenGlyphLit(code, x, y))
                    return pixel(col * 8 + x, row * 8 + y);
        return Image::black;
    }

    // n cells of a row as text: '.' where nothing is drawn, '#' for a glyph
    // below 32.
    static std::string cells(int col, int row, int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i) {
            int code = glyphAt(col + i, row);
            s += code < 0 ? '.' : code < 32 ? '#' : char(code);
        }
        return s;
    }

    // The 12 lines of the message area.
    static std::vector<std::string> area()
    {
        std::vector<std::string> lines;
        for (int row = 12; row < 24; ++row)
            lines.push_back(cells(24, row, 16));
        return lines;
    }
};

#endif

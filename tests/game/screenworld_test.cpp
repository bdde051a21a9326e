// The map views of our world as the build makes it (the base module and
// the played-game files), drawn through the world model's side of what
// they read (game/screenworld): the screen layer without a window, a game
// context over a save record, and the map area with its frame's status
// characters compared with golden pictures beside this test, as the
// player would see them (golden/*.png).
//
// After an intended change of the views, of our pictures or of our maps,
// run this test with QEL_UPDATE_GOLDEN=1 in the environment to write the
// golden pictures anew, and look at them before committing them.

#include "game/screenworld.h"

#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "data/vnfile.h"
#include "display/dungeonview.h"
#include "display/image.h"
#include "display/screen.h"
#include "display/screen_mapview.h"
#include "display/tile.h"
#include "display/tiledata.h"
#include "display/tileset.h"
#include "display/tileview.h"
#include "game/context.h"
#include "game/dungeon.h"
#include "game/gamedata.h"
#include "game/location.h"
#include "game/party.h"
#include "game/worldhooks.h"
#include "platform/osfile.h"
#include "tests/data/temp_dir.h"
#include "tests/display/test_png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kContent = QEL_CONTENT_DIR;
// The map area (8, 8, 176x176) with the frame round it that holds the
// moons (top) and the wind line (bottom).
constexpr int kShot = 192;

std::string goldenPath(const std::string& name)
{
    return (fs::path(__FILE__).parent_path() / "golden" / (name + ".png")).string();
}

class OurWorldViewsTest : public ::testing::Test {
protected:
    TempDir root;
    Settings settings;
    Config* config = nullptr;
    SaveGame save;
    std::unique_ptr<TileView> view;

    void SetUp() override
    {
        tiledata_installConfigBuilders();
        gamedata_installConfigBuilders();
        worldHooks = WorldHooks();
        worldHooks.playSound = [](int) {};      // lighting the torch
        fs::copy_file(kContent + "/Varnel-IV.mod", root / "Varnel-IV.mod");
        fs::copy_file(kContent + "/render.pak", root / "render.pak");
        fs::copy(kContent + "/vn", root / "vn");
        // The views read nothing of the played game's program.
        if (!fs::exists(root / "vn/AVATAR.EXE"))
            writeFile(root / "vn/AVATAR.EXE", std::string("stand-in"));
        settings.userPath = root.path() + "/";
        qel.settings = &settings;
        sst_init(&qel.searchPaths, 2, 64);
        sst_append(&qel.searchPaths, root.path().c_str(), -1);
        plat::setEnv("QEL_VIDEO", "null");
        config = configInit("Varnel-IV", nullptr);
        ASSERT_TRUE(config);
        qel.config = config;
        ASSERT_EQ(1, vnfsetup());
        screenInit(4);
        Tile::initSymbols(config);
        screenworld_install();
        view.reset(new TileView(8, 8, 11, 11));
        screenGame.mapView = view.get();

        SaveGamePlayerRecord avatar;
        avatar.init();
        std::strcpy(avatar.name, "Ayla");
        save.init(avatar);
        save.transport = config->usaveIds()->varnelId(
            MapTile(config->tileset()->getByName(config->intern("avatar"))->id));
    }

    void TearDown() override
    {
        delete c;
        c = nullptr;
        Tile::contextOpacity = nullptr;
        screenGame.mapView = nullptr;
        view.reset();
        screenWorld = nullptr;
        screenDelete();
        screenDungeonOps = ScreenDungeonOps();
        configFree(config);
        qel.config = nullptr;
        vnfcleanup();
        sst_free(&qel.searchPaths);
        qel.settings = nullptr;
        plat::unsetEnv("QEL_VIDEO");
        worldHooks = WorldHooks();
    }

    // A game whose party stands at `at` on the map.
    void startGame(Map* map, const Coords& at, int viewMode, LocationContext kind)
    {
        c = new Context();
        c->saveGame = &save;
        c->party = new Party(&save);
        c->location = new Location(at, map, viewMode, kind, nullptr, nullptr);
        c->windDirection = DIR_EAST;
        Tile::contextOpacity = &c->opacity;
    }

    // The shot as shown: the screen image has no alpha for the window.
    void expectGolden(const std::string& name)
    {
        std::vector<RGBA> shot;
        for (int y = 0; y < kShot; ++y)
            for (int x = 0; x < kShot; ++x) {
                RGBA p;
                Image::screen->getPixel(x, y, p);
                p.a = 255;
                shot.push_back(p);
            }
        const std::string path = goldenPath(name);
        const char* update = std::getenv("QEL_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            fs::create_directories(fs::path(path).parent_path());
            ASSERT_TRUE(testPngWrite(path, kShot, kShot, shot.data()));
            return;
        }
        int w = 0, h = 0;
        std::vector<uint8_t> golden;
        ASSERT_TRUE(testPngRead(path, &w, &h, &golden))
            << path << " is missing: run with QEL_UPDATE_GOLDEN=1 to make it";
        ASSERT_EQ(kShot, w);
        ASSERT_EQ(kShot, h);
        int differ = 0, firstX = -1, firstY = -1;
        for (int i = 0; i < kShot * kShot; ++i)
            if (std::memcmp(&golden[size_t(4 * i)], &shot[size_t(i)], 4) != 0 && differ++ == 0) {
                firstX = i % kShot;
                firstY = i / kShot;
            }
        EXPECT_EQ(0, differ) << name << ": first at (" << firstX << ", " << firstY << ")";
    }
};

TEST_F(OurWorldViewsTest, TheWorldMapInAMountainPass)
{
    // In the pass through the mountains west of the lake: the pass and the
    // mountains' faces on either side are seen, not what lies behind them;
    // beyond the pass sight spreads again.
    save.moonPhase1 = 2;
    save.moonPhase2 = 5;
    startGame(config->map(0), Coords(149, 76, 0), 0, CTX_WORLD);
    screenUpdate(view.get(), true, false);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            const bool seen = y == 0 || y > 8 || (x >= 3 && x <= 8);
            EXPECT_EQ(seen, qel.screen->visibilityGrid[y][x] != 0) << x << "," << y;
        }
    expectGolden("world_mountain_pass");
}

TEST_F(OurWorldViewsTest, TheDungeonAheadOfTheParty)
{
    // Deepmire's first level, at its south-east corner facing north: a
    // room's door on the left, a wall beyond it, walls all along the right,
    // and a rat two cells ahead.
    Map* deepmire = config->map(17);
    ASSERT_TRUE(dynamic_cast<Dungeon*>(deepmire));
    save.orientation = DIR_NORTH;
    startGame(deepmire, Coords(6, 6, 0), 2, CTX_DUNGEON);
    c->party->lightTorch(100, false);
    deepmire->addCreature(config->creature(25), Coords(6, 4, 0));
    screenMakeDungeonView();
    screenUpdate(view.get(), true, false);
    expectGolden("dungeon_deepmire_north");

    // The tile map of the same place, turned the same way.
    screenToggle3DDungeonView();
    screenUpdate(view.get(), true, false);
    expectGolden("dungeon_deepmire_north_map");
}

} // namespace

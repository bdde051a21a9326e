// The map view over a fake world: which map cell each view cell shows (the
// party in the middle, a small map unshifted, grass off the map, wrapping),
// what line of sight leaves hidden and how hidden cells are drawn, the
// focus frame, single-cell redraws, the moon and wind characters, the
// blackout, and the gem view outside (by played-game byte) and in a
// dungeon (a flood from the party that stops at walls, the party shown
// once where the map repeats).

#include "display/screen_mapview.h"

#include "data/settings.h"
#include "display/imagemgr.h"
#include "display/los.h"
#include "tests/display/mapview_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace {

class MapViewTest : public ::testing::Test, public MapViewFixture {
protected:
    void SetUp() override { startWorld(); }
    void TearDown() override { stopWorld(); }

    // The view cells that show the hidden ("black") tile.
    std::set<std::pair<int, int>> hiddenCells()
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x)
                if (cellColor(x, y) == tileColor(T_BLACK))
                    out.insert({x, y});
        return out;
    }
};

//----------------------------------------------------------------------------
// The viewport

TEST_F(MapViewTest, ViewportCellsAndTheMapPositionsTheyShow)
{
    struct Case {
        const char* what;
        int mapW, mapH;
        bool wraps;
        Coords party;
        int viewW, viewH, x, y;
        Coords shown;       // z -1: off the map, grass
    };
    const Case cases[] = {
        {"party in the middle", 32, 32, false, {10, 10, 0}, 11, 11, 0, 0, {5, 5, 0}},
        {"party in the middle", 32, 32, false, {10, 10, 0}, 11, 11, 10, 3, {15, 8, 0}},
        {"the level is the party's", 32, 32, false, {10, 10, 2}, 11, 11, 5, 5, {10, 10, 2}},
        {"an 11x11 map unshifted", 11, 11, false, {2, 9, 0}, 11, 11, 3, 4, {3, 4, 0}},
        {"a small map on its middle", 8, 8, false, {7, 7, 0}, 11, 11, 5, 5, {4, 4, 0}},
        {"off a small map", 8, 8, false, {7, 7, 0}, 11, 11, 0, 0, {0, 0, -1}},
        {"off the edge", 32, 32, false, {1, 1, 0}, 11, 11, 0, 0, {0, 0, -1}},
        {"wrapped round", 32, 32, true, {1, 1, 0}, 11, 11, 0, 0, {28, 28, 0}},
        {"a wide viewport", 64, 64, false, {30, 30, 0}, 44, 44, 0, 43, {8, 51, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.info.width = c.mapW;
        world.info.height = c.mapH;
        world.wraps = c.wraps;
        world.levels = 3;
        world.party = c.party;
        world.asked.clear();
        world.focusCell = c.shown;
        bool focus = true;
        const std::vector<MapTile> tiles = screenViewportTile(c.viewW, c.viewH, c.x, c.y, focus);
        if (c.shown.z < 0) {
            EXPECT_TRUE(world.asked.empty());
            ASSERT_EQ(1u, tiles.size());
            EXPECT_EQ(T_GRASS, tiles[0].id);
            EXPECT_FALSE(focus);
        } else {
            ASSERT_EQ(1u, world.asked.size());
            EXPECT_EQ(c.shown, world.asked[0]);
            EXPECT_TRUE(focus);
        }
    }
    world.running = false;
    bool focus = true;
    EXPECT_TRUE(screenViewportTile(11, 11, 5, 5, focus).empty());
    EXPECT_FALSE(focus);
}

//----------------------------------------------------------------------------
// The map view and line of sight

TEST_F(MapViewTest, HiddenCellsShowTheBlackTile)
{
    using Cells = std::set<std::pair<int, int>>;
    Cells allButCentre;
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            if (x != 5 || y != 5)
                allButCentre.insert({x, y});
    struct Case {
        const char* what;
        int style;
        bool noLineOfSight;
        std::vector<std::pair<int, int>> walls;     // view cells
        Cells hidden;
    };
    const Case cases[] = {
        {"DOS, a wall to the west", LOS_DOS, false, {{4, 5}},
         {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
        {"Enhanced, a wall two steps south-east", LOS_ENHANCED, false, {{7, 7}},
         {{8, 8}, {9, 9}, {10, 10}}},
        {"DOS, a wall under the party", LOS_DOS, false, {{5, 5}}, allButCentre},
        {"Enhanced, a wall under the party", LOS_ENHANCED, false, {{5, 5}}, {}},
        {"no line of sight on the map", LOS_DOS, true, {{4, 5}, {5, 4}, {6, 5}, {5, 6}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.lineOfSight = uint8_t(c.style);
        world.info.noLineOfSight = c.noLineOfSight;
        world.stacks.clear();
        for (const auto& w : c.walls)
            world.put(world.party.x - 5 + w.first, world.party.y - 5 + w.second,
                      {MapTile(T_WALL)});
        Image::screen->fill(RGBA{1, 2, 3, 255});
        qel.screen->uploadPending = 0;
        const int redraws = world.statsRedraws;
        screenUpdate(view.get(), true, false);
        EXPECT_EQ(c.hidden, hiddenCells());
        for (const auto& w : c.walls) {
            if (!c.hidden.count(w)) {
                EXPECT_EQ(colorText(tileColor(T_WALL)), colorText(cellColor(w.first, w.second)));
            }
        }
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x) {
                EXPECT_EQ(c.hidden.count({x, y}) == 0, qel.screen->visibilityGrid[y][x] != 0);
                EXPECT_EQ(std::count(c.walls.begin(), c.walls.end(), std::make_pair(x, y)) != 0,
                          qel.screen->blockingGrid[y][x] != 0);
            }
        EXPECT_EQ(redraws + 1, world.statsRedraws);
        EXPECT_EQ(1, qel.screen->uploadPending);
    }
}

TEST_F(MapViewTest, NothingBlocksWhileTheGameSeesThroughEverything)
{
    // The balloon aloft: the game's opacity is off, so no tile blocks.
    opacity = 0;
    world.put(9, 10, {MapTile(T_WALL)});
    screenUpdate(view.get(), true, false);
    EXPECT_TRUE(hiddenCells().empty());
    EXPECT_EQ(0, qel.screen->blockingGrid[5][4]);
}

TEST_F(MapViewTest, CellsShowTheirStacksAndTheFocusFrame)
{
    // A ghost over a wall at the party's west, with focus; the frame shows
    // on odd screen cycles only, and on a hidden cell too.
    world.put(9, 10, {MapTile(T_GHOST), MapTile(T_WALL)});
    world.focusCell = Coords(9, 10, 0);
    screenUpdate(view.get(), true, false);
    const int left = 8 + 4 * 16, top = 8 + 5 * 16;
    EXPECT_EQ(rgbText(tileColor(T_WALL)), rgbText(pixel(left + 3, top + 8)));
    EXPECT_EQ(rgbText(tileColor(T_GHOST)), rgbText(pixel(left + 12, top + 8)));

    // The top tile decides what blocks: the ghost lets sight through.
    EXPECT_EQ(colorText(tileColor(T_GRASS)), colorText(cellColor(0, 5)));

    screenCycle();
    world.put(9, 10, {MapTile(T_WALL)});
    world.focusCell = Coords(5, 10, 0);     // behind the wall: hidden
    screenUpdate(view.get(), true, false);
    const RGBA white{255, 255, 255, 255};
    EXPECT_EQ(colorText(white), colorText(pixel(8 + 16 * 0 + 1, top + 8)));
    EXPECT_EQ(colorText(white), colorText(pixel(8 + 16 * 0 + 8, top + 15)));
    EXPECT_EQ(colorText(tileColor(T_BLACK)), colorText(cellColor(0, 5)));
    screenCycle();
    screenUpdate(view.get(), true, false);
    EXPECT_EQ(colorText(tileColor(T_BLACK)), colorText(pixel(8 + 1, top + 8)));
}

TEST_F(MapViewTest, BlackoutAndNoMapLeaveTheTilesOut)
{
    Image::screen->fill(RGBA{1, 2, 3, 255});
    screenUpdate(view.get(), true, true);
    EXPECT_EQ(colorText(Image::black), colorText(cellColor(5, 5)));
    EXPECT_EQ(colorText(RGBA{1, 2, 3, 255}), colorText(pixel(4, 100)));
    EXPECT_EQ(1, world.statsRedraws);

    // Without showMap the map area keeps what it had.
    screenUpdate(view.get(), false, false);
    EXPECT_EQ(colorText(Image::black), colorText(cellColor(5, 5)));

    // No game: nothing of the world is read or drawn.
    world.running = false;
    Image::screen->fill(RGBA{1, 2, 3, 255});
    screenUpdate(view.get(), true, false);
    EXPECT_EQ(colorText(RGBA{1, 2, 3, 255}), colorText(cellColor(5, 5)));
    EXPECT_EQ(2, world.statsRedraws);
    EXPECT_TRUE(world.asked.empty());
}

TEST_F(MapViewTest, OneCellRedrawnWhereItIsSeen)
{
    world.put(9, 10, {MapTile(T_WALL)});
    screenUpdate(view.get(), true, false);     // (0..3, 5) hidden behind it
    world.put(12, 10, {MapTile(T_FOREST)});
    world.put(8, 10, {MapTile(T_FOREST)});

    struct Case {
        const char* what;
        Coords where;
        bool drawn;
    };
    const Case cases[] = {
        {"seen", {12, 10, 0}, true},
        {"hidden behind the wall", {8, 10, 0}, false},
        {"six cells from the party", {4, 10, 0}, false},
        {"past the view's other edge", {16, 10, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.drawn, screenTileUpdate(view.get(), c.where));
    }
    EXPECT_EQ(colorText(tileColor(T_FOREST)), colorText(cellColor(7, 5)));
    EXPECT_EQ(colorText(tileColor(T_BLACK)), colorText(cellColor(3, 5)));

    // On a map of 11 x 11 the view cell is the position itself.
    world.info.width = world.info.height = 11;
    world.stacks.clear();
    screenUpdate(view.get(), true, false);
    world.put(2, 3, {MapTile(T_FOREST)});
    EXPECT_TRUE(screenTileUpdate(view.get(), Coords(2, 3, 0)));
    EXPECT_EQ(colorText(tileColor(T_FOREST)), colorText(cellColor(2, 3)));

    world.info.firstPerson = true;
    EXPECT_FALSE(screenTileUpdate(view.get(), Coords(2, 3, 0)));
}

//----------------------------------------------------------------------------
// The moons and the wind

TEST_F(MapViewTest, MoonsAndWindByPlace)
{
    struct Case {
        const char* what;
        ScreenPlace place;
        int level, moon1, moon2;
        int glyph11, glyph12;
        const char* line;
    };
    const Case cases[] = {
        {"outside, new and third phase", SCREEN_PLACE_OUTSIDE, 0, 0, 3, 27, 22, "Wind  East"},
        {"outside, full", SCREEN_PLACE_OUTSIDE, 0, 7, 1, 26, 20, "Wind  East"},
        {"dungeon level 3", SCREEN_PLACE_DUNGEON, 2, 0, 0, 'L', '3', "Dir: South"},
        {"a fight", SCREEN_PLACE_COMBAT, 0, 3, 3, -1, -1, ".........."},
    };
    world.wind = DIR_EAST;
    world.facing = DIR_SOUTH;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image::screen->fill(Image::black);
        world.placeKind = c.place;
        world.party.z = c.level;
        world.moon1 = c.moon1;
        world.moon2 = c.moon2;
        screenUpdateMoons();
        screenUpdateWind();
        EXPECT_EQ(c.glyph11, glyphAt(11, 0));
        EXPECT_EQ(c.glyph12, glyphAt(12, 0));
        EXPECT_EQ(c.line, cells(7, 23, 10));
    }
}

//----------------------------------------------------------------------------
// The gem view

TEST_F(MapViewTest, GemViewOutsideShowsTheCellsOfThePlayedGameBytes)
{
    // The Standard layout: 44 x 44 cells of 4x4 at (8, 8).
    world.info.width = world.info.height = 64;
    world.put(11, 10, {MapTile(T_WALL)});
    world.put(10, 10, {MapTile(T_AVATAR), MapTile(T_AVATAR)});
    Image::screen->fill(RGBA{1, 2, 3, 255});
    screenGemUpdate();
    auto gemCell = [](int i, int j) { return pixel(8 + i * 4 + 1, 8 + j * 4 + 1); };
    EXPECT_EQ(colorText(gemColor(1)), colorText(gemCell(23, 22)));      // the wall's byte
    EXPECT_EQ(colorText(Image::black), colorText(gemCell(22, 22)));     // byte 128: black
    EXPECT_EQ(colorText(gemColor(0)), colorText(gemCell(0, 0)));        // off the map: grass
    EXPECT_EQ(colorText(gemColor(0)), colorText(gemCell(43, 43)));      // grass
    EXPECT_EQ(1, qel.screen->uploadPending);
}

TEST_F(MapViewTest, DungeonGemViewFloodsFromThePartyToTheWalls)
{
    // The Dungeon layout: 8 x 8 cells of 8x8 at (64, 64), text cells
    // (8, 8) on.  A room walled two steps round the party on an 8x8 level.
    world.info.width = world.info.height = 8;
    world.info.dungeon = true;
    world.ground = T_FLOOR;
    world.party = Coords(4, 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (std::max(std::abs(x - 4), std::abs(y - 4)) == 2)
                world.put(x, y, {MapTile(T_WALL)});
    world.put(4, 4, {MapTile(T_AVATAR), MapTile(T_FLOOR)});
    screenGemUpdate();
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            const int ring = std::max(std::abs(i - 4), std::abs(j - 4));
            const int want = i == 4 && j == 4 ? 1 : ring < 2 ? 18 : ring == 2 ? 3 : -1;
            EXPECT_EQ(want, glyphAt(8 + i, 8 + j));
        }
}

TEST_F(MapViewTest, DungeonGemViewShowsThePartyOnceWhereTheMapRepeats)
{
    // A 4x4 level that wraps, in the 8x8 layout: the party's position
    // shows in four cells; the first one the flood reaches shows the party,
    // the others the floor beneath it.
    world.info.width = world.info.height = 4;
    world.info.dungeon = true;
    world.wraps = true;
    world.ground = T_FLOOR;
    world.party = Coords(1, 1, 0);
    world.put(1, 1, {MapTile(T_AVATAR), MapTile(T_FLOOR)});
    screenGemUpdate();
    int party = 0, floor = 0;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const int g = glyphAt(8 + i, 8 + j);
            party += g == 1;
            floor += g == 18;
        }
    EXPECT_EQ(1, party);
    EXPECT_EQ(63, floor);
}

using MapViewDeathTest = MapViewTest;

TEST_F(MapViewDeathTest, GemViewWithoutGemTilesIsFatal)
{
    qel.screen->gemTiles = nullptr;
    delete qel.imageMgr->imageSet->images[ImageMgr::sym[IMG_GEMTILES]];
    qel.imageMgr->imageSet->images.erase(ImageMgr::sym[IMG_GEMTILES]);
    EXPECT_EXIT(screenGemUpdate(), testing::ExitedWithCode(1),
                "Unable to load image \"gemtiles\"");
}

} // namespace

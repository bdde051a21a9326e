// The dungeon view over a fake world: the graphic a cell ahead gets (walls,
// doors, ladders on the centre only, traps once detected and due), the type
// of a cell from its tiles, where a graphic and its side piece land (whole
// pictures and sub-images, EGA and VGA places), the corridor drawn far to
// near, objects scaled by distance (cut at the bottom, repeated tiles, the
// cell beyond the far one), the torch, and the tile map turned to the
// facing.
//
// Each test graphic is a 176x176 picture, transparent but for a 3x3 mark
// of its own colour at a place of its own; the side pieces are 4x4 blocks
// of their colour.  Graphics 13 and 75 are sub-images of one picture.

#include "display/dungeonview.h"

#include "data/config.h"
#include "display/imagemgr.h"
#include "script/lang/zephel.h"
#include "tests/display/mapview_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

bool isPiece(int n)
{
    return n >= 72 && n <= 77;
}

RGBA markColor(int n)
{
    return RGBA{200, uint8_t(n * 3), uint8_t(10 + n), 255};
}

// Where graphic n's mark lies in its picture (sub-image 13: its rectangle).
void markPlace(int n, int* x, int* y)
{
    if (n == 13) {
        *x = 20;
        *y = 30;
        return;
    }
    *x = 5 + (n % 12) * 14;
    *y = 100 + (n / 12) * 10;
}

class DungeonViewTest : public ::testing::Test, public MapViewFixture {
protected:
    DungeonView* dv = nullptr;
    // Fix-up 4 on graphic 1 makes the set the EGA one.
    bool egaSet = false;

    // The test graphics as PNG files, made once for the program.
    static const std::vector<std::string>& pictures()
    {
        static std::vector<std::string> pngs;
        if (!pngs.empty())
            return pngs;
        for (int n = 0; n < DUNGEON_GRAPHICS; ++n) {
            if (isPiece(n)) {
                std::vector<RGBA> block(16, markColor(n));
                pngs.push_back(testPngEncode(4, 4, PNG_FORMAT_RGBA, block.data()));
                continue;
            }
            std::vector<RGBA> pic(176 * 176, RGBA{0, 0, 0, 0});
            int mx, my;
            markPlace(n, &mx, &my);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                    pic[size_t(my + y) * 176 + mx + x] = markColor(n);
            pngs.push_back(testPngEncode(176, 176, PNG_FORMAT_RGBA, pic.data()));
        }
        return pngs;
    }

    void SetUp() override
    {
        std::string lines;
        for (int n = 0; n < DUNGEON_GRAPHICS; ++n) {
            if (n == 13 || n == 75)
                continue;
            char id[8];
            std::snprintf(id, sizeof id, "IM%02d", n);
            lines += std::string("  ") + dngGraphicInfo[n].name + " \"" + id + "\" -1,-1,0 1,0," +
                     (n == 1 && egaSet ? "4" : "0") + " none\n";
            chunk(id, pictures()[size_t(n)]);
        }
        lines += "  dungart \"IMda\" -1,-1,0 1,0,0 [ dung2_lft_ns 20,30,5,5 dung2_xxx_ns 0,0,4,4 ]\n";
        std::vector<RGBA> art(64 * 64, RGBA{0, 0, 0, 0});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                art[size_t(y) * 64 + x] = markColor(75);
        for (int y = 30; y < 35; ++y)
            for (int x = 20; x < 25; ++x)
                art[size_t(y) * 64 + x] = markColor(13);
        chunk("IMda", testPngEncode(64, 64, PNG_FORMAT_RGBA, art.data()));
        extraImages = lines;

        startWorld();
        world.info.width = world.info.height = 8;
        world.info.firstPerson = world.info.dungeon = true;
        world.wraps = true;
        world.levels = 8;
        world.party = Coords(4, 4, 0);
        world.ground = T_FLOOR;
        world.placeKind = SCREEN_PLACE_DUNGEON;
        world.tokens = {{T_UP, 0x10}, {T_DOWN, 0x20}, {T_UPDOWN, 0x30}, {T_CHEST, 0x40},
                        {T_HOLE, 0x80}, {T_FOUNTAIN, 0x90}, {T_FIELD, 0xA0}, {T_DOOR, 0xC0},
                        {T_SECRET, 0xE0}, {T_WALL, 0xF0}};
        screenMakeDungeonView();
        dv = dynamic_cast<DungeonView*>(qel.screen->dungeonView);
        ASSERT_TRUE(dv);
    }
    void TearDown() override { stopWorld(); }

    // The graphics whose marks show (the side pieces not counted).  A
    // graphic's transparent pixels laid over a mark take its alpha.
    std::set<int> drawnGraphics()
    {
        std::set<int> out;
        for (int n = 0; n < DUNGEON_GRAPHICS; ++n) {
            int mx, my;
            markPlace(n, &mx, &my);
            if (!isPiece(n) && rgbText(pixel(8 + mx + 1, 8 + my + 1)) == rgbText(markColor(n)))
                out.insert(n);
        }
        return out;
    }

    // The cell `ahead` steps north and `right` steps east of the party.
    void put(int ahead, int right, std::vector<MapTile> tiles)
    {
        world.put(world.party.x + right, world.party.y - ahead, std::move(tiles));
    }
};

//----------------------------------------------------------------------------
// What each cell ahead draws

TEST_F(DungeonViewTest, GraphicNumbersOfTheCellsAhead)
{
    struct Case {
        const char* what;
        int side, distance, facing, type, graphic;
    };
    const Case cases[] = {
        {"a wall left, facing north", -1, 2, DIR_NORTH, DNGGRAPHIC_WALL, 13},
        {"a wall right, facing south", 1, 2, DIR_SOUTH, DNGGRAPHIC_WALL, 17},
        {"a wall ahead, facing east", 0, 3, DIR_EAST, DNGGRAPHIC_WALL, 20},
        {"a door left, facing west", -1, 1, DIR_WEST, DNGGRAPHIC_DOOR, 30},
        {"a door ahead, facing north", 0, 0, DIR_NORTH, DNGGRAPHIC_DOOR, 27},
        {"a ladder up ahead, facing east", 0, 1, DIR_EAST, DNGGRAPHIC_LADDERUP, 50},
        {"a ladder up at the side", 1, 1, DIR_EAST, DNGGRAPHIC_LADDERUP, -1},
        {"a ladder down, facing south", 0, 0, DIR_SOUTH, DNGGRAPHIC_LADDERDOWN, 57},
        {"a ladder both ways, facing north", 0, 3, DIR_NORTH, DNGGRAPHIC_LADDERUPDOWN, 71},
        {"open floor", 0, 1, DIR_NORTH, DNGGRAPHIC_NONE, -1},
        {"a feature", 0, 1, DIR_NORTH, DNGGRAPHIC_DNGTILE, -1},
        {"something on the floor", 0, 1, DIR_NORTH, DNGGRAPHIC_BASETILE, -1},
        {"a trap not detected", 0, 1, DIR_NORTH, DNGGRAPHIC_TRAP, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.graphic, dv->graphicIndex(Coords(4, 3, 0), c.side, c.distance, c.facing,
                                              c.type));
    }
}

TEST_F(DungeonViewTest, ATrapShowsAtItsDistanceOnceItsTimeCame)
{
    dv->trapDistance = 1;
    dv->trapTime = 500;
    const Coords hole(4, 3, 0), pit(4, 2, 0);
    world.variants[cellKey(hole)] = 1;
    world.variants[cellKey(pit)] = 14;
    world.variants[cellKey(Coords(4, 1, 0))] = 0;
    struct Case {
        const char* what;
        int32_t clock;
        Coords where;
        int side, distance, graphic;
    };
    const Case cases[] = {
        {"before its time", 499, hole, 0, 1, -1},
        {"a hole", 500, hole, 0, 1, 79},
        {"a pit", 900, pit, 0, 1, 82},
        {"a trap of winds shows nothing", 900, Coords(4, 1, 0), 0, 1, -1},
        {"at another distance", 900, hole, 0, 2, -1},
        {"at the side", 900, hole, 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.clock = c.clock;
        EXPECT_EQ(c.graphic, dv->graphicIndex(c.where, c.side, c.distance, DIR_NORTH,
                                              DNGGRAPHIC_TRAP));
    }
    dv->trapDistance = -1;
    EXPECT_EQ(-1, dv->graphicIndex(hole, 0, 1, DIR_NORTH, DNGGRAPHIC_TRAP));
}

TEST_F(DungeonViewTest, DetectingTrapsDrawsTheDistanceAndTheDelay)
{
    zephel_randomSeed(config->zephelThread(), 31);
    Well512State rules = ZT(config->zephelThread())->rand;
    world.clock = 10000;
    bool none = false, some = false;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const int distance = int(well512_genU32(&rules) % 4);
        screenDetectDungeonTraps();
        if (distance == 3) {
            none = true;
            EXPECT_EQ(-1, dv->trapDistance);
        } else {
            some = true;
            EXPECT_EQ(distance, dv->trapDistance);
            EXPECT_EQ(10000 + 200 + int(well512_genU32(&rules) % 3000), dv->trapTime);
        }
    }
    EXPECT_TRUE(none && some);
}

TEST_F(DungeonViewTest, CellTypesFromTheirTiles)
{
    struct Case {
        const char* what;
        std::vector<MapTile> tiles;
        int type;
    };
    const Case cases[] = {
        {"nothing", {}, DNGGRAPHIC_NONE},
        {"floor", {MapTile(T_FLOOR)}, DNGGRAPHIC_NONE},
        {"a ladder up", {MapTile(T_UP)}, DNGGRAPHIC_LADDERUP},
        {"a ladder down", {MapTile(T_DOWN)}, DNGGRAPHIC_LADDERDOWN},
        {"a ladder both ways", {MapTile(T_UPDOWN)}, DNGGRAPHIC_LADDERUPDOWN},
        {"a trap", {MapTile(T_HOLE)}, DNGGRAPHIC_TRAP},
        {"a door", {MapTile(T_DOOR)}, DNGGRAPHIC_DOOR},
        {"a secret door", {MapTile(T_SECRET)}, DNGGRAPHIC_WALL},
        {"a wall", {MapTile(T_WALL)}, DNGGRAPHIC_WALL},
        {"a chest", {MapTile(T_CHEST)}, DNGGRAPHIC_DNGTILE},
        {"a field", {MapTile(T_FIELD)}, DNGGRAPHIC_DNGTILE},
        {"a ladder laid over the floor", {MapTile(T_UP), MapTile(T_FLOOR)}, DNGGRAPHIC_LADDERUP},
        {"the floor over a chest", {MapTile(T_FLOOR), MapTile(T_CHEST)}, DNGGRAPHIC_NONE},
        {"a ghost on the floor", {MapTile(T_GHOST), MapTile(T_FLOOR)}, DNGGRAPHIC_BASETILE},
        {"a ghost in a doorway", {MapTile(T_GHOST), MapTile(T_DOOR)}, DNGGRAPHIC_BASETILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.type, dv->tilesToGraphic(c.tiles));
    }
}

//----------------------------------------------------------------------------
// Where the graphics land

TEST_F(DungeonViewTest, GraphicsAndTheirSidePiecesLandAtTheirPlaces)
{
    struct Case {
        const char* what;
        int graphic;
        int pieceX, pieceY;     // screen place of the side piece; -1 none
        int piece;
    };
    const Case cases[] = {
        {"dung2_lft_ns, a sub-image", 13, 8, 56, 75},
        {"dung1_rgt_ew", 10, 168, 16, 72},
        {"dung3_lft_ns_door", 43, 56, 80, 77},
        {"dung3_rgt_ew", 22, 112, 80, 76},
        {"dung0_mid_ew", 2, -1, -1, 0},
        {"dung1_ladderup", 50, -1, -1, 0},
    };
    EXPECT_FALSE(dv->ega);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image::screen->fill(Image::black);
        Image::enableBlend(1);
        dv->drawWall(c.graphic);
        Image::enableBlend(0);
        EXPECT_EQ(std::set<int>{c.graphic}, drawnGraphics());
        if (c.piece) {
            EXPECT_EQ(colorText(markColor(c.piece)), colorText(pixel(c.pieceX, c.pieceY)));
            EXPECT_EQ(colorText(markColor(c.piece)), colorText(pixel(c.pieceX + 3, c.pieceY + 3)));
            EXPECT_EQ(rgbText(Image::black), rgbText(pixel(c.pieceX + 4, c.pieceY + 4)));
        }
    }
    Image::screen->fill(Image::black);
    dv->drawWall(-1);
    dv->drawWall(DUNGEON_GRAPHICS);
    EXPECT_TRUE(drawnGraphics().empty());
}

class EgaDungeonViewTest : public DungeonViewTest {
protected:
    void SetUp() override
    {
        egaSet = true;
        DungeonViewTest::SetUp();
    }
};

TEST_F(EgaDungeonViewTest, TheEgaSetPlacesTheSidePiecesElsewhere)
{
    ASSERT_TRUE(dv->ega);
    Image::screen->fill(Image::black);
    dv->drawWall(13);
    EXPECT_EQ(colorText(markColor(75)), colorText(pixel(8, 72)));
    Image::screen->fill(Image::black);
    dv->drawWall(10);
    EXPECT_EQ(colorText(markColor(72)), colorText(pixel(152, 40)));
}

TEST_F(EgaDungeonViewTest, GraphicsTheModuleLacksDrawNothing)
{
    // Lose every picture but the walls of distance 2 (dung0_lft_ns, which
    // says which set it is, included); the view takes the graphics afresh.
    auto& images = qel.imageMgr->imageSet->images;
    for (auto it = images.begin(); it != images.end();) {
        const std::string name = config->symbolName(it->first);
        if (name.compare(0, 4, "dung") == 0 && name != "dung2_lft_ew" && name != "dung2_xxx_ew") {
            delete it->second;
            it = images.erase(it);
        } else {
            ++it;
        }
    }
    dv->cacheGraphicData();
    EXPECT_FALSE(dv->ega);
    Image::screen->fill(Image::black);
    Image::enableBlend(1);
    for (int n = 0; n < DUNGEON_GRAPHICS; ++n)
        dv->drawWall(n);
    Image::enableBlend(0);
    EXPECT_EQ(std::set<int>{12}, drawnGraphics());
    EXPECT_EQ(colorText(markColor(74)), colorText(pixel(8, 56)));
}

//----------------------------------------------------------------------------
// The 3-D picture

TEST_F(DungeonViewTest, ACorridorIsDrawnFarToNear)
{
    // Facing north: walls both sides all the way, a wall at distance 3, a
    // door on the left at distance 1 and a ladder up at distance 2.
    for (int d = 0; d <= 3; ++d) {
        put(d, -1, {MapTile(d == 1 ? T_DOOR : T_WALL)});
        put(d, 1, {MapTile(T_WALL)});
    }
    put(3, 0, {MapTile(T_WALL)});
    put(2, 0, {MapTile(T_UP)});
    screenUpdate(view.get(), true, false);
    const std::set<int> want = {1, 5, 31, 11, 13, 17, 19, 23, 21, 53};
    EXPECT_EQ(want, drawnGraphics());
    // The side pieces of distances 1 to 3, both sides (VGA places).
    for (auto p : {std::make_pair(8, 16), std::make_pair(168, 16)})
        EXPECT_EQ(rgbText(markColor(73)), rgbText(pixel(p.first, p.second)));
    for (auto p : {std::make_pair(8, 56), std::make_pair(136, 56)})
        EXPECT_EQ(rgbText(markColor(75)), rgbText(pixel(p.first, p.second)));
    for (auto p : {std::make_pair(56, 80), std::make_pair(112, 80)})
        EXPECT_EQ(rgbText(markColor(77)), rgbText(pixel(p.first, p.second)));
    // The status characters say where the party is.
    EXPECT_EQ('L', glyphAt(11, 0));
    EXPECT_EQ("Dir: North", cells(7, 23, 10));

    // Turned east: the right-hand walls are ahead at distance 1 and on
    // its left.
    world.facing = DIR_EAST;
    screenUpdate(view.get(), true, false);
    EXPECT_EQ((std::set<int>{6, 8}), drawnGraphics());
    EXPECT_EQ(rgbText(markColor(72)), rgbText(pixel(8, 16)));

    // With the torch out the view is black.
    world.facing = DIR_NORTH;
    world.torch = 0;
    screenUpdate(view.get(), true, false);
    EXPECT_TRUE(drawnGraphics().empty());
    for (int y = 8; y < 184; y += 7)
        for (int x = 8; x < 184; x += 7)
            ASSERT_EQ(colorText(Image::black), colorText(pixel(x, y))) << x << "," << y;
}

TEST_F(DungeonViewTest, ObjectsAreScaledByTheirDistance)
{
    // A ghost straight ahead at distance 0: 12 / 2 = 6 times, 96x96, its
    // top at 96 + (12 - 2) - 96 / 8 = 94, centred on x 96, cut at 184.
    // Its left half is transparent.
    put(0, 0, {MapTile(T_GHOST), MapTile(T_FLOOR)});
    Image::screen->fill(RGBA{1, 2, 3, 255});
    screenUpdate(view.get(), true, false);
    const RGBA ghost = tileColor(T_GHOST);
    EXPECT_EQ(rgbText(ghost), rgbText(pixel(96, 94)));
    EXPECT_EQ(rgbText(ghost), rgbText(pixel(143, 183)));
    EXPECT_EQ(rgbText(Image::black), rgbText(pixel(96, 93)));
    EXPECT_EQ(rgbText(Image::black), rgbText(pixel(144, 100)));
    EXPECT_EQ(rgbText(Image::black), rgbText(pixel(95, 100)));     // the transparent half
    EXPECT_EQ(colorText(RGBA{1, 2, 3, 255}), colorText(pixel(143, 184)));

    // At distance 1: 8 / 2 = 4 times, 64x64 at (64, 96 + 6 - 8).
    world.stacks.clear();
    put(1, 0, {MapTile(T_GHOST), MapTile(T_FLOOR)});
    screenUpdate(view.get(), true, false);
    EXPECT_EQ(rgbText(ghost), rgbText(pixel(96, 94)));
    EXPECT_EQ(rgbText(ghost), rgbText(pixel(127, 157)));
    EXPECT_EQ(rgbText(Image::black), rgbText(pixel(128, 157)));
    EXPECT_EQ(rgbText(Image::black), rgbText(pixel(127, 158)));
}

TEST_F(DungeonViewTest, FieldsCoverTheCorridorWithTheirTile)
{
    // A field at the party's cell: copies of the tile over 176x176.
    put(0, 0, {MapTile(T_FIELD)});
    screenUpdate(view.get(), true, false);
    for (auto p : {std::make_pair(8, 8), std::make_pair(100, 100), std::make_pair(183, 183)})
        EXPECT_EQ(rgbText(tileColor(T_FIELD)), rgbText(pixel(p.first, p.second)));

    // At distance 2: 10 / 2 x 16 = 80 pixels, centred on (96, 96).
    world.stacks.clear();
    put(2, 0, {MapTile(T_FIELD)});
    screenUpdate(view.get(), true, false);
    EXPECT_EQ(rgbText(tileColor(T_FIELD)), rgbText(pixel(56, 56)));
    EXPECT_EQ(rgbText(tileColor(T_FIELD)), rgbText(pixel(135, 135)));
    EXPECT_EQ(rgbText(Image::black), rgbText(pixel(55, 56)));
    EXPECT_EQ(rgbText(Image::black), rgbText(pixel(136, 135)));
}

TEST_F(DungeonViewTest, WhatStandsBeyondTheFarCellShowsThroughIt)
{
    // A ghost at distance 4, half size (8x8) with its top at 95: drawn
    // only while the cell at distance 3 does not block sight.
    put(4, 0, {MapTile(T_GHOST), MapTile(T_FLOOR)});
    screenUpdate(view.get(), true, false);
    EXPECT_EQ(rgbText(tileColor(T_GHOST)), rgbText(pixel(99, 95)));
    EXPECT_EQ(rgbText(tileColor(T_GHOST)), rgbText(pixel(99, 102)));
    EXPECT_EQ(rgbText(Image::black), rgbText(pixel(99, 103)));

    put(3, 0, {MapTile(T_FOREST)});     // opaque, and no dungeon feature
    screenUpdate(view.get(), true, false);
    EXPECT_EQ(rgbText(Image::black), rgbText(pixel(99, 95)));
}

//----------------------------------------------------------------------------
// The tile map

TEST_F(DungeonViewTest, TheTileMapTurnsWithTheFacing)
{
    EXPECT_FALSE(screenToggle3DDungeonView());
    world.facing = DIR_EAST;
    world.put(5, 4, {MapTile(T_CHEST)});        // ahead
    world.put(4, 5, {MapTile(T_FOREST)});       // to the right
    world.put(3, 4, {MapTile(T_GHOST), MapTile(T_WALL)});   // behind
    screenUpdate(view.get(), true, false);
    EXPECT_EQ(colorText(tileColor(T_CHEST)), colorText(cellColor(5, 4)));
    EXPECT_EQ(colorText(tileColor(T_FOREST)), colorText(cellColor(6, 5)));
    EXPECT_EQ(rgbText(tileColor(T_WALL)), rgbText(pixel(8 + 5 * 16 + 2, 8 + 6 * 16 + 8)));
    EXPECT_EQ(rgbText(tileColor(T_GHOST)), rgbText(pixel(8 + 5 * 16 + 12, 8 + 6 * 16 + 8)));
    EXPECT_EQ(colorText(tileColor(T_AVATAR)), colorText(cellColor(5, 5)));
    EXPECT_EQ(colorText(tileColor(T_FLOOR)), colorText(cellColor(0, 0)));

    world.facing = DIR_SOUTH;
    screenUpdate(view.get(), true, false);
    EXPECT_EQ(colorText(tileColor(T_CHEST)), colorText(cellColor(4, 5)));

    // With the torch out every cell is black, the party's too.
    world.torch = 0;
    screenUpdate(view.get(), true, false);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(colorText(tileColor(T_BLACK)), colorText(cellColor(x, y)));

    EXPECT_TRUE(screenToggle3DDungeonView());
}

} // namespace

// The map view's and the dungeon view's tests: the real screen layer on a
// module made in the test (tests/display/screen_module.h) with a few tiles
// of solid colours, and a recording fake of the world they read
// (ScreenWorld).
//
// Every tile is 16x16 of one colour (tileColor), except the ghost, whose
// left half is transparent so that what lies under it shows.  The gem
// tiles' cell of byte b is (b, 200, 50).
#ifndef TESTS_DISPLAY_MAPVIEW_FIXTURE_H
#define TESTS_DISPLAY_MAPVIEW_FIXTURE_H

#include "display/dungeonview.h"
#include "display/screen.h"
#include "display/screen_mapview.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "display/tileview.h"
#include "tests/display/screen_module.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The tiles of the test module, in id order: name, rule, opacity, flags.
struct MapViewTile {
    const char* name;
    const char* rule;
    int opacity;
    int flags;
};

inline const std::vector<MapViewTile>& mapViewTiles()
{
    static const std::vector<MapViewTile> tiles = {
        {"grass", "land", 0, 0},         {"brick_wall", "rock", 1, 0},
        {"black", "rock", 1, 0},         {"avatar", "land", 0, 0},
        {"ghost", "land", 0, 0},         {"brick_floor", "land", 0, 0},
        {"up_ladder", "land", 0, 0},     {"down_ladder", "land", 0, 0},
        {"up_down_ladder", "land", 0, 0}, {"dungeon_door", "land", 0, 0},
        {"secret_door", "land", 0, 0},   {"ceiling_hole", "land", 0, 0},
        {"chest", "land", 0, 0},         {"fire_field", "land", 0, 8},
        {"forest", "land", 1, 0},        {"fountain", "land", 0, 0},
    };
    return tiles;
}

// Tile ids, in the order above.
enum MapViewTileId : uint16_t {
    T_GRASS, T_WALL, T_BLACK, T_AVATAR, T_GHOST, T_FLOOR, T_UP, T_DOWN, T_UPDOWN, T_DOOR,
    T_SECRET, T_HOLE, T_CHEST, T_FIELD, T_FOREST, T_FOUNTAIN, T_COUNT
};

inline RGBA tileColor(int id)
{
    return RGBA{uint8_t(40 + id * 12), uint8_t(250 - id * 9), uint8_t(id * 5 + 3), 255};
}

inline RGBA gemColor(int byte)
{
    return RGBA{uint8_t(byte), 200, 50, 255};
}

inline std::tuple<int, int, int> cellKey(const Coords& c)
{
    return std::make_tuple(c.x, c.y, c.z);
}

// The world as the views read it: one map of a given size whose cells
// hold the ground tile unless given stacks of their own.
class FakeWorld : public ScreenWorld {
public:
    bool running = true;
    ScreenMap info;
    bool wraps = false;
    int levels = 1;
    Coords party{10, 10, 0};
    ScreenPlace placeKind = SCREEN_PLACE_OUTSIDE;
    uint16_t ground = T_GRASS;
    std::map<std::tuple<int, int, int>, std::vector<MapTile>> stacks;   // topmost first
    std::map<std::tuple<int, int, int>, int> variants;
    std::map<uint16_t, int> tokens;     // dungeon tokens; 0 for the others
    Coords focusCell{-100, -100, 0};
    int moon1 = 0, moon2 = 0, wind = DIR_NORTH, facing = DIR_NORTH, torch = 100;
    int32_t clock = 0;
    int statsRedraws = 0;
    std::vector<Coords> asked;          // every cell tilesAt was asked for

    FakeWorld()
    {
        info.width = info.height = 32;
    }

    void put(int x, int y, std::vector<MapTile> tiles, int z = 0)
    {
        stacks[cellKey(Coords(x, y, z))] = std::move(tiles);
    }

    bool map(ScreenMap* out) override
    {
        if (running)
            *out = info;
        return running;
    }
    Coords partyPosition() override { return party; }
    ScreenPlace place() override { return placeKind; }
    void wrap(Coords& where) override
    {
        if (!wraps)
            return;
        where.x = ((where.x % info.width) + info.width) % info.width;
        where.y = ((where.y % info.height) + info.height) % info.height;
    }
    bool outOfBounds(const Coords& c) override
    {
        return c.x < 0 || c.x >= info.width || c.y < 0 || c.y >= info.height || c.z < 0 ||
               c.z >= levels;
    }
    void tilesAt(std::vector<MapTile>& tiles, const Coords& where, bool& focus) override
    {
        asked.push_back(where);
        auto it = stacks.find(cellKey(where));
        if (it != stacks.end())
            tiles.insert(tiles.end(), it->second.begin(), it->second.end());
        else
            tiles.push_back(MapTile(ground));
        focus = where == focusCell;
    }
    uint16_t storedTile(const Coords& where) override
    {
        auto it = stacks.find(cellKey(where));
        return it != stacks.end() && !it->second.empty() ? it->second.back().id : ground;
    }
    int dungeonToken(uint16_t tile) override
    {
        auto it = tokens.find(tile);
        return it == tokens.end() ? 0 : it->second;
    }
    int dungeonVariant(const Coords& where) override
    {
        auto it = variants.find(cellKey(where));
        return it == variants.end() ? 0 : it->second;
    }
    void moonPhases(int* first, int* second) override
    {
        *first = moon1;
        *second = moon2;
    }
    int windDirection() override { return wind; }
    int dungeonFacing() override { return facing; }
    const char* directionName(int dir) override
    {
        static const char* const names[] = {"???", "West", "North", "East", "South"};
        return dir >= 0 && dir <= 4 ? names[dir] : "???";
    }
    int torchDuration() override { return torch; }
    int32_t commandClock() override { return clock; }
    void redrawStats() override { ++statsRedraws; }
};

// The screen on the test module, the fake world installed and a map view
// made as the game makes its own.
class MapViewFixture : public ScreenModule {
public:
    FakeWorld world;
    std::unique_ptr<TileView> view;
    int32_t opacity = 1;

    // The tiles, their rules and pictures, the played-game bytes (grass 0,
    // the wall 1 to 127, the avatar 128) and the gem tiles.
    void configure()
    {
        conf.tilerules = "[ default 0,0  land 0,0,126,126,0,0  rock 0,0,0,0,0,8 ]";
        std::string tileset = "[\n", subImages;
        std::vector<RGBA> strip;
        const auto& tiles = mapViewTiles();
        for (size_t i = 0; i < tiles.size(); ++i) {
            const MapViewTile& t = tiles[i];
            tileset += std::string("  ") + t.name + " " + t.rule + " none none none 1," +
                       std::to_string(t.opacity) + "," + std::to_string(t.flags) + "\n";
            subImages += std::string(" tile_") + t.name + " 0," + std::to_string(i * 16) +
                         ",16,16";
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    RGBA c = tileColor(int(i));
                    if (i == T_GHOST && x < 8)
                        c = RGBA{0, 0, 0, 0};
                    strip.push_back(c);
                }
        }
        conf.tileset = tileset + "]";
        conf.saveids = "[ grass 127 brick_wall avatar ]";
        conf.imagesets = "[ charset \"IMch\" -1,-1,0 1,0,0 none\n"
                         "  tiles \"IMvt\" -1,-1,0 1,0,0 [" + subImages + " ]\n"
                         "  gemtiles \"IMgm\" -1,-1,0 1,128,0 none\n" + extraImages + " ]";
        chunk("IMvt", testPngEncode(16, int(16 * tiles.size()), PNG_FORMAT_RGBA, strip.data()));
        std::vector<RGBA> gem;
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 4; ++x)
                gem.push_back(gemColor(y / 4));
        chunk("IMgm", testPngEncode(4, 512, PNG_FORMAT_RGBA, gem.data()));
    }

    // More pictures of the image set, as "name file size type fix-up subs"
    // lines; set before configure().
    std::string extraImages;

    void startWorld()
    {
        configure();
        start();
        Tile::initSymbols(config);
        Tile::contextOpacity = &opacity;
        screenWorld = &world;
        dungeonview_install();
        view.reset(new TileView(8, 8, 11, 11));
        screenGame.mapView = view.get();
    }

    void stopWorld()
    {
        screenGame.mapView = nullptr;
        view.reset();
        screenWorld = nullptr;
        Tile::contextOpacity = nullptr;
        stop();
        screenDungeonOps = ScreenDungeonOps();
    }

    // Red, green and blue: a blended pixel takes its alpha from what was
    // laid over it.
    static std::string rgbText(RGBA c)
    {
        c.a = 255;
        return colorText(c);
    }

    // The colour at the middle of map-view cell (x, y).
    static RGBA cellColor(int x, int y) { return pixel(8 + x * 16 + 8, 8 + y * 16 + 8); }
};

#endif

// The world model's tests: one small module built with qelmod and loaded as
// the configuration for the whole test program, with a tile for each kind
// of ground, transport, creature and dungeon feature the rules tell apart;
// maps made by the tests themselves; and a game context when a test puts
// the party somewhere.
#ifndef TESTS_GAME_WORLD_FIXTURE_H
#define TESTS_GAME_WORLD_FIXTURE_H

#include "data/config.h"
#include "data/services.h"
#include "display/tiledata.h"
#include "display/tileset.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/dungeon.h"
#include "game/gamedata.h"
#include "game/location.h"
#include "game/map.h"
#include "game/party.h"
#include "game/worldhooks.h"
#include "tests/game/test_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The tile rules and tiles of the test module.  Each creature tile is
// shown by one template whose movement and attributes its name tells.
inline std::string worldTestConf()
{
    std::string creatures;
    auto add = [&](int id, const char* name, const char* tile, int attrs, int move) {
        creatures += std::to_string(id) + ",0,0,48,4,1 \"" + name + "\" " + tile + " " +
                     std::to_string(attrs) + "," + std::to_string(move) + ",0,0,0\n";
    };
    add(0, "Walker", "walker", 0, 0);
    add(1, "Swimmer", "swimmer", 0, 0x04);
    add(2, "Sailor", "sailor", 0, 0x08);
    add(3, "Flier", "flier", 0, 0x10);
    add(4, "Sharer", "sharer", 0, 0x40);
    add(5, "Boarder", "boarder", 0, 0x80);
    add(6, "Loner", "loner", 0, 0x140);    // shares cells, but not with its kind
    add(7, "Ghost", "ghost", 0x1000, 0);
    add(8, "Villager", "villager", 0x200, 0x02);
    add(9, "Beggar", "beggar", 0x200, 0x01);
    add(10, "Guard", "guard", 0, 0x01);
    add(11, "Friend", "companion", 0x200, 0x01);
    for (int id = 12; id <= 22; ++id)
        add(id, "Walker", "walker", 0, 0x02);
    add(23, "Whirlpool", "whirlpool", 0, 0x02);
    add(24, "Twister", "twister", 0, 0x02);
    add(25, "Rat", "rat", 0, 0);
    for (int id = 26; id <= 29; ++id)
        add(id, "Rat", "rat", 0, 0);
    add(30, "Troll", "troll", 0, 0);

    const char* tiles[][2] = {
        {"deep_water", "deep"}, {"shallows", "shallow"}, {"grass", "land"},
        {"brush", "brush"}, {"forest", "forest"}, {"mountains", "rock"}, {"swamp", "swamp"},
        {"brick_floor", "land"}, {"avatar", "default"}, {"horse", "horse"}, {"ship", "ship"},
        {"balloon", "balloon"}, {"door", "door"}, {"chest", "chest"}, {"brick_wall", "rock"},
        {"counter", "counter"}, {"walker", "being"}, {"swimmer", "being"}, {"sailor", "being"},
        {"flier", "being"}, {"sharer", "being"}, {"boarder", "being"}, {"loner", "being"},
        {"ghost", "being"}, {"whirlpool", "being"}, {"twister", "being"}, {"rat", "being"},
        {"troll", "being"}, {"villager", "being"}, {"beggar", "being"}, {"guard", "being"},
        {"companion", "being"}, {"up_ladder", "default"}, {"down_ladder", "default"},
        {"up_down_ladder", "default"}, {"magic_orb", "default"}, {"fountain", "default"},
        {"dungeon_altar", "default"}, {"dungeon_door", "default"}, {"dungeon_room", "default"},
        {"secret_door", "default"}, {"ceiling_hole", "default"}, {"floor_hole", "default"},
        {"unimpl_ceiling_hole", "default"}, {"unimpl_floor_hole", "default"},
        {"poison_field", "poison"}, {"energy_field", "energy"}, {"fire_field", "fire"},
        {"sleep_field", "sleepf"}, {"hills", "hills"}, {"pillar", "wall"}, {"hedge", "hedge"}};
    std::string tileset, saveids;
    for (const auto& t : tiles) {
        std::string name = t[0];
        bool ship = name == "ship", horse = name == "horse";
        tileset += name + " " + t[1] + " none none " + (ship ? "wnes" : horse ? "we" : "none") +
                   " " + (ship ? "4" : horse ? "2" : "1") + ",0,0\n";
        saveids += (ship ? "4 " : horse ? "2 " : "") + name + " ";
    }
    return "context [\n"
           "armour: [] weapons: []\n"
           "creatures: [\n" + creatures + "]\n"
           "imagesets: [] drawlists: [] tileanims: [] layouts: [] maps: []\n"
           "tilerules: [\n"
           "  default 0,0  land 0,0,126,126,1536,0  brush 1,0,126,126,1536,0\n"
           "  forest 2,0,126,126,1024,0  hills 3,0,126,126,1024,0  swamp 1,4,126,126,1536,0\n"
           "  deep 0,0,0,126,2048,3  shallow 0,0,0,126,2048,1  rock 0,0,0,126,0,12\n"
           "  door 0,0,0,126,8224,0  chest 0,0,126,126,8320,0  counter 0,0,0,0,16,12\n"
           "  being 0,0,0,126,0,0  ship 0,0,126,126,1,0  horse 0,0,126,126,2,0\n"
           "  balloon 0,0,126,126,4,0  fire 0,1,126,126,8,0  sleepf 0,2,126,126,8,0\n"
           "  poison 0,3,126,126,8,0  energy 0,5,0,126,8,0  wall 0,0,0,0,0,8\n"
           "  hedge 0,0,126,126,0,8 ]\n"
           "tileset: [\n" + tileset + "]\n"
           "saveids: [ " + saveids + "]\n"
           "voiceparts: [] unused: none vendors: [] egapalette: none\n"
           "]\n";
}

// A test program keeps one configuration of the test module.
class WorldConfig {
public:
    static Config* get()
    {
        static WorldConfig* one = new WorldConfig();
        qel.config = one->config_;
        return one->config_;
    }

private:
    WorldConfig()
    {
        writeFile(dir_ / "filler", std::string("keeps the module a game"));
        config_ = testmodule_load(dir_, "World", worldTestConf(),
                                  "description world tests\nname World\n"
                                  "version 1.0\nchunk SO:1 filler\n");
    }

    TempDir dir_{TempDir::Process};
    Config* config_ = nullptr;
};

class WorldTest : public ::testing::Test {
protected:
    Config* config = nullptr;

    void SetUp() override
    {
        config = WorldConfig::get();
        worldHooks = WorldHooks();
        zephel_randomSeed(config->zephelThread(), 1);
    }
    void TearDown() override
    {
        delete c;
        c = nullptr;
        worldHooks = WorldHooks();
    }

    Tileset* tiles() { return config->tileset(); }
    uint16_t tile(const char* name)
    {
        Tile* t = tiles()->getByName(config->intern(name));
        EXPECT_TRUE(t) << name;
        return t ? t->id : 0;
    }
    // The played game's byte of a tile.
    uint8_t byteOf(const char* name, uint8_t frame = 0)
    {
        return config->usaveIds()->varnelId(MapTile(tile(name), frame));
    }
    const Creature* creature(uint32_t id) { return config->creature(id); }

    // A map of a kind, all of one tile, with its data made.
    template <class M = Map>
    std::unique_ptr<M> makeMap(int type, int w, int h, const char* fill = "grass",
                               int levels = 1, int border = 1)
    {
        return testmodule_map<M>(tiles(), type, w, h, tile(fill), levels, border);
    }

    // A game whose party stands at coords on map, carried by transport.
    void putParty(Map* map, const Coords& at, const char* transport = "avatar")
    {
        delete c;
        c = new Context();
        c->party = new Party();
        c->party->transport = MapTile(tile(transport));
        c->location = new Location(at, map, 0, CTX_WORLD, nullptr, nullptr);
    }

    // The next value of the game-rules generator; comparing it with a fresh
    // generator's tells whether something drew a number.
    uint32_t nextRandom() { return zephel_random(config->zephelThread()); }
};

#endif

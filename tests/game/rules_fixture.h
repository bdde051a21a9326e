// The tests of the world model's rules (creatures, the party, movement and
// the statistics area): one small module of our own, loaded once for the
// test program, whose tiles, creatures, weapons and armour the rules name;
// a game context over a save record the test fills in; and recording fakes
// for everything the rules ask of the screen, the sound, the game
// controller, the world actions and the fight (worldHooks).
#ifndef TESTS_GAME_RULES_FIXTURE_H
#define TESTS_GAME_RULES_FIXTURE_H

#include "data/config.h"
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/tile.h"
#include "display/tiledata.h"
#include "display/tileset.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/gamedata.h"
#include "game/location.h"
#include "game/map.h"
#include "game/party.h"
#include "game/stats.h"
#include "game/worldhooks.h"
#include "tests/game/test_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

//----------------------------------------------------------------------------
// The module

// Creature records: id, the leader, spawn, base hit points, experience and
// encounter size, name, tile, attributes, movement flags, resisted effect,
// options and played-game byte, then optional tile words.
struct RulesCreature {
    // The ids run from 0 upward without a gap, in the order of the rows. rulesTestConf writes the
    // creatures' tiles in row order too, so a row put in the wrong place would shift the runs of
    // tiles that the randoms depend on.
    int id;
    const char* name;
    // Names the tile in the creature's record and is also added to the tile list, so a new row
    // needs no separate tile entry. It must differ from the names in the fixed list of
    // rulesTestConf.
    const char* tile;
    // The order here is that of the table's rows, not of the written record: spawn comes last here
    // but is written before the hit points.
    int basehp, xp, attributes, movement, resists, options, spawn;
    // Appended straight after the record's last number, so a text that is not empty has to begin
    // with a space. Without it "0" and "hit_flash" would run together into one word.
    const char* extra;
};

// The table is built on the first call and lives until the program ends, so references to it and
// the name pointers in it stay valid.
inline const std::vector<RulesCreature>& rulesCreatures()
{
    // Attributes and movement are partly in hexadecimal here but come out in decimal in the
    // module's text. The tile words at the end of a row, such as fire_field or grass, have to be
    // names from the tile list in rulesTestConf, or none or random.
    static const std::vector<RulesCreature> table = {
        {0, "Mage", "mage", 100, 0, 0, 0, 0, 0, 0, ""},
        {1, "Bard", "bard", 100, 0, 0, 0, 0, 0, 0, ""},
        {2, "Fighter", "fighter", 100, 0, 0, 0, 0, 0, 0, ""},
        {3, "Druid", "druid", 100, 0, 0, 0, 0, 0, 0, ""},
        {4, "Tinker", "tinker", 100, 0, 0, 0, 0, 0, 0, ""},
        {5, "Paladin", "paladin", 100, 0, 0, 0, 0, 0, 0, ""},
        {6, "Ranger", "ranger", 100, 0, 0, 0, 0, 0, 0, ""},
        {7, "Shepherd", "shepherd", 100, 0, 0, 0, 0, 0, 0, ""},
        {8, "Villager", "villager", 64, 0, 0x210, 2, 0, 0, 0, ""},
        {9, "Beggar", "beggar", 64, 0, 0x210, 1, 0, 0, 0, ""},
        {10, "Guard", "guard", 128, 8, 0, 1, 0, 0, 0, ""},
        {11, "Merchant", "merchant", 64, 0, 0x210, 1, 0, 0, 0, ""},
        {12, "Jester", "jester", 64, 0, 0x210, 2, 0, 0, 0, ""},
        {13, "Child", "child", 64, 0, 0x210, 2, 0, 0, 0, ""},
        {14, "Monk", "monk", 64, 0, 0x210, 2, 0, 0, 0, ""},
        {15, "Wizard", "wizard", 64, 0, 0x210, 2, 0, 0, 0, ""},
        {16, "Lord", "lord", 64, 0, 0x210, 1, 0, 0, 0, ""},
        {17, "Warden", "warden", 64, 0, 0x210, 1, 0, 0, 0, ""},
        {18, "Pirate Ship", "pirate_ship", 128, 24, 0, 8, 0, 1, 0, ""},
        {19, "Sea Serpent", "sea_serpent", 64, 16, 0, 4, 0, 1, 0, ""},
        {20, "Kraken", "kraken", 96, 20, 0, 4, 0, 0, 0, ""},
        {21, "Sea Dragon", "sea_dragon", 112, 24, 0, 4, 0, 1, 0,
         " hit_flash miss_flash none fire_field"},
        {22, "Sea Eel", "sea_eel", 48, 12, 0, 4, 0, 0, 0, ""},
        {23, "Whirlpool", "whirlpool", 255, 16, 0x40, 6, 0, 0, 0, ""},
        {24, "Twister", "twister", 255, 16, 0x40, 2, 0, 0, 0, ""},
        {25, "Rat", "rat", 16, 4, 0x400, 0, 0, 0, 0, ""},
        {26, "Bat", "bat", 24, 4, 0, 0x10, 0, 0, 0, ""},
        {27, "Spider", "spider", 32, 6, 0, 0, 0, 0, 0, ""},
        {28, "Ghost", "ghost", 48, 8, 0x108, 0x10, 0, 0, 0, " none none grass none"},
        {29, "Slime", "slime", 40, 6, 0x4000, 0, 0, 0, 0, ""},
        {30, "Troll", "troll", 96, 12, 0, 0, 0, 0, 0, ""},
        {31, "Gremlin", "gremlin", 32, 6, 0x1, 0, 0, 0, 0, ""},
        {32, "Mimic", "mimic", 80, 12, 0x100, 1, 0, 0, 0, ""},
        {33, "Reaper", "reaper", 112, 16, 0x4, 1, 0, 0, 0, ""},
        {34, "Insect", "insect", 8, 2, 0, 0x10, 0, 0, 0, ""},
        {35, "Gazer", "gazer", 96, 16, 0x4, 0, 0, 0, 34, ""},
        {36, "Phantom", "phantom", 64, 12, 0x8, 0x10, 0, 0, 0, ""},
        {37, "Orc", "orc", 48, 6, 0, 0, 0, 0, 0, ""},
        {38, "Goblin", "goblin", 32, 4, 0x2, 0, 0, 0, 0, ""},
        {39, "Wolf", "wolf", 40, 6, 0x400, 0, 0, 0, 0, ""},
        {40, "Bear", "bear", 64, 8, 0, 0, 0, 0, 0, ""},
        {41, "Viper", "viper", 24, 4, 0, 0, 0, 0, 0, ""},
        {42, "Skeleton", "skeleton", 40, 6, 0x8, 0, 0, 0, 0, ""},
        {43, "Zombie", "zombie", 48, 6, 0x8, 0, 0, 0, 0, ""},
        {44, "Lich", "lich", 112, 20, 0xC, 0, 0, 1, 0, " random random none none"},
        {45, "Ogre", "ogre", 96, 12, 0, 0, 0, 0, 0, ""},
        {46, "Giant", "giant", 128, 16, 0, 0, 0, 0, 0, ""},
        {47, "Hydra", "hydra", 144, 20, 0, 0, 0, 1, 0, " hit_flash miss_flash none fire_field"},
        {48, "Wyvern", "wyvern", 96, 16, 0, 0x10, 0, 0, 0, ""},
        {49, "Drake", "drake", 112, 16, 0, 0x10, 0, 0, 0, ""},
        {50, "Manticore", "manticore", 128, 20, 0, 0, 0, 1, 0, ""},
        {51, "Golem", "golem", 160, 24, 0x20, 0, 0, 1, 0, ""},
        {52, "Dragon", "dragon", 200, 32, 0, 0x10, 0, 0, 0, ""},
    };
    return table;
}

// Builds the module's configuration text. The creature, tile and save id lists are generated
// first, then set between fixed passages, so that the three lists come from the same table and
// cannot drift apart.
inline std::string rulesTestConf()
{
    std::string creatures;
    // The Ghost's row, for example, becomes: 28,0,0,48,8,2 "Ghost" ghost 264,16,0,0,0 none none
    // grass none. The leader is 0, the encounter size 2 and the played-game byte 0 for each
    // creature.
    for (const RulesCreature& k : rulesCreatures())
        creatures += std::to_string(k.id) + ",0," + std::to_string(k.spawn) + "," +
                     std::to_string(k.basehp) + "," + std::to_string(k.xp) + ",2 \"" + k.name +
                     "\" " + k.tile + " " + std::to_string(k.attributes) + "," +
                     std::to_string(k.movement) + "," + std::to_string(k.resists) + "," +
                     std::to_string(k.options) + ",0" + k.extra + "\n";

    // name, rule, directions, frames, opacity, flags (2 a land and 4 a
    // water background is drawn under it).
    struct T { const char* name; const char* rule; const char* dirs; int frames, opacity, flags; };
    // Not const, because the creatures' tiles are appended below. The second word of each entry
    // must be one of the rules named under tilerules in the returned text.
    std::vector<T> tiles = {
        {"grass", "land", "none", 1, 0, 0},         {"brush", "brush", "none", 1, 0, 0},
        {"forest", "forest", "none", 1, 1, 0},      {"hills", "hills", "none", 1, 0, 0},
        {"swamp", "swamp", "none", 1, 0, 0},        {"lava", "lava", "none", 1, 0, 0},
        {"deep_water", "deep", "none", 1, 0, 0},    {"shallows", "shallow", "none", 1, 0, 0},
        {"mountains", "rock", "none", 1, 1, 0},     {"brick_floor", "land", "none", 1, 0, 0},
        {"brick_wall", "rock", "none", 1, 1, 0},    {"bridge", "land", "none", 1, 0, 0},
        {"door", "door", "none", 1, 1, 0},          {"statue", "rock", "none", 1, 0, 2},
        {"reef", "shallow", "none", 1, 0, 4},       {"chest", "chest", "none", 1, 0, 0},
        {"avatar", "default", "none", 1, 0, 0},     {"horse", "horse", "we", 2, 0, 0},
        {"ship", "ship", "wnes", 4, 0, 0},          {"balloon", "balloon", "none", 1, 0, 0},
        {"corpse", "default", "none", 1, 0, 0},     {"hit_flash", "default", "none", 1, 0, 0},
        {"miss_flash", "default", "none", 1, 0, 0}, {"magic_flash", "default", "none", 1, 0, 0},
        {"poison_field", "poison", "none", 1, 0, 0}, {"energy_field", "energy", "none", 1, 0, 0},
        {"fire_field", "fire", "none", 1, 0, 0},    {"sleep_field", "sleepf", "none", 1, 0, 0},
        {"up_ladder", "ladder", "none", 1, 0, 0},   {"down_ladder", "ladder", "none", 1, 0, 0},
        {"up_down_ladder", "ladder", "none", 1, 0, 0}, {"noforward", "noforward", "none", 1, 0, 0},
        {"noback", "noback", "none", 1, 0, 0},
    };
    // The creatures' tiles in id order: the sea's and the land's randoms
    // are runs of tiles.
    for (const RulesCreature& k : rulesCreatures()) {
        // The pirate ship is the one creature tile that faces four ways: it gets four frames, one
        // for each letter of "wnes", just as the horse has two for "we".
        bool ship = std::string(k.tile) == "pirate_ship";
        // Only pointers are stored. They stay good because the names are string literals in the
        // static table.
        tiles.push_back({k.tile, "being", ship ? "wnes" : "none", ship ? 4 : 1, 0, 0});
    }
    // Both lists are filled in one loop, so the save ids keep the order of the tileset.
    std::string tileset, saveids;
    for (const T& t : tiles) {
        // The horse, for example, gives "horse horse none none we 2,0,0". The two words none are
        // the same for each tile.
        tileset += std::string(t.name) + " " + t.rule + " none none " + t.dirs + " " +
                   std::to_string(t.frames) + "," + std::to_string(t.opacity) + "," +
                   std::to_string(t.flags) + "\n";
        // A tile with several frames is written with their number before its name, as in "2 horse"
        // or "4 ship". One with a single frame is written as its name alone.
        saveids += (t.frames > 1 ? std::to_string(t.frames) + " " : std::string()) + t.name + " ";
    }
    // The map sizes given here (16x16, 8x8, 8x8 and 11x11 for maps 0 to 3) must agree with the
    // chunks that RulesConfig writes. Change both together, or a map and its data no longer have
    // the same size.
    return "context [\n"
           "armour: [ \"Skin\" 0,255 \"Cloth\" 8,255 \"Leather\" 16,255 \"Plate Mail\" 32,36\n"
           "  \"Chain Mail\" 24,244 \"Magic Chain\" 40,244 \"Magic Plate\" 48,36\n"
           "  \"Mystic Robe\" 60,255 ]\n"
           "weapons: [\n"
           "  \"Hnd\" \"Hands\" 0,8,0,255  \"Dag\" \"Dagger\" 1,24,2,255\n"
           "  \"Bow\" \"Bow\" 4,48,0,234  \"Wnd\" \"Magic Wand\" 6,160,8,9 magic_flash magic_flash none\n"
           "  \"Slg\" \"Sling\" 3,32,0,207  \"Mce\" \"Mace\" 0,40,0,238  \"Axe\" \"Axe\" 0,48,0,228\n"
           "  \"Swd\" \"Sword\" 0,56,0,228  \"Xbw\" \"Crossbow\" 5,56,0,228\n"
           "  \"Oil\" \"Flaming Oil\" 5,64,5,255  \"Hal\" \"Halberd\" 2,96,128,36\n"
           "  \"MAx\" \"Magic Axe\" 1,96,258,228  \"MSw\" \"Magic Sword\" 0,128,0,228\n"
           "  \"MBw\" \"Magic Bow\" 5,112,0,234  \"Mys\" \"Mystic Sword\" 0,255,16,255\n"
           "  \"Ray\" \"Ray Gun\" 3,255,16,255\n"
           "]\n"
           "creatures: [\n" + creatures + "]\n"
           "imagesets: [] drawlists: [] tileanims: [] layouts: []\n"
           "maps: [\n"
           "  none 0,0,0,16,16,1 0,0,1,1 none none none\n"
           "  none 1,1,1,8,8,1 0,0,1,3 \"Brambleford\" town \"nobody.tlk\" none none none none\n"
           "  none 2,4,0,8,8,1 0,0,4,6 \"Deepmire\" 0 none none none\n"
           "  none 3,2,1,11,11,1 0,0,3,9 vera 0 none none none\n"
           "]\n"
           "tilerules: [\n"
           "  default 0,0  land 0,0,126,126,1536,0  brush 1,0,126,126,1536,0\n"
           "  forest 2,0,126,126,1024,0  hills 3,0,126,126,1024,0  swamp 1,4,126,126,1536,0\n"
           "  lava 0,6,126,126,1024,0  deep 0,0,0,126,2048,3  shallow 0,0,0,126,2048,1\n"
           "  rock 0,0,0,126,0,12  door 0,0,0,126,8224,0  chest 0,0,126,126,8320,0\n"
           "  being 0,0,0,126,0,0  ship 0,0,126,126,1,0  horse 0,0,126,126,2,0\n"
           "  balloon 0,0,126,126,4,0  fire 0,1,126,126,8,0  sleepf 0,2,126,126,8,0\n"
           "  poison 0,3,126,126,8,0  energy 0,5,0,126,8,0  ladder 0,0,126,126,0,0\n"
           "  noforward 0,0,94,126,0,0  noback 0,0,62,126,0,0 ]\n"
           "tileset: [\n" + tileset + "]\n"
           "saveids: [ " + saveids + "]\n"
           "voiceparts: [] unused: none vendors: [] egapalette: none\n"
           "]\n";
}

// A test program keeps one configuration of the rules' module.
class RulesConfig {
public:
    // Loads the module on the first call and hands out the same configuration afterwards. Tests
    // therefore share it, and what one test changes in it is still there for the next.
    static Config* get()
    {
        // Never deleted, so the configuration and its directory object last as long as the process
        // and no destructor runs at exit.
        static RulesConfig* one = new RulesConfig();
        // Set on each call and not just the first, so that a test which starts after qel.config
        // was changed or cleared finds the rules' module there again.
        qel.config = one->config_;
        return one->config_;
    }

private:
    // Writes the chunk files and collects the manifest's lines, then loads the module from the
    // same directory. The loading comes last because the manifest names those files.
    RulesConfig()
    {
        // The maps' chunks: a world, a town, a dungeon and a shrine, each of
        // the first tile (or dungeon byte) throughout.
        struct Chunk { int id, w, h; } chunks[] = {{0, 16, 16}, {1, 8, 8}, {2, 8, 8}, {3, 11, 11}};
        std::string manifest = "description rules tests\nname Rules\nversion 1.0\n";
        for (const Chunk& k : chunks) {
            Bytes b = testmodule_mapChunk(k.w, k.h);
            std::string name = "map" + std::to_string(k.id);
            writeFile(dir_ / name, b);
            // Ties a map's number to its file, for example "chunk MA:1 map1" for the town.
            manifest += "chunk MA:" + std::to_string(k.id) + " " + name + "\n";
        }
        config_ = testmodule_load(dir_, "Rules", rulesTestConf(), manifest);
    }

    TempDir dir_{TempDir::Process};
    Config* config_ = nullptr;
};

//----------------------------------------------------------------------------
// The recording fakes

// What the rules asked of the parts above them, in order: one line each
// ("sound 7", "flash hit_flash 3,4 x4", "message ..."), and the message
// area's text.
struct Fakes {
    // Static, like the rest of this state, because the hooks are lambdas without captures and can
    // reach nothing that belongs to a single test. It outlives a test, which is why SetUp calls
    // clear().
    static std::vector<std::string> log;
    static std::string messages;
    // The fight: its mover, exit side, opponent, map and hit rule.
    static PartyMember* mover;
    // Read and written by the rules through the hooks, so a test can set it beforehand or look at
    // it afterwards. 0 stands for no direction.
    static int exitDir;
    static const Creature* opponent;
    static CombatMap* combatMap;
    // The answer to each attack roll, whoever attacks and whoever defends, which takes chance out
    // of a test of the fight.
    static bool hits;
    // fireAt and creatureRangeAttack stop the shot at this cell.
    static Coords stopAt;
    // What the damageShip fake answers. The request is logged in either case.
    static bool shipSinks;

    // Puts the fakes' state back to its defaults but leaves the hooks alone. The pointers are only
    // set to null, since the fakes own nothing they point to.
    static void clear()
    {
        log.clear();
        messages.clear();
        mover = nullptr;
        exitDir = 0;
        opponent = nullptr;
        combatMap = nullptr;
        // Attacks land unless a test says otherwise. Before the first clear() this is false, as a
        // static starts out zeroed.
        hits = true;
        // A cell far outside the test maps, so that by default no shot is stopped and the whole
        // path is logged.
        stopAt = Coords(-99, -99);
        shipSinks = false;
    }
    static void add(const std::string& line) { log.push_back(line); }
    // Leaves out the level, so the log cannot tell apart two cells that lie above each other.
    static std::string at(const Coords& c) { return std::to_string(c.x) + "," + std::to_string(c.y); }
    // Whether line appears in the log.
    static bool logged(const std::string& line)
    {
        // The whole line must match, including any line break that a message carried; count() is
        // the one to use for the beginning of a line.
        for (const std::string& l : log)
            if (l == line)
                return true;
        return false;
    }
    static int count(const std::string& prefix)
    {
        int n = 0;
        // Adds 1 for each line that begins with prefix. "sound 1" therefore also counts "sound
        // 19", and an empty prefix counts each line. A line shorter than the prefix simply does
        // not match.
        for (const std::string& l : log)
            n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    static void install();
};

// The definitions are inline so that several test files can include this header and still share
// one log and one state.
inline std::vector<std::string> Fakes::log;
inline std::string Fakes::messages;
inline PartyMember* Fakes::mover;
inline int Fakes::exitDir;
inline const Creature* Fakes::opponent;
inline CombatMap* Fakes::combatMap;
inline bool Fakes::hits;
inline Coords Fakes::stopAt;
inline bool Fakes::shipSinks;

inline void Fakes::install()
{
    // Comes first, so that the fakes assigned below replace whatever it puts into the same hooks.
    worldhooks_installRules();
    WorldHooks& h = worldHooks;
    // The text goes to both places: messages joins the pieces into what the player would read,
    // while the log keeps each call apart and in order with the other requests.
    h.message = [](const char* t) {
        messages += t;
        add(std::string("message ") + t);
    };
    h.playSound = [](int s) { add("sound " + std::to_string(s)); };
    h.soundDuration = [](int) { return 0; };
    h.musicPlayLocale = [] { add("music"); };
    // Centred text is put in brackets to tell it from plain messages: "Hail" with n = 2 adds
    // "[Hail]" and two line breaks. n must not be negative, as it would turn into a huge length.
    h.messageCenter = [](const char* t, int n) {
        messages += std::string("[") + t + "]" + std::string(size_t(n), '\n');
        add(std::string("center ") + t);
    };
    h.updateScreen = [] { add("update"); };
    h.redrawCell = [](const Coords& c) {
        add("redraw " + at(c));
        return true;
    };
    // Only noted down. No time passes, so tests of long effects run at once.
    h.screenWait = [](int n) { add("wait " + std::to_string(n)); };
    // The tile arrives as a symbol number and is turned back into its name through qel.config,
    // which must therefore be set before the rules flash anything.
    h.flashTile = [](const Coords& c, uint16_t name, int factor) {
        add(std::string("flash ") + qel.config->symbolName(name) + " " + at(c) + " x" +
            std::to_string(factor));
    };
    // Records the request without changing the current location, so after it the party still
    // stands on the old map. The map must not be null, since its id is read.
    h.setMap = [](Map* m, bool keep, const Portal*, TurnController*) {
        add("setMap " + std::to_string(m->id) + (keep ? " keep" : ""));
    };
    h.exitToParentMap = [] {
        add("exit");
        return true;
    };
    h.enterShrine = [](Shrine*) { add("shrine"); };
    // The first number is logged as the character it encodes: 83, 1 and 5 give "spell S 1 5".
    h.spellEffect = [](int s, int m, int snd) {
        add("spell " + std::string(1, char(s)) + " " + std::to_string(m) + " " +
            std::to_string(snd));
    };
    // The ship loses no hull here. A test checks the range asked for and decides the outcome
    // through shipSinks.
    h.damageShip = [](int lo, int hi) {
        add("damageShip " + std::to_string(lo) + " " + std::to_string(hi));
        return shipSinks;
    };
    h.damageParty = [](int lo, int hi) {
        add("damageParty " + std::to_string(lo) + " " + std::to_string(hi));
    };
    // The cells in the first direction of the mask, from min to max steps.
    h.actionPath = [](int dirMask, int valid, const Coords& from, int lo, int hi,
                      bool (*)(const Tile*), bool) {
        std::vector<Coords> cells;
        int dir = 0;
        // Takes the lowest direction whose bit is set in both masks; direction d has bit 1 << d.
        // With dirMask 0x14 (directions 2 and 4) and valid 0x18 (3 and 4) the result is 4. If no
        // bit is shared, dir stays 0 and the path comes back empty.
        for (int d = 1; d <= 4 && !dir; ++d)
            if (dirMask & valid & (1 << d))
                dir = d;
        Coords at = from;
        for (int i = 1; dir && i <= hi; ++i) {
            // Moves without a map, and the caller's test for blocking tiles is ignored, so neither
            // a map's size nor an obstacle shortens the path.
            map_move(at, dir, nullptr);
            // Steps nearer than lo are walked but not returned: lo 2 and hi 4 give the three cells
            // at two, three and four steps.
            if (i >= lo)
                cells.push_back(at);
        }
        return cells;
    };
    // Logs before it answers, so the cell that stops the shot is in the log as well.
    h.fireAt = [](const Coords& c, bool) {
        add("fire " + at(c));
        return c == stopAt;
    };
    h.creatureRangeAttack = [](const Coords& c, Creature*) {
        add("breath " + at(c));
        return c == stopAt;
    };
    // Reads the static when it is called, so a test may choose the mover long after the hooks were
    // installed.
    h.combatMover = [] { return mover; };
    h.combatExitDir = [] { return exitDir; };
    h.setCombatExitDir = [](int d) { exitDir = d; };
    h.combatMoverLeft = [] { add("left"); };
    h.combatOpponent = [] { return opponent; };
    h.combatMap = [](CombatController*) { return combatMap; };
    h.attackHit = [](const Creature*, const Creature*) { return hits; };
    h.creatureRangedAttack = [](CombatController*, Creature*, int mask) {
        add("ranged " + std::to_string(mask));
        return true;
    };
}

//----------------------------------------------------------------------------
// The fixture

// A save record of these members, karma 50 each, some food and gold, on
// foot (the played game's byte of the avatar tile).
inline void rulesfixture_fillSave(SaveGame& save, std::initializer_list<SaveGamePlayerRecord> people,
                                  uint16_t onFoot)
{
    // Starts the record from the first member, so the list must not be empty. The fields set below
    // come after it so that they replace what init left there.
    save.init(*people.begin());
    int i = 0;
    // The first member is stored again along with the others, in list order. There is no check
    // against the size of the players array, so the list has to fit it.
    for (const SaveGamePlayerRecord& p : people)
        save.players[i++] = p;
    save.members = uint16_t(people.size());
    for (uint16_t& k : save.karma)
        k = 50;
    save.food = 30000;
    save.gold = 200;
    save.transport = onFoot;
}

// SetUp prepares the module, the fakes and the event bus but no game. A test first fills the save
// record, then makes or picks a map, then calls startGame; until then there is no context c to
// work on.
class RulesTest : public ::testing::Test {
protected:
    // Borrowed from RulesConfig and shared between tests, so TearDown does not free it.
    Config* config = nullptr;
    Settings settings;
    NotifyList bus{};
    SaveGame save{};
    // The party events heard, as "type member" ("0 -1" for the whole party).
    std::vector<std::string> events;
    int listener = -1;

    void SetUp() override
    {
        config = RulesConfig::get();
        // Drops hooks that an earlier test may have replaced, before the fakes go in.
        worldHooks = WorldHooks();
        Fakes::clear();
        Fakes::install();
        // The generator belongs to the shared configuration, so it is seeded anew to make a test's
        // random results independent of the tests run before it.
        zephel_randomSeed(config->zephelThread(), 1);
        qel.settings = &settings;
        notify_init(&bus, 8);
        qel.notifyBus = &bus;
        // Listens to party events alone, through a mask with just that sender's bit, and passes
        // this fixture along so that the static heard() can find its events list. The bus has to
        // be initialised first.
        listener = notify_listen(&bus, 1u << SENDER_PARTY, &RulesTest::heard, this);
        collisionOverride = false;
    }

    void TearDown() override
    {
        // The game goes first, while the hooks, the bus and the settings it might still use are in
        // place. Deleting a null c does no harm, so a test need not have started a game.
        delete c;
        c = nullptr;
        // It pointed into the context just deleted and would otherwise be left dangling for the
        // next test.
        Tile::contextOpacity = nullptr;
        worldHooks = WorldHooks();
        // Cleared before the bus is freed, so that nothing can reach a freed bus through the
        // global.
        qel.notifyBus = nullptr;
        notify_free(&bus);
        qel.settings = nullptr;
    }

    static void heard(int, void* payload, void* self)
    {
        const PartyEvent* e = static_cast<const PartyEvent*>(payload);
        RulesTest* t = static_cast<RulesTest*>(self);
        // -1 also covers an event that names a member while c or its party does not exist yet, as
        // may happen while startGame is still building them.
        int who = e->player && c && c->party ? c->party->memberIndex(e->player) : -1;
        t->events.push_back(std::to_string(e->type) + " " + std::to_string(who));
    }

    Tileset* tiles() { return config->tileset(); }
    // An unknown name fails the test but does not stop it: 0 is returned in place of an id, so
    // tileType() then looks up tile 0 and later failures may only follow from the first.
    uint16_t tile(const char* name)
    {
        Tile* t = tiles()->getByName(config->intern(name));
        EXPECT_TRUE(t) << name;
        return t ? t->id : 0;
    }
    const Tile* tileType(const char* name) { return tiles()->get(tile(name)); }
    const Creature* creature(uint32_t id) { return config->creature(id); }

public:
    // A character record.
    static SaveGamePlayerRecord character(const char* name, int klass, int hp, int hpMax,
                                          int sex = SEX_MALE)
    {
        SaveGamePlayerRecord r;
        r.init();
        // Cuts a name that is too long for the record and still ends it with a zero.
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.profession = klass;
        // Hit points are narrowed to 16 bits, so values must lie between 0 and 65535. They are not
        // compared with hpMax.
        r.hp = uint16_t(hp);
        r.hpMax = uint16_t(hpMax);
        r.sex = sex;
        r.str = 20;
        r.dex = 20;
        r.intel = 20;
        return r;
    }

protected:
    // A save record of these members, karma 50 each, some food and gold.
    void fillSave(std::initializer_list<SaveGamePlayerRecord> people)
    {
        // Looks up the avatar's tile in the loaded module, so it can be called only once SetUp has
        // run.
        rulesfixture_fillSave(save, people, config->usaveIds()->varnelId(MapTile(tile("avatar"))));
    }

    // A map of a kind, all of one tile, with its data made.
    template <class M = Map>
    std::unique_ptr<M> makeMap(int type, int w, int h, const char* fill = "grass",
                               int levels = 1, int border = 1)
    {
        // The caller owns the returned map, while startGame takes a plain pointer to it. Keep the
        // map alive for as long as the test uses the game.
        return testmodule_map<M>(tiles(), type, w, h, tile(fill), levels, border);
    }

    // A game over the save record whose party stands at `at` on map.
    void startGame(Map* map, const Coords& at, LocationContext kind = CTX_WORLD)
    {
        // Lets a test start a second game on another map without leaking the first. Pointers taken
        // from the old context, its party or its location are invalid from here on.
        delete c;
        c = new Context();
        c->saveGame = &save;
        c->location = new Location(at, map, 0, kind, nullptr, nullptr);
        // The party is given the fixture's own record, so fill save before this call.
        c->party = new Party(&save);
        c->stats = new StatsArea();
        c->windDirection = DIR_NORTH;
        // Must be set again for each new context, since the old address went with the deleted one.
        Tile::contextOpacity = &c->opacity;
        // Done last, so that events sent while the party was being made do not count among those a
        // test checks.
        events.clear();
    }

    // Reseeds the game-rules generator.
    void seed(uint32_t s) { zephel_randomSeed(config->zephelThread(), s); }
};

#endif

// The party command of mkvndata: save-file fixtures of our own for starting
// the game from a saved party (qel --skip-intro) and for whole-program
// tests.  Each fixture is a folder laid out as a user folder, holding
// "party.sav" and "monsters.sav":
//   new      a new mage on the world at the mage's start, (231, 136)
//   ship     the same, with a ship left on the cell east of the party
//   dungeon  the same party on the first level of the first dungeon, with
//            torches, entered from the world
//   codex    eight members, every virtue elevated, the three-part key and
//            all the stones, on the altar of the last dungeon's last level
// The tiles' bytes come from the save-id table of our module's
// configuration source, and the dungeon's entrance from its portals.
#include "data/savegame.h"
#include "tools/mkvndata/maps.h"
#include "tools/mkvndata/mkvndata.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kFirstDungeon = 17;
constexpr int kLastDungeon = 24;

// A character of our own: class, name and sex, with the fields a new game
// gives.
SaveGamePlayerRecord character(int klass, const char* name, int sex, int str, int dex,
                               int intel, int level)
{
    SaveGamePlayerRecord p;
    p.init();
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.sex = sex;
    p.profession = klass;
    p.str = uint16_t(str);
    p.dex = uint16_t(dex);
    p.intel = uint16_t(intel);
    p.hpMax = p.hp = uint16_t(100 * level);
    p.weapon = klass == 0 ? 1 : 2;     // a staff for the mage, a dagger for the rest
    p.armor = 1;                       // cloth
    p.status = 'G';
    // Magic points as each class gets them from its intelligence.
    static const int num[8] = {2, 1, 0, 3, 1, 1, 1, 0};
    static const int den[8] = {1, 1, 1, 2, 2, 1, 1, 1};
    int mp = intel * num[klass] / den[klass];
    p.mp = uint16_t(mp > 99 ? 99 : mp);
    return p;
}

// The companions waiting in records 1 to 7, in class order after the mage.
const char* const kCompanions[7] = {"Rudezu", "Rori", "Rerizudu", "Ruvuv", "Zevaz", "Rudev",
                                    "Dorazev"};

SaveGame newGame()
{
    SaveGame g;
    g.init(character(0, "Tamsin", 12, 15, 15, 18, 1));
    for (int i = 1; i < SAVEGAME_PLAYERS; ++i)
        g.players[i] = character(i, kCompanions[i - 1], i % 2 ? 11 : 12, 18, 18, 12, 2);
    for (uint16_t& k : g.karma)
        k = 50;
    g.karma[0] = 65;
    g.food = 30000;
    g.gold = 200;
    g.torches = 2;
    g.reagents[1] = 3;
    g.reagents[2] = 4;
    g.x = 231;
    g.y = 136;
    return g;
}

bool makeDir(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return mkdir(path.c_str(), 0777) == 0;
}

bool writeFixture(const std::string& out, const char* name, const SaveGame& game,
                  const SaveGameMonsterRecord* monsters)
{
    std::string dir = out + "/" + name;
    if (!makeDir(dir)) {
        std::fprintf(stderr, "mkvndata party: cannot make %s\n", dir.c_str());
        return false;
    }
    if (!game.writeFile(dir + "/party.sav") ||
        !saveGameMonstersWriteFile(monsters, dir + "/monsters.sav")) {
        std::fprintf(stderr, "mkvndata party: cannot write the files of %s\n", dir.c_str());
        return false;
    }
    return true;
}

int byteOf(const ConfWorld& world, const char* tile)
{
    auto it = world.saveIds.find(tile);
    return it == world.saveIds.end() ? -1 : it->second.first;
}

const ConfPortal* portalTo(const ConfWorld& world, int from, int to)
{
    for (const ConfMap& m : world.maps)
        if (m.id == from)
            for (const ConfPortal& p : m.portals)
                if (p.destination == to)
                    return &p;
    return nullptr;
}

const char kUsage[] =
    "usage: mkvndata party --conf CONF.zep --out DIR\n"
    "Writes the save-file fixtures new, ship, dungeon and codex, each a\n"
    "folder of DIR holding party.sav and monsters.sav.\n";

} // namespace

int mkvndata_party(int argc, char** argv)
{
    std::string conf, out;
    int status = mkvndata_options("party", kUsage, argc, argv,
                                  {{"--conf", &conf}, {"--out", &out}}, nullptr);
    if (status >= 0)
        return status;
    if (conf.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    ConfWorld world;
    std::string why;
    if (!mapsconf_read(conf, &world, &why)) {
        std::fprintf(stderr, "mkvndata party: %s: %s\n", conf.c_str(), why.c_str());
        return 1;
    }
    const int ship = byteOf(world, "ship");
    const ConfPortal* dungeon = portalTo(world, 0, kFirstDungeon);
    if (ship < 0 || !dungeon) {
        std::fprintf(stderr, "mkvndata party: the configuration lacks the ship's tile or the "
                             "first dungeon's entrance\n");
        return 1;
    }
    if (!makeDir(out)) {
        std::fprintf(stderr, "mkvndata party: cannot make %s\n", out.c_str());
        return 1;
    }

    SaveGameMonsterRecord none[MONSTERTABLE_SIZE] = {};
    const SaveGame fresh = newGame();
    bool ok = writeFixture(out, "new", fresh, none);

    // The ship is an object, so it goes past the creatures' eight records.
    SaveGameMonsterRecord withShip[MONSTERTABLE_SIZE] = {};
    SaveGameMonsterRecord& s = withShip[8];
    s.tile = s.prevTile = uint8_t(ship);
    s.x = s.prevX = uint8_t(fresh.x + 1);
    s.y = s.prevY = fresh.y;
    ok = ok && writeFixture(out, "ship", fresh, withShip);

    SaveGame below = fresh;
    below.location = kFirstDungeon;
    below.dngX = uint8_t(dungeon->x);
    below.dngY = uint8_t(dungeon->y);
    below.x = uint8_t(dungeon->startX);
    below.y = uint8_t(dungeon->startY);
    below.dngLevel = uint16_t(dungeon->startLevel);
    below.orientation = 2;      // east, as a portal leaves the party
    below.torches = 5;
    ok = ok && writeFixture(out, "dungeon", below, none);

    SaveGame codex = fresh;
    codex.members = SAVEGAME_PLAYERS;
    for (uint16_t& k : codex.karma)
        k = 0;
    codex.items = 0xE0;         // the three parts of the key
    codex.stones = 0xFF;
    codex.runes = 0xFF;
    codex.location = kLastDungeon;
    codex.x = 3;
    codex.y = 3;
    codex.dngLevel = 7;
    codex.dngX = 233;
    codex.dngY = 233;
    codex.orientation = 1;      // north
    codex.torches = 9;
    for (int i = 0; i < SAVEGAME_PLAYERS; ++i)
        codex.players[i].hp = codex.players[i].hpMax = 800;
    ok = ok && writeFixture(out, "codex", codex, none);
    return ok ? 0 : 1;
}

/*
 * Checks how a game and its monster table are turned into bytes and back, and how a stored game is
 * loaded. distinctGame() fills a record and distinctGameBytes() puts the same values at fixed
 * offsets by hand, so writer and reader are compared with a layout that does not come from them.
 * written() and readFrom() run them on memory streams, while the file tests use a temporary
 * folder. The loading tests go through the global qel, which LoadFixture sets up first and clears
 * afterwards; a refused load must leave the held game there.
 */
#include "data/savegame.h"

#include "data/path.h"
#include "data/services.h"
#include "data/settings.h"
#include "platform/atomicfile.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// ---- The golden party file, built from the file layout --------------------

struct Golden {
    // Starts as zeros, so an offset that nothing is put at stays 0; at() throws on one past the
    // end.
    Bytes b = Bytes(SAVEGAME_FILE_SIZE, 0);
    void put8(size_t at, uint8_t v) { b.at(at) = v; }
    // Low byte first: 0x0201 is stored as 01 02. put32 stores its low half first in the same way,
    // so 0x04030201 becomes 01 02 03 04.
    void put16(size_t at, uint16_t v) { put8(at, uint8_t(v)); put8(at + 1, uint8_t(v >> 8)); }
    void put32(size_t at, uint32_t v) { put16(at, uint16_t(v)); put16(at + 2, uint16_t(v >> 16)); }
};

// A record with a distinct value in every field, so that any field out of
// place shows in the bytes.
SaveGame distinctGame()
{
    SaveGame g = {};
    g.reserved = 0x04030201;
    g.moves = 0x0A090807;
    for (int i = 0; i < SAVEGAME_PLAYERS; ++i) {
        SaveGamePlayerRecord& p = g.players[i];
        // The high byte tells the player and the low byte the field: players[3].hp is 0x0401 and
        // its reserved is 0x0408.
        uint16_t base = uint16_t(0x100 * (i + 1));
        p.hp = base + 1;
        p.hpMax = base + 2;
        p.xp = base + 3;
        p.str = base + 4;
        p.dex = base + 5;
        p.intel = base + 6;
        p.mp = base + 7;
        p.reserved = base + 8;
        p.weapon = i + 1;
        // Runs from 7 down to 0 while weapon runs from 1 to 8. Both stay within what check()
        // accepts, because the loading tests need this record to be valid.
        p.armor = 7 - i;
        std::snprintf(p.name, sizeof p.name, "Member %d", i + 1);
        p.sex = i % 2 ? 12 : 11;
        p.profession = i;
        p.status = "GPSD"[i % 4];
    }
    g.food = 0x000F1E2D;
    g.gold = 9999;
    for (int i = 0; i < 8; ++i) {
        g.karma[i] = uint16_t(10 + i);
        g.armor[i] = uint16_t(20 + i);
        g.reagents[i] = uint16_t(40 + i);
    }
    for (int i = 0; i < 16; ++i)
        g.weapons[i] = uint16_t(30 + i);
    for (int i = 0; i < 26; ++i)
        g.mixtures[i] = uint16_t(50 + i);
    g.torches = 0x1111;
    g.gems = 0x2222;
    g.keys = 0x3333;
    g.sextants = 0x4444;
    g.items = 0x1FFF;
    g.x = 0x81;
    g.y = 0x82;
    g.stones = 0x83;
    g.runes = 0x84;
    g.members = 8;
    g.transport = 0x1F;
    g.balloonState = 0x0102;
    g.moonPhase1 = 6;
    g.moonPhase2 = 7;
    g.shipHull = 0x0304;
    g.kingIntro = 1;
    g.lastCamp = 0x0506;
    g.lastFind = 0x0790;
    g.lastMeditation = 0x0809;
    g.lastKarmaAction = 0x0A0B;
    g.dngX = 0x91;
    g.dngY = 0x92;
    g.orientation = 3;
    g.dngLevel = 0x0C0D;
    g.location = 0x0E0F;
    return g;
}

// distinctGame() placed by the offsets of the party file's layout.
Bytes distinctGameBytes()
{
    Golden f;
    f.put32(0, 0x04030201);
    f.put32(4, 0x0A090807);
    for (int i = 0; i < SAVEGAME_PLAYERS; ++i) {
        // A player takes 39 bytes: eight 16-bit values, two bytes each for weapon and armor, 16
        // for the name and three single bytes. Eight players after the 8-byte head end at 320,
        // where food begins.
        size_t at = 8 + 39 * size_t(i);
        uint16_t base = uint16_t(0x100 * (i + 1));
        for (int k = 0; k < 8; ++k)
            f.put16(at + 2 * size_t(k), uint16_t(base + k + 1));
        f.put16(at + 16, uint16_t(i + 1));
        f.put16(at + 18, uint16_t(7 - i));
        std::string name = "Member " + std::to_string(i + 1);
        for (size_t c = 0; c < name.size(); ++c)
            f.put8(at + 20 + c, uint8_t(name[c]));
        f.put8(at + 36, i % 2 ? 12 : 11);
        f.put8(at + 37, uint8_t(i));
        f.put8(at + 38, uint8_t("GPSD"[i % 4]));
    }
    f.put32(320, 0x000F1E2D);
    f.put16(324, 9999);
    for (int i = 0; i < 8; ++i) {
        // These three arrays are not neighbours in the file: karma ends at 342, where torches
        // starts, armor at 366 before weapons, and reagents at 414 before mixtures.
        f.put16(326 + 2 * size_t(i), uint16_t(10 + i));
        f.put16(350 + 2 * size_t(i), uint16_t(20 + i));
        f.put16(398 + 2 * size_t(i), uint16_t(40 + i));
    }
    f.put16(342, 0x1111);
    f.put16(344, 0x2222);
    f.put16(346, 0x3333);
    f.put16(348, 0x4444);
    for (int i = 0; i < 16; ++i)
        f.put16(366 + 2 * size_t(i), uint16_t(30 + i));
    for (int i = 0; i < 26; ++i)
        f.put16(414 + 2 * size_t(i), uint16_t(50 + i));
    f.put16(466, 0x1FFF);
    f.put8(468, 0x81);
    f.put8(469, 0x82);
    f.put8(470, 0x83);
    f.put8(471, 0x84);
    f.put16(472, 8);
    f.put16(474, 0x1F);
    f.put16(476, 0x0102);
    f.put16(478, 6);
    f.put16(480, 7);
    f.put16(482, 0x0304);
    f.put16(484, 1);
    f.put16(486, 0x0506);
    f.put16(488, 0x0790);
    f.put16(490, 0x0809);
    f.put16(492, 0x0A0B);
    f.put8(494, 0x91);
    f.put8(495, 0x92);
    f.put16(496, 3);
    f.put16(498, 0x0C0D);
    // Takes bytes 500 and 501, which makes the file 502 bytes long.
    f.put16(500, 0x0E0F);
    return f.b;
}

// The bytes a record writes to a stream.
Bytes written(const std::function<bool(FILE*)>& write)
{
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    bool ok = write(f);
    // Closing flushes the stream and settles buf and size, so they are read only after it. The
    // buffer is then the caller's to free.
    std::fclose(f);
    Bytes out(buf, buf + size);
    std::free(buf);
    EXPECT_TRUE(ok);
    return out;
}

// Reads with a reader from the given bytes; its result.
bool readFrom(const Bytes& bytes, const std::function<bool(FILE*)>& read)
{
    Bytes copy = bytes;
    copy.push_back(0);  // fmemopen needs a buffer of at least one byte
    // The stream is given the real length, so the added byte lies past its end and a reader that
    // wants more meets the end of the file.
    FILE* f = fmemopen(copy.data(), bytes.size(), "rb");
    bool ok = read(f);
    std::fclose(f);
    return ok;
}

// Compares two games by the bytes they write, so struct padding plays no part and weapon and armor
// count only by their low 16 bits.
bool sameGame(const SaveGame& a, const SaveGame& b)
{
    return written([&](FILE* f) { return a.write(f); }) ==
           written([&](FILE* f) { return b.write(f); });
}

} // namespace

// ---- Party file ----------------------------------------------------------------

TEST(SaveGame, WritesTheGoldenPartyFile)
{
    SaveGame g = distinctGame();
    Bytes bytes = written([&](FILE* f) { return g.write(f); });
    ASSERT_EQ(SAVEGAME_FILE_SIZE, bytes.size());
    EXPECT_EQ(distinctGameBytes(), bytes);

    TempDir dir;
    ASSERT_TRUE(g.writeFile(dir / "party.sav"));
    EXPECT_EQ(distinctGameBytes(), readFile(dir / "party.sav"));
}

TEST(SaveGame, ReadsTheGoldenPartyFile)
{
    SaveGame g = {};
    ASSERT_TRUE(readFrom(distinctGameBytes(), [&](FILE* f) { return g.read(f); }));
    EXPECT_TRUE(sameGame(distinctGame(), g));
    EXPECT_EQ(0x0A090807u, g.moves);
    EXPECT_EQ(0x0401, g.players[3].hp);
    EXPECT_EQ(0x0408, g.players[3].reserved);
    EXPECT_STREQ("Member 5", g.players[4].name);
    EXPECT_EQ(12, g.players[5].sex);
    EXPECT_EQ('D', g.players[3].status);
    EXPECT_EQ(0x0E0Fu, g.location);
}

// weapon and armor are wider in memory than their two bytes in the file. -1 is stored as FF FF and
// comes back as 65535; 0x12345 keeps its low 16 bits and comes back as 0x2345.
TEST(SaveGame, SixteenBitIndexesReadBackWithoutSign)
{
    SaveGame g = distinctGame();
    g.players[0].weapon = -1;
    g.players[0].armor = 0x12345;
    Bytes bytes = written([&](FILE* f) { return g.write(f); });
    EXPECT_EQ(0xFF, bytes[8 + 16]);
    EXPECT_EQ(0xFF, bytes[8 + 17]);
    SaveGame back = {};
    ASSERT_TRUE(readFrom(bytes, [&](FILE* f) { return back.read(f); }));
    EXPECT_EQ(65535, back.players[0].weapon);
    EXPECT_EQ(0x2345, back.players[0].armor);
}

// Of these cases only location 0 with level 0 changes on reading, to 0xFFFF. Level 3 at location 0
// and level 0 at location 5 come back as stored.
TEST(SaveGame, ALevelOfZeroOnTheWorldMapReadsAsNone)
{
    struct Case { uint16_t location, level, read; } cases[] = {
        {0, 0, 0xFFFF}, {0, 3, 3}, {5, 0, 0}, {0, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        SaveGame g = distinctGame();
        g.location = c.location;
        g.dngLevel = c.level;
        Bytes bytes = written([&](FILE* f) { return g.write(f); });
        SaveGame back = {};
        ASSERT_TRUE(readFrom(bytes, [&](FILE* f) { return back.read(f); }));
        EXPECT_EQ(c.read, back.dngLevel) << c.location << " " << c.level;
    }
}

TEST(SaveGame, AShortFileIsNotRead)
{
    const Bytes full = distinctGameBytes();
    // The cuts fall before the first byte, inside reserved, inside moves, just before food and one
    // byte before the end.
    for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(320), SAVEGAME_FILE_SIZE - 1}) {
        SaveGame g = {};
        // With 320 bytes moves itself is there to be read, so 42 survives only if a short read
        // leaves the record alone.
        g.moves = 42;
        Bytes part(full.begin(), full.begin() + long(n));
        EXPECT_FALSE(readFrom(part, [&](FILE* f) { return g.read(f); })) << n;
        EXPECT_EQ(42u, g.moves) << n;   // unchanged
    }
    SaveGamePlayerRecord p;
    p.init();
    // Takes 38 of the 39 bytes, leaving out the status at offset 38; once that byte is added, the
    // record can be read.
    Bytes record(full.begin() + 8, full.begin() + 8 + 38);
    EXPECT_FALSE(readFrom(record, [&](FILE* f) { return p.read(f); }));
    EXPECT_EQ('G', p.status);
    record.push_back(full[8 + 38]);
    EXPECT_TRUE(readFrom(record, [&](FILE* f) { return p.read(f); }));
    EXPECT_STREQ("Member 1", p.name);
}

TEST(SaveGame, ANewGameHasOneMember)
{
    SaveGamePlayerRecord hero;
    hero.init();
    EXPECT_EQ(0, hero.hp);
    EXPECT_EQ(11, hero.sex);
    EXPECT_EQ(0, hero.profession);
    EXPECT_EQ('G', hero.status);
    for (char c : hero.name)
        EXPECT_EQ('\0', c);
    std::strcpy(hero.name, "Hero");
    hero.sex = 12;
    hero.profession = 5;

    // init() is called on a filled record, so a field it did not reset, such as the 9999 gold,
    // would show its old value below.
    SaveGame g = distinctGame();
    g.init(hero);
    EXPECT_STREQ("Hero", g.players[0].name);
    EXPECT_EQ(5, g.players[0].profession);
    for (int i = 1; i < SAVEGAME_PLAYERS; ++i) {
        EXPECT_STREQ("", g.players[i].name);
        EXPECT_EQ(11, g.players[i].sex);
        EXPECT_EQ('G', g.players[i].status);
        EXPECT_EQ(0, g.players[i].hpMax);
    }
    EXPECT_EQ(0u, g.reserved);
    EXPECT_EQ(0u, g.moves);
    EXPECT_EQ(0u, g.food);
    EXPECT_EQ(0, g.gold);
    for (uint16_t k : g.karma)
        EXPECT_EQ(20, k);
    for (uint16_t w : g.weapons)
        EXPECT_EQ(0, w);
    EXPECT_EQ(0, g.items);
    EXPECT_EQ(1, g.members);
    EXPECT_EQ(31, g.transport);
    EXPECT_EQ(50, g.shipHull);
    EXPECT_EQ(0, g.moonPhase1);
    EXPECT_EQ(0, g.lastKarmaAction);
    EXPECT_EQ(0, g.orientation);
    // The same value that a read gives for location 0 with level 0.
    EXPECT_EQ(0xFFFF, g.dngLevel);
    EXPECT_EQ(0, g.location);
    EXPECT_EQ("", g.check());
}

// ---- Monster tables ----------------------------------------------------------------

TEST(SaveGame, MonsterTablesAreWrittenInPlanes)
{
    // Field p of entry e holds 32 p + e, so the file counts up from 0 only if it stores the first
    // field of the 32 entries, then their second field, and so on. Field 2 of entry 5 is 69 and
    // lies at offset 69.
    SaveGameMonsterRecord table[MONSTERTABLE_SIZE];
    for (int i = 0; i < MONSTERTABLE_SIZE; ++i)
        table[i] = {uint8_t(i), uint8_t(32 + i), uint8_t(64 + i), uint8_t(96 + i),
                    uint8_t(128 + i), uint8_t(160 + i), uint8_t(192 + i), uint8_t(224 + i)};
    Bytes golden(MONSTERTABLE_FILE_SIZE);
    for (size_t i = 0; i < golden.size(); ++i)
        golden[i] = uint8_t(i);     // plane p, entry e holds 32 p + e
    EXPECT_EQ(golden, written([&](FILE* f) { return saveGameMonstersWrite(table, f); }));

    SaveGameMonsterRecord back[MONSTERTABLE_SIZE] = {};
    ASSERT_TRUE(readFrom(golden, [&](FILE* f) { return saveGameMonstersRead(back, f); }));
    EXPECT_EQ(0, std::memcmp(table, back, sizeof table));
}

TEST(SaveGame, ANullMonsterTableIsEmpty)
{
    Bytes empty = written([](FILE* f) { return saveGameMonstersWrite(nullptr, f); });
    EXPECT_EQ(Bytes(MONSTERTABLE_FILE_SIZE, 0), empty);
    SaveGameMonsterRecord back[MONSTERTABLE_SIZE];
    // Filled first, so that the zeros found below must come from the read.
    std::memset(back, 0xAA, sizeof back);
    ASSERT_TRUE(readFrom(empty, [&](FILE* f) { return saveGameMonstersRead(back, f); }));
    for (const SaveGameMonsterRecord& r : back)
        EXPECT_EQ(0, r.tile | r.x | r.y | r.prevTile | r.prevX | r.prevY | r.level | r.unused);

    TempDir dir;
    ASSERT_TRUE(saveGameMonstersWriteFile(nullptr, dir / "monsters.sav"));
    EXPECT_EQ(empty, readFile(dir / "monsters.sav"));
}

TEST(SaveGame, AShortMonsterTableIsNotRead)
{
    SaveGameMonsterRecord back[MONSTERTABLE_SIZE];
    // The table holds 0xAA and the input 1, so a reader that stored entries before it met the end
    // would leave a 1 in the first tile.
    std::memset(back, 0xAA, sizeof back);
    EXPECT_FALSE(readFrom(Bytes(MONSTERTABLE_FILE_SIZE - 1, 1),
                          [&](FILE* f) { return saveGameMonstersRead(back, f); }));
    EXPECT_EQ(0xAA, back[0].tile);
}

// ---- Writing files whole or not at all --------------------------------------------

TEST(SaveGame, AFailedWriteLeavesTheOldFiles)
{
    TempDir dir;
    const std::string party = dir / "party.sav";
    const std::string monsters = dir / "monsters.sav";
    const Bytes oldParty(SAVEGAME_FILE_SIZE, 0x5A);
    const Bytes oldMonsters(MONSTERTABLE_FILE_SIZE, 0xA5);
    SaveGame g = distinctGame();
    // The limits are below the file's size, so the write breaks off at different points, from
    // before the first byte to before the last. The old file must stay as it was and no .tmp file
    // may be left beside it.
    for (long limit : {0L, 1L, 250L, long(SAVEGAME_FILE_SIZE) - 1}) {
        writeFile(party, oldParty);
        plat::AtomicFile::injectWriteLimit(limit);
        EXPECT_FALSE(g.writeFile(party)) << limit;
        EXPECT_EQ(oldParty, readFile(party)) << limit;
        EXPECT_FALSE(Path::exists(party + ".tmp")) << limit;
    }
    for (long limit : {0L, 100L, long(MONSTERTABLE_FILE_SIZE) - 1}) {
        writeFile(monsters, oldMonsters);
        plat::AtomicFile::injectWriteLimit(limit);
        EXPECT_FALSE(saveGameMonstersWriteFile(nullptr, monsters)) << limit;
        EXPECT_EQ(oldMonsters, readFile(monsters)) << limit;
        EXPECT_FALSE(Path::exists(monsters + ".tmp")) << limit;
    }
    // A folder that is not there.
    EXPECT_FALSE(g.writeFile(dir / "missing/party.sav"));

    // A limit equal to the size is enough, so the boundary lies exactly at the last byte.
    plat::AtomicFile::injectWriteLimit(long(SAVEGAME_FILE_SIZE));
    EXPECT_TRUE(g.writeFile(party));
    EXPECT_EQ(distinctGameBytes(), readFile(party));
}

// ---- Loading a game ----------------------------------------------------------------

namespace {

// qel.settings pointing at a fresh folder, with no game loaded.
struct LoadFixture {
    TempDir dir;
    Settings settings;
    LoadFixture()
    {
        settings.userPath = dir.path() + "/";
        qel.settings = &settings;
        qel.saveGame = nullptr;
        qel.introMessage = nullptr;
    }
    // This body runs before settings and dir are destroyed, so qel.settings is cleared while it
    // still points to a live object.
    ~LoadFixture()
    {
        delete qel.saveGame;
        qel.saveGame = nullptr;
        qel.settings = nullptr;
        qel.introMessage = nullptr;
    }
    std::string party() const { return dir / "party.sav"; }
    // qel.settings points into this object, and a copy's destructor would clear the globals while
    // the first fixture is still in use.
    LoadFixture(const LoadFixture&) = delete;
    LoadFixture& operator=(const LoadFixture&) = delete;
};

} // namespace

TEST(SaveGameLoad, LoadsThePartyFileAndReplacesTheGameHeld)
{
    LoadFixture t;
    writeFile(t.party(), distinctGameBytes());
    SaveGame* first = saveGameLoad();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, qel.saveGame);
    EXPECT_TRUE(sameGame(distinctGame(), *first));
    // Runs with a game already held. From here on only the new pointer is looked at, since the
    // load replaces the first game.
    SaveGame* second = saveGameLoad();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(second, qel.saveGame);
    EXPECT_EQ(nullptr, qel.introMessage);
}

TEST(SaveGameLoad, NoGameToLoadKeepsTheGameHeld)
{
    LoadFixture t;
    SaveGame* held = new SaveGame(distinctGame());
    qel.saveGame = held;

    EXPECT_EQ(nullptr, saveGameLoad());     // no file
    EXPECT_STREQ("Initiate a new game first!", qel.introMessage);
    EXPECT_EQ(held, qel.saveGame);

    // Cleared so that the second refusal has to set the message itself.
    qel.introMessage = nullptr;
    SaveGame none = distinctGame();
    none.members = 0;
    none.players[2].profession = 99;    // not looked at without members
    ASSERT_TRUE(none.writeFile(t.party()));
    // A file without members counts as no game, not as a damaged one, so the load must print no
    // warning.
    CaptureStderr();
    EXPECT_EQ(nullptr, saveGameLoad());
    EXPECT_EQ("", GetCapturedStderr());
    EXPECT_STREQ("Initiate a new game first!", qel.introMessage);
    EXPECT_EQ(held, qel.saveGame);
}

TEST(SaveGameLoad, ADamagedPartyFileIsRefusedWithItsFault)
{
    using Damage = std::function<void(SaveGame&)>;
    // Each case breaks one rule in a game that is otherwise valid, with numbers just past their
    // limit. The texts count characters from 1, so players[6] is character 7. The moon text names
    // both phases although only the second, 8, is out of range.
    struct Case { Damage damage; const char* why; } cases[] = {
        {[](SaveGame& g) { g.members = 9; }, "it holds 9 party members (at most 8)"},
        {[](SaveGame& g) { g.players[6].profession = 8; },
         "character 7 has the unknown class 8"},
        {[](SaveGame& g) { g.players[0].weapon = 16; },
         "character 1 readies the unknown weapon 16"},
        {[](SaveGame& g) { g.players[1].armor = 8; },
         "character 2 wears the unknown armour 8"},
        {[](SaveGame& g) { std::memset(g.players[7].name, 'x', 16); },
         "the name of character 8 has no end"},
        {[](SaveGame& g) { g.transport = 256; }, "the transport 256 is not a tile byte"},
        {[](SaveGame& g) { g.orientation = 4; }, "the dungeon facing 4 is not 0 to 3"},
        {[](SaveGame& g) { g.moonPhase2 = 8; }, "the moon phases 6 and 8 are not 0 to 7"},
    };
    for (const Case& c : cases) {
        LoadFixture t;
        // The held game has the undamaged values, so its bytes would differ if the refused file
        // had got into it.
        SaveGame held = distinctGame();
        qel.saveGame = new SaveGame(held);
        SaveGame g = distinctGame();
        c.damage(g);
        EXPECT_EQ(c.why, g.check());
        ASSERT_TRUE(g.writeFile(t.party()));
        // Started after the file is written, so that the text compared is that of the load.
        // GetCapturedStderr() has to end this capture before the next pass begins another, as
        // Google Test allows one at a time.
        CaptureStderr();
        EXPECT_EQ(nullptr, saveGameLoad()) << c.why;
        EXPECT_EQ("QEL Warning: Cannot load the saved game " + t.party() + ": " + c.why + "\n",
                  GetCapturedStderr());
        EXPECT_STREQ("Initiate a new game first!", qel.introMessage);
        EXPECT_TRUE(sameGame(held, *qel.saveGame));
    }
}

TEST(SaveGameLoad, AShortPartyFileIsRefused)
{
    LoadFixture t;
    Bytes bytes = distinctGameBytes();
    // Leaves 501 bytes, the smallest shortage there can be.
    bytes.pop_back();
    writeFile(t.party(), bytes);
    CaptureStderr();
    EXPECT_EQ(nullptr, saveGameLoad());
    EXPECT_EQ("QEL Warning: Cannot load the saved game " + t.party() +
                  ": it is shorter than 502 bytes\n",
              GetCapturedStderr());
    EXPECT_STREQ("Initiate a new game first!", qel.introMessage);
    // No game was held before, and the refused load must not leave a partly read one behind.
    EXPECT_EQ(nullptr, qel.saveGame);
}

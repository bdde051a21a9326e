// Dungeons: the token of every feature, ladders, teleport targets, the bytes
// saved for a dungeon, and what the party meets in a cell: fountains, orbs,
// searching and traps.

#include "tests/game/world_fixture.h"

#include "data/savegame.h"
#include "game/creature.h"

#include <string>
#include <vector>

namespace {

// Gives the tests an empty dungeon of 8 by 8 cells on two levels. A cell is described two times,
// by its tile and by a raw byte whose high half is the feature's token and whose low half is its
// variant. put() sets both for a cell and enter() places the party.
class DungeonTest : public WorldTest {
protected:
    std::unique_ptr<Dungeon> d;
    SaveGame save = {};

    void SetUp() override
    {
        WorldTest::SetUp();
        d = makeMap<Dungeon>(MAPTYPE_DUNGEON, 8, 8, "brick_floor", 2, 0);
        // One byte for each of the 2 * 64 cells, set to zero by the parentheses, so a cell that no
        // test touches reads as plain floor.
        d->rawMap = new uint8_t[2 * 64]();
    }
    void TearDown() override
    {
        WorldTest::TearDown();      // the context goes before the dungeon it points at
        d.reset();
    }
    // A cell with a tile and its raw byte.
    void put(const Coords& at, const char* name, uint8_t raw)
    {
        // Tile and byte are given separately so that they can disagree, as they do once a door has
        // been opened or an orb touched.
        d->setTileAt(at, tile(name));
        // Cells are stored by row and then by level: (2, 3, 1) lies at 2 + 8 * (3 + 8 * 1) = 90.
        d->rawMap[at.x + 8 * (at.y + 8 * at.z)] = raw;
    }
    void enter(const Coords& at)
    {
        // putParty comes first, because the following lines change the location it has set up.
        putParty(d.get(), at);
        c->location->context = CTX_DUNGEON;
        c->saveGame = &save;
        save.members = 2;
        for (SaveGamePlayerRecord& p : save.players)
            p.status = 'G';
    }
};

// The four fields share one token, 0xA0, and are told apart by the variant. Names without an entry
// give 0, the same as floor, and so does a tile number that belongs to no tile. In the loop, c is
// the table row and hides the fixture's context.
TEST_F(DungeonTest, TokensByTileName)
{
    struct Case { const char* name; int token; } cases[] = {
        {"brick_floor", 0x00}, {"up_ladder", 0x10}, {"down_ladder", 0x20},
        {"up_down_ladder", 0x30}, {"chest", 0x40}, {"unimpl_ceiling_hole", 0x50},
        {"unimpl_floor_hole", 0x60}, {"magic_orb", 0x70}, {"ceiling_hole", 0x80},
        {"fountain", 0x90}, {"dungeon_altar", 0xB0}, {"dungeon_door", 0xC0},
        {"dungeon_room", 0xD0}, {"secret_door", 0xE0}, {"brick_wall", 0xF0},
        {"poison_field", 0xA0}, {"energy_field", 0xA0}, {"fire_field", 0xA0},
        {"sleep_field", 0xA0}, {"floor_hole", 0x00}, {"grass", 0x00}, {"walker", 0x00}};
    for (const Case& c : cases)
        EXPECT_EQ(c.token, d->tokenForTile(tile(c.name))) << c.name;
    EXPECT_EQ(0, d->tokenForTile(9999));
}

TEST_F(DungeonTest, LaddersAndTeleportTargets)
{
    put(Coords(1, 1, 0), "up_down_ladder", 0x30);
    put(Coords(2, 1, 0), "up_ladder", 0x10);
    put(Coords(3, 1, 0), "down_ladder", 0x20);
    // The last row has the x and y of the double ladder but lies one level down, where nothing was
    // put, so a lookup that ignored the level would fail.
    struct Case { Coords at; bool up, down; } cases[] = {
        {{1, 1, 0}, true, true}, {{2, 1, 0}, true, false}, {{3, 1, 0}, false, true},
        {{4, 1, 0}, false, false}, {{1, 1, 1}, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.up, d->ladderUpAt(c.at)) << c.at.x;
        EXPECT_EQ(c.down, d->ladderDownAt(c.at)) << c.at.x;
    }
    // A ladder laid over a floor cell counts too.
    d->annotations.add(Coords(4, 1, 0), MapTile(tile("up_ladder")));
    EXPECT_TRUE(d->ladderUpAt(Coords(4, 1, 0)));
    EXPECT_FALSE(d->ladderDownAt(Coords(4, 1, 0)));

    put(Coords(5, 5, 1), "dungeon_door", 0xC0);
    put(Coords(6, 5, 1), "fire_field", 0xA2);
    d->addCreature(creature(25), Coords(7, 5, 1));
    // Only cells that count as floor are valid. A door and a field are refused, and so is (4, 1,
    // 0), whose map tile is floor but which has a ladder laid over it. A creature does not make
    // its cell invalid.
    struct Target { Coords at; bool valid; } targets[] = {
        {{4, 4, 1}, true}, {{5, 5, 1}, false}, {{6, 5, 1}, false}, {{7, 5, 1}, true},
        {{4, 1, 0}, false}};
    for (const Target& t : targets)
        EXPECT_EQ(t.valid, d->validTeleportLocation(t.at)) << t.at.x << "," << t.at.z;
}

// A byte is split into halves: 0x93 gives token 0x90 and variant 3, and 0xDA gives 0xD0 and 10.
TEST_F(DungeonTest, VariantsAtThePartysCell)
{
    put(Coords(2, 3, 1), "fountain", 0x93);
    put(Coords(4, 4, 0), "dungeon_room", 0xDA);
    enter(Coords(2, 3, 1));
    EXPECT_EQ(0x90, d->currentToken());
    EXPECT_EQ(3, d->currentSubToken());
    EXPECT_EQ(0xD0, d->tokenAt(Coords(4, 4, 0)));
    EXPECT_EQ(10, d->subTokenAt(Coords(4, 4, 0)));
    // x = 9 is outside the map and must give 0. Without the range check the index would be 9,
    // which is the cell (1, 1, 0).
    EXPECT_EQ(0, d->subTokenAt(Coords(9, 0, 0)));
}

// Where tile and byte disagree, the tile wins: the opened door and the touched orb are saved as 0,
// or they would be back after loading. The chest laid on the ladder's cell changes nothing, and
// the field keeps its variant 3.
TEST_F(DungeonTest, SavedBytesComeFromTheTilesAndTheCreatures)
{
    put(Coords(0, 0, 0), "dungeon_room", 0xD3);     // rooms, traps and fountains keep
    put(Coords(1, 0, 0), "ceiling_hole", 0x8E);     // their bytes
    put(Coords(2, 0, 0), "fountain", 0x94);
    put(Coords(3, 0, 0), "brick_floor", 0xC0);      // a door that was opened
    put(Coords(4, 0, 0), "brick_floor", 0x70);      // an orb that was touched
    put(Coords(5, 0, 0), "up_ladder", 0x10);
    put(Coords(6, 0, 0), "brick_floor", 0x00);
    put(Coords(7, 0, 0), "brick_floor", 0x00);
    put(Coords(0, 1, 1), "sleep_field", 0xA3);
    d->addCreature(creature(30), Coords(6, 0, 0));  // 30 - 24 in the low nibble
    d->addCreature(creature(24), Coords(7, 0, 0));  // not a dungeon creature: nothing
    d->addObject(MapTile(tile("chest")), MapTile(), Coords(5, 0, 0));
    uint8_t* raw = d->fillRawMap();
    // The bytes are rewritten in the dungeon's own array and no new one is made, so the caller
    // must not free the result.
    ASSERT_EQ(d->rawMap, raw);
    const uint8_t want[8] = {0xD3, 0x8E, 0x94, 0x00, 0x00, 0x10, 0x06, 0x00};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(want[x], raw[x]) << x;
    // The cell (0, 1, 1) lies at 0 + 8 * (1 + 8 * 1) = 72.
    EXPECT_EQ(0xA3, raw[8 + 64]);

    d->unloadRooms();
    EXPECT_FALSE(d->data || d->rawMap || d->rooms || d->roomMaps);
}

//----------------------------------------------------------------------------
// Encounters

struct Encounter {
    // Everything here is static because the hooks are lambdas without captures and can reach
    // nothing else. Each hook that writes adds one entry, so the log shows the order of the calls
    // as well as their arguments.
    static std::vector<std::string> log;
    static int chosen;
    static bool heals;
    static int item;

    static void add(const std::string& s) { log.push_back(s); }
    // Also restores the defaults: member 1 is chosen, healing succeeds and a search finds nothing.
    // A test that needs other answers changes them after this call.
    static void install()
    {
        log.clear();
        chosen = 1;
        heals = true;
        item = 0;
        worldHooks.message = [](const char* t) { add(t); };
        worldHooks.playSound = [](int s) { add("sound " + std::to_string(s)); };
        worldHooks.shakeScreen = [](int n) { add("shake " + std::to_string(n)); };
        worldHooks.choosePlayer = [] { add("choose"); return chosen; };
        worldHooks.healMember = [](int m, int t) {
            add("heal " + std::to_string(m) + " " + std::to_string(t));
            return heals;
        };
        worldHooks.damageMember = [](int m, int n) {
            add("damage " + std::to_string(m) + " " + std::to_string(n));
        };
        worldHooks.applyEffect = [](int m, int e) {
            add("effect " + std::to_string(m) + " " + std::to_string(e));
        };
        worldHooks.flashMember = [](int m) { add("flash " + std::to_string(m)); };
        worldHooks.quenchTorch = [] { add("quench"); };
        // Separates three results: 0 for nothing there, 1 for something without a name, and 2 for
        // a named item.
        worldHooks.searchItem = [](const Coords&, const char** name) {
            *name = item == 2 ? "Rune" : nullptr;
            return item;
        };
        worldHooks.replacementTile = [](const Coords&, const Tile*) -> uint16_t { return 3; };
    }
};
std::vector<std::string> Encounter::log;
int Encounter::chosen;
bool Encounter::heals;
int Encounter::item;

using Log = std::vector<std::string>;

// The variant decides the effect. A healing that changes nothing is reported as no effect, and a
// member already poisoned takes neither the poison nor its 100 damage. Variant 7 is unknown, so
// the member is chosen and nothing follows.
TEST_F(DungeonTest, Fountains)
{
    Encounter::install();
    const std::string ask = "You find a Fountain.\nWho drinks? ";
    struct Case { uint8_t variant; bool heals; char status; Log log; } cases[] = {
        {0, true, 'G', {ask, "choose", "\nHmmm--No Effect!\n"}},
        {1, true, 'G', {ask, "choose", "heal 1 2", "\nAhh-Refreshing!\n"}},
        {1, false, 'G', {ask, "choose", "heal 1 2", "\nHmmm--No Effect!\n"}},
        {2, true, 'G', {ask, "choose", "sound 10", "damage 1 100", "flash 1", "\nBleck--Nasty!\n"}},
        {3, true, 'G', {ask, "choose", "heal 1 1", "\nHmmm--Delicious!\n"}},
        {3, false, 'G', {ask, "choose", "heal 1 1", "\nHmmm--No Effect!\n"}},
        {4, true, 'G', {ask, "choose", "effect 1 3", "damage 1 100", "\nArgh-Choke-Gasp!\n"}},
        {4, true, 'P', {ask, "choose", "\nHmm--No Effect!\n"}},
        {7, true, 'G', {ask, "choose"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.variant) << " " << c.status);
        put(Coords(1, 1, 0), "fountain", uint8_t(0x90 | c.variant));
        enter(Coords(1, 1, 0));
        save.players[1].status = c.status;
        // Cleared after the cell and the party are set up, so the comparison sees the drink alone.
        Encounter::log.clear();
        Encounter::heals = c.heals;
        dungeonDrinkFountain();
        EXPECT_EQ(c.log, Encounter::log);
    }
    // Nobody chosen: nothing more.
    Encounter::log.clear();
    Encounter::chosen = -1;
    dungeonDrinkFountain();
    EXPECT_EQ((Log{ask, "choose"}), Encounter::log);
}

// The map's id decides which attributes rise, and the price is 200 hit points for each: three cost
// 600, one costs 200. Attributes stop at 50, so 47 + 5 and 46 + 5 both give 50, while 25 + 5 gives
// 30. A dungeon without gifts still takes its orb and reports damage of 0.
TEST_F(DungeonTest, OrbsGiveByDungeonAndTakeHitPoints)
{
    Encounter::install();
    const std::string ask = "You find a Magical Ball...\nWho touches? ";
    struct Case { int mapId; Log texts; int damage; uint16_t str, dex, intel; } cases[] = {
        {23, {"Strength + 5\n", "Dexterity + 5\n", "Intelligence + 5\n"}, 600, 50, 50, 30},
        {17, {"Intelligence + 5\n"}, 200, 47, 46, 30},
        {21, {"Strength + 5\n", "Dexterity + 5\n"}, 400, 50, 50, 25},
        {30, {}, 0, 47, 46, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapId);
        d->id = uint8_t(c.mapId);
        // The orb is put back for each row, because touching it replaces the tile with the one
        // from the replacementTile hook, 3.
        put(Coords(2, 2, 1), "magic_orb", 0x70);
        enter(Coords(2, 2, 1));
        save.players[1].str = 47;
        save.players[1].dex = 46;
        save.players[1].intel = 25;
        Encounter::log.clear();
        dungeonTouchOrb();
        Log want = {ask, "choose"};
        want.insert(want.end(), c.texts.begin(), c.texts.end());
        want.insert(want.end(), {"sound 7", "damage 1 " + std::to_string(c.damage), "flash 1"});
        EXPECT_EQ(want, Encounter::log);
        EXPECT_EQ(c.str, save.players[1].str);
        EXPECT_EQ(c.dex, save.players[1].dex);
        EXPECT_EQ(c.intel, save.players[1].intel);
        EXPECT_EQ(3, d->getTileFromData(Coords(2, 2, 1)));     // the orb is gone
    }
}

TEST_F(DungeonTest, SearchFindsTheOrbTheFountainOrAnItem)
{
    Encounter::install();
    put(Coords(1, 1, 0), "fountain", 0x90);
    put(Coords(2, 1, 0), "magic_orb", 0x70);
    enter(Coords(1, 1, 0));
    dungeonSearch();
    EXPECT_EQ((Log{"Search...\n\n", "You find a Fountain.\nWho drinks? ", "choose",
                   "\nHmmm--No Effect!\n"}),
              Encounter::log);
    c->location->coords = Coords(2, 1, 0);
    Encounter::log.clear();
    dungeonSearch();
    ASSERT_GE(Encounter::log.size(), 2u);
    EXPECT_EQ("You find a Magical Ball...\nWho touches? ", Encounter::log[1]);

    // Something lies over the fountain: then only the item counts.
    c->location->coords = Coords(1, 1, 0);
    // The raw byte still says fountain, but the tile laid on top decides what a search meets, so
    // the fountain is out of reach and the search goes on to items.
    d->annotations.add(Coords(1, 1, 0), MapTile(tile("brick_floor")));
    struct Case { int item; Log log; } cases[] = {
        {0, {"Search...\n\n", "You find Nothing!\n"}},
        {1, {"Search...\n\n", "Nothing Here!\n"}},
        {2, {"Search...\n\n", "You find...\nRune!\n"}}};
    for (const Case& k : cases) {
        Encounter::log.clear();
        Encounter::item = k.item;
        dungeonSearch();
        EXPECT_EQ(k.log, Encounter::log) << k.item;
    }
}

// The variant is taken from the cell's byte, since the argument is the same in all rows. Rocks and
// the pit differ in their message alone. An unknown variant does nothing, yet the call still
// returns true.
TEST_F(DungeonTest, Traps)
{
    Encounter::install();
    struct Case { uint8_t variant; Log log; } cases[] = {
        {0, {"\nWinds!\n", "sound 30", "quench"}},
        {1, {"\nFalling Rocks!\n", "effect -1 7", "shake 3"}},
        {14, {"\nPit!\n", "effect -1 7", "shake 3"}},
        {5, {}}};
    for (const Case& c : cases) {
        put(Coords(3, 3, 0), "ceiling_hole", uint8_t(0x80 | c.variant));
        enter(Coords(3, 3, 0));
        Encounter::log.clear();
        EXPECT_TRUE(dungeonHandleTrap(99));
        EXPECT_EQ(c.log, Encounter::log) << int(c.variant);
    }
}

} // namespace

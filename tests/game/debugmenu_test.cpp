// The debug menu's key table and the wind command: each command's message
// and what it changes in the game context and the save record, from keys
// typed on a script.

#include "tests/game/talk_fixture.h"

#include "game/debugmenu.h"
#include "game/game.h"
#include "game/portal.h"

#include <functional>

namespace {

// The fixture types a scripted run of keys into the debug menu on a small grass world with the
// party at (5, 5), then compares the text written and the state left behind. Tests that need
// another map or an altered save call startGame again, which replaces the context the set-up made.
class DebugMenuTest : public TalkTest {
protected:
    std::unique_ptr<Map> world;

    void SetUp() override
    {
        TalkTest::SetUp();
        world = makeMap(MAPTYPE_WORLD, 16, 16, "grass");
        // A strip of water from x 10 to 15 on row 2 is the only ground here that takes a ship; the
        // rest is grass.
        for (int x = 10; x < 16; ++x)
            world->setTileAt(Coords(x, 2), tile("deep_water"));
        // The label and the portal stand on different squares, so the party's position after a
        // goto tells which of the two was matched.
        world->labels[config->intern("well")] = Coords(9, 9);
        Portal* p = new Portal();
        p->coords = Coords(12, 12);
        p->destid = 1;      // Brambleford
        world->portals.push_back(p);
        startGame(world.get(), Coords(5, 5), CTX_WORLD);
    }
    void TearDown() override
    {
        // The context points into the world map, so it goes first, and c is cleared so that
        // nothing later reaches the freed context.
        delete c;
        c = nullptr;
        world.reset();
        TalkTest::TearDown();
    }

    // Runs the menu for the keys; what it wrote.  The keys end with a
    // pause, so that they do not run dry (closing the window) while the
    // menu's own loop takes its last key's turn.
    std::string menu(const std::string& script)
    {
        keys(script + "\nwait 500");
        // Reading the messages also empties them, so this drops text left by set-up or an earlier
        // run and the result holds this run's output alone.
        said();
        debugmenu_run(nullptr);
        // Checked on every run: the menu must have taken its own controllers off the stack by the
        // time it returns.
        EXPECT_EQ(nullptr, handler->getController());
        return said();
    }
};

// Stats are raised but not lowered: a maximum of 300 hit points becomes 800, while 900 stays 900.
// Virtues go up by ten with a ceiling of 99, so 40 gives 50 and 95 gives 99; from 99 the next step
// gives 0, which then stays 0 and is shown as two dashes.
TEST_F(DebugMenuTest, TheKeyTable)
{
    // The rows run in order on one save and one context, and a row with an empty "before" starts
    // from what the row above left. The second "c" turns collisions back on only because the first
    // turned them off, so rows can't be reordered or removed singly.
    struct Case {
        const char* keys;
        const char* said;
        std::function<void()> before;
        std::function<bool()> after;
    } cases[] = {
        {"Enter", "Nothing\n", [] {}, [] { return true; }},
        {"Escape", "Nothing\n", [] {}, [] { return true; }},
        {"c", "Collision detection off!\n", [] { collisionOverride = false; },
         [] { return collisionOverride; }},
        {"c", "Collision detection on!\n", [] {}, [] { return !collisionOverride; }},
        {"e", "Equipment!\n", [&] { save.armor[3] = 1; save.weapons[9] = 2; },
         [&] {
             bool ok = save.armor[0] == 0 && save.weapons[0] == 0;
             for (int i = 1; i < 8; ++i)
                 ok = ok && save.armor[i] == 8;
             // Weapons used up by their attacks come by the 99.
             for (int i = 1; i < 16; ++i)
                 ok = ok && save.weapons[i] == (config->weapon(i)->flags & 3 ? 99 : 8);
             return ok;
         }},
        {"p", "\nToggle View!\n", [] { c->location->viewMode = VIEW_NORMAL; },
         [] { return c->location->viewMode == VIEW_GEM; }},
        {"p", "\nToggle View!\n", [] {}, [] { return c->location->viewMode == VIEW_NORMAL; }},
        {"f", "Full Stats!\n", [&] { save.players[0].hpMax = 300; },
         [&] { return save.players[0].str == 50 && save.players[0].hpMax == 800 &&
                      save.players[0].xp == 9999; }},
        {"f", "Full Stats!\n", [&] { save.players[0].hpMax = 900; save.players[0].hp = 10; },
         [&] { return save.players[0].hpMax == 900 && save.players[0].hp == 10; }},
        {"i", "Items!\n", [] {},
         [&] { return save.stones == 0xFF && save.runes == 0xFF && save.torches == 99 &&
                      save.sextants == 1 && save.items == 0x3FD && save.food == 999900 &&
                      save.gold == 9999; }},
        {"m", "Mixtures!\n", [] {}, [&] { return save.mixtures[25] == 99; }},
        {"r", "Reagents!\n", [] {}, [&] { return save.reagents[7] == 99; }},
        {"v", "\nFull Virtues!\n", [] {}, [&] { return save.karma[4] == 0; }},
        {"o", "Opacity off!\n", [] { c->opacity = 1; }, [] { return c->opacity == 0; }},
        {"o", "Opacity on!\n", [] {}, [] { return c->opacity == 1; }},
        {"l", "\nLocation:\nWorld Map\nx: 5\ny: 5\n", [] {}, [] { return true; }},
        {"x", "\nX-it!\n", [] {}, [] { return TalkLog::has("exit") && TalkLog::has("locale"); }},
        {"1", "Gate 1!\n", [] {}, [] { return true; }},
        {"F1", "Improve Honesty!\n", [&] { save.karma[0] = 95; }, [&] { return save.karma[0] == 99; }},
        {"F1", "Improve Honesty!\n", [] {}, [&] { return save.karma[0] == 0; }},
        {"F1", "Improve Honesty!\n", [] {}, [&] { return save.karma[0] == 0; }},
        {"F8", "Improve Humility!\n", [&] { save.karma[7] = 40; }, [&] { return save.karma[7] == 50; }},
        {"Z\nQ\nk", "Karma!\n\nHonesty:     --\nCompassion:  50\nValor:       50\nJustice:     50\n"
                    "Sacrifice:   50\nHonor:       50\nSpirituality:50\nHumility:    50\n",
         [&] { std::fill(std::begin(save.karma), std::end(save.karma), 50); save.karma[0] = 0; },
         [] { return true; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        // Cleared for each row, so that the "exit" and "locale" entries sought after "x" come from
        // that row.
        TalkLog::lines.clear();
        k.before();
        EXPECT_EQ(k.said, menu(k.keys));
        EXPECT_TRUE(k.after());
    }
    // This flag is a global that outlives the fixture, so it is put back even if a row failed
    // halfway.
    collisionOverride = false;
}

TEST_F(DebugMenuTest, GotoAPortalsMapBeforeALabel)
{
    // "bram" is part of the portal's map's name.
    EXPECT_EQ("Goto: \nBrambleford\n", menu("g\ntext BRAM\nEnter"));
    // The goto ignores case and moves the party to the portal's square on the world map, not into
    // the town behind it.
    EXPECT_EQ(Coords(12, 12), c->location->coords);
    EXPECT_EQ("Goto: \nwell\n", menu("g\ntext well\nEnter"));
    EXPECT_EQ(Coords(9, 9), c->location->coords);
    EXPECT_EQ("Goto: \ncan't find\nnowhere!\n", menu("g\ntext nowhere\nEnter"));
}

TEST_F(DebugMenuTest, HelpInThreePages)
{
    // The two spaces answer the two (more) prompts.
    std::string out = menu("h\nSpace\nSpace");
    EXPECT_EQ(0u, out.find("Help:\n1-8   - Gate\n"));
    EXPECT_NE(std::string::npos, out.find("j - Join Compan.\n(more)\nk - Show Karma\n"));
    EXPECT_NE(std::string::npos, out.find("x - Exit Map\n(more)\ny - Y-up\nz - Z-down\n"));
}

TEST_F(DebugMenuTest, TransportsAreMadeOnTheGroundThatTakesThem)
{
    // A space at the direction prompt gives no direction, and the command ends without creating
    // anything.
    EXPECT_EQ("Create transport!\nWhich? horse\nDir: ", menu("t\nh\nSpace"));
    EXPECT_EQ("Create transport!\nWhich? horse\nDir: East\nhorse created!\n", menu("t\nh\nRight"));
    Object* o = world->objectAt(Coords(6, 5));
    ASSERT_TRUE(o);
    EXPECT_EQ(tile("horse"), o->tile.id);
    EXPECT_EQ("Create transport!\nWhich? ship\nDir: North\nCan't place ship there!\n",
              menu("t\ns\nUp"));
    // From (12, 3) north is (12, 2), which is water; from (5, 5) it was grass and the ship was
    // refused.
    c->location->coords = Coords(12, 3);
    EXPECT_EQ("Create transport!\nWhich? ship\nDir: North\nship created!\n", menu("t\ns\nUp"));
    EXPECT_EQ("Create transport!\nWhich? None!\n", menu("t\nEscape"));
}

TEST_F(DebugMenuTest, DungeonLevels)
{
    // Eight levels make 0 the top and 7 the bottom, the two edges tested below.
    auto dungeon = makeMap(MAPTYPE_DUNGEON, 8, 8, "grass", 8);
    startGame(dungeon.get(), Coords(1, 1, 0), CTX_DUNGEON);
    EXPECT_EQ("Z-down!\n", menu("z"));
    EXPECT_EQ(1, c->location->coords.z);
    EXPECT_EQ("Y-up!\n", menu("y"));
    EXPECT_EQ(0, c->location->coords.z);
    EXPECT_EQ("Y-up!\nLeaving...\n", menu("y"));
    EXPECT_TRUE(TalkLog::has("exit"));
    c->location->coords.z = 7;
    EXPECT_EQ("Z-down!\nNot Here!\n", menu("z"));
    EXPECT_EQ(7, c->location->coords.z);
    EXPECT_EQ("\nLocation:\n\nx: 1\ny: 1\nz: 7\n", menu("l"));
    EXPECT_EQ("Gate 3!\nNot here!\n", menu("3"));
    // The dungeon is local to this test and is freed before TearDown runs, so the context pointing
    // at it has to go here.
    delete c;
    c = nullptr;
}

TEST_F(DebugMenuTest, SummoningByNumberOrName)
{
    EXPECT_EQ("Summon!\nWhat?\n\n", menu("s\nEnter"));
    EXPECT_EQ("Summon!\nWhat?\n\nnobody not found\n", menu("s\ntext nobody\nEnter"));
    EXPECT_EQ("Summon!\nWhat?\n\n0 not found\n", menu("s\ntext 0\nEnter"));
    std::string out = menu("s\ntext  5 \nEnter");
    // Either text proves that " 5 ", spaces and all, was read as a number and found its creature;
    // whether a free square turns up is left open.
    EXPECT_TRUE(out == "Summon!\nWhat?\n\nPaladin summoned!\n" ||
                out == "Summon!\nWhat?\n\n\nNo place to put Paladin!\n\n")
        << out;
    out = menu("s\ntext rat\nEnter");
    EXPECT_NE(std::string::npos, out.find("Rat")) << out;
}

TEST_F(DebugMenuTest, CompanionsJoin)
{
    fillSave({character("Avatar", CLASS_FIGHTER, 800, 800), character("Bram", CLASS_BARD, 100, 100)});
    // The save holds two characters but counts one as a member, leaving Bram to join. The context
    // is then started again on the altered save.
    save.members = 1;
    startGame(world.get(), Coords(5, 5), CTX_WORLD);
    EXPECT_EQ("Joined by companions!\n", menu("j"));
    EXPECT_EQ(2, c->party->size());
}

TEST_F(DebugMenuTest, AdvancingTheMoonsToTheFirstMoonsNextPhase)
{
    GameController* game = new GameController();
    startGame(world.get(), Coords(5, 5), CTX_WORLD);
    // A phase lasts 48 steps, so this is step 356, 20 into the last phase. The next phase would
    // begin at 384, where the count wraps to 0.
    c->moonPhase = 7 * 48 + 20;
    save.moonPhase1 = 7;
    keys("a\nwait 500");
    said();
    // The moons need a real game controller, so the menu is called directly instead of through the
    // helper, which passes null.
    debugmenu_run(game);
    EXPECT_EQ("Advance Moons!\n", said());
    EXPECT_EQ(0, save.moonPhase1);
    EXPECT_EQ(0, c->moonPhase);
    // Off the world map the moons stand still, and the menu does not wait
    // for them.
    auto town2 = makeMap<City>(MAPTYPE_CITY, 8, 8, "brick_floor");
    c->location->map = town2.get();
    keys("a\nwait 500");
    debugmenu_run(game);
    EXPECT_EQ(0, c->moonPhase);
    c->location->map = world.get();
    delete game;        // and the game context with it
}

TEST_F(DebugMenuTest, TheWindCommand)
{
    c->windDirection = DIR_NORTH;
    c->windLock = 0;
    EXPECT_EQ("Wind Dir ('l' to lock):\nWind West!\n", menu("w\nLeft"));
    EXPECT_EQ(DIR_WEST, c->windDirection);
    // The "x" is passed over without a message and the prompt keeps waiting; "l" then flips the
    // lock, and a second "l" below flips it back.
    EXPECT_EQ("Wind Dir ('l' to lock):\nWind direction is locked!\n", menu("w\nx\nl"));
    EXPECT_EQ(1, c->windLock);
    EXPECT_EQ("Wind Dir ('l' to lock):\nWind direction is unlocked!\n", menu("w\nl"));
    EXPECT_EQ(0, c->windLock);
}

} // namespace

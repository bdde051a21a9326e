// The world actions: the cells an action reaches, each command's messages
// and effects on the map and the party, the chests' traps in their
// proportions, the cannons and the shots of creatures, damage to the party
// and its ship, the spell flashes, the end of every creature and peering.

#include "tests/game/actions_fixture.h"

#include "game/death.h"
#include "game/person.h"

#include <map>

namespace {

// A refusal between the grey and the plain colour codes.
std::string grey(const std::string& text)
{
    // The two codes are joined on at run time, so a text that begins with a hex digit cannot run
    // into the escape. The plain colour comes back before the line ends.
    return "\x13" + text + "\x19\n";
}

// The path as "x,y" pairs in the order walked, so that one comparison checks the cells, their
// order and their number, and a failure can be read. An empty path gives an empty string.
std::string cells(const std::vector<Coords>& path)
{
    std::string s;
    for (const Coords& at : path)
        s += (s.empty() ? "" : " ") + std::to_string(at.x) + "," + std::to_string(at.y);
    return s;
}

class ActionTest : public ActionsTest {
protected:
    // Kept by the fixture for the whole test, since startGame is given only a plain pointer. Tests
    // that need another map make their own and point the game at it.
    std::unique_ptr<Map> world;

    void SetUp() override
    {
        ActionsTest::SetUp();
        fillSave();
        world = makeMap(MAPTYPE_WORLD, 8, 8);
        // From (3,3) on an 8 by 8 map there are three cells to the west and north and four to the
        // east and south. The coordinates expected below all follow from this start.
        startGame(world.get(), Coords(3, 3));
    }

    Object* place(const char* tileName, int x, int y)
    {
        return world->addObject(MapTile(tile(tileName)), MapTile(tile(tileName)), Coords(x, y));
    }
    Creature* placeCreature(int id, int x, int y)
    {
        return world->addCreature(creature(uint32_t(id)), Coords(x, y));
    }
    // The facing is set on a copy of the party's transport tile, so the turned copy has to be
    // handed back through initTransport. Without that last call the ship would keep the facing it
    // was boarded with.
    void onShip(int facing = DIR_NORTH)
    {
        c->party->setTransport(MapTile(tile("ship")));
        MapTile t = c->party->getTransport();
        tile_setDirection(t, facing);
        c->party->initTransport(t);
    }
};

//----------------------------------------------------------------------------
// Direction paths

TEST_F(ActionTest, PathsStepWrapAndStopAtWhatBlocksThem)
{
    std::unique_ptr<Map> edged = makeMap(MAPTYPE_WORLD, 8, 8);
    std::unique_ptr<Map> wraps = makeMap(MAPTYPE_WORLD, 8, 8, "grass", 1, 0);
    wraps->setTileAt(Coords(5, 3), tile("brick_wall"));
    edged->setTileAt(Coords(5, 3), tile("brick_wall"));
    // This is the test for a cell that may be passed, in spite of its short name: the path ends
    // where it returns false. A null in its place lets the path run through everything but the
    // map's edge.
    auto wall = Tile::canAttackOverTile;
    struct Case {
        const char* what;
        Map* map;
        // The mask and the valid set hold one bit per direction, 1 << DIR_x. The range runs from
        // one distance to the other, both included, and distance 0 is the origin itself.
        int mask, valid, from, to;
        bool (*pass)(const Tile*);
        bool includeBlocked;
        const char* cells;
    };
    // Worked from (3,3): north-east adds 1 to x and takes 1 from y, giving 4,2 5,1 6,0, and ends
    // at the top edge although the range allows nine. The wall at (5,3) is at distance 2, so a
    // range of 3 to 4 starts beyond it and gives 6,3 and 7,3. With 0x08 just one bit is allowed,
    // and a diagonal then gives no path at all, not a straight one.
    const Case cases[] = {
        {"west around the edge", wraps.get(), 1 << DIR_WEST, 0x7E, 1, 5, nullptr, false,
         "2,3 1,3 0,3 7,3 6,3"},
        {"west to the edge", edged.get(), 1 << DIR_WEST, 0x7E, 1, 5, nullptr, false,
         "2,3 1,3 0,3"},
        {"from the origin", edged.get(), 1 << DIR_SOUTH, 0x7E, 0, 1, nullptr, false, "3,3 3,4"},
        {"north-east", edged.get(), 1 << DIR_NORTH | 1 << DIR_EAST, 0x7E, 1, 9, nullptr, false,
         "4,2 5,1 6,0"},
        {"west wins over east", edged.get(), 1 << DIR_WEST | 1 << DIR_EAST, 0x7E, 1, 1, nullptr,
         false, "2,3"},
        {"a direction not allowed", edged.get(), 1 << DIR_EAST, 0x14, 1, 3, nullptr, false, ""},
        {"a diagonal half allowed", edged.get(), 1 << DIR_NORTH | 1 << DIR_EAST, 0x08, 1, 3,
         nullptr, false, ""},
        {"before a wall", edged.get(), 1 << DIR_EAST, 0x7E, 1, 4, wall, false, "4,3"},
        {"onto a wall", edged.get(), 1 << DIR_EAST, 0x7E, 1, 4, wall, true, "4,3 5,3"},
        // Cells short of the range are not looked at.
        {"the wall nearer than the range's start", edged.get(), 1 << DIR_EAST, 0x7E, 3, 4, wall,
         false, "6,3 7,3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The path function takes no map and reads the one of the current location, so the map has
        // to be swapped here before each call.
        c->location->map = k.map;
        EXPECT_EQ(k.cells, cells(gameGetDirectionalActionPath(k.mask, k.valid, Coords(3, 3),
                                                              k.from, k.to, k.pass,
                                                              k.includeBlocked)));
    }
}

//----------------------------------------------------------------------------
// Attack

TEST_F(ActionTest, AttackStartsAFightWithWhatStandsThere)
{
    struct Case {
        const char* what;
        const char* key;
        int creature, x, y;     // creature -1: none
        const char* says;
        const char* engaged;    // null: no fight
    };
    // The prompt "Dir?" is followed by four backspaces, and the answer is written over it; Escape
    // writes four blanks instead. The texts here are only the beginning of the output, and the
    // refusal, if one is due, is compared separately below.
    const Case cases[] = {
        {"nothing there", "Up", -1, 0, 0, "Attack: Dir?\b\b\b\bNorth\n", nullptr},
        {"no direction", "Escape", 25, 3, 2, "Attack: Dir?\b\b\b\b    \n", nullptr},
        {"a rat", "Up", 25, 3, 2, "Attack: Dir?\b\b\b\bNorth\n", "engage 33 Rat"},
        {"a rat out of reach", "Up", 25, 3, 1, "Attack: Dir?\b\b\b\bNorth\n", nullptr},
        {"a whirlpool", "Left", 23, 2, 3, "Attack: Dir?\b\b\b\bWest\n", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A creature left from the case before would still stand next to the party, and an old
        // "engage" entry would pass for a new fight, so both are cleared.
        world->clearObjects();
        Fakes::log.clear();
        if (k.creature >= 0)
            placeCreature(k.creature, k.x, k.y);
        keys(std::string(k.key) + "\n");
        // said() hands over what was written since its last call. Calling it here drops earlier
        // text, so that the next call begins with the command's own words.
        said();
        attack();
        std::string s = said();
        EXPECT_EQ(0u, s.find(k.says)) << s;
        if (k.engaged) {
            EXPECT_TRUE(Fakes::logged("combat map for grass"));
            EXPECT_TRUE(Fakes::logged(k.engaged));
        } else {
            EXPECT_EQ(0, Fakes::count("engage"));
            // What follows the direction must be the refusal and nothing else. Escape is left out,
            // because there no direction was chosen and no refusal is asked for.
            if (std::string(k.key) != "Escape") {
                EXPECT_EQ(grey("Nothing to Attack!"), s.substr(strlen(k.says)));
            }
        }
    }

    // In flight nothing is asked.
    save.balloonState = 1;
    said();
    attack();
    EXPECT_EQ("Attack: \n" + grey("Drift only!"), said());
}

TEST_F(ActionTest, AttackingThePeacefulCostsKarmaAndAlertsTheGuards)
{
    // A person who wanders stands for the peaceful, while the guard starts with a fixed movement,
    // so that a change to MOVEMENT_ATTACK can only come from the alarm.
    Person* villager = new Person(MapTile(tile("villager")));
    villager->movement = MOVEMENT_WANDER;
    world->addObject(villager, Coords(4, 3));
    Object* guard = placeCreature(10, 6, 6);
    guard->movement = MOVEMENT_FIXED;
    // The fight's map comes from the chest the party stands on.
    world->setTileAt(Coords(3, 3), tile("chest"));
    keys("Right\n");
    attack();
    EXPECT_EQ(MOVEMENT_ATTACK, guard->movement);
    EXPECT_EQ(45, save.karma[VIRT_COMPASSION]);
    EXPECT_EQ(45, save.karma[VIRT_HONOR]);
    EXPECT_TRUE(Fakes::logged("combat map for chest"));
    EXPECT_EQ(1, Fakes::count("engage 33"));

    // An evil creature costs nothing.
    world->clearObjects();
    placeCreature(25, 4, 3);
    keys("Right\n");
    attack();
    // Still the 45 of the first attack: a rat in the same place, met with the same key, takes no
    // more from the virtue.
    EXPECT_EQ(45, save.karma[VIRT_COMPASSION]);
}

//----------------------------------------------------------------------------
// Doors

TEST_F(ActionTest, DoorsOpenForFourTurnsAndLockedOnesTakeAKey)
{
    world->setTileAt(Coords(3, 2), tile("door"));
    world->setTileAt(Coords(4, 3), tile("locked_door"));
    struct Case {
        const char* what;
        void (*action)();
        const char* key;
        int keys;
        const char* says;
    };
    // The order matters, as all cases share one map: the refusals come first and must leave both
    // doors shut for the last two. The literal before "Can't!" is split because C is a hex digit
    // and would otherwise be read as part of \x13; the N and J of the other texts are not, so they
    // need no split.
    const Case cases[] = {
        {"open nothing", opendoor, "Down", 0, "Open: Dir?\b\b\b\bSouth\n\x13Not Here!\x19\n"},
        {"open a locked door", opendoor, "Right", 0, "Open: Dir?\b\b\b\bEast\n\x13" "Can't!\x19\n"},
        {"jimmy a plain door", jimmy, "Up", 1, "Jimmy: Dir?\b\b\b\bNorth\n\x13Jimmy what?\x19\n"},
        {"jimmy without keys", jimmy, "Right", 0,
         "Jimmy: Dir?\b\b\b\bEast\n\x13No keys left!\x19\n"},
        {"open the door", opendoor, "Up", 0, "Open: Dir?\b\b\b\bNorth\n\nOpened!\n"},
        {"jimmy with a key", jimmy, "Right", 2, "Jimmy: Dir?\b\b\b\bEast\n\nUnlocked!\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Set anew for each case, so the count checked after the loop depends on the last row
        // alone: 2 keys, one used, 1 left.
        save.keys = uint16_t(k.keys);
        keys(std::string(k.key) + "\n");
        said();
        k.action();
        EXPECT_EQ(k.says, said());
    }
    // The key was used, and the lock is covered for good.
    EXPECT_EQ(1, save.keys);
    EXPECT_EQ(tile("door"), world->tileTypeAt(Coords(4, 3), 2)->id);
    EXPECT_EQ(-1, world->annotations.allAt(Coords(4, 3)).front().ttl);

    // The opened door is floor for four turns and a door on the fifth.
    for (int turn = 0; turn <= 5; ++turn) {
        SCOPED_TRACE(turn);
        // The look comes before passTurn, so turn is the number of turns already passed: floor
        // after 0 to 4 of them, the door again after 5.
        EXPECT_EQ(turn < 5 ? tile("brick_floor") : tile("door"),
                  world->tileTypeAt(Coords(3, 2), 1)->id);
        world->annotations.passTurn();
    }

    // Nothing opens in flight.
    save.balloonState = 1;
    said();
    opendoor();
    EXPECT_EQ("Open: \x13Not Here!\x19\n", said());
}

//----------------------------------------------------------------------------
// Transport

TEST_F(ActionTest, BoardingAndLeavingTransports)
{
    struct Case {
        const char* what;
        const char* object;
        std::string says;
        int context;
    };
    // The ship has to stay last. The loop breaks with the party still aboard, and the check after
    // it needs a party that already has a transport.
    const Case cases[] = {
        {"nothing", nullptr, grey("Board What?"), TRANSPORT_FOOT},
        {"a horse", "horse", "Mount Horse!\n", TRANSPORT_HORSE},
        {"a balloon", "balloon", "Board Balloon!\n", TRANSPORT_BALLOON},
        {"a ship", "ship", "Board Frigate!\n", TRANSPORT_SHIP},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.object)
            place(k.object, 3, 3);
        said();
        board();
        EXPECT_EQ(k.says, said());
        EXPECT_EQ(k.context, c->transportContext);
        // Boarding takes the object off the map; the transport then lives only with the party
        // until it is left again.
        EXPECT_EQ(nullptr, world->objectAt(Coords(3, 3)));
        if (k.context == TRANSPORT_SHIP)
            break;
        exitTransport();
        EXPECT_EQ(k.context == TRANSPORT_FOOT ? grey("X-it What?") : std::string("X-it\n"),
                  said());
        if (k.object) {
            // Leaving a transport puts it back as an object in the party's cell. It has to go
            // before the next case, or two objects would stand there and board() might take the
            // wrong one.
            world->removeObject(world->objectAt(Coords(3, 3)));
        }
    }
    // On board nothing more is boarded.
    board();
    EXPECT_EQ("Board: \x13" "Can't!\x19\n", said());
}

TEST_F(ActionTest, OnlyTheShipLastLeftKeepsItsHull)
{
    place("ship", 3, 3);
    // A value left over from some other ship. The ship placed here is not the one last left, so
    // boarding must replace the 20 with 50 and not keep it.
    save.shipHull = 20;
    board();
    EXPECT_EQ(50, save.shipHull);
    save.shipHull = 30;
    // Any value but 0 will do; it is there to show that leaving a transport resets the speed.
    c->horseSpeed = 1;
    exitTransport();
    EXPECT_EQ(TRANSPORT_FOOT, c->transportContext);
    EXPECT_EQ(0, c->horseSpeed);
    Object* left = world->objectAt(Coords(3, 3));
    ASSERT_TRUE(left);
    EXPECT_EQ(c->lastShip, left);
    board();
    EXPECT_EQ(30, save.shipHull) << "the ship last left";
    exitTransport();
    // Another ship is found in poor repair.
    world->removeObject(world->objectAt(Coords(3, 3)));
    place("ship", 3, 3);
    board();
    EXPECT_EQ(50, save.shipHull);
}

//----------------------------------------------------------------------------
// Chests

class ChestTest : public ActionTest {
protected:
    // The traps of n chests, one a seed: "none", "evaded" or the trap.
    std::map<std::string, int> open(int n, int dex)
    {
        save.players[0].dex = uint16_t(dex);
        std::map<std::string, int> kinds;
        // One chest after another, the draws running on.
        for (int s = 1; s <= n; ++s) {
            // Health and status are restored before each chest, so that the damage, poison or
            // sleep of one trap cannot build up over thousands of chests and change how the next
            // one is opened.
            save.players[0].hp = 100;
            save.players[0].status = 'G';
            place("chest", 3, 3);
            said();
            getChest(0);
            std::string m = said();
            // The colour code stands between the trap's name and the word "Trap!", so it is part
            // of the search. An evaded trap is counted under its kind and again under "evaded"; n
            // less "none" is therefore the number of trapped chests, evaded or not.
            std::string kind = "none";
            for (const char* trap : {"Acid", "Sleep", "Poison", "Bomb"})
                if (m.find(std::string(trap) + "\x19 Trap!") != std::string::npos)
                    kind = trap;
            ++kinds[kind];
            if (m.find("Evaded!") != std::string::npos)
                ++kinds["evaded"];
        }
        return kinds;
    }
};

TEST_F(ChestTest, ClassicTrapsAreAcidThreeTimesInFourAndPoisonOtherwise)
{
    settings.c64chestTraps = false;
    const int n = 4000;
    std::map<std::string, int> k = open(n, 0);
    int trapped = n - k["none"];
    // With 4000 chests about 2000 are trapped, give or take 200. Of those some 1500 are acid, 500
    // poison and 520 evaded, each within 100. A kind that never came up reads as 0, since looking
    // it up in the map creates the entry.
    EXPECT_NEAR(n / 2, trapped, n / 20);
    EXPECT_NEAR(trapped * 3 / 4, k["Acid"], trapped / 20);
    EXPECT_NEAR(trapped / 4, k["Poison"], trapped / 20);
    EXPECT_EQ(0, k["Sleep"] + k["Bomb"]);
    // Dexterity 0 evades when 25 reaches the draw of 100: 26 times in 100.
    EXPECT_NEAR(trapped * 26 / 100, k["evaded"], trapped / 20);
}

TEST_F(ChestTest, TheOtherTrapsComeWithTheirOption)
{
    settings.c64chestTraps = true;
    const int n = 4000;
    std::map<std::string, int> k = open(n, 74);
    int trapped = n - k["none"];
    EXPECT_NEAR(n / 2, trapped, n / 20);
    // The kind is two draws of 4 ANDed: 9, 3, 3 and 1 in 16.
    EXPECT_NEAR(trapped * 9 / 16, k["Acid"], trapped / 20);
    EXPECT_NEAR(trapped * 3 / 16, k["Sleep"], trapped / 20);
    EXPECT_NEAR(trapped * 3 / 16, k["Poison"], trapped / 20);
    EXPECT_NEAR(trapped / 16, k["Bomb"], trapped / 40);
    // Dexterity 74 always evades.
    EXPECT_EQ(trapped, k["evaded"]);
    EXPECT_EQ(100, save.players[0].hp);
}

TEST_F(ChestTest, ABombStrikesEveryoneAndATownChestCostsKarma)
{
    // Three members with health to spare, so that a bomb leaves a loss to be seen on each. The
    // save has been replaced, so the game is started anew from it.
    fillSave({RulesTest::character("Ayla", CLASS_FIGHTER, 300, 300),
              RulesTest::character("Bren", CLASS_BARD, 300, 300),
              RulesTest::character("Cato", CLASS_MAGE, 300, 300)});
    startGame(world.get(), Coords(3, 3));
    settings.c64chestTraps = true;
    // The first seed whose chest is a bomb that the opener does not evade.
    for (uint32_t s = 1;; ++s) {
        // The limit turns an endless search into a failure, should a change in the draws ever keep
        // such a chest from coming up.
        ASSERT_LT(s, 5000u);
        seed(s);
        place("chest", 3, 3);
        getChest(0);
        std::string m = said();
        if (m.find("Bomb\x19 Trap!") != std::string::npos && m.find("Evaded!") == std::string::npos)
            break;
        // Reached only when the search goes on. The loop breaks before this for the chest that is
        // wanted, so the losses checked next are that bomb's alone.
        for (auto& p : save.players)
            p.hp = 300;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(save.players[i].hp, 300) << i;

    // A chest of the ground is replaced by what lies around it; in a town
    // it is stolen.
    std::unique_ptr<Map> town = makeMap(MAPTYPE_CITY, 8, 8);
    town->setTileAt(Coords(3, 3), tile("chest"));
    for (auto& p : save.players)
        p.status = 'G';     // the traps' sleep ended
    startGame(town.get(), Coords(3, 3), CTX_CITY);
    int gold = save.gold;
    // The answer to "Who opens?", which is asked because getChest is given -1 and not a member's
    // number.
    keys("1\n");
    getChest(-1);
    std::string s = said();
    EXPECT_EQ(0u, s.find("Get Chest!\nWho opens? "));
    EXPECT_NE(std::string::npos, s.find("The Chest Holds: " + std::to_string(save.gold - gold) +
                                        " Gold\n"));
    EXPECT_EQ(tile("grass"), town->getTileFromData(Coords(3, 3)));
    EXPECT_LT(save.karma[VIRT_HONESTY], 50);
    getChest(0);
    EXPECT_EQ("Get Chest!\n" + grey("Not Here!"), said());
}

//----------------------------------------------------------------------------
// Cannons and shots

TEST_F(ActionTest, CannonsFireBroadsidesUpToThreeCells)
{
    said();
    fire();
    EXPECT_EQ(grey("Fire What?"), said());
    onShip(DIR_NORTH);
    keys("Up\n");
    fire();
    EXPECT_EQ("Fire Cannon!\nDir: Dir?\b\b\b\bNorth\n" + grey("Broadsides Only!"), said());
    EXPECT_TRUE(Fakes::logged("sound 4"));

    // A person is passed; the rat behind it is hit.
    Person* villager = new Person(MapTile(tile("villager")));
    world->addObject(villager, Coords(4, 3));
    placeCreature(25, 5, 3);
    Fakes::log.clear();
    // With the ship facing north, east is a broadside. The shot passes the villager at 4,3 with a
    // single miss flash and ends on the rat at 5,3, so the cell 6,3 must never flash.
    keys("Right\n");
    fire();
    EXPECT_EQ(1, Fakes::count("sound 21"));
    EXPECT_TRUE(Fakes::logged("flash miss_flash 4,3 x1"));
    EXPECT_TRUE(Fakes::logged("flash hit_flash 5,3 x4"));
    EXPECT_FALSE(Fakes::logged("flash miss_flash 6,3 x1"));

    // Nothing in the way: three cells.
    world->clearObjects();
    Fakes::log.clear();
    keys("Left\n");
    fire();
    EXPECT_EQ(3, Fakes::count("flash miss_flash"));
    EXPECT_TRUE(Fakes::logged("flash miss_flash 0,3 x1"));
}

TEST_F(ActionTest, WhatAShotDoesToWhatItMeets)
{
    struct Case {
        const char* what;
        const char* object;     // a tile, or "#id" for a creature
        bool fromParty;
        bool stops;
        bool removed;
    };
    // The party's shot at a rat is not in this table, because its outcome is drawn by chance; it
    // is counted over many shots below.
    const Case cases[] = {
        {"an empty cell", nullptr, true, false, false},
        {"a person", "villager", true, false, false},
        {"a whirlpool", "#23", true, false, false},
        {"a balloon, by the party", "balloon", true, false, false},
        {"a balloon, by a creature", "balloon", false, true, true},
        {"a ship", "ship", true, true, true},
        {"a rat, by a creature", "#25", false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        world->clearObjects();
        Object* o = nullptr;
        if (k.object && k.object[0] == '#')
            o = placeCreature(std::atoi(k.object + 1), 5, 5);
        else if (k.object && std::string(k.object) == "villager")
            o = world->addObject(new Person(MapTile(tile("villager"))), Coords(5, 5));
        else if (k.object)
            o = place(k.object, 5, 5);
        EXPECT_EQ(k.stops, fireAt(Coords(5, 5), k.fromParty));
        // The map is asked whether it still holds the pointer, and the object itself is not read,
        // as the shot may have removed it. For the empty cell o is null and the result is false.
        EXPECT_EQ(k.removed, o && !world->objectPresent(o));
    }

    // The party's rat is sunk one time in four.
    int removed = 0;
    for (uint32_t s = 1; s <= 400; ++s) {
        world->clearObjects();
        Creature* rat = placeCreature(25, 5, 5);
        EXPECT_TRUE(fireAt(Coords(5, 5), true));
        removed += !world->objectPresent(rat);
    }
    // One in four of 400 shots is 100. Each shot must stop at the rat, whether the rat is removed
    // or not.
    EXPECT_NEAR(100, removed, 30);

    // The party's own cell: the members, or the ship.
    Fakes::log.clear();
    EXPECT_TRUE(fireAt(Coords(3, 3), false));
    EXPECT_TRUE(Fakes::logged("flash hit_flash 3,3 x4"));
    EXPECT_TRUE(Fakes::logged("damageParty 10 25"));
    onShip();
    EXPECT_TRUE(fireAt(Coords(3, 3), false));
    EXPECT_TRUE(Fakes::logged("damageShip -1 10"));
}

TEST_F(ActionTest, ACreaturesShotFliesItsOwnTile)
{
    Creature* dragon = placeCreature(21, 0, 0);
    Creature* rat = placeCreature(25, 5, 5);
    EXPECT_TRUE(creatureRangeAttack(Coords(5, 5), dragon));
    EXPECT_TRUE(Fakes::logged("flash fire_field 5,5 x1"));
    EXPECT_TRUE(Fakes::logged("flash fire_field 5,5 x3"));
    // Unlike a creature's fireAt in the test before, which stops at a rat and leaves it, this
    // attack removes it. The result tells whether the shot was stopped, so the empty cell 6,6
    // gives false.
    EXPECT_FALSE(world->objectPresent(rat));
    EXPECT_FALSE(creatureRangeAttack(Coords(6, 6), dragon));
    // Without a tile of its own it flies the hit flash.
    Creature* ratShooter = placeCreature(25, 1, 1);
    Fakes::log.clear();
    EXPECT_TRUE(creatureRangeAttack(Coords(3, 3), ratShooter));
    EXPECT_TRUE(Fakes::logged("flash hit_flash 3,3 x1"));
    EXPECT_TRUE(Fakes::logged("flash hit_flash 3,3 x3"));
    EXPECT_TRUE(Fakes::logged("damageParty 10 25"));
}

//----------------------------------------------------------------------------
// Damage

TEST_F(ActionTest, DamageStrikesMembersByChanceAndSinksTheShip)
{
    fillSave({RulesTest::character("Ayla", CLASS_FIGHTER, 900, 900),
              RulesTest::character("Bren", CLASS_BARD, 900, 900)});
    startGame(world.get(), Coords(3, 3));
    int hits = 0, total = 0;
    for (uint32_t s = 1; s <= 200; ++s) {
        Fakes::log.clear();
        for (auto& p : save.players)
            p.hp = 900;
        gameDamageParty(10, 25);
        hits += Fakes::count("sound 22");
        for (int i = 0; i < 2; ++i) {
            int lost = 900 - save.players[i].hp;
            EXPECT_TRUE(lost == 0 || (lost >= 10 && lost <= 25)) << lost;
            total += lost;
        }
        EXPECT_TRUE(Fakes::logged("shake 1"));
    }
    // Two members over 200 rounds are 400 chances, each struck half the time, and sound 22 is
    // counted once a hit. The screen shakes in every round, whether or not anyone was struck.
    EXPECT_NEAR(200, hits, 40);
    // A range that is empty takes its top.
    save.players[0].hp = save.players[1].hp = 900;
    for (uint32_t s = 1; s <= 20; ++s) {
        seed(s);
        gameDamageParty(-1, 7);
    }
    // Each hit must take exactly 7, so the loss of both members together, out of 1800, divides by
    // 7. Twenty rounds can cost a member 140 at most, so nobody comes near 0 and spoils the sum.
    EXPECT_EQ(0, (1800 - save.players[0].hp - save.players[1].hp) % 7);

    EXPECT_FALSE(gameDamageShip(-1, 10)) << "on foot";
    onShip();
    // The first blow of 10 leaves 5 and the ship afloat; the second goes past 0, and only then is
    // the result true.
    save.shipHull = 15;
    EXPECT_FALSE(gameDamageShip(-1, 10));
    EXPECT_EQ(5, save.shipHull);
    said();
    EXPECT_TRUE(gameDamageShip(-1, 10));
    EXPECT_EQ("\nThy ship sinks!\n\n", said());
    EXPECT_TRUE(c->party->isDead());
    // The story of death begins after five seconds.
    EXPECT_TRUE(dynamic_cast<DeathController*>(handler->getController()));
    EXPECT_GE(clock.slept(), 5000u);
}

//----------------------------------------------------------------------------
// Spell effects

TEST_F(ActionTest, SpellFlashesLastTheEffectTimeOrTheSpellsSound)
{
    gameSpellEffect('a', 0, 25);
    EXPECT_TRUE(Fakes::logged("sound 25 for 2000"));
    // The member given as 0 is highlighted and then released once the effect is over. With -1
    // there is no member, and the tremor's log below ends without these two entries.
    EXPECT_EQ((std::vector<std::string>{"update", "highlight", "unhighlight"}),
              std::vector<std::string>(Fakes::log.end() - 3, Fakes::log.end()));
    EXPECT_GE(clock.slept(), 2000u);

    // With the module's own spell sounds, the spell's own, whole.
    worldHooks.spellSounds = [] { return true; };
    Fakes::log.clear();
    gameSpellEffect('c', -1, 25);
    EXPECT_TRUE(Fakes::logged("sound 37"));
    // The tremor shakes the screen afterwards.
    Fakes::log.clear();
    gameSpellEffect('t', -1, 19);
    // The hook for the module's spell sounds is still on here, yet the tremor plays the sound it
    // was given, for the effect time.
    EXPECT_TRUE(Fakes::logged("sound 19 for 2000"));
    EXPECT_EQ((std::vector<std::string>{"update", "sound 23", "shake 8"}),
              std::vector<std::string>(Fakes::log.end() - 3, Fakes::log.end()));

    // A cast: the casting sound for a time of the magic points, or the
    // caster's voice (a man's lines 26 on).
    worldHooks.spellSounds = [] { return false; };
    Fakes::log.clear();
    gameSpellCastSfx('a', 0, -1, 9);
    EXPECT_EQ("sound 24 for 200", Fakes::log.front());
    Fakes::log.clear();
    gameSpellCastVoc('c', 0, -1, 9);
    // The spell 'c' is the third, so its offset is 2: a man's line is 26 + 2 = 28, and a woman's,
    // counted from 0, is 2.
    EXPECT_EQ("speak 31 28", Fakes::log.front());
    save.players[0].sex = SEX_FEMALE;
    Fakes::log.clear();
    gameSpellCastVoc('c', 0, -1, 9);
    EXPECT_EQ("speak 31 2", Fakes::log.front());
}

TEST_F(ActionTest, DestroyingAllCreaturesSparesTheInvulnerableThePeopleAndTheObjects)
{
    Creature* rat = placeCreature(25, 1, 1);
    Creature* bat = placeCreature(26, 1, 2);
    Creature* warden = placeCreature(17, 2, 2);
    Person* villager = new Person(MapTile(tile("villager")));
    world->addObject(villager, Coords(4, 4));
    Object* ship = place("ship", 5, 5);
    Creature* guard = placeCreature(10, 6, 6);
    // A fixed movement does not spare the guard, who goes with the rest. The warden is the one
    // creature left, and it turns to attack.
    guard->movement = MOVEMENT_FIXED;
    gameDestroyAllCreatures();
    EXPECT_FALSE(world->objectPresent(rat));
    EXPECT_FALSE(world->objectPresent(bat));
    EXPECT_FALSE(world->objectPresent(guard));
    EXPECT_TRUE(world->objectPresent(warden));
    EXPECT_TRUE(world->objectPresent(villager));
    EXPECT_TRUE(world->objectPresent(ship));
    EXPECT_EQ(MOVEMENT_ATTACK, warden->movement);
    EXPECT_TRUE(Fakes::logged("shake 8"));
}

//----------------------------------------------------------------------------
// Peering

TEST_F(ActionTest, PeeringTakesAGemAndShowsTheGemViewUntilAKey)
{
    peer(true);
    EXPECT_EQ(grey("Peer at What?"), said());
    EXPECT_FALSE(Fakes::logged("view 1"));
    save.gems = 2;
    keys("x\nSpace\n");
    peer(true);
    EXPECT_EQ("Peer at a Gem!\n", said());
    EXPECT_EQ(1, save.gems);
    EXPECT_TRUE(Fakes::logged("view 1"));
    EXPECT_EQ("view 0", Fakes::log[Fakes::log.size() - 2]);
    // Both keys must be used up: had 'x' closed the view, the Space would still be waiting.
    EXPECT_TRUE(input.dry());

    // A town by its number; none past the maps.
    keys("Enter\n");
    Fakes::log.clear();
    EXPECT_TRUE(gamePeerCity(1));
    // Towns are counted from 0 here, and number 1 leads to map 2.
    EXPECT_EQ("setMap 2 keep", Fakes::log.front());
    EXPECT_TRUE(Fakes::logged("exit"));
    EXPECT_FALSE(gamePeerCity(40));
}

} // namespace

// Fights on our module's battlefields: a whole fight driven by keys until
// victory, the size and make-up of the groups, the choice of the
// battlefield, the rooms of our dungeons, the end of a fight with its
// karma and loot, the members' attacks with the weapons' rules, the
// creatures' shots, and the turn order.

#include "tests/game/combat_fixture.h"

#include "game/creature.h"
#include "display/event_allegro.h"
#include "game/direction.h"

#include <map>

namespace {

// The key lines of n rounds of attacks, each round once in every
// direction.  Every key waits its turn: keys already there when a question
// is answered would go to the question too.
std::string attackRounds(int n)
{
    // Each direction adds four script lines, the attack key and its answer with a wait after each,
    // so a round is four attacks and attackRounds(60) queues 240 of them.
    std::string s;
    for (int i = 0; i < n; ++i)
        for (const char* d : {"Up", "Left", "Right", "Down"})
            s += std::string("a\nwait 300\n") + d + "\nwait 300\n";
    return s;
}

//----------------------------------------------------------------------------
// A whole fight

TEST_F(CombatTest, AttackingUntilVictoryLeavesAChestAndTheKarmaOfTheWin)
{
    fillSave({hero("Ardent")});
    Map* world = config->map(0);
    startGame(world, Coords(231, 136));
    Creature* orc = world->addCreature(creature("Orc"), Coords(231, 135));
    // Copied now because the orc is gone from the world once the fight is won, and the chest has
    // to be looked for where it stood.
    Coords orcAt = orc->coords;
    seed(7);

    // The keys are only queued here. Nothing takes them until run(), so the checks just after
    // engage() still see the opening of the fight, with Ardent's prompt and no attack made.
    keys(attackRounds(60));
    CombatController::engage(46, orc);
    ASSERT_TRUE(handler->getController()->isCombatController());
    EXPECT_EQ(46, c->location->map->id);
    EXPECT_TRUE(said("**** COMBAT ****"));
    // The \x10 at the end can be matched because shown() drops just the codes 19 to 25, and this
    // one is 16.
    EXPECT_TRUE(said("\nArdent with Magic Sword\n\x10"));
    run();

    EXPECT_TRUE(said("\nVictory!\n\n")) << shown();
    EXPECT_EQ(&game, handler->getController());
    EXPECT_EQ(world, c->location->map);
    EXPECT_FALSE(world->objectPresent(orc));
    Object* chest = world->objectAt(orcAt);
    ASSERT_TRUE(chest);
    EXPECT_EQ(tile("chest"), chest->tile.id);
    // The turn of the map the party came back to goes on.
    EXPECT_EQ(1, game.turns);
    // The fight's map is left empty for the next one.
    EXPECT_TRUE(config->map(46)->objects.empty());
}

//----------------------------------------------------------------------------
// The group

class GroupTest : public CombatTest {
protected:
    // How often each group size comes up over many draws.
    std::map<int, double> sizes(CombatController& fight, const Creature* k, int draws)
    {
        // Counts first and divides at the end. A size that never came up has no entry, so the
        // number of entries returned is the number of different sizes seen.
        std::map<int, int> count;
        for (int i = 0; i < draws; ++i)
            ++count[fight.initialNumberOfCreatures(k)];
        std::map<int, double> share;
        for (const auto& e : count)
            share[e.first] = double(e.second) / draws;
        return share;
    }
};

TEST_F(GroupTest, GroupSizesOnTheOuterMapsFollowTheirDraws)
{
    // Each case sets the party's size, which caps the group at twice that number, and the
    // creature's encounter size, which counts for a draw of 0. The expected map lists every size
    // that can come up with its probability.
    struct Case {
        int members;
        int encounterSize;
        std::map<int, double> expected;
    };
    // A draw of 1..7 brings 2..8; a draw of 0 brings 8, or with an
    // encounter size e e+1..2e; a group above twice the party is drawn
    // again from 1..16 until it fits.
    const double e8 = 1.0 / 8;
    // Two members and encounter size 6 make the cap 4. Draws giving 2, 3 and 4 are kept, 1/8 each;
    // the other 5/8 are drawn again and spread evenly over 1 to 4, 5/32 each. So 1 gets 5/32, and
    // 2, 3 and 4 get 4/32 + 5/32 = 9/32. One member caps at 2: 7/8 is spread over 1 and 2, giving
    // 7/16 and 1/8 + 7/16 = 9/16.
    const Case cases[] = {
        {8, 0, {{2, e8}, {3, e8}, {4, e8}, {5, e8}, {6, e8}, {7, e8}, {8, 2 * e8}}},
        {8, 6, {{2, e8}, {3, e8}, {4, e8}, {5, e8}, {6, e8}, {7, e8 + e8 / 6}, {8, e8 + e8 / 6},
                {9, e8 / 6}, {10, e8 / 6}, {11, e8 / 6}, {12, e8 / 6}}},
        {2, 6, {{1, 5.0 / 32}, {2, 9.0 / 32}, {3, 9.0 / 32}, {4, 9.0 / 32}}},
        {1, 0, {{1, 7.0 / 16}, {2, 9.0 / 16}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.members);
        // The record is filled by hand, since fillSave() takes an initializer list, whose length
        // is fixed where it is written, and here the number of members comes from the case.
        std::vector<SaveGamePlayerRecord> people(size_t(t.members), hero("Ardent"));
        save.init(people[0]);
        for (int i = 0; i < t.members; ++i)
            save.players[i] = people[size_t(i)];
        save.members = uint16_t(t.members);
        startGame(config->map(0), Coords(231, 136));
        // A creature of the test's own, built from the module's orc, so that its encounter size
        // can change from case to case while the module's orc keeps its own.
        Creature k(creature("Orc"));
        k.encounterSize = int16_t(t.encounterSize);
        CombatController fight;
        seed(99);
        // With 40000 draws the standard deviation of a share is at most 0.0025, so the tolerance
        // of 0.01 below leaves four of them. Far fewer draws would need a wider tolerance.
        std::map<int, double> got = sizes(fight, &k, 40000);
        // Compared before the loop below, because got[] adds an entry of 0 for a size that is
        // missing. This line is also what catches a size that should not come up at all.
        EXPECT_EQ(t.expected.size(), got.size());
        for (const auto& e : t.expected)
            EXPECT_NEAR(e.second, got[e.first], 0.01) << "size " << e.first;
    }
}

TEST_F(GroupTest, TownsBringOneCreatureAndGuardsTwiceTheParty)
{
    fillSave({hero("Ardent"), hero("Bryn"), hero("Cole")});
    startGame(config->map(1), Coords(15, 15), CTX_CITY);
    CombatController fight;
    EXPECT_EQ(1, fight.initialNumberOfCreatures(creature("Orc")));
    // Three members, so twice the party is 6. The orc above brings one in the same town, so the
    // difference lies in the creature and not in the place.
    EXPECT_EQ(6, fight.initialNumberOfCreatures(config->creature(10)));
    // An inn's ambush is sized as on the outer maps.
    fight.forceStandardEncounterSize = true;
    // The cap for three members is 6, which leaves the sizes 1 to 6. More than three different
    // ones show that the town's fixed count of one no longer applies.
    std::map<int, double> got = sizes(fight, creature("Orc"), 2000);
    EXPECT_GT(got.size(), 3u);
}

TEST_F(GroupTest, LeadersJoinTheGroupAndThePiratesLeaveTheirShip)
{
    fillSave({hero("Ardent"), hero("Bryn"), hero("Cole"), hero("Dara"), hero("Eli"),
              hero("Fen"), hero("Gil"), hero("Hob")});
    startGame(config->map(0), Coords(231, 136));
    // A goblin's band: goblins, now and then their orc leader and more
    // rarely the orc's ogre; the last of a group is always the goblin.
    Creature goblin(creature("Goblin"));
    // The two asserts below pin the chain the test rests on, goblin to orc to ogre. If the
    // module's data changed a leader, the counts further down would mean nothing.
    const Creature* orc = creature("Orc");
    const Creature* ogre = creature("Ogre");
    ASSERT_EQ(orc->id, goblin.leader);
    ASSERT_EQ(ogre->id, orc->leader);
    std::map<std::string, int> seen;
    // Each seed gets a new controller, so a creature table starts without the band of the seed
    // before. The counts in seen run over all 400 bands.
    for (uint32_t s = 0; s < 400; ++s) {
        seed(s);
        CombatController fight;
        fight.fillCreatureTable(&goblin);
        int n = 0;
        // The table has empty slots, which are null. The others are compared by address, so a
        // goblin in the band must be the very creature handed to fillCreatureTable().
        for (const Creature* k : fight.creatureTable)
            if (k) {
                ++n;
                ++seen[k->getName()];
                EXPECT_TRUE(k == &goblin || k == orc || k == ogre);
            }
        // Replaying the seed must give the size of the band just counted. This holds as long as
        // fillCreatureTable() draws the size before it draws anything else; a random draw put in
        // front of it would break the match.
        seed(s);
        EXPECT_EQ(n, fight.initialNumberOfCreatures(&goblin));
    }
    // The product is worked out from left to right, so this asks for more than five goblins to
    // each orc: with 40 orcs there must be at least 201 goblins.
    EXPECT_GT(seen["Goblin"], 10 * seen["Orc"] / 2);
    EXPECT_GT(seen["Orc"], 0);
    EXPECT_GT(seen["Ogre"], 0);
    EXPECT_LT(seen["Ogre"], seen["Orc"]);

    // The crew of a pirate ship leads itself: a band of its own kind only.
    const Creature* crew = config->creature(39);
    ASSERT_EQ(crew->id, crew->leader);
    // The ship is what the party meets, but the table is filled with its crew, and since the
    // crew's leader is the crew itself, a promotion to leader changes nothing.
    const Creature* ship = config->creature(CREATURE_PIRATE_SHIP);
    for (uint32_t s = 0; s < 50; ++s) {
        seed(s);
        CombatController fight;
        fight.fillCreatureTable(ship);
        for (const Creature* k : fight.creatureTable)
            EXPECT_TRUE(!k || k == crew);
    }
}

//----------------------------------------------------------------------------
// The battlefield

TEST_F(CombatTest, TheBattlefieldFollowsTheTileUnderTheParty)
{
    fillSave({hero("Ardent")});
    Map* world = config->map(0);
    startGame(world, Coords(231, 136));
    std::map<uint16_t, uint8_t> outer, dungeon;
    // The caller owns the two maps and the struct merely points at them. Passing it is optional:
    // the loop asks once with the caches and once with a null pointer and expects the same
    // battlefield.
    CombatMapCaches caches{&outer, &dungeon};
    struct Case { const char* tile; int outer, dungeon; } cases[] = {
        {"grass", 46, 37}, {"swamp", 49, 37}, {"brush", 35, 37}, {"forest", 45, 37},
        {"hills", 47, 37}, {"dungeon", 44, 37}, {"town", 46, 37}, {"bridge", 34, 37},
        {"bridge_n", 34, 37}, {"chest", 46, 37}, {"brick_floor", 33, 37},
        {"mountains", 33, 37}, {"up_ladder", 33, 38}, {"down_ladder", 33, 39},
        {"up_down_ladder", 33, 40}, {"dungeon_door", 33, 42}, {"secret_door", 33, 43},
        {"dungeon_floor", 46, 37},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.tile);
        // The context is changed on the standing location, because the lookup takes it from there
        // and not from its arguments. The same tile then gives two answers: up_ladder is 33
        // outside and 38 in a dungeon.
        c->location->context = CTX_WORLD;
        EXPECT_EQ(t.outer, combatmap_forTile(tileType(t.tile), nullptr, &caches));
        EXPECT_EQ(t.outer, combatmap_forTile(tileType(t.tile), nullptr, nullptr));
        c->location->context = CTX_DUNGEON;
        EXPECT_EQ(t.dungeon, combatmap_forTile(tileType(t.tile), nullptr, &caches));
    }
    // The loop asks about 18 tiles, yet the cache holds 20 or 21, so it is filled as a whole and
    // not one entry for each tile asked about. A tile added to the outer table changes this
    // number.
    EXPECT_EQ(outer.size(), size_t(tileType("moongate") ? 21 : 20));
}

TEST_F(CombatTest, FightsAtSeaAndOnTheShore)
{
    fillSave({hero("Ardent")});
    Map* world = config->map(0);
    Coords land(231, 136);
    // The lookups below are given grass as the party's tile, so the cell the party stands on has
    // to be grass in the map as well.
    ASSERT_EQ(tile("grass"), world->getTileFromData(land));
    Coords sea;
    // Walks the party's row eastward to the first deep water. An x of 0 stands for not found, so
    // water in column 0 would not end the search, and the assert after the loop fails if the row
    // has none.
    for (int x = 0; x < 256 && !sea.x; ++x)
        if (world->getTileFromData(Coords(x, 136)) == tile("deep_water"))
            sea = Coords(x, 136);
    ASSERT_NE(0, sea.x);
    startGame(world, land);
    Creature pirate(creature("Pirate Ship")), serpent(creature("Sea Serpent")),
        orc(creature("Orc"));
    // These creatures are never added to the world. The lookup gets them by pointer, and it is the
    // coordinates set here that put the foe on water or on land.
    pirate.coords = serpent.coords = sea;
    orc.coords = land;
    // An object that is no creature, though it lies at sea: it leaves the choice to the party's
    // tile, so grass gives 46 even for a party on a ship.
    Object plain;
    plain.coords = sea;
    const Tile* grass = tileType("grass");
    // A party counts as aboard if it travels by ship or if a ship lies on its cell; the first and
    // the second group of cases expect the same maps. The pirate ship gives 51 from aboard and 54
    // from the shore, the serpent 50 and 53, the orc 52 and 46. A horse underfoot changes nothing.
    struct Case {
        int transport;
        const char* underParty;     // an object at the party's cell
        const Object* foe;
        int map;
    } cases[] = {
        {TRANSPORT_SHIP, nullptr, &pirate, 51}, {TRANSPORT_SHIP, nullptr, &serpent, 50},
        {TRANSPORT_SHIP, nullptr, &orc, 52},    {TRANSPORT_SHIP, nullptr, &plain, 46},
        {TRANSPORT_FOOT, "ship", &pirate, 51},  {TRANSPORT_FOOT, "ship", &serpent, 50},
        {TRANSPORT_FOOT, "ship", &orc, 52},     {TRANSPORT_FOOT, "horse", &pirate, 54},
        {TRANSPORT_FOOT, "horse", &serpent, 53}, {TRANSPORT_FOOT, "horse", &orc, 46},
        {TRANSPORT_FOOT, nullptr, &pirate, 54}, {TRANSPORT_FOOT, nullptr, &serpent, 53},
        {TRANSPORT_FOOT, nullptr, &orc, 46},    {TRANSPORT_FOOT, nullptr, &plain, 46},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(t.map));
        // Takes away the ship or horse of the case before, which would otherwise still lie under
        // the party and decide the map.
        world->clearObjects();
        if (t.underParty)
            world->addObject(MapTile(tile(t.underParty)), MapTile(tile(t.underParty)), land);
        c->transportContext = t.transport;
        EXPECT_EQ(t.map, combatmap_forTile(grass, t.foe, nullptr));
    }
}

//----------------------------------------------------------------------------
// Dungeon rooms

class RoomTest : public CombatTest {
protected:
    // Owned by the module and shared by the tests of the program, so what a test puts into the
    // rooms has to be taken out again.
    Dungeon* dungeon = nullptr;

    void SetUp() override
    {
        CombatTest::SetUp();
        fillSave({hero("Ardent"), hero("Bryn"), hero("Cole")});
        dungeon = static_cast<Dungeon*>(config->map(17));
        startGame(dungeon, Coords(3, 3, 0), CTX_DUNGEON);
        save.orientation = DIR_NORTH;
    }
    void TearDown() override
    {
        // The base class clears a fixed list of maps by id, and the room maps are reached through
        // the dungeon instead. Creatures or fields left here would still stand in the room when
        // the next test enters it.
        for (uint32_t r = 0; r < dungeon->roomCount; ++r) {
            dungeon->roomMaps[r]->clearObjects();
            dungeon->roomMaps[r]->annotations.clear();
        }
        CombatTest::TearDown();
    }
};

TEST_F(RoomTest, EnteringARoomPlacesItsCreaturesAndThePartyOnTheSideItCameIn)
{
    const DungeonRoom& room = dungeon->rooms[0];
    CombatController::engageDungeon(dungeon, 0, DIR_SOUTH);
    CombatController* fight = CombatController::current();
    ASSERT_TRUE(fight);
    EXPECT_EQ(fight, handler->getController());
    CombatMap* map = dungeon->roomMaps[0];
    EXPECT_EQ(map, c->location->map);
    EXPECT_EQ(CTX_COMBAT, c->location->context);
    EXPECT_EQ(0, dungeon->currentRoom);
    EXPECT_TRUE(map->dungeonRoom);
    // A room is not fought for victory or defeat, which is also why the "COMBAT" heading stays
    // away.
    EXPECT_FALSE(fight->winOrLose);
    EXPECT_FALSE(said("COMBAT"));
    EXPECT_EQ(0, map->altarRoom);

    // Entering from the south takes the room's third block of starts.
    std::vector<PartyMember*> members = map->getPartyMembers();
    ASSERT_EQ(3u, members.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Coords(room.partyStartX[ROOM_SOUTH][i], room.partyStartY[ROOM_SOUTH][i], 0),
                  members[size_t(i)]->coords);
    std::vector<Creature*> foes = map->getCreatures();
    int listed = 0;
    // A slot with tile 0 holds no creature. The listed ones are found by their starting cells, and
    // the count compared afterwards shows that the room holds no others.
    for (int i = 0; i < DungeonRoom::kCreatures; ++i)
        if (room.creatureTiles[i]) {
            Creature* k = map->creatureAt(Coords(room.creatureStartX[i], room.creatureStartY[i], 0));
            ASSERT_TRUE(k) << i;
            EXPECT_EQ(room.creatureTiles[i], k->tile.id);
            ++listed;
        }
    EXPECT_EQ(size_t(listed), foes.size());
    EXPECT_GT(listed, 0);
}

TEST_F(CombatTest, TheAltarRoomsPrincipleFollowsThePartysPlaceInTheDungeon)
{
    // A dungeon of sixteen empty rooms: room 15 is the altar room, except
    // in the abyss.
    fillSave({hero("Ardent")});
    Dungeon dungeon;
    dungeon.type = MAPTYPE_DUNGEON;
    dungeon.id = 20;
    dungeon.width = dungeon.height = 8;
    dungeon.roomCount = 16;
    // The parentheses value-initialise the array, so the rooms list no creatures, and the fight
    // has just the party in it.
    dungeon.rooms = new DungeonRoom[16]();
    dungeon.roomMaps = new CombatMap*[16];
    for (int r = 0; r < 16; ++r) {
        dungeon.roomMaps[r] = new CombatMap();
        dungeon.roomMaps[r]->type = MAPTYPE_COMBAT;
        dungeon.roomMaps[r]->width = dungeon.roomMaps[r]->height = 11;
    }
    // Room 15 takes its principle from the party's column: x 1 and 2 give 1, x 3 gives 2, x 4 and
    // 6 give 4. The last two cases change one thing each, the room number and the dungeon id, and
    // both expect 0 and no name.
    struct Case { int id, room, x, principle; const char* name; } cases[] = {
        {20, 15, 3, 2, "Love"}, {20, 15, 1, 1, "Truth"}, {20, 15, 2, 1, "Truth"},
        {20, 15, 4, 4, "Courage"}, {20, 15, 6, 4, "Courage"}, {20, 14, 3, 0, nullptr},
        {24, 15, 3, 0, nullptr}};
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(t.id) + " room " + std::to_string(t.room) + " x " +
                     std::to_string(t.x));
        dungeon.id = uint8_t(t.id);
        startGame(&dungeon, Coords(t.x, 3, 0), CTX_DUNGEON);
        Fakes::messages.clear();
        CombatController::engageDungeon(&dungeon, t.room, DIR_WEST);
        EXPECT_EQ(t.principle, dungeon.roomMaps[t.room]->altarRoom);
        EXPECT_EQ(t.name != nullptr, said("The Altar Room of"));
        if (t.name) {
            EXPECT_TRUE(said(std::string("\nThe Altar Room of ") + t.name + "\n"));
        }
        // The altar room is a flag within the location's context, so it is tested with a mask;
        // comparing the whole context with CTX_COMBAT would fail in such a room.
        EXPECT_EQ(t.name != nullptr, (c->location->context & CTX_ALTAR_ROOM) != 0);
        // Ending the fight takes its map off the location stack, so the next case starts from the
        // dungeon again.
        CombatController::current()->endCombat(false);
        EXPECT_TRUE(said("Leave Room!\n"));
        // The dungeon is a local of this test, while TearDown() deletes the context after the test
        // body has returned. Deleting it here keeps a location from outliving the map it points
        // at.
        delete c;
        c = nullptr;
    }
}

TEST_F(RoomTest, OurAltarRoomsLieBehindTheThreeDoorsOfTheDeepestLevel)
{
    ASSERT_EQ(16u, dungeon->roomCount);
    struct Case { int x; const char* principle; } cases[] = {{1, "Truth"}, {3, "Love"}, {6, "Courage"}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.principle);
        // Moves the party to the room's cell by hand, since engageDungeon() is told the room but
        // takes the column that decides the principle from the location. The two token checks tie
        // the cell to room 15 in the dungeon's own data.
        c->location->coords = Coords(t.x, 1, 7);
        EXPECT_EQ(DUNGEON_ROOM, dungeon->tokenAt(c->location->coords));
        EXPECT_EQ(15, dungeon->subTokenAt(c->location->coords));
        Fakes::messages.clear();
        CombatController::engageDungeon(dungeon, 15, DIR_SOUTH);
        EXPECT_TRUE(said(std::string("\nThe Altar Room of ") + t.principle + "\n")) << shown();
        CombatController::current()->endCombat(false);
    }
}

TEST_F(RoomTest, LeavingARoomTakesEveryMemberOutOneSideAndAStepOn)
{
    // Room 0 emptied of its creatures: a room fight is never won, it ends
    // when the last member is gone.
    CombatController::engageDungeon(dungeon, 0, DIR_SOUTH);
    CombatMap* map = dungeon->roomMaps[0];
    for (Creature* k : map->getCreatures())
        map->removeObject(k, true);
    // The members stand in the opening of the bottom wall and step out
    // one after the other.
    CombatController* fight = CombatController::current();
    // Row 10 is the last of the room's eleven, so a single step down takes a member off the map.
    // The three stand side by side in columns 4 to 6 and none blocks another.
    for (int i = 0; i < 3; ++i)
        fight->party[size_t(i)]->coords = Coords(4 + i, 10, 0);
    keys("Down\nwait 300\nDown\nwait 300\nDown\nwait 300\n");
    run();
    EXPECT_TRUE(said("Leave Room!\n")) << shown();
    EXPECT_EQ(&game, handler->getController());
    EXPECT_EQ(dungeon, c->location->map);
    // SetUp() left the party facing north, so this direction can only come from the side it left
    // by.
    EXPECT_EQ(DIR_SOUTH, save.orientation);
    // One step on, southward from the room cell.
    EXPECT_EQ(Coords(3, 4, 0), c->location->coords);
    EXPECT_TRUE(map->objects.empty());
}

TEST_F(RoomTest, AllMustUseTheSameExit)
{
    // The party comes in from the west and nobody has left yet, so the first member to step out
    // settles the exit for the others.
    CombatController::engageDungeon(dungeon, 0, DIR_WEST);
    CombatController* fight = CombatController::current();
    CombatMap* map = dungeon->roomMaps[0];
    for (Creature* k : map->getCreatures())
        map->removeObject(k, true);
    // The first member leaves by the west opening; the second, standing
    // beside the north opening, may not leave by it.
    PartyMember* first = fight->party[0];
    PartyMember* second = fight->party[1];
    first->coords = Coords(0, 5, 0);
    second->coords = Coords(5, 0, 0);
    // The semicolon steps west and the bracket below steps north. From column 0 the step west
    // leaves the room, records the exit direction and hands the turn to the second member.
    fight->keyPressed(';');
    EXPECT_FALSE(map->objectPresent(first));
    EXPECT_EQ(DIR_WEST, fight->exitDir);
    ASSERT_EQ(1, fight->focus);
    fight->keyPressed('[');
    EXPECT_TRUE(map->objectPresent(second));
    EXPECT_TRUE(said("North\nAll must use same exit!\n"));
    EXPECT_TRUE(Fakes::logged("sound 5"));
}

//----------------------------------------------------------------------------
// The end of a fight

TEST_F(CombatTest, TheEndOfAFightGivesTheKarmaOfItsOutcome)
{
    // Karma starts at 50. Losing to an evil foe costs two valor, 50 to 48; leaving a good one
    // alone gives two compassion and two justice, 50 to 52. Without adjustKarma a lost fight
    // changes nothing and prints nothing. Beating a good foe leaves valor at 50 even with the draw
    // that raises it.
    struct Case {
        const char* foe;
        bool good;
        bool won;
        bool adjustKarma;
        const char* message;
        int valor, compassion, justice;     // the karma afterwards
        bool chest;
    } cases[] = {
        {"Orc", false, true, true, "\nVictory!\n\n", 51, 50, 50, true},
        {"Orc", false, false, true, "\nBattle is lost!\n\n", 48, 50, 50, false},
        {"Orc", false, false, false, nullptr, 50, 50, 50, false},
        {"Orc", true, true, true, "\nVictory!\n\n", 50, 50, 50, true},
        {"Orc", true, false, true, nullptr, 50, 52, 52, false},
        {"Golem", false, true, true, "\nVictory!\n\n", 51, 50, 50, false},   // leaves no chest
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.foe) + (t.good ? " good" : "") + (t.won ? " won" : " fled"));
        fillSave({hero("Ardent")});
        Map* world = config->map(0);
        // A chest left by the case before would lie on the very cell where this case looks for
        // one.
        world->clearObjects();
        startGame(world, Coords(231, 136));
        Creature* foe = world->addCreature(creature(t.foe), Coords(231, 135));
        if (t.good)
            foe->attributes |= CA_GOOD;
        CombatController::engage(46, foe);
        CombatController* fight = CombatController::current();
        ASSERT_TRUE(fight);
        // An empty field is what makes endCombat() a victory. With creatures still standing the
        // same call counts as a fight left or lost.
        if (t.won)
            for (Creature* k : fight->map->getCreatures())
                fight->map->removeObject(k, true);
        Fakes::messages.clear();
        // A seed whose next draw is 1: the win's valor rise.
        uint32_t s = 0;
        // Trying a seed uses up its first draw, so the seed found is set once more before
        // endCombat() and the 1 is still to come. Any random draw added ahead of the valor roll
        // would upset this.
        do {
            seed(++s);
        } while (qel_random(2) != 1);
        seed(s);
        fight->endCombat(t.adjustKarma);
        if (t.message)
            EXPECT_TRUE(said(t.message)) << shown();
        else
            EXPECT_FALSE(said("Battle is lost!") || said("Victory!")) << shown();
        EXPECT_EQ(t.valor, save.karma[VIRT_VALOR]);
        EXPECT_EQ(t.compassion, save.karma[VIRT_COMPASSION]);
        EXPECT_EQ(t.justice, save.karma[VIRT_JUSTICE]);
        EXPECT_FALSE(world->objectPresent(foe));
        Object* left = world->objectAt(Coords(231, 135));
        EXPECT_EQ(t.chest, left && left->tile.id == tile("chest"));
        EXPECT_EQ(world, c->location->map);
        EXPECT_EQ(&game, handler->getController());
    }
}

TEST_F(CombatTest, APartyThatDiesStartsDeathAndTheFoeIsGone)
{
    fillSave({hero("Ardent", 10)});
    Map* world = config->map(0);
    startGame(world, Coords(231, 136));
    Creature* foe = world->addCreature(creature("Dragon"), Coords(231, 135));
    CombatController::engage(46, foe);
    CombatController* fight = CombatController::current();
    PartyMember* m = fight->party[0];
    // A hundred points against a hero of ten, so the one member dies and nobody is left to win or
    // flee.
    m->applyDamage(fight->map, 100, false);
    EXPECT_TRUE(said("\nArdent is Killed!\n"));
    fight->endCombat(true);
    EXPECT_TRUE(Fakes::logged("death 5"));
    EXPECT_FALSE(world->objectPresent(foe));
    // Death takes over from here, so the turn of the world map is not finished, unlike after a
    // victory, where the count is 1.
    EXPECT_EQ(0, game.turns);
    EXPECT_FALSE(said("Victory"));
}

TEST_F(CombatTest, APiratesShipIsLeftForThePartyToBoard)
{
    fillSave({hero("Ardent")});
    Map* world = config->map(0);
    Coords sea;
    for (int x = 0; x < 256 && !sea.x; ++x)
        if (world->getTileFromData(Coords(x, 136)) == tile("deep_water"))
            sea = Coords(x, 136);
    startGame(world, Coords(sea.x + 1, 136));
    c->transportContext = TRANSPORT_SHIP;
    Creature* pirate = world->addCreature(creature("Pirate Ship"), sea);
    // Set before the fight so that the check at the end can tell the pirate's own heading, carried
    // over to the ship left behind, from a default one.
    tile_setDirection(pirate->tile, DIR_SOUTH);
    CombatController::engage(51, pirate);
    CombatController* fight = CombatController::current();
    for (Creature* k : fight->map->getCreatures())
        fight->map->removeObject(k, true);
    fight->endCombat(true);
    Object* ship = world->objectAt(sea);
    ASSERT_TRUE(ship);
    EXPECT_EQ(tile("ship"), ship->tile.id);
    EXPECT_EQ(DIR_SOUTH, tile_getDirection(ship->tile));
}

//----------------------------------------------------------------------------
// The members' turns and attacks

TEST_F(FieldTest, ThrownWeaponsComeBackFromTheNextSquareOnly)
{
    SaveGamePlayerRecord r = hero("Ardent");
    r.weapon = 2;       // Dagger: range 1, used up unless it stops on the next square
    begin({r});
    save.weapons[2] = 3;
    PartyMember* m = member(0);
    m->coords = Coords(5, 5, 0);
    foe()->coords = Coords(5, 4, 0);
    // Each attack asks for its direction and takes one Up from the script. The endless wait of
    // hold() is queued behind both, so the script does not run out while the test calls
    // keyPressed() itself.
    keys("Up\nwait 300\nUp\n");
    hold();
    // Hit or missed, a dagger that met a creature on the next square stays.
    fight->keyPressed('a');
    EXPECT_EQ(3, save.weapons[2]) << shown();
    // No creature there: the dagger flies and is gone.
    for (Creature* k : field->getCreatures())
        k->coords = Coords(9, 9, 0);
    // Place and focus are set again so that the second attack starts as the first did, whatever
    // the turn in between has moved.
    m->coords = Coords(5, 5, 0);
    fight->focus = 0;
    fight->keyPressed('a');
    EXPECT_EQ(2, save.weapons[2]);
    EXPECT_TRUE(said("Missed!\n"));
}

TEST_F(FieldTest, FlamingOilFliesTheChosenRangeAndBurnsWhereItLands)
{
    SaveGamePlayerRecord r = hero("Ardent");
    r.weapon = 9;       // Flaming Oil: range 5 chosen, used up, leaves a fire field
    begin({r});
    save.weapons[9] = 4;
    PartyMember* m = member(0);
    m->coords = Coords(5, 8, 0);
    Creature* k = foe();
    k->coords = Coords(0, 0, 0);
    ASSERT_TRUE(m->getWeapon()->flags & 0x4);

    // A range beyond the weapon's: nothing happens, the oil stays.
    keys("Up\nwait 300\n7\nwait 300\n"
         "Up\nwait 300\n3\n");
    hold();
    fight->keyPressed('a');
    // The first attack answered 7 where the weapon allows 5, so no oil is spent and no throwing
    // sound is heard. The next two keys in the script belong to the second attack.
    EXPECT_EQ(4, save.weapons[9]);
    EXPECT_FALSE(Fakes::logged("sound 6"));
    // Three squares north, where nobody stands: missed, and it burns there.
    fight->focus = 0;
    fight->keyPressed('a');
    EXPECT_TRUE(said("Range: 3\n"));
    EXPECT_TRUE(Fakes::logged("sound 6"));
    EXPECT_EQ(3, save.weapons[9]);
    EXPECT_TRUE(said("Missed!\n"));
    // Thrown from row 8 over three squares, the oil lands on row 8 - 3 = 5 of the same column.
    std::list<Annotation> fire = field->annotations.allAt(Coords(5, 5, 0));
    ASSERT_EQ(1u, fire.size());
    EXPECT_EQ(tile("fire_field"), fire.front().tile.id);
}

TEST_F(FieldTest, AFightEnteredFromTheAbyssNeedsMagicWeapons)
{
    begin({hero("Ardent")});
    PartyMember* m = member(0);
    m->coords = Coords(5, 5, 0);
    Creature* k = foe();
    k->coords = Coords(5, 4, 0);
    uint8_t worldId = world->id;
    // The map belongs to the shared module, so its id is borrowed only for the loop and put back
    // before the last checks. Use EXPECT and not ASSERT in between: a failed ASSERT would return
    // early and leave the wrong id for later tests.
    world->id = 24;     // the map the fight was entered from
    int hp = k->getHp();
    for (uint32_t s = 0; s < 20; ++s) {
        seed(s);
        // True here does not mean damage: the attack found its target's cell, and the outcome is
        // read from the unchanged hit points and the count of "Missed!". Twenty seeds keep one
        // lucky miss from passing for the rule.
        EXPECT_TRUE(fight->attackAt(k->coords, m, dirMask(DIR_NORTH), 1, 1));
    }
    world->id = worldId;
    EXPECT_EQ(hp, k->getHp());
    EXPECT_EQ(20, Fakes::count("message Missed!"));
}

TEST_F(FieldTest, AnActivePlayerTakesEveryTurnWhileTheCreaturesKeepActing)
{
    begin({hero("Ardent"), hero("Bryn"), hero("Cole")});
    Creature* k = foe();
    k->coords = Coords(5, 0, 0);
    c->party->setActivePlayer(1);
    hold();
    Coords others[] = {member(0)->coords, member(2)->coords};
    // Starts the turn on a member who is not the active one, so the first finishTurn() has to move
    // the focus over to Bryn.
    fight->focus = 0;
    fight->finishTurn();
    EXPECT_EQ(1, fight->focus);
    // In the usual order Cole would follow Bryn. With an active player the focus comes back to 1
    // after each pass, and the places noted above show that the other two have not moved.
    for (int i = 0; i < 4; ++i) {
        fight->keyPressed(' ');
        EXPECT_EQ(1, fight->focus);
    }
    EXPECT_EQ(others[0], member(0)->coords);
    EXPECT_EQ(others[1], member(2)->coords);
}

TEST_F(FieldTest, QuicknessGivesASecondActionOnHalfTheTurns)
{
    begin({hero("Ardent"), hero("Bryn")});
    foe()->coords = Coords(0, 0, 0);
    hold();
    int again = 0;
    for (uint32_t s = 0; s < 400; ++s) {
        seed(s);
        // The aura is renewed for each seed, as it lasts a limited number of turns and would run
        // out long before the 400 trials are over.
        c->aura.set(Aura::QUICKNESS, 10);
        fight->setActivePlayer(0);
        fight->finishTurn();
        // A second action leaves the focus on the first member, otherwise it has gone on to the
        // second. At one in two, 400 trials give 200 with a standard deviation of 10, so the band
        // of 40 is four deviations wide.
        again += fight->focus == 0;
    }
    EXPECT_NEAR(200, again, 40);
}

TEST_F(FieldTest, WhenNoneCanActTheCreaturesMoveFirst)
{
    // Set up by hand instead of with begin(), which clears the log after engaging and would wipe
    // the opening round this test is about. The members must also be asleep before the fight
    // starts.
    fillSave({hero("Ardent"), hero("Bryn")});
    save.players[0].status = STAT_SLEEPING;
    save.players[1].status = STAT_SLEEPING;
    world = config->map(0);
    startGame(world, Coords(231, 136));
    Creature* k = world->addCreature(creature("Orc"), Coords(231, 135));
    hold();
    seed(5);
    CombatController::engage(46, k);
    // A round of the creatures (and a redraw) came before anyone's turn.
    auto first = [](const std::string& prefix) {
        for (size_t i = 0; i < Fakes::log.size(); ++i)
            if (Fakes::log[i].compare(0, prefix.size(), prefix) == 0)
                return i;
        return Fakes::log.size();
    };
    size_t round = first("update");
    ASSERT_LT(round, Fakes::log.size());
    EXPECT_LT(round, first("message \nArdent with"));
    EXPECT_LT(round, first("message \nBryn with"));

    // A camp leaves the first round to itself.
    CombatController::current()->endCombat(false);
    // Set again because the first fight may have changed them, and the camp is to start from the
    // same sleeping party.
    save.players[0].status = STAT_SLEEPING;
    save.players[1].status = STAT_SLEEPING;
    Fakes::log.clear();
    CombatController* camp = new CombatController(getCombatMap(config->map(36)));
    // The flag has to be set before beginCombat(), which decides there whether the creatures get
    // an opening round and whether music starts.
    camp->camping = true;
    camp->initCreature(nullptr);
    camp->beginCombat();
    EXPECT_FALSE(Fakes::logged("update"));
    EXPECT_FALSE(Fakes::logged("music"));
    EXPECT_EQ(camp, handler->getController());
    camp->endCombat(false);
}

TEST_F(FieldTest, LeavingTheFieldAgainstAnEvilFoePlaysTheFleeingSound)
{
    begin({hero("Ardent"), hero("Bryn")});
    foe()->coords = Coords(0, 0, 0);
    PartyMember* ardent = member(0);
    // Row 10 is the southern edge of the field, and the slash key below steps south, so one key
    // takes Ardent off it.
    ardent->coords = Coords(5, 10, 0);
    hold();
    fight->keyPressed('/');
    EXPECT_TRUE(Fakes::logged("sound 15"));
    EXPECT_FALSE(field->objectPresent(ardent));
    // The slot of a member who left becomes null and the others keep their indexes, so code that
    // walks the fight's party has to expect gaps.
    EXPECT_FALSE(fight->party[0]);
    // Ardent left whole: valor and sacrifice fall.
    EXPECT_EQ(48, save.karma[VIRT_VALOR]);
    EXPECT_EQ(48, save.karma[VIRT_SACRIFICE]);
    EXPECT_EQ(1, fight->focus);
}

TEST_F(FieldTest, ACreaturesShotStrikesByItsTile)
{
    begin({hero("Ardent")});
    PartyMember* m = member(0);
    m->coords = Coords(5, 8, 0);
    Creature* k = foe();
    k->coords = Coords(5, 2, 0);
    // The tile of the shot decides message, sound and effect. The first five take hit points and
    // leave the status alone; the two fields change the status, cost no hit points and have no
    // message looked for here.
    struct Case { const char* hit; const char* message; int sound; bool hurts; } cases[] = {
        {"fire_field", "\nArdent Fiery Hit!\n", 7, true},
        {"lava", "\nArdent Lava Hit!\n", 7, true},
        {"energy_field", "\nArdent Electrified!\n", 7, true},
        {"magic_flash", "\nArdent Magical Hit!\n", 7, true},
        {"hit_flash", "\nArdent Hit!\n", 7, true},
        {"sleep_field", nullptr, 11, false},
        {"poison_field", nullptr, 12, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.hit);
        Fakes::log.clear();
        Fakes::messages.clear();
        save.players[0].hp = 900;
        k->rangedHitTile = config->intern(t.hit);
        int struck = 0;
        for (uint32_t s = 0; s < 8; ++s) {
            seed(s);
            // Cured before each shot, so that struck counts the shots that took hold and not one
            // sleep or poison lasting through the rest.
            save.players[0].status = STAT_GOOD;
            EXPECT_TRUE(fight->creatureRangedAttack(k, dirMask(DIR_SOUTH)));
            struck += m->getStatus() != STAT_GOOD;
        }
        EXPECT_TRUE(Fakes::logged("sound " + std::to_string(t.sound)));
        if (t.message) {
            EXPECT_TRUE(said(t.message)) << shown();
        }
        EXPECT_EQ(t.hurts, save.players[0].hp < 900);
        // Sleep and poison take one target in two.
        EXPECT_EQ(t.hurts, struck == 0) << struck;
        EXPECT_TRUE(Fakes::logged(std::string("flash ") + t.hit + " 5,8 x3"));
    }
    // Nobody in the way: the shot flies to the field's edge, where a
    // field-leaving shooter leaves its field.
    m->coords = Coords(9, 9, 0);
    k->rangedHitTile = config->intern("fire_field");
    k->leavesTile = true;
    // False means that nobody was struck. The shot starts at row 2 and runs down column 5 to row
    // 10, the last inside the field, and that is where its fire stays.
    EXPECT_FALSE(fight->creatureRangedAttack(k, dirMask(DIR_SOUTH)));
    std::list<Annotation> left = field->annotations.allAt(Coords(5, 10, 0));
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(tile("fire_field"), left.front().tile.id);
}

//----------------------------------------------------------------------------
// Keys

TEST_F(FieldTest, EachKeyTellsItsMessageAndWhetherTheTurnEnds)
{
    // Battle speed runs from 1 to 10 with 5 shown as "Normal": plus at 5 gives 6, minus at 6 gives
    // "Normal", and plus at 10 or minus at 1 is left unhandled. A key can be handled without
    // ending the turn, as the speed keys are, so the last two columns are checked apart.
    struct Case {
        const char* key;        // as in a key script
        bool debug, enhancements;
        int battleSpeed;
        const char* message;    // "": none; null: not looked at
        bool turn;              // the next member's turn came
        bool handled;
    } cases[] = {
        {"b", false, true, 5, "Not here!\n", true, true},
        {"x", false, true, 5, "Not here!\n", true, true},
        {"Space", false, true, 5, "Pass\n", true, true},
        {"l", false, true, 5, "Not here!\n", true, true},
        {"l", true, true, 5, "\nLocation:\nx:3\ny:8\nz:0\n", false, true},
        {"t", true, true, 5, "Not here!\n", true, true},      // no room
        {"+", false, true, 5, "Battle Speed:\nUp (6)\n", false, true},
        {"-", false, true, 6, "Battle Speed:\nNormal\n", false, true},
        {"-", false, true, 3, "Battle Speed:\nDown (2)\n", false, true},
        {"+", false, true, 10, "", false, false},
        {"-", false, true, 1, "", false, false},
        {"2", false, true, 5, nullptr, true, true},     // the game's own message
        {"2", false, false, 5, "Bad command\n\nArdent with Magic Sword\n", false, true},
        {"Alt-v", false, true, 5, "QEL 1.4\n", false, true},
        {",", false, true, 5, "Music: ", false, true},
        {"<", false, true, 5, "Sound: ", false, true},
        {"F1", false, true, 5, "", false, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.key) + (t.debug ? " debug" : ""));
        begin({hero("Ardent"), hero("Bryn")});
        settings.debug = t.debug;
        settings.enhancements = t.enhancements;
        settings.battlespeed = t.battleSpeed;
        // The debug row for l expects just these coordinates in its message.
        member(0)->coords = Coords(3, 8, 0);
        foe()->coords = Coords(9, 0, 0);
        gameParts.destroyAllCreatures = nullptr;
        WindowEvent ev;
        ASSERT_TRUE(keyscript_key(t.key, &ev));
        // Takes the same two steps as a scripted key, from its name to a window event and from
        // that to the game's key code, so the table can use the names of the key scripts.
        int key = event_translateKey(ev.keycode, ev.unichar, ev.modifiers);
        hold();
        ASSERT_EQ(0, fight->focus);
        bool handled = fight->keyPressed(key);
        EXPECT_EQ(t.handled, handled);
        if (t.message && *t.message) {
            EXPECT_TRUE(said(t.message)) << shown();
        } else if (t.message) {
            EXPECT_EQ("", shown());
        }
        EXPECT_EQ(t.turn, fight->focus == 1);
        // With the active player set, Bryn takes every turn from now on.
        EXPECT_EQ(!strcmp(t.key, "2") && t.enhancements ? 1 : -1, c->party->getActivePlayer());
        // The next case begins a fight of its own, so this one must be off the controller and
        // location stacks first.
        fight->endCombat(false);
    }
}

TEST_F(FieldTest, TheDebugKeysEndTheFight)
{
    begin({hero("Ardent")});
    settings.debug = true;
    hold();
    // F1 destroys every creature: the turn that follows is a victory.
    EXPECT_TRUE(fight->keyPressed(314));
    EXPECT_TRUE(Fakes::logged("destroy all"));
    EXPECT_TRUE(said("\nVictory!\n\n"));
    // The fake behind F1 really empties the field, so the victory comes by the normal end of a
    // turn and hands control back to the game.
    EXPECT_EQ(&game, handler->getController());

    // Ctrl-E leaves at once, lost but without the karma of a lost fight.
    begin({hero("Ardent")});
    settings.debug = true;
    EXPECT_TRUE(fight->keyPressed(5));
    EXPECT_EQ(&game, handler->getController());
    EXPECT_FALSE(said("Victory!") || said("Battle is lost!"));
    // begin() filled the save record anew, so the valor that the first victory may have added is
    // gone and 50 is the starting value.
    EXPECT_EQ(50, save.karma[VIRT_VALOR]);
}

} // namespace

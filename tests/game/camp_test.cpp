// Camping and inns, over a recording fight: a camp heals once in each 100
// moves and says "No effect." the second time; ambushes come one night in
// eight, or always with their option, and the party fights them asleep; a
// night at the inn heals, brings the ghost to its town in about 7 nights
// of 32 and an ambush in 1 of 64 (1 of 8 with its option), each with its
// ambusher and battlefield.

#include "tests/game/actions_fixture.h"

#include "game/camp.h"
#include "game/combatmap.h"
#include "game/person.h"

namespace {

// Records what a rest asked of its fight.
class RecordingFight : public RestingFight {
public:
    void beginFight() override { Fakes::add("fight begins"); }
    void campAmbush(Creature* ambusher) override
    {
        this->ambusher = ambusher;
        Fakes::add(std::string("camp ambush ") + ambusher->getName());
    }
    void innAmbush(Creature* ambusher, int map, bool banner) override
    {
        this->ambusher = ambusher;
        Fakes::add(std::string("inn ambush ") + ambusher->getName() + " on " +
                   std::to_string(map) + (banner ? " with banner" : ""));
    }
    void leaveCamp() override { Fakes::add("camp left"); }

    Creature* ambusher = nullptr;
};

class CampTest : public ActionsTest {
public:
    std::unique_ptr<Map> world;
    RecordingFight fight;

    void SetUp() override
    {
        ActionsTest::SetUp();
        fillSave({RulesTest::character("Ayla", CLASS_FIGHTER, 50, 300),
                  RulesTest::character("Bren", CLASS_BARD, 300, 300)});
        save.moves = 1234;
        world = makeMap(MAPTYPE_WORLD, 16, 16);
        startGame(world.get(), Coords(5, 6));
        settings.campTime = 10;
    }

    // The party in camp, the world beneath.
    void camp()
    {
        world->clearObjects();
        if (c->location->prev)
            locationFree(&c->location);
        worldHooks.setMap(config->map(36), true, nullptr, nullptr);
        Fakes::log.clear();
        said();
    }
    bool asleep(int member) { return c->party->member(member)->isAsleep(); }
};

TEST_F(CampTest, ACampHealsOnceInAHundredMoves)
{
    seed(2);        // a quiet night
    camp();
    camp_rest(&fight);
    EXPECT_EQ("Resting...\nParty Healed!\n", said());
    EXPECT_GT(save.players[0].hp, 50);
    EXPECT_EQ(12, save.lastCamp);
    EXPECT_EQ(world.get(), c->location->map);
    std::vector<std::string> done;
    for (const std::string& l : Fakes::log)
        if (l.compare(0, 8, "message ") != 0)
            done.push_back(l);
    EXPECT_EQ((std::vector<std::string>{"fight begins", "fade out 1000", "camp left", "exit",
                                        "fade in 500"}),
              done);
    EXPECT_GE(clock.slept(), 10000u);
    EXPECT_FALSE(asleep(0));

    // Again within the same hundred moves: nothing.
    save.players[0].hp = 50;
    save.moves = 1299;
    seed(2);
    camp();
    camp_rest(&fight);
    EXPECT_EQ("Resting...\nNo effect.\n", said());
    EXPECT_EQ(50, save.players[0].hp);

    // The next hundred.
    save.moves = 1300;
    seed(2);
    camp();
    camp_rest(&fight);
    EXPECT_EQ("Resting...\nParty Healed!\n", said());
    EXPECT_EQ(13, save.lastCamp);
}

TEST_F(CampTest, AmbushesFallOnASleepingParty)
{
    // One night after another, the draws running on.
    quietFor(1000 * 11000);
    int ambushed = 0;
    for (uint32_t s = 1; s <= 800; ++s) {
        camp();
        camp_rest(&fight);
        if (Fakes::count("camp ambush")) {
            ++ambushed;
            EXPECT_EQ(0, Fakes::count("camp left"));
            EXPECT_TRUE(asleep(0));
        }
    }
    EXPECT_NEAR(100, ambushed, 30);

    settings.campingAlwaysCombat = true;
    for (uint32_t s = 1; s <= 20; ++s) {
        camp();
        camp_rest(&fight);
        ASSERT_EQ(1, Fakes::count("camp ambush"));
        EXPECT_EQ("Resting...\nAmbushed!\n", said());
        // The ambusher stands on the world where the party camped.
        EXPECT_TRUE(world->objectPresent(fight.ambusher));
        EXPECT_EQ(Coords(5, 6), fight.ambusher->coords);
        EXPECT_TRUE(fight.ambusher->attributes & CA_AMBUSHES);
        EXPECT_TRUE(asleep(0) && asleep(1));
        EXPECT_TRUE(Fakes::logged("music"));
    }
}

TEST_F(CampTest, AQuitDuringTheRestLeavesItUnfinished)
{
    camp();
    keys("Alt-x\n");
    camp_rest(&fight);
    EXPECT_EQ("Resting...\n", said());
    EXPECT_EQ(50, save.players[0].hp);
    EXPECT_EQ(0, save.lastCamp);
    EXPECT_EQ(0, Fakes::count("camp left"));
}

//----------------------------------------------------------------------------
// The inn

class InnTest : public CampTest {
public:
    std::unique_ptr<City> town;

    void SetUp() override
    {
        CampTest::SetUp();
        town = makeMap<City>(MAPTYPE_CITY, 32, 32);
        town->id = 11;
        // The town's conversations: the third is Vedod's.
        town->discourse = reinterpret_cast<Discourse*>(town.get());
        gameParts.discourseCount = [](const Discourse*) { return uint32_t(4); };
        worldHooks.discourseName = [](const City*, uint16_t n) {
            return n == 2 ? "Vedod" : "Someone";
        };
        startGame(town.get(), Coords(4, 4), CTX_CITY);
        settings.innTime = 8;
    }
    void TearDown() override
    {
        town->discourse = nullptr;
        CampTest::TearDown();
    }

    // The ghost in town, or null.
    Person* ghost()
    {
        for (Object* o : town->objects)
            if (isPerson(o))
                return static_cast<Person*>(o);
        return nullptr;
    }
};

TEST_F(InnTest, ANightHealsTheParty)
{
    seed(3);
    said();
    EXPECT_FALSE(camp_innNight(&fight));
    std::string s = said();
    EXPECT_TRUE(endsWith(s, "\nMorning!\n")) << s;
    EXPECT_GE(save.players[0].hp, 100 + 50);
    EXPECT_EQ(tile("avatar"), c->party->transport.id);
    EXPECT_GE(clock.slept(), 9000u);
    EXPECT_TRUE(Fakes::logged("fade out 1000"));
    EXPECT_EQ("fade in 5000", Fakes::log.back());
}

TEST_F(InnTest, TheGhostVisitsItsTownAboutSevenNightsInThirtyTwo)
{
    settings.innTime = 0;
    quietFor(1000 * 1000);
    int seen = 0;
    const int nights = 640;
    for (uint32_t s = 1; s <= nights; ++s) {
        town->clearObjects();
        camp_innNight(&fight);
        if (Person* p = ghost()) {
            ++seen;
            EXPECT_EQ(27, p->coords.x);
            EXPECT_GE(p->coords.y, 10);
            EXPECT_LE(p->coords.y, 12);
            EXPECT_EQ(2, p->discourseId);
            EXPECT_EQ(MOVEMENT_WANDER, p->movement);
            EXPECT_EQ(creature(28)->tile, p->tile);
        }
    }
    EXPECT_NEAR(nights * 7 / 32, seen, 30);

    // A ghost already there moves to its place.
    Person vedod(creature(28)->tile);
    vedod.setDiscourseId(2);
    vedod.start = Coords(3, 3);
    town->clearObjects();
    Person* there = town->addPerson(&vedod);
    ASSERT_STREQ("Vedod", there->getName());
    for (uint32_t s = 1; there->coords == Coords(3, 3); ++s) {
        ASSERT_LT(s, 100u);
        camp_innMaybeMeetVedod();
    }
    EXPECT_EQ(27, there->coords.x);
    EXPECT_EQ(Coords(3, 3), there->prevCoords);
    EXPECT_EQ(there, ghost());
    EXPECT_EQ(1u, town->objects.size());

    // Only in town 11, and only where the town knows the name.
    town->id = 12;
    int elsewhere = 0;
    for (uint32_t s = 1; s <= 100; ++s) {
        town->clearObjects();
        camp_innMaybeMeetVedod();
        elsewhere += ghost() != nullptr;
    }
    EXPECT_EQ(0, elsewhere);
}

TEST_F(InnTest, AmbushesInTheNight)
{
    settings.innTime = 0;
    quietFor(8000 * 1100);
    int ambushed = 0, strolls = 0;
    const int nights = 6400;
    for (uint32_t s = 1; s <= nights; ++s) {
        Fakes::log.clear();
        said();
        if (!camp_innNight(&fight))
            continue;
        ++ambushed;
        // The morning is told before the battle is fought.
        std::string m = said();
        EXPECT_TRUE(endsWith(m, "\nMorning!\n"));
        if (Fakes::count("inn ambush Wolf on 48")) {
            ++strolls;
            EXPECT_NE(std::string::npos, m.find("out on a stroll"));
        } else {
            EXPECT_EQ(1, Fakes::count("inn ambush Rat on 33 with banner"));
        }
        EXPECT_EQ(Coords(4, 4), fight.ambusher->coords);
        town->clearObjects();
    }
    EXPECT_NEAR(nights / 64, ambushed, 35);
    EXPECT_NEAR(ambushed * 3 / 4, strolls, 20);

    // With the option one night in eight; never with the first member dead.
    settings.innAlwaysCombat = true;
    ambushed = 0;
    for (uint32_t s = 1; s <= 800; ++s) {
        town->clearObjects();
        ambushed += camp_innNight(&fight);
    }
    EXPECT_NEAR(100, ambushed, 30);
    c->party->member(0)->setHp(0);
    c->party->member(0)->setStatus(STAT_DEAD);
    for (uint32_t s = 1; s <= 200; ++s) {
        town->clearObjects();
        EXPECT_FALSE(camp_innNight(&fight));
    }
}

} // namespace

// The fights that rests rest on, on our module: a quiet camp leaves its
// camp map with everyone awake; an ambushed camp turns into a fight the
// party starts asleep, whose victory leaves its chest on the world; an
// inn's night brings an ambush on its battlefield, which leaves nothing,
// or ends quietly with the controller gone.

#include "tests/game/combat_fixture.h"

#include "game/combat_rest.h"

namespace {

class RestTest : public CombatTest {
protected:
    Map* world = nullptr;

    void SetUp() override
    {
        CombatTest::SetUp();
        worldHooks.musicFadeOut = [](int ms) { Fakes::add("fade out " + std::to_string(ms)); };
        worldHooks.musicFadeIn = [](int ms, bool) { Fakes::add("fade in " + std::to_string(ms)); };
        fillSave({hero("Ardent"), hero("Bryn")});
        save.moves = 1234;
        world = config->map(0);
        startGame(world, Coords(231, 136));
        settings.campTime = 10;
        settings.innTime = 8;
        hold();
    }

    // A seed whose first draw of 8 is (or is not) 0: the night's ambush.
    uint32_t seedWhere(bool ambush)
    {
        uint32_t s = 0;
        do
            seed(++s);
        while ((qel_random(8) == 0) != ambush);
        seed(s);
        return s;
    }
    int listeners()
    {
        int n = 0;
        for (int i = 0; i < bus.used; ++i)
            n += bus.slots[i].mask != 0;
        return n;
    }
};

TEST_F(RestTest, AQuietCampLeavesItsMapWithEveryoneAwake)
{
    seedWhere(false);
    int before = listeners();
    gameParts.campBegin();
    EXPECT_TRUE(said("Resting...\n"));
    EXPECT_TRUE(said("Party Healed!\n") || said("No effect.\n"));
    EXPECT_EQ(&game, handler->getController());
    EXPECT_EQ(world, c->location->map);
    EXPECT_TRUE(config->map(36)->objects.empty());
    for (PartyMember* m : c->party->members)
        EXPECT_FALSE(m->isAsleep());
    EXPECT_EQ(before, listeners());
    EXPECT_TRUE(Fakes::logged("setMap 36"));
}

TEST_F(RestTest, AnAmbushedCampIsFoughtAsleepAndItsVictoryLeavesAChest)
{
    settings.campingAlwaysCombat = true;
    seed(4);
    gameParts.campBegin();
    EXPECT_TRUE(said("Ambushed!\n"));
    CombatController* fight = CombatController::current();
    ASSERT_TRUE(fight);
    EXPECT_EQ(fight, handler->getController());
    EXPECT_TRUE(fight->camping);
    EXPECT_EQ(36, fight->map->id);
    ASSERT_TRUE(fight->creature);
    EXPECT_TRUE(world->objectPresent(fight->creature));
    EXPECT_FALSE(fight->map->getCreatures().empty());
    EXPECT_FALSE(said("COMBAT"));
    // The creatures had their round before anyone's turn.
    EXPECT_TRUE(Fakes::logged("update"));

    Coords where = fight->creature->coords;
    for (Creature* k : fight->map->getCreatures())
        fight->map->removeObject(k, true);
    fight->keyPressed(' ');
    EXPECT_TRUE(said("\nVictory!\n\n"));
    EXPECT_EQ(&game, handler->getController());
    for (PartyMember* m : c->party->members)
        EXPECT_FALSE(m->isAsleep());
    Object* chest = world->objectAt(where);
    ASSERT_TRUE(chest);
    EXPECT_EQ(tile("chest"), chest->tile.id);
}

TEST_F(RestTest, AnInnsAmbushIsFoughtOnItsBattlefieldAndLeavesNothing)
{
    Map* town = config->map(1);
    startGame(town, Coords(15, 15), CTX_CITY);
    settings.innAlwaysCombat = true;
    // A living first member and a draw of 0 of 8 bring the ambush.
    int fights = 0;
    for (uint32_t s = 1; s < 200 && !fights; ++s) {
        seed(s);
        Fakes::messages.clear();
        gameParts.innBegin();
        CombatController* fight = CombatController::current();
        if (!fight) {
            EXPECT_EQ(&game, handler->getController());
            EXPECT_EQ(town, c->location->map);
            continue;
        }
        ++fights;
        EXPECT_TRUE(fight->forceStandardEncounterSize);
        EXPECT_TRUE(fight->map->id == 48 || fight->map->id == 33) << int(fight->map->id);
        EXPECT_EQ(fight->map->id == 33, said("COMBAT"));
        EXPECT_EQ(fight->map->id == 48, said("while out on a stroll"));
        EXPECT_TRUE(said("\nMorning!\n"));
        Coords where = fight->creature->coords;
        for (Creature* k : fight->map->getCreatures())
            fight->map->removeObject(k, true);
        fight->keyPressed(' ');
        EXPECT_TRUE(said("\nVictory!\n\n"));
        EXPECT_EQ(town, c->location->map);
        Object* left = town->objectAt(where);
        EXPECT_FALSE(left && left->tile.id == tile("chest"));
    }
    EXPECT_EQ(1, fights);
}

} // namespace

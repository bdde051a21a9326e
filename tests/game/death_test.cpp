// Death: the story's start after its delay, once; its eight lines five
// seconds apart with the leader's name centred; and the party risen in
// the king's castle with the gold and food of the pulled-back.

#include "tests/game/actions_fixture.h"

#include "game/death.h"

namespace {

class DeathTest : public ActionsTest {
public:
    void SetUp() override
    {
        ActionsTest::SetUp();
        fillSave({RulesTest::character("Ayla", CLASS_FIGHTER, 0, 300),
                  RulesTest::character("Bren", CLASS_BARD, 0, 200)});
        for (auto& p : save.players)
            p.status = 'D';
        save.gold = 1234;
        save.food = 55;
        save.weapons[3] = 2;
        // A dead party in a town of the world.
        startGame(config->map(0), Coords(8, 8));
        worldHooks.setMap(config->map(2), true, nullptr, nullptr);
        c->aura.set(Aura::PROTECTION, 9);
        c->horseSpeed = 1;
        c->commandClock = 777;
        said();
        Fakes::log.clear();
    }
    DeathController* story() { return dynamic_cast<DeathController*>(handler->getController()); }
};

TEST_F(DeathTest, TheStoryBeginsAfterItsDelayOnce)
{
    deathStart(5);
    EXPECT_TRUE(story());
    EXPECT_GE(clock.slept(), 5000u);
    EXPECT_EQ("fade out 1000", Fakes::log.front());
    // A second death while the story runs is ignored.
    uint64_t slept = clock.slept();
    Fakes::log.clear();
    deathStart(5);
    EXPECT_EQ(slept, clock.slept());
    EXPECT_TRUE(Fakes::log.empty());
    handler->popController();
    EXPECT_FALSE(story());

    // A quit during the delay starts nothing.
    qel.eventHandler->quitGame();
    deathStart(5);
    EXPECT_FALSE(story());
}

TEST_F(DeathTest, EightLinesFiveSecondsApartThenThePartyRisesInTheCastle)
{
    static std::vector<uint32_t> when;
    static VirtualClock* time;
    when.clear();
    time = &clock;
    worldHooks.message = [](const char* text) {
        Fakes::messages += text;
        when.push_back(time->now());
    };
    deathStart(0);
    uint32_t start = clock.now();
    EventHandler::wait_msecs(45000);
    EXPECT_EQ("\n\n\nAll is Dark...\n\nBut wait...\nWhere am I?...\nAm I dead?...\n"
              "Afterlife?...\nYou hear:\n      Ayla\nI feel motion...\n"
              "\nLord Halveric says: I have pulled thy spirit and some possessions from the void."
              "  Be more careful in the future!\n\x10",
              said());
    // Five seconds of the game's timer apart (which counts frames, not the
    // time they took).
    ASSERT_EQ(8u, when.size());
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(5000.0, double(when[i] - (i ? when[i - 1] : start)), 250.0) << i;
    EXPECT_TRUE(Fakes::logged("erase"));
    EXPECT_TRUE(Fakes::logged("view 3"));

    // The story is over; the party stands in the king's hall, above the
    // world at the first portal of the world map.
    EXPECT_FALSE(story());
    EXPECT_EQ(56, c->location->map->id);
    EXPECT_EQ(Coords(19, 8), c->location->coords);
    ASSERT_TRUE(c->location->prev);
    EXPECT_TRUE(c->location->prev->map->isWorldMap());
    EXPECT_EQ(Coords(3, 3), c->location->prev->coords);
    EXPECT_EQ(nullptr, c->location->prev->prev);
    EXPECT_EQ(200, save.gold);
    EXPECT_EQ(20099u, save.food);
    EXPECT_EQ(0, save.weapons[3]);
    EXPECT_EQ(300, save.players[0].hp);
    EXPECT_EQ('G', save.players[1].status);
    EXPECT_FALSE(c->party->isDead());
    EXPECT_EQ(Aura::NONE, c->aura.type);
    EXPECT_EQ(0, c->horseSpeed);
    EXPECT_EQ(777, c->lastCommandTime);
    EXPECT_EQ(STATS_PARTY_OVERVIEW, c->stats->getView());
    EXPECT_TRUE(Fakes::logged("music"));
}

TEST_F(DeathTest, TheLeadersNameIsCentredInTheMessageArea)
{
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"Abcdefghijklmno", "You hear:\nAbcdefghijklmno\n"},
        {"Abcdefghijklmn", "You hear:\n Abcdefghijklmn\n"},
        {"Ayla", "You hear:\n      Ayla\n"},
        {"", "You hear:\n        \n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::snprintf(save.players[0].name, sizeof save.players[0].name, "%s", k.name);
        DeathController d;
        d.timeCount = 5;
        said();
        d.timerFired();
        EXPECT_EQ(k.line, said());
        EXPECT_EQ(6, d.timeCount);
    }
}

} // namespace

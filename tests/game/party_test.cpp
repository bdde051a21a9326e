// The party over its save record: karma and its rate limit, food, gold,
// the end of a turn (food, poison, waking, magic points, starving, the
// ship), healing, levels and their caps, magic points by class, revival,
// companions, equipment, the torch and the ship, tile effects, and what a
// damaged save record cannot make it do.

#include "tests/game/rules_fixture.h"

#include "game/creature.h"
#include "game/names.h"

#include <algorithm>

#include <set>

namespace {

// Each test calls start() to lay out a save record and begin a game on it, then drives the Party
// and reads the result back from three places: the save record itself, the event strings gathered
// in events, and the sounds logged by Fakes. Tests write straight into save between calls, which
// works because the party keeps its numbers there. Where chance decides, a test runs over many
// seeds and checks a range.
class PartyTest : public RulesTest {
protected:
    // Owned here while startGame() gets a bare pointer, so the map has to live as long as the game
    // that stands on it.
    std::unique_ptr<Map> world;

    void SetUp() override
    {
        RulesTest::SetUp();
        world = makeMap(MAPTYPE_WORLD, 16, 16, "grass", 1, 0);
    }
    // A game of these members on the world map.
    void start(std::initializer_list<SaveGamePlayerRecord> people)
    {
        // The records must be in the save before startGame(), since the party is made from them.
        fillSave(people);
        startGame(world.get(), Coords(4, 4));
    }
    // Looked up through c on every call, so a test that calls start() again inside a loop reads
    // the current game.
    Party* party() { return c->party; }
    PartyMember* member(int i) { return c->party->member(i); }
    int karma(int v) { return save.karma[v]; }
    // The events heard since the last call.
    std::vector<std::string> heardEvents()
    {
        // Swapping with an empty vector hands over the events and clears the list in one step.
        // Tests also call this and drop the result, so that the next check sees only what follows.
        std::vector<std::string> e;
        e.swap(events);
        return e;
    }
};

// Hit points 150 of 200. The maximum also gives the level, one for each hundred, so this hero is
// level 2 and has room to be healed.
const SaveGamePlayerRecord kHero = RulesTest::character("Avatar", CLASS_FIGHTER, 150, 200);

//----------------------------------------------------------------------------
// Karma

TEST_F(PartyTest, KarmaActionsMoveTheirVirtues)
{
    // The change of each virtue, Honesty to Humility, from 50.
    struct Case { int action; int change[8]; } cases[] = {
        {KA_FOUND_ITEM, {0, 0, 0, 0, 0, 5, 0, 0}},
        {KA_STOLE_CHEST, {-1, 0, 0, -1, 0, -1, 0, 0}},
        {KA_GAVE_TO_BEGGAR, {0, 2, 0, 0, 0, 0, 0, 0}},
        {KA_GAVE_ALL_TO_BEGGAR, {0, 2, 0, 0, 0, 0, 0, 0}},
        {KA_BRAGGED, {0, 0, 0, 0, 0, 0, 0, -5}},
        {KA_HUMBLE, {0, 0, 0, 0, 0, 0, 0, 10}},
        {KA_CONSULTED_SEER, {0, 0, 0, 0, 0, 0, 3, 0}},
        {KA_MEDITATION, {0, 0, 0, 0, 0, 0, 3, 0}},
        {KA_BAD_MANTRA, {0, 0, 0, 0, 0, 0, -3, 0}},
        {KA_ATTACKED_GOOD, {0, -5, 0, -5, 0, -5, 0, 0}},
        {KA_FLED_EVIL, {0, 0, -2, 0, 0, 0, 0, 0}},
        {KA_FLED_GOOD, {0, 2, 0, 2, 0, 0, 0, 0}},
        {KA_HEALTHY_FLED_EVIL, {0, 0, -2, 0, -2, 0, 0, 0}},
        {KA_SPARED_GOOD, {0, 1, 0, 1, 0, 0, 0, 0}},
        {KA_SCRIPT_SACRIFICE_UP, {0, 0, 0, 0, 5, 0, 0, 0}},
        {KA_SCRIPT_SACRIFICE_DOWN, {0, 0, 0, 0, -5, 0, 0, 0}},
        {KA_SCRIPT_DISHONEST, {-10, 0, 0, -10, 0, -10, 0, 0}},
        {KA_SCRIPT_HONEST, {2, 0, 0, 2, 0, 2, 0, 0}},
        {KA_USED_SKULL, {-5, -5, -5, -5, -5, -5, -5, -5}},
        {KA_DESTROYED_SKULL, {10, 10, 10, 10, 10, 10, 10, 10}},
        {21, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    start({kHero});
    // Each row starts again from 50 in all eight virtues, so a change that leaks into a virtue the
    // row leaves at 0 is caught too.
    for (const Case& t : cases) {
        SCOPED_TRACE(t.action);
        for (uint16_t& k : save.karma)
            k = 50;
        // The limit compares moves / 16 with the block of the last limited gain. Without this step
        // a limited action such as KA_MEDITATION straight after KA_CONSULTED_SEER would be refused
        // and its row would fail.
        save.moves += 16;       // out of the last rate-limited block
        heardEvents();
        party()->adjustKarma(t.action);
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ(50 + t.change[v], karma(v)) << getVirtueName(v);
        // One event for the whole action, however many virtues move: three for the stolen chest,
        // eight for the skull, and none for the unknown action 21.
        EXPECT_EQ((std::vector<std::string>{"0 -1"}), heardEvents());
    }
    // Winning against an evil foe is worth one Valor half the time.
    std::set<int> valor;
    // Forty seeds are enough to meet both outcomes. Comparing the whole set also shows that no
    // other value, such as 49 or 52, ever comes up.
    for (uint32_t s = 0; s < 40; ++s) {
        seed(s);
        save.karma[VIRT_VALOR] = 50;
        party()->adjustKarma(KA_KILLED_EVIL);
        valor.insert(karma(VIRT_VALOR));
    }
    EXPECT_EQ((std::set<int>{50, 51}), valor);
}

TEST_F(PartyTest, KarmaStaysWithinItsRangeAndElevationIsLostOnlyByAFall)
{
    start({kHero});
    // 97 + 5 would be 102 and stops at 99; 3 - 5 would be -2 and stops at 1. The floor is 1
    // because 0 is the mark of an elevated virtue, so an ordinary loss must not reach it.
    save.karma[VIRT_HONOR] = 97;
    save.karma[VIRT_HUMILITY] = 3;
    party()->adjustKarma(KA_FOUND_ITEM);
    party()->adjustKarma(KA_BRAGGED);
    EXPECT_EQ(99, karma(VIRT_HONOR));
    EXPECT_EQ(1, karma(VIRT_HUMILITY));

    // An elevated virtue takes no rise, and a fall loses it (event 1).
    save.karma[VIRT_HONESTY] = 0;
    save.karma[VIRT_HONOR] = 0;
    heardEvents();
    party()->adjustKarma(KA_FOUND_ITEM);
    EXPECT_EQ(0, karma(VIRT_HONOR));
    EXPECT_EQ((std::vector<std::string>{"0 -1"}), heardEvents());
    // The chest takes one from Honesty, Justice and Honor. The two that stand at 0 go to 99, not
    // 98, and each sends its own event 1. Justice only drops from 50 to 49 and adds no event of
    // its own.
    party()->adjustKarma(KA_STOLE_CHEST);
    EXPECT_EQ(99, karma(VIRT_HONESTY));
    EXPECT_EQ(99, karma(VIRT_HONOR));
    EXPECT_EQ((std::vector<std::string>{"0 -1", "1 -1", "1 -1"}), heardEvents());

    // A damaged record's karma outside 1..99 is brought back into it.
    save.karma[VIRT_VALOR] = 150;
    // The sum must not be made in 16 bits: 65535 + 5 would wrap to 4 and pass for a valid karma.
    // Valor is not touched by this action at all, yet it is clamped too, so the range check covers
    // more than the virtues that move.
    save.karma[VIRT_SACRIFICE] = 65535;
    party()->adjustKarma(KA_SCRIPT_SACRIFICE_UP);
    EXPECT_EQ(99, karma(VIRT_VALOR));
    EXPECT_EQ(99, karma(VIRT_SACRIFICE));
}

TEST_F(PartyTest, RateLimitedGainsComeOncePerSixteenMoves)
{
    start({kHero});
    // Move 32 lies in block 32 / 16 = 2, and that block number is what lastKarmaAction keeps. Move
    // 47 is still in block 2, and 48 opens block 3.
    save.moves = 32;
    party()->adjustKarma(KA_HUMBLE);
    EXPECT_EQ(60, karma(VIRT_HUMILITY));
    EXPECT_EQ(2, save.lastKarmaAction);
    heardEvents();
    save.moves = 47;                    // the same block
    party()->adjustKarma(KA_MEDITATION);
    party()->adjustKarma(KA_GAVE_TO_BEGGAR);
    EXPECT_EQ(50, karma(VIRT_SPIRITUALITY));
    EXPECT_EQ(50, karma(VIRT_COMPASSION));
    // A refused gain is silent as well as without effect: not even the usual karma event is sent.
    EXPECT_TRUE(heardEvents().empty());
    party()->adjustKarma(KA_FOUND_ITEM);     // not limited
    EXPECT_EQ(55, karma(VIRT_HONOR));
    save.moves = 48;
    party()->adjustKarma(KA_MEDITATION);
    EXPECT_EQ(53, karma(VIRT_SPIRITUALITY));
    // Past the counter's range there is no limit.
    save.moves = 0x100000;
    save.lastKarmaAction = uint16_t(save.moves / 16);
    party()->adjustKarma(KA_MEDITATION);
    EXPECT_EQ(56, karma(VIRT_SPIRITUALITY));
}

TEST_F(PartyTest, BeggarsAndShrines)
{
    start({kHero});
    save.gold = 10;
    save.moves = 16;    // a new game's first block counts as the last gain's
    // A gift larger than the purse is refused whole. It takes no gold and does not use up the
    // block, so the gift of 4 right after it still earns its 2 Compassion.
    EXPECT_FALSE(party()->donate(11));
    EXPECT_TRUE(party()->donate(4));
    EXPECT_EQ(6, save.gold);
    EXPECT_EQ(52, karma(VIRT_COMPASSION));
    save.moves += 16;
    // Giving the last coin earns the same 2 points as any other gift.
    EXPECT_TRUE(party()->donate(6));
    EXPECT_EQ(0, save.gold);
    EXPECT_EQ(54, karma(VIRT_COMPASSION));

    save.karma[VIRT_VALOR] = 98;
    // Elevation needs exactly the top value: 98 is refused, 99 succeeds and is stored as 0. An
    // index past the eight virtues is refused too.
    EXPECT_FALSE(party()->attemptElevation(VIRT_VALOR));
    save.karma[VIRT_VALOR] = 99;
    EXPECT_TRUE(party()->attemptElevation(VIRT_VALOR));
    EXPECT_EQ(0, karma(VIRT_VALOR));
    EXPECT_FALSE(party()->attemptElevation(9));
    // One bit for each virtue, counted from Honesty: 0x05 sets bits 0 and 2, Honesty and Valor,
    // and leaves Compassion's bit 1 clear.
    save.runes = 0x05;
    EXPECT_TRUE(party()->canEnterShrine(VIRT_HONESTY));
    EXPECT_FALSE(party()->canEnterShrine(VIRT_COMPASSION));
    EXPECT_TRUE(party()->canEnterShrine(VIRT_VALOR));
}

//----------------------------------------------------------------------------
// Provisions

TEST_F(PartyTest, FoodAndGoldAreClampedAndFoodTellsWholeUnits)
{
    start({kHero});
    // Food is kept in hundredths, and the event is sent only when the whole units change. 100 to
    // 99 goes from 1 unit to 0 and is told; 99 to 98 stays at 0 and is not. The top is 999900, so
    // 999850 + 100 stops there, going from 9998 units to 9999. The count is unsigned, so 5 - 2500
    // must stop at 0 and not wrap.
    struct Case { uint32_t food; int delta; uint32_t after; bool event; } food[] = {
        {100, -1, 99, true}, {99, -1, 98, false}, {50, -100, 0, false},
        {999850, 100, 999900, true}, {999900, 1, 999900, false}, {5, -2500, 0, false}};
    for (const Case& t : food) {
        save.food = t.food;
        heardEvents();
        party()->adjustFood(t.delta);
        EXPECT_EQ(t.after, save.food) << t.food << " " << t.delta;
        EXPECT_EQ(t.event, !heardEvents().empty()) << t.food << " " << t.delta;
    }
    // The changes of 70000 are wider than the 16-bit purse, so the clamp has to come before the
    // sum is stored. Unlike food, gold sends its event on each call, even when 0 stays 0.
    struct Gold { int gold, delta, after; } gold[] = {{5, -10, 0}, {9995, 10, 9999}, {40, 2, 42},
                                                      {0, -70000, 0}, {9000, 70000, 9999}};
    for (const Gold& t : gold) {
        save.gold = uint16_t(t.gold);
        heardEvents();
        party()->adjustGold(t.delta);
        EXPECT_EQ(t.after, save.gold);
        EXPECT_EQ(1u, heardEvents().size());
    }
    for (uint32_t s = 0; s < 30; ++s) {
        // Emptied each time, so that the purse afterwards equals the amount getChest() returns.
        save.gold = 0;
        seed(s);
        int chest = party()->getChest();
        EXPECT_GE(chest, 10);
        EXPECT_LE(chest, 66);
        EXPECT_EQ(chest, save.gold);
    }
    // Reagents run from 0 to 99. A call that leaves the count where it was sends no event, and
    // index 8 is one past the last reagent, for which the pointer is null.
    save.reagents[3] = 98;
    party()->adjustReagent(3, 5);
    EXPECT_EQ(99, party()->getReagent(3));
    heardEvents();
    party()->adjustReagent(3, 1);
    EXPECT_TRUE(heardEvents().empty());
    party()->adjustReagent(3, -200);
    EXPECT_EQ(0, *party()->getReagentPtr(3));
    EXPECT_EQ(nullptr, party()->getReagentPtr(8));
}

//----------------------------------------------------------------------------
// The end of a turn

TEST_F(PartyTest, TheEndOfATurnFeedsPoisonsWakesAndRestoresMagic)
{
    SaveGamePlayerRecord mage = character("Selwyn", CLASS_MAGE, 100, 100);
    mage.mp = 5;
    SaveGamePlayerRecord sick = character("Fenna", CLASS_PALADIN, 100, 100);
    sick.status = 'P';
    SaveGamePlayerRecord dead = character("Geoff", CLASS_FIGHTER, 0, 100);
    dead.status = 'D';
    start({mage, sick, dead});
    save.food = 1000;
    save.moves = 7;
    // One turn shows the separate rules side by side: the mage gains one magic point, poison takes
    // 2 from the second member, whose bit 1 is set in the flash mask, and the dead third member
    // neither eats nor recovers.
    party()->endTurn();
    EXPECT_EQ(8u, save.moves);
    EXPECT_EQ(998u, save.food);          // the living two ate
    EXPECT_EQ(6, save.players[0].mp);    // up to the class's maximum
    EXPECT_EQ(98, save.players[1].hp);
    EXPECT_TRUE(Fakes::logged("sound 13"));
    EXPECT_EQ(0x2, c->stats->flashMask);

    // A sleeper wakes one turn in five; the asleep and the dead gain no magic.
    party()->member(1)->removeStatus(STAT_POISONED);
    party()->member(1)->putToSleep();
    save.players[1].mp = 0;
    int woke = 0;
    for (uint32_t s = 0; s < 100; ++s) {
        seed(s);
        // Put back to sleep before each turn, since the last one may have woken him. One chance in
        // five gives about 20 wakings in 100; the bounds of 9 and 34 leave room for luck.
        party()->member(1)->putToSleep();
        party()->endTurn();
        woke += !party()->member(1)->isAsleep();
    }
    EXPECT_GT(woke, 8);
    EXPECT_LT(woke, 35);
    EXPECT_EQ(0, save.players[2].mp);

    // Starving, and the ship mends itself on the world map only.
    save.food = 1;
    save.shipHull = 30;
    heardEvents();
    for (int i = 0; i < 40; ++i)
        party()->endTurn();
    std::vector<std::string> e = heardEvents();
    EXPECT_NE(e.end(), std::find(e.begin(), e.end(), "3 -1"));
    // Mending comes by chance. A sure point each turn would take the hull from 30 to the mending
    // cap of 50 within 20 of the 40 turns, so a value strictly between shows that some turns mend
    // and some do not.
    EXPECT_GT(save.shipHull, 31);
    EXPECT_LT(save.shipHull, 50);
    // Only the context changes here, so the hull standing still for 20 turns is due to that alone.
    c->location->context = CTX_CITY;
    uint16_t hull = save.shipHull;
    for (int i = 0; i < 20; ++i)
        party()->endTurn();
    EXPECT_EQ(hull, save.shipHull);
}

TEST_F(PartyTest, InCombatOnlyMagicComesBack)
{
    SaveGamePlayerRecord druid = character("Tilda", CLASS_DRUID, 100, 100);
    druid.status = 'P';
    start({druid});
    c->location->context = CTX_COMBAT;
    save.food = 500;
    // The poisoned druid loses no hit points and eats nothing, yet his magic still rises by one.
    party()->endTurn();
    EXPECT_EQ(500u, save.food);
    EXPECT_EQ(100, save.players[0].hp);
    EXPECT_EQ(1, save.players[0].mp);
    save.food = 0;
    heardEvents();
    party()->endTurn();
    EXPECT_TRUE(heardEvents().empty());     // no starving in a fight
}

//----------------------------------------------------------------------------
// Members

TEST_F(PartyTest, HealingByType)
{
    // The rolled amounts follow from the bounds: HT_HEAL adds 75 to 99, so 50 becomes 125 to 149,
    // while 290 stops at the maximum of 300. HT_CAMPHEAL adds 99 to 218 and HT_INNHEAL 100 to 198.
    // HT_RESURRECT changes only the status and leaves hit points at 0. HT_NONE reports success
    // though it alters nothing, and the unknown type 8 reports failure.
    struct Case {
        int type;
        char status;
        int hp;
        bool changed;
        char statusAfter;
        int lowest, highest;    // hp after
    } cases[] = {
        {HT_NONE, 'G', 50, true, 'G', 50, 50},
        {HT_CURE, 'P', 50, true, 'G', 50, 50},      {HT_CURE, 'G', 50, false, 'G', 50, 50},
        {HT_FULLHEAL, 'G', 50, true, 'G', 300, 300}, {HT_FULLHEAL, 'G', 300, false, 'G', 300, 300},
        {HT_FULLHEAL, 'D', 0, false, 'D', 0, 0},
        {HT_CUREANDHEAL, 'P', 300, true, 'G', 300, 300}, {HT_CUREANDHEAL, 'P', 10, true, 'G', 300, 300},
        {HT_CUREANDHEAL, 'G', 300, false, 'G', 300, 300}, {HT_CUREANDHEAL, 'D', 0, false, 'D', 0, 0},
        {HT_RESURRECT, 'D', 0, true, 'G', 0, 0},      {HT_RESURRECT, 'G', 50, false, 'G', 50, 50},
        {HT_HEAL, 'G', 50, true, 'G', 125, 149},      {HT_HEAL, 'G', 290, true, 'G', 300, 300},
        {HT_CAMPHEAL, 'G', 50, true, 'G', 149, 268},  {HT_INNHEAL, 'G', 50, true, 'G', 150, 248},
        {HT_INNHEAL, 'D', 0, false, 'D', 0, 0},       {HT_HEAL, 'G', 300, false, 'G', 300, 300},
        {8, 'G', 50, false, 'G', 50, 50},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.type << " " << t.status << " " << t.hp);
        SaveGamePlayerRecord r = character("Marwenn", CLASS_SHEPHERD, t.hp, 300);
        r.status = t.status;
        start({r});
        for (uint32_t s = 0; s < 20; ++s) {
            seed(s);
            // Both values are put back for every seed, because the call before has already healed
            // or cured the member. The status goes through setStatus() so that the member and its
            // record agree.
            save.players[0].hp = uint16_t(t.hp);
            member(0)->setStatus(t.status);
            EXPECT_EQ(t.changed, member(0)->heal(t.type));
            EXPECT_EQ(t.statusAfter, save.players[0].status);
            EXPECT_GE(save.players[0].hp, t.lowest);
            EXPECT_LE(save.players[0].hp, t.highest);
        }
    }
}

TEST_F(PartyTest, LevelsFollowTheExperienceAndStatsStopAtFifty)
{
    // The threshold doubles with each level after the second: 100, 200, 400, 800, 1600, 3200,
    // 6400. The rows sit on both sides of most steps, and 9999, the most a member can hold, still
    // gives level 8.
    struct Case { int xp, level; } levels[] = {{0, 1}, {99, 1}, {100, 2}, {199, 2}, {200, 3},
                                               {399, 3}, {400, 4}, {800, 5}, {1600, 6},
                                               {3199, 6}, {3200, 7}, {6399, 7}, {6400, 8},
                                               {9999, 8}};
    SaveGamePlayerRecord r = character("Bram", CLASS_BARD, 100, 100);
    r.str = 48;
    r.dex = 10;
    start({r});
    for (const Case& t : levels) {
        save.players[0].xp = uint16_t(t.xp);
        EXPECT_EQ(t.level, member(0)->getMaxLevel()) << t.xp;
    }
    // One call takes the member straight to its level, with one rise.
    save.players[0].xp = 6399;
    member(0)->addStatus(STAT_POISONED);
    heardEvents();
    member(0)->advanceLevel();
    EXPECT_EQ(700, save.players[0].hpMax);
    EXPECT_EQ(700, save.players[0].hp);
    EXPECT_EQ(7, member(0)->getRealLevel());
    EXPECT_EQ('G', save.players[0].status);
    EXPECT_EQ(50, save.players[0].str);
    EXPECT_GE(save.players[0].dex, 11);
    EXPECT_LE(save.players[0].dex, 18);
    std::vector<std::string> e = heardEvents();
    EXPECT_EQ("2 0", e.back());
    heardEvents();
    member(0)->advanceLevel();      // already there
    EXPECT_TRUE(heardEvents().empty());
    // 6399 + 5000 would be 11399 and stops at 9999.
    member(0)->awardXp(5000);
    EXPECT_EQ(9999, save.players[0].xp);
}

TEST_F(PartyTest, MagicPointsByClassAndIntelligence)
{
    // Mages get twice their intelligence, druids one and a half times, tinkers half, rounded down
    // (41 gives 20), and bards, paladins and rangers the number itself. The result stops at 99, as
    // for a mage of 50, and fighters and shepherds have none.
    struct Case { int klass, intel, max; } cases[] = {
        {CLASS_MAGE, 50, 99},     {CLASS_MAGE, 30, 60},    {CLASS_DRUID, 66, 99},
        {CLASS_DRUID, 40, 60},    {CLASS_TINKER, 199, 99}, {CLASS_TINKER, 41, 20},
        {CLASS_BARD, 30, 30},     {CLASS_PALADIN, 120, 99}, {CLASS_RANGER, 17, 17},
        {CLASS_FIGHTER, 50, 0},   {CLASS_SHEPHERD, 50, 0}};
    for (const Case& t : cases) {
        SaveGamePlayerRecord r = character("Tilda", t.klass, 100, 100);
        r.intel = uint16_t(t.intel);
        start({r});
        EXPECT_EQ(t.max, member(0)->getMaxMp()) << getClassName(t.klass) << " " << t.intel;
        // One below the maximum plus 5 must stop at the maximum. For a class without magic this
        // starts from -1 and must still end at 0.
        member(0)->setMp(t.max - 1);
        member(0)->adjustMp(5);
        EXPECT_EQ(std::max(t.max, 0), save.players[0].mp);
    }
}

TEST_F(PartyTest, DamageToZeroLeavesAMemberAliveAndOneMoreKills)
{
    start({character("Aldreth", CLASS_RANGER, 40, 100), kHero});
    // Exactly 0 is not death: only damage that goes below it sets 'D'. getState() looks at the hit
    // points instead, so it already answers STATE_DEAD while isDead() is still false.
    EXPECT_TRUE(member(0)->applyDamage(world.get(), 40, false));
    EXPECT_EQ(0, member(0)->getHp());
    EXPECT_FALSE(member(0)->isDead());
    EXPECT_EQ(STATE_DEAD, member(0)->getState());
    EXPECT_TRUE(member(0)->applyDamage(world.get(), 1, false));     // off combat maps: true
    EXPECT_TRUE(member(0)->isDead());
    EXPECT_EQ('D', save.players[0].status);
    EXPECT_FALSE(member(0)->applyDamage(world.get(), 1, false));    // the dead take no more

    // Killed on a combat map: a corpse for 2 x members turns, event 5, off the map.
    auto field = makeMap<CombatMap>(MAPTYPE_COMBAT, 11, 11);
    PartyMember* m = member(1);
    field->addObject(m, Coords(3, 4));
    // Pushes the combat map on top of the world, so the member is hit where the party now is. The
    // old location is kept as the previous one, for locationFree() to return to.
    c->location = new Location(Coords(0, 0), field.get(), 0, CTX_COMBAT, nullptr, c->location);
    heardEvents();
    // False because the member has left the map, so a caller must not go on using its place there.
    // The corpse lies at (3, 4), where the member stood, and lasts 2 x 2 = 4 turns for a party of
    // two.
    EXPECT_FALSE(m->applyDamage(field.get(), 500, false));
    EXPECT_FALSE(field->objectPresent(m));
    // Stops the test here if there is no annotation, since front() on an empty list is undefined.
    ASSERT_EQ(1u, field->annotations.count());
    const Annotation& a = field->annotations.entries().front();
    EXPECT_EQ(Coords(3, 4), a.coords);
    EXPECT_EQ(tile("corpse"), a.tile.id);
    EXPECT_EQ(4, a.ttl);
    EXPECT_FALSE(a.visualOnly || a.coverUp);
    std::vector<std::string> e = heardEvents();
    EXPECT_NE(e.end(), std::find(e.begin(), e.end(), "5 1"));
    // Popped while field is still alive, so that c->location does not point at a map that is gone.
    locationFree(&c->location);

    // Members fight as their state says: dead, fleeing, or well.
    save.players[1].hp = 23;
    EXPECT_EQ(STATE_FLEEING, member(1)->getState());
    save.players[1].hp = 24;
    EXPECT_EQ(STATE_BARELY_WOUNDED, member(1)->getState());
}

TEST_F(PartyTest, SleepingMembersShowAsCorpsesAndWakeAsTheirClass)
{
    start({kHero});
    PartyMember* m = member(0);
    EXPECT_EQ(tile("fighter"), m->tile.id);
    EXPECT_EQ(MOVEMENT_ATTACK, m->movement);
    m->putToSleep();
    EXPECT_EQ(tile("corpse"), m->tile.id);
    EXPECT_EQ('S', save.players[0].status);
    // The tile cannot be restored from the corpse that replaced it, so waking looks it up again
    // from the class.
    m->wakeUp();
    EXPECT_EQ(tile("fighter"), m->tile.id);
    EXPECT_EQ('G', save.players[0].status);
    // Sleep must not overwrite death, or the dead could be brought back by waking them.
    m->setStatus(STAT_DEAD);
    m->putToSleep();
    EXPECT_EQ('D', save.players[0].status);
}

TEST_F(PartyTest, EquipmentComesFromAndGoesBackToTheInventory)
{
    start({kHero, character("Selwyn", CLASS_MAGE, 100, 100)});
    save.armor[3] = 1;      // Plate Mail: fighters and paladins
    save.weapons[2] = 2;    // Bow: not fighters
    save.weapons[1] = 1;    // Dagger
    // Results are 0 for done, 1 for none in store and 2 for a class that may not use it. The order
    // of the rows matters: the mage finds no dagger because the row before gave the only one to
    // the fighter, and the last row hands back the plate taken in the third.
    struct Case { int member; bool armour; int index; int result; } cases[] = {
        {0, true, 2, 1},      // none of it held
        {1, true, 3, 2},      // the mage may not wear plate
        {0, true, 3, 0},
        {0, false, 2, 2},     // a fighter has no use for a bow
        {0, false, 1, 0},
        {1, false, 1, 1},     // the only dagger is taken
        {0, true, 0, 0},      // back to skin: the plate returns
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.member << " " << t.armour << " " << t.index);
        int r = t.armour ? member(t.member)->setArmor(config->armor(uint32_t(t.index)))
                         : member(t.member)->setWeapon(config->weapon(uint32_t(t.index)));
        EXPECT_EQ(t.result, r);
    }
    EXPECT_EQ(0, save.players[0].armor);
    EXPECT_EQ(1, save.armor[3]);
    EXPECT_EQ(1, save.players[0].weapon);
    EXPECT_EQ(0, save.weapons[1]);
    EXPECT_EQ(0, member(0)->getDefense());
    // Puts the returned plate on again: defence goes from 0 for bare skin to 32, and the store is
    // empty once more.
    EXPECT_EQ(0, member(0)->setArmor(config->armor(3)));
    EXPECT_EQ(32, member(0)->getDefense());
    EXPECT_EQ(0, save.armor[3]);
    EXPECT_EQ(20, member(0)->getAttackBonus());
    EXPECT_TRUE(member(0)->ranged);     // a dagger is thrown

    // A thrown dagger is used up: the count before, then unarmed.
    save.weapons[1] = 1;
    EXPECT_EQ(1, member(0)->loseWeapon());
    EXPECT_EQ(1, save.players[0].weapon);
    EXPECT_EQ(0, member(0)->loseWeapon());
    EXPECT_EQ(0, save.players[0].weapon);

    // A wand always hits; a high dexterity is as good.
    save.weapons[3] = 1;
    EXPECT_EQ(0, member(1)->setWeapon(config->weapon(3)));
    EXPECT_EQ(255, member(1)->getAttackBonus());
    EXPECT_TRUE(member(1)->ranged);
    EXPECT_EQ(config->intern("magic_flash"), member(1)->getHitTile());
    // At dexterity 40 the bonus is 255 even with bare hands, the same as the wand gives.
    save.players[0].dex = 40;
    EXPECT_EQ(255, member(0)->getAttackBonus());
    for (uint32_t s = 0; s < 50; ++s) {
        seed(s);
        int blow = member(1)->getDamage();
        EXPECT_GE(blow, 0);
        EXPECT_LT(blow, 20 + 160);
    }
}

TEST_F(PartyTest, CompanionsJoinByNameLevelAndVirtue)
{
    SaveGamePlayerRecord leader = character("Avatar", CLASS_FIGHTER, 200, 200);   // level 2
    start({leader});
    // These wait in the record beyond the one active member, with gaps between them, so joining
    // has to search the slots by name.
    save.players[3] = character("Rori", CLASS_BARD, 100, 100);
    save.players[5] = character("Ruvuv", CLASS_DRUID, 100, 100);
    save.players[6] = character("Zevaz", CLASS_TINKER, 100, 100);
    // Begins outside the eight virtues, so the check below passes only if the call wrote its
    // answer. The pointer may also be null, as in the next calls, and names must match in case.
    Virtue v = VIRT_MAX;
    EXPECT_TRUE(party()->canPersonJoin("Ruvuv", &v));
    EXPECT_EQ(VIRT_JUSTICE, v);
    EXPECT_FALSE(party()->canPersonJoin("ruvuv", nullptr));
    EXPECT_FALSE(party()->canPersonJoin(nullptr, nullptr));
    EXPECT_FALSE(party()->isPersonJoined("Ruvuv"));

    // 39 is one short of the 40 that is enough. Zero passes because it means elevated, so a plain
    // "at least 40" test would turn away the best leader.
    save.karma[VIRT_COMPASSION] = 39;
    EXPECT_EQ(2, party()->join("Rori"));     // not compassionate enough
    save.karma[VIRT_COMPASSION] = 0;         // elevated passes
    heardEvents();
    EXPECT_EQ(0, party()->join("Rori"));
    EXPECT_EQ(2, party()->size());
    EXPECT_EQ(2, save.members);
    EXPECT_STREQ("Rori", save.players[1].name);
    // The newcomer's record is brought to slot 1, right behind the leader, and the new member must
    // point at that slot and not at the one it was found in.
    EXPECT_EQ(party()->member(1)->record, &save.players[1]);
    EXPECT_EQ((std::vector<std::string>{"7 1"}), heardEvents());
    EXPECT_TRUE(party()->isPersonJoined("Rori"));
    // A level 2 leader leads two.
    save.karma[VIRT_JUSTICE] = 40;
    EXPECT_EQ(1, party()->join("Ruvuv"));
    // 800 maximum hit points make the leader level 8, which lifts the limit on followers. Nothing
    // else changed, so the refusal just before was about level and not about virtue. The same
    // result 1 also stands for a name already in, unknown or null.
    save.players[0].hpMax = 800;
    EXPECT_EQ(0, party()->join("Ruvuv"));
    EXPECT_EQ(1, party()->join("Rori"));     // already in
    EXPECT_EQ(1, party()->join("Nobody"));
    EXPECT_EQ(1, party()->join(nullptr));
}

TEST_F(PartyTest, NewOrderKeepsTheActivePlayerAndRefusesNobody)
{
    start({kHero, character("Bram", CLASS_BARD, 100, 100), character("Fenna", CLASS_PALADIN, 90, 100)});
    party()->setActivePlayer(2);
    // The active player is kept as a person, not a position: Fenna moves from 2 to 0 and the index
    // follows her.
    party()->swapPlayers(0, 2);
    EXPECT_STREQ("Fenna", party()->member(0)->getName());
    EXPECT_STREQ("Avatar", party()->member(2)->getName());
    EXPECT_EQ(0, party()->getActivePlayer());
    // An index outside the party leaves the order alone. 3 is the size here, so it is the first
    // one past the end.
    party()->swapPlayers(-1, 1);
    party()->swapPlayers(1, 3);
    EXPECT_STREQ("Bram", party()->member(1)->getName());
    EXPECT_EQ(nullptr, party()->member(3));
    EXPECT_EQ(nullptr, party()->member(-1));
    EXPECT_EQ(1, party()->memberIndex(party()->member(1)));
    EXPECT_EQ(-1, party()->memberIndex(nullptr));
    heardEvents();
    // -1 stands for no active player, and the event carries the same number.
    party()->setActivePlayer(-1);
    EXPECT_EQ((std::vector<std::string>{"6 -1"}), heardEvents());
}

TEST_F(PartyTest, TileEffectsOnTheWholePartyOrOneMember)
{
    SaveGamePlayerRecord sick = character("Bram", CLASS_BARD, 100, 100);
    sick.status = 'P';
    start({kHero, sick});
    // Sleep cures poison; one member always suffers.
    party()->applyEffect(1, world.get(), EFFECT_SLEEP);
    EXPECT_EQ(STAT_SLEEPING, member(1)->getStatus());
    // The member's own flags are checked beside the status, so a poison left underneath would show
    // here and come back on waking.
    EXPECT_FALSE(member(1)->status & STATUS_POISONED);
    EXPECT_TRUE(Fakes::logged("sound 11"));
    member(1)->wakeUp();
    EXPECT_EQ(STAT_GOOD, member(1)->getStatus());

    // Fire hurts each living member by chance, 16 to 47.
    int hurt = 0;
    for (uint32_t s = 0; s < 50; ++s) {
        seed(s);
        // Filled up for every seed, so that the loss is that of one fire and nobody comes near
        // death over 50 rounds.
        save.players[0].hp = 200;
        save.players[1].hp = 100;
        Fakes::clear();
        party()->applyEffect(-1, world.get(), EFFECT_FIRE);
        int lost = 200 - save.players[0].hp;
        if (lost) {
            ++hurt;
            EXPECT_GE(lost, 16);
            EXPECT_LE(lost, 47);
        }
        // The sound is heard when either of the two was hurt, and not when the fire missed both.
        EXPECT_EQ(lost || save.players[1].hp < 100, Fakes::logged("sound 12"));
    }
    // An even chance gives about 25 hits in 50; 13 to 37 are accepted.
    EXPECT_GT(hurt, 12);
    EXPECT_LT(hurt, 38);

    // Falling rocks: a rumble first, then the blows.
    Fakes::clear();
    party()->applyEffect(0, world.get(), EFFECT_FALLING);
    // The order matters here, so the first log entry is checked, not just whether the rumble
    // occurred.
    EXPECT_EQ("sound 29", Fakes::log.front());
    EXPECT_TRUE(Fakes::logged("sound 22"));
    EXPECT_EQ(0x1, c->stats->flashMask & 0x1);

    // Poison takes the well only; lightning and nothing do nothing.
    party()->applyEffect(0, world.get(), EFFECT_POISON);
    EXPECT_EQ(STAT_POISONED, member(0)->getStatus());
    int hp = save.players[0].hp;
    Fakes::clear();
    party()->applyEffect(0, world.get(), EFFECT_ELECTRICITY);
    party()->applyEffect(0, world.get(), EFFECT_NONE);
    EXPECT_TRUE(Fakes::log.empty());
    EXPECT_EQ(hp, save.players[0].hp);
}

TEST_F(PartyTest, RevivalRestoresTheMembersAndTakesTheGoods)
{
    SaveGamePlayerRecord dead = character("Geoff", CLASS_FIGHTER, 0, 400);
    dead.status = 'D';
    start({kHero, dead});
    // One member asleep, one dead and the party aboard ship, so that status, tile and transport
    // all have something to undo.
    party()->member(0)->putToSleep();
    party()->setTransport(MapTile(tile("ship")));
    for (int i = 0; i < 8; ++i)
        save.armor[i] = 3;
    for (int i = 0; i < 16; ++i)
        save.weapons[i] = 4;
    save.gold = 3000;
    save.food = 50;
    heardEvents();
    party()->reviveParty();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ('G', save.players[i].status);
        EXPECT_EQ(save.players[i].hpMax, save.players[i].hp);
    }
    EXPECT_EQ(tile("fighter"), member(0)->tile.id);
    // Entry 0 is bare skin or bare hands, not goods, so it keeps its count while the rest are
    // emptied.
    EXPECT_EQ(3, save.armor[0]);
    EXPECT_EQ(4, save.weapons[0]);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(0, save.armor[i]);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(0, save.weapons[i]);
    // Both are set outright and not added to: 3000 gold falls to 200, and the 50 food left plays
    // no part in the 20099.
    EXPECT_EQ(200, save.gold);
    EXPECT_EQ(20099u, save.food);
    EXPECT_EQ(tile("avatar"), party()->getTransport().id);
    EXPECT_EQ(config->usaveIds()->varnelId(MapTile(tile("avatar"))), save.transport);
    EXPECT_EQ(TRANSPORT_FOOT, c->transportContext);
    std::vector<std::string> e = heardEvents();
    // Without two events the index size() - 2 would wrap round, so the test stops first.
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ("0 -1", e[e.size() - 2]);
    EXPECT_EQ("8 -1", e.back());
}

//----------------------------------------------------------------------------
// The torch, the ship and the transport

TEST_F(PartyTest, TheTorchAndTheBalloonShareASavedWord)
{
    start({kHero});
    save.torches = 1;
    // The second argument says whether a torch is taken from the store. With it the next call
    // fails, as none is left; without it the light costs nothing and cannot run short.
    EXPECT_TRUE(party()->lightTorch(100, true));
    EXPECT_EQ(0, save.torches);
    EXPECT_EQ(100, save.balloonState);
    EXPECT_TRUE(Fakes::logged("sound 34"));
    EXPECT_FALSE(party()->lightTorch(100, true));
    // Cut to 16 bits, 70000 would become 4464; it is held at 65535 instead.
    EXPECT_TRUE(party()->lightTorch(70000, false));     // held in 16 bits
    EXPECT_EQ(0xFFFF, party()->getTorchDuration());
    party()->quenchTorch();
    EXPECT_TRUE(party()->lightTorch(3, false));
    // 3 - 2 leaves 1, still burning. Taking 5 from that 1 must stop at 0 and not wrap, and the
    // answer turns false. Burning with nothing lit is false too.
    EXPECT_TRUE(party()->burnTorch(2));
    EXPECT_FALSE(party()->burnTorch(5));
    EXPECT_EQ(0, save.balloonState);
    EXPECT_FALSE(party()->burnTorch());
    EXPECT_FALSE(party()->isFlying());
    save.balloonState = 1;      // a balloon aloft, no torch burning
    EXPECT_TRUE(party()->isFlying());

    save.shipHull = 5;
    // A hull brought to exactly 0 still floats; the answer is true only when the damage exceeds
    // what is left, as 5 does against 4. The hull is stored as 0 in both cases.
    EXPECT_FALSE(party()->damageShip(5));
    EXPECT_EQ(0, save.shipHull);
    save.shipHull = 4;
    EXPECT_TRUE(party()->damageShip(5));
    EXPECT_EQ(0, save.shipHull);
    // Larger than a signed int can hold, so a careless conversion would turn the mending into
    // damage. Mending stops at 50, while setShipHull() allows up to 99.
    party()->healShip(4000000000u);
    EXPECT_EQ(50, save.shipHull);
    party()->setShipHull(150);
    EXPECT_EQ(99, save.shipHull);
    heardEvents();
    party()->setShipHull(99);
    EXPECT_TRUE(heardEvents().empty());
    party()->setShipHull(-4);
    EXPECT_EQ(0, save.shipHull);
}

TEST_F(PartyTest, TheSaveRecordMakesThePartyItCan)
{
    // A dungeon position brings the torch back; the transport byte the kind.
    start({kHero});
    save.members = 12;      // a damaged record claims more than it holds
    // The saved word serves torch or balloon, and the location decides which. At 18 the 40 is read
    // as torch time; at location 0 below, the same 40 gives no torch.
    save.location = 18;
    save.balloonState = 40;
    save.transport = config->usaveIds()->varnelId(MapTile(tile("horse"), 1));
    Party p(&save);
    // Held to the eight players of the record, so the party never reads past its end.
    EXPECT_EQ(8, p.size());
    EXPECT_EQ(40, p.getTorchDuration());
    EXPECT_EQ(tile("horse"), p.getTransport().id);
    // The direction comes from the frame of the saved tile, here frame 1 of the horse.
    EXPECT_EQ(DIR_EAST, p.getDirection());
    EXPECT_EQ(TRANSPORT_HORSE, c->transportContext);
    p.setDirection(DIR_WEST);
    EXPECT_EQ(DIR_WEST, p.getDirection());
    p.initTransport(MapTile(tile("balloon")));
    EXPECT_EQ(TRANSPORT_BALLOON, c->transportContext);
    p.initTransport(MapTile(tile("ship")));
    EXPECT_EQ(TRANSPORT_SHIP, c->transportContext);
    // A tile that is no known transport falls back to travel on foot.
    p.initTransport(MapTile(tile("grass")));
    EXPECT_EQ(TRANSPORT_FOOT, c->transportContext);
    save.location = 0;
    save.members = 3;
    Party q(&save);
    EXPECT_EQ(3, q.size());
    EXPECT_EQ(0, q.getTorchDuration());

    // Everyone asleep or dead: immobilised; everyone dead: dead.
    EXPECT_FALSE(q.isImmobilized());
    // One sleeper and two dead separate the two questions: nobody can act, but the party is not
    // yet dead.
    q.member(0)->putToSleep();
    q.member(1)->setStatus(STAT_DEAD);
    q.member(2)->setStatus(STAT_DEAD);
    EXPECT_TRUE(q.isImmobilized());
    EXPECT_FALSE(q.isDead());
    q.member(0)->setStatus(STAT_DEAD);
    EXPECT_TRUE(q.isDead());
}

TEST_F(PartyTest, RestRefillsMagicAndHealsTheHurt)
{
    SaveGamePlayerRecord mage = character("Selwyn", CLASS_MAGE, 100, 100);
    mage.intel = 25;
    start({mage, character("Fenna", CLASS_PALADIN, 50, 300)});
    EXPECT_TRUE(party()->applyRest(HT_CAMPHEAL));
    // Twice the intelligence of 25 for the mage, who was not hurt and still has his magic filled.
    EXPECT_EQ(50, save.players[0].mp);
    EXPECT_EQ(20, save.players[1].mp);
    // The smallest camp roll gives 50 + 99 = 149.
    EXPECT_GE(save.players[1].hp, 149);
    save.players[1].hp = 300;
    // The result tells whether anyone was healed, so with both members at full hit points it is
    // false.
    EXPECT_FALSE(party()->applyRest(HT_CAMPHEAL));
}

} // namespace

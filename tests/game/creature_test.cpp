// Creatures: their condition, blows, first hit points, the damage they
// take with its messages, dividing and spawning, the nearest opponent and
// its tie rule, hiding, a combat turn, the special effects and actions on
// the outer maps, and the random picks for encounters.

#include "tests/game/rules_fixture.h"

#include "game/creature.h"
#include "game/direction.h"
#include "game/person.h"

#include <map>
#include <set>

namespace {

using CreatureTest = RulesTest;

// Puts one member in the middle of an 11 by 11 combat field, so distances in the tests below can
// be read against (5, 5). The party has two members, but the second is off the field unless a test
// adds him. The member counts in getNumberOfCreatures(), which is why expected totals are one
// higher than the creatures added.
class CombatCreatureTest : public RulesTest {
protected:
    std::unique_ptr<CombatMap> field;
    // Borrowed from the party, not owned here. Tests that take a member off a map by name pass
    // false to removeObject(), unlike for the creatures they added.
    PartyMember* hero = nullptr;

    void SetUp() override
    {
        // The order matters: the save is filled before startGame(), and the member can be fetched
        // only once c->party exists. Tests that call Fakes::clear() before act() set
        // Fakes::combatMap again afterwards.
        RulesTest::SetUp();
        fillSave({character("Bram", CLASS_BARD, 300, 300), character("Aldreth", CLASS_RANGER, 300, 300)});
        field = makeMap<CombatMap>(MAPTYPE_COMBAT, 11, 11);
        startGame(field.get(), Coords(5, 5), CTX_COMBAT);
        Fakes::combatMap = field.get();
        hero = c->party->member(0);
        field->addObject(hero, Coords(5, 5));
    }
    Creature* add(uint32_t id, const Coords& at) { return field->addCreature(creature(id), at); }
};

//----------------------------------------------------------------------------
// Condition, blows and hit points

TEST_F(CreatureTest, ConditionThresholdsAreQuartersOfTheBase)
{
    // The limit for fleeing is a fixed 24, whatever the base: 23 flees at base 100 and at 255
    // alike. Above it the quarters decide. Base 33 gives 33 / 4 + 33 / 2 = 8 + 16 = 24, so 24 is
    // still barely wounded, while base 34 gives 8 + 17 = 25 and 24 falls one short.
    struct Case { int basehp, hp, state; } cases[] = {
        {100, -3, STATE_DEAD},    {100, 0, STATE_DEAD},     {100, 23, STATE_FLEEING},
        {100, 24, STATE_CRITICAL}, {100, 25, STATE_HEAVILY_WOUNDED},
        {100, 49, STATE_HEAVILY_WOUNDED}, {100, 50, STATE_LIGHTLY_WOUNDED},
        {100, 74, STATE_LIGHTLY_WOUNDED}, {100, 75, STATE_BARELY_WOUNDED},
        // 24 is barely wounded only when it reaches both quarters' sum.
        {32, 24, STATE_BARELY_WOUNDED}, {33, 24, STATE_BARELY_WOUNDED},
        {34, 24, STATE_LIGHTLY_WOUNDED}, {255, 23, STATE_FLEEING},
        {200, 49, STATE_CRITICAL}, {200, 149, STATE_LIGHTLY_WOUNDED}};
    Creature k(creature(37));
    for (const Case& t : cases) {
        k.basehp = int16_t(t.basehp);
        k.hp = int16_t(t.hp);
        EXPECT_EQ(t.state, k.getState()) << t.basehp << " " << t.hp;
    }
}

TEST_F(CreatureTest, BlowReadsTheDrawAsTwoDecimalDigits)
{
    Creature k(creature(37));
    for (int base : {16, 100, 255, 1020}) {
        k.basehp = int16_t(base);
        std::set<int> seen;
        for (uint32_t s = 0; s < 300; ++s) {
            seed(s);
            int damage = k.getDamage();
            // Seeding again with the same number replays the draw getDamage() just made, so the
            // expected value comes from the very same r. The low digit is r % 10 but the tens
            // digit is r / 16: r = 37 gives 7 + 2 * 10 = 27. A larger r can therefore mean a
            // smaller blow, as 25 gives 15 and 31 gives 11.
            seed(s);
            int r = qel_random(base / 4);
            EXPECT_EQ(r % 10 + (r / 16) * 10, damage) << base << " seed " << s;
            EXPECT_LT(damage % 10, 10);
            seen.insert(damage);
        }
        // Base 16 has the narrowest range, drawing with 16 / 4 = 4, so four different blows is as
        // much as can be asked of all the bases.
        EXPECT_GE(seen.size(), 4u) << base;
    }
    // Below 8 the blow is always 0 and draws nothing.
    k.basehp = 7;
    seed(5);
    EXPECT_EQ(0, k.getDamage());
    // Shows whether getDamage() used the generator: had it drawn even once, this value would be
    // one further along the sequence than the first value after a fresh seed below.
    uint32_t next = zephel_random(config->zephelThread());
    seed(5);
    EXPECT_EQ(next, zephel_random(config->zephelThread()));
}

TEST_F(CreatureTest, FirstHitPointsOrHalfTheBaseIntoARandomPart)
{
    Creature k(creature(37));
    k.basehp = 48;
    std::set<int> seen;
    for (uint32_t s = 0; s < 400; ++s) {
        seed(s);
        int hp = k.setInitialHp();
        EXPECT_EQ(hp | 24, hp);     // 48 / 2 is ORed in
        seen.insert(hp);
    }
    // Both ends must turn up. A random part with no bits outside 24 leaves 24, and one such as 39
    // fills in the rest: 39 | 24 = 63. First hit points can thus exceed the base of 48.
    EXPECT_EQ(24, *seen.begin());
    EXPECT_EQ(63, *seen.rbegin());
    // A value passed in is not ORed, or 3 would become 27 and 200 would become 216. One below half
    // the base is raised to that half, and a higher one is kept as it is.
    EXPECT_EQ(24, k.setInitialHp(3));
    EXPECT_EQ(200, k.setInitialHp(200));
}

//----------------------------------------------------------------------------
// Damage

TEST_F(CombatCreatureTest, DamageTellsTheConditionAndKillsRemove)
{
    // The message is chosen from the hit points left after the blow. With base 200, 100 - 60 = 40
    // is below the quarter of 50 and critical, while 100 - 20 = 80 lies between 50 and 100 and is
    // heavily wounded. Only kills by the party add the experience line. In the strings, a hex
    // escape swallows any hex digits after it, so a name starting with A to F needs the literal
    // split there.
    struct Case {
        uint32_t id;
        int basehp, hp, damage;
        bool byParty;
        const char* message;
        bool survives;
        int hpAfter;
    } cases[] = {
        {37, 48, 60, 10, true, "Orc Barely Wounded!\n", true, 50},
        {37, 48, 40, 10, true, "Orc Lightly Wounded!\n", true, 30},
        {37, 48, 30, 7, false, "\x18Orc Fleeing!\x19\n", true, 23},
        {37, 200, 100, 60, true, "Orc Critical!\n", true, 40},
        {37, 200, 100, 20, true, "Orc Heavily Wounded!\n", true, 80},
        {37, 48, 10, 10, true, "\x17Orc Killed!\x19\nExp. 6\n", false, 0},
        {37, 48, 10, 99, false, "\x17Orc Killed!\x19\n", false, 0},
        // The warden takes no damage, but still tells its condition.
        {17, 64, 64, 100, true, "Warden Barely Wounded!\n", true, 64},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.message);
        Fakes::messages.clear();
        Creature* k = add(t.id, Coords(2, 2));
        k->basehp = int16_t(t.basehp);
        k->hp = int16_t(t.hp);
        // Counted after the creature was added, so a kill must bring the number down by exactly
        // one.
        int before = field->getNumberOfCreatures();
        EXPECT_EQ(t.survives, k->applyDamage(field.get(), t.damage, t.byParty));
        EXPECT_EQ(t.message, Fakes::messages);
        // A false result means the map has already dropped the creature, so the pointer is not
        // used again and only the count is checked. A survivor is removed by hand to leave the
        // same field for the next case.
        if (t.survives) {
            EXPECT_EQ(t.hpAfter, k->hp);
            field->removeObject(k);
        } else {
            EXPECT_EQ(before - 1, field->getNumberOfCreatures());
        }
    }
    // A member dealing the blow is the party.
    Creature* orc = add(37, Coords(6, 5));
    // Damage equal to the hit points is enough to kill, as 5 - 5 = 0 counts as dead. The
    // experience line in the message shows that dealDamage() reports the blow as the party's.
    orc->hp = 5;
    Fakes::messages.clear();
    EXPECT_FALSE(hero->dealDamage(field.get(), orc, 5));
    EXPECT_EQ("\x17Orc Killed!\x19\nExp. 6\n", Fakes::messages);
}

TEST_F(CombatCreatureTest, AGazerLeavesItsInsectsOnlyWithTheSettingOn)
{
    for (bool on : {true, false}) {
        settings.gazerSpawnsInsects = on;
        Creature* gazer = add(35, Coords(3, 3));
        EXPECT_TRUE(gazer->attributes & CA_SPAWNS);
        EXPECT_FALSE(gazer->applyDamage(field.get(), 999, true));
        // Looks at the square rather than at the gazer, whose pointer is no longer good after the
        // kill. With the setting on, a creature with id 34 must stand where the gazer died; with
        // it off, the square must be empty.
        Object* left = field->objectAt(Coords(3, 3));
        EXPECT_EQ(on, left && static_cast<Creature*>(left)->id == 34) << on;
        if (left)
            field->removeObject(left);
        // Calls the spawning step directly on a living gazer, to check that its result tells
        // whether anything was spawned.
        Creature* another = add(35, Coords(3, 3));
        EXPECT_EQ(on, another->spawnOnDeath(field.get()));
        // Clearing takes the member off as well, so he is put back for the second round.
        field->clearObjects();
        field->addObject(hero, Coords(5, 5));
    }
}

TEST_F(CombatCreatureTest, ADividerSplitsItsHitPointsBesideItself)
{
    Creature* slime = add(29, Coords(2, 2));
    slime->hp = 7;
    EXPECT_TRUE(slime->divide(field.get()));
    EXPECT_EQ("Slime Divides!\n", Fakes::messages);
    ASSERT_EQ(3, field->getNumberOfCreatures());     // with the member
    // The newest object is last in the list, so this is the copy and not the slime or the member.
    Creature* copy = static_cast<Creature*>(field->objects.back());
    // An odd number is not shared out exactly: 7 becomes 4 and 4, one hit point more in all than
    // before.
    EXPECT_EQ(4, slime->hp);
    EXPECT_EQ(4, copy->hp);
    EXPECT_EQ(Coords(2, 2), slime->coords);
    // Movement distance counts a diagonal neighbour as two, so 1 means the copy stands directly
    // north, south, east or west.
    EXPECT_EQ(1, map_movementDistance(copy->coords, slime->coords, field.get()));

    // Not with the setting off, nor where it cannot step.
    settings.slimeDivides = false;
    EXPECT_FALSE(slime->divide(field.get()));
    settings.slimeDivides = true;
    // Every square is mountain, so the slime has no neighbour it could step to. Its hit points
    // must stay at 9: they may be halved only once a place for the copy is found, or a failed
    // split would cost it half its strength.
    auto walls = makeMap<CombatMap>(MAPTYPE_COMBAT, 5, 5, "mountains");
    Creature* boxed = walls->addCreature(creature(29), Coords(2, 2));
    boxed->hp = 9;
    EXPECT_FALSE(boxed->divide(walls.get()));
    EXPECT_EQ(9, boxed->hp);

    // A wounded divider splits about one time in two.
    int split = 0;
    for (uint32_t s = 0; s < 100; ++s) {
        seed(s);
        // The member goes too and is not put back, so a count of 2 below means the slime and its
        // copy. The seeds are fixed, which makes the number of splits repeatable; the wide bounds
        // only guard the rough odds.
        field->clearObjects();
        Creature* k = add(29, Coords(5, 2));
        k->hp = 40;
        k->applyDamage(field.get(), 1, true);
        split += field->getNumberOfCreatures() == 2;
    }
    EXPECT_GT(split, 30);
    EXPECT_LT(split, 70);
}

TEST_F(CombatCreatureTest, TileEffectsHarmWhatDoesNotResistThem)
{
    // Resisting either fire or lava protects from the other. Plain poison, electricity and falling
    // do nothing to a creature even without resistance, whereas a poison field hurts.
    struct Case { int resists, effect; bool hurt, asleep; } cases[] = {
        {0, EFFECT_FIRE, true, false},          {0, EFFECT_LAVA, true, false},
        {EFFECT_FIRE, EFFECT_LAVA, false, false}, {EFFECT_LAVA, EFFECT_FIRE, false, false},
        {0, EFFECT_POISON_FIELD, true, false},  {EFFECT_POISON_FIELD, EFFECT_POISON_FIELD, false, false},
        {0, EFFECT_POISON, false, false},       {0, EFFECT_ELECTRICITY, false, false},
        {0, EFFECT_FALLING, false, false},      {0, EFFECT_SLEEP, false, true},
        {EFFECT_SLEEP, EFFECT_SLEEP, false, false}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.resists << " " << t.effect);
        Creature* k = add(46, Coords(1, 1));
        k->resists = uint8_t(t.resists);
        // Far more than one effect takes away, so a hurt creature survives and can still be
        // examined and removed below.
        k->hp = 1000;
        Fakes::clear();
        seed(3);
        k->applyTileEffect(field.get(), t.effect);
        if (t.effect == EFFECT_SLEEP) {
            // It falls asleep when a draw below 255 reaches its hit points.
            k->hp = 1;
            k->applyTileEffect(field.get(), t.effect);
        }
        // Hit points of exactly 1 were set by the sleep case above and are not harm done by the
        // effect, so they are left out.
        EXPECT_EQ(t.hurt, k->hp < 1000 && k->hp != 1);
        EXPECT_EQ(t.asleep, k->isAsleep());
        // The update comes with each effect in the table, even one that is resisted or harmless.
        // EFFECT_NONE, checked after the loop, must return before it.
        EXPECT_TRUE(Fakes::logged("update"));
        field->removeObject(k);
    }
    Fakes::clear();
    Creature* k = add(46, Coords(1, 1));
    k->applyTileEffect(field.get(), EFFECT_NONE);
    EXPECT_TRUE(Fakes::log.empty());
}

//----------------------------------------------------------------------------
// Opponents and hiding

TEST_F(CombatCreatureTest, NearestOpponentTiesGoEitherWayByHalves)
{
    // Both stand two steps from the member, so they tie by movement distance. The one at (7, 7)
    // needs 2 + 2 = 4 steps and must not be picked until straight distance is used.
    Creature* north = add(37, Coords(5, 3));
    Creature* east = add(37, Coords(7, 5));
    add(37, Coords(7, 7));   // two steps diagonally: near by straight distance only
    std::map<Creature*, int> picked;
    for (uint32_t s = 0; s < 200; ++s) {
        seed(s);
        int d = -1;
        // The last argument chooses the measure: false counts steps, true uses straight distance.
        // The distance argument may be null, as the second loop shows.
        Creature* k = hero->nearestOpponent(field.get(), &d, false);
        EXPECT_EQ(2, d);
        ++picked[k];
    }
    EXPECT_EQ(2u, picked.size());
    EXPECT_GT(picked[north], 60);
    EXPECT_GT(picked[east], 60);

    // By straight distance the diagonal one ties as well.
    std::set<Creature*> ranged;
    for (uint32_t s = 0; s < 200; ++s) {
        seed(s);
        ranged.insert(hero->nearestOpponent(field.get(), nullptr, true));
    }
    // With three in the tie each must be picked at least once; how evenly the picks are shared is
    // not checked.
    EXPECT_EQ(3u, ranged.size());

    // Creatures fight the members, not each other, unless jinxed.
    int d = 0;
    EXPECT_EQ(hero, north->nearestOpponent(field.get(), &d, false));
    EXPECT_EQ(2, d);
    field->removeObject(hero, false);
    // A marker value, to show that the distance is written only when an opponent is found. Callers
    // must check the returned pointer before they trust the distance.
    d = 77;
    EXPECT_EQ(nullptr, north->nearestOpponent(field.get(), &d, false));
    EXPECT_EQ(77, d);       // untouched without an opponent
    // Under this aura creatures count as each other's opponents, so the search has to leave out
    // the one that is asking, which would otherwise be nearest at distance 0.
    c->aura.type = Aura::JINX;
    Creature* k = north->nearestOpponent(field.get(), &d, false);
    EXPECT_TRUE(k && k != north);
}

TEST_F(CombatCreatureTest, ACamouflagedCreatureShowsWithinFourSquares)
{
    Creature tmpl(creature(37));
    tmpl.attributes |= CA_CAMOUFLAGED;
    Creature* hider = field->addCreature(&tmpl, Coords(5, 0));     // 5 steps away
    EXPECT_FALSE(hider->visible);
    EXPECT_FALSE(hider->hideOrShow(field.get()));
    hider->act(nullptr);
    EXPECT_EQ(Coords(5, 0), hider->coords);     // stayed hidden, turn over
    EXPECT_FALSE(hider->visible);

    hider->coords = Coords(5, 1);               // 4 steps
    EXPECT_TRUE(hider->hideOrShow(field.get()));
    // Hidden again by hand, so that act() itself has to reveal the creature and then go on to move
    // in the same turn, instead of ending the turn as it did at five steps.
    hider->visible = false;
    hider->act(nullptr);
    EXPECT_TRUE(hider->visible);
    EXPECT_EQ(Coords(5, 2), hider->coords);     // and closes in at once
    EXPECT_TRUE(Fakes::logged("redraw 5,1"));

    // Alone it keeps what it was.
    field->removeObject(hero, false);
    // With no opponent there is no distance to judge by, so the creature stays visible as it was
    // after the last turn.
    EXPECT_TRUE(hider->hideOrShow(field.get()));
}

//----------------------------------------------------------------------------
// A combat turn

TEST_F(CombatCreatureTest, AMeleeBlowFlashesAndStealsFromAStandingMember)
{
    struct Case { uint32_t id; bool hits; int goldTaken, foodTaken; const char* flash; } cases[] = {
        {37, true, 0, 0, "flash hit_flash 5,5 x4"},
        {37, false, 0, 0, "flash miss_flash 5,5 x1"},
        {31, true, 0, 2500, "flash hit_flash 5,5 x4"},     // steals food
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.id);
        Creature* k = add(t.id, Coords(5, 4));
        // Full hit points of 200 keep the attacker well above the limit of 24 at which it would
        // flee instead of striking.
        k->hp = 200;
        k->basehp = 200;
        Fakes::clear();
        Fakes::combatMap = field.get();
        Fakes::hits = t.hits;
        save.food = 30000;
        int hp = hero->getHp();
        seed(11);
        k->act(nullptr);
        EXPECT_TRUE(Fakes::logged(t.flash));
        // The attack sound must come first, before the result is known; sound 7 follows only when
        // the blow lands.
        EXPECT_EQ("sound 8", Fakes::log.front());
        EXPECT_EQ(t.hits, Fakes::logged("sound 7"));
        EXPECT_EQ(30000 - t.foodTaken, int(save.food));
        // Only a miss is checked for hit points, because a blow that lands can still do 0 damage,
        // and a hit that left them unchanged would not be wrong.
        if (!t.hits) {
            EXPECT_EQ(hp, hero->getHp());
        }
        field->removeObject(k);
    }
    // A thief takes gold one blow in four.
    int robbed = 0;
    // Fakes::hits is still true from the last case above, so these blows land. About 20 thefts in
    // 80 turns are expected, and the bounds leave room on both sides.
    for (uint32_t s = 0; s < 80; ++s) {
        Creature* goblin = add(38, Coords(5, 4));
        goblin->hp = goblin->basehp = 200;
        save.gold = 500;
        // Refilled each turn, since blows of up to 39 at base 200 would add up over 80 turns and
        // the member must stay standing to be robbed.
        hero->record->hp = 300;
        seed(s);
        goblin->act(nullptr);
        robbed += save.gold < 500;
        field->removeObject(goblin);
    }
    EXPECT_GT(robbed, 8);
    EXPECT_LT(robbed, 40);
}

TEST_F(CombatCreatureTest, AFleeingCreatureLeavesTheFieldAndAGoodOneGivesKarma)
{
    for (bool good : {false, true}) {
        Creature tmpl(creature(37));
        if (good)
            tmpl.attributes |= CA_GOOD;
        // In the corner both ways away from the member lead off the field.
        hero->coords = Coords(1, 1);
        Creature* k = field->addCreature(&tmpl, Coords(0, 0));
        k->hp = 10;     // fleeing
        Fakes::clear();
        Fakes::combatMap = field.get();
        // Both virtues start at 50 so that a gain of one shows, and so that a creature that is not
        // good can be seen to leave them alone.
        save.karma[VIRT_COMPASSION] = save.karma[VIRT_JUSTICE] = 50;
        k->act(nullptr);
        EXPECT_EQ("\n\x18Orc Flees!\x19\n", Fakes::messages);
        EXPECT_EQ(1, field->getNumberOfCreatures());     // the member
        EXPECT_EQ(good ? 51 : 50, save.karma[VIRT_COMPASSION]);
        EXPECT_EQ(good ? 51 : 50, save.karma[VIRT_JUSTICE]);
        // The creature leaves the map instead of moving to another square, so no square is
        // redrawn.
        EXPECT_EQ(0, Fakes::count("redraw"));
    }
}

TEST_F(CombatCreatureTest, SleepersMostlySleepAndNegatorsSetTheAura)
{
    Creature* orc = add(37, Coords(5, 3));
    orc->putToSleep();
    EXPECT_FALSE(orc->animated);
    int woke = 0;
    for (uint32_t s = 0; s < 160; ++s) {
        seed(s);
        // Sleep and position are both set anew each round, because an orc that woke may have
        // walked off and would start the next turn awake and elsewhere.
        orc->putToSleep();
        orc->coords = Coords(5, 3);
        orc->act(nullptr);
        woke += !orc->isAsleep();
    }
    EXPECT_GT(woke, 8);
    EXPECT_LT(woke, 40);

    Creature negator(creature(37));
    negator.attributes |= CA_NEGATES;
    Creature* k = field->addCreature(&negator, Coords(1, 1));
    k->act(nullptr);
    EXPECT_EQ(Aura::NEGATE, c->aura.type);
    // The aura lasts only 2 and is set by the creature's own turn, although it stands far from the
    // member.
    EXPECT_EQ(2, c->aura.duration);
}

TEST_F(CombatCreatureTest, ACasterPutsGoodMembersToSleep)
{
    PartyMember* other = c->party->member(1);
    field->addObject(other, Coords(6, 6));
    bool cast = false;
    // A caster does not cast on each turn, so seeds are tried until one does. Stopping there keeps
    // that turn's messages for the check below, as each round begins by clearing them.
    for (uint32_t s = 0; s < 60 && !cast; ++s) {
        seed(s);
        hero->wakeUp();
        other->wakeUp();
        Fakes::clear();
        Fakes::combatMap = field.get();
        Creature* reaper = add(33, Coords(1, 1));
        reaper->hp = reaper->basehp;
        reaper->act(nullptr);
        cast = Fakes::logged("spell s -1 25");
        field->removeObject(reaper);
    }
    ASSERT_TRUE(cast);
    EXPECT_EQ("\nSleep!\n", Fakes::messages.substr(0, 8));
    // A poisoned member is not "good" and stays awake.
    int slept = 0;
    for (uint32_t s = 0; s < 100; ++s) {
        hero->wakeUp();
        hero->setStatus(STAT_GOOD);
        other->wakeUp();
        other->setStatus(STAT_POISONED);
        Creature reaper(creature(33));
        reaper.coords = Coords(1, 1);
        // Assigned rather than ORed, so that sleep is the only special ability left and no other
        // action can put members to sleep or take its place. This caster is a local object that is
        // not on the map; act() needs only its coordinates.
        reaper.attributes = CA_CASTS_SLEEP;
        seed(s);
        reaper.act(nullptr);
        slept += hero->isAsleep();
        EXPECT_FALSE(other->isAsleep());
    }
    EXPECT_GT(slept, 3);
    field->removeObject(other, false);
}

TEST_F(CombatCreatureTest, RangedAttackersShootAlongTheDirectionToTheTarget)
{
    Creature lich(creature(44));
    EXPECT_TRUE(lich.attributes & CA_RANDOM_RANGED);
    // Straight south of the member and four squares away, so he is out of reach of a blow and the
    // shot must go north. The position is not reset between turns, which is why only shots logged
    // as going north are counted.
    lich.coords = Coords(5, 9);
    lich.hp = lich.basehp;
    std::set<std::string> fields;
    int shots = 0;
    for (uint32_t s = 0; s < 100; ++s) {
        seed(s);
        Fakes::clear();
        Fakes::combatMap = field.get();
        lich.act(nullptr);
        if (Fakes::logged("ranged 4")) {    // north
            ++shots;
            // The missile is drawn anew for each shot, and hit and miss must share the same tile.
            // Exactly four kinds have to appear over all the shots.
            fields.insert(config->symbolName(lich.rangedHitTile));
            EXPECT_EQ(lich.rangedHitTile, lich.rangedMissTile);
        }
    }
    EXPECT_GT(shots, 10);
    EXPECT_EQ(4u, fields.size());
}

TEST_F(CombatCreatureTest, ATeleporterLandsOnASquareItMayWalk)
{
    // Mountains everywhere but one grass square make the landing place known in advance: a jump
    // can end only at (8, 2).
    auto walls = makeMap<CombatMap>(MAPTYPE_COMBAT, 11, 11, "mountains");
    walls->setTileAt(Coords(8, 2), tile("grass"));
    walls->addObject(hero, Coords(5, 5));
    Fakes::combatMap = walls.get();
    Creature blinker(creature(37));
    blinker.movementFlags |= MF_TELEPORTS;
    Creature* k = walls->addCreature(&blinker, Coords(1, 1));
    k->hp = k->basehp;
    bool jumped = false;
    for (uint32_t s = 0; s < 60 && !jumped; ++s) {
        seed(s);
        k->coords = Coords(1, 1);
        k->act(nullptr);
        jumped = k->coords == Coords(8, 2);
    }
    EXPECT_TRUE(jumped);
    // A jump records where it started, just as a step does.
    EXPECT_EQ(Coords(1, 1), k->prevCoords);
    // With nowhere to land it stays put rather than search for ever.
    walls->setTileAt(Coords(8, 2), tile("mountains"));
    for (uint32_t s = 0; s < 20; ++s) {
        seed(s);
        k->coords = Coords(1, 1);
        k->act(nullptr);
        EXPECT_NE(Coords(8, 2), k->coords);
    }
    // The map is local and goes away at the end of the test, so the member, who belongs to the
    // party, is taken off first.
    walls->removeObject(hero, false);
}

//----------------------------------------------------------------------------
// The outer maps

class OuterCreatureTest : public RulesTest {
protected:
    // Open deep water with the party at (10, 10). The label set up below is where a whirlpool
    // sends the ship, looked up by name.
    std::unique_ptr<Map> sea;

    void SetUp() override
    {
        RulesTest::SetUp();
        fillSave({character("Bram", CLASS_BARD, 300, 300)});
        sea = makeMap(MAPTYPE_WORLD, 32, 32, "deep_water", 1, 0);
        sea->labels[config->intern("lockelake")] = Coords(20, 21);
        startGame(sea.get(), Coords(10, 10));
    }
    void board(const char* transport)
    {
        // Changes only what the party travels in; no ship or balloon object is placed on the map.
        c->party->setTransport(MapTile(tile(transport)));
    }
};

TEST_F(OuterCreatureTest, AWhirlpoolCarriesTheShipToTheLakeAndSwallowsWhatFloats)
{
    board("ship");
    // Set to east first, so that facing west afterwards proves that the whirlpool changed the
    // heading.
    c->party->setDirection(DIR_EAST);
    Creature* pool = sea->addCreature(creature(CREATURE_WHIRLPOOL), Coords(10, 10));
    EXPECT_TRUE(pool->specialEffect());
    EXPECT_EQ((std::vector<std::string>{"sound 26", "damageShip -1 10"}), Fakes::log);
    EXPECT_EQ(Coords(20, 21), c->location->coords);
    EXPECT_EQ(DIR_WEST, c->party->getDirection());
    // The whirlpool itself is moved away to the map's corner, so it is no longer on the square
    // where it caught the ship.
    EXPECT_EQ(Coords(0, 0, 0), pool->coords);
    EXPECT_EQ(Coords(10, 10), pool->prevCoords);

    // Elsewhere: ships and swimmers go, fliers and walkers stay.
    board("avatar");
    // The party is now at the lake, so only objects sharing the whirlpool's square are concerned
    // from here on.
    pool->coords = Coords(3, 3);
    Object* ship = sea->addObject(MapTile(tile("ship")), MapTile(), Coords(3, 3));
    c->lastShip = ship;
    sea->addCreature(creature(19), Coords(3, 3));   // swims
    Creature* bat = sea->addCreature(creature(26), Coords(3, 3));
    Creature* villager = sea->addCreature(creature(8), Coords(3, 3));
    Fakes::clear();
    EXPECT_TRUE(pool->specialEffect());
    EXPECT_EQ((std::vector<std::string>{"sound 26"}), Fakes::log);
    // The swallowed ship was the one remembered here, and the pointer must be dropped with it or
    // it would refer to an object that is gone.
    EXPECT_EQ(nullptr, c->lastShip);
    // The whirlpool, the bat and the villager remain. Two things were swallowed, yet the log holds
    // a single sound.
    EXPECT_EQ(3u, sea->objects.size());
    EXPECT_TRUE(sea->objectPresent(bat) && sea->objectPresent(villager));
    Fakes::clear();
    EXPECT_FALSE(pool->specialEffect());    // nothing left to swallow
    EXPECT_TRUE(Fakes::log.empty());
}

TEST_F(OuterCreatureTest, ATwisterBattersShipsUntilTheySinkAndPartiesOnFoot)
{
    Creature* twister = sea->addCreature(creature(CREATURE_TWISTER), Coords(10, 10));
    board("ship");
    EXPECT_TRUE(twister->specialEffect());
    // A ship that stays afloat is hit four times in one visit. Once it sinks, as in the next part,
    // the remaining hits must not follow.
    EXPECT_EQ(4, Fakes::count("damageShip -1 10"));
    Fakes::clear();
    Fakes::shipSinks = true;
    EXPECT_TRUE(twister->specialEffect());
    EXPECT_EQ(1, Fakes::count("damageShip"));
    board("avatar");
    Fakes::clear();
    EXPECT_TRUE(twister->specialEffect());
    EXPECT_EQ((std::vector<std::string>{"sound 27", "damageParty 0 75"}), Fakes::log);
    // A balloon rides over it: the twister only sweeps its own square.
    board("balloon");
    Fakes::clear();
    EXPECT_FALSE(twister->specialEffect());
    EXPECT_TRUE(Fakes::log.empty());
    Creature* villager = sea->addCreature(creature(8), Coords(10, 10));
    (void)villager;
    EXPECT_TRUE(twister->specialEffect());
    // Only the twister is left: the villager on its square was swept away while the party in its
    // balloon came to no harm.
    EXPECT_EQ(1u, sea->objects.size());
}

TEST_F(OuterCreatureTest, APirateFiresBroadsidesAtAPartyInLine)
{
    Creature* pirate = sea->addCreature(creature(CREATURE_PIRATE_SHIP), Coords(10, 13));
    pirate->setDirection(DIR_WEST);
    // West-facing: north and south are its broadsides.
    Fakes::stopAt = Coords(10, 11);
    EXPECT_TRUE(pirate->specialAction());
    EXPECT_EQ((std::vector<std::string>{"sound 21", "fire 10,12", "fire 10,11"}), Fakes::log);
    pirate->setDirection(DIR_NORTH);
    Fakes::clear();
    EXPECT_FALSE(pirate->specialAction());      // its bow faces the party
    // Turned east so that its side faces the party again; the two refusals that follow are then
    // due to range and line alone, not heading.
    pirate->setDirection(DIR_EAST);
    pirate->coords = Coords(10, 14);            // four squares: out of range
    EXPECT_FALSE(pirate->specialAction());
    pirate->coords = Coords(12, 12);            // not in line
    EXPECT_FALSE(pirate->specialAction());
    EXPECT_TRUE(Fakes::log.empty());
}

TEST_F(OuterCreatureTest, BreathersBreatheHalfTheTimeAndStillMove)
{
    int breathed = 0;
    for (uint32_t s = 0; s < 60; ++s) {
        seed(s);
        Fakes::clear();
        Creature* dragon = sea->addCreature(creature(21), Coords(13, 10));
        // The result is false whether or not it breathed, which tells the caller that the turn is
        // not used up and the creature may still move.
        EXPECT_FALSE(dragon->specialAction());
        if (Fakes::logged("sound 8")) {
            ++breathed;
            // Breath starts on the square next to the dragon on the side of the party: from (13,
            // 10) towards (10, 10) that is (12, 10).
            EXPECT_TRUE(Fakes::logged("breath 12,10"));
        }
        sea->removeObject(dragon);
    }
    EXPECT_GT(breathed, 15);
    EXPECT_LT(breathed, 45);
    // Not in towns.
    c->location->context = CTX_CITY;
    for (uint32_t s = 0; s < 20; ++s) {
        seed(s);
        Creature* dragon = sea->addCreature(creature(21), Coords(13, 10));
        Fakes::clear();
        dragon->specialAction();
        EXPECT_FALSE(Fakes::logged("sound 8"));
        sea->removeObject(dragon);
    }
    // Others rest one turn after a word with the party.
    Creature* villager = sea->addCreature(creature(8), Coords(1, 1));
    villager->movement = MOVEMENT_PAUSED;
    // The pause costs exactly one turn: the first call reports the turn as used and switches to
    // following, and the second has nothing to do.
    EXPECT_TRUE(villager->specialAction());
    EXPECT_EQ(MOVEMENT_FOLLOW, villager->movement);
    EXPECT_FALSE(villager->specialAction());
}

//----------------------------------------------------------------------------
// Picks

TEST_F(CreatureTest, RandomDungeonCreaturesDeepenWithTheLevelAndSkip32)
{
    // In these cases the range starts at 25 plus the level: 28 for level 3 and 31 for level 6.
    // Level 3 ends before 32, while levels 4 and 6 reach past it and must show the gap. Whole sets
    // are compared, so an extra creature fails as surely as one that does not turn up.
    std::map<int, std::set<int>> expected = {
        {0, {25, 26, 27}}, {3, {28, 29, 30}}, {4, {29, 30, 31, 33}}, {6, {31, 33, 34, 35}}};
    for (const auto& level : expected) {
        std::set<int> seen;
        for (uint32_t s = 0; s < 200; ++s) {
            seed(s);
            const Creature* k = Creature::randomForDungeon(level.first);
            ASSERT_TRUE(k);
            seen.insert(k->id);
        }
        EXPECT_EQ(level.second, seen) << "level " << level.first;
    }
}

TEST_F(CreatureTest, RandomCreaturesByTheTileAndTheEra)
{
    SaveGame s{};
    c = new Context();
    c->saveGame = &s;
    // The limit itself still belongs to the earlier era: 30000 moves give at most 44, and one move
    // more opens the range up to 52. On grass the lower end stays at 37 throughout.
    struct Case { const char* tile; uint32_t moves; int lowest, highest; } cases[] = {
        {"deep_water", 0, 18, 24}, {"shallows", 0, 19, 23},
        {"grass", 20000, 37, 40},  {"grass", 30000, 37, 44}, {"grass", 30001, 37, 52}};
    for (const Case& t : cases) {
        s.moves = t.moves;
        std::set<int> seen;
        for (uint32_t n = 0; n < 3000; ++n) {
            seed(n);
            const Creature* k = Creature::randomForTile(tileType(t.tile));
            ASSERT_TRUE(k) << t.tile;
            seen.insert(k->id);
        }
        EXPECT_EQ(t.lowest, *seen.begin()) << t.tile << " " << t.moves;
        EXPECT_EQ(t.highest, *seen.rbegin()) << t.tile << " " << t.moves;
    }
    // Some terrain has no creatures at all, so callers must be ready for null, as they must when
    // the tile type itself is null.
    EXPECT_EQ(nullptr, Creature::randomForTile(tileType("mountains")));
    EXPECT_EQ(nullptr, Creature::randomForTile(nullptr));
}

TEST_F(CreatureTest, AmbushersAndNamesAreFoundAmongTheTemplates)
{
    std::set<int> ambushers;
    for (uint32_t s = 0; s < 50; ++s) {
        seed(s);
        ambushers.insert(Creature::randomAmbushing()->id);
    }
    EXPECT_EQ((std::set<int>{25, 39}), ambushers);
    ASSERT_TRUE(Creature::getByName("sEA dRAGON"));
    // Names match without regard to case. This and the tile lookup return the shared template, as
    // the pointer comparison below shows, not a new creature.
    EXPECT_EQ(21, Creature::getByName("sEA dRAGON")->id);
    EXPECT_EQ(nullptr, Creature::getByName("Nobody"));
    EXPECT_EQ(nullptr, Creature::getByName(nullptr));
    EXPECT_EQ(creature(37), Creature::getByTile(MapTile(tile("orc"))));
    EXPECT_EQ(nullptr, Creature::getByTile(MapTile(tile("grass"))));
}

TEST_F(CreatureTest, StatusLettersAndWhatCanBeAttacked)
{
    Creature k(creature(37));
    EXPECT_EQ(STAT_GOOD, k.getStatus());
    k.addStatus(STAT_POISONED);
    EXPECT_EQ(STAT_POISONED, k.getStatus());
    k.addStatus(STAT_SLEEPING);
    // Several conditions can hold at once, and the letter returned is the gravest: sleeping hides
    // poisoned, and dead hides both.
    EXPECT_EQ(STAT_SLEEPING, k.getStatus());
    k.addStatus('X');
    k.addStatus(STAT_DEAD);
    EXPECT_EQ(STAT_DEAD, k.getStatus());
    k.putToSleep();                 // the dead do not fall asleep
    // Setting a status replaces all the others, unlike addStatus(). The field then holds the
    // poison flag alone, so neither death nor sleep lingers, and removing it leaves 0, which reads
    // as good.
    k.setStatus(STAT_POISONED);
    EXPECT_EQ(STATUS_POISONED, k.status);
    k.removeStatus(STAT_POISONED);
    EXPECT_EQ(0, k.status);
    EXPECT_TRUE(k.isAttackable());
    k.attributes |= CA_UNATTACKABLE;
    EXPECT_FALSE(k.isAttackable());
    // Built without a template and not moving. A standing horse cannot be attacked, but the same
    // horse can once it wanders.
    Creature horse;
    horse.tile = MapTile(tile("horse"));
    EXPECT_FALSE(horse.isAttackable());
    horse.movement = MOVEMENT_WANDER;
    EXPECT_TRUE(horse.isAttackable());
}

} // namespace

// Spells and mixing: the error messages and the checks before a cast, what
// a cast costs, the reagents of each spell, the ingredients' bookkeeping,
// a mixing picked from the reagent menu, and the spells' effects: the
// fixed damage of the projectiles, Blink's leap, the fields and their
// dispelling, the dungeon's ladders, the spells on every creature of a
// fight, and the simple ones.

#include "tests/game/combat_fixture.h"

#include "game/creature.h"
#include "game/direction.h"
#include "shell/menu.h"

#include <set>

namespace {

int spellIndex(char letter)
{
    return letter - 'a';
}

class SpellTest : public FieldTest {
protected:
    // A caster with magic points to spare (a mage of the highest
    // intelligence holds 99).
    static SaveGamePlayerRecord mage(const char* name)
    {
        SaveGamePlayerRecord r = hero(name);
        r.profession = CLASS_MAGE;
        r.intel = 50;
        r.mp = 99;
        return r;
    }

    // The game on a world map of grass of our own, the party on foot at
    // `at`, with one mixture of every spell and magic points enough.
    std::unique_ptr<Map> world;

    void onTheWorld(const Coords& at)
    {
        fillSave({mage("Ardent"), hero("Bryn")});
        for (uint16_t& m : save.mixtures)
            m = 1;
        world = testmodule_map<Map>(tiles(), MAPTYPE_WORLD, 256, 256, tile("grass"), 1, 0);
        startGame(world.get(), at);
    }
    // In a fight on the open field, with the mixtures and magic points.
    void inAFight()
    {
        begin({mage("Ardent"), hero("Bryn")});
        for (uint16_t& m : save.mixtures)
            m = 1;
        hold();
    }
    // Ardent casts, with magic points enough (unless the test says).
    bool cast(char letter, int parameter, int* error = nullptr, bool fullMp = true)
    {
        if (fullMp)
            save.players[0].mp = 99;
        int e = 0;
        bool ok = spellCast(spellIndex(letter), 0, parameter, &e, false);
        if (error)
            *error = e;
        return ok;
    }
};

//----------------------------------------------------------------------------
// Errors and costs

TEST_F(SpellTest, ErrorMessagesTellAWrongPlaceByTheSpellsPlaces)
{
    struct Case { char spell; int error; const char* message; } cases[] = {
        {'a', CASTERR_NOERROR, nullptr},
        {'a', CASTERR_NOMIX, "None Mixed!\n"},
        {'a', CASTERR_MPTOOLOW, "Not Enough MP!\n"},
        {'a', CASTERR_FAILED, "Failed!\n"},
        {'a', CASTERR_WRONGCONTEXT, "Not here!\n"},         // anywhere
        {'f', CASTERR_WRONGCONTEXT, "Combat only!\nFailed!\n"},
        {'l', CASTERR_WRONGCONTEXT, "Dungeon only!\nFailed!\n"},
        {'g', CASTERR_WRONGCONTEXT, "Outdoors only!\nFailed!\n"},
        {'e', CASTERR_WRONGCONTEXT, "Not here!\n"},         // combat or dungeon
        {'r', CASTERR_WRONGCONTEXT, "Not here!\n"},         // anywhere but combat
        {'f', CASTERR_COMBATONLY, "Combat only!\nFailed!\n"},
        {'a', CASTERR_DUNGEONONLY, "Dungeon only!\nFailed!\n"},
        {'a', CASTERR_WORLDONLY, "Outdoors only!\nFailed!\n"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(1, t.spell) + " " + std::to_string(t.error));
        const char* got = spellGetErrorMessage(spellIndex(t.spell), t.error);
        if (t.message)
            EXPECT_STREQ(t.message, got);
        else
            EXPECT_EQ(nullptr, got);
    }
}

TEST_F(SpellTest, TheChecksComeInTheirOrderAndEveryCastUsesAMixture)
{
    onTheWorld(Coords(100, 100));
    struct Case {
        const char* where;      // "world", "town", "dungeon"
        int transport;
        int mp;
        int mixtures;
        char spell;
        int error;
    } cases[] = {
        {"world", TRANSPORT_FOOT, 99, 0, 'f', CASTERR_NOMIX},       // no mixture comes first
        {"world", TRANSPORT_FOOT, 99, 1, 'f', CASTERR_WRONGCONTEXT},
        {"world", TRANSPORT_SHIP, 0, 1, 'b', CASTERR_FAILED},       // no Blink from a ship
        {"world", TRANSPORT_FOOT, 14, 1, 'b', CASTERR_MPTOOLOW},
        {"world", TRANSPORT_HORSE, 15, 1, 'b', CASTERR_NOERROR},
        {"town", TRANSPORT_FOOT, 99, 1, 'g', CASTERR_WRONGCONTEXT},
        {"town", TRANSPORT_FOOT, 99, 1, 'l', CASTERR_WRONGCONTEXT},
        {"world", TRANSPORT_FOOT, 99, 1, 'e', CASTERR_WRONGCONTEXT},
        {"dungeon", TRANSPORT_FOOT, 99, 1, 'l', CASTERR_NOERROR},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(t.where) + " " + t.spell);
        c->location->context = !strcmp(t.where, "world")  ? CTX_WORLD
                               : !strcmp(t.where, "town") ? CTX_CITY
                                                          : CTX_DUNGEON;
        c->transportContext = t.transport;
        save.players[0].mp = uint16_t(t.mp);
        save.mixtures[spellIndex(t.spell)] = uint16_t(t.mixtures);
        EXPECT_EQ(t.error, spellCheckPrerequisites(spellIndex(t.spell), 0));
    }

    // A cast without a mixture: error 1 and no sound; any other failure
    // sounds; the mixture goes either way, never below 0.
    c->location->context = CTX_WORLD;
    c->transportContext = TRANSPORT_FOOT;
    save.players[0].mp = 99;
    save.mixtures[spellIndex('f')] = 0;
    int error = -1;
    Fakes::log.clear();
    EXPECT_FALSE(cast('f', DIR_NORTH, &error, false));
    EXPECT_EQ(CASTERR_NOMIX, error);
    EXPECT_EQ(0, save.mixtures[spellIndex('f')]);
    EXPECT_FALSE(Fakes::logged("sound 14"));
    save.mixtures[spellIndex('f')] = 2;
    EXPECT_FALSE(cast('f', DIR_NORTH, &error, false));
    EXPECT_EQ(CASTERR_WRONGCONTEXT, error);
    EXPECT_EQ(1, save.mixtures[spellIndex('f')]);
    EXPECT_TRUE(Fakes::logged("sound 14"));
    EXPECT_EQ(99, save.players[0].mp);
}

TEST_F(SpellTest, UnderANegateAuraACastCostsOnlyItsMixture)
{
    onTheWorld(Coords(100, 100));
    c->aura.set(Aura::NEGATE, 5);
    save.mixtures[spellIndex('p')] = 3;
    int error = 0;
    Fakes::log.clear();
    EXPECT_FALSE(cast('p', 0, &error, false));
    EXPECT_EQ(CASTERR_FAILED, error);
    EXPECT_STREQ("Failed!\n", spellGetErrorMessage(spellIndex('p'), error));
    EXPECT_EQ(2, save.mixtures[spellIndex('p')]);
    EXPECT_EQ(99, save.players[0].mp);
    EXPECT_TRUE(Fakes::logged("sound 14"));
    EXPECT_EQ(Aura::NEGATE, c->aura.type);

    // Without the aura the same cast pays its magic points and acts.
    c->aura.set(Aura::NONE, 0);
    EXPECT_TRUE(cast('p', 0, &error, false));
    EXPECT_EQ(CASTERR_NOERROR, error);
    EXPECT_EQ(99 - 15, save.players[0].mp);
    EXPECT_EQ(Aura::PROTECTION, c->aura.type);
    EXPECT_EQ(10, c->aura.duration);

    // A spell whose effect fails still costs both.
    save.players[0].mp = 99;
    EXPECT_FALSE(cast('a', 1, &error, false));  // Bryn is awake
    EXPECT_EQ(CASTERR_FAILED, error);
    EXPECT_EQ(99 - 5, save.players[0].mp);
    EXPECT_EQ(0, save.mixtures[spellIndex('a')]);
}

//----------------------------------------------------------------------------
// Mixing

TEST_F(SpellTest, EachSpellMixesFromExactlyItsReagents)
{
    onTheWorld(Coords(100, 100));
    const uint32_t masks[SPELL_COUNT] = {0x06, 0x18, 0x06, 0x25, 0x29, 0x21, 0xA1, 0x0A, 0xA0,
                                         0xE0, 0x60, 0x01, 0x21, 0x85, 0x11, 0x07, 0x13, 0x9F,
                                         0x0A, 0x91, 0x05, 0xC0, 0x11, 0x19, 0x18, 0x18};
    for (int spell = 0; spell < SPELL_COUNT; ++spell) {
        SCOPED_TRACE(spellGetName(spell));
        EXPECT_EQ(masks[spell], getSpell(spell)->components);
        for (int extra : {-1, 0, 7}) {
            for (uint16_t& r : save.reagents)
                r = 5;
            save.mixtures[spell] = 4;
            Ingredients mix;
            for (int r = 0; r < REAG_MAX; ++r) {
                if (masks[spell] & (1u << r)) {
                    ASSERT_TRUE(mix.addReagent(r));
                }
            }
            bool exact = extra < 0 || (masks[spell] & (1u << extra));
            if (!exact) {
                ASSERT_TRUE(mix.addReagent(extra));
            }
            EXPECT_EQ(exact, spellMix(spell, &mix));
            EXPECT_EQ(exact ? 5 : 4, save.mixtures[spell]);
            // The reagents are gone whether it mixed or fizzled.
            for (int r = 0; r < REAG_MAX; ++r)
                EXPECT_EQ(mix.getReagent(r) ? 4 : 5, save.reagents[r]) << r;
        }
    }
}

TEST_F(SpellTest, IngredientsTakeAndGiveBackTheirReagents)
{
    onTheWorld(Coords(100, 100));
    for (uint16_t& r : save.reagents)
        r = 0;
    save.reagents[REAG_GINSENG] = 3;
    save.reagents[REAG_GARLIC] = 1;
    Ingredients mix;
    EXPECT_TRUE(mix.checkMultiple(1));
    EXPECT_FALSE(mix.addReagent(REAG_ASH));         // none held
    EXPECT_FALSE(mix.removeReagent(REAG_GINSENG));  // none taken
    EXPECT_TRUE(mix.addReagent(REAG_GINSENG));
    EXPECT_TRUE(mix.addReagent(REAG_GARLIC));
    EXPECT_FALSE(mix.addReagent(REAG_GARLIC));
    EXPECT_EQ(2, save.reagents[REAG_GINSENG]);
    EXPECT_EQ(0, save.reagents[REAG_GARLIC]);
    EXPECT_TRUE(mix.checkMultiple(1));
    EXPECT_FALSE(mix.checkMultiple(2));             // no garlic left for a second
    save.reagents[REAG_GARLIC] = 2;
    EXPECT_TRUE(mix.checkMultiple(3));
    EXPECT_FALSE(mix.checkMultiple(4));
    mix.multiply(3);
    EXPECT_EQ(3, mix.getReagent(REAG_GINSENG));
    EXPECT_EQ(3, mix.getReagent(REAG_GARLIC));
    EXPECT_EQ(0, save.reagents[REAG_GINSENG]);
    EXPECT_EQ(0, save.reagents[REAG_GARLIC]);
    EXPECT_TRUE(mix.removeReagent(REAG_GARLIC));
    EXPECT_EQ(1, save.reagents[REAG_GARLIC]);
    mix.revert();
    EXPECT_EQ(3, save.reagents[REAG_GINSENG]);
    EXPECT_EQ(3, save.reagents[REAG_GARLIC]);
    EXPECT_EQ(0, mix.getReagent(REAG_GINSENG));
    // Giving back is not clamped: the record may pass 99 for a moment.
    save.reagents[REAG_ASH] = 99;
    Ingredients more;
    ASSERT_TRUE(more.addReagent(REAG_ASH));
    save.reagents[REAG_ASH] = 99;
    more.revert();
    EXPECT_EQ(100, save.reagents[REAG_ASH]);
}

TEST_F(SpellTest, AMixingPickedFromTheReagentMenuMakesOneMore)
{
    onTheWorld(Coords(100, 100));
    for (uint16_t& r : save.reagents)
        r = 2;
    save.mixtures[spellIndex('a')] = 6;
    c->stats->resetReagentsMenu();
    // Ginseng (b) and garlic (c) for Awaken, then Enter.
    keys("b\nc\nEnter\n");
    hold();
    Ingredients mix;
    ReagentsMenuController menu(c->stats->reagentMenu, &mix, &c->stats->mainArea);
    handler->pushController(&menu);
    menu.waitFor();
    EXPECT_EQ(1, mix.getReagent(REAG_GINSENG));
    EXPECT_EQ(1, mix.getReagent(REAG_GARLIC));
    EXPECT_EQ(0, mix.getReagent(REAG_ASH));
    EXPECT_TRUE(spellMix(spellIndex('a'), &mix));
    EXPECT_EQ(7, save.mixtures[spellIndex('a')]);
    EXPECT_EQ(1, save.reagents[REAG_GINSENG]);
}

//----------------------------------------------------------------------------
// Projectiles

TEST_F(SpellTest, ProjectilesDealTheirFixedDamage)
{
    inAFight();
    PartyMember* m = member(0);
    m->coords = Coords(5, 8, 0);
    Creature* k = foe();
    k->coords = Coords(5, 3, 0);
    struct Case { char spell; int lo, hi; const char* tile; } cases[] = {
        {'m', 16, 16, "miss_flash"}, {'k', 232, 232, "whirlpool"},
        {'f', 24, 128, "hit_flash"}, {'i', 32, 224, "magic_flash"}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.spell);
        std::set<int> seen;
        for (uint32_t s = 0; s < 300; ++s) {
            seed(s);
            save.mixtures[spellIndex(t.spell)] = 1;
            fight->focus = 0;
            k->setHp(30000);
            Fakes::log.clear();
            ASSERT_TRUE(cast(t.spell, DIR_NORTH));
            int damage = 30000 - k->getHp();
            EXPECT_GE(damage, t.lo);
            EXPECT_LE(damage, t.hi);
            seen.insert(damage);
        }
        if (t.lo < t.hi) {
            EXPECT_LT(*seen.begin(), t.lo + 10);
            EXPECT_GT(*seen.rbegin(), t.hi - 10);
        }
        // The projectile flies over the empty squares and flashes on the
        // creature: over (5,7) to (5,4), then at (5,3).
        EXPECT_TRUE(Fakes::logged(std::string("flash ") + t.tile + " 5,4 x2"));
        EXPECT_TRUE(Fakes::logged(std::string("flash ") + t.tile + " 5,3 x3"));
        EXPECT_FALSE(Fakes::logged(std::string("flash ") + t.tile + " 5,2 x2"));
    }
    // Nobody in the way: the flight goes to the field's edge.
    k->coords = Coords(9, 9, 0);
    Fakes::log.clear();
    spellMagicAttack("miss_flash", DIR_NORTH, 64, 16);
    EXPECT_TRUE(Fakes::logged("flash miss_flash 5,0 x2"));
    EXPECT_EQ(8, Fakes::count("flash miss_flash"));
}

//----------------------------------------------------------------------------
// Blink

TEST_F(SpellTest, BlinkLeapsToTheNextBlockAndBackOffWhatCannotBeStoodOn)
{
    onTheWorld(Coords(32, 100));
    // East from x = 32 (a block's first column): 16 columns on.
    EXPECT_TRUE(cast('b', DIR_EAST));
    EXPECT_EQ(Coords(48, 100), c->location->coords);
    // Mountains at 64 and 63: back to 62.
    save.mixtures[spellIndex('b')] = 1;
    world->setTileAt(Coords(64, 100), tile("mountains"));
    world->setTileAt(Coords(63, 100), tile("mountains"));
    EXPECT_TRUE(cast('b', DIR_EAST));
    EXPECT_EQ(Coords(62, 100), c->location->coords);
    // Over the world's edge it wraps.
    c->location->coords = Coords(240, 20);
    save.mixtures[spellIndex('b')] = 1;
    EXPECT_TRUE(cast('b', DIR_EAST));
    EXPECT_EQ(Coords(0, 20), c->location->coords);
    // Far in the south-east corner it does nothing.
    c->location->coords = Coords(200, 200);
    save.mixtures[spellIndex('b')] = 1;
    EXPECT_FALSE(cast('b', DIR_WEST));
    EXPECT_EQ(Coords(200, 200), c->location->coords);

    // West and north from inside a block: the block's start, or a block
    // further with odds by the square of the distance to its end.
    std::set<int> landed;
    for (uint32_t s = 0; s < 200; ++s) {
        seed(s);
        c->location->coords = Coords(100, 37);
        save.mixtures[spellIndex('b')] = 1;
        EXPECT_TRUE(cast('b', DIR_NORTH));
        EXPECT_EQ(100, c->location->coords.x);
        landed.insert(c->location->coords.y);
    }
    EXPECT_EQ((std::set<int>{16, 32}), landed);

    // Walled in all the way: no place to stand, no leap.
    c->location->coords = Coords(128, 128);
    for (int x = 129; x <= 144; ++x)
        world->setTileAt(Coords(x, 128), tile("mountains"));
    save.mixtures[spellIndex('b')] = 1;
    EXPECT_FALSE(cast('b', DIR_EAST));
    EXPECT_EQ(Coords(128, 128), c->location->coords);
}

//----------------------------------------------------------------------------
// Fields

TEST_F(SpellTest, AFieldReplacesTheFieldsThereAndDispellLaysTheGroundOverIt)
{
    inAFight();
    PartyMember* m = member(0);
    m->coords = Coords(5, 5, 0);
    Coords east(6, 5, 0);
    // The energy field comes last: nothing can be laid over it, for it
    // cannot be walked.
    const struct { int type; const char* tile; } fields[] = {
        {1, "fire_field"}, {3, "poison_field"}, {4, "sleep_field"}, {2, "energy_field"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.tile);
        save.mixtures[spellIndex('e')] = 1;
        ASSERT_TRUE(cast('e', f.type * 16 + DIR_EAST));
        std::list<Annotation> at = field->annotations.allAt(east);
        ASSERT_EQ(1u, at.size());
        EXPECT_EQ(tile(f.tile), at.front().tile.id);
        EXPECT_EQ(-1, at.front().ttl);
    }
    save.mixtures[spellIndex('e')] = 1;
    EXPECT_FALSE(cast('e', 16 + DIR_EAST));         // over the energy field
    save.mixtures[spellIndex('e')] = 1;
    EXPECT_FALSE(cast('e', 5 * 16 + DIR_SOUTH));    // no such field
    m->coords = Coords(10, 5, 0);
    save.mixtures[spellIndex('e')] = 1;
    EXPECT_FALSE(cast('e', 16 + DIR_EAST));         // off the field
    m->coords = Coords(5, 5, 0);

    // Dispell: the field goes, the ground shows over it.
    save.mixtures[spellIndex('d')] = 1;
    ASSERT_TRUE(cast('d', DIR_EAST));
    std::list<Annotation> at = field->annotations.allAt(east);
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ(tile("grass"), at.front().tile.id);
    EXPECT_TRUE(at.front().coverUp);
    EXPECT_TRUE(Fakes::logged("flash wisp 6,5 x2"));
    // A field of the map itself is replaced in the map.
    field->annotations.clear();
    field->setTileAt(east, tile("poison_field"));
    save.mixtures[spellIndex('d')] = 1;
    EXPECT_TRUE(cast('d', DIR_EAST));
    EXPECT_EQ(tile("grass"), field->getTileFromData(east));
    save.mixtures[spellIndex('d')] = 1;
    EXPECT_FALSE(cast('d', DIR_EAST));              // nothing left to dispel
}

//----------------------------------------------------------------------------
// Every creature of a fight

TEST_F(SpellTest, SleepTremorAndUndeadActOnEveryCreatureThatStaysToBeCounted)
{
    inAFight();
    member(0)->coords = Coords(5, 9, 0);
    std::vector<Creature*> band;
    for (int i = 0; i < 6; ++i)
        band.push_back(field->addCreature(creature(i % 2 ? "Skeleton" : "Orc"), Coords(i, 1, 0)));
    field->removeObject(foe(), true);

    // Undead: the undead only, half of them brought to 23.
    int at23 = 0, tries = 0;
    for (uint32_t s = 0; s < 100; ++s) {
        seed(s);
        for (Creature* k : band)
            k->setHp(100);
        save.mixtures[spellIndex('u')] = 1;
        ASSERT_TRUE(cast('u', 0));
        for (Creature* k : band) {
            if (!(k->attributes & CA_UNDEAD))
                EXPECT_EQ(100, k->getHp());
            else if (++tries, k->getHp() == 23)
                ++at23;
        }
    }
    EXPECT_NEAR(tries / 2, at23, tries / 8);

    // Sleep: the creatures that resist it or pass the roll (a draw below
    // their hit points) stay awake.
    band[1]->resists = EFFECT_SLEEP;
    int slept = 0;
    for (uint32_t s = 0; s < 100; ++s) {
        seed(s);
        for (Creature* k : band) {
            k->setHp(0x7F00);       // beyond any roll of 255
            k->wakeUp();
        }
        band[0]->setHp(1);
        band[1]->setHp(1);
        Fakes::log.clear();
        save.mixtures[spellIndex('s')] = 1;
        ASSERT_TRUE(cast('s', 0));
        slept += band[0]->isAsleep();
        EXPECT_FALSE(band[1]->isAsleep());
        for (size_t i = 2; i < band.size(); ++i)
            EXPECT_FALSE(band[i]->isAsleep());
        EXPECT_EQ(6, Fakes::count("flash wisp"));
    }
    EXPECT_GE(slept, 95);

    // Tremor: the creatures above 192 shake it off; the others may die of
    // it, and each that dies leaves the list while the spell goes on.
    for (Creature* k : band)
        k->setHp(150);
    band[5]->setHp(193);
    Fakes::log.clear();
    seed(11);
    save.mixtures[spellIndex('t')] = 1;
    ASSERT_TRUE(cast('t', 0));
    EXPECT_TRUE(field->objectPresent(band[5]));
    EXPECT_EQ(193, band[5]->getHp());
    int hit = Fakes::count("sound 9"), shrugged = Fakes::count("sound 14");
    EXPECT_EQ(6, hit + shrugged);
    EXPECT_GE(shrugged, 1);
}

//----------------------------------------------------------------------------
// The dungeon's ladders and the way out

TEST_F(SpellTest, YUpAndZDownMoveALevelAndLeaveTheDungeonAtItsTop)
{
    fillSave({mage("Ardent")});
    Dungeon* dungeon = static_cast<Dungeon*>(config->map(17));
    Map* world = config->map(0);
    startGame(world, Coords(231, 140));
    worldHooks.setMap(dungeon, true, nullptr, nullptr);
    struct Case { char spell; int z; bool ok; int toZ; } cases[] = {
        {'z', 3, true, 4}, {'z', 6, true, 7}, {'z', 7, false, 7},
        {'y', 5, true, 4}, {'y', 1, true, 0}};
    for (const Case& t : cases) {
        SCOPED_TRACE(std::string(1, t.spell) + std::to_string(t.z));
        c->location->coords = Coords(1, 1, t.z);
        save.mixtures[spellIndex(t.spell)] = 1;
        EXPECT_EQ(t.ok, cast(t.spell, 0));
        EXPECT_EQ(t.toZ, c->location->coords.z);
        if (t.ok) {
            EXPECT_TRUE(dungeon->validTeleportLocation(c->location->coords));
        }
    }
    // Y-up from the top level leaves, as X-it does anywhere in it.
    c->location->coords = Coords(1, 1, 0);
    save.mixtures[spellIndex('y')] = 1;
    Fakes::messages.clear();
    EXPECT_TRUE(cast('y', 0));
    EXPECT_TRUE(said("Leaving...\n"));
    EXPECT_EQ(world, c->location->map);
    EXPECT_TRUE(Fakes::logged("music"));
    save.mixtures[spellIndex('x')] = 1;
    c->location->context = CTX_DUNGEON;     // as if still below
    EXPECT_FALSE(cast('x', 0));             // on the world map there is nowhere to go

    // The abyss refuses both ladders' spells.
    Dungeon* abyss = static_cast<Dungeon*>(config->map(24));
    worldHooks.setMap(abyss, true, nullptr, nullptr);
    c->location->coords = Coords(1, 1, 3);
    for (char spell : {'y', 'z'}) {
        save.mixtures[spellIndex(spell)] = 1;
        EXPECT_FALSE(cast(spell, 0));
        EXPECT_EQ(3, c->location->coords.z);
    }
}

//----------------------------------------------------------------------------
// The others

TEST_F(SpellTest, TheSimpleSpellsDoWhatTheySay)
{
    onTheWorld(Coords(100, 100));
    // Awaken: a sleeper only.
    PartyMember* bryn = c->party->member(1);
    bryn->putToSleep();
    EXPECT_TRUE(cast('a', 1));
    EXPECT_EQ(STAT_GOOD, c->party->member(1)->getStatus());
    save.mixtures[spellIndex('a')] = 1;
    EXPECT_FALSE(cast('a', 5));             // beyond the party
    // Cure and Heal flash where the member is.
    bryn->addStatus(STAT_POISONED);
    EXPECT_TRUE(cast('c', 1));
    EXPECT_EQ(STAT_GOOD, c->party->member(1)->getStatus());
    EXPECT_TRUE(Fakes::logged("flash wisp 100,100 x1"));
    save.players[1].hp = 10;
    EXPECT_TRUE(cast('h', 1));
    EXPECT_GT(save.players[1].hp, 10);
    // Resurrect: only the dead rise.
    bryn->applyDamage(nullptr, 10000, false);
    ASSERT_EQ(STAT_DEAD, bryn->getStatus());
    EXPECT_TRUE(cast('r', 1));
    EXPECT_NE(STAT_DEAD, c->party->member(1)->getStatus());
    save.mixtures[spellIndex('r')] = 1;
    EXPECT_FALSE(cast('r', 1));
    // The auras, ten turns each.
    for (auto a : {std::make_pair('j', Aura::JINX), std::make_pair('n', Aura::NEGATE),
                   std::make_pair('q', Aura::QUICKNESS)}) {
        c->aura.set(Aura::NONE, 0);
        EXPECT_TRUE(cast(a.first, 0));
        EXPECT_EQ(a.second, c->aura.type);
        EXPECT_EQ(10, c->aura.duration);
    }
    // Winds: the wind comes from where the caster says.
    EXPECT_TRUE(cast('w', DIR_EAST));
    EXPECT_EQ(DIR_EAST, c->windDirection);
    // Open and View ask the world actions for a chest and the gem view.
    EXPECT_TRUE(cast('o', 0));
    EXPECT_TRUE(Fakes::logged("chest -2"));
    EXPECT_TRUE(cast('v', 0));
    EXPECT_TRUE(Fakes::logged("peer"));
    // Gate: a flash, then the moongate of the phase.
    const Coords* gate = config->moongateCoords(3);
    ASSERT_TRUE(gate);
    EXPECT_TRUE(cast('g', 3));
    EXPECT_EQ(*gate, c->location->coords);
    EXPECT_TRUE(Fakes::logged("flash moongate 100,100 x2"));
    // Light: the torch burns 100 turns more, without a torch used.
    c->location->context = CTX_DUNGEON;
    save.torches = 0;
    int before = c->party->getTorchDuration();
    EXPECT_TRUE(cast('l', 0));
    EXPECT_EQ(before + 100, c->party->getTorchDuration());
}

} // namespace

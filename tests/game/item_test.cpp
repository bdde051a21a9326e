// The items: what searching finds at the labels of the world and under
// which conditions, what each item word does when used, and the altar
// ritual of the stones in the altar rooms and at the abyss's altars.

#include "tests/game/actions_fixture.h"

#include "game/combatmap.h"
#include "game/dungeon.h"
#include "game/item.h"

namespace {

class ItemTest : public ActionsTest {
protected:
    std::unique_ptr<Map> wide;

    void SetUp() override
    {
        ActionsTest::SetUp();
        itemResetRitual();
        fillSave();
        startGame(config->map(0), Coords(1, 1));
    }
    void TearDown() override
    {
        itemResetRitual();
        ActionsTest::TearDown();
    }

    // The party on a map big enough to hold the abyss's entrance.
    void atEntrance(int z = 0)
    {
        wide = makeMap(MAPTYPE_WORLD, 256, 256);
        startGame(wide.get(), Coords(233, 233, z));
    }

    int search(int x, int y, std::string* name = nullptr)
    {
        const char* found = nullptr;
        int r = itemSearch(Coords(x, y), &found);
        if (name)
            *name = found ? found : "";
        return r;
    }
};

//----------------------------------------------------------------------------
// Searching

TEST_F(ItemTest, QuestItemsAreFoundOnceForExperienceAndHonor)
{
    struct Case {
        int x;
        const char* name;
        uint16_t SaveGame::*field;
        int bit;
        int xp;
    };
    // The labels of the test world, on row 2.
    const Case cases[] = {
        {2, "the Bell of Courage", &SaveGame::items, ITEM_BELL, 400},
        {3, "the Book of Truth", &SaveGame::items, ITEM_BOOK, 400},
        {4, "the Candle of Love", &SaveGame::items, ITEM_CANDLE, 400},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int xp = save.players[0].xp, honor = save.karma[VIRT_HONOR];
        std::string name;
        EXPECT_EQ(2, search(k.x, 2, &name));
        EXPECT_EQ(k.name, name);
        EXPECT_EQ(k.bit, save.*k.field & k.bit);
        EXPECT_EQ(xp + k.xp, save.players[0].xp);
        EXPECT_EQ(honor + 5, save.karma[VIRT_HONOR]);
        EXPECT_EQ(1, search(k.x, 2));
    }
    // Stones and runes have bytes of their own.
    EXPECT_EQ(2, search(7, 2));
    EXPECT_EQ(1 << VIRT_VALOR, save.stones);
    EXPECT_EQ(2, search(13, 2));
    EXPECT_EQ(1 << VIRT_HONESTY, save.runes);
    EXPECT_EQ(400 * 3 + 200 + 100, save.players[0].xp);
    // No label, no item.
    EXPECT_EQ(0, search(1, 1));
}

TEST_F(ItemTest, ReagentsGrowBackUnderNewMoonsOncePerBlockOfMoves)
{
    save.moves = 0x123;             // block 0x20
    save.lastFind = 0x20;
    EXPECT_EQ(0, search(5, 2)) << "already searched in this block";
    save.moves = 0x130;
    save.moonPhase2 = 1;
    EXPECT_EQ(0, search(5, 2)) << "a moon in the sky";
    save.moonPhase2 = 0;
    std::string name;
    EXPECT_EQ(2, search(5, 2, &name));
    EXPECT_EQ("Mandrake Root", name);
    EXPECT_GE(save.reagents[7], 2);
    EXPECT_LE(save.reagents[7], 9);
    EXPECT_EQ(0x30, save.lastFind);
    EXPECT_EQ(0, search(5, 2));
    // The mark keeps the block's bits only: 256 moves later is the same
    // block again.
    save.moves = 0x230;
    EXPECT_EQ(0, search(5, 2));

    // A find past 99 leaves 99 and drops the rest.
    save.moves = 0x240;
    save.reagents[7] = 97;
    said();
    EXPECT_EQ(2, search(5, 2));
    EXPECT_EQ(99, save.reagents[7]);
    EXPECT_EQ("Dropped some!\n", said());
}

TEST_F(ItemTest, ConditionsOfTheSkullTheMysticArmourAndTheLaserGun)
{
    // The skull only on a moonless turn, and never again once destroyed.
    save.moonPhase1 = 3;
    EXPECT_EQ(0, search(6, 2));
    save.moonPhase1 = 0;
    save.items = ITEM_SKULL_DESTROYED;
    EXPECT_EQ(1, search(6, 2));
    save.items = 0;
    EXPECT_EQ(2, search(6, 2));
    EXPECT_EQ(ITEM_SKULL, save.items);

    // The mystic armour once every virtue is elevated: eight suits.
    EXPECT_EQ(0, search(10, 2));
    for (uint16_t& k : save.karma)
        k = 0;
    EXPECT_EQ(2, search(10, 2));
    EXPECT_EQ(8, save.armor[7]);
    EXPECT_EQ(1, search(10, 2));
    EXPECT_EQ(2, search(11, 2));
    EXPECT_EQ(8, save.weapons[15]);

    // The laser gun crumbles: weapon 16 has no count in the record, and the
    // reagents that follow the counts stay as they were.
    save.reagents[0] = 5;
    std::string name;
    EXPECT_EQ(2, search(12, 2, &name));
    EXPECT_NE(std::string::npos, name.find("turns to ash"));
    EXPECT_EQ(5, save.reagents[0]);
    // It is held only in a hand.
    save.players[0].weapon = 16;
    EXPECT_EQ(1, search(12, 2));
}

TEST_F(ItemTest, FindingTheTelescopeLooksThroughIt)
{
    keys("b\n");
    said();
    EXPECT_EQ(2, search(9, 2));
    EXPECT_EQ("You see a knob\non the telescope\nmarked A-P\nYou Select: ", said());
    // Town b is map 2, shown in the gem view until a key, then left.
    EXPECT_TRUE(Fakes::logged("setMap 2 keep"));
    EXPECT_TRUE(Fakes::logged("view 1"));
    EXPECT_TRUE(Fakes::logged("exit"));
}

//----------------------------------------------------------------------------
// Using

TEST_F(ItemTest, UsingEachItemWord)
{
    struct Case {
        const char* what;
        uint16_t items;
        const char* word;
        const char* says;
    };
    const Case cases[] = {
        {"an unknown word", 0, "xyzzy", "\nNot a Usable item!\n"},
        {"a row without a word", 0, "telescope", "\nNot a Usable item!\n"},
        {"an item not held", 0, "Bell", "\nNone owned!\n"},
        {"the bell away from the abyss", ITEM_BELL, "BELL", "\nHmm...No effect!\n"},
        {"no key part", 0, "key", "\nNone owned!\n"},
        {"a key part", ITEM_KEY_L, "keys", "\nNo place to Use them!\n"},
        {"the horn", ITEM_HORN, "horn", "\nThe Horn sounds an eerie tone!\n"},
        {"the wheel on foot", ITEM_WHEEL, "wheel", "\nHmm...No effect!\n"},
        {"no stone for the ritual", 0, "stone", "\nNone owned!\n"},
        {"a stone with no altar", 0, "stones", "\nNo place to Use them!\n"},
        {"a colour outside a ritual", 0, "red", "\nNot a Usable Item!\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        save.items = k.items;
        save.stones = std::string(k.word) == "stones" || std::string(k.word) == "red" ? 0xFF : 0;
        said();
        itemUse(k.word);
        EXPECT_EQ(k.says, said());
    }
    EXPECT_EQ(Aura::HORN, c->aura.type);
    EXPECT_EQ(10, c->aura.duration);
}

TEST_F(ItemTest, TheWheelMendsOnlyAShipOfHull50)
{
    save.items = ITEM_WHEEL;
    c->party->setTransport(MapTile(tile("ship")));
    for (int hull : {49, 50}) {
        save.shipHull = uint16_t(hull);
        said();
        itemUse("wheel");
        EXPECT_EQ(hull == 50 ? "\nOnce mounted, the Wheel glows with a blue light!\n"
                             : "\nHmm...No effect!\n",
                  said());
        EXPECT_EQ(hull == 50 ? 99 : 49, save.shipHull);
    }
}

TEST_F(ItemTest, BellBookAndCandleInTheirOrderAtTheAbyss)
{
    atEntrance();
    save.items = ITEM_BELL | ITEM_BOOK | ITEM_CANDLE;
    struct Step {
        const char* word;
        const char* says;
        uint16_t used;
    };
    const Step steps[] = {
        {"candle", "\nHmm...No effect!\n", 0},
        {"book", "\nHmm...No effect!\n", 0},
        {"bell", "\nThe Bell rings on and on!\n", ITEM_BELL_USED},
        {"candle", "\nHmm...No effect!\n", ITEM_BELL_USED},
        {"book", "\nThe words resonate with the ringing!\n", ITEM_BELL_USED | ITEM_BOOK_USED},
        {"candle", "\nAs you light the Candle the Earth Trembles!\n",
         ITEM_BELL_USED | ITEM_BOOK_USED | ITEM_CANDLE_USED},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.word);
        EXPECT_FALSE(isAbyssOpened(nullptr)) << "before the candle";
        said();
        itemUse(s.word);
        EXPECT_EQ(s.says, said());
        EXPECT_EQ(s.used, save.items & (ITEM_BELL_USED | ITEM_BOOK_USED | ITEM_CANDLE_USED));
    }
    said();
    EXPECT_TRUE(isAbyssOpened(nullptr));
    EXPECT_EQ("", said());
    save.items = ITEM_BELL_USED | ITEM_BOOK_USED;
    EXPECT_FALSE(isAbyssOpened(nullptr));
    EXPECT_EQ("Enter Can't!\n", said());
}

TEST_F(ItemTest, TheSkullDestroysTheCreaturesOrIsCastIntoTheAbyss)
{
    static int destroyed;
    destroyed = 0;
    itemSetDestroyAllCreaturesCallback([] { ++destroyed; });
    save.items = ITEM_SKULL;
    int justice = save.karma[VIRT_JUSTICE];
    itemUse("skull");
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(ITEM_SKULL, save.items);
    EXPECT_LT(save.karma[VIRT_JUSTICE], justice);

    // At the entrance, on any level, it is gone for good.
    atEntrance(3);
    said();
    itemUse("skull");
    EXPECT_EQ("\n\nYou cast the Skull of Zeduzod into the Abyss!\n", said());
    EXPECT_EQ(ITEM_SKULL_DESTROYED, save.items);
    EXPECT_EQ(1, destroyed);
    itemUse("skull");
    EXPECT_EQ("\nNone owned!\n", said());
    itemSetDestroyAllCreaturesCallback(nullptr);
}

//----------------------------------------------------------------------------
// The ritual

class RitualTest : public ItemTest {
protected:
    std::unique_ptr<CombatMap> room;
    std::unique_ptr<Dungeon> abyss;

    // The party at the stone spot of an altar room of a principle.
    void inAltarRoom(int principle)
    {
        room = makeMap<CombatMap>(MAPTYPE_COMBAT, 11, 11, "brick_floor");
        room->altarRoom = principle;
        startGame(room.get(), Coords(5, 5),
                  LocationContext(CTX_COMBAT | CTX_ALTAR_ROOM));
        save.stones = 0xFF;
    }

    // The party on the altar of the abyss's level.
    void atAltar(int level)
    {
        abyss = makeMap<Dungeon>(MAPTYPE_DUNGEON, 8, 8, "dungeon_altar", 8, 0);
        abyss->id = 24;
        startGame(abyss.get(), Coords(1, 1, level), CTX_DUNGEON);
        save.stones = 0xFF;
    }

    // Typed lines, one after another.
    void lines(std::initializer_list<const char*> typed)
    {
        std::string script;
        for (const char* t : typed)
            script += std::string("text ") + t + "\nEnter\nwait 1\n";
        keys(script);
    }
};

TEST_F(RitualTest, AnAltarRoomGivesItsKeyPartForExactlyItsFourStones)
{
    struct Case {
        const char* what;
        int principle;
        std::initializer_list<const char*> colours;
        const char* ending;
        uint16_t part;
    };
    // Truth takes blue, green, purple and white; love yellow, green, orange
    // and white; courage red, orange, purple and white.
    const Case cases[] = {
        {"truth in any order", BV_TRUTH, {"white", "Blue", "PURPLE", "green"},
         "\nThou doth find one third of the Three Part Key!\n", ITEM_KEY_T},
        {"love", BV_LOVE, {"orange", "white", "yellow", "green"},
         "\nThou doth find one third of the Three Part Key!\n", ITEM_KEY_L},
        {"courage with a stranger", BV_COURAGE, {"red", "orange", "blue", "white"},
         "\nHmm...No effect!\n", 0},
        {"a stone twice", BV_TRUTH, {"blue", "blue"}, "\nAlready used!\n", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        itemResetRitual();
        save.items = 0;
        inAltarRoom(k.principle);
        lines(k.colours);
        said();
        itemUse("stone");
        std::string s = said();
        EXPECT_EQ(0u, s.find("\n\nThere are holes for 4 stones.\nWhat colors:\nA:")) << s;
        if (k.colours.size() == 4) {
            EXPECT_NE(std::string::npos, s.find("\nB:"));
            EXPECT_NE(std::string::npos, s.find("\nD:"));
        }
        EXPECT_EQ(s.size() - strlen(k.ending), s.rfind(k.ending)) << s;
        EXPECT_EQ(k.part, save.items);
        EXPECT_EQ(0, itemRitual().stoneMask);
    }
    // The part held already is not found again.
    itemResetRitual();
    inAltarRoom(BV_TRUTH);
    save.items = ITEM_KEY_T;
    lines({"blue", "green", "purple", "white"});
    said();
    itemUse("stone");
    EXPECT_NE(std::string::npos, said().rfind("\nHmm...No effect!\n"));
}

TEST_F(RitualTest, AColourNotHeldStopsTheRitualWhichAColourLaterGoesOn)
{
    inAltarRoom(BV_TRUTH);
    save.stones = 0xFF & ~(1 << VIRT_HONOR);    // no purple
    lines({"blue", "purple"});
    said();
    itemUse("stone");
    EXPECT_NE(std::string::npos, said().rfind("\nB:\nNone owned!\n"));
    EXPECT_EQ(0, itemRitual().stoneMask);
    EXPECT_EQ(3, itemRitual().needStoneNames);
    // A colour used later goes on with the three holes left, but the blue
    // stone placed before is forgotten.
    lines({"white", "blue"});
    itemUse("green");
    std::string s = said();
    EXPECT_NE(std::string::npos, s.find("\nC:"));
    EXPECT_NE(std::string::npos, s.find("\nD:"));
    EXPECT_EQ(s.size() - 18, s.rfind("\nHmm...No effect!\n")) << s;
    EXPECT_EQ(0, itemRitual().needStoneNames);
    EXPECT_EQ(0, save.items);
}

TEST_F(RitualTest, TheAbyssAltarsAskTheirVirtueThenItsStone)
{
    // Level 3 stands for Justice, of Truth and Love.
    atAltar(3);
    lines({"JUSTIC", "green"});
    said();
    itemUse("stone");
    std::string s = said();
    EXPECT_EQ(0u, s.find("\n\nAs thou doth approach, a voice rings out: What virtue dost stem "
                         "from Truth and Love?\n\n"));
    EXPECT_NE(std::string::npos, s.find("\n\nThe Voice says: Use thy Stone.\n\nColor:\n"));
    EXPECT_NE(std::string::npos, s.rfind("\n\nThe altar changes before thyne eyes!\n"));
    std::list<Annotation> a = abyss->annotations.allAt(Coords(1, 1, 3));
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(tile("down_ladder"), a.front().tile.id);
    EXPECT_EQ(-1, a.front().ttl);

    // Five letters of a virtue's name are not enough; the wrong stone does
    // nothing.
    for (auto typed : {std::initializer_list<const char*>{"justi"},
                       std::initializer_list<const char*>{"justice", "red"}}) {
        atAltar(3);
        lines(typed);
        said();
        itemUse("stones");
        EXPECT_NE(std::string::npos, said().rfind("\nHmm...No effect!\n"));
        EXPECT_TRUE(abyss->annotations.allAt(Coords(1, 1, 3)).empty());
    }

    // Spirituality stands on all three, Humility on none.
    atAltar(7);
    lines({"humility", "white"});
    said();
    itemUse("stone");
    EXPECT_EQ(0u, said().find("\n\nA voice rings out:  What virtue exists independently of "
                              "Truth, Love, and Courage?\n\n"));
}

} // namespace

// The shrines: the virtue and the cycles asked, the weariness between
// meditations, the mantras, the visions of our main program, elevation,
// the walk to the altar, the pace of the meditation and the rune of entry.

#include "tests/game/actions_fixture.h"

#include "game/shrine.h"

namespace {

class ShrineTest : public ActionsTest {
protected:
    Shrine* shrine = nullptr;

    void SetUp() override
    {
        ActionsTest::SetUp();
        settings.enhancements = false;
        fillSave();
        save.runes = 0xFF;
        // The world beneath, and the shrine of honesty on top.
        startGame(config->map(0), Coords(4, 4));
        shrine = static_cast<Shrine*>(config->map(25));
        mainProgram();
        Fakes::log.clear();
        said();
    }

    // The shrine pushed as the current location, at its entrance.
    void visit()
    {
        worldHooks.setMap(shrine, true, nullptr, nullptr);
        c->location->coords = Coords(5, 9);
    }

    // The answers, one typed line or key after another: each mantra after
    // the meditation before it, each key after the effects before it.
    void answers(const std::string& virtue, const std::string& cycles,
                 std::initializer_list<const char*> mantras = {}, int keys_ = 0)
    {
        std::string script = "text " + virtue + "\nEnter\nwait 1\n" + cycles + "\n";
        for (const char* m : mantras)
            script += std::string("wait 20000\ntext ") + m + "\nEnter\n";
        for (int i = 0; i < keys_; ++i)
            script += "wait 3000\nSpace\n";
        keys(script);
    }

    bool left() { return c->location->map != shrine; }
};

TEST_F(ShrineTest, ThePartyMustNameTheVirtueAndChooseCycles)
{
    struct Case {
        const char* what;
        const char* virtue;
        const char* cycles;
    };
    // Six letters are compared: "hones" is too few.
    const Case cases[] = {
        {"five letters", "hones", "1"},
        {"another virtue", "valor", "2"},
        {"no cycles", "honest", "0"},
        {"Escape for the cycles", "Honesty", "Escape"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        visit();
        completer.turns = 0;
        answers(k.virtue, k.cycles);
        shrine->enter();
        EXPECT_EQ("You enter the ancient shrine and sit before the altar..."
                  "\nUpon which virtue dost thou meditate?\n\n\nFor how many Cycles (0-3)? \n\n"
                  "Thou art unable to focus thy thoughts on this subject!\n",
                  said());
        EXPECT_TRUE(left());
        EXPECT_EQ(1, completer.turns);
        EXPECT_EQ(0, c->location->viewMode);
    }
}

TEST_F(ShrineTest, AMantraPerCycleThenAVisionOfOurMainProgram)
{
    visit();
    int spirit = save.karma[VIRT_SPIRITUALITY];
    answers("honest", "2", {"VERA", "vera"}, 2);
    shrine->enter();
    std::string s = said();
    EXPECT_NE(std::string::npos, s.find("Begin Meditation\n................\nMantra: \n"
                                        "................\nMantra: \n"
                                        "\nThy thoughts are pure. Thou art granted a vision!\n"))
        << s;
    // Vision 3 x virtue + cycles - 1 of AVATAR.EXE: honesty after two.
    EXPECT_TRUE(endsWith(s, "\nA merchant's scale. Its two pans hang level, and neither hides "
                            "a thumb.")) << s;
    EXPECT_GT(save.karma[VIRT_SPIRITUALITY], spirit);
    EXPECT_EQ(save.moves / 100, save.lastMeditation);
    EXPECT_TRUE(left());
    EXPECT_TRUE(Fakes::logged("view 4"));
    EXPECT_EQ(0, c->location->viewMode);
    EXPECT_TRUE(input.dry());

    // Again within the same 100 moves: too weary.
    visit();
    answers("honesty", "1");
    shrine->enter();
    EXPECT_NE(std::string::npos, said().find("Thy mind is still weary from thy last Meditation!\n"));
    EXPECT_TRUE(left());
    // The next hundred moves.
    save.moves += 100;
    visit();
    answers("honesty", "1", {"vera"}, 2);
    shrine->enter();
    EXPECT_NE(std::string::npos, said().find("\nA clear pool"));
}

TEST_F(ShrineTest, AWrongMantraEndsTheMeditation)
{
    visit();
    int spirit = save.karma[VIRT_SPIRITUALITY];
    answers("honesty", "3", {"vera", "mira"});
    shrine->enter();
    std::string s = said();
    EXPECT_TRUE(endsWith(s, "\nMantra: \nThou art not able to focus thy thoughts with that "
                            "Mantra!\n")) << s;
    EXPECT_EQ(spirit + 3 - 3, save.karma[VIRT_SPIRITUALITY]);
    EXPECT_TRUE(left());
    EXPECT_EQ(1, completer.turns);
}

TEST_F(ShrineTest, ThreeCyclesElevateAVirtueReadyForIt)
{
    visit();
    // Without the karma for it, the third vision.
    answers("honesty", "3", {"vera", "vera", "vera"}, 2);
    shrine->enter();
    EXPECT_NE(std::string::npos, said().find("\nA lantern whose flame casts no smoke."));
    EXPECT_EQ(50, save.karma[VIRT_HONESTY]);

    save.moves += 100;
    save.karma[VIRT_HONESTY] = 99;
    visit();
    Fakes::log.clear();
    answers("honesty", "3", {"vera", "vera", "vera"}, 2);
    shrine->enter();
    std::string s = said();
    EXPECT_NE(std::string::npos,
              s.find("\nThou hast achieved partial Avatarhood in the Virtue of Honesty\n"
                     "\nThou art granted a vision!\n"));
    EXPECT_EQ(std::string::npos, s.find("A lantern"));
    EXPECT_EQ(0, save.karma[VIRT_HONESTY]);
    EXPECT_TRUE(Fakes::logged("sound 19 for 2000"));
    EXPECT_TRUE(Fakes::logged("view 3"));
    EXPECT_TRUE(Fakes::logged("picture rune1"));
    EXPECT_TRUE(left());
}

TEST_F(ShrineTest, EachDotOfAMeditationTakesItsShareOfTheShrineTime)
{
    // The time from the first dot to the mantra's prompt.
    static uint32_t began, asked;
    static VirtualClock* time;
    time = &clock;
    worldHooks.message = [](const char* text) {
        if (!std::strcmp(text, "Begin Meditation\n"))
            began = time->now();
        if (!std::strcmp(text, "\nMantra: "))
            asked = time->now();
    };
    struct Case {
        int shrineTime;
        uint32_t dotMs;
    };
    fineFrames();
    for (const Case& k : {Case{0, 50}, Case{1, 62}, Case{16, 1000}}) {
        SCOPED_TRACE(k.shrineTime);
        settings.shrineTime = k.shrineTime;
        save.moves += 100;
        visit();
        keys("text honesty\nEnter\nwait 1\n1\nwait 20000\nEnter\n");
        shrine->enter();
        EXPECT_TRUE(left());
        EXPECT_GE(asked - began, 16 * k.dotMs);
        EXPECT_LT(asked - began, 16 * k.dotMs + 40);
    }
}

TEST_F(ShrineTest, ThePartyWalksToTheAltarWithTheEnhancements)
{
    visit();
    Creature* pilgrim = nullptr;
    shrine->enhancedSequence();
    for (Object* o : shrine->objects)
        if (isCreature(o))
            pilgrim = static_cast<Creature*>(o);
    ASSERT_TRUE(pilgrim);
    EXPECT_EQ(Coords(5, 6), pilgrim->coords);
    EXPECT_EQ(creature(14)->tile, pilgrim->tile);
    // The floor before the altar is covered for the walk.
    std::list<Annotation> cover = shrine->annotations.allAt(Coords(5, 6));
    ASSERT_EQ(1u, cover.size());
    EXPECT_EQ(tile("grass"), cover.front().tile.id);
    EXPECT_TRUE(cover.front().coverUp);
    EXPECT_EQ("You approach\nthe ancient\nshrine...\n\n...and kneel before the altar.\n",
              said());
    EXPECT_EQ(7, Fakes::count("update"));
    shrine->clearObjects();
    shrine->annotations.clear();
}

TEST_F(ShrineTest, TheRuneOfEntryAndAMissingMainProgram)
{
    visit();
    const Portal* entrance = config->map(0)->portalAt(Coords(4, 4), ACTION_ENTER);
    ASSERT_TRUE(entrance);
    EXPECT_TRUE(shrineCanEnter(entrance));
    save.runes = 0xFF & ~1;
    EXPECT_FALSE(shrineCanEnter(entrance));
    EXPECT_EQ("Thou dost not bear the rune of entry!  A strange force keeps you out!\n", said());
    EXPECT_STREQ("Shrine of Honesty", shrine->getName());
    EXPECT_STREQ("vera", shrine->mantraStr());

    // Without the main program the visit does not begin.
    c->shrineVisions.clear();
    mainProgram(false);
    shrine->enter();
    EXPECT_EQ("", said());
    EXPECT_FALSE(left());
}

} // namespace

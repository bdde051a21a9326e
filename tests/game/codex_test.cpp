// The final chamber: each way of being thrown out with its words and the
// place the party lands, three answers to every question, and the closing
// pages of our main program for a party that answers rightly.

#include "tests/game/actions_fixture.h"

#include "game/codex.h"
#include "game/dungeon.h"
#include "game/item.h"

namespace {

// Lays the abyss over a world map, so being thrown out shows as the location falling back to the
// world. A test first gathers all its keys in script, then run() plays them through the chamber in
// one go.
class CodexTest : public ActionsTest {
public:
    std::unique_ptr<Map> world;
    std::unique_ptr<Dungeon> abyss;
    std::string script;

    void SetUp() override
    {
        ActionsTest::SetUp();
        // SetUp can run several times within one test, so keys of an earlier case must not linger.
        script.clear();
        const char* names[] = {"Ayla", "Bren", "Cato", "Dara", "Eron", "Fay", "Gil", "Hale"};
        fillSave({RulesTest::character(names[0], 0, 100, 100),
                  RulesTest::character(names[1], 1, 100, 100),
                  RulesTest::character(names[2], 2, 100, 100),
                  RulesTest::character(names[3], 3, 100, 100),
                  RulesTest::character(names[4], 4, 100, 100),
                  RulesTest::character(names[5], 5, 100, 100),
                  RulesTest::character(names[6], 6, 100, 100),
                  RulesTest::character(names[7], 7, 100, 100)});
        // Zero is the value that passes as an elevated virtue here: a single karma of 99 is enough
        // to be turned away.
        for (uint16_t& k : save.karma)
            k = 0;
        save.items = ITEM_KEY_C | ITEM_KEY_L | ITEM_KEY_T;
        save.stones = 0xFF;
        // The abyss's last level over the world, at its entrance.
        world = makeMap(MAPTYPE_WORLD, 256, 256);
        startGame(world.get(), Coords(233, 233));
        abyss = makeMap<Dungeon>(MAPTYPE_DUNGEON, 8, 8, "dungeon_altar", 8, 0);
        abyss->id = 24;
        // Set on top of the world, not in its place; ejected() relies on the world still lying
        // beneath.
        worldHooks.setMap(abyss.get(), true, nullptr, nullptr);
        c->location->coords = Coords(1, 1, 7);
        mainProgram();
        // Drops what the preparation logged, so a test sees the chamber's own entries and can ask
        // for an empty log.
        Fakes::log.clear();
    }

    // A line typed once the chamber has spoken for ms.
    void answer(int ms, const std::string& text)
    {
        script += "wait " + std::to_string(ms) + "\ntext " + text + "\nEnter\n";
    }
    // Every answer right, up to (not including) question `upTo`; a wrong
    // answer after the chamber said it, three times.
    void rightUpTo(int upTo)
    {
        // The word of passage comes before the questions, so it is typed even when upTo is 0.
        answer(8000, "quenidral");
        const char* names[] = {"honesty", "compassion", "valor", "justice", "sacrifice",
                               "honor", "spirituality", "humility", "truth", "love", "courage"};
        // The waits cover what the chamber says before each question: longest before the first,
        // after the word is accepted, and before the ninth, where the eight virtues give way to
        // truth, love and courage.
        for (int j = 0; j < upTo && j < 11; ++j)
            answer(j == 0 ? 10000 : j == 8 ? 11000 : 6000, names[j]);
    }
    // The first wait covers the question itself, the later ones the shorter rebuke after a wrong
    // answer.
    void thriceWrong(int firstWait, int againWait = 3000)
    {
        answer(firstWait, "nothing");
        answer(againWait, "nothing");
        answer(againWait, "nothing");
    }
    void run()
    {
        keys(script);
        // Reading the messages also clears them, so the next said() holds the chamber's words
        // alone.
        said();
        codexStart();
    }
    bool ejected() { return c->location->map == world.get(); }
};

TEST_F(CodexTest, EachWayOutSaysWhyAndLandsThePartyOnTheWorld)
{
    struct Case {
        const char* what;
        void (*setUp)(CodexTest* t);
        std::string ending;
        Coords at;
    };
    const std::string notGranted = "\nPassage is not granted.\n\n";
    // The rows follow the order of the chamber's checks: key, word, eight members, virtues,
    // questions. Each row passes the checks before its own, so its ending can come from no other.
    const Case cases[] = {
        {"no key", [](CodexTest* t) { t->save.items = ITEM_KEY_C | ITEM_KEY_T; },
         "\nThou dost not have the Key of Three Parts.\n\n", Coords(233, 233)},
        {"no word", [](CodexTest* t) { t->thriceWrong(8000, 4000); }, notGranted, Coords(233, 233)},
        {"seven", [](CodexTest* t) {
             // The party is built anew from the save so that it has seven members too. The word in
             // capitals is accepted as well.
             t->save.members = 7;
             delete c->party;
             c->party = new Party(&t->save);
             t->answer(8000, "QUENIDRAL");
         },
         "\nThou hast not proved thy leadership in all eight virtues.\n\n" + notGranted,
         Coords(233, 233)},
        {"a virtue not elevated", [](CodexTest* t) {
             t->save.karma[VIRT_HUMILITY] = 99;
             t->answer(8000, "quenidral");
         },
         "\nThou art not ready.\n" + notGranted, Coords(233, 233)},
        {"justice not known", [](CodexTest* t) {
             // Honesty, compassion and valor are answered, so the fourth question, justice, fails.
             // Failing a virtue lands the party at a place of its own, here (59, 44), not at the
             // abyss's entrance.
             t->rightUpTo(3);
             t->thriceWrong(6000);
         },
         "\nThy quest is not yet complete.\n\n", Coords(59, 44)},
        {"love not known", [](CodexTest* t) {
             // The eight virtues and truth are right, so love, the tenth, fails. Past the virtues
             // the party lands at the entrance again.
             t->rightUpTo(9);
             t->thriceWrong(4000);
         },
         "\nThy quest is not yet complete.\n\n", Coords(233, 233)},
        {"the last question", [](CodexTest* t) {
             t->rightUpTo(11);
             // The last question waits for a key before it takes an answer, on each of the three
             // tries, hence Space first and a wait of just 1 before the text.
             for (int i = 0; i < 3; ++i) {
                 t->script += "wait 6000\nSpace\n";
                 t->answer(1, "universe");
             }
         },
         "\nThou dost not know the true nature of the Universe.\n\n", Coords(233, 233)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The first case uses the fixture as the framework made it. The others rebuild it by hand,
        // since a case changes the items, the karma or the party.
        if (&k != cases) {
            TearDown();
            SetUp();
        }
        k.setUp(this);
        completer.turns = 0;
        run();
        std::string s = said();
        EXPECT_TRUE(endsWith(s, k.ending)) << s;
        EXPECT_TRUE(ejected());
        EXPECT_EQ(k.at, c->location->coords);
        // Being thrown out ends the turn exactly once.
        EXPECT_EQ(1, completer.turns);
        // The view and the stats display must be back to normal for play on the world, whichever
        // way the party left.
        EXPECT_EQ(0, c->location->viewMode);
        EXPECT_EQ(0, c->stats->avatarOnly);
        // A case thrown out too early would leave keys unread; this catches it even where the
        // ending text is the same.
        EXPECT_TRUE(input.dry());
    }
}

TEST_F(CodexTest, TheWordOfPassageAndEveryQuestionAllowThreeAnswers)
{
    answer(8000, "wrong");
    answer(4000, "quenidral");
    // Two wrong answers for each of the first two questions.
    answer(10000, "honor");
    answer(3000, "truth");
    answer(3000, "Honesty");
    answer(6000, "x");
    answer(3000, "y");
    answer(3000, "compassion");
    run();
    std::string s = said();
    EXPECT_NE(std::string::npos, s.find("\nPassage is granted.\n"));
    size_t impure = 0;
    for (size_t at = s.find("Thy thoughts are not pure."); at != std::string::npos;
         at = s.find("Thy thoughts are not pure.", at + 1))
        ++impure;
    // One for the wrong word and two for each of the first two questions. Each count starts
    // afresh: five misses in all, yet never three on the same question.
    EXPECT_EQ(5u, impure);
    // The questions come from our main program; the third is asked, and
    // the keys ran out there.
    EXPECT_NE(std::string::npos, s.find("\nWhat virtue will not bend a word to hide a deed?\n\n"));
    EXPECT_NE(std::string::npos, s.find("\nWhat virtue walks on when fear bids it turn back?\n\n"));
    EXPECT_TRUE(Fakes::logged("picture honesty blended"));
    EXPECT_TRUE(Fakes::logged("picture compassn blended"));
    // A picture follows the right answer, not the question: valor has been asked but not answered.
    EXPECT_FALSE(Fakes::logged("picture valor blended"));
}

TEST_F(CodexTest, TheRightAnswersReachTheClosingPages)
{
    rightUpTo(11);
    script += "wait 6000\nSpace\n";
    answer(1, "CuoVvtfb");
    script += "wait 6000\nSpace\n";
    // Nine keys turn ten pages, since the first is shown without one.
    for (int page = 1; page < 10; ++page)
        script += "wait 1\nSpace\n";
    run();
    std::string s = said();
    EXPECT_NE(std::string::npos,
              s.find("\n\nThou art well versed in the virtues of the Avatar.\n"));
    EXPECT_NE(std::string::npos, s.find("\n\nThe ground rumbles beneath your feet.\n"));
    // The ten pages of our main program: seven, then three of five.
    EXPECT_NE(std::string::npos, s.find("\n\nThe word echoes through the chamber"));
    EXPECT_NE(std::string::npos, s.find("Around thee stand eight old stones"));
    EXPECT_NE(std::string::npos, s.find("\n\nAcross Vavirudaz"));
    EXPECT_TRUE(endsWith(s, "Walk it well, and others will follow.\n\n")) << s;
    // The key comes first, then a picture for each of the eleven answers in the order of the
    // questions, then the ending. Comparing the whole list also catches one shown twice or out of
    // turn.
    const char* const pictures[] = {
        "picture key", "picture honesty blended", "picture compassn blended",
        "picture valor blended", "picture justice blended", "picture sacrific blended",
        "picture honor blended", "picture spirit blended", "picture humility blended",
        "picture truth blended", "picture love blended", "picture courage blended",
        "curtain cuovvtfb", "picture stoncrcl"};
    std::vector<std::string> shown;
    for (const std::string& l : Fakes::log)
        if (l.compare(0, 8, "picture ") == 0 || l.compare(0, 8, "curtain ") == 0)
            shown.push_back(l);
    EXPECT_EQ(std::vector<std::string>(std::begin(pictures), std::end(pictures)), shown);
    EXPECT_EQ(2, Fakes::count("shake 10"));
    // The game is over: the party never left, and the program quits when
    // the window closes.
    EXPECT_FALSE(ejected());
    // Unlike being thrown out, the ending completes no turn.
    EXPECT_EQ(0, completer.turns);
    EXPECT_EQ(QEL_STAGE_LEAVE, qel.stage);
}

TEST_F(CodexTest, WithoutTheMainProgramNothingHappens)
{
    // Takes back what SetUp provided. The chamber then returns before it speaks, shows a picture
    // or moves the party.
    mainProgram(false);
    run();
    EXPECT_EQ("", said());
    EXPECT_FALSE(ejected());
    EXPECT_TRUE(Fakes::log.empty());
}

} // namespace

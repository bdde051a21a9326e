// The blocking reads on the event loop, driven by scripted keys, over the
// real screen layer (read back cell by cell): typed lines with their limit
// and the refusal sound, Escape, numbers, choices, party members,
// directions, action letters, the key waits and their time-out.

#include "loop_fixture.h"

#include "data/savegame.h"
#include "display/event_allegro.h"
#include "display/screen.h"
#include "display/textview.h"
#include "shell/prompt.h"
#include "tests/display/screen_module.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The sounds played, in order.
std::vector<int> sounds;

class PromptTest : public LoopTest, public ScreenModule {
protected:
    SaveGame party{};

    void SetUp() override
    {
        LoopTest::SetUp();
        start();
        shellHooks.sound.play = [](int sound) { sounds.push_back(sound); };
        sounds.clear();
        party.members = 4;
        qel.saveGame = &party;
        // The message area's last line, as a running game starts.
        line = 11;
        col = 0;
    }
    // Keys for one read.  The event loop hands every key of a drain to the
    // controller on top, so the keys of the next read wait a moment.
    void keys(const std::string& text) { script(text + "wait 1\n"); }

    void TearDown() override
    {
        qel.saveGame = nullptr;
        stop();
        LoopTest::TearDown();
    }
};

//----------------------------------------------------------------------------
// Typed lines

TEST_F(PromptTest, StringReadStopsAtItsLimitWithTheRefusalSound)
{
    screenMessage("Name:");
    keys("text abcdef\nEnter\n");
    EXPECT_STREQ("abcde", EventHandler::readString(5));
    // The sixth letter is refused with sound 4; the line shows what was kept
    // after the text before it, and the message area goes on after it.
    EXPECT_EQ(std::vector<int>{PROMPT_SOUND_REFUSED}, sounds);
    EXPECT_EQ("Name:abcde......", area()[11]);
    EXPECT_EQ(10, col);
    int cx, cy;
    screenCursorPos(&cx, &cy);
    EXPECT_EQ(34, cx);
    EXPECT_EQ(23, cy);

    // Backspace takes a letter back (and on an empty line plays sound 4);
    // keys the read does not take cost the sound too.
    sounds.clear();
    screenCrLf();
    keys("Backspace\nx\ny\nBackspace\nz\n!\nAlt-a\nEnter\n");
    EXPECT_STREQ("xz", EventHandler::readString(8));
    EXPECT_EQ((std::vector<int>{PROMPT_SOUND_REFUSED, PROMPT_SOUND_REFUSED, PROMPT_SOUND_REFUSED}),
              sounds);
    EXPECT_EQ("xz..............", area()[11]);
    // The extra characters join the set.
    screenCrLf();
    keys("text a-b!\nEnter\n");
    EXPECT_STREQ("a-b!", EventHandler::readString(8, "-!"));
}

TEST_F(PromptTest, ALongRequestKeepsWhatTheBufferHolds)
{
    keys("text " + std::string(45, 'q') + "\nEnter\n");
    const char* got = EventHandler::readString(60);
    EXPECT_EQ(std::string(39, 'q'), got);
    EXPECT_EQ(std::vector<int>(6, PROMPT_SOUND_REFUSED), sounds);
}

// The module browser, as the stages would make it: it shows and ends.
int browserRuns = 0;

class BrowserStandIn : public Controller {
public:
    bool present() override
    {
        ++browserRuns;
        return true;
    }
    bool keyPressed(int) override
    {
        qel.eventHandler->setControllerDone();
        return true;
    }
};

TEST_F(PromptTest, EscapeOpensTheBrowserOrEndsAViewReadEmpty)
{
    BrowserStandIn browser;
    qel.gameBrowser = &browser;
    browserRuns = 0;
    // Escape is not in the default set: the browser runs (a key leaves it)
    // and the read goes on.
    keys("o\nEscape\nq\nwait 1\nk\nEnter\n");
    EXPECT_STREQ("ok", EventHandler::readString(10));
    EXPECT_EQ(1, browserRuns);
    EXPECT_TRUE(sounds.empty());
    qel.gameBrowser = nullptr;

    // In a view, with Escape in the set, it ends the read with nothing.
    TextView view(8, 160, 20, 2);
    view.setCursorPos(3, 1);
    keys("h\ni\nEscape\n");
    EXPECT_STREQ("", EventHandler::readStringView(10, &view, "\33"));
    EXPECT_EQ("hi", cells(1 + 3, 21, 2));
    keys("t\no\nEnter\n");
    view.setCursorPos(0, 0);
    EXPECT_STREQ("to", EventHandler::readStringView(10, &view));
    EXPECT_EQ("to", cells(1, 20, 2));
    EXPECT_EQ(2, view.cursorX);
}

TEST_F(PromptTest, NumbersAsTheDigitsTyped)
{
    struct Case {
        const char* keys;
        int maxDigits;
        int value;
        size_t refused;
    } cases[] = {
        {"1\n2\nEnter\n", 3, 12, 0},
        {"Enter\n", 3, 0, 0},
        {"text 1234\nEnter\n", 3, 123, 1},
        {"a\n7\nEnter\n", 3, 7, 1},
        {"Space\n4\n2\nEnter\n", 3, 42, 0},     // leading blanks skipped
        {"4\nSpace\n2\nEnter\n", 3, 4, 0},      // the first run of digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        sounds.clear();
        keys(c.keys);
        EXPECT_EQ(c.value, EventHandler::readInt(c.maxDigits));
        EXPECT_EQ(c.refused, sounds.size());
        screenCrLf();
    }
}

//----------------------------------------------------------------------------
// Choices, players, directions, letters

TEST_F(PromptTest, ChoicesTakeOnlyTheirKeys)
{
    keys("x\nY\n");
    EXPECT_EQ('y', EventHandler::readChoice("yn"));
    keys("y\n");
    EXPECT_EQ('y', EventHandler::readChoice("yn"));
    // With the cursor on, the key shows in upper case where it waits,
    // and the cursor does not move.
    screenSetCursorPos(30, 5);
    keys("n\n");
    EXPECT_EQ('n', EventHandler::readChoice("yn"));
    EXPECT_EQ('N', glyphAt(30, 5));
    int cx, cy;
    screenCursorPos(&cx, &cy);
    EXPECT_EQ(30, cx);
    // No choices: any key.
    keys("Alt-q\n");
    EXPECT_EQ(KEY_ALT + 'q', EventHandler::readChoice(""));
}

TEST_F(PromptTest, PlayerChosenAmongAPartyOfFour)
{
    struct Case {
        const char* keys;
        int member;
    } cases[] = {
        {"3\n", 2}, {"1\n", 0}, {"4\n", 3},
        {"7\n", -1},                // no such member
        {"Space\n", -1}, {"Escape\n", -1},
        {"Enter\nx\n2\n", 1},       // Enter and other keys are not taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        screenSetCursorPos(10, 2);
        keys(c.keys);
        EXPECT_EQ(c.member, EventHandler::choosePlayer());
    }
    // The 7 was shown at the cursor all the same.
    screenSetCursorPos(12, 2);
    keys("7\n");
    EXPECT_EQ(-1, EventHandler::choosePlayer());
    EXPECT_EQ('7', glyphAt(12, 2));
}

TEST_F(PromptTest, DirectionsFromTheCursorKeys)
{
    struct Case {
        const char* keys;
        Direction dir;
    } cases[] = {
        {"Left\n", DIR_WEST}, {"Up\n", DIR_NORTH}, {"Right\n", DIR_EAST}, {"Down\n", DIR_SOUTH},
        {"Enter\n", DIR_NONE}, {"Escape\n", DIR_NONE}, {"Space\n", DIR_NONE},
        {"n\nx\nUp\n", DIR_NORTH},  // other keys are not taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        keys(c.keys);
        EXPECT_EQ(c.dir, EventHandler::readDir());
    }
}

TEST_F(PromptTest, ActionLettersUpToTheLast)
{
    struct Case {
        const char* keys;
        int index;
        int promptsAgain;
    } cases[] = {
        {"a\n", 0, 0}, {"H\n", 7, 0},
        {"i\nb\n", 1, 1},          // past the last letter: the prompt again
        {"1\nEnter\n", -1, 1},
        {"Escape\n", -1, 0}, {"Space\n", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        line = 0;
        col = 0;
        Image::screen->fill(Image::black);
        keys(c.keys);
        EXPECT_EQ(c.index, EventHandler::readAlphaAction('h', "Which?"));
        // The letter chosen is printed with a newline; a refused key
        // prints the prompt on a new line.
        std::vector<std::string> lines = area();
        int promptLines = 0;
        for (const std::string& l : lines)
            promptLines += l.compare(0, 6, "Which?") == 0;
        EXPECT_EQ(c.promptsAgain, promptLines);
        if (c.index >= 0) {
            EXPECT_EQ('A' + c.index, glyphAt(24 + (c.promptsAgain ? 6 : 0), 12 + c.promptsAgain));
        }
    }
}

//----------------------------------------------------------------------------
// Key waits

TEST_F(PromptTest, KeyWaitTimesOutByTicks)
{
    // A timer interval of 50 ms: 200 ticks, each paid for by the frames'
    // 41 ms, so the wait ends after about ten seconds of frames.
    makeHandler(50, 41);
    int ticks = 0;
    handler->getTimer()->add([](void* n) { ++*static_cast<int*>(n); }, 1, &ticks);
    hold();
    EventHandler::waitAnyKeyTimeout();
    EXPECT_EQ(200, ticks);
    EXPECT_FALSE(handler->ended);
    uint32_t start;

    // A key or a left click ends it at once; another button does not.
    input = ScriptedInput(&clock);
    script("wait 500\nk\n");
    hold();
    start = getTicks();
    EventHandler::waitAnyKeyTimeout();
    EXPECT_LT(getTicks() - start, 700u);

    input = ScriptedInput(&clock);
    WindowEvent right;
    right.kind = WindowEvent::MOUSE_DOWN;
    right.button = 2;
    WindowEvent left = right;
    left.button = 1;
    input.push(right);
    input.pushWait(1000);
    input.push(left);
    hold();
    start = getTicks();
    EventHandler::waitAnyKey();
    EXPECT_GE(getTicks() - start, 1000u);
    EXPECT_LT(getTicks() - start, 1200u);

    // Without a time-out only the key ends it.
    input = ScriptedInput(&clock);
    script("wait 30000\nx\n");
    hold();
    start = getTicks();
    EventHandler::waitAnyKey();
    EXPECT_GE(getTicks() - start, 30000u);
}

TEST_F(PromptTest, IgnoringInputEndsOnlyWithTheProgram)
{
    script("a\nEnter\nEscape\nwait 5000\nAlt-x\n");
    hold();
    EventHandler::ignoreInput();
    EXPECT_TRUE(handler->ended);
    EXPECT_EQ(QEL_STAGE_LEAVE, qel.stage);
}

TEST_F(PromptTest, AQuitDuringAReadReturnsWhatItHas)
{
    script("a\nb\nAlt-x\nwait 1\nc\n");
    EXPECT_STREQ("ab", EventHandler::readString(10));
    EXPECT_EQ(QEL_STAGE_LEAVE, qel.stage);
    // Later reads return at once.
    EXPECT_EQ(0, EventHandler::readChoice("yn"));
    EXPECT_EQ(DIR_NONE, EventHandler::readDir());
}

} // namespace

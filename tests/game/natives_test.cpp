// The game's script natives, each driven from script text in the
// configuration's thread against the party of a save record, keys typed
// from a script and recording fakes for the screen, the sound and the
// game.

#include "tests/game/talk_fixture.h"

#include "display/screen.h"
#include "game/game.h"
#include "game/talk.h"
#include "script/core/ur_string.h"

#include <gmock/gmock.h>

namespace {

// Gives each test a party of two with known counts and runs script text through eval or typed. The
// screen and gameParts are reached through globals, so SetUp points them at this fixture and
// TearDown resets them before the members die.
class NativesTest : public TalkTest {
protected:
    // A screen without pictures: what the cursor shows can be seen.
    Screen screen{};
    char screenText[SCREEN_TEXT_BUFFER];

    void SetUp() override
    {
        TalkTest::SetUp();
        fillSave({character("Avatar", CLASS_FIGHTER, 150, 300),
                  character("Bram", CLASS_BARD, 100, 100)});
        save.players[0].xp = 1234;
        save.players[0].mp = 17;
        // The second player starts with status 'P', which pc-needs? reports as needing 'cure and
        // pc-heal turns into 'G'.
        save.players[1].status = 'P';
        save.gold = 29;
        // Food is kept in hundredths: adding 3 later raises 4200 to 4500, while party 'food gives
        // the raw 4200.
        save.food = 4200;
        save.torches = 3;
        save.gems = 4;
        save.keys = 5;
        save.sextants = 1;
        save.weapons[2] = 6;
        save.armor[7] = 2;
        save.reagents[0] = 11;
        startGame(town.get(), Coords(3, 3), CTX_CITY);
        screen.textBuffer = screenText;
        qel.screen = &screen;
        gameParts = GameParts();
        gameParts.innBegin = [] { log("inn"); };
    }
    void TearDown() override
    {
        qel.screen = nullptr;
        gameParts = GameParts();
        TalkTest::TearDown();
    }

    // The value of the script as its source form; "error: " and the
    // error's text after a throw.
    std::string eval(const std::string& text)
    {
        // Scripts share the configuration's thread, so words set by one eval, such as w, may still
        // be there for the next.
        UThread* ut = config->zephelThread();
        // A null result means the script threw; the error then lies on top of the thread's stack.
        UCell* res = zephel_evalUtf8(ut, text.c_str(), int(text.size()));
        UDataBuffer str;
        ur_strInit(&str, UR_ENC_UTF8, 0);
        std::string out;
        if (res) {
            ur_toStr(ut, res, &str, 0);
            // The buffer starts with no storage, so its pointer may be null; the check keeps a
            // null from reaching the string.
            out.assign(str.ptr.c ? str.ptr.c : "", size_t(str.used));
        } else {
            ur_toText(ut, ut->stack.ptr.cell, &str);
            out = "error: " + std::string(str.ptr.c ? str.ptr.c : "", size_t(str.used));
            // The reset comes after the error is turned into text, since it clears the thread's
            // state. Without it the next eval would start from a failed one.
            zephel_reset(ut);
        }
        ur_arrFree(&str);
        return out;
    }

    // eval after typing the keys.
    std::string typed(const std::string& keyScript, const std::string& text)
    {
        // The keys are queued first because the native reads them while the script runs.
        keys(keyScript);
        return eval(text);
    }
};

// The prefix is required as well as the text, so a script that merely returns a string holding the
// words does not pass.
MATCHER_P(Throws, text, "")
{
    return arg.compare(0, 7, "error: ") == 0 && arg.find(text) != std::string::npos;
}

//----------------------------------------------------------------------------
// Asking the player

TEST_F(NativesTest, InputChoiceOverBlocksAndStrings)
{
    // A block pairs each key with a value, and a lone last value is the answer to Escape or Enter;
    // without one the result is none. Words are looked up, so 'a' w gives 7. A string answers with
    // the key itself, counted from its current position: next "yn" still accepts 'n'.
    struct Case {
        const char* keys;
        const char* script;
        const char* want;
    } cases[] = {
        {"Escape", "input-choice ['b' 10 's' 20 5]", "5"},
        {"s", "input-choice ['b' 10 's' 20 5]", "20"},
        {"b", "input-choice ['b' 10 's' 20 5]", "10"},
        {"Space", "input-choice ['b' 10 's' 20]", "none"},
        {"a", "w: 7 input-choice ['a' w 'b' 2]", "7"},
        {"Enter", "w: 8 input-choice ['a' 1 w]", "8"},
        {"n", "input-choice \"yn\"", "'n'"},
        {"Escape", "input-choice \"yn\"", "none"},
        {"n", "input-choice next \"yn\"", "'n'"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        EXPECT_EQ(k.want, typed(k.keys, k.script));
    }
    EXPECT_THAT(typed("b", "input-choice ['a' 1 'b']"),
                Throws("input-choice expected block after 'b'"));
    // A key that is no choice is refused; the question goes on.
    EXPECT_EQ("'y'", typed("x\ny", "input-choice \"yn\""));
}

TEST_F(NativesTest, InputNumbersTextsAndPlayers)
{
    // The argument limits the length: 123 typed into two digits gives 12. Zero selects a default,
    // which for text keeps 14 of the 17 letters typed. Text comes back in lower case, and an empty
    // entry or the number 0 gives none. Player 7 is outside a party of two, so that is none too.
    struct Case {
        const char* keys;
        const char* script;
        const char* want;
    } cases[] = {
        {"text 42\nEnter", "input-number 2", "42"},
        {"text 123\nEnter", "input-number 2", "12"},
        {"text 1234567\nEnter", "input-number 0", "1234567"},
        {"Enter", "input-number 3", "none"},
        {"text 0\nEnter", "input-number 3", "none"},
        {"text Hello There\nEnter", "input-text 20", "\"hello there\""},
        {"text abcdefghijklmnopq\nEnter", "input-text 0", "\"abcdefghijklmn\""},
        {"Enter", "input-text 5", "none"},
        {"2", "input-player", "2"},
        {"Escape", "input-player", "none"},
        {"7", "input-player", "none"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        EXPECT_EQ(k.want, typed(k.keys, k.script));
    }
}

//----------------------------------------------------------------------------
// The party

TEST_F(NativesTest, PartyReadsTheSaveRecordByItemWord)
{
    // Each word reads its own field: 'dagger is weapons[2], 'mystic-robe is armor[7] and 'ash is
    // reagents[0]. A word that is no item, 'nothing, reads the food, and 'transport is none while
    // the party is on foot.
    struct Case {
        const char* script;
        const char* want;
    } cases[] = {
        {"party 'food", "4200"},     {"party 'gold", "29"},      {"party 'torch", "3"},
        {"party 'gem", "4"},         {"party 'key", "5"},        {"party 'sextant", "1"},
        {"party 'dagger", "6"},      {"party 'mystic-robe", "2"}, {"party 'ash", "11"},
        {"party 'members", "2"},     {"party 'transport", "none"}, {"party 'nothing", "4200"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        EXPECT_EQ(k.want, eval(k.script));
    }
    c->party->setTransport(MapTile(tile("horse")));
    EXPECT_EQ("horse", eval("party 'transport"));
}

TEST_F(NativesTest, MembersAttributesNeedsAndHealing)
{
    // Players count from 1 in scripts and from 0 in the save record, so 0 and 3 fall outside this
    // party and give none. Player 1 has 150 of 300 hit points and needs 'heal; player 2 has 100 of
    // 100 and does not need 'fullheal.
    struct Case {
        const char* script;
        const char* want;
    } cases[] = {
        {"pc-attr 0 str", "none"},       {"pc-attr 3 str", "none"},
        {"pc-attr 1 str", "20"},         {"pc-attr 1 dexterity", "20"},
        {"pc-attr 1 int", "20"},         {"pc-attr 1 mp", "17"},
        {"pc-attr 1 xp", "1234"},        {"pc-attr 1 hp", "150"},
        {"pc-attr 2 name", "\"Bram\""},  {"pc-needs? 0 'cure", "none"},
        {"pc-needs? 2 'cure", "true"},   {"pc-needs? 1 'cure", "false"},
        {"pc-needs? 1 'heal", "true"},   {"pc-needs? 2 'fullheal", "false"},
        {"pc-needs? 1 'resurrect", "false"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        EXPECT_EQ(k.want, eval(k.script));
    }
    EXPECT_THAT(eval("pc-attr 1 luck"), Throws("Invalid PC attribute 'luck"));
    EXPECT_THAT(eval("pc-needs? 1 'love"), Throws("Invalid PC need 'love"));

    eval("pc-heal 2 'cure");
    EXPECT_EQ('G', c->party->member(1)->getStatus());
    // Plain pc-heal logs no effect; only the /magic form below adds the spell line.
    EXPECT_TRUE(TalkLog::lines.empty());
    eval("pc-heal/magic 1 'fullheal");
    EXPECT_EQ(300, c->party->member(0)->getHp());
    EXPECT_EQ((std::vector<std::string>{"spell r -1 25"}), TalkLog::lines);
    EXPECT_THAT(eval("pc-heal 1 'mend"), Throws("Invalid PC remedy 'mend"));
    eval("pc-heal 0 'mend");
}

TEST_F(NativesTest, DamageKarmaViewsAndTheInn)
{
    // Player 1 falls from 150 to 100. Damage of 0 changes nothing, and player 5, who does not
    // exist, is passed over without an error.
    eval("damage-pc 1 50 damage-pc 2 0 damage-pc 5 10");
    EXPECT_EQ(100, c->party->member(0)->getHp());
    EXPECT_EQ(100, c->party->member(1)->getHp());
    save.karma[VIRT_HUMILITY] = 50;
    // The argument picks a karma action and is not an amount: action 4 takes 5 from humility.
    eval("karma 4");
    EXPECT_EQ(45, save.karma[VIRT_HUMILITY]);
    eval("view-stats 12");
    EXPECT_EQ(STATS_ITEMS, c->stats->getView());
    eval("view-stats 15");
    EXPECT_EQ(STATS_PARTY_OVERVIEW, c->stats->getView());
    eval("inn-sleep");
    EXPECT_TRUE(TalkLog::has("inn"));
    // Two coordinates leave the level at 0; three set it.
    eval("relocate 5,6");
    EXPECT_EQ(Coords(5, 6, 0), c->location->coords);
    eval("relocate 1,2,3");
    EXPECT_EQ(Coords(1, 2, 3), c->location->coords);
    EXPECT_TRUE(TalkLog::has("update"));
}

//----------------------------------------------------------------------------
// Paying and the inventory

TEST_F(NativesTest, PayRunsTheBlockTheGoldAllows)
{
    // The price is 10 * 3 = 30. With 29 gold the second block runs and nothing is taken; with
    // exactly 30 the first runs and the gold drops to 0.
    EXPECT_EQ("2", eval("pay 10 3 [1] [2]"));
    EXPECT_EQ(29, save.gold);
    save.gold = 30;
    EXPECT_EQ("1", eval("pay 10 3 [1] [2]"));
    EXPECT_EQ(0, save.gold);
    // The price is 2^62 * 4 = 2^64, which wraps to 0 in 64 bits and would seem payable with no
    // gold at all. It must count as too dear.
    EXPECT_EQ("2", eval("pay 4611686018427387904 4 [1] [2]")) << "a price past counting";
    // A price of 0 is payable with no gold, so the first block runs, and its error reaches the
    // caller.
    EXPECT_THAT(eval("pay 0 1 [nowhere-word] [2]"), Throws("nowhere-word"));
}

TEST_F(NativesTest, AddingAndRemovingItems)
{
    // The rows share one save record and must keep their order: gold goes 29, 34, 30 and daggers
    // 6, 8, 5. Counts stay within 0 to 99, so 3 + 200 torches give 99 and 4 - 10 gems give 0. The
    // word 'nothing again falls to food, taking 4500 to 4600.
    struct Case {
        const char* script;
        // A function, not a value, because the count must be read after the script has run.
        std::function<int()> count;
        int want;
        bool notified;
    } cases[] = {
        {"add-items 'torch 200", [&] { return save.torches; }, 99, true},
        {"add-items 'gem -10", [&] { return save.gems; }, 0, true},
        {"add-items 'dagger 2", [&] { return save.weapons[2]; }, 8, true},
        {"add-items 'ash 100", [&] { return save.reagents[0]; }, 99, true},
        {"add-items 'food 3", [&] { return int(save.food); }, 4500, false},
        {"add-items 'nothing 1", [&] { return int(save.food); }, 4600, false},
        {"add-items 'gold 5", [&] { return save.gold; }, 34, false},
        {"add-items 'members 5", [&] { return c->party->size(); }, 2, true},
        {"remove-items 'mystic-robe 5", [&] { return save.armor[7]; }, 0, false},
        {"remove-items 'dagger 3", [&] { return save.weapons[2]; }, 5, false},
        {"remove-items 'gold 4", [&] { return save.gold; }, 30, false},
        {"remove-items 'torch 4", [&] { return save.torches; }, 99, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.script);
        // Old events are dropped so that a notice from an earlier row cannot count for this one.
        events.clear();
        EXPECT_EQ("~unset!~", eval(k.script));
        EXPECT_EQ(k.want, k.count());
        bool items = false;
        for (const std::string& e : events)
            items |= e == "9 -1";
        EXPECT_EQ(k.notified, items);
    }
    // A ship is not given this way and the party stays on foot, but a horse becomes its transport
    // at once.
    eval("add-item 'ship");
    EXPECT_EQ(TRANSPORT_FOOT, c->transportContext);
    eval("add-item 'horse");
    EXPECT_EQ(tile("horse"), c->party->getTransport().id);
}

//----------------------------------------------------------------------------
// Waiting, sound and the screen

TEST_F(NativesTest, WaitingMusicSpeechCursorAndText)
{
    keys("wait 3000");      // the keys do not run dry meanwhile
    uint32_t before = getTicks();
    eval("game-wait 2000");
    EXPECT_GE(getTicks() - before, 2000u);
    EXPECT_TRUE(screen.cursorOn);
    eval("cursor false");
    EXPECT_FALSE(screen.cursorOn);

    // A number plays that track, 'here the place's own music, and none stops it; a string does
    // nothing.
    eval("music 3 music 'here music none music \"x\"");
    // The stream is logged one higher, so 9,4 becomes 10 4. A bare number takes its stream from
    // voice and adds to its line: 2,10 with 3 gives 3 13. When voice is no pair, as with 5,
    // nothing is spoken.
    eval("vo 9,4 voice: 2,10 vo 3 voice: 5 vo 1");
    EXPECT_EQ((std::vector<std::string>{"music 3", "locale", "stop", "speak 10 4", "speak 3 13"}),
              TalkLog::lines);

    // Empties the text gathered so far, so the next said() holds only this script's output.
    said();
    // The percent sign is printed as it stands, a string prints from its current position, and the
    // number 12 prints nothing.
    eval(">> \"100% sure^/\" >> 'x' >> 12 >> next \"abc\"");
    EXPECT_EQ("100% sure\nxbc", said());
}

TEST_F(NativesTest, WithoutAGameTheGamesNativesRefuse)
{
    delete c;
    // The natives tell by this pointer whether a game runs, so it must be null and not left
    // pointing at the deleted object.
    c = nullptr;
    for (const char* script : {"party 'gold", "karma 1", "pay 1 1 [] []", "add-items 'gold 1",
                               "input-number 2", "relocate 1,1", "pc-attr 1 str"}) {
        SCOPED_TRACE(script);
        EXPECT_THAT(eval(script), Throws("No game is running"));
    }
    // Music and printing need no game and still work.
    EXPECT_EQ("~unset!~", eval("music 2 >> \"quiet\""));
}

} // namespace

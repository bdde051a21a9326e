// Key scripts: the lines they hold, the lines they refuse, and the queue
// that gives them out on the clock and closes the window when it runs dry.

#include "display/event_allegro.h"
#include "shell/clock.h"
#include "shell/keyscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A refused script is recorded as a failure with the parser's own message, yet the items are still
// returned. EXPECT is needed here because gtest's ASSERT macros work only in functions returning
// void.
std::vector<KeyScriptItem> parsed(const std::string& text)
{
    std::vector<KeyScriptItem> items;
    std::string error;
    EXPECT_TRUE(keyscript_parse(text.data(), text.size(), &items, &error)) << error;
    return items;
}

// The key codes the event loop makes of the script's keys, with waits
// written as "wMS" and shots as "shot".
std::vector<std::string> codes(const std::string& text)
{
    std::vector<std::string> out;
    for (const KeyScriptItem& it : parsed(text)) {
        // Kinds other than WAIT and SHOT are taken as keys, so an item of a new kind would need
        // its own branch here before its event is read.
        if (it.kind == KeyScriptItem::WAIT)
            out.push_back("w" + std::to_string(it.waitMs));
        else if (it.kind == KeyScriptItem::SHOT)
            out.push_back("shot");
        else
            out.push_back(std::to_string(event_translateKey(it.event.keycode, it.event.unichar,
                                                            it.event.modifiers)));
    }
    return out;
}

TEST(KeyScript, LinesGiveTheKeysTheKeyboardWould)
{
    struct Case {
        const char* line;
        std::vector<std::string> codes;
    };
    // Alt adds 128 to the key's code: 'x' is 120, so Alt-x gives 248, and F4 is 317 (F1 is 314),
    // so Alt-F4 gives 445. With Ctrl as well, 'x' first becomes 24, giving 152.
    const std::vector<Case> cases = {
        {"a", {"97"}},
        {"A", {"65"}},
        {"7", {"55"}},
        {"?", {"63"}},
        {"#x", {}},                     // a comment line
        {"Enter", {"13"}},
        {"enter", {"13"}},
        {"Escape", {"27"}},
        {"Space", {"32"}},
        {"Backspace", {"8"}},
        {"Tab", {"9"}},
        {"Up", {"91"}},
        {"Down", {"47"}},
        {"Left", {"59"}},
        {"Right", {"39"}},
        {"Shift-Up", {"91"}},
        {"Pause", {"328"}},
        {"F1", {"314"}},
        {"F12", {"325"}},
        {"Alt-x", {"248"}},
        {"alt-X", {"216"}},             // Alt with a typed 'X'
        {"Alt-F4", {"445"}},
        {"Alt-p", {"240"}},
        {"Ctrl-c", {"3"}},
        {"Ctrl-C", {"3"}},
        {"Shift-a", {"65"}},
        {"Ctrl-Alt-x", {"152"}},        // Alt decides: the control character plus 128
        {"Alt--", {"173"}},
        {"-", {"45"}},
        {"  b   # a key and a comment", {"98"}},
        {"text hi there", {"104", "105", "32", "116", "104", "101", "114", "101"}},
        {"text a#b", {"97", "35", "98"}},
        {"wait 250", {"w250"}},
        {"wait 0", {"w0"}},
        {"wait 2147483647", {"w2147483647"}},
        {"shot", {"shot"}},
        {"", {}},
        {"   \t  ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(codes(c.line), c.codes);
    }
    // Lines with Windows line ends, and the line numbers kept.
    std::vector<KeyScriptItem> items = parsed("a\r\n\r\n# note\r\nwait 5\r\nb");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].line, 1);
    EXPECT_EQ(items[1].line, 4);
    EXPECT_EQ(items[2].line, 5);
}

TEST(KeyScript, UnknownLinesAreRefusedWithTheirNumber)
{
    struct Case {
        std::string text;
        const char* error;
    };
    // The first case spells out the whole message; the others give only a fragment to be found in
    // it. 2147483648 is one more than the largest wait accepted above.
    const std::vector<Case> cases = {
        {"a\nb\nhello", "key script line 3: unknown line: \"hello\""},
        {"F13", "line 1: unknown line"},
        {"F0", "line 1: unknown line"},
        {"F01", "line 1: unknown line"},
        {"Alt-", "line 1: unknown line"},
        {"Meta-x", "line 1: unknown line"},
        {"Ctrl-Shift-", "line 1: unknown line"},
        {"wait", "line 1: unknown line"},
        {"wait x", "line 1: wait needs milliseconds"},
        {"wait -5", "line 1: wait needs milliseconds"},
        {"wait 2147483648", "line 1: wait needs milliseconds"},
        {"wait 5 6", "line 1: wait needs milliseconds"},
        {"text", "line 1: unknown line"},
        {"text a\tb", "line 1: cannot type this"},
        {"a\n\xc3\xa9", "line 2: not a printable ASCII text"},
        {std::string("a\nb\0c", 5), "line 2: not a printable ASCII text"},
        {"shot 2", "line 1: unknown line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<KeyScriptItem> items;
        std::string error;
        // Data and size are passed separately so that the case with an embedded NUL reaches the
        // parser with all five bytes, not just the three before the NUL.
        EXPECT_FALSE(keyscript_parse(c.text.data(), c.text.size(), &items, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(ScriptedInput, WaitsHoldTheQueueOnTheClockAndDryGivesOneCloseADrain)
{
    VirtualClock clock;
    ScriptedInput input(&clock);
    std::string error;
    int shots = 0;
    // Being static, the pointer can be used by the lambda without a capture. It is set on each run
    // because the counter it points to is a local.
    static int* shotCount;
    shotCount = &shots;
    // Stores the number handed to the hook, not a count of calls.
    input.onShot = [](int n) { *shotCount = n; };
    ASSERT_TRUE(input.addScript("a\nwait 100\nshot\nb\n", &error)) << error;

    // Drains the queue as the event loop does: everything pending.
    auto drain = [&] {
        std::string got;
        WindowEvent ev;
        // The loop ends only when poll returns false, which happens both at an unfinished wait and
        // after the close of a dry queue.
        while (input.poll(&ev))
            got += ev.kind == WindowEvent::CLOSE ? '!' : char(ev.unichar);
        return got;
    };
    EXPECT_EQ(drain(), "a");
    // One millisecond short of the wait, so neither the shot nor the key behind it may come out.
    clock.sleep(99);
    EXPECT_EQ(drain(), "");
    EXPECT_EQ(shots, 0);
    clock.sleep(1);
    // At exactly 100 ms the wait is over. The shot runs its hook without adding a character, then
    // the key and the close follow in the same drain.
    EXPECT_EQ(drain(), "b!");
    EXPECT_EQ(shots, 1);
    EXPECT_TRUE(input.dry());
    // A dry queue gives its close again in each later drain.
    EXPECT_EQ(drain(), "!");
    EXPECT_EQ(drain(), "!");
}

} // namespace

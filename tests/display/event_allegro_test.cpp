// The translation of the window system's key and mouse events into the
// program's key codes and mouse actions.

#include "display/event_allegro.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(KeyTranslation, Table)
{
    const unsigned SHIFT = INPUT_MOD_SHIFT, CTRL = INPUT_MOD_CTRL, ALT = INPUT_MOD_ALT,
                   WIN = INPUT_MOD_LWIN;
    const int A = INPUT_KEY_A, F1 = INPUT_KEY_F1;
    struct Case {
        const char* what;
        int keycode, unichar;
        unsigned mods;
        int code;
    };
    const std::vector<Case> cases = {
        {"a", A, 'a', 0, 'a'},
        {"Shift-A", A, 'A', SHIFT, 65},
        {"Enter", INPUT_KEY_ENTER, 13, 0, 13},
        {"Escape", INPUT_KEY_ESCAPE, 27, 0, 27},
        {"Space", INPUT_KEY_SPACE, ' ', 0, 32},
        {"Tab", INPUT_KEY_TAB, 9, 0, 9},
        // Backspace, Delete, the cursor keys and Pause ignore modifiers.
        {"Backspace", INPUT_KEY_BACKSPACE, 8, 0, 8},
        {"Delete", INPUT_KEY_DELETE, 127, 0, 8},
        {"Alt-Backspace", INPUT_KEY_BACKSPACE, 8, ALT, 8},
        {"Up", INPUT_KEY_UP, 0, 0, '['},
        {"Down", INPUT_KEY_DOWN, 0, 0, '/'},
        {"Left", INPUT_KEY_LEFT, 0, 0, ';'},
        {"Right", INPUT_KEY_RIGHT, 0, 0, '\''},
        {"Shift-Up", INPUT_KEY_UP, 0, SHIFT, '['},
        {"Ctrl-Right", INPUT_KEY_RIGHT, 0, CTRL, '\''},
        {"Pause", INPUT_KEY_PAUSE, 0, 0, 328},
        {"Alt-Pause", INPUT_KEY_PAUSE, 0, ALT, 328},
        // Function keys without a typed character.
        {"F1", F1, 0, 0, 314},
        {"F5", F1 + 4, 0, 0, 318},
        {"F12", INPUT_KEY_F12, 0, 0, 325},
        {"Alt-F4", F1 + 3, 0, ALT, 445},
        {"Win-F2", F1 + 1, 0, WIN, 315 + 512},
        // Alt adds 128, whatever else is held.
        {"Alt-a", A, 'a', ALT, 225},
        {"Alt-p", A + 15, 'p', ALT, 240},
        {"Alt-x", A + 23, 'x', ALT, 248},
        {"Alt-Ctrl-x", A + 23, 24, ALT | CTRL, 24 + 128},
        {"Alt-Win-a", A, 'a', ALT | WIN, 225},
        // Else the left Windows key adds 512.
        {"Win-a", A, 'a', WIN, 'a' + 512},
        {"Win-Ctrl-a", A, 1, WIN | CTRL, 1 + 512},
        // Else Ctrl gives a letter's key number.
        {"Ctrl-A", A, 1, CTRL, 1},
        {"Ctrl-Shift-C", A + 2, 3, CTRL | SHIFT, 3},
        {"Ctrl-Z", INPUT_KEY_Z, 26, CTRL, 26},
        // A key with no character and no F-key number gives 0.
        {"LShift", 215, 0, 0, 0},
        {"Alt-LShift", 215, 0, ALT, 128},
        {"Win-LShift", 215, 0, WIN, 512},
        // Ctrl with a key that is no letter names no key: its key number
        // would alias a command key (Ctrl-0 gave Escape, Ctrl-F1 cursor
        // down, Ctrl-Enter 'C').
        {"Ctrl-0", INPUT_KEY_0, '0', CTRL, 0},
        {"Ctrl-F1", F1, 0, CTRL, 0},
        {"Ctrl-Enter", INPUT_KEY_ENTER, 13, CTRL, 0},
        // Characters beyond 7 bits give 0 rather than a command key's code
        // ('o' with umlaut would be Alt-v's 'v', the section sign cursor
        // right).
        {"o umlaut", 0, 246, 0, 0},
        {"section sign", 0, 167, 0, 0},
        {"Alt-o umlaut", 0, 246, ALT, 128},
        {"Cyrillic a", 0, 0x430, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(event_translateKey(c.keycode, c.unichar, c.mods), c.code);
    }
    EXPECT_EQ(KEY_ALT_F4, 445);
}

TEST(MouseTranslation, MotionButtonsAndWheel)
{
    struct Case {
        const char* what;
        WindowEvent::Kind kind;
        int x, y, dz, dw;
        unsigned button;
        InputEvent expect;
    };
    const std::vector<Case> cases = {
        {"motion", WindowEvent::MOUSE_AXES, 100, 50, 0, 0, 0, {INPUT_MOTION, 0, 0, 100, 50}},
        {"wheel up", WindowEvent::MOUSE_AXES, 100, 50, 1, 0, 0, {INPUT_WHEEL, 0, 0, 0, 1}},
        {"wheel sideways", WindowEvent::MOUSE_AXES, 7, 8, 0, -2, 0, {INPUT_WHEEL, 0, 0, -2, 0}},
        {"left down", WindowEvent::MOUSE_DOWN, 3, 4, 0, 0, 1, {INPUT_BUTTON_DOWN, 1, 0, 3, 4}},
        {"right down", WindowEvent::MOUSE_DOWN, 3, 4, 0, 0, 2, {INPUT_BUTTON_DOWN, 3, 0, 3, 4}},
        {"middle up", WindowEvent::MOUSE_UP, 5, 6, 0, 0, 3, {INPUT_BUTTON_UP, 2, 0, 5, 6}},
        {"button 5", WindowEvent::MOUSE_UP, 5, 6, 0, 0, 5, {INPUT_BUTTON_UP, 5, 0, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowEvent ev;
        ev.kind = c.kind;
        ev.x = c.x;
        ev.y = c.y;
        ev.dz = c.dz;
        ev.dw = c.dw;
        ev.button = c.button;
        InputEvent out;
        ASSERT_TRUE(event_translateMouse(ev, &out));
        EXPECT_EQ(out.type, c.expect.type);
        EXPECT_EQ(out.button, c.expect.button);
        EXPECT_EQ(out.state, 0);
        EXPECT_EQ(out.x, c.expect.x);
        EXPECT_EQ(out.y, c.expect.y);
    }
    WindowEvent key;
    key.kind = WindowEvent::KEY_CHAR;
    InputEvent out;
    EXPECT_FALSE(event_translateMouse(key, &out));
}

} // namespace

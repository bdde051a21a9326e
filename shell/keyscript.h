// Key scripts: keys for the event loop read from a text instead of the
// keyboard, so that the program can be run without a person at it.
//
// One event a line; blank lines are skipped and a '#' at the start of a
// line or after a blank starts a comment.  A line is
//   - a single character, sent as that character (an upper-case letter
//     with Shift held);
//   - a key name: Enter, Escape, Space, Backspace, Tab, Up, Down, Left,
//     Right, F1 to F12, Pause (letter case does not matter);
//   - either of those after modifier prefixes Alt-, Ctrl-, Shift-
//     (Alt-x, Ctrl-c, Shift-Up, Ctrl-Alt-F4);
//   - "text WORDS": each character of WORDS in turn, blanks included;
//   - "wait MS": MS milliseconds of game time pass with no input (MS below
//     2^31, about 24 days);
//   - "shot": a numbered screenshot is taken.
// Any other line is refused with its line number.
#ifndef SHELL_KEYSCRIPT_H
#define SHELL_KEYSCRIPT_H

#include "display/input.h"

#include <cstddef>
#include <string>
#include <vector>

class TickClock;

struct KeyScriptItem {
    enum Kind { KEY, WAIT, SHOT };
    Kind kind = KEY;
    WindowEvent event;      // KEY: a KEY_CHAR event
    uint32_t waitMs = 0;    // WAIT
    int line = 0;           // where it was written
};

// Parses a key script, appending its items.  False with the reason (which
// names the line) in error at the first line it refuses; out then holds
// the items before it.
bool keyscript_parse(const char* text, size_t length, std::vector<KeyScriptItem>* out,
                     std::string* error);

// The KEY_CHAR event of one key line ("a", "Alt-x", "Shift-Up"); false when
// the line names no key.
bool keyscript_key(const std::string& line, WindowEvent* out);

// A queue of input for the event loop: key-script items and events pushed
// by tests, given out in order.  A wait holds the queue back until that
// much time passed on the clock.  Once the queue ran dry it gives one close
// event per drain of the event loop, as if the window were closed, so that
// no loop waits for ever.
class ScriptedInput : public InputSource {
public:
    // clock null: the event loop's clock (getTicks).
    explicit ScriptedInput(TickClock* clock = nullptr) : clock_(clock) {}

    void add(const KeyScriptItem& item) { items_.push_back(item); }
    void add(const std::vector<KeyScriptItem>& items);
    void push(const WindowEvent& event);
    void pushWait(uint32_t ms);
    // Parses and appends a key script; false as keyscript_parse.
    bool addScript(const std::string& text, std::string* error);

    bool poll(WindowEvent* out) override;

    // Every item was given out.
    bool dry() const { return next_ >= items_.size(); }
    // Called at each "shot" line with its number, counting from 1.
    void (*onShot)(int number) = nullptr;

private:
    uint32_t now();

    TickClock* clock_;
    std::vector<KeyScriptItem> items_;
    size_t next_ = 0;
    bool waiting_ = false;
    uint32_t waitStart_ = 0;
    bool closeGiven_ = false;
    int shots_ = 0;
};

#endif

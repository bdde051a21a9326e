// The controllers of the blocking questions: a typed line, a choice among
// keys, a party member, a direction, an action letter, any key, and one
// that swallows every key.
//
// Each is pushed on the event handler's stack while a nested loop runs
// (WaitableController::waitFor); the loop ends when the controller has its
// answer.  EventHandler's read operations (readChoice, readString and the
// others, shell/event.h) make them on their own stack frame; game code
// calls those.  Keys a controller refuses (false) are dropped and the wait
// goes on.
#ifndef SHELL_PROMPT_H
#define SHELL_PROMPT_H

#include "data/config_types.h"
#include "shell/controller.h"

#include <bitset>
#include <string>

class TextView;

// The sound of a refused key in a typed line.
constexpr int PROMPT_SOUND_REFUSED = 4;

// A typed line, at text cells of the screen or of a text view.
class ReadStringController : public WaitableController<std::string> {
public:
    // At most maxLen characters from the cell (screenX, screenY) on: cells
    // of the view when one is given, else of the screen.  accepted null:
    // Backspace, line feed, carriage return, space, digits and letters;
    // otherwise exactly its characters.
    ReadStringController(int maxLen, int screenX, int screenY, TextView* view = nullptr,
                         const char* accepted = nullptr);

    bool keyPressed(int key) override;

    // The characters a read takes by default.
    static const char* const defaultAccepted;

protected:
    int32_t maxLen;
    int32_t screenX, screenY;
    TextView* view;
    std::bitset<128> accepted;

private:
    void drawAt(int column, const char* text);
    void moveCursor(int column);
};

// One key among the choices (every key when there are none); letters are
// lower case.
class ReadChoiceController : public WaitableController<int> {
public:
    explicit ReadChoiceController(const std::string& choices);

    bool keyPressed(int key) override;

protected:
    std::string choices;
    // Whether the key's character is among the choices.
    bool isChoice(int key) const;
    // The key in upper case at the text cursor, when the cursor is on.
    static void echo(int key);
};

// A party member's number, Space, Escape or line feed: the value is the key
// code, or '0' for a key that names no member of the saved game's party.
class ReadPlayerController : public ReadChoiceController {
public:
    ReadPlayerController();

    bool keyPressed(int key) override;
    // The member index 0..7, or -1.
    int waitFor() override;
    int getPlayer() { return getValue() - '1'; }
};

// A cursor key's direction; Enter, Escape and Space give none.
class ReadDirController : public WaitableController<Direction> {
public:
    bool keyPressed(int key) override;
};

// A letter from 'A' to the last letter (its index from 0), or -1 for
// Enter, Escape and Space; other keys print the prompt again.
class AlphaActionController : public WaitableController<int> {
public:
    AlphaActionController(char lastLetter, const std::string& prompt)
        : lastLetter(lastLetter), prompt(prompt) {}

    bool keyPressed(int key) override;

protected:
    char lastLetter;
    std::string prompt;
};

// Ends its loop at the first key, left click or timer call.
class AnyKeyController : public Controller {
public:
    explicit AnyKeyController(short timerRate = 0) : Controller(timerRate) {}

    bool keyPressed(int key) override;
    bool inputEvent(const InputEvent* event) override;
    void timerFired() override;

    // Run this controller as EventHandler::runController does, without a
    // time-out or with one of 10000 ms of game-timer ticks.
    void wait();
    void waitTimeout();
};

// Swallows every key; the pause and quit keys still reach the global key
// handler first.
class IgnoreKeysController : public Controller {
public:
    bool keyPressed(int key) override;
};

// The timer rate of a wait for a key with its time-out: 10000 ms in ticks
// of the event handler's timer interval.
int prompt_timeoutTicks();

#endif

// The controllers of the blocking questions, and the event handler's read
// operations that run them.
//
// Index: sound and the message-area cursor; the typed line; choices,
// players, directions and action letters; any key; the read operations.

#include "shell/prompt.h"

#include "data/savegame.h"
#include "data/services.h"
#include "display/event_allegro.h"
#include "display/input.h"
#include "display/screen.h"
#include "display/textview.h"
#include "shell/event.h"
#include "shell/hooks.h"
#include "shell/qel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

// The most characters the string reads keep: readBuffer and its terminator.
static const int kReadMax = int(sizeof(EventHandler::readBuffer)) - 1;

static void play(int sound)
{
    if (shellHooks.sound.play)
        shellHooks.sound.play(sound);
}

// The text cell of the message area's write position (column 24 + the
// game context's column, row 12 + its line).
static void messageCursor(int* col, int* row)
{
    *col = 24 + (screenGame.col ? *screenGame.col : 0);
    *row = 12 + (screenGame.line ? *screenGame.line : 0);
}

static bool upperLetter(int key) { return key >= 'A' && key <= 'Z'; }
static bool lowerLetter(int key) { return key >= 'a' && key <= 'z'; }

//----------------------------------------------------------------------------
// The typed line

const char* const ReadStringController::defaultAccepted =
    "\b\n\r 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

ReadStringController::ReadStringController(int maxLen_, int x, int y, TextView* view_,
                                           const char* acceptedChars)
    : maxLen(maxLen_), screenX(x), screenY(y), view(view_)
{
    // A null set means the default one. Characters from 128 up are left out, in line with
    // keyPressed, which refuses such keys.
    for (const char* p = acceptedChars ? acceptedChars : defaultAccepted; *p; ++p)
        if (static_cast<unsigned char>(*p) < 128)
            accepted.set(static_cast<unsigned char>(*p));
}

void ReadStringController::drawAt(int column, const char* text)
{
    if (view) {
        view->textAt(column, screenY, text);
        return;
    }
    screenShowCursor(false);
    // The text goes through "%s" so that a typed percent sign is not read as a conversion.
    screenTextAt(column, screenY, "%s", text);
    screenShowCursor(true);
}

void ReadStringController::moveCursor(int column)
{
    if (view) {
        view->setCursorPos(column, screenY);
        return;
    }
    // Subtracting 24 undoes the offset that messageCursor adds: a cursor at screen column 30 is
    // stored as column 6 of the message area.
    screenSetCursorPos(column, screenY);
    // The message area goes on where the typed line ends.
    if (screenGame.col)
        *screenGame.col = column - 24;
}

bool ReadStringController::keyPressed(int key)
{
    // The range is checked first because the key is an index into the accepted set below.
    if (key < 0 || key >= 128) {
        play(PROMPT_SOUND_REFUSED);
        return false;
    }
    // The set governs the editing keys too: without '\n' and '\r' in it Enter could not end the
    // line. Escape is not in the default set, so it normally goes to qel_selectGame and leaves the
    // typed line and the wait as they are.
    if (!accepted.test(size_t(key))) {
        if (key == KEY_ESCAPE) {
            qel_selectGame();
            return true;
        }
        play(PROMPT_SOUND_REFUSED);
        return false;
    }
    const int len = int(value.size());
    switch (key) {
    case KEY_BACKSPACE:
        if (len == 0) {
            play(PROMPT_SOUND_REFUSED);
        } else {
            value.pop_back();
            // len is still the length before the removal. With "abc" starting at column 24, the
            // blank goes to column 26 and the cursor stays there for the next character.
            drawAt(screenX + len - 1, " ");
            moveCursor(screenX + len - 1);
        }
        return true;
    case '\n':
    case '\r':
        if (exitWhenSet)
            Controller_endWait();
        return true;
    // Reached only when the caller's set contains Escape; the read then ends with an empty line.
    case KEY_ESCAPE:
        value.clear();
        if (exitWhenSet)
            Controller_endWait();
        return true;
    default:
        break;
    }
    // Tested after the editing keys, so a full line can still be shortened or ended. The refused
    // key counts as handled.
    if (len >= maxLen) {
        play(PROMPT_SOUND_REFUSED);
        return true;
    }
    value.push_back(char(key));
    const char text[2] = {char(key), 0};
    drawAt(screenX + len, text);
    moveCursor(screenX + len + 1);
    return true;
}

//----------------------------------------------------------------------------
// Choices, players, directions and action letters

ReadChoiceController::ReadChoiceController(const std::string& choices_) : choices(choices_)
{
}

bool ReadChoiceController::isChoice(int key) const
{
    // An empty set of choices accepts every key.
    return choices.empty() || choices.find(char(key & 0xFF)) != std::string::npos;
}

void ReadChoiceController::echo(int key)
{
    // Space and control keys are accepted without being drawn. Letters appear in upper case
    // although the stored value is lower case.
    if (!screenCursorEnabled() || key < 33 || key > 127)
        return;
    int col, row;
    screenCursorPos(&col, &row);
    screenShowChar(std::toupper(key), col, row);
}

bool ReadChoiceController::keyPressed(int key)
{
    // Letters are folded before the comparison, so the choices have to list them in lower case; an
    // upper case letter there would never match.
    if (upperLetter(key))
        key = std::tolower(key);
    if (!isChoice(key))
        return false;
    echo(key);
    value = key;
    if (exitWhenSet)
        Controller_endWait();
    return true;
}

ReadPlayerController::ReadPlayerController() : ReadChoiceController("12345678 \033\n")
{
}

bool ReadPlayerController::keyPressed(int key)
{
    if (upperLetter(key))
        key = std::tolower(key);
    // A wrong key does not end the wait, but it resets the value to '0', the mark for no player.
    if (!isChoice(key)) {
        value = '0';
        return false;
    }
    echo(key);
    value = key;
    const int members = qel.saveGame ? qel.saveGame->members : 0;
    // Space, Escape and Enter lie below '1' and so become '0', as does a digit beyond the party:
    // with 4 members, '4' stays and '5' turns into '0'. Without a saved game there are no members,
    // and every accepted key gives '0'.
    if (value < '1' || value > '0' + members)
        value = '0';
    if (exitWhenSet)
        Controller_endWait();
    return true;
}

int ReadPlayerController::waitFor()
{
    // Turns the digit into an index from zero: '3' gives 2, and '0' gives -1 for no player.
    return WaitableController<int>::waitFor() - '1';
}

// The direction of a cursor key; none for any other key.
static Direction cursorDirection(int key)
{
    switch (key) {
    case KEY_LEFT: return DIR_WEST;
    case KEY_UP: return DIR_NORTH;
    case KEY_RIGHT: return DIR_EAST;
    case KEY_DOWN: return DIR_SOUTH;
    default: return DIR_NONE;
    }
}

bool ReadDirController::keyPressed(int key)
{
    Direction d = cursorDirection(key);
    // Enter, Escape and space end the question with DIR_NONE, so callers must expect that value;
    // other keys leave it waiting.
    if (d == DIR_NONE && key != KEY_ENTER && key != KEY_ESCAPE && key != KEY_SPACE)
        return false;
    value = d;
    if (exitWhenSet)
        Controller_endWait();
    return true;
}

bool AlphaActionController::keyPressed(int key)
{
    if (lowerLetter(key))
        key = std::toupper(key);
    // '@' comes just before 'A' in ASCII, so this branch takes the letters and everything above
    // them. With a last letter of 'p', the keys A to P are accepted and give 0 to 15; a higher key
    // prints the prompt again and the wait goes on.
    if (key > '@') {
        if (key <= std::toupper(static_cast<unsigned char>(lastLetter))) {
            screenMessage("%c\n", key);
            value = key - 'A';
            if (exitWhenSet)
                Controller_endWait();
            return true;
        }
        screenMessage("\n%s", prompt.c_str());
        return false;
    }
    if (key == KEY_ENTER || key == KEY_ESCAPE || key == KEY_SPACE) {
        screenMessage("\n");
        // -1 cannot be mistaken for a letter, since 'A' gives 0.
        value = -1;
        if (exitWhenSet)
            Controller_endWait();
        return true;
    }
    screenMessage("\n%s", prompt.c_str());
    return false;
}

//----------------------------------------------------------------------------
// Any key

bool AnyKeyController::keyPressed(int)
{
    Controller_endWait();
    return true;
}

bool AnyKeyController::inputEvent(const InputEvent* event)
{
    // Only a press of button 1 ends the wait, yet each event is reported as handled.
    if (event->type == INPUT_BUTTON_DOWN && event->button == 1)
        Controller_endWait();
    return true;
}

void AnyKeyController::timerFired()
{
    Controller_endWait();
}

int prompt_timeoutTicks()
{
    const int interval = qel.eventHandler ? qel.eventHandler->timerInterval : 0;
    // An interval of 250 gives 40 ticks. The result is 0 without an event handler or with an
    // interval that is not positive, which also avoids a division by zero.
    return interval > 0 ? 10000 / interval : 0;
}

void AnyKeyController::wait()
{
    // Cleared on each call, because an earlier waitTimeout on the same controller leaves its rate
    // behind.
    timerRate = 0;
    qel.eventHandler->runController(this);
}

void AnyKeyController::waitTimeout()
{
    // The limit keeps the narrowing to 16 bits from changing the number.
    timerRate = int16_t(std::min(prompt_timeoutTicks(), 32767));
    qel.eventHandler->runController(this);
}

bool IgnoreKeysController::keyPressed(int)
{
    // Takes each key and never ends the wait itself.
    return true;
}

//----------------------------------------------------------------------------
// The read operations

// Pushes a waitable controller and waits for its value.
template <class C>
static auto runRead(C& controller)
{
    // The controller lives on the caller's stack and is pushed by address, so it has to stay alive
    // until waitFor returns. The template keeps its concrete type, which lets choosePlayer get
    // ReadPlayerController's own waitFor with its shift to an index. The value is returned as a
    // copy and outlasts the controller.
    qel.eventHandler->pushController(&controller);
    return controller.waitFor();
}

int EventHandler::readChoice(const char* choices)
{
    ReadChoiceController c(choices ? choices : "");
    return runRead(c);
}

int EventHandler::readAlphaAction(char lastLetter, const char* prompt)
{
    AlphaActionController c(lastLetter, prompt ? prompt : "");
    return runRead(c);
}

// The string reads keep what readBuffer holds: a request for more is cut,
// so that the line shown is the line kept and a key past it is refused.
static int readLimit(int maxLen)
{
    return std::min(maxLen, kReadMax);
}

int EventHandler::readInt(int maxDigits)
{
    int col, row;
    messageCursor(&col, &row);
    // The set has no minus sign, so no negative number can be typed. Spaces are allowed: strtol
    // skips leading ones and stops at a later one, so "12 3" gives 12. An empty line gives 0.
    ReadStringController c(readLimit(maxDigits), col, row, nullptr, "0123456789 \n\r\b");
    const std::string text = runRead(c);
    return int(std::strtol(text.c_str(), nullptr, 10));
}

// The accepted characters: the default set and the extra ones.
static std::string withExtra(const char* extra)
{
    std::string set = ReadStringController::defaultAccepted;
    if (extra)
        set += extra;
    return set;
}

static const char* keepLine(const std::string& line)
{
    // The string reads share this one buffer, so a caller must use or copy the result before the
    // next of them overwrites it.
    char* buffer = qel.eventHandler->readBuffer;
    const size_t n = std::min(line.size(), size_t(kReadMax));
    std::memcpy(buffer, line.data(), n);
    buffer[n] = 0;
    return buffer;
}

const char* EventHandler::readString(int maxLen, const char* extra)
{
    int col, row;
    messageCursor(&col, &row);
    // The temporary set lives until the constructor has returned, which is enough because the
    // constructor only reads its characters into the accepted set.
    ReadStringController c(readLimit(maxLen), col, row, nullptr, withExtra(extra).c_str());
    return keepLine(runRead(c));
}

const char* EventHandler::readStringView(int maxLen, TextView* view, const char* extra)
{
    // The line starts at the view's own cursor, so the view must not be null here, unlike in the
    // controller.
    ReadStringController c(readLimit(maxLen), view->cursorX, view->cursorY, view,
                           withExtra(extra).c_str());
    return keepLine(runRead(c));
}

Direction EventHandler::readDir()
{
    ReadDirController c;
    return runRead(c);
}

int EventHandler::choosePlayer()
{
    ReadPlayerController c;
    // The result is an index from zero, or -1 when no member was chosen.
    return runRead(c);
}

void EventHandler::waitAnyKey()
{
    AnyKeyController c(0);
    qel.eventHandler->runController(&c);
}

void EventHandler::waitAnyKeyTimeout()
{
    AnyKeyController c(int16_t(std::min(prompt_timeoutTicks(), 32767)));
    qel.eventHandler->runController(&c);
}

void EventHandler::ignoreInput()
{
    IgnoreKeysController c;
    qel.eventHandler->runController(&c);
}

// The event loop: the controller stack, timed events driven by a fixed-step
// game timer, frame pacing, the pause screen, timed waits and mouse-area
// sets.
//
// One EventHandler exists per loaded module (qel.eventHandler).  Loops
// nest: every blocking question runs a nested loop on the same handler
// until its controller is done.  Quitting sets `ended`, which stays set so
// that every loop returns in turn; the stage loop then leaves or reloads.
//
// Each pass of a loop drains the window's events, fires at most one game-
// timer tick, ends the frame and sleeps.  The timer follows the frame
// count, not the clock (its accumulator grows by the frame duration each
// pass and pays one interval a tick), so a slow frame never brings extra
// ticks.  The sleep follows an eight-frame moving average of the measured
// frame time, by at most 2 ms a frame, so one slow frame causes no jump.
//
// Input, time and the end of a frame come through eventDevices, which the
// program sets up at start-up and tests replace.
#ifndef SHELL_EVENT_H
#define SHELL_EVENT_H

#include "data/config_types.h"
#include "display/anim.h"
#include "display/input.h"

#include <cstdint>
#include <list>
#include <vector>

class Controller;
class Presenter;
class TextView;
class TickClock;

// ---- Timed events ----------------------------------------------------------

typedef void (*TimedEventFunc)(void* data);

// A callback fired every `interval` game-timer ticks.
struct TimedEvent {
    TimedEventFunc callback;
    void* data;
    int32_t interval;       // ticks
    int32_t current = 0;    // ticks since the last call
    bool removed = false;   // removal asked for during a tick: skipped

    TimedEvent(TimedEventFunc callback, int32_t interval, void* data)
        : callback(callback), data(data), interval(interval) {}
    // Counts one tick; at the interval resets the count and calls back.
    void tick();
};

// An ordered list of timed events.  An event removed while a tick walks the
// list (a controller popped by a timer callback) is only marked: the walk
// skips it, and it is deleted once the outermost tick is over, so that a
// walk never meets a deleted event, even when a callback ticks again from
// inside (a timed wait).
class TimedEventMgr {
public:
    TimedEventMgr() = default;
    ~TimedEventMgr();
    TimedEventMgr(const TimedEventMgr&) = delete;
    TimedEventMgr& operator=(const TimedEventMgr&) = delete;

    // Appends a new event; during a tick it is counted in the same walk.
    TimedEvent* add(TimedEventFunc callback, int32_t interval, void* data);
    void remove(TimedEvent* event);
    // Removes the first event with both the callback and the data.
    void remove(TimedEventFunc callback, void* data);
    // Counts one tick on every event, in order.
    void tick();
    bool isTicking() const { return ticking_ > 0; }

private:
    int ticking_ = 0;               // nesting of tick
    std::list<TimedEvent*> events_;
    std::vector<TimedEvent*> removals_;
};

// ---- The event handler -----------------------------------------------------

class EventHandler {
public:
    // Both in milliseconds; the timer interval should be at least 1.
    EventHandler(int timerInterval, int frameDuration);
    ~EventHandler();
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // Runs the loop until `ended` or `controllerDone`; returns `ended`.
    bool run();
    // When the controller's present() agrees: pushes it, runs the loop,
    // pops it, clears controllerDone and calls its conclude().
    void runController(Controller* controller);
    // Appends the controller to the stack, with a timed event for its timer
    // rate when that is not 0; returns it.
    Controller* pushController(Controller* controller);
    // Removes the top controller (and its timed event), deleting it when its
    // delete-on-pop flag is set; returns the new top.  Null and nothing
    // changed on an empty stack.
    Controller* popController();
    // Pops until popController gives null, then pushes the controller.
    void setController(Controller* controller);
    Controller* getController() const;

    void setControllerDone(bool done = true) { controllerDone = done; }
    bool getControllerDone() const { return controllerDone; }
    void setTimerInterval(int ms);
    void setScreenUpdate(void (*update)()) { updateScreen = update; }
    TimedEventMgr* getTimer() { return &timedEvents; }

    // Ends every loop and the stage: the stage loop then leaves or reloads.
    void quitGame();
    // The keys every loop handles before any controller: Pause and Alt-P
    // toggle the pause screen, Alt-X and Alt-F4 quit.  True when it took
    // the key.  Acts on qel.eventHandler.
    static bool globalKeyHandler(int key);
    // For keys no controller used: Escape opens the module browser.
    static bool defaultKeyHandler(int key);
    // The pause keys' toggle.
    void togglePause();
    // Presents the frame again while paused.
    void expose();
    // Hands every pending window event to target (the top controller when
    // null), calling update after each key a controller used.
    void handleInputEvents(Controller* target, void (*update)());
    // Keeps the program running for ms milliseconds on qel.eventHandler,
    // keys reaching only the global key handler; a pause key shows the
    // pause screen within the wait, which then goes on for the time it had
    // left.  True when the program is quitting.
    static bool wait_msecs(unsigned ms);
    // The pause screen, until a pause key resumes or the program quits;
    // returns `ended`.
    bool runPause();

    // Blocking reads (shell/prompt.cpp).  Each pushes its controller on
    // qel.eventHandler and runs a nested loop until the controller has its
    // answer; a quit ends the loop with whatever the controller holds.
    // A key of the choices (any key when they are empty); letters lower case.
    static int readChoice(const char* choices);
    // A letter from 'A' to lastLetter as its index from 0, -1 for Enter,
    // Escape or Space; other keys print the prompt again.
    static int readAlphaAction(char lastLetter, const char* prompt);
    // Digits typed at the message-area cursor, as a decimal number (0 for
    // none).
    static int readInt(int maxDigits);
    // A line typed at the message-area cursor (letters, digits, space and
    // the characters of extra), in readBuffer.
    static const char* readString(int maxLen, const char* extra = nullptr);
    // The same typed into a text view from its cursor.
    static const char* readStringView(int maxLen, TextView* view, const char* extra = nullptr);
    // A cursor key's Direction; 0 for Enter, Escape and Space.
    static Direction readDir();
    // A party member by its number key, as an index 0..7; -1 for none.
    static int choosePlayer();
    // Until a key or a left click; with the time-out at most 10000 ms of
    // game-timer ticks.
    static void waitAnyKey();
    static void waitAnyKeyTimeout();
    // Swallows every key until the program quits or a controller ends the
    // loop.
    static void ignoreInput();

    // Mouse-area sets form a stack; the front is current.
    void pushMouseAreaSet(const _MouseArea* areas);
    void popMouseAreaSet();
    const _MouseArea* getMouseAreaSet() const;
    // The area of the current set holding a point given in display pixels.
    const _MouseArea* mouseAreaForPoint(int x, int y);
    // Key repeat is the window system's own: does nothing, false.
    bool setKeyRepeat(int delay, int interval);

    // The state below is read by the controllers, prompts and the screen
    // layer.
    AnimList anim;                  // 64 entries, advanced once per screen cycle
    AnimList auxAnim;               // 32 entries
    int32_t frameDuration;          // ms
    int32_t lastFrameTime = 0;      // tick count at the end of the last frame
    int32_t frameTimes[8];          // ring of the last measured frame times
    int32_t frameTimeSum;
    uint16_t frameIndex = 0;        // ring slot written next, counting down
    uint16_t sleepMs;               // the sleep after each frame
    int32_t timerInterval;          // ms
    uint32_t timerAccum = 0;        // ms
    int32_t runDepth = 0;           // loops running
    bool paused = false;            // the pause screen is wanted or shown
    bool controllerDone = false;    // the innermost loop is to end
    bool ended = false;             // every loop is to end
    TimedEventMgr timedEvents;
    std::vector<Controller*> controllers;   // the last is the top
    std::list<const _MouseArea*> mouseAreaSets;
    void (*updateScreen)() = nullptr;
    char readBuffer[40] = {};       // the result of the string reads

private:
    // True once quitting started: a pause asked for with it is not shown.
    bool quitting() const;
    // The timer step, the accumulator step, the frame and the pacing step
    // that every pass of a loop makes.
    void frameStep();
    void pace();
};

// Milliseconds of the event loop's clock; the first reading of the system
// clock is 0.
uint32_t getTicks();
// Sleeps on the event loop's clock.
void msecSleep(unsigned ms);

// Where the event loop reads window events, keeps time and ends its frames.
// Null entries: no input (as if the window were closed at once), the
// system clock, and frames that go nowhere.
struct EventDevices {
    InputSource* input = nullptr;
    TickClock* clock = nullptr;
    Presenter* presenter = nullptr;
};

extern EventDevices eventDevices;

#endif

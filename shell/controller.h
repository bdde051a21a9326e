// Controllers: everything that takes the player's input.
//
// The event handler keeps a stack of controllers; the top one receives
// every key and mouse action.  A blocking question pushes a controller and
// runs a nested event loop (Controller_startWait) until that controller
// ends the wait (Controller_endWait); WaitableController carries the value
// the question asked for.
#ifndef SHELL_CONTROLLER_H
#define SHELL_CONTROLLER_H

#include <cstdint>

struct InputEvent;

class Controller {
public:
    // timerRate: game-timer ticks between timerFired calls while the
    // controller is on the stack; 0 for none.
    explicit Controller(short timerRate = 0) : timerRate(timerRate), deleteOnPop(false) {}
    virtual ~Controller() {}

    // Called by EventHandler::runController before the controller runs;
    // false keeps it from running.
    virtual bool present() { return true; }
    // Called by runController once the controller's loop ended and it left
    // the stack.
    virtual void conclude() {}
    // Whether the key was used; the base swallows every key.
    virtual bool keyPressed(int key);
    // Whether the mouse action was used; the base swallows it.
    virtual bool inputEvent(const InputEvent* event);
    virtual void timerFired() {}
    virtual bool isCombatController() const { return false; }

    // Offers the key to the global key handler first (true when it took
    // it), then to keyPressed.
    bool notifyKeyPressed(int key);
    // The timed-event callback of a controller: its timerFired.
    static void timerCallback(void* controller);

    int16_t timerRate;
    bool deleteOnPop;       // removing the controller from the stack deletes it
};

// One half of every blocking wait: runs a nested loop on qel.eventHandler
// until the controller-done flag (or quitting), clears the flag, pops the
// top controller and returns the new top.
Controller* Controller_startWait();
// The other half: sets the controller-done flag, which ends the innermost
// loop.
void Controller_endWait();

// A controller that answers a question with a value of type T.  The caller
// pushes it and calls waitFor; the controller stores its answer in value
// and, when exitWhenSet is set, ends the wait.
template <class T>
class WaitableController : public Controller {
public:
    explicit WaitableController(short timerRate = 0) : Controller(timerRate) {}

    virtual T getValue() { return value; }
    virtual T waitFor()
    {
        exitWhenSet = true;
        Controller_startWait();
        return getValue();
    }

protected:
    T value{};
    bool exitWhenSet = false;
};

#endif

// The event loop, the controller stack, timed events, the pause screen,
// timed waits and mouse areas.
#include "shell/event.h"

#include "data/services.h"
#include "display/event_allegro.h"
#include "shell/clock.h"
#include "shell/controller.h"
#include "shell/hooks.h"
#include "shell/presenter.h"
#include "shell/qel.h"

#include <algorithm>
#include <cstdio>

EventDevices eventDevices;

// How many frame durations one measured frame may count for in the pacing
// average: a long stall (a load, a debugger) must not starve the sleep for
// many frames afterwards.
static const int32_t FRAME_TIME_CAP = 8;
// The pacing moves the sleep by at most this much a frame.
static const int32_t PACE_STEP_MS = 2;
// The pause screen looks at the input this often; nothing moves meanwhile.
static const unsigned PAUSE_POLL_MS = 333;

static TickClock& clock()
{
    static SystemClock systemClock;
    return eventDevices.clock ? *eventDevices.clock : systemClock;
}

uint32_t getTicks()
{
    return clock().now();
}

void msecSleep(unsigned ms)
{
    clock().sleep(ms);
}

static void presentFrame()
{
    if (eventDevices.presenter)
        eventDevices.presenter->present();
}

// ---- Timed events ----------------------------------------------------------

void TimedEvent::tick()
{
    if (++current >= interval) {
        current = 0;
        callback(data);
    }
}

TimedEventMgr::~TimedEventMgr()
{
    for (TimedEvent* e : events_)
        delete e;
}

TimedEvent* TimedEventMgr::add(TimedEventFunc callback, int32_t interval, void* data)
{
    TimedEvent* e = new TimedEvent(callback, interval, data);
    events_.push_back(e);
    return e;
}

void TimedEventMgr::remove(TimedEvent* event)
{
    if (!event || event->removed)
        return;
    if (ticking_ > 0) {
        event->removed = true;
        removals_.push_back(event);
        return;
    }
    auto it = std::find(events_.begin(), events_.end(), event);
    if (it != events_.end()) {
        events_.erase(it);
        delete event;
    }
}

void TimedEventMgr::remove(TimedEventFunc callback, void* data)
{
    for (TimedEvent* e : events_) {
        if (!e->removed && e->callback == callback && e->data == data) {
            remove(e);
            return;
        }
    }
}

void TimedEventMgr::tick()
{
    ++ticking_;
    // The next entry is read after each callback, so events a callback adds
    // (appended) are counted in this walk.
    for (auto it = events_.begin(); it != events_.end(); ++it)
        if (!(*it)->removed)
            (*it)->tick();
    if (--ticking_ > 0)
        return;
    std::vector<TimedEvent*> removals;
    removals.swap(removals_);
    for (TimedEvent* e : removals) {
        events_.remove(e);
        delete e;
    }
}

// ---- Life cycle and the controller stack ----------------------------------

EventHandler::EventHandler(int timerInterval, int frameDuration)
    : frameDuration(frameDuration),
      sleepMs(uint16_t(std::max(frameDuration - 6, 0))),
      timerInterval(timerInterval)
{
    std::fill(std::begin(frameTimes), std::end(frameTimes), frameDuration);
    frameTimeSum = 8 * frameDuration;
    anim_init(&anim, 64, nullptr, nullptr);
    anim_init(&auxAnim, 32, nullptr, nullptr);
    eventLoopHooks.anim = &anim;
    eventLoopHooks.timerInterval = timerInterval;
    eventLoopHooks.waitMsecs = &EventHandler::wait_msecs;
}

EventHandler::~EventHandler()
{
    anim_free(&anim);
    anim_free(&auxAnim);
    if (eventLoopHooks.anim == &anim)
        eventLoopHooks = EventLoopHooks();
}

Controller* EventHandler::pushController(Controller* c)
{
    controllers.push_back(c);
    if (c && c->timerRate != 0)
        timedEvents.add(&Controller::timerCallback, c->timerRate, c);
    return c;
}

Controller* EventHandler::popController()
{
    if (controllers.empty())
        return nullptr;
    Controller* top = controllers.back();
    if (top && top->timerRate != 0)
        timedEvents.remove(&Controller::timerCallback, top);
    controllers.pop_back();
    if (top && top->deleteOnPop)
        delete top;
    return getController();
}

void EventHandler::setController(Controller* c)
{
    while (popController()) {}
    pushController(c);
}

Controller* EventHandler::getController() const
{
    return controllers.empty() ? nullptr : controllers.back();
}

void EventHandler::runController(Controller* c)
{
    if (!c->present())
        return;
    // A delete-on-pop controller would be gone before its conclude(): it
    // is deleted here after it instead.
    bool owned = c->deleteOnPop;
    c->deleteOnPop = false;
    pushController(c);
    run();
    popController();
    controllerDone = false;
    c->conclude();
    if (owned)
        delete c;
}

void EventHandler::setTimerInterval(int ms)
{
    timerInterval = ms;
    if (eventLoopHooks.anim == &anim)
        eventLoopHooks.timerInterval = ms;
}

// ---- The loops ---------------------------------------------------------------

bool EventHandler::quitting() const
{
    return ended && qel.stage == QEL_STAGE_LEAVE;
}

void EventHandler::pace()
{
    uint32_t now = getTicks();
    int32_t measured = int32_t(std::min<uint32_t>(now - uint32_t(lastFrameTime),
                                                  uint32_t(FRAME_TIME_CAP * frameDuration)));
    lastFrameTime = int32_t(now);
    frameTimeSum += measured - frameTimes[frameIndex];
    frameTimes[frameIndex] = measured;
    frameIndex = frameIndex == 0 ? 7 : frameIndex - 1;
    int32_t d = frameDuration - frameTimeSum / 8;
    int32_t s = sleepMs;
    if (d > 0)
        s = std::min(s + std::min(d, PACE_STEP_MS), frameDuration - 1);
    else if (d < 0)
        s = s + std::max(d, -PACE_STEP_MS);
    sleepMs = uint16_t(std::max(s, 0));
}

void EventHandler::frameStep()
{
    // At most one tick a frame.
    if (timerAccum >= uint32_t(timerInterval)) {
        timerAccum -= uint32_t(timerInterval);
        timedEvents.tick();
    }
    timerAccum += uint32_t(frameDuration);
    presentFrame();
    pace();
}

bool EventHandler::run()
{
    if (updateScreen)
        updateScreen();
    if (runDepth == 0) {
        timerAccum = 0;
        lastFrameTime = int32_t(getTicks());
    }
    ++runDepth;
    for (;;) {
        if (ended || controllerDone) {
            // A pause asked for in the same breath as a quit is not shown.
            if (!paused || quitting() || runPause())
                break;
            continue;
        }
        handleInputEvents(nullptr, updateScreen);
        frameStep();
        if (sleepMs != 0)
            msecSleep(sleepMs);
    }
    --runDepth;
    return ended;
}

bool EventHandler::wait_msecs(unsigned ms)
{
    EventHandler* eh = qel.eventHandler;
    if (!eh) {
        msecSleep(ms);
        return false;
    }
    uint32_t end = getTicks() + ms;
    Controller target;      // keys reach only the global key handler
    for (;;) {
        if (eh->ended) {
            // A pause is shown here and the wait then goes on for the time
            // it had left: the caller must not take it for quitting.
            if (!eh->paused || eh->quitting())
                break;
            uint32_t pausedAt = getTicks();
            if (eh->runPause())
                break;
            end += getTicks() - pausedAt;
            continue;
        }
        eh->handleInputEvents(&target, nullptr);
        eh->frameStep();
        if (int32_t(getTicks() - end) >= 0)
            break;
        if (eh->sleepMs != 0)
            msecSleep(eh->sleepMs);
    }
    return eh->ended;
}

// ---- Input -----------------------------------------------------------------

void EventHandler::handleInputEvents(Controller* target, void (*update)())
{
    if (!eventDevices.input) {
        quitGame();     // no input will ever come: as if the window closed
        return;
    }
    WindowEvent ev;
    while (eventDevices.input->poll(&ev)) {
        Controller* receiver = target ? target : getController();
        switch (ev.kind) {
        case WindowEvent::KEY_CHAR: {
            int key = event_translateKey(ev.keycode, ev.unichar, ev.modifiers);
            if (qel.verbose) {
                std::printf("key event: unicode = %d, sym = %d, mod = %d; translated = %d\n",
                            ev.unichar, ev.keycode, int(ev.modifiers), key);
                std::fflush(stdout);
            }
            bool used = receiver ? receiver->notifyKeyPressed(key) : globalKeyHandler(key);
            if (used && update)
                update();
            break;
        }
        case WindowEvent::MOUSE_AXES:
        case WindowEvent::MOUSE_DOWN:
        case WindowEvent::MOUSE_UP: {
            InputEvent ie;
            if (receiver && event_translateMouse(ev, &ie))
                receiver->inputEvent(&ie);
            break;
        }
        case WindowEvent::EXPOSE:
        case WindowEvent::SWITCH_IN:
            expose();
            break;
        case WindowEvent::CLOSE:
            quitGame();
            break;
        default:
            break;
        }
    }
}

void EventHandler::quitGame()
{
    ended = true;
    qel.stage = QEL_STAGE_LEAVE;
}

bool EventHandler::globalKeyHandler(int key)
{
    EventHandler* eh = qel.eventHandler;
    if (!eh)
        return false;
    switch (key) {
    case KEY_PAUSE:
    case KEY_ALT_P:
        eh->togglePause();
        return true;
    case KEY_ALT_X:
    case KEY_ALT_F4:
        eh->quitGame();
        return true;
    default:
        return false;
    }
}

bool EventHandler::defaultKeyHandler(int key)
{
    if (key != KEY_ESCAPE)
        return false;
    qel_selectGame();
    return true;
}

void EventHandler::togglePause()
{
    if (paused) {
        paused = false;
        return;
    }
    // Layer 3 holds the module browser or the pause screen itself.
    ShellScreenHooks& screen = shellHooks.screen;
    if (screen.layerUsed && screen.layerUsed(3))
        return;
    paused = true;
    ended = true;       // the running loop shows the pause screen
}

void EventHandler::expose()
{
    if (paused)
        presentFrame();
}

// ---- The pause screen ------------------------------------------------------

// Screen layer 3 while paused: the overlay in GUI draw list 0.
static void drawPauseLayer(ScreenState*, void*)
{
    if (shellHooks.screen.drawGui)
        shellHooks.screen.drawGui(0, -1, 0);
}

bool EventHandler::runPause()
{
    ShellScreenHooks& screen = shellHooks.screen;
    ShellSoundHooks& sound = shellHooks.sound;
    if (sound.suspend)
        sound.suspend(1);
    if (screen.setMouseCursor)
        screen.setMouseCursor(0);
    // The word in colour 10.
    static const uint8_t text[] = {19, 10, 'P', 'a', 'u', 's', 'e', 'd'};
    if (screen.layoutPause)
        screen.layoutPause(text, sizeof text);
    if (screen.setLayer)
        screen.setLayer(3, drawPauseLayer, nullptr);
    presentFrame();

    ended = false;
    Controller target;      // keys reach only the global key handler
    do {
        msecSleep(PAUSE_POLL_MS);
        handleInputEvents(&target, nullptr);
    } while (paused && !ended);

    if (screen.setLayer)
        screen.setLayer(3, nullptr, nullptr);
    if (sound.suspend)
        sound.suspend(0);
    return ended;
}

// ---- Mouse areas -----------------------------------------------------------

void EventHandler::pushMouseAreaSet(const _MouseArea* areas)
{
    mouseAreaSets.push_front(areas);
}

void EventHandler::popMouseAreaSet()
{
    if (!mouseAreaSets.empty())
        mouseAreaSets.pop_front();
}

const _MouseArea* EventHandler::getMouseAreaSet() const
{
    return mouseAreaSets.empty() ? nullptr : mouseAreaSets.front();
}

const _MouseArea* EventHandler::mouseAreaForPoint(int x, int y)
{
    const _MouseArea* area = getMouseAreaSet();
    ShellScreenHooks& screen = shellHooks.screen;
    if (!area || !screen.pointToMouseArea || !screen.pointInMouseArea)
        return nullptr;
    screen.pointToMouseArea(&x, &y);
    for (; area->npoints != 0; ++area)
        if (screen.pointInMouseArea(x, y, area))
            return area;
    return nullptr;
}

bool EventHandler::setKeyRepeat(int, int)
{
    return false;
}

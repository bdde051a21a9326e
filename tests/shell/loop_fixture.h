// An event loop without a window: a virtual clock, a scripted input queue,
// a presenter that counts frames, and the screen and sound hooks recording
// what the loop asked of them.  One fresh EventHandler per test, installed
// as qel.eventHandler.
#ifndef TESTS_SHELL_LOOP_FIXTURE_H
#define TESTS_SHELL_LOOP_FIXTURE_H

#include "data/services.h"
#include "shell/clock.h"
#include "shell/controller.h"
#include "shell/event.h"
#include "shell/hooks.h"
#include "shell/keyscript.h"
#include "shell/presenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Counts frames and runs an optional action at each (to make work time pass,
// or to look at the loop's state between frames).
class FramePresenter : public Presenter {
public:
    void present() override
    {
        ++frames;
        if (onFrame)
            onFrame(frames);
    }
    int frames = 0;
    std::function<void(int frame)> onFrame;
};

// What the loop asked of the screen and the sound, in order.
struct HookLog {
    std::vector<std::string> calls;
    bool layer3Used = false;            // what layerUsed(3) answers
    std::string pauseText;

    static HookLog* current;
    static void add(const std::string& s) { current->calls.push_back(s); }
};

inline HookLog* HookLog::current = nullptr;

// A controller that records the keys and mouse actions it gets.
class RecordingController : public Controller {
public:
    explicit RecordingController(short rate = 0) : Controller(rate) {}
    bool keyPressed(int key) override
    {
        keys.push_back(key);
        if (onKey)
            return onKey(key);
        return true;
    }
    bool inputEvent(const InputEvent* e) override
    {
        mouse.push_back(*e);
        return true;
    }
    void timerFired() override { ++timerCalls; }

    std::vector<int> keys;
    std::vector<InputEvent> mouse;
    int timerCalls = 0;
    std::function<bool(int key)> onKey;
};

class LoopTest : public ::testing::Test {
protected:
    VirtualClock clock;
    ScriptedInput input{&clock};
    FramePresenter presenter;
    HookLog log;
    EventHandler* handler = nullptr;

    void SetUp() override
    {
        HookLog::current = &log;
        eventDevices.clock = &clock;
        eventDevices.input = &input;
        eventDevices.presenter = &presenter;
        ShellScreenHooks& screen = shellHooks.screen;
        screen.layerUsed = [](int layer) { return layer == 3 && HookLog::current->layer3Used; };
        screen.setLayer = [](int layer, ScreenLayerFunc f, void*) {
            HookLog::add(f ? "layer " + std::to_string(layer) + " on"
                           : "layer " + std::to_string(layer) + " off");
            if (layer == 3)
                HookLog::current->layer3Used = f != nullptr;
        };
        screen.setMouseCursor = [](int shape) { HookLog::add("cursor " + std::to_string(shape)); };
        screen.layoutPause = [](const uint8_t* text, unsigned n) {
            HookLog::current->pauseText.assign(reinterpret_cast<const char*>(text), n);
            HookLog::add("pause layout");
        };
        shellHooks.sound.suspend = [](int on) { HookLog::add(on ? "suspend" : "resume"); };
        qel.stage = QEL_STAGE_GAME;
        qel.verbose = false;
        makeHandler(250, 41);
    }

    void TearDown() override
    {
        delete handler;
        qel.eventHandler = nullptr;
        shellHooks = ShellHooks();
        eventDevices = EventDevices();
        HookLog::current = nullptr;
        qel.stage = 0;
    }

    void makeHandler(int timerInterval, int frameDuration)
    {
        delete handler;
        handler = new EventHandler(timerInterval, frameDuration);
        qel.eventHandler = handler;
    }

    void script(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(input.addScript(text, &error)) << error;
    }

    // Keeps the queue from running dry (which closes the window) for as
    // long as a test runs.
    void hold() { input.pushWait(UINT32_MAX); }

    // Appends one key event written as in a key script.
    void key(const std::string& k)
    {
        WindowEvent ev;
        ASSERT_TRUE(keyscript_key(k, &ev)) << k;
        input.push(ev);
    }
};

#endif

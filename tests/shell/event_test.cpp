// The event loop on a virtual clock: frame pacing, the game timer, timed
// events, the controller stack, nested loops and quitting, the pause screen,
// timed waits, input delivery and mouse areas.

#include "loop_fixture.h"

#include "display/event_allegro.h"

#include <algorithm>
#include <numeric>

namespace {

// ---- Frame pacing and the game timer ----------------------------------------

// Runs a plain controller for n frames without input, recording the sleep
// each frame saw.
std::vector<int> sleepsOverFrames(EventHandler* handler, ScriptedInput& input,
                                  FramePresenter& presenter, int n,
                                  std::function<void(int)> work = nullptr)
{
    // A fresh script replaces whatever an earlier run left unread. The endless wait behind it
    // matters because a script that runs dry closes the loop, which would end the run before frame
    // n.
    input = ScriptedInput(eventDevices.clock);
    input.pushWait(UINT32_MAX);
    std::vector<int> sleeps;
    // The presenter's counter runs on across loops, so its start value is subtracted and callbacks
    // see frames numbered from 1 in each run.
    int start = presenter.frames;
    // The callback holds references to locals of this function, so it has to be cleared again
    // before returning. The work comes first, and the sleep recorded after it is the value already
    // set for this frame; time spent in the work shows up in a later one.
    presenter.onFrame = [&](int frame) {
        frame -= start;
        if (work)
            work(frame);
        sleeps.push_back(handler->sleepMs);
        if (frame == n)
            handler->setControllerDone();
    };
    Controller c;
    handler->runController(&c);
    presenter.onFrame = nullptr;
    return sleeps;
}

TEST_F(LoopTest, PacingStartsAtDurationLessSixAndSettlesOnTheFrameDuration)
{
    // With a 41 ms frame the first sleep is 41 - 6 = 35. It may then move by at most 2 ms a frame
    // until it reaches 40.
    std::vector<int> sleeps = sleepsOverFrames(handler, input, presenter, 40);
    ASSERT_EQ(sleeps.size(), 40u);
    EXPECT_EQ(sleeps.front(), 35);
    for (size_t i = 1; i < sleeps.size(); ++i) {
        EXPECT_LE(std::abs(sleeps[i] - sleeps[i - 1]), 2) << "frame " << i;
        EXPECT_LE(sleeps[i], 40);
    }
    // No work at all: the sleep rises to its ceiling, one frame less 1 ms.
    EXPECT_EQ(sleeps.back(), 40);
}

TEST_F(LoopTest, PacingKeepsTheMeanFrameAtTheFrameDuration)
{
    // Work and sleep add up to one frame duration on average; with little
    // work the sleep settles, with more the eight-frame average makes it
    // swing (by at most 2 ms a frame) around the same mean.  Work longer
    // than a frame leaves no sleep at all.
    struct Case { unsigned work; double meanFrame; };
    // A case of 5 ms leaves about 36 ms of sleep and a case of 30 about 11, both giving 41. The
    // case of 45 is already over the frame duration, so the mean is the work itself.
    for (Case c : {Case{5, 41}, Case{12, 41}, Case{30, 41}, Case{45, 45}}) {
        SCOPED_TRACE(c.work);
        // Each case gets a new handler, so pacing starts from its initial sleep and not from the
        // average that the previous case left behind.
        makeHandler(250, 41);
        std::vector<uint32_t> ends;
        std::vector<int> sleeps = sleepsOverFrames(handler, input, presenter, 400, [&](int) {
            // The time is taken after the work, at the same point of each frame, so the difference
            // of two entries covers whole frames of work plus sleep.
            clock.advance(c.work);
            ends.push_back(getTicks());
        });
        for (size_t i = 1; i < sleeps.size(); ++i)
            ASSERT_LE(std::abs(sleeps[i] - sleeps[i - 1]), 2) << "frame " << i;
        // Entries 199 and 399 of the 400 are 200 frames apart. Using the second half keeps the
        // frames in which the sleep is still settling out of the mean.
        double mean = double(ends.back() - ends[ends.size() - 201]) / 200;
        EXPECT_NEAR(mean, c.meanFrame, 1.0);
        if (c.work > 41) {
            EXPECT_EQ(sleeps.back(), 0);
        }
    }
}

TEST_F(LoopTest, LongFrameCountsAsEightFramesAndBringsNoExtraTicks)
{
    int ticks = 0;
    // Interval 1 makes the callback fire on each timer tick, so the counter is the number of ticks
    // so far.
    handler->timedEvents.add([](void* n) { ++*static_cast<int*>(n); }, 1, &ticks);
    std::vector<int> ticksAt;
    bool capped = false;
    std::vector<int> sleeps = sleepsOverFrames(handler, input, presenter, 30, [&](int frame) {
        ticksAt.push_back(ticks);
        // The stall happens inside frame 10, so its length can be measured only when the next pass
        // begins. That is why the table of frame times is searched in frame 11, for 8 * 41 = 328.
        if (frame == 10)
            clock.advance(2000);
        if (frame == 11)
            capped = std::find(std::begin(handler->frameTimes), std::end(handler->frameTimes),
                               8 * 41) != std::end(handler->frameTimes);
    });
    // The stalled frame measured 2 s and counts for 8 x 41 ms.
    EXPECT_TRUE(capped);
    for (size_t i = 1; i < sleeps.size(); ++i)
        EXPECT_LE(std::abs(sleeps[i] - sleeps[i - 1]), 2);
    // Index 0 holds frame 1, so sleeps[10] belongs to frame 11, the first one after the stall.
    // Even a 2 s frame lowers the sleep by no more than the usual 2 ms step.
    EXPECT_EQ(sleeps[10], sleeps[9] - 2);
    // A stall of 2000 ms spans several timer intervals, yet the tick count may rise by one between
    // neighbouring frames at most: the lost time is not made up in a burst.
    for (size_t i = 1; i < ticksAt.size(); ++i)
        EXPECT_LE(ticksAt[i] - ticksAt[i - 1], 1) << "frame " << i;
}

TEST_F(LoopTest, TimerTicksFollowTheFrameCountAtMostOneAPass)
{
    // The tick interval is a little longer than the frame, so the remainder carried from pass to
    // pass becomes visible as a skipped pass now and then.
    makeHandler(50, 41);
    std::vector<int> tickPasses;
    // The callback receives a single pointer and its lambda captures nothing, so both things it
    // needs travel in one struct.
    struct Ctx { std::vector<int>* passes; FramePresenter* p; } ctx{&tickPasses, &presenter};
    handler->timedEvents.add(
        [](void* d) {
            auto* c = static_cast<Ctx*>(d);
            c->passes->push_back(c->p->frames + 1);     // the tick comes before the frame
        },
        1, &ctx);
    sleepsOverFrames(handler, input, presenter, 400);
    ASSERT_GE(tickPasses.size(), 5u);
    // Pass 1 brings no time and pass 2 brings 41 ms, too little. Pass 3 has 82, ticks and keeps
    // 32; passes 4, 5 and 6 have 73, 64 and 55, tick and keep 23, 14 and 5. Pass 7 has 46 and
    // waits, and pass 8 has 87 and ticks.
    EXPECT_EQ(std::vector<int>(tickPasses.begin(), tickPasses.begin() + 5),
              (std::vector<int>{3, 4, 5, 6, 8}));
    for (size_t i = 1; i < tickPasses.size(); ++i)
        EXPECT_GT(tickPasses[i], tickPasses[i - 1]);
    // 400 passes of 41 ms pay 50 ms a tick: the timer keeps to the frames.
    EXPECT_EQ(tickPasses.size(), size_t((400 - 1) * 41 / 50));
}

// ---- Timed events --------------------------------------------------------------

struct Counter {
    int calls = 0;
    std::function<void()> action;
    // A static function, since the event manager calls back with a bare pointer. The count goes up
    // before the action runs, so an action can test which call it is in, and a nested tick sees
    // the new number.
    static void fire(void* c)
    {
        Counter* counter = static_cast<Counter*>(c);
        ++counter->calls;
        if (counter->action)
            counter->action();
    }
};

TEST(TimedEvents, IntervalsCallbacksAddingAndRemovingDuringATick)
{
    TimedEventMgr mgr;
    Counter every3, remover, victim, adder, added, ticker;
    // All events share one callback function and differ only in their data pointer, so a removal
    // must match on both. The order of adding matters below: the remover is walked before its
    // victim, and the ticker after both and after the adder.
    mgr.add(&Counter::fire, 3, &every3);
    mgr.add(&Counter::fire, 1, &remover);
    mgr.add(&Counter::fire, 1, &victim);
    mgr.add(&Counter::fire, 2, &adder);
    mgr.add(&Counter::fire, 1, &ticker);

    // A removal asked for during the walk is skipped at once and carried
    // out when the walk is over.
    remover.action = [&] {
        if (remover.calls == 2)
            mgr.remove(&Counter::fire, &victim);
    };
    // An event added during the walk is counted in the same walk.
    adder.action = [&] {
        if (adder.calls == 1)
            mgr.add(&Counter::fire, 1, &added);
    };
    // A callback that ticks again (as a timed wait does) while a removal is
    // pending: the inner walk must neither run the removed event nor free
    // it under the outer walk.
    ticker.action = [&] {
        // The nested walk raises this count to 3, so the condition fails there and the ticking
        // does not recurse further.
        if (ticker.calls == 2)
            mgr.tick();
    };
    // Tick 2 brings the cases together: the remover marks the victim, the adder adds its event,
    // and the ticker starts the inner walk, all before the outer walk has reached its end.
    for (int i = 0; i < 6; ++i)
        mgr.tick();
    EXPECT_EQ(every3.calls, 2);         // 7 ticks, one of them nested in tick 2
    // The one call is from tick 1. In tick 2 the victim is passed over by the outer walk and by
    // the nested one.
    EXPECT_EQ(victim.calls, 1);
    EXPECT_EQ(remover.calls, 7);
    // Tick 2 gives two calls, one in the nested walk and one when the outer walk reaches the new
    // event. Ticks 3 to 6 give four more.
    EXPECT_EQ(added.calls, 6);          // from tick 2 on, once in the nested walk too
    EXPECT_FALSE(mgr.isTicking());

    mgr.remove(&Counter::fire, &victim);    // gone already: nothing happens
    mgr.remove(&Counter::fire, &every3);
    // After seven ticks the counter of every3 stands one past its second call, so without the
    // removal it would fire again within these three ticks.
    mgr.tick();
    mgr.tick();
    mgr.tick();
    EXPECT_EQ(every3.calls, 2);
    EXPECT_EQ(remover.calls, 10);
}

// ---- The controller stack --------------------------------------------------------

TEST_F(LoopTest, ControllerTimerRateAndItsRemovalOnPop)
{
    makeHandler(41, 41);    // one tick each pass from the second on
    // The controller asks for its timer call at every second tick, so 20 ticks give it 10 calls.
    RecordingController rec(2);
    int ticks = 0;
    handler->timedEvents.add([](void* n) { ++*static_cast<int*>(n); }, 1, &ticks);
    hold();
    handler->pushController(&rec);
    presenter.onFrame = [&](int frame) {
        if (frame == 21)
            handler->setControllerDone();
    };
    handler->run();
    // The done flag that ended the loop is cleared here so that it does not carry over into later
    // loops.
    handler->setControllerDone(false);
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(rec.timerCalls, 10);
    // The return value is the controller now on top, null here because the stack is empty. The pop
    // must also take the controller's timer event away, which the unchanged count of 10 at the end
    // proves.
    EXPECT_EQ(handler->popController(), nullptr);
    presenter.onFrame = [&](int frame) {
        // The frame counter was not reset, so this loop runs frames 22 to 31. Its first pass
        // brings no tick, and the other nine raise the count from 20 to 29.
        if (frame == 31)
            handler->setControllerDone();
    };
    Controller other;
    handler->runController(&other);     // a new outermost loop: the timer starts afresh
    EXPECT_EQ(ticks, 29);
    EXPECT_EQ(rec.timerCalls, 10);
}

TEST_F(LoopTest, StackOperations)
{
    // Popping an empty stack is allowed and gives null.
    EXPECT_EQ(handler->popController(), nullptr);
    EXPECT_EQ(handler->getController(), nullptr);
    Controller a, b, c;
    handler->pushController(&a);
    handler->pushController(nullptr);
    handler->pushController(&b);
    // setController pops down to the null entry and pushes above it.
    handler->setController(&c);
    EXPECT_EQ(handler->controllers, (std::vector<Controller*>{&a, nullptr, &c}));
    // Each pop returns the entry uncovered by it, not the one removed: popping c uncovers the null
    // entry, popping that uncovers a, and popping a leaves nothing.
    EXPECT_EQ(handler->popController(), nullptr);
    EXPECT_EQ(handler->popController(), &a);
    EXPECT_EQ(handler->popController(), nullptr);
    EXPECT_TRUE(handler->controllers.empty());
}

// Logs the calls of its life in order, its destructor included, so a test can compare the whole
// sequence. The log has to outlive the object, because the destructor still writes to it.
class Tracked : public Controller {
public:
    Tracked(std::vector<std::string>* log, bool runs) : log_(log), runs_(runs) {}
    ~Tracked() override { log_->push_back("deleted"); }
    bool present() override
    {
        log_->push_back("present");
        return runs_;
    }
    void conclude() override { log_->push_back("conclude"); }
    bool keyPressed(int) override
    {
        log_->push_back("key");
        return true;
    }

private:
    std::vector<std::string>* log_;
    bool runs_;
};

TEST_F(LoopTest, RunControllerPresentConcludeAndDeleteOnPop)
{
    std::vector<std::string> events;
    {
        // A controller that refuses in present() is taken off the stack without conclude(). The
        // deletion in the log comes from the end of this scope, which is why the log is compared
        // after the block.
        Tracked refuses(&events, false);
        handler->runController(&refuses);
        EXPECT_TRUE(handler->controllers.empty());
    }
    EXPECT_EQ(events, (std::vector<std::string>{"present", "deleted"}));

    events.clear();
    // Allocated with new because deleteOnPop hands ownership to the handler, which deletes the
    // object after conclude(). The test must not touch the pointer after the loop returns.
    Tracked* owned = new Tracked(&events, true);
    owned->deleteOnPop = true;
    key("a");
    handler->runController(owned);      // the queue runs dry: closed
    EXPECT_EQ(events, (std::vector<std::string>{"present", "key", "conclude", "deleted"}));
    EXPECT_FALSE(handler->controllerDone);

    events.clear();
    Tracked* popped = new Tracked(&events, true);
    popped->deleteOnPop = true;
    // Pushing and popping by hand skips present() and conclude(), which belong to runController;
    // deleteOnPop is honoured all the same.
    handler->pushController(popped);
    handler->popController();
    EXPECT_EQ(events, std::vector<std::string>{"deleted"});
}

// ---- Nested loops and quitting -------------------------------------------------

// Answers with the next key, as every blocking question does.
class Prompt : public WaitableController<int> {
public:
    std::function<void(int)> onKey;
    bool keyPressed(int key) override
    {
        // The value is stored and the callback run before the wait is ended. A callback that opens
        // another prompt therefore finishes that inner loop completely while this one is still
        // waiting.
        value = key;
        if (onKey)
            onKey(key);
        if (exitWhenSet)
            Controller_endWait();
        return true;
    }
};

TEST_F(LoopTest, PromptAnswersAndReturnsToTheOuterLoop)
{
    RecordingController game;
    std::vector<int> answers;
    int deepest = 0;
    game.onKey = [&](int k) {
        if (k == 'q') {
            Prompt p;
            handler->pushController(&p);
            // Read before waitFor() starts its loop, so it counts the game's loop alone.
            deepest = std::max(deepest, int(handler->runDepth));
            answers.push_back(p.waitFor());
            // The prompt is a local object, so it must be off the stack once waitFor() returns.
            // The later z then goes to the game.
            EXPECT_EQ(handler->getController(), &game);
        }
        return true;
    };
    script("q\nwait 100\n5\nwait 100\nz\n");
    handler->runController(&game);
    EXPECT_EQ(answers, std::vector<int>{'5'});
    EXPECT_EQ(game.keys, (std::vector<int>{'q', 'z'}));
    EXPECT_EQ(deepest, 1);
}

TEST_F(LoopTest, QuitDuringANestedPromptUnwindsEveryLoop)
{
    struct Ending { const char* name; WindowEvent event; };
    WindowEvent altX, altF4, close;
    ASSERT_TRUE(keyscript_key("Alt-x", &altX));
    ASSERT_TRUE(keyscript_key("Alt-F4", &altF4));
    close.kind = WindowEvent::CLOSE;
    for (const Ending& end : {Ending{"Alt-x", altX}, Ending{"Alt-F4", altF4},
                              Ending{"close", close}}) {
        SCOPED_TRACE(end.name);
        // The previous ending left its handler ended and the stage at leave, so both are set up
        // anew for each way of quitting.
        makeHandler(250, 41);
        qel.stage = QEL_STAGE_GAME;
        RecordingController game;
        std::vector<std::string> order;
        game.onKey = [&](int k) {
            if (k != 'q')
                return true;
            Prompt outer;
            outer.onKey = [&](int) {
                Prompt inner;
                handler->pushController(&inner);
                // Two loops are running at this point, the game's and the outer prompt's; the
                // inner one starts with waitFor().
                EXPECT_EQ(handler->runDepth, 2);
                inner.waitFor();
                order.push_back("inner returned");
                EXPECT_TRUE(handler->ended);
            };
            handler->pushController(&outer);
            outer.waitFor();
            order.push_back("outer returned");
            return true;
        };
        input = ScriptedInput(&clock);
        script("q\nwait 100\na\nwait 100");
        input.push(end.event);
        key("n");       // the loops end before this is read
        handler->pushController(&game);
        EXPECT_TRUE(handler->run());
        // The loops unwind from the inside out, each returning to its caller normally, so code
        // after waitFor() still runs while quitting and has to expect an answer that was never
        // given.
        EXPECT_EQ(order, (std::vector<std::string>{"inner returned", "outer returned"}));
        EXPECT_EQ(handler->runDepth, 0);
        EXPECT_EQ(qel.stage, QEL_STAGE_LEAVE);
        // run() does not pop what pushController() put there, so the game is still on the stack.
        // Its keys hold the q alone: the a answered the outer prompt and the n was not delivered.
        EXPECT_EQ(handler->controllers, std::vector<Controller*>{&game});
        EXPECT_EQ(game.keys, std::vector<int>{'q'});
    }
}

// ---- The pause screen ------------------------------------------------------------

TEST_F(LoopTest, PauseShowsTheScreenSwallowsKeysAndResumes)
{
    RecordingController game;
    int pausedFrames = 0;
    // The flag adds 1 for a frame presented while the pause layer is on and 0 otherwise.
    presenter.onFrame = [&](int) { pausedFrames += log.layer3Used; };
    for (const char* resume : {"Pause", "Alt-p"}) {
        SCOPED_TRACE(resume);
        log.calls.clear();
        game.keys.clear();
        pausedFrames = 0;
        qel.stage = QEL_STAGE_GAME;
        makeHandler(250, 41);
        input = ScriptedInput(&clock);
        script("x\nPause\nwait 1000\ny\n");
        key(resume);
        script("wait 100\nz\n");
        handler->runController(&game);
        // The y typed during the pause is dropped, not kept for later, and the key that resumes is
        // not passed on either.
        EXPECT_EQ(game.keys, (std::vector<int>{'x', 'z'}));
        EXPECT_EQ(log.calls, (std::vector<std::string>{"suspend", "cursor 0", "pause layout",
                                                       "layer 3 on", "layer 3 off", "resume"}));
        EXPECT_EQ(log.pauseText, "\x13\x0aPaused");
        EXPECT_EQ(pausedFrames, 1);     // nothing moves while paused
        EXPECT_EQ(qel.stage, QEL_STAGE_LEAVE);      // the script ran dry
    }
}

TEST_F(LoopTest, ExposeWhilePausedPresentsAgain)
{
    RecordingController game;
    int pausedFrames = 0;
    presenter.onFrame = [&](int) { pausedFrames += log.layer3Used; };
    WindowEvent expose;
    expose.kind = WindowEvent::EXPOSE;
    // Each wait of 400 ms would hold more than nine frames of 41 ms, so frames drawn at the normal
    // rate would push the count far above the expected one. The 3 are the first showing and one
    // for each expose event.
    script("Pause\nwait 400");
    input.push(expose);
    script("wait 400");
    input.push(expose);
    script("Pause");
    handler->runController(&game);
    EXPECT_EQ(pausedFrames, 3);
}

TEST_F(LoopTest, QuitWhilePausedLeaves)
{
    RecordingController game;
    script("Pause\nwait 1000\nAlt-x\nwait 100\nz");
    handler->pushController(&game);
    EXPECT_TRUE(handler->run());
    EXPECT_EQ(qel.stage, QEL_STAGE_LEAVE);
    // Leaving from the pause screen still undoes the pause, as the last logged call shows, but the
    // z behind the quit is not delivered.
    EXPECT_TRUE(game.keys.empty());
    EXPECT_EQ(log.calls.back(), "resume");
}

TEST_F(LoopTest, PauseAskedWithAQuitInOneDrainIsNotShown)
{
    // No wait separates the first two keys, so they are read in the same pass. Both orders are
    // tried because the quit must win even when the pause was asked for first.
    for (const char* keys : {"Pause\nAlt-x\nwait 1000\nPause", "Alt-x\nPause\nwait 1000\nPause"}) {
        SCOPED_TRACE(keys);
        makeHandler(250, 41);
        qel.stage = QEL_STAGE_GAME;
        log.calls.clear();
        input = ScriptedInput(&clock);
        script(keys);
        RecordingController game;
        handler->pushController(&game);
        EXPECT_TRUE(handler->run());
        EXPECT_EQ(qel.stage, QEL_STAGE_LEAVE);
        EXPECT_TRUE(log.calls.empty());
    }
}

TEST_F(LoopTest, PauseKeyDoesNothingWhileLayerThreeIsInUse)
{
    // The pause screen needs layer three, so the key is ignored while something else owns it.
    // Other keys still reach the controller.
    log.layer3Used = true;      // the module browser is open
    RecordingController browser;
    script("Pause\nwait 100\nb");
    handler->runController(&browser);
    EXPECT_EQ(browser.keys, std::vector<int>{'b'});
    EXPECT_FALSE(handler->paused);
    EXPECT_TRUE(log.calls.empty());
}

// ---- Timed waits -------------------------------------------------------------------

TEST_F(LoopTest, WaitEndsByTheTickCount)
{
    RecordingController game;
    handler->pushController(&game);
    hold();
    for (unsigned ms : {0u, 1u, 100u, 1000u, 10000u}) {
        SCOPED_TRACE(ms);
        int frames = presenter.frames;
        uint32_t start = getTicks();
        EXPECT_FALSE(EventHandler::wait_msecs(ms));
        uint32_t elapsed = getTicks() - start;
        // The wait ends at the first pass that finds the time used up, so it is never short and
        // overshoots by less than a frame: 100 ms ends before 141. A wait of 0 still presents one
        // frame.
        EXPECT_GE(elapsed, ms);
        EXPECT_LT(elapsed, ms + 41);
        if (ms == 0) {
            EXPECT_EQ(presenter.frames - frames, 1);
        }
    }
    // Keys during a wait reach only the global keys.
    input = ScriptedInput(&clock);
    // The game is on the stack during the wait, yet neither key may reach it.
    script("a\nb");
    hold();
    EventHandler::wait_msecs(100);
    EXPECT_TRUE(game.keys.empty());
}

// Kept outside the test because the hook's lambda captures nothing and has no other way to reach
// it.
std::vector<uint32_t> soundTimes;

TEST_F(LoopTest, PauseDuringAWaitIsShownThereAndTheWaitGoesOn)
{
    soundTimes.clear();
    // The hook is called when the pause begins and again when it ends, so the two times measure
    // how long it lasted.
    shellHooks.sound.suspend = [](int) { soundTimes.push_back(getTicks()); };
    script("wait 100\nPause\nwait 2000\nPause");
    hold();
    uint32_t start = getTicks();
    EXPECT_FALSE(EventHandler::wait_msecs(500));
    uint32_t elapsed = getTicks() - start;
    ASSERT_EQ(soundTimes.size(), 2u);
    uint32_t pause = soundTimes[1] - soundTimes[0];
    EXPECT_GE(pause, 1900u);
    // The wait had its 500 ms besides the pause.
    EXPECT_GE(elapsed, 500 + pause);
    EXPECT_LT(elapsed, 500 + pause + 2 * 41);
    EXPECT_FALSE(handler->ended);
    EXPECT_EQ(qel.stage, QEL_STAGE_GAME);
}

TEST_F(LoopTest, QuitDuringAWaitEndsItWithTrue)
{
    script("wait 100\nAlt-x");
    // The quit arrives after about 100 ms, so returning within 200 shows that the remaining minute
    // is not waited out.
    uint32_t start = getTicks();
    EXPECT_TRUE(EventHandler::wait_msecs(60000));
    EXPECT_LT(getTicks() - start, 200u);
    EXPECT_TRUE(EventHandler::wait_msecs(100));     // at once: already quitting
}

// ---- Input delivery ------------------------------------------------------------------

int updates = 0;

TEST_F(LoopTest, KeysMouseUpdatesAndTheVerboseTrace)
{
    updates = 0;
    handler->setScreenUpdate([] { ++updates; });
    RecordingController game;
    // Returning false for n says the key was not handled. Such a key causes no screen update, and
    // the count further down relies on that.
    game.onKey = [](int k) { return k != 'n'; };
    WindowEvent down;
    down.kind = WindowEvent::MOUSE_DOWN;
    down.button = 2;
    down.x = 30;
    down.y = 40;
    script("a\nn\nUp");
    input.push(down);
    // The trace is a global switch, so it is turned on just for this loop and off again before the
    // checks.
    qel.verbose = true;
    testing::internal::CaptureStdout();
    handler->runController(&game);
    std::string out = testing::internal::GetCapturedStdout();
    qel.verbose = false;
    EXPECT_EQ(game.keys, (std::vector<int>{'a', 'n', KEY_UP}));
    ASSERT_EQ(game.mouse.size(), 1u);
    EXPECT_EQ(game.mouse[0].type, INPUT_BUTTON_DOWN);
    // Button numbers change on the way: 2 in the window event reaches the controller as 3.
    EXPECT_EQ(game.mouse[0].button, 3);
    EXPECT_EQ(game.mouse[0].x, 30);
    EXPECT_EQ(updates, 1 + 2);          // the loop's start, then 'a' and Up
    EXPECT_EQ(out, "key event: unicode = 97, sym = 1, mod = 0; translated = 97\n"
                   "key event: unicode = 110, sym = 14, mod = 0; translated = 110\n"
                   "key event: unicode = 0, sym = 84, mod = 0; translated = 91\n");
}

TEST_F(LoopTest, NoInputSourceEndsTheLoop)
{
    // A missing input source is treated like a quit, not as an idle wait, so the loop cannot run
    // on with nothing able to end it.
    eventDevices.input = nullptr;
    RecordingController game;
    handler->runController(&game);
    EXPECT_TRUE(handler->ended);
    EXPECT_EQ(qel.stage, QEL_STAGE_LEAVE);
}

TEST_F(LoopTest, MouseAreaForPoint)
{
    // Display pixels at scale 2 with the view at (10, 0).
    shellHooks.screen.pointToMouseArea = [](int* x, int* y) { *x = (*x - 10) / 2; *y /= 2; };
    shellHooks.screen.pointInMouseArea = [](int x, int y, const _MouseArea* a) {
        return x >= a->point[0][0] && x < a->point[1][0] && y >= a->point[0][1] &&
               y < a->point[1][1];
    };
    // The two areas overlap and the first match wins, so the small one has to stand before the one
    // that covers the whole view. The entry of zeros ends the list.
    const _MouseArea areas[] = {
        {2, {{0, 0}, {100, 50}}, 1, {'a', 0, 0}},
        {2, {{0, 0}, {320, 200}}, 2, {'b', 0, 0}},
        {0, {}, 0, {}},
    };
    const _MouseArea other[] = {{2, {{300, 0}, {320, 10}}, 3, {'c', 0, 0}}, {0, {}, 0, {}}};
    EXPECT_EQ(handler->mouseAreaForPoint(20, 20), nullptr);
    handler->pushMouseAreaSet(areas);
    // The display point (20, 20) becomes (5, 10), inside both areas. The point (300, 20) becomes
    // (145, 10), beyond the first area's right edge of 100, and falls to the second.
    EXPECT_EQ(handler->mouseAreaForPoint(20, 20), &areas[0]);
    EXPECT_EQ(handler->mouseAreaForPoint(300, 20), &areas[1]);
    handler->pushMouseAreaSet(other);
    EXPECT_EQ(handler->getMouseAreaSet(), other);
    // Only the top set is searched, so a point that the set below would match gives null. The
    // point (630, 2) becomes (310, 1) and lies in the new set's area.
    EXPECT_EQ(handler->mouseAreaForPoint(300, 20), nullptr);
    EXPECT_EQ(handler->mouseAreaForPoint(630, 2), &other[0]);
    handler->popMouseAreaSet();
    EXPECT_EQ(handler->mouseAreaForPoint(300, 20), &areas[1]);
    handler->popMouseAreaSet();
    // One pop more than there were pushes: on an empty stack it does nothing.
    handler->popMouseAreaSet();
    EXPECT_EQ(handler->getMouseAreaSet(), nullptr);
}

TEST_F(LoopTest, HandlerGivesTheDisplayItsPoolIntervalAndWait)
{
    // The display reaches the handler through these hooks, which hold a pointer into the handler
    // itself. They must therefore be cleared when it is destroyed, as the end of this test checks.
    EXPECT_EQ(eventLoopHooks.anim, &handler->anim);
    EXPECT_EQ(handler->anim.capacity, 64);
    EXPECT_EQ(handler->auxAnim.capacity, 32);
    EXPECT_EQ(eventLoopHooks.timerInterval, 250);
    // The new interval must reach the hook too, or the display would go on using the old one.
    handler->setTimerInterval(125);
    EXPECT_EQ(eventLoopHooks.timerInterval, 125);
    hold();
    EXPECT_FALSE(eventLoopHooks.waitMsecs(10));
    delete handler;
    // Both pointers to the deleted handler are cleared so that nothing running after the test can
    // use or delete it again.
    handler = nullptr;
    qel.eventHandler = nullptr;
    EXPECT_EQ(eventLoopHooks.anim, nullptr);
    EXPECT_EQ(eventLoopHooks.waitMsecs, nullptr);
}

} // namespace

// The event loop's tick clock and sleeper.
//
// The loop reads time and sleeps only through a TickClock, so that tests
// (and runs with a virtual clock) can stand in for real time: the system
// clock reads the monotonic OS clock and really sleeps; the virtual clock
// stands still until asked to sleep and then moves by the time asked for at
// once, so that a ten-second rest passes in microseconds.
#ifndef SHELL_CLOCK_H
#define SHELL_CLOCK_H

#include <cstdint>

class TickClock {
public:
    virtual ~TickClock() {}
    // Milliseconds since this clock's start (32 bits: compare differences).
    virtual uint32_t now() = 0;
    virtual void sleep(unsigned ms) = 0;
};

// Real time: milliseconds since the first reading, and real sleeping.
class SystemClock : public TickClock {
public:
    uint32_t now() override;
    void sleep(unsigned ms) override;

private:
    bool started_ = false;
    uint64_t start_ = 0;
};

// Simulated time: starts at 0 and moves only by sleeping (which returns at
// once) and by advance.
class VirtualClock : public TickClock {
public:
    uint32_t now() override { return time_; }
    void sleep(unsigned ms) override { time_ += ms; slept_ += ms; }
    // Lets time pass as if the program had worked for ms milliseconds.
    void advance(unsigned ms) { time_ += ms; }
    // Total time asked for by sleep.
    uint64_t slept() const { return slept_; }

private:
    uint32_t time_ = 0;
    uint64_t slept_ = 0;
};

#endif

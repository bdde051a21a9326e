// Threads with a chosen stack size, and events that poll() can wait on.
#ifndef PLATFORM_THREAD_H
#define PLATFORM_THREAD_H

#include <cstddef>
#include <pthread.h>

namespace plat {

class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs fn(arg) on a new thread with a stack of stackBytes; false when
    // the thread could not be made.
    bool start(void (*fn)(void*), void* arg, size_t stackBytes);
    // Waits for the thread to end; nothing when it was not started.
    void join();
    bool started() const { return started_; }

private:
    pthread_t handle_{};
    bool started_ = false;
};

// A manual-reset event: set() marks it, reset() clears it, and a waiter
// blocks until it is set.  Its descriptor becomes readable while it is set,
// so poll() can wait on it beside files.
class PollEvent {
public:
    PollEvent() = default;
    ~PollEvent();
    PollEvent(const PollEvent&) = delete;
    PollEvent& operator=(const PollEvent&) = delete;

    bool init();
    bool set();
    // Blocks until the event is set; false when waiting failed.
    bool wait();
    void reset();
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace plat

#endif

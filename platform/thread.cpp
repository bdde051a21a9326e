/*
 * Runs functions on pthreads and builds a manual-reset event on an eventfd. Thread::start hands a
 * heap record to the trampoline, which copies and frees it before calling the function. The event
 * is a kernel counter that set() raises and reset() drains; wait() only polls it, so it stays set
 * for other waiters.
 */
#include "platform/thread.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace plat {

namespace {
struct Start {
    void (*fn)(void*);
    void* arg;
};
}

static void* trampoline(void* p)
{
    Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    s.fn(s.arg);
    return nullptr;
}

bool Thread::start(void (*fn)(void*), void* arg, size_t stackBytes)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, stackBytes);
    Start* s = new Start{fn, arg};
    int err = pthread_create(&handle_, &attr, trampoline, s);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        // No thread exists to free the record, so it is freed here.
        delete s;
        return false;
    }
    started_ = true;
    return true;
}

void Thread::join()
{
    if (started_) {
        pthread_join(handle_, nullptr);
        started_ = false;
    }
}

PollEvent::~PollEvent()
{
    if (fd_ >= 0)
        close(fd_);
}

bool PollEvent::init()
{
    // Non-blocking mode lets the read loop in reset() end once the counter is zero.
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd_ >= 0;
}

bool PollEvent::set()
{
    uint64_t one = 1;
    return write(fd_, &one, sizeof one) == (ssize_t) sizeof one;
}

bool PollEvent::wait()
{
    struct pollfd p = {fd_, POLLIN, 0};
    for (;;) {
        int n = poll(&p, 1, -1);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

void PollEvent::reset()
{
    uint64_t count;
    while (read(fd_, &count, sizeof count) == (ssize_t) sizeof count)
        ;
}

} // namespace plat

// Locks for the script environment and the audio engine's queues.
#ifndef PLATFORM_SYNC_H
#define PLATFORM_SYNC_H

#include <mutex>

namespace plat {

// A lock that the thread holding it may take again (the script environment
// interns atoms under it from code that may already hold it).
class RecursiveLock {
public:
    // Null when the lock cannot be made.
    static RecursiveLock* create();
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
private:
    std::recursive_mutex m_;
};

// Holds a RecursiveLock for the life of a scope.
class LockGuard {
public:
    explicit LockGuard(RecursiveLock* l) : l_(l) { l_->lock(); }
    ~LockGuard() { l_->unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
private:
    RecursiveLock* l_;
};

} // namespace plat

#endif

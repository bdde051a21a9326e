// Bounded message ports.  One lock guards the ring; two condition
// variables stand for the counts of waiting messages and free slots, so a
// push blocks while the ring is full and a pop while it is empty.  The
// lock is held only to copy one message, never while a thread waits.

#include "audio/tmsg.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>

struct TMsgPort {
    std::mutex lock;
    std::condition_variable notEmpty;   // signalled by each push
    std::condition_variable notFull;    // signalled by each pop
    uint32_t size = 0;                  // bytes a message
    uint32_t capacity = 0;              // messages the ring holds
    uint32_t oldest = 0;                // ring index of the oldest message
    std::atomic<uint32_t> used{0};      // waiting messages; written under the lock
    uint8_t* ring = nullptr;
};

using Clock = std::chrono::steady_clock;
using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;

TMsgPort* tmsg_create(int messageSize, int capacity)
{
    if (messageSize < 1 || capacity < 1)
        return nullptr;
    TMsgPort* port = new (std::nothrow) TMsgPort;
    if (!port)
        return nullptr;
    port->ring = new (std::nothrow) uint8_t[size_t(messageSize) * size_t(capacity)];
    if (!port->ring) {
        delete port;
        return nullptr;
    }
    port->size = uint32_t(messageSize);
    port->capacity = uint32_t(capacity);
    return port;
}

void tmsg_destroy(TMsgPort* port)
{
    if (!port)
        return;
    delete[] port->ring;
    delete port;
}

int tmsg_used(TMsgPort* port)
{
    return int(port->used.load(std::memory_order_relaxed));
}

// Both helpers run with the lock held and room (or a message) assured.
static void put(TMsgPort* port, const void* message)
{
    uint32_t used = port->used.load(std::memory_order_relaxed);
    uint32_t slot = (port->oldest + used) % port->capacity;
    std::memcpy(port->ring + size_t(slot) * port->size, message, port->size);
    port->used.store(used + 1, std::memory_order_relaxed);
}

static void take(TMsgPort* port, void* out)
{
    std::memcpy(out, port->ring + size_t(port->oldest) * port->size, port->size);
    port->oldest = (port->oldest + 1) % port->capacity;
    port->used.store(port->used.load(std::memory_order_relaxed) - 1,
                     std::memory_order_relaxed);
}

int tmsg_push(TMsgPort* port, const void* message)
{
    {
        std::unique_lock<std::mutex> guard(port->lock);
        port->notFull.wait(guard, [port] { return port->used.load() < port->capacity; });
        put(port, message);
    }
    port->notEmpty.notify_one();
    return 0;
}

int tmsg_tryPush(TMsgPort* port, const void* message)
{
    {
        std::lock_guard<std::mutex> guard(port->lock);
        if (port->used.load() >= port->capacity)
            return 1;
        put(port, message);
    }
    port->notEmpty.notify_one();
    return 0;
}

int tmsg_pop(TMsgPort* port, void* out)
{
    {
        std::unique_lock<std::mutex> guard(port->lock);
        port->notEmpty.wait(guard, [port] { return port->used.load() > 0; });
        take(port, out);
    }
    port->notFull.notify_one();
    return 0;
}

void tmsg_setTimespec(TMsgTimespec* deadline, int ms)
{
    Ticks now = std::chrono::duration_cast<Ticks>(Clock::now().time_since_epoch());
    deadline->ticks = now.count() + int64_t(ms) * 10000;
}

int tmsg_popTimespec(TMsgPort* port, void* out, const TMsgTimespec* deadline)
{
    Clock::time_point until(std::chrono::duration_cast<Clock::duration>(Ticks(deadline->ticks)));
    try {
        std::unique_lock<std::mutex> guard(port->lock);
        if (!port->notEmpty.wait_until(guard, until, [port] { return port->used.load() > 0; }))
            return 1;
        take(port, out);
    } catch (const std::system_error&) {
        return -1;
    }
    port->notFull.notify_one();
    return 0;
}

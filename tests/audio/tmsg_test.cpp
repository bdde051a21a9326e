// Message ports: order, a push that waits on a full port until a pop, and
// pops with a deadline.  These run under ThreadSanitizer too.

#include "audio/tmsg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

struct Port {
    TMsgPort* p;
    Port(int size, int capacity) : p(tmsg_create(size, capacity)) {}
    ~Port() { tmsg_destroy(p); }
};

} // namespace

TEST(TMsgPort, MessagesComeOutInOrderAcrossTheRingsEnd)
{
    Port port(4, 5);
    ASSERT_TRUE(port.p);
    uint32_t next = 0, expect = 0, out = 0;
    // Three in, two out, three times over: the ring of five wraps.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i, ++next)
            ASSERT_EQ(0, tmsg_push(port.p, &next));
        for (int i = 0; i < 2; ++i, ++expect) {
            ASSERT_EQ(0, tmsg_pop(port.p, &out));
            EXPECT_EQ(expect, out);
        }
    }
    EXPECT_EQ(3, tmsg_used(port.p));
    while (tmsg_used(port.p) > 0) {
        tmsg_pop(port.p, &out);
        EXPECT_EQ(expect++, out);
    }
}

TEST(TMsgPort, RefusesSizesBelowOne)
{
    EXPECT_EQ(nullptr, tmsg_create(0, 32));
    EXPECT_EQ(nullptr, tmsg_create(20, 0));
    EXPECT_EQ(nullptr, tmsg_create(-4, 32));
    tmsg_destroy(nullptr);
}

TEST(TMsgPort, PushToAFullPortWaitsUntilAPop)
{
    Port port(20, 32);
    uint8_t m[20] = {};
    for (int i = 0; i < 32; ++i) {
        m[0] = uint8_t(i);
        ASSERT_EQ(0, tmsg_push(port.p, m));
    }
    m[0] = 1;
    EXPECT_EQ(1, tmsg_tryPush(port.p, m));      // full: not queued, no wait

    std::atomic<bool> pushed{false};
    std::thread pusher([&] {
        uint8_t last[20] = {32};
        tmsg_push(port.p, last);
        pushed = true;
    });
    // The push cannot have returned: nothing was popped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pushed.load());
    EXPECT_EQ(32, tmsg_used(port.p));

    uint8_t out[20];
    ASSERT_EQ(0, tmsg_pop(port.p, out));
    EXPECT_EQ(0, out[0]);
    pusher.join();
    EXPECT_TRUE(pushed.load());
    for (int i = 1; i <= 32; ++i) {
        ASSERT_EQ(0, tmsg_pop(port.p, out));
        EXPECT_EQ(i, out[0]);
    }
}

TEST(TMsgPort, PopWaitsForAPushFromAnotherThread)
{
    Port port(4, 2);
    std::thread pusher([&] {
        for (uint32_t i = 0; i < 1000; ++i)
            tmsg_push(port.p, &i);
    });
    for (uint32_t i = 0; i < 1000; ++i) {
        uint32_t out = ~0u;
        ASSERT_EQ(0, tmsg_pop(port.p, &out));
        ASSERT_EQ(i, out);
    }
    pusher.join();
}

TEST(TMsgPort, DeadlinePops)
{
    Port port(4, 4);
    uint32_t out = 0, v = 7;
    TMsgTimespec past;
    tmsg_setTimespec(&past, -10);

    // Passed deadline, empty port: 1 at once.
    EXPECT_EQ(1, tmsg_popTimespec(port.p, &out, &past));
    // Passed deadline, a message waiting: it is still taken.
    tmsg_push(port.p, &v);
    EXPECT_EQ(0, tmsg_popTimespec(port.p, &out, &past));
    EXPECT_EQ(7u, out);

    // A deadline ahead: the pop waits for it and no less.
    TMsgTimespec soon;
    auto began = std::chrono::steady_clock::now();
    tmsg_setTimespec(&soon, 30);
    EXPECT_EQ(1, tmsg_popTimespec(port.p, &out, &soon));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(30));

    // A message arriving before the deadline ends the wait with it.
    TMsgTimespec later;
    tmsg_setTimespec(&later, 60000);
    std::thread pusher([&] {
        uint32_t w = 9;
        tmsg_push(port.p, &w);
    });
    EXPECT_EQ(0, tmsg_popTimespec(port.p, &out, &later));
    EXPECT_EQ(9u, out);
    pusher.join();
}

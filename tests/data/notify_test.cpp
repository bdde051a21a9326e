/*
 * Checks the listener list by registering callbacks that record their own calls and comparing the
 * record after each emission with the calls and order expected. The tests with plain recording
 * callbacks go through Bus, while the last one uses Live, whose callbacks add or remove listeners
 * while notify_emit is still running. Both fixtures pair notify_init with notify_free, so each
 * test, or each block of the last one, starts from an empty list of 8 slots. The recurring subject
 * is the slot index: it is what notify_listen returns, what notify_unplug takes and what sets the
 * calling order.
 */
#include "data/notify.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// A bus of 8 slots whose listeners record their calls as "name:sender".
struct Bus {
    NotifyList list;
    std::vector<std::string> calls;
    Bus() { notify_init(&list, 8); }
    ~Bus() { notify_free(&list); }

    struct Listener {
        Bus* bus;
        std::string name;
    };
    // The list holds &owned.back() as the user pointer, so a container that moves its elements
    // when it grows would leave earlier slots pointing at dead records.
    std::deque<Listener> owned;     // addresses stay put

    static void record(int sender, void*, void* user)
    {
        Listener* l = static_cast<Listener*>(user);
        l->bus->calls.push_back(l->name + ":" + std::to_string(sender));
    }
    int listen(const std::string& name, uint32_t mask)
    {
        owned.push_back(Listener{this, name});
        // Hands on the slot index, or -1 when the list is full; the record stays in owned either
        // way.
        return notify_listen(&list, mask, record, &owned.back());
    }
    std::vector<std::string> emit(int sender)
    {
        // Clearing first makes the result cover this emission alone, so one Bus can be asked
        // repeatedly.
        calls.clear();
        notify_emit(&list, sender, nullptr);
        return calls;
    }
    // A copy would hold the same slots pointer and call notify_free on it a second time, and its
    // listeners would still record into the first Bus.
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
};

using Calls = std::vector<std::string>;

} // namespace

TEST(Notify, ListenersHearOnlyTheSendersOfTheirMask)
{
    Bus bus;
    // A mask has one bit per sender number: senders 0 and 1 give 1 | 2 = 3. The shifts bind
    // tighter than the |, so no parentheses are needed.
    bus.listen("game", 1u << SENDER_LOCATION | 1u << SENDER_PARTY);
    bus.listen("stats", 1u << SENDER_PARTY | 1u << SENDER_AURA | 1u << SENDER_MENU);
    bus.listen("intro", 1u << SENDER_MENU);
    EXPECT_EQ(Calls({"game:0"}), bus.emit(SENDER_LOCATION));
    EXPECT_EQ(Calls({"game:1", "stats:1"}), bus.emit(SENDER_PARTY));
    EXPECT_EQ(Calls({"stats:3", "intro:3"}), bus.emit(SENDER_MENU));
    EXPECT_EQ(Calls(), bus.emit(SENDER_SETTINGS));
}

TEST(Notify, PayloadAndUserPointerPassUnchanged)
{
    NotifyList list;
    notify_init(&list, 8);
    struct Seen { int sender = -1; void* payload = nullptr; } seen;
    int payload = 7;
    // A lambda without captures converts to a plain function pointer, so the only way back to seen
    // is the user argument.
    auto cb = [](int sender, void* p, void* user) {
        Seen* s = static_cast<Seen*>(user);
        s->sender = sender;
        s->payload = p;
    };
    ASSERT_EQ(0, notify_listen(&list, 1u << SENDER_SCREEN, cb, &seen));
    notify_emit(&list, SENDER_SCREEN, &payload);
    EXPECT_EQ(SENDER_SCREEN, seen.sender);
    EXPECT_EQ(&payload, seen.payload);
    notify_free(&list);
    // Freeing also resets the fields, leaving no stale pointer or count in the list.
    EXPECT_EQ(nullptr, list.slots);
    EXPECT_EQ(0, list.capacity);
    EXPECT_EQ(0, list.used);
}

TEST(Notify, SlotsGoLowestFreeFirstAndSetTheOrder)
{
    Bus bus;
    EXPECT_EQ(0, bus.listen("A", 1));
    EXPECT_EQ(1, bus.listen("B", 1));
    EXPECT_EQ(2, bus.listen("C", 1));
    notify_unplug(&bus.list, 1);
    // Slot 1 is now empty but used stays 3, because it is one past the highest occupied slot and
    // not a count of listeners.
    EXPECT_EQ(3, bus.list.used);
    // D takes the hole at slot 1 and is therefore called between A and C, although it registered
    // last.
    EXPECT_EQ(1, bus.listen("D", 1));
    EXPECT_EQ(Calls({"A:0", "D:0", "C:0"}), bus.emit(0));

    // Mask 2 hears only sender 1, so these five fill slots 3 to 7 without showing up in emit(0).
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(i, bus.listen("x", 2));
    EXPECT_EQ(-1, bus.listen("full", 1));
    EXPECT_EQ(8, bus.list.used);
    EXPECT_EQ(Calls({"A:0", "D:0", "C:0"}), bus.emit(0));
}

TEST(Notify, UnplugLowersUsedToTheHighestListenerLeft)
{
    Bus bus;
    bus.listen("A", 1);
    bus.listen("B", 1);
    bus.listen("C", 1);
    notify_unplug(&bus.list, 1);
    // Slot 1 is already empty, so freeing slot 2 has to bring used down past both, from 3 to 1.
    notify_unplug(&bus.list, 2);
    EXPECT_EQ(1, bus.list.used);
    notify_unplug(&bus.list, 0);
    EXPECT_EQ(0, bus.list.used);
    EXPECT_EQ(Calls(), bus.emit(0));

    // Indexes outside the slots in use are ignored.
    bus.listen("A", 1);
    notify_unplug(&bus.list, -1);
    // Here used is 1, so index 1 is the first one outside; the next call tries the capacity
    // itself.
    notify_unplug(&bus.list, 1);
    notify_unplug(&bus.list, 8);
    EXPECT_EQ(Calls({"A:0"}), bus.emit(0));
}

TEST(Notify, MaskZeroIsNeverCalledAndLeavesItsSlotFree)
{
    Bus bus;
    // The call reports slot 0, yet a zero mask is what marks a slot as free, so the next listener
    // gets slot 0 as well.
    EXPECT_EQ(0, bus.listen("silent", 0));
    EXPECT_EQ(0, bus.list.used);
    EXPECT_EQ(Calls(), bus.emit(0));
    EXPECT_EQ(0, bus.listen("A", 1));
    EXPECT_EQ(Calls({"A:0"}), bus.emit(0));
}

// Callbacks that change the bus while it emits.
namespace {

struct Live {
    NotifyList list;
    std::vector<std::string> calls;
    int target = -1;    // the slot the unplugger frees, or the joiner took
    // Keeps the joiner from registering again on later emissions; the last block emits twice and
    // expects a single "new".
    bool joined = false;
    Live() { notify_init(&list, 8); }
    ~Live() { notify_free(&list); }
};

void named(void* u, const char* name) { static_cast<Live*>(u)->calls.push_back(name); }
void cbA(int, void*, void* u) { named(u, "A"); }
void cbC(int, void*, void* u) { named(u, "C"); }
void cbNew(int, void*, void* u) { named(u, "new"); }
void cbUnplugger(int, void*, void* u)
{
    named(u, "unplugger");
    Live* live = static_cast<Live*>(u);
    // The target is read when the callback runs, so a test can set it after registering the
    // unplugger.
    notify_unplug(&live->list, live->target);
}
void cbJoiner(int, void*, void* u)
{
    named(u, "joiner");
    Live* live = static_cast<Live*>(u);
    if (!live->joined) {
        live->joined = true;
        live->target = notify_listen(&live->list, 1, cbNew, live);
    }
}

using Names = std::vector<std::string>;

} // namespace

TEST(Notify, AnEmissionReadsEachSlotWhenItReachesIt)
{
    {   // A listener unplugged by an earlier callback is skipped.
        Live live;
        notify_listen(&live.list, 1, cbUnplugger, &live);
        live.target = notify_listen(&live.list, 1, cbA, &live);
        notify_listen(&live.list, 1, cbC, &live);
        notify_emit(&live.list, 0, nullptr);
        EXPECT_EQ(Names({"unplugger", "C"}), live.calls);
    }
    {   // One that joins a free slot ahead, below the end, is called.
        Live live;
        notify_listen(&live.list, 1, cbJoiner, &live);
        int freed = notify_listen(&live.list, 1, cbA, &live);
        notify_listen(&live.list, 1, cbC, &live);
        // Leaves a hole at slot 1 between the joiner in 0 and C in 2. The end stays at 3, so the
        // slot filled during the emission is still ahead of it and below the end.
        notify_unplug(&live.list, freed);
        notify_emit(&live.list, 0, nullptr);
        EXPECT_EQ(1, live.target);
        EXPECT_EQ(Names({"joiner", "new", "C"}), live.calls);
    }
    {   // One that joins above the end waits for the next emission.
        Live live;
        notify_listen(&live.list, 1, cbA, &live);
        notify_listen(&live.list, 1, cbJoiner, &live);
        notify_emit(&live.list, 0, nullptr);
        // The list held two listeners when the emission began, so slot 2 lies at its end and is
        // first reached by the second emission.
        EXPECT_EQ(2, live.target);
        EXPECT_EQ(Names({"A", "joiner"}), live.calls);
        live.calls.clear();
        notify_emit(&live.list, 0, nullptr);
        EXPECT_EQ(Names({"A", "joiner", "new"}), live.calls);
    }
}

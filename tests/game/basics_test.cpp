// The aura, the annotation lists and the game context with its location
// stack.

#include "data/notify.h"
#include "data/services.h"
#include "game/annotation.h"
#include "game/aura.h"
#include "game/context.h"
#include "game/location.h"
#include "game/party.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the bus delivers from the aura.
class AuraTest : public ::testing::Test {
protected:
    NotifyList bus;
    std::vector<std::pair<int, int>> heard;     // (type, duration) at each notice

    // The bus takes a plain function, so the fixture comes back through user, the pointer handed
    // over at registration. Type and duration are copied at once, so later changes to the aura
    // leave the record as it was.
    static void listen(int sender, void* payload, void* user)
    {
        ASSERT_EQ(SENDER_AURA, sender);
        const Aura* a = static_cast<const Aura*>(payload);
        static_cast<AuraTest*>(user)->heard.push_back({a->type, a->duration});
    }
    void SetUp() override
    {
        notify_init(&bus, 8);
        // The mask holds one bit per sender, so other senders' notices stay out of heard.
        notify_listen(&bus, 1u << SENDER_AURA, listen, this);
        qel.notifyBus = &bus;
    }
    void TearDown() override
    {
        // The global pointer is cleared before the list is freed, so no later notice can go
        // through a freed bus.
        qel.notifyBus = nullptr;
        notify_free(&bus);
    }
};

TEST_F(AuraTest, RunsOutAndSaysSoOnce)
{
    Aura aura;
    EXPECT_EQ(Aura::NONE, aura.type);
    EXPECT_EQ(0, aura.duration);
    aura.set(Aura::PROTECTION, 3);
    aura.passTurn();
    aura.passTurn();
    EXPECT_EQ(Aura::PROTECTION, aura.type);
    aura.passTurn();
    EXPECT_EQ(Aura::NONE, aura.type);
    aura.passTurn();
    // The two notices come from set() and from the third turn, which brings 3 down to 0. The turns
    // that merely count down send nothing, nor does the fourth, when the aura is already NONE.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{Aura::PROTECTION, 3}, {Aura::NONE, 0}}), heard);
}

TEST_F(AuraTest, AnAuraOfNoTurnsNeverRunsOut)
{
    Aura aura;
    aura.set(Aura::HORN, 0);
    for (int i = 0; i < 5; ++i)
        aura.passTurn();
    EXPECT_EQ(Aura::HORN, aura.type);
    aura.set(Aura::JINX, -2);
    aura.passTurn();
    EXPECT_EQ(Aura::JINX, aura.type);
    // One notice for each set(). A duration of 0 or below is no countdown, so the six turns
    // neither end the aura nor send anything.
    EXPECT_EQ(2u, heard.size());
}

TEST(Annotations, NewestFirstAndRemovedByTileId)
{
    AnnotationList list;
    Coords cell(3, 4, 0);
    list.add(cell, MapTile(7));
    // The pointer stays good after the next add: it is compared with the list's own entry further
    // down.
    Annotation* newer = list.add(cell, MapTile(9, 2), true, true);
    list.add(Coords(3, 4, 1), MapTile(7));
    // A ttl of -1 is the default and means the annotation does not age.
    EXPECT_EQ(-1, newer->ttl);
    EXPECT_TRUE(newer->visualOnly);
    EXPECT_TRUE(newer->coverUp);

    // allAt gives copies, ptrsToAllAt the stored entries themselves, so a change through the
    // second reaches the list.
    std::list<Annotation> at = list.allAt(cell);
    ASSERT_EQ(2u, at.size());
    EXPECT_EQ(9, at.front().tile.id);
    EXPECT_EQ(7, at.back().tile.id);
    std::list<Annotation*> ptrs = list.ptrsToAllAt(cell);
    ASSERT_EQ(2u, ptrs.size());
    EXPECT_EQ(newer, ptrs.front());

    // The older one goes by its id whatever the frame asked; the other
    // level keeps its own.
    list.remove(cell, MapTile(7, 3, 1));
    at = list.allAt(cell);
    ASSERT_EQ(1u, at.size());
    EXPECT_EQ(9, at.front().tile.id);
    // No annotation here has id 8, so nothing goes: tile 9 in this cell and tile 7 one level up
    // make the 2.
    list.remove(cell, MapTile(8));
    EXPECT_EQ(2u, list.count());
    list.removeAllAt(cell);
    EXPECT_EQ(1u, list.count());
    EXPECT_EQ(1u, list.allAt(Coords(3, 4, 1)).size());
}

TEST(Annotations, Ageing)
{
    AnnotationList list;
    list.add(Coords(0, 0), MapTile(1))->ttl = 0;
    list.add(Coords(1, 0), MapTile(1))->ttl = 1;
    list.add(Coords(2, 0), MapTile(1));
    list.passTurn();    // ttl 0 goes; 1 becomes 0
    EXPECT_TRUE(list.allAt(Coords(0, 0)).empty());
    ASSERT_EQ(1u, list.allAt(Coords(1, 0)).size());
    EXPECT_EQ(0, list.allAt(Coords(1, 0)).front().ttl);
    list.passTurn();    // the second one lived through the turn it was made and the next
    EXPECT_TRUE(list.allAt(Coords(1, 0)).empty());
    // With the two turns above, the default annotation has now outlived twelve.
    for (int i = 0; i < 10; ++i)
        list.passTurn();
    EXPECT_EQ(1u, list.count());
}

// The context owns its party and the whole location stack.
struct Counted : Party {
    // Goes back to 0 only if the context deletes its party, which it holds as a Party pointer; the
    // virtual destructor makes that count.
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
int Counted::alive = 0;

TEST(Context, StartsEmptyAndFreesWhatItOwns)
{
    Context* ctx = new Context();
    EXPECT_FALSE(ctx->party || ctx->saveGame || ctx->location || ctx->stats || ctx->lastShip);
    EXPECT_EQ(Aura::NONE, ctx->aura.type);
    EXPECT_TRUE(ctx->shrineVisions.empty() && ctx->nameBuffer.empty());

    ctx->party = new Counted();
    Location* world = new Location(Coords(1, 2), nullptr, 0, CTX_WORLD, nullptr, nullptr);
    ctx->location = new Location(Coords(3, 4, 5), nullptr, 2, CTX_DUNGEON, nullptr, world);
    EXPECT_EQ(world, ctx->location->prev);
    // Takes the address of the top pointer, frees that entry and leaves the pointer on the one
    // beneath.
    locationFree(&ctx->location);
    EXPECT_EQ(world, ctx->location);
    // A second entry goes on again so that the context is deleted with two on its stack, not just
    // one.
    ctx->location = new Location(Coords(), nullptr, 0, CTX_CITY, nullptr, world);
    delete ctx;     // under the sanitizers a leaked entry would show
    EXPECT_EQ(0, Counted::alive);

    Location* none = nullptr;
    // An empty stack is allowed and stays null.
    locationFree(&none);
    EXPECT_EQ(nullptr, none);
}

} // namespace

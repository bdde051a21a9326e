// Animation value pools: the free list and high-water mark, the random
// cycle against the effects generator, linear pairs, holding, finishing.

#include "data/services.h"
#include "display/anim.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Each test gets a fresh pool of 64 entries and a newly seeded effects generator; finished
// collects the callback ids in the order they arrive.
class AnimTest : public ::testing::Test {
protected:
    AnimList pool;
    std::vector<int32_t> finished;

    void SetUp() override
    {
        // The seed must match the one for the model generator in
        // ChanceDrawsFromTheEffectsGenerator.
        well512_init(&qel.randomFx, 12345);
        anim_init(&pool, 64, &AnimTest::onFinish, this);
    }
    void TearDown() override { anim_free(&pool); }

    static void onFinish(void* user, int32_t id)
    {
        static_cast<AnimTest*>(user)->finished.push_back(id);
    }

    // The defaults run without end and step every period through 0, 1, 2, 3, as max itself is not
    // reached. The period of 0.25 is exact in binary, so two advances of 0.125 complete it without
    // rounding.
    uint32_t cycle(int loops = -1, int chance = 100, int finishId = 0, int min = 0, int max = 4)
    {
        return anim_startCycleRandomI(&pool, 0.25f, loops, finishId, min, max, chance);
    }

    // The ids handed out by starting until the pool is full.
    std::vector<uint32_t> fill()
    {
        std::vector<uint32_t> ids;
        // Only the low 16 bits tell a failed start. The loop ends because these cycles never
        // finish and so give no entry back.
        for (uint32_t id; ((id = cycle()) & 0xFFFF) != ANIM_NONE;)
            ids.push_back(id);
        return ids;
    }
};

TEST_F(AnimTest, FullPoolGivesNone)
{
    std::vector<uint32_t> ids = fill();
    ASSERT_EQ(ids.size(), 64u);
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(ids[i], i);
    uint32_t none = cycle();
    EXPECT_EQ(int16_t(none), -1);
    // With no entry free the call must give up before it reads the start and end pairs, which are
    // null here.
    EXPECT_EQ(int16_t(anim_startLinearF2(&pool, 1.0f, 0, nullptr, nullptr)), -1);
    EXPECT_EQ(pool.used, 64u);
}

TEST_F(AnimTest, ReleaseLowersHighWaterMarkPastFreeEntries)
{
    for (int i = 0; i < 6; ++i)
        cycle();
    anim_setState(&pool, 2, ANIM_FREE);
    anim_setState(&pool, 3, ANIM_FREE);
    EXPECT_EQ(pool.used, 6u);           // a lower entry leaves it
    anim_setState(&pool, 4, ANIM_FREE);
    EXPECT_EQ(pool.used, 6u);
    anim_setState(&pool, 5, ANIM_FREE); // the highest: down past 4, 3, 2
    EXPECT_EQ(pool.used, 2u);
    anim_setState(&pool, 0, ANIM_FREE);
    anim_setState(&pool, 1, ANIM_FREE);
    EXPECT_EQ(pool.used, 0u);
    // Released entries are taken again, newest release first.
    EXPECT_EQ(cycle(), 1u);
    // used is one past the highest entry in use, not a count: entry 1 alone makes it 2.
    EXPECT_EQ(pool.used, 2u);
}

TEST_F(AnimTest, ReleasingAFreeEntryChangesNothing)
{
    cycle();
    cycle();
    anim_setState(&pool, 1, ANIM_FREE);
    anim_setState(&pool, 1, ANIM_FREE);     // already free
    anim_setState(&pool, 40, ANIM_FREE);    // never used
    anim_setState(&pool, 9999, ANIM_FREE);  // past the pool
    // The free list holds every entry once: 63 more starts, all distinct.
    std::vector<uint32_t> ids = fill();
    // Entry 0 still runs, which leaves 63. An entry linked twice into the free list would be
    // handed out twice.
    EXPECT_EQ(ids.size(), 63u);
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), 63u);
}

TEST_F(AnimTest, CycleStepsOncePerPeriod)
{
    uint32_t id = cycle();
    std::vector<int> seen = {anim_valueI(&pool, id)};
    for (int i = 0; i < 5; ++i) {
        anim_advance(&pool, 0.125f);    // half a period: no step
        EXPECT_EQ(anim_valueI(&pool, id), seen.back());
        anim_advance(&pool, 0.125f);    // exactly complete
        seen.push_back(anim_valueI(&pool, id));
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    // A step of several periods makes one step only.
    anim_advance(&pool, 1.0f);
    // Four periods have passed, yet the value goes from 1 to 2 and not round to 1 again.
    EXPECT_EQ(anim_valueI(&pool, id), 2);
}

TEST_F(AnimTest, ChanceDrawsFromTheEffectsGenerator)
{
    uint32_t id = cycle(-1, 37, 0, 5, 9);
    EXPECT_EQ(anim_valueI(&pool, id), 5);
    Well512State model;
    well512_init(&model, 12345);
    int expect = 5;
    for (int i = 0; i < 200; ++i) {
        // The draw comes first, so it is made every period whether or not the value steps. The
        // range 5 to 9 runs 5, 6, 7, 8, 5.
        if (well512_genU32(&model) % 100 < 37 && ++expect >= 9)
            expect = 5;
        anim_advance(&pool, 0.25f);
        ASSERT_EQ(anim_valueI(&pool, id), expect) << "period " << i;
    }
    // Equal generator states show that the pool drew once per period, 200 times in all.
    EXPECT_EQ(qel.randomFx.index, model.index);
    EXPECT_EQ(qel.randomFx.state[0], model.state[0]);

    uint32_t never = cycle(-1, 0);
    for (int i = 0; i < 50; ++i)
        anim_advance(&pool, 0.25f);
    EXPECT_EQ(anim_valueI(&pool, never), 0);
}

TEST_F(AnimTest, HeldEntriesStandStill)
{
    uint32_t id = cycle();
    anim_setState(&pool, id, ANIM_HELD);
    anim_advance(&pool, 0.25f);
    EXPECT_EQ(anim_valueI(&pool, id), 0);
    // Running again, the entry goes on from the value it was held at.
    anim_setState(&pool, id, ANIM_RUNNING);
    anim_advance(&pool, 0.25f);
    EXPECT_EQ(anim_valueI(&pool, id), 1);
}

TEST_F(AnimTest, OneLoopStepsOnceThenReleasesAndCallsOnlyNonzeroIds)
{
    // loops counts periods, not passes through the range: one loop ends after the step from 0 to
    // 1.
    uint32_t silent = cycle(1, 100, 0);
    uint32_t loud = cycle(1, 100, 77);
    uint32_t twice = cycle(2, 100, 78);
    anim_advance(&pool, 0.1f);
    EXPECT_TRUE(finished.empty());
    anim_advance(&pool, 0.15f);
    EXPECT_EQ(finished, std::vector<int32_t>{77});
    EXPECT_EQ(pool.entries[silent].state, ANIM_FREE);
    EXPECT_EQ(pool.entries[loud].state, ANIM_FREE);
    EXPECT_EQ(anim_valueI(&pool, twice), 1);
    // twice has entry 2 and still runs, so the two free entries below it do not lower the mark.
    EXPECT_EQ(pool.used, 3u);
    anim_advance(&pool, 0.25f);
    EXPECT_EQ(finished, (std::vector<int32_t>{77, 78}));
    EXPECT_EQ(pool.used, 0u);
    // A finished entry's last step is kept in its value words.
    EXPECT_EQ(pool.entries[twice].v.i.value, 2);
}

TEST_F(AnimTest, LinearPairMovesFromStartToEnd)
{
    const float start[2] = {10, -4}, end[2] = {30, 4};
    uint32_t id = anim_startLinearF2(&pool, 2.0f, 5, start, end);
    EXPECT_FLOAT_EQ(anim_valueF2(&pool, id)[0], 10);
    anim_advance(&pool, 0.5f);
    // A quarter of the time has passed: 10 + 20 / 4 = 15 and -4 + 8 / 4 = -2.
    EXPECT_FLOAT_EQ(anim_valueF2(&pool, id)[0], 15);
    EXPECT_FLOAT_EQ(anim_valueF2(&pool, id)[1], -2);
    anim_advance(&pool, 1.5f);
    // The advance that reaches the end also releases the entry, but its value can still be read.
    EXPECT_FLOAT_EQ(anim_valueF2(&pool, id)[0], 30);
    EXPECT_FLOAT_EQ(anim_valueF2(&pool, id)[1], 4);
    EXPECT_EQ(finished, std::vector<int32_t>{5});
    EXPECT_EQ(pool.entries[id].state, ANIM_FREE);
}

TEST_F(AnimTest, ClearFreesEverythingWithoutCallbacks)
{
    cycle(1, 100, 9);
    cycle();
    anim_clear(&pool);
    EXPECT_EQ(pool.used, 0u);
    // This would finish the one-loop cycle and report 9 if it had outlived the clear.
    anim_advance(&pool, 1.0f);
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(fill().size(), 64u);
}

TEST(AnimPool, EmptyPoolStartsNothing)
{
    AnimList pool;
    EXPECT_EQ(anim_init(&pool, 0, nullptr, nullptr), 0);
    EXPECT_EQ(int16_t(anim_startCycleRandomI(&pool, 1, -1, 0, 0, 2, 100)), -1);
    anim_advance(&pool, 1.0f);
    // Id 0 lies past the end of an empty pool and reads as 0.
    EXPECT_EQ(anim_valueI(&pool, 0), 0);
    anim_free(&pool);
}

} // namespace

// The WELL512a generator against sequences computed independently from its
// definition (a short Python program), and the per-thread states.

#include "script/lang/zephel.h"

#include "tests/script/eval_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Holds the generator to known numbers, first on a bare state and then through the state each
// script thread owns. One table serves both: the raw test compares seeded words and draws for four
// seeds, and the thread test reuses the draws of seed 12345. Each draw changes the state, so the
// comparisons depend on the exact order of calls after seeding.
struct Sequence {
    uint32_t seed;
    uint32_t first[4];      // state words 0 to 3 after seeding
    // The state has 16 words, so 20 draws go past one full turn and use words written by earlier
    // draws.
    uint32_t draws[20];
};

// Seed 0 starts with a zero word, yet 1 and 1812433255 follow, so its state is not the all-zero
// one that draws nothing but 0. The third entry must stay seed 12345, since the thread test takes
// it by position.
const Sequence sequences[] = {
    {0, {0, 1, 1812433255u, 1900727105u},
     {1235243591u, 1711835756u, 2513842311u, 3569570657u, 1005723082u,
      4279345956u, 3036286900u, 2517474578u, 1486219149u, 3673965209u,
      2463199534u, 2237143705u, 1864453435u, 2064181380u, 1305803175u,
      1169293570u, 3214199787u, 4084861312u, 1085836538u, 787981808u}},
    {1, {1, 1812433254u, 3713160357u, 3109174145u},
     {427107241u, 3478131665u, 1329158148u, 4270539161u, 922294098u,
      2377131999u, 436603839u, 2428934785u, 4074438835u, 1692281338u,
      3808168392u, 3230094461u, 129014536u, 1240137265u, 633213030u,
      1565175431u, 1911960302u, 12113537u, 3145981906u, 1366432449u}},
    {12345, {12345, 2003863422u, 2690739229u, 1915043646u},
     {3072437747u, 3304182464u, 2955451663u, 3096138484u, 1011788893u,
      384808400u, 1660850974u, 150988551u, 3674557802u, 1086153403u,
      3670059892u, 1614572686u, 3654045821u, 1982815753u, 116469043u,
      2642264287u, 2325636412u, 1164505682u, 3801043458u, 3237531371u}},
    {0xDEADBEEFu, {3735928559u, 2653724445u, 3063635517u, 1484056030u},
     {1909091182u, 833884278u, 2632739309u, 3331587478u, 1759675248u,
      4282297168u, 1262478297u, 559054471u, 187725593u, 3897141955u,
      1575907496u, 38315796u, 3081409076u, 2194055669u, 2598253816u,
      1405755819u, 3973933148u, 521221746u, 3244568988u, 1849093126u}},
};

} // namespace

TEST(Well512, SeedingAndDrawsFollowTheDefinition)
{
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.seed);
        Well512State st;
        well512_init(&st, s.seed);
        EXPECT_EQ(st.index, 0u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(st.state[i], s.first[i]);
        for (uint32_t expected : s.draws)
            EXPECT_EQ(well512_genU32(&st), expected);
    }
}

TEST(Well512, LongRunWrapsTheIndexManyTimes)
{
    Well512State st;
    well512_init(&st, 5489);
    // 64 bits wide, since 1000 draws of 32 bits add up to far more than 32 bits hold.
    uint64_t sum = 0;
    uint32_t last = 0;
    for (int i = 0; i < 1000; ++i) {
        last = well512_genU32(&st);
        sum += last;
    }
    EXPECT_EQ(last, 1522333801u);
    EXPECT_EQ(sum, 2167236908777ull);
    EXPECT_LT(st.index, 16u);
}

TEST(Well512, AllZeroStateDrawsZero)
{
    Well512State st = {};
    // 40 draws cover the 16 words twice; a zero state stays zero.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(well512_genU32(&st), 0u);
}

using ZephelRandom = ZephelEval;

TEST_F(ZephelRandom, ThreadStateIsTheHostsGenerator)
{
    zephel_randomSeed(ut, 12345);
    for (uint32_t expected : sequences[2].draws)
        EXPECT_EQ(zephel_random(ut), expected);

    // The native draws from the same state.
    zephel_randomSeed(ut, 12345);
    const char* text = "random 1000000";
    UCell* res = zephel_evalUtf8(ut, text, -1);
    ASSERT_TRUE(res);
    // 3072437747 % 1000000 + 1 is 437748, so the range is 1 to 1000000. The next check gives the
    // second draw, so the native took exactly one.
    EXPECT_EQ(ur_int(res), (int64_t) (sequences[2].draws[0] % 1000000 + 1));
    EXPECT_EQ(zephel_random(ut), sequences[2].draws[1]);
}

TEST_F(ZephelRandom, NewThreadsAreSeededApart)
{
    // A state left at zero would draw 0 for ever.
    std::vector<uint32_t> mine;
    for (int i = 0; i < 4; ++i)
        mine.push_back(zephel_random(ut));
    EXPECT_NE(mine, std::vector<uint32_t>(4, 0u));

    UThread* other = ur_makeThread(ut);
    ASSERT_TRUE(other);
    std::vector<uint32_t> theirs;
    for (int i = 0; i < 4; ++i)
        theirs.push_back(zephel_random(other));
    EXPECT_NE(theirs, std::vector<uint32_t>(4, 0u));
    EXPECT_NE(theirs, mine);

    // Seeded alike, two threads draw alike.
    zephel_randomSeed(ut, 77);
    zephel_randomSeed(other, 77);
    // Drawing in turn also shows that neither thread moves the other's state.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(zephel_random(ut), zephel_random(other));
    ur_destroyThread(other);
}

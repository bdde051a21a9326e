// Random numbers: the WELL512a generator, the per-thread state and the
// random native.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"

#include <atomic>
#include <ctime>

//----------------------------------------------------------------------------
// WELL512a

void well512_init(Well512State* st, uint32_t seed)
{
    st->index = 0;
    st->state[0] = seed;
    // Adding i keeps a seed of 0 from leaving all 16 words zero, a state in which the generator
    // would return 0 forever. Seed 0 gives 1 for word 1 and 1812433255 for word 2.
    for (uint32_t i = 1; i < 16; ++i) {
        uint32_t p = st->state[i - 1];
        st->state[i] = (p ^ (p >> 30)) * 1812433253u + i;
    }
}

uint32_t well512_genU32(Well512State* st)
{
    uint32_t* w = st->state;
    uint32_t i = st->index & 15;
    uint32_t a = w[i];
    uint32_t c = w[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = w[(i + 9) & 15];
    c ^= c >> 11;
    a = w[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    // The index steps back by one around the ring, so 0 becomes 15. Each call rewrites two words:
    // the one at the old index, then the one reached here, which is also the result.
    i = (i + 15) & 15;
    st->index = i;
    uint32_t e = w[i];
    w[i] = e ^ b ^ d ^ (e << 2) ^ (b << 18) ^ (c << 28);
    return w[i];
}

void zephel_randomSeed(UThread* ut, uint32_t seed)
{
    well512_init(&ZT(ut)->rand, seed);
}

uint32_t zephel_random(UThread* ut)
{
    return well512_genU32(&ZT(ut)->rand);
}

// Calendar seconds plus processor clock ticks: differs from run to run.
static int32_t clockSeed()
{
    // The sum is made unsigned so that overflow simply wraps.
    uint32_t sum = (uint32_t) std::time(nullptr) + (uint32_t) std::clock();
    return (int32_t) sum;
}

void zephel_seedThread(UThread* ut)
{
    // Threads started within one clock tick still get different sequences.
    static std::atomic<uint32_t> count{0};
    // Relaxed order is enough, as only the uniqueness of n matters. The multiplier is odd, so
    // different counts give different offsets modulo 2^32.
    uint32_t n = count.fetch_add(1, std::memory_order_relaxed);
    zephel_randomSeed(ut, (uint32_t) clockSeed() + n * 0x9E3779B9u);
}

//----------------------------------------------------------------------------
// The native

// r scaled to [0, x): r / 2^32 * x.
static inline double scaled(uint32_t r, double x)
{
    // The factor stays below 1: r = 2^31 with x = 10 gives 5.0.
    return (double) r * (1.0 / 4294967296.0) * x;
}

static void randomCoord(UThread* ut, UCell* c)
{
    for (int i = 0; i < c->coord.len && i < UR_COORD_MAX; ++i) {
        int16_t e = c->coord.n[i];
        // A zero element stays zero and draws no number; it would otherwise be a division by zero
        // below. An element of 6 with a draw of 14 becomes 14 % 6 + 1 = 3.
        if (e == 0)
            continue;
        uint32_t range = (uint32_t) (int32_t) e;
        c->coord.n[i] = (int16_t) (uint16_t) (zephel_random(ut) % range + 1);
    }
}

static void randomVec3(UThread* ut, UCell* c)
{
    for (float& x : c->vec3.xyz) {
        if (x != 0.0f)
            x = (float) scaled(zephel_random(ut), x);
    }
}

// A random position at or after the series' index.
static void randomPosition(UThread* ut, UCell* c)
{
    UIndex end = zephel_seriesEnd(ut, c);
    UIndex it = (c->series.it < 0) ? 0 : c->series.it;
    // At or past the end the position is left alone, which also keeps the divisor below above
    // zero. From index 2 with end 10, a draw of 21 gives 2 + 21 % 8 = 7.
    if (it >= end)
        return;
    c->series.it = it + (UIndex) (zephel_random(ut) % (uint32_t) (end - it));
}

static int seed(UThread* ut, const UCell* a1, UCell* res)
{
    if (ur_is(a1, UT_INT)) {
        zephel_randomSeed(ut, (uint32_t) ur_int(a1));
        *res = *a1;
        return 1;
    }
    // Any other type seeds from the clock. The seed is returned as an int!, and passing it back to
    // /seed restores the same 32 bits, negative or not, and so the same sequence.
    int32_t s = clockSeed();
    zephel_randomSeed(ut, (uint32_t) s);
    ur_setId(res, UT_INT);
    ur_int(res) = s;
    return 1;
}

// random a /seed
CFUNC(cfunc_random)
{
    if (CFUNC_OPTIONS & 1)
        return seed(ut, a1, res);
    int t = ur_type(a1);
    switch (t) {
    case UT_LOGIC:
        ur_setId(res, UT_LOGIC);
        ur_logic(res) = zephel_random(ut) & 1;
        return 1;
    case UT_INT: {
        // Results run from 1 to the size of n: a draw of 14 gives 3 for both 6 and -6, since the
        // remainder takes the sign of the draw. Zero gives 0 without drawing.
        int64_t n = ur_int(a1);
        ur_setId(res, UT_INT);
        // r is below 2^32, so r % n never overflows, whatever n's sign.
        ur_int(res) = n ? (int64_t) zephel_random(ut) % n + 1 : 0;
        return 1;
    }
    case UT_DOUBLE:
        ur_setId(res, UT_DOUBLE);
        ur_double(res) = scaled(zephel_random(ut), ur_double(a1));
        return 1;
    case UT_COORD:
        *res = *a1;
        randomCoord(ut, res);
        return 1;
    case UT_VEC3:
        *res = *a1;
        randomVec3(ut, res);
        return 1;
    default:
        if (ur_isSeriesType(t)) {
            *res = *a1;
            randomPosition(ut, res);
            return 1;
        }
        return ur_error(ut, UR_ERR_DATATYPE, "random does not handle %s",
                        ur_atomCStr(ut, t));
    }
}

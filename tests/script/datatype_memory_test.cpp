// Allocation failures inside the series, context and hash map methods:
// each operation either succeeds or throws, and never writes through a
// failed allocation.

#include "values_fixture.h"
#include "script/core/ur_hashmap.h"

#include <functional>

class FailingAllocations : public Values {};

TEST_F(FailingAllocations, EveryOperationSucceedsOrThrows)
{
    // run returns nonzero when the operation succeeded and 0 when it threw. Each lambda builds its
    // own arguments on every call, so the operations can be repeated with the failure at a
    // different place, and that place can also fall inside the building of the arguments.
    struct Op { const char* name; std::function<int()> run; };
    const std::vector<Op> ops = {
        { "make binary!", [&] { return make(UT_BINARY, str("abcdef"), slot()); } },
        { "append binary!", [&] {
            return series(UT_BINARY)->append(ut, buf(bin({1})),
                                             block({i(1), *bin({2, 3}), *str("x")})); } },
        { "make bitset!", [&] { return make(UT_BITSET, str("abc"), slot()); } },
        { "make string!", [&] {
            return make(UT_STRING, block({i(1), *str("a"), w("x")}), slot()); } },
        { "insert string!", [&] {
            return series(UT_STRING)->insert(ut, buf(str("ab")), 1,
                                             str("xyz", UR_ENC_UCS2), 3); } },
        { "change string!", [&] {
            USeriesSlice si = iter(str("abc"), 1);
            return series(UT_STRING)->change(ut, &si, block({i(12345)}), 1); } },
        { "append block!", [&] {
            UCell* b = block({i(1), i(2)});
            // The block is appended to itself, so the cells being read lie in the same buffer that
            // has to grow.
            return series(UT_BLOCK)->append(ut, buf(b), b); } },
        { "make path!", [&] { return make(UT_PATH, block({w("a"), i(1)}), slot()); } },
        { "make context!", [&] {
            return make(UT_CONTEXT, block({w("a", UT_SETWORD), w("b", UT_SETWORD),
                                           w("c", UT_SETWORD), w("d", UT_SETWORD),
                                           w("e", UT_SETWORD)}), slot()); } },
        { "make hash-map!", [&] {
            return make(UT_HASHMAP, block({w("a"), i(1), *str("b"), i(2)}), slot()); } },
        { "insert into hash-map!", [&] {
            UCell* m = slot();
            if (!make(UT_HASHMAP, keep(i(0)), m))
                return 0;
            for (int n = 0; n < 40; ++n) {
                StackLevel level(ut);
                if (!hashmap_insert(ut, m, keep(i(n)), keep(i(n))))
                    return 0;
            }
            return 1; } },
        { "copy hash-map!", [&] {
            // int! keys 1 to 20 and a far one: both parts of the table.
            UCell* m = slot();
            if (!make(UT_HASHMAP, keep(i(0)), m))
                return 0;
            for (int n = 1; n <= 21; ++n) {
                StackLevel level(ut);
                // Keys 1 to 20 map to themselves; the last pass stores 21 under key 1000.
                if (!hashmap_insert(ut, m, keep(i(n == 21 ? 1000 : n)), keep(i(n))))
                    return 0;
            }
            UCell* c = slot();
            ut->types[UT_HASHMAP]->copy(ut, m, c);
            // The result of copy is not used here, so this check is what turns a failure inside it
            // into a return of 0.
            if (!ur_checkMemory(ut))
                return 0;
            UCell tmp;
            const UCell* v = ut->types[UT_HASHMAP]->select(ut, c, keep(i(20)), &tmp);
            const UCell* far = ut->types[UT_HASHMAP]->select(ut, c, keep(i(1000)), &tmp);
            // A copy with wrong contents also returns 0, but without throwing, so the test for an
            // error cell in the loop below can catch it.
            return (v && ur_is(v, UT_INT) && ur_int(v) == 20 &&
                    far && ur_is(far, UT_INT) && ur_int(far) == 21) ? 1 : 0; } },
    };
    for (const Op& op : ops) {
        bool failed = false;
        for (long n = 1; n < 40; ++n) {
            StackLevel level(ut);
            // Raising n moves the failure to a later allocation on each pass. Once n is past the
            // last allocation of the operation, run succeeds.
            ur_memFailAfter(n);
            int ok = op.run();
            // Disarmed before the checks, so that their own allocations and the recycle below do
            // not fail.
            ur_memFailAfter(0);
            ur_memTakeFailure();
            if (!ok) {
                // One failing pass is enough; without any, the operation would pass untested.
                failed = true;
                EXPECT_TRUE(ur_is(ut->stack.ptr.cell, UT_ERROR)) << op.name;
            }
        }
        EXPECT_TRUE(failed) << op.name << " never met a failed allocation";
        ur_recycle(ut);
    }
}

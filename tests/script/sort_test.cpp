// The index sort: it orders what a consistent comparison orders, and with
// any comparison whatever it only permutes the entries it was given.

#include "script/lang/zephel_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// State handed to compareInts through the record's user pointer. The one generator supplies both
// the test values and the random answers, so a fixed seed repeats a whole run.
struct Ints {
    std::vector<int> values;
    std::mt19937 rng;
    bool consistent = true;
    long outside = 0;       // comparisons given an element not in values
};

int compareInts(void* user, const void* a, const void* b)
{
    Ints* s = (Ints*) user;
    const int* pa = (const int*) a;
    const int* pb = (const int*) b;
    const int* lo = s->values.data();
    const int* hi = lo + s->values.size();
    // Checked before either pointer is read. A stray element is counted and called equal, so the
    // sort runs on and the test can report it at the end.
    if (pa < lo || pa >= hi || pb < lo || pb >= hi) {
        ++s->outside;
        return 0;
    }
    if (!s->consistent)
        return (int) (s->rng() % 3) - 1;
    return (*pa > *pb) - (*pa < *pb);
}

// Sorts the values by index; the entries in their sorted order.
std::vector<uint32_t> sortIndex(Ints& s)
{
    // The extra last entry is a guard. The others start with the same marker because
    // quickSortIndex fills in the indices itself.
    std::vector<uint32_t> index(s.values.size() + 1, 0xDEADBEEF);
    SortIndexRecord rec;
    rec.index = index.data();
    rec.user = &s;
    rec.data = (const uint8_t*) s.values.data();
    rec.elemSize = sizeof(int);
    rec.compare = compareInts;
    uint32_t n = quickSortIndex(&rec, 0, (uint32_t) s.values.size(), 1);
    EXPECT_EQ(n, s.values.size());
    EXPECT_EQ(index.back(), 0xDEADBEEF);    // nothing written past n
    index.pop_back();
    return index;
}

// Takes a copy, since sorting would destroy the order the caller still has to check. Once sorted,
// entry i must equal i, so a duplicate, a gap or a leftover marker fails.
bool isPermutation(std::vector<uint32_t> index)
{
    std::sort(index.begin(), index.end());
    for (uint32_t i = 0; i < index.size(); ++i)
        if (index[i] != i)
            return false;
    return true;
}

} // namespace

TEST(SortIndex, OrdersLikeAnOrdinarySort)
{
    Ints s;
    s.rng.seed(1);
    for (size_t n : { 0, 1, 2, 10, 11, 12, 50, 257, 3000 }) {
        for (int range : { 3, 1000000 }) {     // many equal keys, few
            s.values.resize(n);
            for (int& v : s.values)
                v = (int) (s.rng() % range);
            std::vector<uint32_t> index = sortIndex(s);
            // This must come first: the entries are used as subscripts just below.
            ASSERT_TRUE(isPermutation(index)) << n;
            for (size_t i = 1; i < index.size(); ++i)
                ASSERT_LE(s.values[index[i - 1]], s.values[index[i]]) << n;
        }
    }
    // Already ordered, reversed and all equal.
    for (int kind = 0; kind < 3; ++kind) {
        s.values.resize(2000);
        for (size_t i = 0; i < s.values.size(); ++i)
            s.values[i] = (kind == 0) ? (int) i : (kind == 1) ? -(int) i : 7;
        std::vector<uint32_t> index = sortIndex(s);
        ASSERT_TRUE(isPermutation(index));
        for (size_t i = 1; i < index.size(); ++i)
            ASSERT_LE(s.values[index[i - 1]], s.values[index[i]]);
    }
    EXPECT_EQ(s.outside, 0);
}

TEST(SortIndex, AnInconsistentComparisonStaysInRange)
{
    Ints s;
    s.consistent = false;
    s.rng.seed(2);
    for (size_t n : { 2, 11, 100, 5000 }) {
        // The values do not matter, as the comparison ignores them. No order can be expected, only
        // a permutation, and each round draws fresh answers from the running generator.
        s.values.assign(n, 0);
        for (int round = 0; round < 20; ++round)
            ASSERT_TRUE(isPermutation(sortIndex(s))) << n;
    }
    EXPECT_EQ(s.outside, 0);
}

TEST(SortIndex, GroupsAreSortedByTheirFirstElement)
{
    Ints s;
    s.values = { 5, 50, 3, 30, 9, 90, 1, 10, 7 };   // the 7 is no group
    std::vector<uint32_t> index(4);
    SortIndexRecord rec = { index.data(), &s, (const uint8_t*) s.values.data(),
                            sizeof(int), compareInts };
    // The range stops at 8, leaving out the ninth value, and a step of 2 makes four groups. Their
    // keys 5, 3, 9 and 1 stand at 0, 2, 4 and 6, so ascending order gives 6, 2, 0, 4.
    EXPECT_EQ(quickSortIndex(&rec, 0, 8, 2), 4u);
    EXPECT_EQ(index, (std::vector<uint32_t>{ 6, 2, 0, 4 }));
}

// Line of sight on the 11x11 map view: the DOS spread and the Enhanced
// shadows, on single blocking cells (which cells they hide, both styles),
// a blocking party cell, and, for Enhanced, random grids against a model
// built from the shadow patterns written out cell by cell.

#include "display/los.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<int, int>;   // (x, y)
using Grid = uint8_t[LOS_SIZE][LOS_SIZE];

std::set<Cell> hidden(const Grid visible)
{
    std::set<Cell> out;
    for (int y = 0; y < LOS_SIZE; ++y)
        for (int x = 0; x < LOS_SIZE; ++x)
            if (!visible[y][x])
                out.insert({x, y});
    return out;
}

std::set<Cell> hiddenBy(int style, const std::vector<Cell>& blocking)
{
    Grid block = {}, visible;
    for (const Cell& c : blocking)
        block[c.second][c.first] = 1;
    std::memset(visible, 0xAA, sizeof visible);
    los_compute(style, block, visible);
    for (auto& row : visible)
        for (uint8_t v : row)
            EXPECT_LE(v, 1);
    return hidden(visible);
}

// Cells x0..x1 of row y.
std::set<Cell> row(int x0, int x1, int y)
{
    std::set<Cell> s;
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
        s.insert({x, y});
    return s;
}

std::set<Cell> join(std::initializer_list<std::set<Cell>> parts)
{
    std::set<Cell> s;
    for (const auto& p : parts)
        s.insert(p.begin(), p.end());
    return s;
}

TEST(LineOfSight, SingleBlockingCells)
{
    struct Case {
        const char* what;
        int style;
        std::vector<Cell> blocking;
        std::set<Cell> hidden;
    };
    std::set<Cell> allButCentre;
    for (int y = 0; y < LOS_SIZE; ++y)
        for (int x = 0; x < LOS_SIZE; ++x)
            if (x != LOS_CENTRE || y != LOS_CENTRE)
                allButCentre.insert({x, y});
    const std::vector<Case> cases = {
        {"nothing blocks", LOS_DOS, {}, {}},
        {"nothing blocks", LOS_ENHANCED, {}, {}},
        {"west of the party", LOS_DOS, {{4, 5}}, row(0, 3, 5)},
        {"north-west of the party", LOS_DOS, {{4, 4}}, {}},
        {"under the party", LOS_DOS, {{5, 5}}, allButCentre},
        {"west of the party", LOS_ENHANCED, {{4, 5}},
         join({row(0, 3, 5), row(0, 2, 4), row(0, 2, 6), {{0, 3}, {0, 7}}})},
        {"north of the party", LOS_ENHANCED, {{5, 4}},
         join({{{5, 3}}, row(4, 6, 2), row(4, 6, 1), row(3, 7, 0)})},
        {"two steps south-east", LOS_ENHANCED, {{7, 7}}, {{8, 8}, {9, 9}, {10, 10}}},
        {"under the party", LOS_ENHANCED, {{5, 5}}, {}},
        // Cells five steps away cast nothing.
        {"at the edge", LOS_ENHANCED, {{0, 5}, {10, 10}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style == LOS_DOS ? "DOS, " : "Enhanced, ") + c.what);
        EXPECT_EQ(c.hidden, hiddenBy(c.style, c.blocking));
    }
}

TEST(LineOfSight, DosStopsAtWallsAndSpreadsThroughAGap)
{
    // A closed ring of walls two steps around the party: the walls are
    // seen, nothing behind them.
    std::vector<Cell> ring;
    std::set<Cell> outside;
    for (int y = 0; y < LOS_SIZE; ++y)
        for (int x = 0; x < LOS_SIZE; ++x) {
            const int r = std::max(std::abs(x - LOS_CENTRE), std::abs(y - LOS_CENTRE));
            if (r == 2 && !(x == 5 && y == 3))
                ring.push_back({x, y});
            if (r > 2)
                outside.insert({x, y});
        }
    std::vector<Cell> closed = ring;
    closed.push_back({5, 3});
    EXPECT_EQ(outside, hiddenBy(LOS_DOS, closed));

    // A gap north of the party: sight leaves through it and spreads along
    // the rows beyond, but not round the ring's sides.
    const std::set<Cell> h = hiddenBy(LOS_DOS, ring);
    for (Cell seen : {Cell{5, 0}, Cell{4, 2}, Cell{0, 2}, Cell{0, 0}, Cell{10, 1}})
        EXPECT_FALSE(h.count(seen)) << seen.first << "," << seen.second;
    for (Cell dark : {Cell{2, 5}, Cell{0, 3}, Cell{8, 4}, Cell{0, 9}, Cell{5, 8}})
        EXPECT_TRUE(h.count(dark)) << dark.first << "," << dark.second;
}

// The shadow of a blocking cell at primary distance d and secondary offset
// k, cell by cell: (n, m, mask) ORs mask into the cell n further along the
// primary axis and m further along the secondary one.
struct ShadowCell {
    int n, m, mask;
};

const std::vector<ShadowCell>& shadowOf(int d, int k)
{
    using V = std::vector<ShadowCell>;
    static const V patterns[5][5] = {
        {},
        {V{{1, 0, 7}, {2, 0, 7}, {3, 0, 7}, {4, 0, 7}, {1, 1, 3}, {2, 1, 7}, {3, 1, 7},
           {4, 1, 7}, {3, 2, 3}, {4, 2, 7}},
         V{{1, 0, 6}, {1, 1, 7}, {2, 1, 7}, {3, 1, 6}, {2, 2, 7}, {3, 2, 7}, {4, 2, 7},
           {3, 3, 7}, {4, 3, 7}, {4, 4, 7}}},
        {V{{1, 0, 7}, {2, 0, 7}, {3, 0, 7}, {1, 1, 1}, {2, 1, 3}, {3, 1, 7}},
         V{{1, 0, 6}, {2, 0, 6}, {1, 1, 3}, {2, 1, 7}, {3, 1, 7}, {2, 2, 3}, {3, 2, 7},
           {3, 3, 1}},
         V{{1, 0, 4}, {1, 1, 7}, {2, 1, 6}, {2, 2, 7}, {3, 2, 6}, {3, 3, 7}}},
        {V{{1, 0, 7}, {2, 0, 7}, {1, 1, 1}, {2, 1, 1}},
         V{{1, 0, 6}, {2, 0, 6}, {1, 1, 3}, {2, 1, 7}},
         V{{1, 0, 6}, {1, 1, 7}, {2, 1, 7}, {2, 2, 3}},
         V{{1, 1, 7}, {2, 1, 4}, {2, 2, 7}}},
        {V{{1, 0, 7}, {1, 1, 1}}, V{{1, 0, 6}, {1, 1, 1}}, V{{1, 0, 6}, {1, 1, 3}},
         V{{1, 0, 4}, {1, 1, 7}}, V{{1, 0, 4}, {1, 1, 7}}},
    };
    return patterns[d][k];
}

// Enhanced sight as the patterns above describe it, in the eight octants
// (primary sign, secondary sign, primary axis y).
void modelEnhanced(const Grid block, Grid visible)
{
    static const int octants[8][3] = {{1, 1, 0},   {1, 1, 1},   {1, -1, 1}, {-1, 1, 0},
                                      {-1, -1, 0}, {-1, -1, 1}, {-1, 1, 1}, {1, -1, 0}};
    auto cell = [](const int* o, int p, int s) {
        const int a = LOS_CENTRE + o[0] * p, b = LOS_CENTRE + o[1] * s;
        return o[2] ? Cell{b, a} : Cell{a, b};
    };
    int shadow[LOS_SIZE][LOS_SIZE] = {};
    for (const auto& o : octants)
        for (int d = 1; d <= 4; ++d)
            for (int k = 0; k <= d; ++k) {
                const Cell caster = cell(o, d, k);
                if (!block[caster.second][caster.first])
                    continue;
                for (const ShadowCell& s : shadowOf(d, k)) {
                    const Cell c = cell(o, d + s.n, k + s.m);
                    ASSERT_TRUE(c.first >= 0 && c.first < LOS_SIZE && c.second >= 0 &&
                                c.second < LOS_SIZE);
                    shadow[c.second][c.first] |= s.mask;
                }
            }
    for (int y = 0; y < LOS_SIZE; ++y)
        for (int x = 0; x < LOS_SIZE; ++x)
            visible[y][x] = shadow[y][x] != 7;
}

TEST(LineOfSight, EnhancedMatchesItsShadowPatternsOnRandomGrids)
{
    std::mt19937 rng(4110);
    for (int round = 0; round < 400; ++round) {
        // From sparse to dense walls.
        std::bernoulli_distribution wall(0.05 + 0.5 * (round % 10) / 10.0);
        Grid block = {}, got, want;
        for (auto& r : block)
            for (uint8_t& c : r)
                c = wall(rng);
        los_enhanced(block, got);
        modelEnhanced(block, want);
        ASSERT_EQ(0, std::memcmp(got, want, sizeof got)) << "round " << round;
    }
}

} // namespace

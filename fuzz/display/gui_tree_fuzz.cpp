// Fuzz target of the point-lookup tree over pick areas: any boxes, empty,
// inverted or stacked, checked against a plain scan of the boxes.
//
// Input: a byte whose low 6 bits give how many times the first box is
// repeated (so that many boxes cover one point) and whose bit 6 keeps the
// corners below 1024, as on a screen, then boxes of four 16-bit
// little-endian corners x1, y1, x2, y2 (at most 64).  Large boxes that
// overlap by fives split the tree down to single pixels along their edges
// and run its tables past 16 bits: such trees are refused.  Picks are tried at
// every box's corners and just inside and outside them, and the tree's
// nodes and leaf runs are checked to stay inside its tables.
#include "display/gui.h"

#include <cstdlib>
#include <vector>

static uint16_t u16At(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

static const GuiArea* scan(const std::vector<GuiArea>& areas, int x, int y)
{
    for (const GuiArea& a : areas)
        if (a.x1 <= x && x < a.x2 && a.y1 <= y && y < a.y2)
            return &a;
    return nullptr;
}

static void checkTables(const BTree2* tree)
{
    const BTree2Node* nodes = gui_treeNodes(tree);
    if (tree->nodeCount == 0)
        std::abort();
    for (unsigned i = 0; i < tree->nodeCount; ++i) {
        const BTree2Node& n = nodes[i];
        const bool leafSide[2] = {bool(n.flags & BTREE2_LEFT_LEAF), bool(n.flags & BTREE2_RIGHT_LEAF)};
        const uint16_t ref[2] = {n.left, n.right};
        const unsigned count[2] = {n.leftCount, n.rightCount};
        for (int s = 0; s < 2; ++s) {
            if (leafSide[s] ? ref[s] + count[s] > tree->leafCount : ref[s] <= i || ref[s] >= tree->nodeCount)
                std::abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int repeats = data[0] & 63;
    const uint16_t mask = data[0] & 64 ? 1023 : 65535;
    std::vector<GuiArea> areas;
    for (size_t p = 1; p + 8 <= size && areas.size() < 64; p += 8) {
        const GuiArea a{uint16_t(u16At(data + p) & mask), uint16_t(u16At(data + p + 2) & mask),
                        uint16_t(u16At(data + p + 4) & mask), uint16_t(u16At(data + p + 6) & mask),
                        uint32_t(areas.size())};
        areas.push_back(a);
        if (areas.size() == 1)
            for (int r = 0; r < repeats; ++r)
                areas.push_back(GuiArea{a.x1, a.y1, a.x2, a.y2, uint32_t(areas.size())});
    }
    BTree2* tree = gui_areaTree(areas.data(), int(areas.size()));
    if (!tree)
        return 0;   // tables past 16 bits: refused
    checkTables(tree);
    for (const GuiArea& a : areas) {
        const int xs[4] = {a.x1 - 1, a.x1, a.x2 - 1, a.x2}, ys[4] = {a.y1 - 1, a.y1, a.y2 - 1, a.y2};
        for (int x : xs)
            for (int y : ys) {
                if (x < 0 || y < 0 || x > 65535 || y > 65535)
                    continue;
                if (gui_pick(tree, areas.data(), uint16_t(x), uint16_t(y)) != scan(areas, x, y))
                    std::abort();
            }
    }
    std::free(tree);
    return 0;
}

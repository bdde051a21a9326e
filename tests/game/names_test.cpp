// The display names of the game's enumerations, with the values outside
// each table.

#include "game/names.h"

#include <gtest/gtest.h>

namespace {

// One index from 0 to 7 selects class, reagent, virtue, adjective and stone alike, so each row
// ties five tables together and a reordered table fails here.
TEST(Names, ByClassReagentAndVirtue)
{
    // The base column is a bit mask of principles: 1 Truth, 2 Love, 4 Courage. Justice is 3, Truth
    // and Love; Humility is 0.
    struct Row { const char *klass, *reagent, *virtue, *adjective, *stone; int base; } rows[8] = {
        {"Mage", "Sulfur Ash", "Honesty", "honest", "Blue", 1},
        {"Bard", "Ginseng", "Compassion", "compassionate", "Yellow", 2},
        {"Fighter", "Garlic", "Valor", "valiant", "Red", 4},
        {"Druid", "Spider Silk", "Justice", "just", "Green", 3},
        {"Tinker", "Blood Moss", "Sacrifice", "sacrificial", "Orange", 6},
        {"Paladin", "Black Pearl", "Honor", "honorable", "Purple", 5},
        {"Ranger", "Nightshade", "Spirituality", "spiritual", "White", 7},
        {"Shepherd", "Mandrake", "Humility", "humble", "Black", 0}};
    for (int v = 0; v < 8; ++v) {
        SCOPED_TRACE(v);
        EXPECT_STREQ(rows[v].klass, getClassName(v));
        EXPECT_STREQ(rows[v].reagent, getReagentName(v));
        EXPECT_STREQ(rows[v].virtue, getVirtueName(v));
        EXPECT_STREQ(rows[v].adjective, getVirtueAdjective(v));
        EXPECT_STREQ(rows[v].stone, getStoneName(v));
        EXPECT_EQ(rows[v].base, getBaseVirtues(v));
    }
    for (int v : {8, -1, 1000}) {
        SCOPED_TRACE(v);
        for (const char* (*f)(int) : {getClassName, getReagentName, getVirtueName,
                                      getVirtueAdjective, getStoneName})
            EXPECT_STREQ("???", f(v));
        EXPECT_EQ(0, getBaseVirtues(v));
    }
}

TEST(Names, PrinciplesItemsAndDirections)
{
    // The index is the mask itself, so 5 = 4 + 1 reads "Courage and Truth".
    const char* principles[8] = {"???", "Truth", "Love", "Truth and Love", "Courage",
                                 "Courage and Truth", "Love and Courage",
                                 "Truth, Love and Courage"};
    for (int m = 0; m < 8; ++m)
        EXPECT_STREQ(principles[m], getBaseVirtueName(m)) << m;
    EXPECT_STREQ("???", getBaseVirtueName(8));
    // Humility stands on no principle.
    EXPECT_STREQ("???", getBaseVirtueName(getBaseVirtues(7)));

    // A name belongs to exactly one bit. A sum such as 768 = 256 + 512 has none, nor does the
    // unused bit 2 between Skull and Candle.
    struct Item { int bit; const char* name; } items[] = {
        {1, "Skull"}, {4, "Candle"}, {8, "Book"}, {16, "Bell"}, {32, "Courage"},
        {64, "Love"}, {128, "Truth"}, {256, "Horn"}, {512, "Wheel"},
        {0, "???"}, {2, "???"}, {768, "???"}, {1024, "???"}, {-1, "???"}};
    for (const Item& i : items)
        EXPECT_STREQ(i.name, getItemName(i.bit)) << i.bit;

    // Directions count from 1, so 0 and 5 are the nearest values outside.
    const char* dirs[] = {"???", "West", "North", "East", "South", "???"};
    for (int d = 0; d < 6; ++d)
        EXPECT_STREQ(dirs[d], getDirectionName(d)) << d;
    EXPECT_STREQ("???", getDirectionName(-1));
}

} // namespace

#include "game/names.h"

namespace {

const char kUnknown[] = "???";

// Row v of each table is value v (a class, reagent or virtue: 0..7).
const char* const kClasses[8] = {"Mage", "Bard", "Fighter", "Druid",
                                 "Tinker", "Paladin", "Ranger", "Shepherd"};
const char* const kReagents[8] = {"Sulfur Ash", "Ginseng", "Garlic", "Spider Silk",
                                  "Blood Moss", "Black Pearl", "Nightshade", "Mandrake"};
const char* const kVirtues[8] = {"Honesty", "Compassion", "Valor", "Justice",
                                 "Sacrifice", "Honor", "Spirituality", "Humility"};
const char* const kAdjectives[8] = {"honest", "compassionate", "valiant", "just",
                                    "sacrificial", "honorable", "spiritual", "humble"};
// Indexed by virtue: Valor is 2, so its stone is Red.
const char* const kStones[8] = {"Blue", "Yellow", "Red", "Green",
                                "Orange", "Purple", "White", "Black"};
// The principles behind each virtue as a mask: Justice (3) combines truth and love, and Humility
// (7) has BV_NONE. getBaseVirtueName expects such a mask, not a virtue number.
const int kBaseVirtues[8] = {BV_TRUTH, BV_LOVE, BV_COURAGE, BV_TRUTH | BV_LOVE,
                             BV_LOVE | BV_COURAGE, BV_COURAGE | BV_TRUTH,
                             BV_TRUTH | BV_LOVE | BV_COURAGE, BV_NONE};
// By principle mask 1..7.
const char* const kBaseVirtueNames[8] = {kUnknown, "Truth", "Love", "Truth and Love",
                                         "Courage", "Courage and Truth", "Love and Courage",
                                         "Truth, Love and Courage"};
const char* const kDirections[5] = {kUnknown, "West", "North", "East", "South"};

struct ItemName {
    int bit;
    const char* name;
};
const ItemName kItems[] = {{1, "Skull"}, {4, "Candle"}, {8, "Book"}, {16, "Bell"},
                           {32, "Courage"}, {64, "Love"}, {128, "Truth"},
                           {256, "Horn"}, {512, "Wheel"}};

// count must match the table's real length, since it is the sole guard on the index. Negative
// values are caught too.
const char* row(const char* const* table, int count, int value)
{
    return value >= 0 && value < count ? table[value] : kUnknown;
}

} // namespace

const char* getClassName(int klass) { return row(kClasses, 8, klass); }
const char* getReagentName(int reagent) { return row(kReagents, 8, reagent); }
const char* getVirtueName(int virtue) { return row(kVirtues, 8, virtue); }
const char* getBaseVirtueName(int mask) { return row(kBaseVirtueNames, 8, mask); }
const char* getVirtueAdjective(int virtue) { return row(kAdjectives, 8, virtue); }
const char* getStoneName(int virtue) { return row(kStones, 8, virtue); }
const char* getDirectionName(int dir) { return row(kDirections, 5, dir); }

int getBaseVirtues(int virtue)
{
    return virtue >= 0 && virtue < 8 ? kBaseVirtues[virtue] : 0;
}

const char* getItemName(int item)
{
    for (const ItemName& i : kItems)
        if (i.bit == item)
            return i.name;
    return kUnknown;
}

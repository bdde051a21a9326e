/*
 * Checks the string table through its functions and through the layout of its block. Slots stand
 * at the front, each a 16-bit start and a 16-bit length, and the characters follow with a NUL
 * after each string. The block has room for averageLength characters per slot, so it doubles its
 * slots when either slots or characters run out. A length of -1 makes a call measure the string
 * itself.
 */
#include "data/stringtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Frees the table at the end of the scope, even when an ASSERT leaves the test early. Copying one
// would free the same block twice.
struct Table {
    StringTable t;
    Table(uint32_t slots, uint32_t average) { sst_init(&t, slots, average); }
    ~Table() { sst_free(&t); }
    std::string at(uint32_t i) const
    {
        uint32_t len;
        const char* s = sst_stringL(&t, i, &len);
        return std::string(s, len);
    }
};

} // namespace

TEST(StringTable, InitReservesAtLeastEightCharactersASlot)
{
    Table a(4, 3);
    EXPECT_EQ(8, a.t.averageLength);
    EXPECT_EQ(4u, a.t.slotCapacity);
    EXPECT_NE(nullptr, a.t.block);
    EXPECT_EQ(0u, a.t.count);
    EXPECT_EQ(0u, a.t.used);

    // Without slots there is no block; the first append creates one with 8 slots.
    Table none(0, 32);
    EXPECT_EQ(nullptr, none.t.block);
    EXPECT_EQ(0u, none.t.slotCapacity);
    ASSERT_TRUE(sst_append(&none.t, "x", -1));
    EXPECT_EQ(8u, none.t.slotCapacity);
}

TEST(StringTable, SlotsHoldStartAndLengthInOrder)
{
    Table roots(4, 32);
    ASSERT_TRUE(sst_append(&roots.t, ".", -1));
    uint16_t slot[2];
    std::memcpy(slot, roots.t.block, 4);
    EXPECT_EQ(0, slot[0]);
    EXPECT_EQ(1, slot[1]);
    EXPECT_EQ(2u, roots.t.used);

    ASSERT_TRUE(sst_appendCon(&roots.t, "/home/user/.local", "/qel"));
    ASSERT_TRUE(sst_append(&roots.t, "abcdef", 3));
    ASSERT_TRUE(sst_append(&roots.t, "", 0));
    EXPECT_EQ(4u, roots.t.count);
    EXPECT_EQ(".", roots.at(0));
    EXPECT_EQ("/home/user/.local/qel", roots.at(1));
    EXPECT_EQ("abc", roots.at(2));
    EXPECT_EQ("", roots.at(3));
    // Each string costs its length and a NUL: 1 + 1, 21 + 1, 3 + 1 and 0 + 1.
    EXPECT_EQ(2u + 22 + 4 + 1, roots.t.used);
    EXPECT_STREQ("abc", sst_stringL(&roots.t, 2, nullptr)) << "NUL-terminated";
}

TEST(StringTable, GrowthDoublesUntilTheCharactersFit)
{
    // Room for 4 * 80 = 320 characters. The second string brings the need to 407, so 8 slots give
    // 640; the third brings it to 1108, so 16 give 1280.
    Table t(4, 80);
    ASSERT_TRUE(sst_append(&t.t, "first", -1));
    ASSERT_TRUE(sst_append(&t.t, std::string(400, 'a').c_str(), -1));
    EXPECT_EQ(8u, t.t.slotCapacity);
    ASSERT_TRUE(sst_append(&t.t, std::string(700, 'b').c_str(), -1));
    EXPECT_EQ(16u, t.t.slotCapacity);
    EXPECT_EQ("first", t.at(0));
    EXPECT_EQ(std::string(400, 'a'), t.at(1));
    EXPECT_EQ(std::string(700, 'b'), t.at(2));

    Table fresh(4, 80);
    ASSERT_TRUE(sst_append(&fresh.t, std::string(700, 'c').c_str(), -1));
    // One append may double twice: 701 characters exceed both 320 and 640.
    EXPECT_EQ(16u, fresh.t.slotCapacity);
}

TEST(StringTable, GrowthByCountKeepsEveryString)
{
    Table t(4, 8);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(sst_append(&t.t, std::to_string(i).c_str(), -1));
    // Here the slots run out first: 4 doubles five times to hold 100 strings.
    EXPECT_EQ(128u, t.t.slotCapacity);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(std::to_string(i), t.at(uint32_t(i)));
}

TEST(StringTable, AppendingAStringOfTheTableItself)
{
    // The 9 bytes of profiles do not fit 8, so the table grows to 16; a second copy needs 18 and
    // makes it grow again.
    Table t(1, 8);
    ASSERT_TRUE(sst_append(&t.t, "profiles", -1));
    // The next appends move the block while their text lies in it.
    ASSERT_TRUE(sst_append(&t.t, sst_stringL(&t.t, 0, nullptr), -1));
    ASSERT_TRUE(sst_appendCon(&t.t, sst_stringL(&t.t, 1, nullptr), "/x"));
    EXPECT_EQ("profiles", t.at(1));
    EXPECT_EQ("profiles/x", t.at(2));
}

TEST(StringTable, AppendPastTheAddressableCharactersIsRefused)
{
    Table t(4, 128);
    std::string big(40000, 'z');
    ASSERT_TRUE(sst_append(&t.t, big.c_str(), -1));
    EXPECT_FALSE(sst_append(&t.t, big.c_str(), -1));
    EXPECT_FALSE(sst_appendCon(&t.t, big.c_str(), big.c_str()));
    // A refused append changes neither count nor used.
    EXPECT_EQ(1u, t.t.count);
    EXPECT_EQ(40001u, t.t.used);
    // The last string that still fits ends at byte 65534.
    std::string rest(SST_MAX_CHARS - 40001 - 1, 'y');
    ASSERT_TRUE(sst_append(&t.t, rest.c_str(), -1));
    EXPECT_EQ(SST_MAX_CHARS, t.t.used);
    // Even an empty string needs a byte for its NUL.
    EXPECT_FALSE(sst_append(&t.t, "", 0));
    EXPECT_EQ(rest, t.at(1));
}

TEST(StringTable, FindMatchesPrefixes)
{
    Table t(4, 8);
    sst_append(&t.t, "xyz", -1);
    sst_append(&t.t, "abc", -1);
    sst_append(&t.t, "ab", -1);
    // The first match in table order wins: abc at 1 comes before the exact ab at 2.
    EXPECT_EQ(1, sst_find(&t.t, "ab", -1));
    EXPECT_EQ(1, sst_find(&t.t, "abc", -1));
    EXPECT_EQ(1, sst_find(&t.t, "abd", 2));
    EXPECT_EQ(-1, sst_find(&t.t, "abcd", -1));
    EXPECT_EQ(0, sst_find(&t.t, "", -1));

    Table only(4, 8);
    sst_append(&only.t, "ab", -1);
    EXPECT_EQ(-1, sst_find(&only.t, "abc", -1));
}

TEST(StringTable, FreeLeavesAnEmptyTable)
{
    // A bare StringTable, because the destructor of Table would free it a second time.
    StringTable t;
    sst_init(&t, 4, 8);
    sst_append(&t, "a", -1);
    sst_free(&t);
    EXPECT_EQ(nullptr, t.block);
    EXPECT_EQ(0u, t.slotCapacity);
    EXPECT_EQ(0u, t.count);
}

// Fights and spells in the whole program, without a window, from our
// save-file fixture of a new game: a rat beside the party attacks on the
// first turn; beaten on our open field by attacks until "Victory!", it
// leaves its chest in the saved world, and fled from, the battle is lost
// with its valor.  A mixing picked from the reagent menu ends in
// "Success!" with one more mixture in the saved game.

#include "tests/game/combat_fixture.h"
#include "tests/run_qel.h"

#include <gtest/gtest.h>

namespace {

using CombatProgramTest = CombatTest;

// Each key, then time for the loop to take it and for the turn it starts.
std::vector<std::string> typed(const std::vector<std::string>& keys)
{
    std::vector<std::string> out;
    for (const std::string& k : keys) {
        out.push_back(k);
        out.push_back("wait 1500");
    }
    return out;
}

uint8_t byteOf(Config* config, const char* tile)
{
    return config->usaveIds()->varnelId(
        MapTile(config->tileset()->getByName(config->intern(tile))->id));
}

// The new game's monster table with a rat north of the party's (231, 136)
// and four merchants who stand where they are, never attack and keep the
// world full: no creature comes while the map holds more than three.
void ratBeside(const QelRun& qel, Config* config)
{
    SaveGameMonsterRecord table[MONSTERTABLE_SIZE] = {};
    const uint8_t rat = byteOf(config, "rat");
    const uint8_t merchant = byteOf(config, "merchant");
    table[0] = {rat, 231, 135, rat, 231, 135, 0, 0};
    const int corners[4][2] = {{228, 133}, {234, 133}, {228, 139}, {234, 139}};
    for (int i = 0; i < 4; ++i) {
        uint8_t x = uint8_t(corners[i][0]), y = uint8_t(corners[i][1]);
        table[1 + i] = {merchant, x, y, merchant, x, y, 0, 0};
    }
    ASSERT_TRUE(saveGameMonstersWriteFile(table, qel.profile() + "monsters.sav"));
}

std::vector<SaveGameMonsterRecord> savedMonsters(const QelRun& qel)
{
    std::vector<SaveGameMonsterRecord> saved(MONSTERTABLE_SIZE);
    FILE* f = std::fopen((qel.profile() + "monsters.sav").c_str(), "rb");
    EXPECT_TRUE(f);
    if (f) {
        EXPECT_TRUE(saveGameMonstersRead(saved.data(), f));
        std::fclose(f);
    }
    return saved;
}

TEST_F(CombatProgramTest, ARatBeatenOnTheFieldLeavesItsChest)
{
    QelRun qel("new");
    ratBeside(qel, config);
    const SaveGame before = qel.savedParty();
    // Rounds of attacks in every direction: the rat is met whichever way
    // it comes, and after the fight the attacks find nothing.
    std::vector<std::string> keys = {"Space"};
    for (int round = 0; round < 30; ++round)
        for (const char* d : {"Up", "Left", "Right", "Down"}) {
            keys.push_back("a");
            keys.push_back(d);
        }
    keys.push_back("q");
    ASSERT_EQ(qel.run(typed(keys)), 0) << qel.outcome().err;

    const std::string said = qel.said();
    EXPECT_NE(said.find("Attacked by Rat **** COMBAT **** Tamsin with Staff"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Victory!"), std::string::npos) << said;
    EXPECT_NE(said.find("Quit & Save..."), std::string::npos) << said;

    // Back on the world, with a chest where the rat stood.
    const SaveGame after = qel.savedParty();
    EXPECT_EQ(0, after.location);
    const uint8_t chest = byteOf(config, "chest");
    const uint8_t rat = byteOf(config, "rat");
    bool found = false;
    for (const SaveGameMonsterRecord& r : savedMonsters(qel)) {
        found |= r.prevTile == chest && r.x == 231 && r.y == 135;
        EXPECT_NE(rat, r.prevTile);
    }
    EXPECT_TRUE(found);
    // Beating an evil creature may raise valor by one, and nothing else.
    EXPECT_GE(after.karma[VIRT_VALOR], before.karma[VIRT_VALOR]);
    EXPECT_LE(after.karma[VIRT_VALOR], before.karma[VIRT_VALOR] + 1);
    for (int v = 0; v < 8; ++v)
        if (v != VIRT_VALOR) {
            EXPECT_EQ(before.karma[v], after.karma[v]) << v;
        }
}

TEST_F(CombatProgramTest, FleeingTheFieldLosesTheBattle)
{
    QelRun qel("new");
    ratBeside(qel, config);
    const SaveGame before = qel.savedParty();
    // Tamsin starts at (3, 8) of the open field, three steps from its
    // southern edge.
    ASSERT_EQ(qel.run(typed({"Space", "Down", "Down", "Down", "q"})), 0) << qel.outcome().err;
    const std::string said = qel.said();
    EXPECT_NE(said.find("Attacked by Rat **** COMBAT **** Tamsin with Staff"), std::string::npos)
        << said;
    EXPECT_NE(said.find("South Tamsin with Staff South Tamsin with Staff South Battle is lost!"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Quit & Save..."), std::string::npos) << said;

    const SaveGame after = qel.savedParty();
    EXPECT_EQ(0, after.location);
    EXPECT_EQ(231, after.x);
    EXPECT_EQ(136, after.y);
    // Fleeing an evil foe costs valor (and, for whoever leaves whole,
    // sacrifice too); the rat goes with the fight.
    EXPECT_LE(after.karma[VIRT_VALOR], before.karma[VIRT_VALOR] - 2);
    EXPECT_LE(after.karma[VIRT_SACRIFICE], before.karma[VIRT_SACRIFICE]);
    const uint8_t rat = byteOf(config, "rat");
    for (const SaveGameMonsterRecord& r : savedMonsters(qel))
        EXPECT_NE(rat, r.prevTile);
}

TEST_F(CombatProgramTest, AMixingFromTheReagentMenuEndsInSuccess)
{
    QelRun qel("new");
    const SaveGame before = qel.savedParty();
    ASSERT_GE(before.reagents[REAG_GINSENG], 1);
    ASSERT_GE(before.reagents[REAG_GARLIC], 1);
    // Mix Awaken (a) from ginseng (b) and garlic (c), one of it, and save.
    ASSERT_EQ(qel.run(typed({"m", "a", "b", "c", "Enter", "1", "Enter", "q"})), 0)
        << qel.outcome().err;
    const std::string said = qel.said();
    EXPECT_NE(said.find("Mix reagents"), std::string::npos) << said;
    EXPECT_NE(said.find("Awaken"), std::string::npos) << said;
    EXPECT_NE(said.find("Success!"), std::string::npos) << said;
    const SaveGame after = qel.savedParty();
    EXPECT_EQ(before.mixtures[0] + 1, after.mixtures[0]);
    EXPECT_EQ(before.reagents[REAG_GINSENG] - 1, after.reagents[REAG_GINSENG]);
    EXPECT_EQ(before.reagents[REAG_GARLIC] - 1, after.reagents[REAG_GARLIC]);
    for (int r : {REAG_ASH, REAG_SILK, REAG_MOSS, REAG_PEARL, REAG_NIGHTSHADE, REAG_MANDRAKE})
        EXPECT_EQ(before.reagents[r], after.reagents[r]) << r;
}

} // namespace

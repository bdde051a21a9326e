// Fights and spells in the whole program, without a window, from our
// save-file fixture of a new game: a mixing picked from the reagent menu
// ends in "Success!" with one more mixture in the saved game.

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

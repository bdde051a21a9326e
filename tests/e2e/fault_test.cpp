// A save cut off part-way through the whole program: qel runs under a file
// size limit smaller than the party's save file, so the write of the new
// save stops in the middle of that file, either killing the program there
// (the limit's signal, as a crash or a lost machine would) or failing the
// write (the signal ignored, as a full disk would).  The old save must
// still be there whole, and the game must start from it and save again.

#include "data/savegame.h"
#include "tests/e2e/e2e_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Cut {
    const char* name;
    const char* wrapper;   // before the program on its command line
    bool exits;            // whether the program lives on to exit by itself
};

// The limit lies inside the party's 502 bytes; the files of the transcript
// and the screenshot, which would cross it first, are left out.
const std::vector<Cut> kCuts = {
    {"KilledMidWrite", "env -u QEL_TRANSCRIPT -u QEL_SCREENSHOT prlimit --fsize=400", false},
    {"WriteFails",
     "env -u QEL_TRANSCRIPT -u QEL_SCREENSHOT --ignore-signal=XFSZ prlimit --fsize=400", true},
};

void PrintTo(const Cut& cut, std::ostream* os) { *os << cut.name; }

class InterruptedSave : public ::testing::TestWithParam<Cut> {};

TEST_P(InterruptedSave, TheOldSaveStaysWholeAndLoads)
{
    if (!e2eSavesDir())
        GTEST_SKIP() << "this build writes no save-file fixtures";
    const Cut& cut = GetParam();
    QelPlayer player;
    const FileSet old = e2eReadFolder(std::string(e2eSavesDir()) + "/new");
    ASSERT_TRUE(old.count("party.sav"));
    player.putFiles(old);

    // A step, so the new save differs from the old one, then Quit & Save.
    const std::string keys = "wait 500\nRight\nwait 500\nq\nwait 1000\n";
    const int status = player.run(keys, {"-i"}, 7, cut.wrapper);
    if (cut.exits)
        EXPECT_EQ(0, status) << player.outcome().err;
    else
        EXPECT_NE(0, status) << "the limit was never reached: " << player.outcome().err;

    // Every file of the old save as it was; whatever else the cut left
    // beside them is not a save file the game reads.
    const FileSet after = player.saves();
    for (const auto& [name, bytes] : old) {
        ASSERT_TRUE(after.count(name)) << name << " is gone";
        EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
    }

    // The game starts from the old save and saves anew without the limit.
    EXPECT_EQ(0, player.run(keys, {"-i"})) << player.outcome().err;
    EXPECT_EQ("", player.sanitizerReport());
    EXPECT_NE("", player.transcript());
    const FileSet resaved = player.saves();
    ASSERT_TRUE(resaved.count("party.sav"));
    EXPECT_FALSE(resaved.at("party.sav") == old.at("party.sav")) << "the new save was not written";
    SaveGame g;
    FILE* f = std::fopen((player.profile() + "party.sav").c_str(), "rb");
    ASSERT_TRUE(f);
    EXPECT_TRUE(g.read(f));
    std::fclose(f);
}

INSTANTIATE_TEST_SUITE_P(Save, InterruptedSave, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<Cut>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

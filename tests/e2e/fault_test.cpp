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

// The file size limit: inside the party's 502 bytes.
const size_t kLimit = 400;

struct Cut {
    const char* name;
    bool killed;           // the limit's signal kills the program, else the write fails
};

const std::vector<Cut> kCuts = {{"KilledMidWrite", true}, {"WriteFails", false}};

// The limit before the program on its command line; the files of the
// transcript and the screenshot, which would cross it first, left out.
std::string limited(const Cut& cut)
{
    return std::string("env -u QEL_TRANSCRIPT -u QEL_SCREENSHOT ") +
           (cut.killed ? "" : "--ignore-signal=XFSZ ") + "prlimit --fsize=" +
           std::to_string(kLimit);
}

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
    const int status = player.run(keys, {"-i"}, 7, limited(cut));
    if (cut.killed)
        EXPECT_NE(0, status) << "the limit was never reached: " << player.outcome().err;
    else
        EXPECT_EQ(0, status) << player.outcome().err;

    // Every file of the old save as it was; whatever else the cut left
    // beside them is not a save file the game reads.
    const FileSet after = player.saves();
    for (const auto& [name, bytes] : old) {
        ASSERT_TRUE(after.count(name)) << name << " is gone";
        EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
    }
    // A kill leaves the file it cut short, at the limit: so the cut fell in
    // the save and not in some other write before it.
    if (cut.killed) {
        bool cutShort = false;
        for (const auto& [name, bytes] : after)
            cutShort |= !old.count(name) && bytes.size() == kLimit;
        EXPECT_TRUE(cutShort) << "no file was cut short at the limit";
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

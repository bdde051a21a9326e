// The game on our own world, played from start to finish by key scripts:
// one case a step of the main road, each from a fresh home folder, or from
// the save files a step before it left (its golden save dump), or from a
// save-file fixture of mkvndata party.  Each compares the text shown, the
// save files and, where it says so, the screen at the key script's last
// "shot" line (else at exit) with the golden files in golden/.  After an
// intended change, run
//     QEL_UPDATE_GOLDEN=1 build/test/tests/e2e/e2e_tests --gtest_filter='Game/*'
// (the steps run in order, so a step starts from the saves written just
// before it) and review the difference.  The screens of the last run are
// written as PNG pictures into the build's tests/e2e/shots/.

#include "tests/e2e/e2e_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kHere = E2E_SOURCE_DIR;

struct Step {
    const char* name;               // steps/NAME.keys; golden/NAME.{txt,saves,xpm}
    const char* from;               // "" a fresh home; "fixture:F" mkvndata party's F; else a step
    std::vector<std::string> args;  // the command line
    int status;                     // the exit status
    bool shot;                      // whether the screen at the last "shot" is compared
};

const std::vector<Step> kRoad = {
    // The program starts on our content in a home folder that holds nothing
    // yet: the title, then the main menu.
    {"startup", "", {}, 0, true},
    // A new game: the hero's name and sex, the story and the seven
    // questions; the new party is saved.
    {"newgame", "", {}, 0, true},
    // The new party walks about the grass by Castle Meridian and saves.
    {"world", "newgame", {"-i"}, 0, true},
    // Into Alderwick, a word with the beggar, and out again.
    {"town", "world", {"-i"}, 0, true},
    // --skip-intro finds the party where it was saved.
    {"resume", "town", {"-i"}, 0, true},
};

void PrintTo(const Step& step, std::ostream* os) { *os << step.name; }

class MainRoad : public ::testing::TestWithParam<Step> {};

TEST_P(MainRoad, Step)
{
    const Step& step = GetParam();
    QelPlayer player;
    const std::string from = step.from;
    if (from.rfind("fixture:", 0) == 0) {
        if (!e2eSavesDir())
            GTEST_SKIP() << "this build writes no save-file fixtures";
        player.putFixture(std::string(e2eSavesDir()) + "/" + from.substr(8));
    } else if (!from.empty()) {
        FileSet before;
        ASSERT_TRUE(e2eUndumpFiles(e2eReadText(kHere + "/golden/" + from + ".saves"), &before))
            << "golden/" << from << ".saves";
        ASSERT_FALSE(before.empty()) << "step " << from << " left no save files";
        player.putFiles(before);
    }

    const std::string keys = e2eReadText(kHere + "/steps/" + step.name + ".keys");
    ASSERT_FALSE(keys.empty()) << "steps/" << step.name << ".keys";
    EXPECT_EQ(step.status, player.run(keys, step.args)) << player.outcome().err;
    EXPECT_EQ("", player.sanitizerReport());

    const std::string golden = kHere + "/golden/" + step.name;
    e2eExpectGolden(golden + ".txt", player.transcript());
    e2eExpectGolden(golden + ".saves", e2eDumpFiles(player.saves()));
    if (step.shot) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(player.screenshot(&w, &h, &rgba)) << "no screenshot";
        const std::string shots = std::string(E2E_BINARY_DIR) + "/shots";
        std::filesystem::create_directories(shots);
        std::filesystem::copy_file(player.screenshotPath(), shots + "/" + step.name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
        e2eExpectGolden(golden + ".xpm", e2eXpm(w, h, rgba));
    }
}

INSTANTIATE_TEST_SUITE_P(Game, MainRoad, ::testing::ValuesIn(kRoad),
                         [](const ::testing::TestParamInfo<Step>& info) {
                             return std::string(info.param.name);
                         });

// The dump of the save files is what a later step starts from: it gives
// back the bytes it was made of.
TEST(SaveDump, GivesBackTheFiles)
{
    FileSet files = {{"party.sav", {0, 1, 0xff, 0x7f, '\n', 0x80, 0x10, 0x11, 0x12, 0x13, 0x14,
                                    0x15, 0x16, 0x17, 0x18, 0x19, 0x1a}},
                     {"qel.cfg", {'a', '=', '1', '\n', '\n', 'b', '\n'}},
                     {"empty.sav", {}},
                     {"notext.txt", {'a', '=', '1'}}};
    FileSet back;
    ASSERT_TRUE(e2eUndumpFiles(e2eDumpFiles(files), &back));
    EXPECT_EQ(files, back);
    EXPECT_FALSE(e2eUndumpFiles("file a 1\nnonsense\n", &back));
}

} // namespace

// The game on our own world, played from start to finish by key scripts:
// one case a step of the main road, each from a fresh home folder, or from
// the save files a step before it left (its golden save dump), or from a
// save-file fixture of mkvndata party; where the road jumps (a creature
// come near, the party carried to a shrine or struck down) a scene changes
// those files before the step.  Each compares the text shown, the
// save files and, where it says so, the screen at the key script's last
// "shot" line (else at exit) with the golden files in golden/.  After an
// intended change, run
//     QEL_UPDATE_GOLDEN=1 build/test/tests/e2e/e2e_tests --gtest_filter='Game/*'
// (the steps run in order, so a step starts from the saves written just
// before it) and review the difference.  The screens of the last run are
// written as PNG pictures into the build's tests/e2e/shots/.

#include "data/savegame.h"
#include "game/party.h"
#include "tests/e2e/e2e_run.h"
#include "tests/game/our_tile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kHere = E2E_SOURCE_DIR;

// ---- Scenes set before a step ------------------------------------------------------

// The party record of a profile.
SaveGame readParty(const std::string& profile)
{
    SaveGame g;
    FILE* f = std::fopen((profile + "party.sav").c_str(), "rb");
    EXPECT_TRUE(f) << profile;
    if (f) {
        EXPECT_TRUE(g.read(f));
        std::fclose(f);
    }
    return g;
}

template <typename Change>
void changeParty(const std::string& profile, Change change)
{
    SaveGame g = readParty(profile);
    change(g);
    ASSERT_TRUE(g.writeFile(profile + "party.sav"));
}

// A rat has come up beside the party, north of it on the world.
void ratNorth(const std::string& profile)
{
    const uint8_t rat = ourTileByte(QEL_CONTENT_DIR, "rat");
    ASSERT_NE(0, rat);
    const SaveGame g = readParty(profile);
    SaveGameMonsterRecord table[MONSTERTABLE_SIZE] = {};
    const uint8_t x = g.x, y = uint8_t(g.y - 1);
    table[0] = {rat, x, y, rat, x, y, 0, 0};
    ASSERT_TRUE(saveGameMonstersWriteFile(table, profile + "monsters.sav"));
}

// The party, carried to the shrine of honesty on the world, bears its rune.
void atTheShrineOfHonesty(const std::string& profile)
{
    changeParty(profile, [](SaveGame& g) {
        g.x = 200;
        g.y = 40;
        g.runes |= 1 << VIRT_HONESTY;
    });
}

// The party's only member lies dead; it has a sextant to tell where it
// wakes.
void struckDown(const std::string& profile)
{
    changeParty(profile, [](SaveGame& g) {
        g.players[0].hp = 0;
        g.players[0].status = 'D';
        g.sextants = 1;
    });
}

struct Step {
    const char* name;               // steps/NAME.keys; golden/NAME.{txt,saves,xpm}
    const char* from;               // "" a fresh home; "fixture:F" mkvndata party's F; else a step
    std::vector<std::string> args;  // the command line
    int status;                     // the exit status
    bool shot;                      // whether the screen at the last "shot" is compared
    // What the scene changes in the save files it starts from (a creature
    // come near, a party moved or struck down), or null.
    void (*scene)(const std::string& profile) = nullptr;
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
    // Back into Alderwick to the smith's shop, its door opened; a dagger
    // bought, and out of the village again.
    {"buy", "town", {"-i"}, 0, true},
    // To Castle Meridian, up to the king's hall: his welcome and his help;
    // and out of the castle again.
    {"king", "buy", {"-i"}, 0, true},
    // A rat comes up beside the party by the castle and is beaten.
    {"fight", "king", {"-i"}, 0, true, ratNorth},
    // To Deepmire and down its ladder, a torch lit, a step in and
    // back, and up the ladder out again.
    {"dungeon", "fight", {"-i"}, 0, true},
    // Camping twice on the grass: healed the first night, "No effect." the
    // second, within its hundred moves.
    {"camp", "dungeon", {"-i"}, 0, true},
    // At a shrine (the party carried there, with the rune that lets it
    // in): a meditation on its virtue with its mantra, and a vision; the
    // game saved, and the program quit.
    {"meditate", "camp", {"-i"}, 0, true, atTheShrineOfHonesty},
    // --skip-intro finds the party where it was saved.
    {"resume", "meditate", {"-i"}, 0, true},
    // The final chamber, from a party that holds all it needs: answered
    // rightly to the pages that close the game.
    {"chamber", "fixture:codex", {"-i"}, 0, true},
    // A dead party rises in the king's hall.
    {"rising", "fixture:new", {"-i"}, 0, true, struckDown},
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
    if (step.scene) {
        step.scene(player.profile());
        if (::testing::Test::HasFatalFailure())
            return;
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

// The whole program from our save-file fixtures, without a window: passes,
// a walk, a moongate and the saved party; the command keys in a dungeon with their
// turns, and speed and volume at their ends.
//
// The golden transcript beside this file is made afresh by running the
// test with QEL_REGENERATE=1.

#include "tests/run_qel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Each key, then time for the loop to take it.
std::vector<std::string> typed(const std::vector<std::string>& keys)
{
    std::vector<std::string> out;
    for (const std::string& k : keys) {
        out.push_back(k);
        out.push_back("wait 50");
    }
    return out;
}

std::string goldenPath(const char* name)
{
    return std::string(QEL_SOURCE_DIR) + "/tests/game/" + name;
}

TEST(Program, TenPassesThenASave)
{
    QelRun qel("new");
    std::vector<std::string> keys(10, "Space");
    keys.push_back("q");
    ASSERT_EQ(qel.run(typed(keys)), 0) << qel.outcome().err;

    // The transcript, stats and map frame included, as the golden file has it.
    std::ostringstream got;
    for (const std::string& l : qel.transcript())
        got << l << "\n";
    const std::string golden = goldenPath("game_program_passes.txt");
    if (std::getenv("QEL_REGENERATE")) {
        std::ofstream(golden) << got.str();
    }
    std::ifstream in(golden);
    std::stringstream expect;
    expect << in.rdbuf();
    EXPECT_EQ(got.str(), expect.str());

    std::string said = qel.said();
    EXPECT_NE(said.find("Pass Pass Pass Pass Pass Pass Pass Pass Pass Pass Quit & Save... 10 "
                        "moves Press Alt-x to quit"),
              std::string::npos)
        << said;
    const SaveGame saved = qel.savedParty();
    EXPECT_EQ(saved.moves, 10u);
    EXPECT_EQ(saved.food, 30000u - 10u);
    EXPECT_EQ(saved.x, 231);
    EXPECT_EQ(saved.y, 136);
    EXPECT_EQ(saved.location, 0);
}

TEST(Program, AWalkEndsWhereItsStepsLead)
{
    QelRun qel("new");
    ASSERT_EQ(qel.run(typed({"Up", "Up", "Up", "Left", "Down", "q"})), 0) << qel.outcome().err;
    EXPECT_NE(qel.said().find("North North North West South Quit & Save... 5 moves"),
              std::string::npos)
        << qel.said();
    const SaveGame saved = qel.savedParty();
    EXPECT_EQ(saved.x, 230);
    EXPECT_EQ(saved.y, 134);
    EXPECT_EQ(saved.moves, 5u);
    EXPECT_EQ(saved.food, 30000u - 5u);
}

// Our world's first gates: the first moon's phase 0 opens the gate at
// (226, 130); after four seconds of game time the second moon is in phase
// 1, whose gate is at (236, 130).  The gate's flash takes the keys typed
// while it lasts, so the save waits for it.
TEST(Program, AMoongateCarriesThePartyToTheGateOfTheOtherMoon)
{
    QelRun qel("new");
    std::vector<std::string> keys = {"wait 5000"};
    for (const char* k : {"Left", "Left", "Left", "Left", "Left", "Up", "Up", "Up", "Up", "Up",
                          "Up"}) {
        keys.push_back(k);
        keys.push_back("wait 50");
    }
    keys.push_back("wait 6000");
    keys.push_back("q");
    keys.push_back("wait 50");
    ASSERT_EQ(qel.run(keys), 0) << qel.outcome().err;
    const SaveGame saved = qel.savedParty();
    EXPECT_EQ(saved.x, 236);
    EXPECT_EQ(saved.y, 130);
    EXPECT_EQ(saved.moves, 11u);
}

// A key's message and its turns in the first dungeon: every key is
// followed by a save, whose count of moves tells the turns taken.
TEST(Program, TheCommandKeysInADungeon)
{
    struct Case {
        std::vector<std::string> keys;  // the key and what its prompts read
        std::string said;               // the start of what it says
        int turns;
    };
    std::vector<Case> cases;
    for (const char* k : {"a", "b", "e", "f", "j", "l", "o", "t", "x", "y"})
        cases.push_back({{k}, "Not here!", 1});
    const std::vector<Case> others = {
        {{"Space"}, "Pass", 1},
        {{"i"}, "Ignite torch!", 1},
        {{"n"}, "New Order! Exchange # Tamsin Tamsin, You must lead!", 1},
        {{"z", "Escape"}, "Ztats for: Tamsin", 1},
        {{"w", "c"}, "Wear Armour for: Tamsin Armour: C None left!", 1},
        {{"r", "a"}, "Ready a weapon for: Tamsin Weapon: A Hands", 1},
        {{"1"}, "Set Active Player: Tamsin!", 0},
        {{"0"}, "Set Active Player: None!", 0},
        {{"v"}, "Volume Off!", 0},
        {{"v"}, "Volume On!", 0},
        // The volumes start at their top.
        {{"."}, "Music: 100%", 0},
        {{","}, "Music: 90%", 0},
        {{">"}, "Sound: 100%", 0},
        {{"<"}, "Sound: 90%", 0},
        {{"Alt-s"}, "Sound FX off!", 0},
        {{"Alt-s"}, "Sound FX on!", 0},
        {{"Alt-v"}, "QEL 1.4", 0},
        {{"Alt-h", "Space", "Space", "Space"}, "Key Reference:", 1},
        {{"Alt-q", "n"}, "Quit to menu?", 0},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    // The speed from normal to its top and past it, and back to its foot.
    for (int v = 5; v <= 20; ++v)
        cases.push_back({{"+"}, "Speed Up (" + std::to_string(v) + ")", 0});
    cases.push_back({{"+"}, "", 0});
    cases.push_back({{"-"}, "Speed Down (19)", 0});

    std::vector<std::string> keys;
    for (const Case& k : cases) {
        keys.insert(keys.end(), k.keys.begin(), k.keys.end());
        keys.push_back("q");
    }
    // A seed under which no creature comes near enough to fight.
    QelRun qel("dungeon", 1);
    ASSERT_EQ(qel.run(typed(keys)), 0) << qel.outcome().err;

    // What came before each save, and the moves each save counted.
    const std::string all = qel.said();
    std::vector<std::string> before;
    std::vector<int> counted;
    std::regex save(R"(Quit & Save\.\.\. (\d+) moves Press Alt-x to quit)");
    size_t last = 0;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), save); it != std::sregex_iterator();
         ++it) {
        before.push_back(all.substr(last, size_t(it->position()) - last));
        counted.push_back(std::stoi((*it)[1]));
        last = size_t(it->position() + it->length());
    }
    ASSERT_EQ(counted.size(), cases.size()) << all;
    int previous = -1;      // the first save counts the fixture's moves
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.keys.front() + " (case " + std::to_string(i) + ")");
        // Before the key's own words: the greeting, or the dark that the
        // save's turn found.
        std::string text = before[i];
        for (const char* noise : {" ", "Press Alt-h for help ", "It's Dark! "})
            if (text.rfind(noise, 0) == 0)
                text = text.substr(std::strlen(noise));
        EXPECT_EQ(text.rfind(k.said, 0), 0u) << "said: " << text;
        const int turns = counted[i] - (previous < 0 ? 0 : previous + 1);
        EXPECT_EQ(turns, k.turns);
        previous = counted[i];
    }
    const SaveGame saved = qel.savedParty();
    EXPECT_EQ(saved.location, 17);
}

} // namespace

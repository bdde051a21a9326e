// A soak of our world: a party from a fresh save plays turns of seeded
// random keys (moves mostly, then every command letter, answers, digits and
// cancels), saves at the end, and the saved game is loaded again.  Built
// with the sanitizers, a crash, a leak or undefined behaviour fails it.
// No key with a modifier and no Escape: those quit, go to the main menu, or
// open the module browser, where Enter on another module starts the program
// anew with it; the soak keeps to the party on our world, and fails if it
// ever sees the main menu.
//
// QEL_SOAK_TURNS sets the number of keys (a small count by default, for
// CI); QEL_SOAK_SEED the seed of both the keys and the game.
// bench/e2e/soak runs the long count and prints its figures.

#include "data/savegame.h"
#include "tests/e2e/e2e_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

unsigned envNumber(const char* name, unsigned fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? unsigned(std::strtoul(v, nullptr, 10)) : fallback;
}

// turns keys drawn from seed, each followed by a frame of game time; then
// the prompts are closed (a line ended, a choice taken) and the game is
// saved.
std::string randomKeys(unsigned turns, unsigned seed)
{
    static const std::vector<std::string> moves = {"Up", "Down", "Left", "Right"};
    static const std::vector<std::string> others = {
        "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
        "r", "s", "t", "u", "v", "w", "x", "y", "z", "1", "2", "3", "4", "5", "8", "Space",
        "Enter", "Backspace", ",", ".", "<", ">", "+", "-"};
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string keys;
    for (unsigned i = 0; i < turns; ++i) {
        if (percent(gen) < 50)
            keys += moves[gen() % moves.size()];
        else
            keys += others[gen() % others.size()];
        keys += "\nwait 42\n";
    }
    for (int i = 0; i < 4; ++i)
        keys += "Enter\nwait 3000\nSpace\nwait 3000\n";
    return keys + "q\nwait 2000\n";
}

TEST(Soak, RandomTurnsOnOurWorldThenTheSaveLoads)
{
    if (!e2eSavesDir())
        GTEST_SKIP() << "this build writes no save-file fixtures";
    const unsigned turns = envNumber("QEL_SOAK_TURNS", 2000);
    const unsigned seed = envNumber("QEL_SOAK_SEED", 1);
    QelPlayer player;
    player.putFixture(std::string(e2eSavesDir()) + "/new");

    const auto start = std::chrono::steady_clock::now();
    const int status = player.run(randomKeys(turns, seed), {"-i"}, seed);
    EXPECT_EQ(0, status) << player.outcome().err;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ("", player.sanitizerReport());
    const std::string said = player.transcript();
    EXPECT_EQ(std::string::npos, said.find("Journey Onward")) << "the game left for the main menu";

    // The saved party reads back whole, and the program starts from it.
    SaveGame saved;
    FILE* f = std::fopen((player.profile() + "party.sav").c_str(), "rb");
    ASSERT_TRUE(f);
    EXPECT_TRUE(saved.read(f));
    std::fclose(f);
    // The moves played, as the last Quit & Save says them (it saves only on
    // the world or in a dungeon, so the party saved last may be younger).
    unsigned played = 0;
    for (size_t at = said.find("Quit & Save...\n"); at != std::string::npos;
         at = said.find("Quit & Save...\n", at + 1))
        played = unsigned(std::strtoul(said.c_str() + at + 15, nullptr, 10));
    std::printf("soak: %u turns, seed %u, %.1f s; %u moves played, the party saved after %u\n",
                turns, seed, seconds, played, saved.moves);
    // Half the keys are moves, and a blocked move is a turn too, but many
    // more go to the prompts and views the others open: far fewer moves
    // means the keys were lost on the way.
    EXPECT_GT(played, turns / 20);
    EXPECT_EQ(0, player.run("wait 2000\n", {"-i"}, seed)) << player.outcome().err;
    EXPECT_EQ("", player.sanitizerReport());
    EXPECT_NE("", player.transcript());
}

} // namespace

// The whole program on our world, from our save-file fixtures changed for
// each scene, without a window: a door that closes again after its turns,
// a pile of chests and their traps over many seeds, a camp that heals once
// in its hundred moves, a meditation at the shrine of honesty with one of
// our visions, the final chamber answered rightly to its closing pages,
// and a dead party rising in the king's hall with the gold and food of the
// pulled-back.

#include "data/savegame.h"
#include "tests/game/our_tile.h"
#include "tests/run_qel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

namespace {

// A fixture with the party changed before the run.
class Scene {
public:
    explicit Scene(const char* fixture, uint32_t seed = 7) : run(fixture, seed)
    {
        party = run.savedParty();
    }
    void save() { ASSERT_TRUE(party.writeFile(run.profile() + "party.sav")); }
    void settings(const std::string& lines)
    {
        std::ofstream(run.profile() + "qel.cfg") << lines;
    }
    // The party in a town of the world (map id, cell), entered from its
    // gate on the world.
    void inTown(int map, int x, int y, int worldX, int worldY)
    {
        party.location = uint16_t(map);
        party.x = uint8_t(x);
        party.y = uint8_t(y);
        party.dngX = uint8_t(worldX);
        party.dngY = uint8_t(worldY);
        party.dngLevel = 0;
    }
    // The keys, each line given time to be taken.
    int play(const std::vector<std::string>& keys)
    {
        save();
        std::vector<std::string> lines;
        for (const std::string& k : keys) {
            lines.push_back(k);
            if (k.compare(0, 5, "wait ") != 0)
                lines.push_back("wait 60");
        }
        return run.run(lines);
    }
    size_t count(const std::string& what) const
    {
        std::string s = run.said();
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
            ++n;
        return n;
    }

    QelRun run;
    SaveGame party;
};

// A line typed at a prompt.
std::vector<std::string> typed(const std::string& text)
{
    return {"text " + text, "Enter"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ActionsProgram, ADoorClosesAgainAfterItsTurns)
{
    // In Alderwick, south of a house's door.  Opening takes a turn; the
    // door stays open for the four turns after.
    for (int passes : {3, 4}) {
        SCOPED_TRACE(passes);
        Scene s("new");
        s.inTown(1, 8, 6, 234, 139);
        std::vector<std::string> keys = {"o", "Up"};
        for (int i = 0; i < passes; ++i)
            keys.push_back("Space");
        keys.push_back("Up");
        ASSERT_EQ(0, s.play(keys)) << s.run.outcome().err;
        std::string said = s.run.said();
        EXPECT_NE(std::string::npos, said.find("Open: North Opened!")) << said;
        EXPECT_EQ(passes == 3 ? 0u : 1u, s.count("Blocked!")) << said;
    }
}

TEST(ActionsProgram, APileOfChestsTrapsAsTheClassicRulesSay)
{
    const uint8_t chest = ourTileByte(QEL_CONTENT_DIR, "chest");
    ASSERT_NE(0, chest);
    // 24 chests on the cell of the party, in Alderwick's square, over ten
    // seeds; the classic traps (acid three times in four, else poison).
    std::map<std::string, int> kinds;
    int opened = 0;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        Scene s("new", seed);
        s.inTown(1, 16, 8, 234, 139);
        for (auto& p : s.party.players)
            p.hp = p.hpMax = 900;
        SaveGameMonsterRecord pile[MONSTERTABLE_SIZE] = {};
        for (int i = 8; i < MONSTERTABLE_SIZE; ++i)
            pile[i] = {chest, 16, 8, chest, 16, 8, 0, 0};
        ASSERT_TRUE(saveGameMonstersWriteFile(pile, s.run.profile() + "monsters.sav"));
        s.settings("c64chestTraps=0\n");
        ASSERT_EQ(0, s.play(std::vector<std::string>(24, "g") + std::vector<std::string>{"g"}))
            << s.run.outcome().err;
        opened += int(s.count("The Chest Holds:"));
        for (const char* k : {"Acid", "Sleep", "Poison", "Bomb"})
            kinds[k] += int(s.count(std::string(k) + " Trap!"));
        EXPECT_EQ(1u, s.count("Not Here!")) << "the 25th";
    }
    EXPECT_EQ(240, opened);
    int trapped = kinds["Acid"] + kinds["Poison"];
    EXPECT_NEAR(120, trapped, 30);
    EXPECT_NEAR(trapped * 3 / 4, kinds["Acid"], 20);
    EXPECT_EQ(0, kinds["Sleep"] + kinds["Bomb"]);
}

TEST(ActionsProgram, ACampHealsOnceAndSaysNoEffectTheSecondTime)
{
    // Two camps on the world, ten moves apart; the first seed whose nights
    // bring no ambush.
    for (uint32_t seed = 1;; ++seed) {
        ASSERT_LE(seed, 20u) << "every seed brought an ambush";
        Scene s("new", seed);
        s.party.players[0].hp = 40;
        s.party.moves = 1210;
        std::vector<std::string> keys = {"h", "wait 12000"};
        keys = keys + std::vector<std::string>(10, "Space") +
               std::vector<std::string>{"h", "wait 12000", "q"};
        ASSERT_EQ(0, s.play(keys)) << s.run.outcome().err;
        std::string said = s.run.said();
        if (said.find("Ambushed!") != std::string::npos)
            continue;
        EXPECT_EQ(2u, s.count("Hole up & Camp! Resting..."));
        size_t healed = said.find("Party Healed!");
        ASSERT_NE(std::string::npos, healed) << said;
        EXPECT_NE(std::string::npos, said.find("No effect.", healed)) << said;
        SaveGame after = s.run.savedParty();
        EXPECT_EQ(after.players[0].hpMax, after.players[0].hp);
        EXPECT_EQ(12, after.lastCamp);
        break;
    }
}

TEST(ActionsProgram, AMeditationWithTheRightMantraShowsOurVision)
{
    Scene s("new");
    s.party.x = 200;                // the shrine of honesty
    s.party.y = 40;
    s.party.runes = 0xFF;
    s.party.moves = 1000;           // a meditation of an earlier hundred moves
    ASSERT_EQ(0, s.play(std::vector<std::string>{"e", "wait 6000"} + typed("honesty") +
                        std::vector<std::string>{"1", "wait 20000"} + typed("vera") +
                        std::vector<std::string>{"wait 500", "Space", "wait 500", "Space"}))
        << s.run.outcome().err;
    std::string said = s.run.said();
    EXPECT_NE(std::string::npos, said.find("kneel before the altar.")) << said;
    EXPECT_NE(std::string::npos, said.find("Begin Meditation")) << said;
    EXPECT_NE(std::string::npos, said.find("Thy thoughts are pure. Thou art granted a vision!"));
    // The first vision of honesty, as our main program has it.
    EXPECT_NE(std::string::npos, said.find("A clear pool, so still that the sky lies in it "
                                           "without a ripple."))
        << said;
}

TEST(ActionsProgram, TheFinalChamberAnsweredRightlyReachesItsClosingPages)
{
    Scene s("codex");
    std::vector<std::string> keys = {"u", "wait 500"};
    keys = keys + typed("stone") + std::vector<std::string>{"wait 500"} + typed("humility") +
           std::vector<std::string>{"wait 500"} + typed("black") +
           std::vector<std::string>{"wait 9000"} + typed("quenidral");
    const char* names[] = {"honesty", "compassion", "valor", "justice", "sacrifice", "honor",
                           "spirituality", "humility", "truth", "love", "courage"};
    for (int j = 0; j < 11; ++j)
        keys = keys + std::vector<std::string>{j == 0 ? "wait 11000" : j == 8 ? "wait 12000"
                                                                                : "wait 7000"} +
               typed(names[j]);
    keys = keys + std::vector<std::string>{"wait 7000", "Space", "wait 500"} + typed("cuovvtfb") +
           std::vector<std::string>{"wait 12000"};
    for (int page = 0; page < 10; ++page)
        keys = keys + std::vector<std::string>{"Space", "wait 500"};
    ASSERT_EQ(0, s.play(keys)) << s.run.outcome().err;
    std::string said = s.run.said();
    EXPECT_NE(std::string::npos, said.find("There is a sudden darkness")) << said;
    EXPECT_NE(std::string::npos, said.find("Passage is granted."));
    EXPECT_NE(std::string::npos, said.find("Thou art well versed in the virtues of the Avatar."));
    // Our closing pages, to the last one shown.
    EXPECT_NE(std::string::npos, said.find("The word echoes through the chamber"));
    EXPECT_NE(std::string::npos, said.find("Across Vavirudaz the people feel a change"));
    EXPECT_NE(std::string::npos, said.find("Walk it well, and others will follow.")) << said;
    EXPECT_EQ(std::string::npos, said.find("The stones keep their watch."));
}

TEST(ActionsProgram, ADeadPartyRisesInTheKingsHall)
{
    Scene s("new");
    s.party.players[0].hp = 0;
    s.party.players[0].status = 'D';
    s.party.gold = 1500;
    s.party.food = 5000;
    s.party.sextants = 1;
    // A turn passes, the story is told, and the party finds where it is.
    ASSERT_EQ(0, s.play({"Space", "wait 50000", "l"})) << s.run.outcome().err;
    std::string said = s.run.said();
    EXPECT_NE(std::string::npos, said.find("All is Dark...")) << said;
    // The leader's name centred in the message area's 16 columns.
    std::vector<std::string> lines = s.run.transcript();
    EXPECT_NE(lines.end(), std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                  return l.size() >= 11 && l.compare(l.size() - 11, 11, "     Tamsin") == 0 &&
                         (l.size() == 11 || l[l.size() - 12] == ' ');
              }));
    EXPECT_NE(std::string::npos, said.find("Lord Halveric says: I have pulled thy spirit"));
    // The king's hall at (19, 8): latitude A'I", longitude B'D".
    EXPECT_NE(std::string::npos, said.find("Latitude: A'I\" Longitude: B'D\"")) << said;
    // Gold 200 and food 200 in the statistics' summary.
    bool summary = false;
    for (const std::string& l : s.run.transcript())
        summary = summary || l.find("F:0200   G:0200") != std::string::npos;
    EXPECT_TRUE(summary);
}

} // namespace

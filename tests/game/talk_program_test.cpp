// Conversations through the whole program: qel run headless from our new
// party's save files, moved beside one of our people, the talk command and
// the conversation typed from a key script; the transcript and the saved
// party afterwards.
//
// The texts looked for are those of our recipes (content/vn/talk,
// content/vn/text) and of the module's shop script; a change of them
// shows here.

#include "tests/run_qel.h"

#include "data/savegame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The new party of our fixtures, standing at (x, y) on map id, entered
// from the world at the town's gate.
void placeParty(QelRun& run, int map, int x, int y,
                const std::function<void(SaveGame&)>& more = {})
{
    SaveGame g = run.savedParty();
    g.location = uint16_t(map);
    g.x = uint8_t(x);
    g.y = uint8_t(y);
    g.dngLevel = 0;
    g.dngX = 234;
    g.dngY = 139;
    if (more)
        more(g);
    ASSERT_TRUE(g.writeFile(run.profile() + "party.sav"));
}

// A key line and a moment after it, so that the next question's keys come
// to its own prompt.
std::vector<std::string> paced(const std::vector<std::string>& keys)
{
    std::vector<std::string> out;
    for (const std::string& k : keys) {
        out.push_back(k);
        if (k.compare(0, 5, "text ") != 0)
            out.push_back("wait 300");
    }
    return out;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(TalkProgram, AlderwicksBeggarNameJobKeywordQuestionAndBye)
{
    QelRun run("new");
    int humility = 0;
    placeParty(run, 1, 16, 22, [&](SaveGame& g) { humility = g.karma[7]; });
    ASSERT_EQ(0, run.run(paced({"t", "Up", "text name", "Enter", "text job", "Enter",
                                "text alms", "Enter", "text pride", "Enter", "Space",
                                "text y", "Enter", "text bye", "Enter", "Down", "Down",
                                "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                                "Down", "q"})))
        << run.outcome().err;
    const std::string said = run.said();
    for (const char* part : {"You meet a beggar in a torn cloak.", "He says: I am Hesk",
                             "I have none. Alms, friend?", "Any coin helps.",
                             "I was proud once. I was rich.", "Art thou prouder than I was?",
                             "So was I, and look at me now.", "Bye."})
        EXPECT_TRUE(has(said, part)) << part << "\n" << said;
    EXPECT_EQ(humility - 5, run.savedParty().karma[7]);
}

TEST(TalkProgram, AGuardTurnsAwayWithAFixedSeed)
{
    QelRun run("new", 6);
    placeParty(run, 1, 14, 28);
    ASSERT_EQ(0, run.run(paced({"t", "Up", "text peace", "Enter"})))
        << run.outcome().err;
    EXPECT_TRUE(has(run.said(), "He turns away!")) << run.said();
}

TEST(TalkProgram, TheKingsFirstVisitAndHisHelp)
{
    QelRun run("new");
    placeParty(run, 56, 9, 5);
    // Then once more: he knows the party now.
    // Keys typed while he speaks and the game waits for his words are not
    // heard: the second greeting waits long enough for them.
    ASSERT_EQ(0, run.run(paced({"t", "Up", "Space", "Space", "text help", "Enter", "text bye",
                                "Enter", "t", "Up", "wait 8000", "Enter"})))
        << run.outcome().err;
    const std::string said = run.said();
    size_t at = 0;
    for (const char* part : {"Lord Halveric rises and says: At long last!",
                             "How may I help thee?", "He says: To survive in this hostile land",
                             "Fare thee well my friend!", "Lord Halveric says:  Welcome Tamsin!",
                             "What would thou ask of me?", "Fare thee well my friend!"}) {
        at = said.find(part, at);
        EXPECT_NE(std::string::npos, at) << part << "\n" << said;
    }
}

TEST(TalkProgram, TheSeerAnswersByKarma)
{
    QelRun run("new");
    placeParty(run, 56, 17, 23, [](SaveGame& g) { g.karma[2] = 45; });
    ASSERT_EQ(0, run.run(paced({"t", "Up", "Space", "text valor", "Enter", "wait 8000",
                                "text bye", "Enter"})))
        << run.outcome().err;
    // Valor at 45: the answer of the third band, text 2 + 8 x 2 of her
    // table; then her farewell.
    const std::string said = run.said();
    EXPECT_TRUE(has(said, "Thou art halfway along the path of Valor. Do not tire now.")) << said;
    EXPECT_TRUE(has(said, "Return when thou wouldst know more. Farewell.")) << said;
}

TEST(TalkProgram, BuyingADaggerAtAlderwicksSmith)
{
    QelRun run("new");
    int gold = 0, daggers = 0;
    placeParty(run, 1, 8, 4, [&](SaveGame& g) {
        gold = g.gold = 50;
        daggers = g.weapons[2];
    });
    // Then the statistics' weapons view: the dagger is there.
    ASSERT_EQ(0, run.run(paced({"t", "Up", "y", "z", "0", "Enter"}))) << run.outcome().err;
    EXPECT_TRUE(has(run.said(), "A dagger for 5 gold?")) << run.said();
    std::vector<std::string> lines = run.transcript();
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (has(lines[i], text))
                return int(i);
        return -1;
    };
    ASSERT_EQ(0, daggers);
    EXPECT_LT(at("G:0050"), at("Keep it sharp.")) << "the gold before";
    EXPECT_LT(at("Keep it sharp."), at("G:0045")) << "and after";
    EXPECT_LT(at("Weapons"), at("C-1-Dag")) << "one dagger";
}

} // namespace

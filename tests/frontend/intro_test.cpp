// The intro controller in-process on our content: the titles when skipped,
// the main menu's clicks, the configuration menus' Space key, visibility
// and writes, the virtue questions, the new party, and a new game whose
// party file cannot be written.

#include "data/savegame.h"
#include "display/image.h"
#include "display/screen.h"
#include "display/view.h"
#include "frontend/intro.h"
#include "game/party.h"
#include "shell/clock.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

class Intro : public ::testing::Test, public FrontendServices {
protected:
    IntroController* intro = nullptr;

    void SetUp() override
    {
        startServices();
        intro = new IntroController;
    }
    void TearDown() override
    {
        delete intro;
        stopServices();
    }
    void advance(unsigned ms) { static_cast<VirtualClock*>(eventDevices.clock)->advance(ms); }
    // The settings file, each line after a newline.
    std::string settingsText() const
    {
        Bytes b = readFile(userFile("qel.cfg"));
        return "\n" + std::string(b.begin(), b.end());
    }
};

TEST_F(Intro, SkippedTitlesEndOnePieceATickWithTheirLastStepDrawn)
{
    intro->init();
    ASSERT_EQ(IntroController::MODE_TITLES, intro->mode);
    ASSERT_EQ(8u, intro->titles.size());
    // Without a title sound (quiet) the dissolve takes 5 s.
    EXPECT_EQ(5000, intro->titles[5].duration);

    advance(100);
    EXPECT_TRUE(intro->updateTitle());      // the first piece waits its second
    EXPECT_EQ(0, intro->titles[0].step);
    intro->skipTitles();
    advance(1000);
    for (size_t piece = 0; piece < 8; ++piece) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(piece, intro->title);
        EXPECT_EQ(piece < 7, intro->updateTitle());
        const IntroController::AnimElement& e = intro->titles[piece];
        EXPECT_EQ(e.stepCount, e.step);
        EXPECT_EQ(nullptr, e.source);
    }
    EXPECT_FALSE(intro->updateTitle());
    EXPECT_EQ(1000 / 4, qel.eventHandler->timerInterval);

    // The signature whole in its canvas: as many cyan pixel pairs as plots.
    const IntroController::AnimElement& sig = intro->titles[0];
    int cyan = 0;
    for (int y = 0; y < sig.canvas->height(); ++y)
        for (int x = 0; x < sig.canvas->width(); ++x) {
            RGBA c;
            sig.canvas->getPixel(x, y, c);
            cyan += c == RGBA{0, 255, 255, 255};
        }
    EXPECT_GE(cyan, sig.stepCount);
    // The curtain fully open: the map shows between the frame's halves.
    int lit = 0;
    for (int y = 104; y < 184; ++y)
        for (int x = 8; x < 312; ++x) {
            RGBA c;
            Image::screen->getPixel(x, y, c);
            lit += c != Image::black;
        }
    EXPECT_GT(lit, 304 * 80 / 2);
}

TEST_F(Intro, ClicksOnTheMainMenuRows)
{
    intro->init();
    intro->mode = IntroController::MODE_MENU;
    auto click = [&](int column, int row) {
        const int s = view_scale();
        InputEvent e{INPUT_BUTTON_DOWN, 1, 0,
                     int16_t((8 + column * 8 + 3) * s + viewScreen.aspectX),
                     int16_t((104 + row * 8 + 3) * s + viewScreen.aspectY)};
        EXPECT_TRUE(intro->inputEvent(&e));
    };
    click(9, 5);                            // left of the entries
    EXPECT_EQ(IntroController::MODE_MENU, intro->mode);
    click(12, 4);                           // above them
    EXPECT_EQ(IntroController::MODE_MENU, intro->mode);
    click(28, 5);                           // "Return to the view"
    EXPECT_EQ(IntroController::MODE_MAP, intro->mode);
    click(3, 3);                            // on the map: to the main menu
    EXPECT_EQ(IntroController::MODE_MENU, intro->mode);
}

TEST_F(Intro, SpaceCancelsEveryConfigurationMenuButTheGraphicsMenu)
{
    Menu* const menus[] = {&intro->confMenu, &intro->videoMenu, &intro->gfxMenu,
                           &intro->soundMenu, &intro->inputMenu, &intro->speedMenu,
                           &intro->gameplayMenu, &intro->interfaceMenu};
    for (Menu* m : menus) {
        SCOPED_TRACE(m == &intro->gfxMenu ? "graphics" : "another");
        m->reset(true);
        const bool used = m->activateItemByShortcut(' ', MenuEvent::ACTIVATE);
        EXPECT_EQ(m != &intro->gfxMenu, used);
        EXPECT_EQ(m != &intro->gfxMenu, m->getClosed());
    }
}

TEST_F(Intro, GameEnhancementsShowTheirMenusAndAreWrittenAtOnce)
{
    qel.settings->enhancements = false;
    IntroController plain;
    EXPECT_FALSE(plain.confMenu.getItemById(4)->isVisible());
    EXPECT_FALSE(plain.confMenu.getItemById(5)->isVisible());
    plain.present();
    settingsChanged = *qel.settings;
    plain.confMenu.activateItem(6, MenuEvent::ACTIVATE);
    EXPECT_TRUE(plain.confMenu.getItemById(4)->isVisible());
    EXPECT_TRUE(plain.confMenu.getItemById(5)->isVisible());
    EXPECT_TRUE(qel.settings->enhancements);
    EXPECT_NE(std::string::npos, settingsText().find("\nenhancements=1\n"));
    plain.conclude();
}

TEST_F(Intro, VideoSettingsUsedOnlyWhenChanged)
{
    intro->present();
    settingsChanged = *qel.settings;
    MenuEvent use{&intro->videoMenu, MenuEvent::ACTIVATE, intro->videoMenu.getItemById(254)};
    intro->updateVideoMenu(use);
    EXPECT_FALSE(std::filesystem::exists(userFile("qel.cfg")));

    // A change: written, the screen made anew and the intro started afresh
    // at its main menu with its first music track.
    intro->musicTrack = 5;
    settingsChanged.scale = 3;
    intro->updateVideoMenu(use);
    EXPECT_NE(std::string::npos, settingsText().find("\nscale=3\n"));
    EXPECT_EQ(3, qel.settings->scale);
    EXPECT_EQ(IntroController::MODE_MENU, intro->mode);
    EXPECT_EQ(2, intro->musicTrack);
    EXPECT_NE(nullptr, intro->binData);
    intro->conclude();
}

TEST_F(Intro, TheQuestionsChooseTheHerosClass)
{
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "b" : "a");
        intro->initQuestionTree();
        int sorted[8];
        std::copy(intro->questionTree, intro->questionTree + 8, sorted);
        std::sort(sorted, sorted + 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(i, sorted[i]);
        EXPECT_LT(intro->questionTree[0], intro->questionTree[1]);
        intro->questionRound = 0;
        for (int round = 0; round < 7; ++round) {
            const int* pair = intro->questionTree + 2 * round;
            EXPECT_LT(pair[0], pair[1]);
            EXPECT_EQ(round == 6, intro->doQuestion(second));
        }
        // 'a' always takes the lower virtue, 'b' the higher: Honesty or
        // Humility wins, Mage or Shepherd.
        EXPECT_EQ(second ? 7 : 0, intro->questionTree[14]);
    }
}

TEST_F(Intro, TheNewPartyFromTheRoundsWinners)
{
    struct Case {
        int winners[7];     // tree entries 8 to 14
        uint16_t karma[8];
        int str, dex, intel, hp, mp, weapon, x, y;
    };
    const Case cases[] = {
        // Honesty three times, Sacrifice twice, Valor and Spirituality:
        // a Mage.
        {{0, 2, 4, 6, 0, 4, 0}, {65, 50, 55, 50, 60, 50, 55, 50}, 21, 18, 25, 200, 50, 1, 231, 136},
        // Humility three times, Justice twice, Compassion and Honor: a
        // Shepherd, whose virtue brings no gift.
        {{1, 3, 5, 7, 3, 7, 7}, {50, 55, 50, 60, 50, 55, 50, 65}, 16, 20, 18, 100, 0, 1, 186, 171},
    };
    // Each companion: its class, name, strength, dexterity, intelligence,
    // sex, hp and mp.
    struct Companion {
        const char* name;
        int str, dex, intel, sex, hp, mp;
    };
    const Companion companions[8] = {
        {"Rudezu", 9, 12, 20, SEX_FEMALE, 200, 40}, {"Rori", 16, 19, 13, SEX_MALE, 300, 13},
        {"Rerizudu", 20, 15, 11, SEX_MALE, 300, 0}, {"Ruvuv", 17, 16, 13, SEX_FEMALE, 200, 19},
        {"Zevaz", 15, 16, 12, SEX_FEMALE, 200, 6},  {"Rudev", 17, 14, 17, SEX_MALE, 300, 17},
        {"Dorazev", 16, 15, 15, SEX_MALE, 200, 15}, {"Ravoriz", 11, 12, 10, SEX_FEMALE, 100, 0},
    };
    for (const Case& c : cases) {
        const int hero = c.winners[6];
        SCOPED_TRACE(hero);
        std::copy(c.winners, c.winners + 7, intro->questionTree + 8);
        SaveGamePlayerRecord avatar;
        avatar.init();
        SaveGame save;
        save.init(avatar);
        intro->initPlayers(&save);
        const SaveGamePlayerRecord& p = save.players[0];
        EXPECT_EQ(hero, p.profession);
        EXPECT_EQ(std::vector<uint16_t>(c.karma, c.karma + 8),
                  std::vector<uint16_t>(save.karma, save.karma + 8));
        EXPECT_EQ((std::vector<int>{c.str, c.dex, c.intel, c.hp, c.hp, c.mp, c.weapon}),
                  (std::vector<int>{p.str, p.dex, p.intel, p.hp, p.hpMax, p.mp, p.weapon}));
        EXPECT_EQ(c.x, save.x);
        EXPECT_EQ(c.y, save.y);
        EXPECT_EQ(1, save.members);
        // The other seven in class order, each at full strength.
        int slot = 1;
        for (int cls = 0; cls < 8; ++cls) {
            if (cls == hero)
                continue;
            SCOPED_TRACE(cls);
            const SaveGamePlayerRecord& r = save.players[slot++];
            const Companion& k = companions[cls];
            EXPECT_STREQ(k.name, r.name);
            EXPECT_EQ((std::vector<int>{cls, k.str, k.dex, k.intel, k.sex, k.hp, k.hp, k.mp, 'G'}),
                      (std::vector<int>{r.profession, r.str, r.dex, r.intel, r.sex, r.hp,
                                        r.hpMax, r.mp, r.status}));
        }
    }
}

TEST_F(Intro, ANewGameWhosePartyFileCannotBeWrittenKeepsTheGameHeld)
{
    intro->init();
    intro->mode = IntroController::MODE_MENU;
    std::filesystem::create_directories(userFile("party.sav"));
    SaveGame* held = new SaveGame;
    SaveGamePlayerRecord someone;
    someone.init();
    held->init(someone);
    qel.saveGame = held;
    std::vector<std::string> lines;
    screenSetTextSink([](const char* line, size_t n, void* user) {
        static_cast<std::vector<std::string>*>(user)->emplace_back(line, n);
    }, &lines);
    // The keys past the questions are not asked for; the last wait keeps
    // the script from running dry (and closing the window) meanwhile.
    type(frontend_creationKeys("abababa") + "wait 10000\n");
    intro->finishInitiateGame("Hero", SEX_MALE);
    screenFlushText();
    screenSetTextSink(nullptr, nullptr);

    EXPECT_EQ(held, qel.saveGame);
    EXPECT_FALSE(intro->hasInitiatedNewGame());
    EXPECT_EQ(QEL_STAGE_INTRO, qel.stage);
    EXPECT_FALSE(std::filesystem::exists(userFile("monsters.sav")));
    bool shown = false;
    for (const std::string& l : lines)
        shown |= l.find("Unable to create save game!") != std::string::npos;
    EXPECT_TRUE(shown);
}

} // namespace

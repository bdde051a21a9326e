// The module browser in-process over a folder of our modules (the base
// module, its add-on and soundtrack, a second game and a soundtrack whose
// game is not installed) and files it must leave out: the rows and their
// order, the keys, the choice of a game or a soundtrack, and the mouse.

#include "data/config.h"
#include "data/module.h"
#include "display/event_allegro.h"
#include "display/screen.h"
#include "frontend/gamebrowser.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const std::string MARK("\x12\x02\x13\x21N\x12\x00\x13\x00", 9);

class Browser : public ::testing::Test, public FrontendServices {
protected:
    GameBrowser* browser = nullptr;
    StringTable savedRoots{};

    void SetUp() override
    {
        startServices();
        const fs::path content = fs::path(QEL_CONTENT_DIR);
        const fs::path mods = fs::path(dir.path()) / "mods";
        fs::create_directories(mods / "Folder.mod");
        for (const char* m : {"Varnel-IV.mod", "Varnel-IV-Chimes.mod", "Synth-Soundtrack.mod"})
            fs::copy_file(content / m, mods / m);
        fs::copy_file(content / "Varnel-IV.mod", mods / "Zed-Game.mod");
        // Too long a name for the settings to hold.
        fs::copy_file(content / "Varnel-IV-Chimes.mod", mods / (std::string(36, 'L') + ".mod"));
        writeFile((mods / "Broken.mod").string(), std::string("not a module package"));
        writeFile((mods / "notes.txt").string(), std::string("not a module at all"));
        buildLostSoundtrack(mods / "Zz-Lost.mod");
        // The browser lists this folder alone.
        savedRoots = qel.searchPaths;
        sst_init(&qel.searchPaths, 2, 64);
        sst_append(&qel.searchPaths, mods.c_str(), -1);
        browser = new GameBrowser;
    }
    void TearDown() override
    {
        delete browser;
        sst_free(&qel.searchPaths);
        qel.searchPaths = savedRoots;
        stopServices();
    }

    // A soundtrack for a game that is not installed.
    void buildLostSoundtrack(const fs::path& out)
    {
        writeFile(dir / "lost.zep",
                  std::string("context [ armour: none weapons: none creatures: none "
                              "imagesets: none drawlists: none tileanims: none layouts: none "
                              "maps: none tilerules: none tileset: none saveids: none "
                              "voiceparts: none unused: none vendors: none egapalette: none ]\n"));
        writeFile(dir / "tune", std::string("a tune"));
        writeFile(dir / "lost.lst", "description Music of a lost game\nsoundtrack Lost-Game/2.0\n"
                                    "version 2.0\nchunk MU:0 " + (dir / "tune") + "\n");
        ToolOutcome r = runTool(QELMOD_PATH, {"--no-check", dir / "lost.zep", dir / "lost.lst",
                                              out.string()}, dir);
        ASSERT_EQ(0, r.status) << r.err;
    }

    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < browser->rows.count; ++i) {
            uint32_t n = 0;
            const char* s = sst_stringL(&browser->rows, i, &n);
            out.emplace_back(s, n);
        }
        return out;
    }
    bool closed()
    {
        const bool done = qel.eventHandler->getControllerDone();
        qel.eventHandler->setControllerDone(false);
        return done;
    }
    void press(int key) { EXPECT_TRUE(browser->keyPressed(key)); }
    std::string settingsText() const
    {
        Bytes b = readFile(userFile("qel.cfg"));
        return "\n" + std::string(b.begin(), b.end());
    }
    // A mouse action at a point of the view (pixels from its bottom left).
    void mouse(uint16_t type, int vx, int vy, uint16_t button = 1)
    {
        const ScreenState* s = screenState();
        InputEvent e{type, button, 0, int16_t(vx + s->aspectX),
                     int16_t(s->displayH - vy - s->aspectY)};
        EXPECT_TRUE(browser->inputEvent(&e));
    }
};

TEST_F(Browser, RowsUnderTheirGamesInOrder)
{
    browser->present();
    const std::vector<std::string> expect = {
        "Varnel-IV\tv1.0",
        "    Varnel-IV-Chimes\tv1.0",
        "    Synth-Soundtrack " + MARK + "\tv1.0",
        "Zed-Game\tv1.0",
        "    Zz-Lost " + MARK + "\tv2.0",
    };
    EXPECT_EQ(expect, rows());
    ASSERT_EQ(5u, browser->modules.size());
    const int categories[] = {MOD_BASE, MOD_EXTENSION, MOD_SOUNDTRACK, MOD_BASE, MOD_SOUNDTRACK};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(categories[i], browser->modules[i].category) << i;
    const uint8_t game = browser->modules[0].file;
    EXPECT_EQ(game, browser->modules[1].parent);
    EXPECT_EQ(game, browser->modules[2].parent);
    EXPECT_EQ(MODULE_NO_PARENT, browser->modules[4].parent);
    EXPECT_STREQ("Music of a lost game", browser->modules[4].info(0));
    // The loaded game is selected; no soundtrack is chosen.
    EXPECT_EQ(0, browser->selected);
    EXPECT_EQ(0, browser->soundtrack);
    browser->conclude();
    EXPECT_EQ(0u, browser->modules.size());
}

TEST_F(Browser, TheKeysMoveAndToggleTheSoundtrack)
{
    browser->present();
    press(KEY_UP);
    EXPECT_EQ(0, browser->selected);
    press(KEY_SPACE);                   // not a soundtrack
    EXPECT_EQ(0, browser->soundtrack);
    press(KEY_DOWN);
    press(KEY_DOWN);
    EXPECT_EQ(2, browser->selected);
    press(KEY_SPACE);
    EXPECT_EQ(2, browser->soundtrack);
    press(KEY_SPACE);
    EXPECT_EQ(0, browser->soundtrack);
    for (int i = 0; i < 5; ++i)
        press(KEY_DOWN);
    EXPECT_EQ(4, browser->selected);
    EXPECT_FALSE(browser->keyPressed('x'));
    EXPECT_FALSE(closed());
    press(KEY_ESCAPE);
    EXPECT_TRUE(closed());
    browser->conclude();
}

TEST_F(Browser, ASoundtrackOfTheLoadedGameSwapsTheMusicWithoutAReload)
{
    browser->present();
    press(KEY_DOWN);
    press(KEY_DOWN);
    press(KEY_ENTER);
    EXPECT_TRUE(closed());
    EXPECT_EQ(0, qel.reloadGame);
    EXPECT_FALSE(qel.eventHandler->ended);
    EXPECT_STREQ("Synth-Soundtrack.mod", qel.settings->soundtrack);
    EXPECT_NE(std::string::npos, settingsText().find("\nsoundtrack=Synth-Soundtrack.mod\n"));
    // The music now comes from the soundtrack's layer.
    const CDIEntry* track = qel.config->musicFile(1);
    ASSERT_TRUE(track);
    EXPECT_NE(std::string::npos, std::string(qel.config->modulePath(track)).find("Synth-Soundtrack"));
    browser->conclude();

    // Opened again, it marks that soundtrack; choosing the game alone
    // takes it out again.
    browser->present();
    EXPECT_EQ(2, browser->soundtrack);
    press(KEY_SPACE);                   // on the game's row: nothing
    press(KEY_DOWN);
    press(KEY_DOWN);
    press(KEY_SPACE);                   // the soundtrack unchosen
    press(KEY_UP);
    press(KEY_UP);
    press(KEY_ENTER);
    EXPECT_STREQ("", qel.settings->soundtrack);
    EXPECT_EQ(0, qel.reloadGame);
    browser->conclude();
}

TEST_F(Browser, AnotherGameIsWrittenAndReloaded)
{
    browser->present();
    // The soundtrack without a game goes with every game (it has no parent
    // to tell it from one).
    for (int i = 0; i < 4; ++i)
        press(KEY_DOWN);
    press(KEY_SPACE);
    EXPECT_EQ(4, browser->soundtrack);
    press(KEY_UP);
    press(KEY_ENTER);
    EXPECT_FALSE(closed());
    EXPECT_EQ(1, qel.reloadGame);
    EXPECT_TRUE(qel.eventHandler->ended);
    EXPECT_EQ(QEL_STAGE_LEAVE, qel.stage);
    EXPECT_STREQ("Zed-Game.mod", qel.settings->game);
    EXPECT_STREQ("Zz-Lost.mod", qel.settings->soundtrack);
    const std::string text = settingsText();
    EXPECT_NE(std::string::npos, text.find("\ngame=Zed-Game.mod\n")) << text;
    browser->conclude();
    qel.reloadGame = 0;
}

TEST_F(Browser, NothingToChooseCloses)
{
    // A soundtrack whose game is not installed has no game to load.
    browser->present();
    for (int i = 0; i < 4; ++i)
        press(KEY_DOWN);
    press(KEY_ENTER);
    EXPECT_TRUE(closed());
    EXPECT_EQ(0, qel.reloadGame);
    EXPECT_FALSE(fs::exists(userFile("qel.cfg")));
    browser->conclude();

    // An empty list: nothing to move to, toggle or choose.
    fs::create_directories(dir / "empty");
    sst_free(&qel.searchPaths);
    sst_init(&qel.searchPaths, 1, 64);
    sst_append(&qel.searchPaths, (dir / "empty").c_str(), -1);
    browser->present();
    EXPECT_EQ(0u, browser->rows.count);
    press(KEY_DOWN);
    press(KEY_SPACE);
    EXPECT_EQ(0, browser->selected);
    press(KEY_ENTER);
    EXPECT_TRUE(closed());
    EXPECT_FALSE(fs::exists(userFile("qel.cfg")));
    browser->conclude();
}

TEST_F(Browser, TheMouseOnTheListAndTheButtons)
{
    browser->present();
    const GuiArea list = browser->areas[0], play = browser->areas[1],
                  cancel = browser->areas[3];
    ASSERT_LT(list.x1, list.x2);
    ASSERT_LT(play.x1, play.x2);
    const int rowX = (list.x1 + list.x2) / 2;
    // The middle of row r, counted down from the list's top.
    auto rowY = [&](int r) {
        return int(list.y2 + browser->descent - (r + 0.5f) * browser->rowHeight);
    };

    // A press on a row selects it; on a soundtrack's row it toggles that.
    mouse(INPUT_BUTTON_DOWN, rowX, rowY(3));
    mouse(INPUT_BUTTON_UP, rowX, rowY(3));
    EXPECT_EQ(3, browser->selected);
    mouse(INPUT_BUTTON_DOWN, rowX, rowY(2));
    mouse(INPUT_BUTTON_UP, rowX, rowY(2));
    EXPECT_EQ(3, browser->selected);
    EXPECT_EQ(2, browser->soundtrack);

    // The pointer's rest brings the tip of the row under it after 29
    // frames; a move hides it.
    mouse(INPUT_MOTION, rowX, rowY(4));
    EXPECT_EQ(-1, browser->tipShown);
    for (int frame = 0; frame < 28; ++frame)
        GameBrowser::renderBrowser(screenState(), browser);
    EXPECT_EQ(-1, browser->tipShown);
    GameBrowser::renderBrowser(screenState(), browser);
    EXPECT_EQ(0, browser->tipShown);
    mouse(INPUT_MOTION, rowX, rowY(1));
    EXPECT_EQ(-1, browser->tipShown);

    // Play pressed and released elsewhere does nothing.
    mouse(INPUT_BUTTON_DOWN, (play.x1 + play.x2) / 2, (play.y1 + play.y2) / 2);
    EXPECT_EQ(1, browser->pressedWidget);
    mouse(INPUT_MOTION, rowX, rowY(1));
    EXPECT_EQ(0, browser->pointerOver);
    mouse(INPUT_BUTTON_UP, rowX, rowY(1));
    EXPECT_EQ(-1, browser->pressedWidget);
    EXPECT_FALSE(closed());
    EXPECT_EQ(0, qel.reloadGame);

    // The wheel never scrolls a list shorter than its area.
    for (int16_t step : {-1, -1, 1, -1}) {
        InputEvent wheel{INPUT_WHEEL, 0, 0, 0, step};
        EXPECT_TRUE(browser->inputEvent(&wheel));
    }
    EXPECT_EQ(0.0f, browser->scrollTarget);

    // Cancel closes.
    mouse(INPUT_BUTTON_DOWN, (cancel.x1 + cancel.x2) / 2, (cancel.y1 + cancel.y2) / 2);
    mouse(INPUT_BUTTON_UP, (cancel.x1 + cancel.x2) / 2, (cancel.y1 + cancel.y2) / 2);
    EXPECT_TRUE(closed());
    browser->conclude();
}

} // namespace

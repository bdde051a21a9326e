// The front end in the built program, headless from an empty profile: the
// title at given times, the main menu's configuration and "Journey
// Onward", a new game made by a fixed key script, a new game without the
// title program, and the module browser's change of game.
//
// Golden files live in golden/: the title's screen hashes and the new
// game's party file as hex.  After an intended change, run the tests with
// FRONTEND_UPDATE_GOLDEN=1 to write them anew, and look at the difference.

#include "tests/display/test_png.h"
#include "tests/frontend/frontend_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool updatingGolden()
{
    const char* v = std::getenv("FRONTEND_UPDATE_GOLDEN");
    return v && *v && std::string(v) != "0";
}

std::string goldenPath(const std::string& name)
{
    return std::string(FRONTEND_GOLDEN_DIR) + "/" + name;
}

// The golden text, or after writing it anew with FRONTEND_UPDATE_GOLDEN
// the text given.
std::string golden(const std::string& name, const std::string& actual)
{
    if (updatingGolden())
        writeFile(goldenPath(name), actual);
    Bytes b = readFile(goldenPath(name));
    return std::string(b.begin(), b.end());
}

std::string hex(const Bytes& bytes)
{
    std::string out;
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%02x", bytes[i]);
        out += cell;
        out += (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ";
    }
    return out;
}

// FNV-1a of a screenshot's pixels (alpha left out); "missing" when there
// is no picture.
std::string screenHash(const std::string& path)
{
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!testPngRead(path, &w, &h, &rgba) || w != 320 || h != 200)
        return "missing";
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3)
            hash = (hash ^ rgba[i]) * 1099511628211ull;
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The keys of a new game from the main menu: the name, the sex, the story
// and the answers.
std::string newGameKeys(const std::string& name, char sex, const std::string& answers)
{
    return std::string(frontend_toMainMenu()) + "i\nwait 500\ntext " + name +
           "\nEnter\nwait 500\n" + std::string(1, sex) + "\nwait 1000\n" +
           frontend_creationKeys(answers);
}

class FrontendProgram : public ::testing::Test, public ProgramRun {};

TEST_F(FrontendProgram, TheTitleAtGivenTimes)
{
    // Before the first piece (a second), the signature being written, the
    // lettering, the dissolve, the curtain opening, and the map with its
    // figures; then the main menu.
    const int times[] = {500, 2500, 6000, 9000, 14000, 17000, 25000};
    std::string keys;
    int at = 0;
    for (int t : times) {
        keys += "wait " + std::to_string(t - at) + "\nshot\n";
        at = t;
    }
    keys += "Space\nwait 500\nshot\n";
    ToolOutcome r = run(keys);
    ASSERT_EQ(0, r.status) << r.err;
    std::string hashes;
    for (size_t i = 1; i <= sizeof times / sizeof times[0] + 1; ++i)
        hashes += std::to_string(i) + " " + screenHash(seams_shotPath(dir / "shot.png", int(i))) + "\n";
    EXPECT_EQ(golden("title_screens.txt", hashes), hashes);

    // What the hashes stand for, in a few pixels: black before the first
    // piece, the map's tiles once the curtain is open, the menu's text.
    int w = 0, h = 0;
    std::vector<uint8_t> first, map;
    ASSERT_TRUE(testPngRead(seams_shotPath(dir / "shot.png", 1), &w, &h, &first));
    for (size_t i = 0; i < first.size(); i += 4)
        ASSERT_EQ(0, first[i] | first[i + 1] | first[i + 2]) << "pixel " << i / 4;
    ASSERT_TRUE(testPngRead(seams_shotPath(dir / "shot.png", 7), &w, &h, &map));
    int lit = 0;
    for (int y = 104; y < 184; ++y)
        for (int x = 8; x < 312; ++x)
            lit += map[size_t(y * 320 + x) * 4 + 1] > 0;
    EXPECT_GT(lit, 304 * 80 / 2);
    EXPECT_NE(std::string::npos, transcript().find("In another world, in a time to come."));
}

TEST_F(FrontendProgram, TheConfigurationMenuWritesTheSettingsAtOnce)
{
    // "Game Enhancements" toggled, and the program ended at once.
    ToolOutcome r = run(std::string(frontend_toMainMenu()) + "c\nwait 300\ne\nwait 300\nAlt-x\n");
    ASSERT_EQ(0, r.status) << r.err;
    Bytes cfg = readFile(userFile("qel.cfg"));
    const std::string text(cfg.begin(), cfg.end());
    EXPECT_NE(std::string::npos, text.find("\nenhancements=0\n")) << text;
    EXPECT_NE(std::string::npos, transcript().find("QEL Configuration:"));
}

TEST_F(FrontendProgram, JourneyOnwardWithoutASavedGame)
{
    ToolOutcome r = run(std::string(frontend_toMainMenu()) + "j\nwait 4000\n");
    ASSERT_EQ(0, r.status) << r.err;
    const std::string t = transcript();
    EXPECT_EQ(1u, count(t, "Initiate a new game first!"));
    // Shown over the main menu, which is then drawn again.
    EXPECT_LT(t.find("Initiate a new game first!"), t.rfind("Journey Onward"));
    EXPECT_EQ(std::string::npos, r.err.find("the game is not built yet")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(userFile("party.sav")));
}

TEST_F(FrontendProgram, ANewGameWritesItsSaveFilesAndStartsTheGame)
{
    // The game that starts is saved at once ('q'), so that its save shows
    // where the party stands.
    ToolOutcome r = run(newGameKeys("Hero", 'm', "aaaaaaa") + "wait 2000\nq\nwait 1000\n");
    ASSERT_EQ(0, r.status) << r.err;
    const std::string t = transcript();
    EXPECT_EQ(7u, count(t, "\"Consider this:\""));
    EXPECT_NE(std::string::npos, t.find("The cards are read, and thy path is"));
    Bytes party = readFile(userFile("party.sav"));
    ASSERT_EQ(502u, party.size());
    if (r.err.find("qel: the game is not built yet") == std::string::npos) {
        // The game ran from the new files: the Mage at (231, 136) of the
        // world, no move made.  The game writes the world's level as 0,
        // which reads back as the new game's 0xFFFF.
        EXPECT_NE(std::string::npos, t.find("Quit & Save...\n0 moves\n")) << t;
        EXPECT_EQ((Bytes{231, 136}), Bytes(party.begin() + 468, party.begin() + 470));
        if (party[500] == 0 && party[501] == 0 && party[498] == 0 && party[499] == 0)
            party[498] = party[499] = 0xFF;
    }
    EXPECT_EQ(golden("newgame_party.hex", hex(party)), hex(party));
    EXPECT_EQ(Bytes(256, 0), readFile(userFile("monsters.sav")));
}

TEST_F(FrontendProgram, AnEmptyNameGoesBackToTheMainMenu)
{
    ToolOutcome r = run(std::string(frontend_toMainMenu()) + "i\nwait 300\nEnter\nwait 500\n"
                        "i\nwait 300\nEscape\nwait 500\n");
    ASSERT_EQ(0, r.status) << r.err;
    const std::string t = transcript();
    EXPECT_EQ(2u, count(t, "By what name shalt thou be known"));
    EXPECT_EQ(0u, count(t, "Art thou Male or Female?"));
    EXPECT_EQ(3u, count(t, "Initiate New Game"));
}

TEST_F(FrontendProgram, ANewGameWithoutTheTitleProgram)
{
    // Our content without TITLE.EXE: the intro shows no signature and an
    // empty map, the story and the questions have no words, and the new
    // game is made all the same.
    namespace fs = std::filesystem;
    const fs::path from = fs::path(QEL_CONTENT_ROOT) / "qel";
    const fs::path to = fs::path(dir.path()) / "local/qel";
    fs::create_directories(to / "vn");
    for (const char* file : {"render.pak", "Varnel-IV.mod"})
        fs::copy_file(from / file, to / file);
    for (const fs::directory_entry& e : fs::directory_iterator(from / "vn"))
        if (e.path().filename() != "TITLE.EXE")
            fs::copy_file(e.path(), to / "vn" / e.path().filename());
    ToolOutcome r = run(newGameKeys("Nemo", 'f', "bbbbbbb"), {"-q"},
                        "LOCALAPPDATA=" + shellQuote(dir / "local"));
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("title.exe cannot be read")) << r.err;
    Bytes party = readFile(userFile("party.sav"));
    ASSERT_EQ(502u, party.size());
    EXPECT_EQ("Nemo", std::string(reinterpret_cast<const char*>(&party[28])));
}

TEST_F(FrontendProgram, TheBrowserChangesTheGameAndTheProgramReloads)
{
    // From the main menu: the browser, the row below the game (its add-on),
    // chosen; then the intro of the new game comes to its main menu.
    ToolOutcome r = run(std::string(frontend_toMainMenu()) + "Escape\nwait 300\nDown\nwait 100\n"
                        "Enter\nwait 500\n" + frontend_toMainMenu());
    ASSERT_EQ(0, r.status) << r.err;
    Bytes cfg = readFile(userFile("qel.cfg"));
    const std::string text(cfg.begin(), cfg.end());
    EXPECT_NE(std::string::npos, text.find("\ngame=Varnel-IV-Chimes.mod\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nsoundtrack=\n")) << text;
    EXPECT_EQ(2u, count(transcript(), "In another world, in a time to come."));
}

} // namespace

// The tests of the world actions, the items, the shrines, the final chamber,
// death, camping and inns: the rules' test module with the tiles and maps
// these name (a locked door, the dungeon features, a shrine, the camps and
// the king's castle), loaded once for the test program; a game context
// over a save record the test fills in; an event loop without a window on
// a virtual clock, so that prompts read scripted keys and waits take no
// time; and recording fakes for the game controller, combat, the sound and
// the map area.
#ifndef TESTS_GAME_ACTIONS_FIXTURE_H
#define TESTS_GAME_ACTIONS_FIXTURE_H

#include "data/vnfile.h"
#include "display/imagemgr.h"
#include "game/action.h"
#include "game/game.h"
#include "game/names.h"
#include "game/portal.h"
#include "game/tilenames.h"
#include "tests/game/rules_fixture.h"
#include "tests/shell/loop_fixture.h"

#include <filesystem>
#include <string>

//----------------------------------------------------------------------------
// The module

inline std::string actionsTestConf()
{
    std::string conf = rulesTestConf();
    // More tiles at the end of the set (every byte of the save ids stays).
    const char* const extra[] = {"locked_door locked", "dungeon_altar ladder",
                                 "magic_orb ladder",   "fountain ladder",
                                 "dungeon_door ladder", "dungeon_room ladder",
                                 "secret_door rock",   "ceiling_hole ladder",
                                 "unimpl_ceiling_hole ladder", "unimpl_floor_hole ladder"};
    std::string tiles;
    for (const char* t : extra) {
        std::string s = t;
        size_t sp = s.find(' ');
        tiles += s.substr(0, sp) + " " + s.substr(sp + 1) + " none none none 1,0,0\n";
    }
    conf.insert(conf.find("]\nsaveids:"), tiles);
    conf.insert(conf.find("  noforward"), "  locked 0,0,0,126,8256,0\n");
    // The maps: a world with labels of items and the first portal where the
    // party rises again, a town, a shrine of honesty, the camps and the
    // king's castle.
    const std::string maps =
        "maps: [\n"
        "  none 0,0,0,16,16,1 0,0,1,1\n"
        "  [ bell 2,2 book 3,2 candle 4,2 mandrake1 5,2 skull 6,2 redstone 7,2 blackstone 8,2\n"
        "    telescope 9,2 mysticarmor 10,2 mysticswords 11,2 lasergun 12,2 honestyrune 13,2 ]\n"
        "  [ none none 3,3,0,1,1,0 56,1,0,1 none\n"
        "    none shrine 4,4,0,5,9,0 25,1,0,1 none ] none\n"
        "  none 2,1,1,8,8,1 0,0,1,3 \"Brambleford\" town \"nobody.tlk\" none none none none\n"
        "  none 25,2,1,11,11,1 0,0,3,9 vera 0 none none none\n"
        "  none 33,3,1,11,11,1 0,0,2,7 none none none\n"
        "  none 36,3,1,11,11,1 0,0,2,7 none none none\n"
        "  none 48,3,1,11,11,1 0,0,2,7 none none none\n"
        "  none 55,3,1,11,11,1 0,0,2,7 none none none\n"
        "  none 56,1,1,32,32,1 0,0,1,3 \"Keep\" town \"nobody.tlk\" none none none none\n"
        "]\n";
    size_t from = conf.find("maps: [");
    conf.replace(from, conf.find("]\n", from) + 2 - from, maps);
    return conf;
}

// A test program keeps one configuration of this module.
class ActionsConfig {
public:
    static Config* get()
    {
        static ActionsConfig* one = new ActionsConfig();
        qel.config = one->config_;
        return one->config_;
    }

private:
    ActionsConfig()
    {
        // Each map's chunk holds its first tile (or byte) throughout; a
        // combat map's start squares come first: the creatures on row 1, the
        // party on row 9.
        struct Chunk { int id, w, h; bool combat; } chunks[] = {
            {0, 16, 16, false}, {2, 8, 8, false},   {25, 11, 11, false}, {33, 11, 11, true},
            {36, 11, 11, true}, {48, 11, 11, true}, {55, 11, 11, true},  {56, 32, 32, false}};
        std::string manifest = "description actions tests\nname Actions\nversion 1.0\n";
        for (const Chunk& k : chunks) {
            Bytes starts;
            if (k.combat) {
                starts.assign(64, 0);
                for (int i = 0; i < 16; ++i) {
                    starts[size_t(i)] = uint8_t(i % 11);
                    starts[size_t(16 + i)] = uint8_t(1 + i / 11);
                }
                for (int i = 0; i < 8; ++i) {
                    starts[size_t(32 + i)] = uint8_t(1 + i);
                    starts[size_t(40 + i)] = 9;
                }
            }
            Bytes b = testmodule_mapChunk(k.w, k.h, starts);
            std::string name = "map" + std::to_string(k.id);
            writeFile(dir_ / name, b);
            manifest += "chunk MA:" + std::to_string(k.id) + " " + name + "\n";
        }
        config_ = testmodule_load(dir_, "Actions", actionsTestConf(), manifest);
    }

    TempDir dir_{TempDir::Process};
    Config* config_ = nullptr;
};

//----------------------------------------------------------------------------
// The fixture

// The keys of a test: a key script, then nothing for as long as the game
// waits by itself (a timed wait swallows the keys that come meanwhile, so a
// script waits, "wait MS", for what comes after one); once no key has come for ten minutes of game time, the
// window closes, so that a prompt left without keys ends the test's loops
// instead of waiting for ever.
class TestInput : public InputSource {
public:
    explicit TestInput(VirtualClock* clock) : clock_(clock), script_(clock) {}

    bool add(const std::string& text, std::string* error)
    {
        idleSince_ = clock_->now();
        return script_.addScript(text, error);
    }
    // Every key was given out.
    bool dry() const { return script_.dry(); }
    bool poll(WindowEvent* out) override
    {
        if (!script_.dry()) {
            idleSince_ = clock_->now();
            // The script's own close when it runs dry is not passed on.
            return script_.poll(out) && out->kind != WindowEvent::CLOSE;
        }
        if (closed_ || clock_->now() - idleSince_ < kIdleLimitMs)
            return false;
        closed_ = true;
        *out = WindowEvent();
        out->kind = WindowEvent::CLOSE;
        return true;
    }

private:
    static constexpr uint32_t kIdleLimitMs = 600000;
    VirtualClock* clock_;
    ScriptedInput script_;
    uint32_t idleSince_ = 0;
    bool closed_ = false;
};

// Completes the turns of the test's locations: counts them.
class CountingCompleter : public TurnController {
public:
    void finishTurn() override { ++turns; }
    int turns = 0;
};

// The rules' fixture on this module, with the loop.  Public, so that the
// tables of cases can set the scene through it.
class ActionsTest : public RulesTest {
public:
    using RulesTest::config;
    using RulesTest::save;
    using RulesTest::settings;
    VirtualClock clock;
    TestInput input{&clock};
    FramePresenter presenter;
    EventHandler* handler = nullptr;
    CountingCompleter completer;

    void SetUp() override
    {
        RulesTest::SetUp();
        config = ActionsConfig::get();
        seed(1);
        current() = this;
        gameParts = GameParts();
        installFakes();
        eventDevices.clock = &clock;
        eventDevices.input = &input;
        eventDevices.presenter = &presenter;
        handler = new EventHandler(250, 41);
        qel.eventHandler = handler;
        qel.stage = QEL_STAGE_GAME;
        for (int i = 0; i < IMG_NAME_COUNT; ++i)
            ImageMgr::sym[i] = uint16_t(1000 + i);
    }

    void TearDown() override
    {
        delete c;
        c = nullptr;
        qel.saveGame = nullptr;
        gameParts = GameParts();
        actionScreen = savedScreen();
        if (filesSet) {
            vnfcleanup();
            sst_free(&qel.searchPaths);
        }
        while (handler->popController()) {
        }
        delete handler;
        handler = nullptr;
        qel.eventHandler = nullptr;
        eventDevices = EventDevices();
        qel.stage = 0;
        RulesTest::TearDown();
    }

    // The screen layer's map area, kept to be put back.
    static ActionScreen savedScreen()
    {
        static const ActionScreen real = actionScreen;
        return real;
    }

    // The test running, for the fakes.
    static ActionsTest*& current()
    {
        static ActionsTest* t = nullptr;
        return t;
    }

    static void installFakes()
    {
        savedScreen();
        WorldHooks& h = worldHooks;
        // The game controller's map changes, on the real location stack.
        h.setMap = [](Map* m, bool keep, const Portal* p, TurnController* completer) {
            Fakes::add("setMap " + std::to_string(m->id) + (keep ? " keep" : ""));
            if (!keep && c->location->prev)
                locationFree(&c->location);
            static const LocationContext kinds[] = {CTX_WORLD, CTX_CITY, CTX_SHRINE, CTX_COMBAT,
                                                    CTX_DUNGEON};
            Coords start = p ? Coords(p->startX, p->startY, p->startLevel)
                             : Coords(m->width / 2, m->height / 2);
            c->location = new Location(start, m, 0, m->type < 5 ? kinds[m->type] : CTX_CITY,
                                       completer ? completer : &current()->completer,
                                       c->location);
        };
        h.exitToParentMap = [] {
            Fakes::add("exit");
            if (!c->location->prev)
                return false;
            locationFree(&c->location);
            return true;
        };
        h.shakeScreen = [](int n) { Fakes::add("shake " + std::to_string(n)); };
        h.setViewMode = [](int mode) {
            if (c && c->location)
                c->location->viewMode = mode;
            Fakes::add("view " + std::to_string(mode));
        };
        h.spellSounds = [] { return false; };
        h.playSoundFor = [](int sound, int ms) {
            Fakes::add("sound " + std::to_string(sound) + " for " + std::to_string(ms));
        };
        h.speakLine = [](int dialog, int line, bool) {
            Fakes::add("speak " + std::to_string(dialog) + " " + std::to_string(line));
        };
        h.musicFadeOut = [](int ms) { Fakes::add("fade out " + std::to_string(ms)); };
        h.musicFadeIn = [](int ms, bool) { Fakes::add("fade in " + std::to_string(ms)); };
        h.choosePlayer = [] { return 0; };
        gameParts.combatMapForTile = [](const Tile* t, Object*) {
            Fakes::add(std::string("combat map for ") + tilenames_name(t));
            return uint8_t(33);
        };
        gameParts.engage = [](unsigned char map, const Creature* k) {
            Fakes::add("engage " + std::to_string(map) + " " + k->getName());
        };
        actionScreen.picture = [](uint16_t name, bool blended) {
            Fakes::add(std::string("picture ") + pictureName(name) + (blended ? " blended" : ""));
        };
        actionScreen.eraseMapArea = [] { Fakes::add("erase"); };
        actionScreen.highlightMapView = [](bool on) { Fakes::add(on ? "highlight" : "unhighlight"); };
        actionScreen.openCurtain = [](uint16_t name) {
            Fakes::add(std::string("curtain ") + pictureName(name));
            return false;
        };
    }

    // The picture of a symbol of ImageMgr::sym, by its index.
    static std::string pictureName(uint16_t symbol)
    {
        static const char* const names[] = {
            "tiles", "charset", "borders", "title", "options_top", "options_btm", "tree",
            "portal", "outside", "inside", "wagon", "gypsy", "abacus", "honcom", "valjus",
            "sachonor", "spirhum", "beasties", "key", "honesty", "compassn", "valor", "justice",
            "sacrific", "honor", "spirit", "humility", "truth", "love", "courage", "stoncrcl",
            "cuovvtfb", "rune1", "rune2", "rune3", "rune4", "rune5", "rune6", "rune7", "rune8",
            "gemtiles", "moongate", "items"};
        int i = int(symbol) - 1000;
        return i >= 0 && i < IMG_NAME_COUNT ? names[i] : "?";
    }

    using RulesTest::creature;
    using RulesTest::makeMap;
    using RulesTest::seed;
    using RulesTest::tile;

    // A save record of these members (a fighter alone by default), karma
    // 50 each, some food and gold, on foot, 1000 moves on.
    void fillSave(std::initializer_list<SaveGamePlayerRecord> people = {
                      RulesTest::character("Ayla", CLASS_FIGHTER, 100, 100)})
    {
        save = SaveGame();
        RulesTest::fillSave(people);
        save.moves = 1000;
    }

    // A game over the save record whose party stands at `at` on map; its
    // turns are counted by completer.
    void startGame(Map* map, const Coords& at, LocationContext kind = CTX_WORLD)
    {
        delete c;
        c = new Context();
        c->saveGame = &save;
        qel.saveGame = &save;
        c->location = new Location(at, map, 0, kind, &completer, nullptr);
        c->party = new Party(&save);
        c->stats = new StatsArea();
        c->windDirection = DIR_NORTH;
        Tile::contextOpacity = &c->opacity;
    }

    // Keys for the prompts of an action, read as a key script.
    void keys(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(input.add(text, &error)) << error;
    }

    // Frames of 2 ms: the loop then sleeps 1 ms a frame, so that the time
    // a sequence asks for shows in the clock to the millisecond.
    void fineFrames()
    {
        delete handler;
        handler = new EventHandler(250, 2);
        qel.eventHandler = handler;
    }

    static bool endsWith(const std::string& s, const std::string& end)
    {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }

    // Keeps the window open through ms of game time without keys: for
    // tests that rest many nights in a row.
    void quietFor(uint32_t ms) { keys("wait " + std::to_string(ms) + "\n"); }

    // Our main program among the played game's files, as the build writes
    // it; false: none at all.
    void mainProgram(bool present = true)
    {
        std::filesystem::create_directories(files / "vn");
        if (present)
            std::filesystem::copy_file(std::string(QEL_CONTENT_DIR) + "/vn/AVATAR.EXE",
                                       files / "vn/AVATAR.EXE",
                                       std::filesystem::copy_options::overwrite_existing);
        else
            std::filesystem::remove(files / "vn/AVATAR.EXE");
        vnfcleanup();
        sst_free(&qel.searchPaths);
        sst_init(&qel.searchPaths, 2, 64);
        sst_append(&qel.searchPaths, files.path().c_str(), -1);
        ASSERT_EQ(present ? 1 : 0, vnfsetup());
        filesSet = true;
    }
    TempDir files;
    bool filesSet = false;

    // The messages since the last call.
    std::string said()
    {
        std::string s = Fakes::messages;
        Fakes::messages.clear();
        return s;
    }
};

#endif

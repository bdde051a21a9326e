// The program: its command line (read in-process, and the built qel run for
// the help text, the refusals and whole runs from key scripts), start-up
// with the command-line overrides, the stage loop with the module reload,
// the module browser's entry, and the random generators.

#include "data/config.h"
#include "data/notify.h"
#include "data/settings.h"
#include "data/vnfile.h"
#include "display/event_allegro.h"
#include "display/tiledata.h"
#include "game/gamedata.h"
#include "shell/controller.h"
#include "shell/event.h"
#include "shell/hooks.h"
#include "shell/keyscript.h"
#include "shell/qel.h"
#include "shell/seams.h"

#include "tests/data/settings_fixture.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"
#include "tests/display/screen_module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- The command line, in-process ---------------------------------------------

struct Parsed {
    int result;
    Options opt;
};

Parsed parse(std::vector<std::string> args, std::vector<char*>* keep = nullptr)
{
    static std::vector<std::string> storage;
    storage = std::move(args);
    storage.insert(storage.begin(), "qel");
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& s : storage)
        argv.push_back(s.data());
    if (keep)
        *keep = argv;
    Parsed p;
    testing::internal::CaptureStdout();
    p.result = parseOptions(&p.opt, int(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    return p;
}

TEST(Options, ValuesAndFlagsAsTheCommandLineGivesThem)
{
    const uint16_t F = Options::FULLSCREEN, I = Options::SKIP_INTRO, Q = Options::QUIET,
                   V = Options::VERBOSE, FILTER = Options::FILTER;
    struct Case {
        std::vector<std::string> args;
        int result;
        uint16_t value, given;
        int32_t scale;
        uint8_t filter;
    };
    const std::vector<Case> cases = {
        {{}, 1, 0, 0, 0, 0},
        {{"-f", "-i", "-q", "-v"}, 1, F | I | Q | V, F | I | Q | V, 0, 0},
        {{"--fullscreen", "--skip-intro", "--quiet", "--verbose"}, 1, F | I | Q | V,
         F | I | Q | V, 0, 0},
        {{"-f", "-f"}, 1, F, F, 0, 0},
        // Filter names are found without regard to case; another name is
        // "point" without a word.
        {{"--filter", "xbrz"}, 1, 0, FILTER, 0, 3},
        {{"--filter", "XBRZ"}, 1, 0, FILTER, 0, 3},
        {{"--filter", "hqx"}, 1, 0, FILTER, 0, 1},
        {{"--filter", "xBR-lv2"}, 1, 0, FILTER, 0, 2},
        {{"--filter", "sharp"}, 1, 0, FILTER, 0, 0},
        {{"--filter", "hqx", "--filter", "point"}, 1, 0, FILTER, 0, 0},
        // The scale's base comes from its prefix.
        {{"-s", "3"}, 1, 0, 0, 3, 0},
        {{"--scale", "0x3"}, 1, 0, 0, 3, 0},
        {{"-s", "04"}, 1, 0, 0, 4, 0},
        {{"-s", "0"}, 1, 0, 0, 0, 0},
        {{"-s", "abc"}, 1, 0, 0, 0, 0},
        {{"-s", "2x"}, 1, 0, 0, 2, 0},
        {{"-s", "2", "-s", "4"}, 1, 0, 0, 4, 0},
        // Out of the window's range 1 to 5: its nearest end (a huge window
        // or a negative one helps nobody).
        {{"-s", "6"}, 1, 0, 0, 5, 0},
        {{"-s", "010"}, 1, 0, 0, 5, 0},
        {{"-s", "0xFFFFFFFF"}, 1, 0, 0, 5, 0},
        {{"-s", "-1"}, 1, 0, 0, 5, 0},
        {{"-s", "99999999999999999999"}, 1, 0, 0, 5, 0},
        // A value option takes the next argument, whatever it is.
        {{"-s", "--help"}, 1, 0, 0, 0, 0},
        // Help stops at once, later arguments unseen.
        {{"-h"}, 0, 0, 0, 0, 0},
        {{"-q", "--help", "--no-such-option"}, 0, Q, Q, 0, 0},
        {{"-s", "abc", "--help"}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        SCOPED_TRACE(what);
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.opt.value, c.value);
        EXPECT_EQ(p.opt.given, c.given);
        EXPECT_EQ(p.opt.scale, c.scale);
        EXPECT_EQ(p.opt.filter, c.filter);
    }
}

TEST(Options, NamesPointIntoTheArgumentsAndTheLastOneCounts)
{
    std::vector<char*> argv;
    Parsed p = parse({"-m", "First", "--module", "Second.mod", "-p", "alice"}, &argv);
    EXPECT_EQ(p.opt.module, argv[4]);
    EXPECT_STREQ(p.opt.module, "Second.mod");
    EXPECT_EQ(p.opt.profile, argv[6]);
    Parsed none = parse({"-q"});
    EXPECT_EQ(none.opt.module, nullptr);
    EXPECT_EQ(none.opt.profile, nullptr);
}

// ---- The built program ------------------------------------------------------------

class Program : public ::testing::Test {
protected:
    TempDir dir;

    // Runs qel in dir, without a display server, with the user folders
    // inside dir; a run that would block is cut off.
    ToolOutcome run(const std::vector<std::string>& args, const std::string& env = "")
    {
        std::string prefix = "cd " + shellQuote(dir.path()) +
                             " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + shellQuote(dir.path()) +
                             " APPDATA=" + shellQuote(dir / "appdata") + " LOCALAPPDATA=" +
                             shellQuote(dir / "local") + " " + env + " timeout 60 ";
        return runTool(QEL_PATH, args, dir, prefix);
    }

    // A run over a key script without a window, on the virtual clock.
    ToolOutcome runKeys(const std::string& keys, const std::vector<std::string>& args = {})
    {
        writeFile(dir / "AVATAR.EXE", std::string("our stand-in for the game's program"));
        writeFile(dir / "run.keys", keys);
        return run(args, "LOCALAPPDATA=" + shellQuote(QEL_CONTENT_ROOT) +
                             " QEL_VIDEO=null QEL_CLOCK=virtual QEL_SEED=7 QEL_KEYS=" +
                             shellQuote(dir / "run.keys"));
    }
};

TEST_F(Program, HelpText)
{
    for (const char* option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        ToolOutcome r = run({option});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::istringstream lines(r.out);
        std::string line;
        std::vector<std::string> got;
        while (std::getline(lines, line))
            got.push_back(line);
        ASSERT_EQ(got.size(), 16u) << r.out;
        // The build date, as "Oct 26 2023" (a day below 10 in a blank-padded
        // field).
        EXPECT_TRUE(std::regex_match(got[1], std::regex(R"(v1\.4 \([A-Z][a-z]{2} [ 123]\d \d{4}\))")))
            << got[1];
        got[1] = "v1.4 (date)";
        const std::vector<std::string> expect = {
            "qel: Varnel IV Recreated",
            "v1.4 (date)",
            "",
            "Options:",
            "      --filter <string>   Specify display filtering mode.",
            "                          (point, HQX, xBR-lv2, xBRZ)",
            "  -f, --fullscreen        Run in fullscreen mode.",
            "  -h, --help              Print this message and quit.",
            "  -i, --skip-intro        Skip the intro. and load the last saved game.",
            "  -m, --module <file>     Specify game module (default is Varnel-IV).",
            "  -p, --profile <string>  Use another set of settings and save files.",
            "  -q, --quiet             Disable audio.",
            "  -s, --scale <int>       Specify display scaling factor (1-5).",
            "  -v, --verbose           Enable verbose console output.",
            "",
            "Homepage: https://qel.example.org/",
        };
        EXPECT_EQ(got, expect);
        // Every description begins at the 27th character.
        for (size_t i = 4; i < 14; ++i)
            EXPECT_EQ(got[i].find_first_not_of(' ', got[i].find("  ", 6)), 26u) << got[i];
    }
}

TEST_F(Program, RefusedArguments)
{
    const std::string usage = "\n\nUse --help for a list of supported arguments.";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-x"}, "Unrecognized argument: -x" + usage},
        {{"-x", "--help"}, "Unrecognized argument: -x" + usage},
        {{"-S", "3"}, "Unrecognized argument: -S" + usage},
        {{"-s3"}, "Unrecognized argument: -s3" + usage},
        {{"--Scale", "3"}, "Unrecognized argument: --Scale" + usage},
        {{"help"}, "Unrecognized argument: help" + usage},
        {{"-f", ""}, "Unrecognized argument: " + usage},
        {{"--filter"}, "--filter requires a value. See --help for more detail."},
        {{"-s"}, "-s requires a value. See --help for more detail."},
        {{"-q", "--scale"}, "--scale requires a value. See --help for more detail."},
        {{"-m"}, "-m requires a value. See --help for more detail."},
        {{"--module"}, "--module requires a value. See --help for more detail."},
        {{"-p"}, "-p requires a value. See --help for more detail."},
        {{"--profile"}, "--profile requires a value. See --help for more detail."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ToolOutcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "QEL Error: " + c.message + "\n");
    }
}

TEST_F(Program, MissingGameFiles)
{
    // "--help" is the module's name here: an option's value is taken as it is.
    ToolOutcome r = run({"-m", "--help"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "QEL Error: qel requires the PC version of Varnel IV to be present.\n"
              "\n"
              "It may either be a zip file or subdirectory named \"varnel4\" in the same\n"
              "directory as the qel executable.\n"
              "\n"
              "For more information visit https://qel.example.org/answers\n");
}

TEST_F(Program, RunsAKeyScriptToItsEndWithoutAWindow)
{
    // A minute of game time and a paused stretch pass on the virtual clock;
    // every key reaches the loop (the verbose key trace shows it).
    ToolOutcome r = runKeys("wait 60000\nPause\nwait 5000\nx\nPause\nAlt-v\n", {"--verbose"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* trace : {"unicode = 0, sym = 93, mod = 0; translated = 328",
                              "unicode = 120, sym = 24, mod = 0; translated = 120",
                              "unicode = 118, sym = 22, mod = 4; translated = 246"})
        EXPECT_NE(r.out.find(std::string("key event: ") + trace), std::string::npos) << r.out;

    ToolOutcome quit = runKeys("a\nAlt-x\nwait 100\nb\n", {"-v"});
    EXPECT_EQ(quit.status, 0) << quit.err;
    EXPECT_NE(quit.out.find("translated = 248"), std::string::npos);
    EXPECT_EQ(quit.out.find("translated = 98"), std::string::npos);     // after the quit
}

TEST_F(Program, RefusesABadKeyScriptBeforeStarting)
{
    ToolOutcome r = runKeys("a\nwait soon\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("key script line 2: wait needs milliseconds: \"wait soon\""),
              std::string::npos) << r.err;
}

// ---- The screen of the built program ------------------------------------------------

// A run of qel on our content without a window, with the screen's test
// seams: the transcript of the text shown and the screenshots.
TEST_F(Program, TranscriptAndScreenshotsOfAHeadlessRun)
{
    writeFile(dir / "AVATAR.EXE", std::string("our stand-in for the game's program"));
    writeFile(dir / "run.keys", std::string("wait 500\nshot\nwait 500\nshot\n"));
    const std::string transcript = dir / "t.txt", shot = dir / "shot.png";
    writeFile(transcript, std::string("earlier run\n"));
    ToolOutcome r = run({}, "LOCALAPPDATA=" + shellQuote(QEL_CONTENT_ROOT) +
                    " QEL_VIDEO=null QEL_CLOCK=virtual QEL_KEYS=" + shellQuote(dir / "run.keys") +
                    " QEL_TRANSCRIPT=" + shellQuote(transcript) + " QEL_SCREENSHOT=" +
                    shellQuote(shot));
    EXPECT_EQ(r.status, 0) << r.err;
    // The loading screen's caption, appended.
    const Bytes text = readFile(transcript);
    EXPECT_EQ("earlier run\n               Loading...\n", std::string(text.begin(), text.end()));
    // The screen at each shot line and at the end: the intro's title has
    // begun on a black screen where the progress bar was, and writes its
    // first piece only after a second.
    for (const std::string& path : {dir / "shot-1.png", dir / "shot-2.png", shot}) {
        SCOPED_TRACE(path);
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(testPngRead(path, &w, &h, &rgba));
        ASSERT_EQ(320, w);
        ASSERT_EQ(200, h);
        auto at = [&](int x, int y) {
            const uint8_t* p = &rgba[size_t(y * w + x) * 4];
            return std::vector<int>{p[0], p[1], p[2], p[3]};
        };
        // Opaque, as the window shows it.
        for (const auto& p : {std::pair<int, int>{60, 100}, {61, 101}, {159, 108}, {160, 101},
                              {10, 10}})
            EXPECT_EQ((std::vector<int>{0, 0, 0, 255}), at(p.first, p.second));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "shot-3.png"));
}

// A module of our own that lacks what the screen needs: the start-up
// ends with the fatal message and exit code 1.
class DeficientProgram : public ::testing::Test, public ScreenModule {
protected:
    ToolOutcome runModule()
    {
        buildModule();
        writeFile(dir / "run.keys", std::string("wait 100\n"));
        std::string prefix = "cd " + shellQuote(dir.path()) +
                             " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + shellQuote(dir.path()) +
                             " APPDATA=" + shellQuote(dir / "appdata") + " LOCALAPPDATA=" +
                             shellQuote(QEL_CONTENT_ROOT) +
                             " QEL_VIDEO=null QEL_CLOCK=virtual QEL_KEYS=run.keys timeout 60 ";
        return runTool(QEL_PATH, {"-q", "-m", "Test"}, dir, prefix);
    }
};

TEST_F(DeficientProgram, AModuleThatCanStartStarts)
{
    // The intro, which the program starts at, needs its title picture too.
    conf.imagesets = "[ charset \"IMch\" -1,-1,0 1,0,0 none\n"
                     "  tiles \"IMtl\" -1,-1,0 1,1,0 [ tile_grass 0,0,16,16 ]\n"
                     "  title \"IMtt\" -1,-1,0 1,0,0 none ]";
    std::vector<RGBA> title(320 * 200, RGBA{0, 0, 90, 255});
    chunk("IMtt", testPngEncode(320, 200, PNG_FORMAT_RGBA, title.data()));
    ToolOutcome r = runModule();
    EXPECT_EQ(0, r.status) << r.err;
}

TEST_F(DeficientProgram, NoCharset)
{
    conf.imagesets = "[ tiles \"IMtl\" -1,-1,0 1,1,0 [ tile_grass 0,0,16,16 ] ]";
    ToolOutcome r = runModule();
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("QEL Error: Unable to load image \"charset\"\n", r.err);
}

TEST_F(DeficientProgram, NoTileAnimations)
{
    conf.tileanims = "none";
    ToolOutcome r = runModule();
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("QEL Error: Unable to find tile animations\n", r.err);
}

TEST_F(DeficientProgram, NoFont)
{
    // A renderer package without the symbols font, found before the
    // build's own.
    std::ifstream in(QEL_RENDER_LST);
    std::string line, lst;
    while (std::getline(in, line))
        if (line.find("cfont-symbols.txf") == std::string::npos)
            lst += line + "\n";
    writeFile(dir / "render.lst", lst);
    ToolOutcome packed = runTool(QELTOOL_PATH, {"pack", dir / "render.pak", dir / "render.lst"}, dir);
    ASSERT_EQ(0, packed.status) << packed.err;
    ToolOutcome r = runModule();
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("QEL Error: Unable to load font \"cfont-symbols.txf\"\n", r.err);
}

// ---- Start-up and the stage loop, in-process -------------------------------------------

// A stage controller that acts on the keys a test sends it.
class StageController : public Controller {
public:
    static std::vector<std::string>* log;
    std::string name;

    explicit StageController(std::string n) : name(std::move(n))
    {
        char title[64];
        log->push_back("new " + name + " of " + qel.config->gameTitle(title, sizeof title));
    }
    ~StageController() override { log->push_back("delete " + name); }
    bool keyPressed(int key) override
    {
        log->push_back(name + " " + std::string(1, char(key)));
        switch (key) {
        case 'i': qel.stage = QEL_STAGE_INTRO; qel.eventHandler->setControllerDone(); break;
        case 'g': qel.stage = QEL_STAGE_GAME; qel.eventHandler->setControllerDone(); break;
        case 'r': qel.reloadGame = 1; qel.eventHandler->quitGame(); break;
        case 'x': qel.eventHandler->setControllerDone(); break;
        default: return EventHandler::defaultKeyHandler(key);
        }
        return true;
    }
};

std::vector<std::string>* StageController::log = nullptr;

class Startup : public ::testing::Test {
protected:
    TempDir dir;
    std::vector<std::string> log;
    ScriptedInput keys;

    void SetUp() override
    {
        StageController::log = &log;
        tiledata_installConfigBuilders();
        gamedata_installConfigBuilders();
        writeFile(dir / "AVATAR.EXE", std::string("stand-in"));
        std::filesystem::create_directories(dir / "appdata/qel");
        shellHooks.stages.newIntro = [] { return (Controller*) new StageController("intro"); };
        shellHooks.stages.newGame = [] { return (Controller*) new StageController("game"); };
        shellHooks.stages.newGameBrowser = [] {
            return (Controller*) new StageController("browser");
        };
        shellHooks.sound.init = [] { StageController::log->push_back("sound on"); };
        shellHooks.sound.free = [] { StageController::log->push_back("sound off"); };
    }

    void TearDown() override
    {
        shellHooks = ShellHooks();
        StageController::log = nullptr;
    }

    // Starts as qel would with the arguments, runs the keys through the
    // stage loop and shuts down; the settings are looked at in between.
    void runProgram(std::vector<std::string> args, const std::string& script,
                    const std::function<void()>& afterStart = nullptr)
    {
        ScopedCwd cwd(dir.path());
        ScopedEnv appdata("APPDATA", (dir / "appdata").c_str());
        ScopedEnv local("LOCALAPPDATA", QEL_CONTENT_ROOT);
        ScopedEnv video("QEL_VIDEO", "null");
        ScopedEnv clock("QEL_CLOCK", "virtual");
        ScopedEnv seed("QEL_SEED", "7");
        ScopedEnv keysEnv("QEL_KEYS", nullptr);
        Parsed p = parse(std::move(args));
        ASSERT_EQ(p.result, 1);
        qel = QELGameServices();
        seams_init();
        std::string error;
        ASSERT_TRUE(keys.addScript(script, &error)) << error;
        eventDevices.input = &keys;
        testing::internal::CaptureStderr();
        servicesInit(&qel, &p.opt);
        if (afterStart)
            afterStart();
        qel_runStages();
        servicesFreeGame();
        testing::internal::GetCapturedStderr();
        delete qel.settings;
        notify_free(qel.notifyBus);
        delete qel.notifyBus;
        vnfcleanup();
        servicesFreeSearchPaths();
        seams_free();
        qel = QELGameServices();
    }
};

TEST_F(Startup, OverridesReplaceTheSettingsRead)
{
    writeFile(dir / "appdata/qel/qel.cfg", std::string("scale=4\nfilter=point\nfullscreen=1\n"));
    struct Case {
        std::vector<std::string> args;
        int32_t scale;
        uint8_t filter;
        bool fullscreen;
    };
    const std::vector<Case> cases = {
        {{}, 4, 0, true},
        {{"-s", "0"}, 4, 0, true},              // 0: the setting stays
        {{"-s", "0x3", "--filter", "XBRZ"}, 3, 3, true},
        {{"--filter", "nonesuch"}, 4, 0, true},
        {{"-f", "-s", "2"}, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        Settings seen;
        runProgram(c.args, "", [&] { seen.setData(*qel.settings); });
        EXPECT_EQ(seen.scale, c.scale);
        EXPECT_EQ(seen.filter, c.filter);
        EXPECT_EQ(seen.fullscreen, c.fullscreen);
    }
}

TEST_F(Startup, StagesReuseTheirControllersUntilTheModuleReloads)
{
    // A module of another name, chosen on the command line for the start
    // only: the reload loads the settings' game.
    std::filesystem::copy_file(std::string(QEL_CONTENT_ROOT) + "/qel/Varnel-IV.mod",
                               dir / "Other-Game.mod");
    int timerInterval = 0;
    runProgram({"-q", "-i", "-m", "Other-Game"},
               "i\nwait 100\ng\nwait 100\nEscape\nwait 100\nx\nwait 100\nEscape\nwait 100\nx\n"
               "wait 100\nr\nwait 100\nq\nwait 100\nAlt-x\n",
               [&] {
                   EXPECT_EQ(qel.stage, QEL_STAGE_GAME);
                   // QEL_SEED seeds the effects generator.
                   Well512State fx;
                   well512_init(&fx, 7);
                   EXPECT_EQ(qel.randomFx.state[15], fx.state[15]);
                   // QEL_SEED seeds the game-rules generator too.
                   Well512State rules;
                   well512_init(&rules, 7);
                   EXPECT_EQ(qel_random(1), 0);
                   for (int n : {2, 1000, 7})
                       EXPECT_EQ(qel_random(n), int(well512_genU32(&rules) % uint32_t(n)));
                   timerInterval = qel.eventHandler->timerInterval;
                   EXPECT_EQ(qel.eventHandler->frameDuration, 1000 / 24);
               });
    EXPECT_EQ(timerInterval, 1000 / 4);
    const std::vector<std::string> expect = {
        // --quiet: no sound at start; the skip-intro option starts the game.
        "new game of Other Game", "game i",
        "new intro of Other Game", "intro g",
        "game \x1b", "new browser of Other Game", "browser x",
        "game \x1b", "browser x",      // the browser made once
        "game r",
        // The reload: controllers, sound and screen go; the sound starts
        // whatever --quiet said; the intro starts afresh.
        "delete game", "delete intro", "delete browser", "sound off",
        "sound on", "new intro of Varnel IV", "intro q",
        "delete intro", "sound off",
    };
    EXPECT_EQ(log, expect);
}

TEST(RandomGenerators, BelowTwoGiveZeroAndDrawNothing)
{
    well512_init(&qel.randomFx, 99);
    Well512State before = qel.randomFx;
    for (int n : {1, 0, -1, -1000})
        EXPECT_EQ(qel_randomFx(n), 0);
    EXPECT_EQ(qel.randomFx.index, before.index);
    Well512State model = before;
    for (int n : {2, 6, 100, 1 << 30}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(qel_randomFx(n), int(well512_genU32(&model) % uint32_t(n)));
    }
}

} // namespace

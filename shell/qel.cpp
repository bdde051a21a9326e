// The program's entry: the command line, building and freeing the services,
// the stage loop with the module reload, the module browser's entry and the
// resource groups.
#include "shell/qel.h"

#include "data/config.h"
#include "data/notify.h"
#include "data/savegame.h"
#include "data/settings.h"
#include "data/vnfile.h"
#include "display/event_allegro.h"
#include "display/tile.h"
#include "data/screen_names.h"
#include "platform/error.h"
#include "shell/controller.h"
#include "shell/event.h"
#include "shell/hooks.h"
#include "shell/seams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Where the help text and the missing-files message send the player.
static const char* const QEL_HOMEPAGE = "https://qel.example.org/";
static const char* const QEL_ANSWERS = "https://qel.example.org/answers";

// The window's scale range; a scale from the command line outside it is
// taken as its nearest end.
static const uint32_t SCALE_MAX = 5;

// ---- The command line --------------------------------------------------------

void qel_printHelp(FILE* out)
{
    std::fprintf(out, "qel: Varnel IV Recreated\nv%s (%s)\n\n", QEL_VERSION, __DATE__);
    std::fprintf(out,
        "Options:\n"
        "      --filter <string>   Specify display filtering mode.\n"
        "                          (point, HQX, xBR-lv2, xBRZ)\n"
        "  -f, --fullscreen        Run in fullscreen mode.\n"
        "  -h, --help              Print this message and quit.\n"
        "  -i, --skip-intro        Skip the intro. and load the last saved game.\n"
        "  -m, --module <file>     Specify game module (default is Varnel-IV).\n"
        "  -p, --profile <string>  Use another set of settings and save files.\n"
        "  -q, --quiet             Disable audio.\n"
        "  -s, --scale <int>       Specify display scaling factor (1-5).\n"
        "  -v, --verbose           Enable verbose console output.\n"
        "\n"
        "Homepage: %s\n", QEL_HOMEPAGE);
}

static uint8_t filterIndex(const char* name)
{
    const char* const* names = screenGetFilterNames();
    for (int i = 0; names[i]; ++i)
        if (strcasecmp(names[i], name) == 0)
            return uint8_t(i);
    return 0;
}

// The number with its base taken from its prefix, as an unsigned number;
// 0 when there are no digits.
static int32_t scaleValue(const char* text)
{
    unsigned long long v = std::strtoull(text, nullptr, 0);
    return v == 0 ? 0 : int32_t(std::min<unsigned long long>(v, SCALE_MAX));
}

int parseOptions(Options* opt, int argc, char** argv)
{
    static const struct { const char* shortName; const char* longName; uint16_t bit; } flags[] = {
        {"-i", "--skip-intro", Options::SKIP_INTRO},
        {"-v", "--verbose", Options::VERBOSE},
        {"-f", "--fullscreen", Options::FULLSCREEN},
        {"-q", "--quiet", Options::QUIET},
    };
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto is = [arg](const char* a, const char* b) {
            return std::strcmp(arg, a) == 0 || (b && std::strcmp(arg, b) == 0);
        };
        bool takesValue = is("--filter", nullptr) || is("-s", "--scale") ||
                          is("-m", "--module") || is("-p", "--profile");
        if (takesValue) {
            if (i + 1 >= argc)
                errorFatal("%s requires a value. See --help for more detail.", arg);
            const char* value = argv[++i];
            if (is("--filter", nullptr)) {
                opt->filter = filterIndex(value);
                opt->given |= Options::FILTER;
            } else if (is("-s", "--scale")) {
                opt->scale = scaleValue(value);
            } else if (is("-m", "--module")) {
                opt->module = value;
            } else {
                opt->profile = value;
            }
            continue;
        }
        bool known = false;
        for (const auto& f : flags) {
            if (is(f.shortName, f.longName)) {
                opt->value |= f.bit;
                opt->given |= f.bit;
                known = true;
                break;
            }
        }
        if (known)
            continue;
        if (is("-h", "--help")) {
            qel_printHelp(stdout);
            return 0;
        }
        errorFatal("Unrecognized argument: %s\n\nUse --help for a list of supported arguments.",
                   arg);
    }
    return 1;
}

// ---- Loading and unloading a module --------------------------------------------

// The timer interval of the settings' game cycles a second.  A rate the
// settings file can hold but the timer cannot (0 or less gives no interval,
// more than 1000 a zero one, which later divides) is taken as the nearest
// usable one.
static int timerIntervalMs()
{
    return 1000 / std::clamp(qel.settings->gameCyclesPerSecond, 1, 1000);
}

static int frameDurationMs()
{
    return 1000 / std::max(qel.settings->framesPerSecond, 1);
}

// The configuration, the screen, the tile symbols, the sound (when asked
// for), a new event handler and fresh random seeds.
static void loadModule(const char* module, const char* soundtrack, bool withSound)
{
    qel.config = configInit(module, soundtrack);

    ShellScreenHooks& screen = shellHooks.screen;
    if (screen.init) {
        screen.init(4);
        seams_setWindowInput(event_windowInput());
    } else if (seams_nullVideo()) {
        shellMissing("the screen layer");
    } else {
        errorFatal("qel cannot open its window: the screen layer is not built yet.");
    }
    if (screen.initTileSymbols)
        screen.initTileSymbols();
    if (withSound) {
        if (shellHooks.sound.init)
            shellHooks.sound.init();
        else
            shellMissing("the sound interface");
    }

    qel.eventHandler = new EventHandler(timerIntervalMs(), frameDurationMs());
    // The tiles' random frame cycles run in the event loop's first pool.
    Tile::framePool = &qel.eventHandler->anim;

    uint32_t seed = seams_seed();
    zephel_randomSeed(qel.config->zephelThread(), seed);
    well512_init(&qel.randomFx, seed);
}

void servicesInit(QELGameServices* services, const Options* opt)
{
    services->verbose = (opt->value & Options::VERBOSE) != 0;
    servicesInitSearchPaths();
    if (!vnfsetup())
        errorFatal("qel requires the PC version of Varnel IV to be present.\n"
                   "\n"
                   "It may either be a zip file or subdirectory named \"varnel4\" in the same\n"
                   "directory as the qel executable.\n"
                   "\n"
                   "For more information visit %s", QEL_ANSWERS);
    services->notifyBus = new NotifyList;
    notify_init(services->notifyBus, 8);

    services->settings = new Settings;
    Settings& s = *services->settings;
    s.init(opt->profile);
    if (opt->given & Options::FULLSCREEN)
        s.fullscreen = (opt->value & Options::FULLSCREEN) != 0;
    if (opt->scale != 0)
        s.scale = opt->scale;
    if (opt->given & Options::FILTER)
        s.filter = opt->filter;

    loadModule(opt->module ? opt->module : s.game, s.soundtrack,
               !(opt->value & Options::QUIET));
    services->stage = (opt->value & Options::SKIP_INTRO) ? QEL_STAGE_GAME : QEL_STAGE_INTRO;
}

void servicesFreeGame()
{
    delete qel.gameController;
    delete qel.introController;
    delete qel.gameBrowser;
    delete qel.saveGame;
    delete qel.eventHandler;
    qel.eventHandler = nullptr;
    Tile::framePool = nullptr;
    qel.saveGame = nullptr;
    qel.gameBrowser = nullptr;
    qel.introController = nullptr;
    qel.gameController = nullptr;
    if (shellHooks.sound.free)
        shellHooks.sound.free();
    seams_setWindowInput(nullptr);
    if (shellHooks.screen.free)
        shellHooks.screen.free();
    configFree(qel.config);
}

// ---- Stages ------------------------------------------------------------------

// A stage's controller, or while that part of the program is not there a
// plain controller that takes no keys, so that the loop still runs (the
// global keys work and the program can be left).
static Controller* newStageController(uint16_t stage)
{
    ShellStageHooks& stages = shellHooks.stages;
    Controller* (*make)() = stage == QEL_STAGE_INTRO ? stages.newIntro : stages.newGame;
    if (make)
        return make();
    shellMissing(stage == QEL_STAGE_INTRO ? "the intro" : "the game");
    return new Controller();
}

void qel_runStages()
{
    for (;;) {
        if (qel.stage == QEL_STAGE_LEAVE) {
            if (!qel.reloadGame)
                return;
            qel.reloadGame = 0;
            servicesFreeGame();
            // The module option counts only at start; the sound starts
            // whether or not it was asked to be quiet.
            loadModule(qel.settings->game, qel.settings->soundtrack, true);
            qel.stage = QEL_STAGE_INTRO;
        }
        Controller*& slot = qel.stage == QEL_STAGE_INTRO ? qel.introController
                                                         : qel.gameController;
        if (!slot)
            slot = newStageController(qel.stage == QEL_STAGE_INTRO ? QEL_STAGE_INTRO
                                                                   : QEL_STAGE_GAME);
        qel.eventHandler->runController(slot);
    }
}

void qel_selectGame()
{
    if (!qel.gameBrowser) {
        if (!shellHooks.stages.newGameBrowser) {
            shellMissing("the module browser");
            return;
        }
        qel.gameBrowser = shellHooks.stages.newGameBrowser();
    }
    qel.eventHandler->runController(qel.gameBrowser);
}

uint16_t qel_setResourceGroup(uint16_t group)
{
    uint16_t previous = qel.resGroup;
    qel.resGroup = group;
    return previous;
}

void qel_freeResourceGroup(uint16_t group)
{
    if (shellHooks.screen.freeImageGroup)
        shellHooks.screen.freeImageGroup(group);
    if (shellHooks.sound.freeGroup)
        shellHooks.sound.freeGroup(group);
}

// ---- The program ---------------------------------------------------------------

int qel_main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(&options, argc, argv))
        return 0;
    seams_init();

    qel = QELGameServices();
    servicesInit(&qel, &options);
    if (shellHooks.screen.showLoading)
        shellHooks.screen.showLoading(LoadingScreen());

    qel_runStages();
    seams_atExit();

    servicesFreeGame();
    delete qel.settings;
    qel.settings = nullptr;
    notify_free(qel.notifyBus);
    delete qel.notifyBus;
    qel.notifyBus = nullptr;
    vnfcleanup();
    servicesFreeSearchPaths();
    seams_free();
    return 0;
}

// What the front end's tests share: the program's services started
// in-process on our built content (the base module, the add-on, the
// soundtrack and our played-game files) without a window, on the virtual
// clock, with keys from a script; and runs of the built qel from an empty
// profile.
#ifndef TESTS_FRONTEND_FRONTEND_FIXTURE_H
#define TESTS_FRONTEND_FRONTEND_FIXTURE_H

#include "data/config.h"
#include "data/notify.h"
#include "data/settings.h"
#include "data/vnfile.h"
#include "display/tiledata.h"
#include "frontend/frontend.h"
#include "game/gamedata.h"
#include "game/worldhooks.h"
#include "shell/event.h"
#include "shell/hooks.h"
#include "shell/keyscript.h"
#include "shell/qel.h"
#include "shell/screenhooks.h"
#include "shell/seams.h"
#include "tests/data/settings_fixture.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The services of the program as servicesInit builds them, in a fresh
// working directory (the first search root) with the settings and save
// files in its appdata/qel, and the built content as the second root.
class FrontendServices {
public:
    TempDir dir;
    ScriptedInput keys;

    void startServices(std::vector<std::string> args = {"-q"})
    {
        cwd_.reset(new ScopedCwd(dir.path()));
        env_.emplace_back(new ScopedEnv("APPDATA", (dir / "appdata").c_str()));
        env_.emplace_back(new ScopedEnv("LOCALAPPDATA", QEL_CONTENT_ROOT));
        env_.emplace_back(new ScopedEnv("QEL_VIDEO", "null"));
        env_.emplace_back(new ScopedEnv("QEL_CLOCK", "virtual"));
        env_.emplace_back(new ScopedEnv("QEL_SEED", "7"));
        env_.emplace_back(new ScopedEnv("QEL_KEYS", nullptr));
        tiledata_installConfigBuilders();
        gamedata_installConfigBuilders();
        worldhooks_installRules();
        screenhooks_install();
        frontend_install();
        args.insert(args.begin(), "qel");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        Options options;
        ASSERT_EQ(1, parseOptions(&options, int(argv.size()), argv.data()));
        qel = QELGameServices();
        seams_init();
        eventDevices.input = &keys;
        servicesInit(&qel, &options);
        started_ = true;
    }

    void stopServices()
    {
        if (!started_)
            return;
        started_ = false;
        servicesFreeGame();
        delete qel.settings;
        notify_free(qel.notifyBus);
        delete qel.notifyBus;
        vnfcleanup();
        servicesFreeSearchPaths();
        seams_free();
        qel = QELGameServices();
        shellHooks = ShellHooks();
        env_.clear();
        cwd_.reset();
    }

    // Keys for the event loop; a refused script fails the test.
    void type(const std::string& script)
    {
        std::string error;
        ASSERT_TRUE(keys.addScript(script, &error)) << error;
    }

    std::string userFile(const std::string& name) const { return dir / ("appdata/qel/" + name); }

private:
    bool started_ = false;
    std::unique_ptr<ScopedCwd> cwd_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// Runs of the built program from an empty profile, headless, on the
// virtual clock, with keys from a script.
class ProgramRun {
public:
    TempDir dir;

    ToolOutcome run(const std::string& keys, const std::vector<std::string>& args = {"-q"},
                    const std::string& env = "")
    {
        writeFile(dir / "run.keys", keys);
        std::string prefix = "cd " + shellQuote(dir.path()) +
                             " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + shellQuote(dir.path()) +
                             " APPDATA=" + shellQuote(dir / "appdata") + " LOCALAPPDATA=" +
                             shellQuote(QEL_CONTENT_ROOT) +
                             " QEL_VIDEO=null QEL_CLOCK=virtual QEL_SEED=7 QEL_KEYS=run.keys"
                             " QEL_TRANSCRIPT=transcript.txt QEL_SCREENSHOT=shot.png " +
                             env + " timeout 120 ";
        return runTool(QEL_PATH, args, dir, prefix);
    }

    std::string transcript() const
    {
        Bytes t = readFile(dir / "transcript.txt");
        return std::string(t.begin(), t.end());
    }
    std::string userFile(const std::string& name) const { return dir / ("appdata/qel/" + name); }
};

// The keys of the story and the questions: one for each story page
// (waiting out the gate's rising and sinking on pages 3 and 5), then for
// each round a key once the gypsy has laid her cards (two seconds) and the
// answer; then one key for each closing line.
inline std::string frontend_creationKeys(const std::string& answers)
{
    std::string k;
    for (int page = 0; page < 24; ++page)
        k += page == 2 || page == 4 ? "x\nwait 6000\n" : page == 23 ? "x\nwait 3000\n"
                                                                    : "x\nwait 1500\n";
    for (char a : answers)
        k += "x\nwait 1000\n" + std::string(1, a) + "\nwait 3000\n";
    return k + "x\nwait 1000\nx\nwait 1000\n";
}

// Keys that bring a fresh intro to its main menu: the titles skipped, each
// piece then done in one tick, and a key on the map.
inline const char* frontend_toMainMenu()
{
    return "Space\nwait 3000\nSpace\nwait 500\n";
}

#endif

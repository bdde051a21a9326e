// Runs the built program without a person at it, from a save-file fixture:
// no window (QEL_VIDEO=null), the virtual clock, a fixed seed, silent
// sound, the keys of a key script, and the text shown written to a
// transcript.  The program finds our built modules and played-game files
// through the content folder as its local application-data folder, and
// keeps its settings and save files in the profile folder "test" of a
// fresh directory, where the fixture's files are put first.
//
// A test program that uses it defines QEL_PATH (the qel binary),
// QEL_CONTENT_ROOT (the build's content folder) and QEL_SAVES_DIR (the
// fixtures of mkvndata party).
#ifndef TESTS_RUN_QEL_H
#define TESTS_RUN_QEL_H

#include "data/savegame.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class QelRun {
public:
    // A run over the named fixture ("new", "ship", "dungeon", "codex").
    explicit QelRun(const std::string& fixture, uint32_t seed = 7) : seed_(seed)
    {
        std::filesystem::create_directories(profile());
        for (const char* name : {"party.sav", "monsters.sav"})
            std::filesystem::copy_file(std::string(QEL_SAVES_DIR) + "/" + fixture + "/" + name,
                                       profile() + name);
    }

    // Runs qel --skip-intro over the key lines (each a key-script line);
    // the exit status.  The transcript and the save files are read after.
    int run(const std::vector<std::string>& keys, const std::vector<std::string>& args = {})
    {
        std::string script;
        for (const std::string& k : keys)
            script += k + "\n";
        writeFile(dir_ / "run.keys", script);
        std::remove((dir_ / "transcript.txt").c_str());
        std::vector<std::string> all = {"-p", "test", "-i"};
        all.insert(all.end(), args.begin(), args.end());
        const std::string prefix =
            "cd " + shellQuote(dir_.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" +
            shellQuote(dir_.path()) + " APPDATA=" + shellQuote(dir_ / "appdata") +
            " LOCALAPPDATA=" + shellQuote(QEL_CONTENT_ROOT) +
            " QEL_VIDEO=null QEL_CLOCK=virtual QEL_AUDIO=silent QEL_SEED=" +
            std::to_string(seed_) + " QEL_KEYS=" + shellQuote(dir_ / "run.keys") +
            " QEL_TRANSCRIPT=" + shellQuote(dir_ / "transcript.txt") + " timeout 120 ";
        outcome_ = runTool(QEL_PATH, all, dir_, prefix);
        return outcome_.status;
    }

    const ToolOutcome& outcome() const { return outcome_; }

    // The transcript's lines.
    std::vector<std::string> transcript() const
    {
        std::ifstream in(dir_ / "transcript.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    // The lines of the message area only (the text at cell column 24 on),
    // without the blank the prompt glyph leaves.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const std::string& l : transcript()) {
            size_t start = l.find_first_not_of(' ');
            // The message area's lines start at its first column or one
            // after the prompt; the statistics area and the map frame's
            // lines are indented further.
            if (start == std::string::npos || start > 1)
                continue;
            out.push_back(l.substr(start));
        }
        return out;
    }

    // The message area as one text, word wrap undone.
    std::string said() const
    {
        std::string all;
        for (const std::string& l : messages())
            all += (all.empty() ? "" : " ") + l;
        return all;
    }

    // The saved party as the program left it.
    SaveGame savedParty() const
    {
        SaveGame g;
        FILE* f = std::fopen((profile() + "party.sav").c_str(), "rb");
        EXPECT_TRUE(f);
        if (f) {
            EXPECT_TRUE(g.read(f));
            std::fclose(f);
        }
        return g;
    }

    std::string profile() const { return dir_ / "profiles/test/"; }

private:
    TempDir dir_;
    uint32_t seed_;
    ToolOutcome outcome_{};
};

#endif

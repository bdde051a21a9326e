// Runs the built program as a player on a fresh machine would, without a
// person at it: from the build's content folder as the working directory
// (as tools/run starts it), with a home folder of its own in a temporary
// directory, so the settings and the save files start empty, unless a
// test puts save files there first.  No window (QEL_VIDEO=null), the
// virtual clock, a fixed seed, silent sound, keys from a key script, the
// text shown written to a transcript and the screens to PNG pictures.
//
// Also the text forms the golden files keep: the profile's files as a
// dump that can be written back as files, and a screen image as XPM.
//
// A test program that uses it defines QEL_PATH (the qel binary) and
// QEL_CONTENT_DIR (the build's content folder, a search root), and
// QEL_SAVES_DIR (the save-file fixtures) when the build writes them.
#ifndef TESTS_E2E_E2E_RUN_H
#define TESTS_E2E_E2E_RUN_H

#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"
#include "tests/display/test_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// ---- Golden files ---------------------------------------------------------------

// Whether the run should write its golden files instead of comparing.
inline bool e2eUpdateGolden()
{
    const char* v = std::getenv("QEL_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

inline std::string e2eReadText(const std::string& path)
{
    Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

// The files of a folder (no subfolders), by name.
using FileSet = std::map<std::string, Bytes>;

inline FileSet e2eReadFolder(const std::string& dir)
{
    FileSet files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

// A file set as text: for each file a line "file NAME SIZE", then its bytes
// as hex, sixteen a line after their offset; a file of printable text and
// line ends is shown as its lines after "| " instead, so a settings change
// reads as itself in review.
inline std::string e2eDumpFiles(const FileSet& files)
{
    std::ostringstream out;
    for (const auto& [name, bytes] : files) {
        bool text = !bytes.empty() && bytes.back() == '\n' &&
                    std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) {
                        return c == '\n' || (c >= 0x20 && c < 0x7f);
                    });
        out << "file " << name << " " << bytes.size() << (text ? " text" : "") << "\n";
        if (text) {
            std::istringstream lines(std::string(bytes.begin(), bytes.end()));
            for (std::string l; std::getline(lines, l);)
                out << "| " << l << "\n";
            continue;
        }
        char buf[24];
        for (size_t i = 0; i < bytes.size(); i += 16) {
            std::snprintf(buf, sizeof buf, "%04zx:", i);
            out << buf;
            for (size_t j = i; j < std::min(bytes.size(), i + 16); ++j) {
                std::snprintf(buf, sizeof buf, " %02x", bytes[j]);
                out << buf;
            }
            out << "\n";
        }
    }
    return out.str();
}

// The file set of a dump; false on a line it does not know.
inline bool e2eUndumpFiles(const std::string& dump, FileSet* files)
{
    std::istringstream in(dump);
    std::string line, name;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "file") {
            words >> name;
            (*files)[name];
        } else if (!name.empty() && line.compare(0, 2, "| ") == 0) {
            Bytes& b = (*files)[name];
            b.insert(b.end(), line.begin() + 2, line.end());
            b.push_back('\n');
        } else if (!name.empty() && word.size() > 1 && word.back() == ':' &&
                   word.find_first_not_of("0123456789abcdef") == word.size() - 1) {
            for (unsigned v; words >> std::hex >> v;)
                (*files)[name].push_back(uint8_t(v));
        } else {
            return false;
        }
    }
    return true;
}

// An RGBA picture as an XPM image: a text file that image viewers and
// ImageMagick open, one character a pixel (two when there are more
// colours than printable characters; a screen has a few dozen at most).
inline std::string e2eXpm(int w, int h, const std::vector<uint8_t>& rgba)
{
    std::map<uint32_t, size_t> colours;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        colours.emplace(uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2], 0);
    std::string alphabet;
    for (char c = ' '; c < 0x7f; ++c)
        if (c != '"' && c != '\\')
            alphabet += c;
    const size_t per = colours.size() <= alphabet.size() ? 1 : 2;
    std::vector<std::string> codes;
    size_t n = 0;
    for (auto& [rgb, index] : colours) {
        index = n++;
        std::string code(1, alphabet[index % alphabet.size()]);
        if (per == 2)
            code += alphabet[index / alphabet.size()];
        codes.push_back(code);
    }
    std::ostringstream out;
    out << "/* XPM */\nstatic char *screen[] = {\n\"" << w << " " << h << " " << colours.size()
        << " " << per << "\",\n";
    char buf[16];
    for (const auto& [rgb, index] : colours) {
        std::snprintf(buf, sizeof buf, "#%06X", unsigned(rgb));
        out << "\"" << codes[index] << " c " << buf << "\",\n";
    }
    for (int y = 0; y < h; ++y) {
        out << "\"";
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[size_t(y * w + x) * 4];
            out << codes[colours[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]]];
        }
        out << (y + 1 < h ? "\",\n" : "\"\n");
    }
    out << "};\n";
    return out.str();
}

// Compares text with a golden file beside the test, or writes the file
// under QEL_UPDATE_GOLDEN=1; on a difference, the first line that differs.
inline void e2eExpectGolden(const std::string& path, const std::string& got)
{
    if (e2eUpdateGolden()) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, got);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path))
        << path << " is missing: run the test with QEL_UPDATE_GOLDEN=1 to write it";
    const std::string want = e2eReadText(path);
    if (want == got)
        return;
    std::istringstream a(want), b(got);
    std::string la, lb;
    int line = 1;
    while (true) {
        bool ha = bool(std::getline(a, la)), hb = bool(std::getline(b, lb));
        if (!ha && !hb)
            break;
        if (!ha || !hb || la != lb) {
            ADD_FAILURE() << path << " differs at line " << line << ":\n  golden: "
                          << (ha ? la : "(end)") << "\n  got:    " << (hb ? lb : "(end)")
                          << "\nrun the test with QEL_UPDATE_GOLDEN=1 to write it anew";
            return;
        }
        ++line;
    }
}

// The folder of mkvndata party's save-file fixtures, or null in a build
// that writes none.
inline const char* e2eSavesDir()
{
#ifdef QEL_SAVES_DIR
    return QEL_SAVES_DIR;
#else
    return nullptr;
#endif
}

// ---- The run ----------------------------------------------------------------

class QelPlayer {
public:
    QelPlayer() { std::filesystem::create_directories(profile()); }

    // The folder of the settings and the save files of a home folder's
    // user: ~/.config/qel/.
    std::string profile() const { return dir_ / "home/.config/qel/"; }

    void putFiles(const FileSet& files)
    {
        for (const auto& [name, bytes] : files)
            writeFile(profile() + name, bytes);
    }
    // Copies every file of a fixture folder into the profile.
    void putFixture(const std::string& folder) { putFiles(e2eReadFolder(folder)); }

    // Runs qel over a key script with a seed; extra goes before the
    // program on the command line (more variables, or a wrapper such as
    // prlimit).  The exit status; the transcript, the screenshot and the
    // profile are read after.
    int run(const std::string& keys, const std::vector<std::string>& args = {}, uint32_t seed = 7,
            const std::string& extra = "")
    {
        writeFile(dir_ / "run.keys", keys);
        std::remove((dir_ / "transcript.txt").c_str());
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path(), ec))
            if (entry.path().filename().string().rfind("shot", 0) == 0)
                std::filesystem::remove(entry.path(), ec);
        const std::string prefix =
            "cd " + shellQuote(QEL_CONTENT_DIR) +
            " && env -u DISPLAY -u WAYLAND_DISPLAY -u APPDATA -u LOCALAPPDATA -u XDG_CONFIG_HOME"
            " -u XDG_DATA_HOME HOME=" + shellQuote(dir_ / "home") +
            " QEL_VIDEO=null QEL_CLOCK=virtual QEL_AUDIO=silent QEL_SEED=" + std::to_string(seed) +
            " QEL_KEYS=" + shellQuote(dir_ / "run.keys") +
            " QEL_TRANSCRIPT=" + shellQuote(dir_ / "transcript.txt") +
            " QEL_SCREENSHOT=" + shellQuote(dir_ / "shot.png") + " " + extra + " timeout 600 ";
        outcome_ = runTool(QEL_PATH, args, dir_, prefix);
        return outcome_.status;
    }

    const ToolOutcome& outcome() const { return outcome_; }
    std::string transcript() const { return e2eReadText(dir_ / "transcript.txt"); }
    FileSet saves() const { return e2eReadFolder(profile()); }

    // The screen at the last "shot" line of the key script, else at exit
    // (where the game has already left the map view), as RGBA.
    std::string screenshotPath() const
    {
        std::string last = dir_ / "shot.png";
        for (int n = 1; std::filesystem::exists(dir_ / ("shot-" + std::to_string(n) + ".png")); ++n)
            last = dir_ / ("shot-" + std::to_string(n) + ".png");
        return last;
    }
    bool screenshot(int* w, int* h, std::vector<uint8_t>* rgba) const
    {
        return testPngRead(screenshotPath(), w, h, rgba);
    }

    // What the sanitizers or the run time reported on standard error, if
    // anything.
    std::string sanitizerReport() const
    {
        const std::string& err = outcome_.err;
        for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                 "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer"}) {
            size_t at = err.find(mark);
            if (at != std::string::npos)
                return err.substr(at > 200 ? at - 200 : 0, 2000);
        }
        return std::string();
    }

private:
    TempDir dir_;
    ToolOutcome outcome_{};
};

#endif

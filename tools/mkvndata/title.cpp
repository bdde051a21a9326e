// mkvndata title: the title program TITLE.EXE, a zero-filled file with our
// intro's data at the offsets the engine reads: the texts of the story,
// the virtue questions and the gypsy (content/vn/text), and from the
// intro's recipe (content/vn/title/intro.txt) the map of the realm, the
// figures and their script, the beasts' frames and the signature.  Tiles
// are written as the save ids of the module's configuration source.
//
// Everything the engine uses as a count or an index is checked here, so
// that the file we ship keeps inside the tables the engine reads it into.

#include "tools/mkvndata/maps.h"
#include "tools/mkvndata/mkvndata.h"
#include "tools/mkvoice/records.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: mkvndata title --conf CONF --legend LEGEND --text DIR RECIPE OUT\n"
    "Writes the title program OUT from the intro's RECIPE and the texts\n"
    "story.txt, questions.txt and gypsy.txt of DIR.  Map characters are those\n"
    "of LEGEND, tiles the save ids of the configuration source CONF.\n";

// Where the engine reads each table.
enum : size_t {
    // Figure k's base tile is the byte at BASE_TILES + k, for k from 0 to 14.
    BASE_TILES = 16584,
    TEXTS = 17444,
    BEAST_FRAMES = 29568,       // the left beast's 128, the right's 64 from 120 on
    // The last three tables stand without a gap: 29806 + 533 = 30339 and 30339 + 19 * 5 = 30434.
    // One byte too many in the signature would land in the map, so readRecipe bounds the lengths
    // before anything is copied.
    SIGNATURE = 29806,
    MAP = 30339,
    SCRIPT = 30434,
    FILE_SIZE = 30434 + 548
};
const size_t SIGNATURE_SIZE = 533, SCRIPT_SIZE = 548;
const int FIGURES = 15, MAP_W = 19, MAP_H = 5;
// The right beast's entries begin 8 before the left's end (128 - 8 = 120), so these 8 bytes belong
// to both beasts and together they take 184 bytes.
const int BEAST1 = 128, BEAST2 = 64, BEAST_SHARED = 8;
// The beasts' pictures have four frames each.
const int BEAST_FRAME_COUNT = 4;
// The story and the questions are shown in 40 x 6 cells.
const size_t TEXT_COLUMNS = 40, TEXT_ROWS = 6;

int refuse(const std::string& text)
{
    std::fprintf(stderr, "mkvndata title: %s\n", text.c_str());
    return 1;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream s(line);
    std::vector<std::string> out;
    for (std::string w; s >> w;)
        out.push_back(w);
    return out;
}

// Takes a word only if all of it is a decimal number within min to max; "12a" and the empty word
// fail. A number too large for long comes back from strtol as its limit and fails the range test.
// On failure *out keeps its old value.
bool number(const std::string& w, int min, int max, int* out)
{
    char* end = nullptr;
    long v = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || *end || v < min || v > max)
        return false;
    *out = int(v);
    return true;
}

// What the recipe says.
struct Intro {
    std::vector<std::string> map;       // MAP_H rows
    std::string base[FIGURES];
    std::vector<uint8_t> script;
    std::vector<int> beast1, beast2;    // the patterns
    std::vector<std::pair<int, int>> signature;
};

// The pixels of a line from a to b, a's included and b's left for the
// next line to start with.
void line(std::pair<int, int> a, std::pair<int, int> b, std::vector<std::pair<int, int>>* out)
{
    // Bresenham's line, with dy kept negative so that one error term serves both axes. From (0,0)
    // to (3,1), err starts at 3 - 1 = 2 and the pixels are (0,0), (1,0) and (2,1). Equal ends give
    // no pixel.
    int dx = std::abs(b.first - a.first), dy = -std::abs(b.second - a.second);
    int sx = a.first < b.first ? 1 : -1, sy = a.second < b.second ? 1 : -1;
    int err = dx + dy;
    for (std::pair<int, int> p = a; p != b;) {
        out->push_back(p);
        // Taken once for both tests: the first changes err, and a diagonal step needs both to
        // judge the same value.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.first += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.second += sy;
        }
    }
}

// Reads the recipe line by line into *intro, stopping at the first bad line, and then checks what
// only the whole recipe can show. *why must be empty on entry, because the closing checks take any
// text in it as a failure.
bool readRecipe(const std::string& path, Intro* intro, std::string* why)
{
    std::ifstream in(path);
    if (!in) {
        *why = path + ": cannot read it";
        return false;
    }
    std::string text;
    bool inMap = false, restarted = false;
    // Kept over all strokes, so a pixel where two strokes cross enters the signature once, at its
    // first place in the drawing order.
    std::set<std::pair<int, int>> plotted;
    for (int n = 1; std::getline(in, text); ++n) {
        const std::string at = path + ":" + std::to_string(n) + ": ";
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        // Map rows are taken whole, before words are split and comments dropped, so a space or '#'
        // can be a map character. "end" cannot be mistaken for a row, which has 19 characters.
        if (inMap) {
            if (text == "end") {
                inMap = false;
            } else if (text.size() != size_t(MAP_W) || intro->map.size() == size_t(MAP_H)) {
                *why = at + "the map is 5 rows of 19 characters";
                return false;
            } else {
                intro->map.push_back(text);
            }
            continue;
        }
        std::vector<std::string> w = words(text);
        if (w.empty() || w[0][0] == '#')
            continue;
        int k = 0, x = 0, y = 0, f = 0;
        // After restart no more script bytes may follow; the lines that fill other tables may
        // still come in any order.
        if (restarted && w[0] != "beast1" && w[0] != "beast2" && w[0] != "stroke" &&
            w[0] != "base" && w[0] != "map") {
            *why = at + "the script ends with restart";
            return false;
        }
        if (w[0] == "map" && w.size() == 1) {
            inMap = true;
        } else if (w[0] == "base" && w.size() == 3 && number(w[1], 0, FIGURES - 1, &k)) {
            intro->base[k] = w[2];
        } else if (w[0] == "place" && (w.size() == 4 || w.size() == 5) &&
                   number(w[1], 0, FIGURES - 1, &k) && number(w[2], 0, MAP_W - 1, &x) &&
                   number(w[3], 0, MAP_H - 1, &y) && (w.size() == 4 || number(w[4], 0, 7, &f))) {
            // Two bytes: the row above the figure, then the frame above the column. "place 3 10 2
            // 1" gives 0x23 and 0x2A (1 << 5 | 10). Rows end at 4, so the first byte stays below
            // the 0x70, 0x80 and 0xF0 of the other commands.
            intro->script.push_back(uint8_t(y << 4 | k));
            intro->script.push_back(uint8_t(f << 5 | x));
        } else if (w[0] == "remove" && w.size() == 2 && number(w[1], 0, FIGURES - 1, &k)) {
            intro->script.push_back(uint8_t(0x70 | k));
        } else if (w[0] == "show" && w.size() == 2 && number(w[1], 0, 15, &k)) {
            intro->script.push_back(uint8_t(0x80 | k));
        } else if (w[0] == "restart" && w.size() == 1) {
            intro->script.push_back(0xF0);
            restarted = true;
        } else if ((w[0] == "beast1" || w[0] == "beast2") && w.size() > 1) {
            // Several lines for the same beast add to one pattern.
            std::vector<int>& frames = w[0] == "beast1" ? intro->beast1 : intro->beast2;
            for (size_t i = 1; i < w.size(); ++i) {
                if (!number(w[i], 0, BEAST_FRAME_COUNT - 1, &f)) {
                    *why = at + "a beast's frame is 0 to 3";
                    return false;
                }
                frames.push_back(f);
            }
        } else if (w[0] == "stroke" && w.size() > 2) {
            // The ranges asked of the points here are what later keeps x + 77 and 191 - y within a
            // byte.
            std::vector<std::pair<int, int>> points;
            for (size_t i = 1; i < w.size(); ++i) {
                size_t comma = w[i].find(',');
                if (comma == std::string::npos || !number(w[i].substr(0, comma), 0, 127, &x) ||
                    !number(w[i].substr(comma + 1), 0, 15, &y)) {
                    *why = at + "a stroke's points are X,Y in 0-127, 0-15";
                    return false;
                }
                points.push_back({x, y});
            }
            std::vector<std::pair<int, int>> pixels;
            for (size_t i = 0; i + 1 < points.size(); ++i)
                line(points[i], points[i + 1], &pixels);
            // line() leaves out each segment's end, so inner points come from the segment they
            // start and the last one is added here.
            pixels.push_back(points.back());
            // A pixel already written would be a step that shows nothing.
            for (const auto& p : pixels)
                if (plotted.insert(p).second)
                    intro->signature.push_back(p);
        } else {
            *why = at + "not a line of the intro's recipe: " + text;
            return false;
        }
    }
    // Only the first failing check is reported. The signature's test counts one pair more than its
    // pixels, for the end mark: 265 pixels take 532 of the 533 bytes. Non-empty beast patterns
    // matter because their sizes are divisors later.
    if (intro->map.size() != size_t(MAP_H))
        *why = path + ": the map is 5 rows of 19 characters";
    else if (!restarted)
        *why = path + ": the script ends with restart";
    else if (intro->script.size() > SCRIPT_SIZE)
        *why = path + ": the script is longer than " + std::to_string(SCRIPT_SIZE) + " bytes";
    else if (intro->beast1.empty() || intro->beast2.empty())
        *why = path + ": both beasts need their frames";
    else if ((intro->signature.size() + 1) * 2 > SIGNATURE_SIZE)
        *why = path + ": the signature has more than " +
               std::to_string(SIGNATURE_SIZE / 2 - 1) + " pixels";
    for (int i = 0; i < FIGURES && why->empty(); ++i)
        if (intro->base[i].empty())
            *why = path + ": figure " + std::to_string(i) + " has no base tile";
    return why->empty();
}

// The records of a text file, each checked to fit the text area.
bool readTexts(const std::string& path, size_t count, bool fits,
               std::vector<std::string>* out, std::string* why)
{
    std::vector<TextRecord> records;
    if (!records_read(path, &records, why))
        return false;
    // The count must match exactly, since the texts are laid end to end and one too many or too
    // few would shift all that follow.
    if (records.size() != count) {
        *why = path + ": " + std::to_string(records.size()) + " records, not " +
               std::to_string(count);
        return false;
    }
    for (const TextRecord& r : records) {
        // Without fits the number of rows is free, but the width is still checked.
        bool ok = !fits || r.lines.size() <= TEXT_ROWS;
        for (const std::string& l : r.lines)
            ok = ok && l.size() <= TEXT_COLUMNS;
        if (!ok) {
            *why = path + ":" + std::to_string(r.line) + ": a text of at most " +
                   std::to_string(TEXT_ROWS) + " lines of " + std::to_string(TEXT_COLUMNS) +
                   " characters";
            return false;
        }
        out->push_back(r.shown());
    }
    return true;
}

// The save-id byte of a tile name (with an optional "/frame").
bool tileByte(const ConfWorld& conf, const std::string& tile, uint8_t* out, std::string* why)
{
    // Without a slash, substr takes the whole name and the frame is 0. saveIds gives the first id
    // and the number of frames: with first id 16 and 4 frames, "/2" gives 18 and "/4" is refused.
    const size_t slash = tile.find('/');
    const std::string name = tile.substr(0, slash);
    auto it = conf.saveIds.find(name);
    int frame = 0;
    if (slash != std::string::npos)
        frame = std::atoi(tile.c_str() + slash + 1);
    if (it == conf.saveIds.end() || frame < 0 || frame >= it->second.second) {
        *why = "tile " + tile + " has no save id";
        return false;
    }
    *out = uint8_t(it->second.first + frame);
    return true;
}

} // namespace

// Reads and checks all input, builds the file in memory and writes it last, so a refused input
// leaves an existing OUT as it was. Returns 0 on success and 1 on refusal.
int mkvndata_title(int argc, char** argv)
{
    std::string conf, legendPath, textDir;
    std::vector<std::string> files;
    int status = mkvndata_options("title", kUsage, argc, argv,
                                  {{"--conf", &conf}, {"--legend", &legendPath}, {"--text", &textDir}},
                                  &files);
    // A negative status means the options were read and the work goes on.
    if (status >= 0)
        return status;
    if (conf.empty() || legendPath.empty() || textDir.empty() || files.size() != 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    std::string why;
    ConfWorld world;
    Legend legend;
    Intro intro;
    std::vector<std::string> questions, story, gypsy;
    if (!mapsconf_read(conf, &world, &why) || !mapsrecipe_readLegend(legendPath, &legend, &why) ||
        !readRecipe(files[0], &intro, &why) ||
        !readTexts(textDir + "/questions.txt", 28, true, &questions, &why) ||
        !readTexts(textDir + "/story.txt", 24, true, &story, &why) ||
        !readTexts(textDir + "/gypsy.txt", 15, true, &gypsy, &why))
        return refuse(why);

    // The zeros also serve as data: they end each text, the signature and the unused rest of the
    // script.
    std::vector<uint8_t> out(FILE_SIZE, 0);
    for (int k = 0; k < FIGURES; ++k)
        if (!tileByte(world, intro.base[k], &out[BASE_TILES + size_t(k)], &why))
            return refuse("figure " + std::to_string(k) + ": " + why);

    // The texts one after the other; each gypsy line ends in a newline,
    // which the engine takes off.
    size_t at = TEXTS;
    auto put = [&](const std::string& s) {
        // The extra 1 is the zero after the text, already in the buffer and merely stepped over.
        // No offsets are stored, so the order of questions, story and gypsy is part of the format.
        if (at + s.size() + 1 > BEAST_FRAMES)
            return false;
        std::copy(s.begin(), s.end(), out.begin() + long(at));
        at += s.size() + 1;
        return true;
    };
    // After the first text that does not fit, put is not called again, so no shorter one slips
    // into its place.
    bool fit = true;
    for (const std::string& s : questions)
        fit = fit && put(s);
    for (const std::string& s : story)
        fit = fit && put(s);
    for (const std::string& s : gypsy)
        fit = fit && put(s + "\n");
    if (!fit)
        return refuse("the texts do not fit before the beasts' frames");

    // The pattern repeats to fill the table: with three frames, entry 127 takes number 127 % 3 =
    // 1.
    for (int i = 0; i < BEAST1; ++i)
        out[BEAST_FRAMES + size_t(i)] = uint8_t(intro.beast1[size_t(i) % intro.beast1.size()]);
    // Starts at entry 8, which lands at offset 128, just behind the left beast's; the first 8 stay
    // as the left beast's pattern left them. The right pattern therefore begins with entry 8.
    for (int i = BEAST_SHARED; i < BEAST2; ++i)
        out[BEAST_FRAMES + size_t(BEAST1 - BEAST_SHARED + i)] =
            uint8_t(intro.beast2[size_t(i - BEAST_SHARED) % intro.beast2.size()]);

    // The signature: pairs (x + 77, 191 - y) for the pixel (x, y) of the
    // piece, ended by a pair (0, 0).
    size_t s = SIGNATURE;
    // x + 77 is at most 204 and 191 - y at least 176, so no pixel looks like the end pair, which
    // the zero-filled buffer supplies.
    for (const auto& p : intro.signature) {
        out[s++] = uint8_t(p.first + 77);
        out[s++] = uint8_t(191 - p.second);
    }

    for (int y = 0; y < MAP_H; ++y)
        for (int x = 0; x < MAP_W; ++x) {
            // Stored row by row: column 3 of row 2 is byte 2 * 19 + 3 = 41 of the map.
            const char c = intro.map[size_t(y)][size_t(x)];
            auto it = legend.tiles.find(c);
            if (it == legend.tiles.end())
                return refuse("the map's character '" + std::string(1, c) + "' is not in the legend");
            if (!tileByte(world, it->second, &out[MAP + size_t(y * MAP_W + x)], &why))
                return refuse("the map: " + why);
        }
    std::copy(intro.script.begin(), intro.script.end(), out.begin() + long(SCRIPT));

    std::ofstream file(files[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    // A file that could not be opened is caught here too, as its stream is already in a failed
    // state.
    if (!file)
        return refuse(files[1] + ": cannot write it");
    return 0;
}

// mkvndata avatar: the played game's main program file, AVATAR.EXE, as the
// game reads it: zero bytes with our text tables at the offsets the game
// reads them from.  The program itself is never run; only its tables are.
//
// Each table is a run of NUL-terminated strings, one string a record of a
// text file (content/vn/text/README.md gives the form).  The castle's two
// tables are blocks of a fixed size that the game reads whole, and the
// questions and the first closing part lie directly before the next table:
// a table that does not end inside its room is refused rather than let
// run into its neighbour.

#include "tools/mkvndata/mkvndata.h"
#include "tools/mkvoice/records.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: mkvndata avatar --out FILE --king FILE --seer FILE --questions FILE\n"
    "                       --closing FILE --visions FILE\n"
    "Writes the played game's main program FILE with our text tables: the king's\n"
    "and the seer's (king.txt, seer.txt), the final chamber's questions and\n"
    "closing pages, and the shrines' visions.\n";

// The text files, in the order of the options.
enum Source { KING, SEER, QUESTIONS, CLOSING, VISIONS, SOURCES };
const char* const kOptions[SOURCES] = {"--king", "--seer", "--questions", "--closing",
                                       "--visions"};
// The records each file must hold.
const size_t kRecords[SOURCES] = {49, 53, 11, 12, 24};

// One table: records first .. first + count - 1 of a source, written from
// offset on; every byte, the last terminator included, lies before end.
struct Table {
    const char* what;
    Source source;
    size_t first, count;
    uint32_t offset, end;
    const char* after;      // written after each record
};

const Table kTables[] = {
    {"the questions", QUESTIONS, 0, 11, 64635, 65252, ""},
    // The closing pages follow one another in the message area: each ends
    // with a blank line, which a record cannot hold.
    {"the first closing part", CLOSING, 0, 7, 65252, 65927, "\n\n"},
    {"the second closing part", CLOSING, 7, 5, 65927, 74729, "\n\n"},
    {"the seer's block", SEER, 0, 53, 74729, 74729 + 3485, ""},
    {"the king's block", KING, 0, 49, 87581, 87581 + 3140, ""},
    // The last table has the rest of the file; the bound only keeps a
    // mistaken source from making it large.
    {"the visions", VISIONS, 0, 24, 93682, 93682 + 8192, ""},
};

// The file ends with a little zero padding after the last table.
const size_t kPadding = 64;

int refuse(const std::string& text)
{
    std::fprintf(stderr, "mkvndata avatar: %s\n", text.c_str());
    return 1;
}

} // namespace

int mkvndata_avatar(int argc, char** argv)
{
    std::string out, paths[SOURCES];
    std::vector<MkvnOption> options = {{"--out", &out}};
    for (int s = 0; s < SOURCES; ++s)
        options.push_back({kOptions[s], &paths[s]});
    int status = mkvndata_options("avatar", kUsage, argc, argv, options, nullptr);
    if (status >= 0)
        return status;
    bool complete = !out.empty();
    for (const std::string& p : paths)
        complete = complete && !p.empty();
    if (!complete) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    std::vector<TextRecord> records[SOURCES];
    for (int s = 0; s < SOURCES; ++s) {
        std::string why;
        if (!records_read(paths[s], &records[s], &why))
            return refuse(why);
        if (records[s].size() != kRecords[s])
            return refuse(paths[s] + ": " + std::to_string(records[s].size()) +
                          " records, the game reads " + std::to_string(kRecords[s]));
    }

    std::vector<uint8_t> file;
    for (const Table& t : kTables) {
        std::string bytes;
        for (size_t r = t.first; r < t.first + t.count; ++r)
            bytes += records[t.source][r].shown() + t.after + '\0';
        if (t.offset + bytes.size() > t.end)
            return refuse(paths[t.source] + ": " + t.what + " takes " +
                          std::to_string(bytes.size()) + " bytes where " +
                          std::to_string(t.end - t.offset) + " are free");
        if (file.size() < t.offset + bytes.size())
            file.resize(t.offset + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), file.begin() + t.offset);
    }
    file.resize(file.size() + kPadding, 0);

    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!f.flush())
        return refuse(out + ": cannot write it");
    return 0;
}

/*
 * Reads dialogue text files into records and joins a record's lines for the screen or for speech.
 * records_read goes line by line, with a flag telling whether a text line continues the last
 * record or starts a new one.
 */
#include "tools/mkvoice/records.h"

#include <fstream>

static std::string joined(const std::vector<std::string>& lines, char with)
{
    std::string s;
    for (const std::string& l : lines) {
        if (!s.empty())
            s += with;
        s += l;
    }
    return s;
}

std::string TextRecord::shown() const
{
    return joined(lines, '\n');
}

std::string TextRecord::spoken() const
{
    return joined(lines, ' ');
}

bool records_read(const std::string& path, std::vector<TextRecord>* out, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot read it";
        return false;
    }
    out->clear();
    bool open = false;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (char c : line)
            if (uint8_t(c) < 32 || uint8_t(c) > 126) {
                *error = path + ":" + std::to_string(n) + ": only printable ASCII is allowed";
                return false;
            }
        // A comment does not end a record, so text before and after it stays together. For an
        // empty line line[0] is the terminating zero, and the blank test below handles it.
        if (line[0] == '#')
            continue;
        if (line.find_first_not_of(' ') == std::string::npos) {
            open = false;
            continue;
        }
        if (!open)
            out->push_back({{}, n});
        open = true;
        out->back().lines.push_back(line);
    }
    return true;
}

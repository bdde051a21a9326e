// mkvndata talk: the towns' conversation files (".TLK") from our recipes.
//
// A recipe (content/vn/talk/*.txt) names its file and lists the town's
// people in the order of their conversation numbers:
//
//   file TOWN1.TLK
//   name Garth                  a new person; the lines below are theirs
//   pronoun He
//   look A broad smith          what "look" shows (the game makes it part
//                               of a sentence: a lower-case first letter,
//                               a period)
//   job I sell blades.          the answer to "job"
//   health Strong as iron!      the answer to "heal..."
//   keyword iron: Hill iron.    a keyword (up to four letters, matched as
//                               the start of what is typed) and its answer;
//                               at most two
//   question iron humility: Art thou strong?
//                               the question asked after the answer to
//                               job, health or a keyword; "humility" makes
//                               the answers change karma
//   yes Boasting dulls a blade.
//   no Wisdom keeps thee alive.
//   turnaway 40                 the chance in 256 that the person turns
//                               away from a question
//
// Each person is one record of 288 bytes: the question's trigger, the
// humility flag and the turn-away chance, then the twelve texts.  A person
// whose texts leave the game too little room to write the description
// anew, or with a keyword that is not one to four letters, is refused.
// Lines starting with '#' are comments.

#include "tools/mkvndata/mkvndata.h"

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: mkvndata talk --out DIR RECIPE...\n"
    "Writes the towns' conversation files into DIR, each named by its recipe.\n";

constexpr size_t kRecordSize = 288;
constexpr int kRecords = 16;
// The game writes a description anew behind the texts while it fits in
// this many bytes; ours always do.
constexpr size_t kDescriptionRoom = 284;

enum Text {
    NAME, PRONOUN, LOOK, JOB, HEALTH, ANSWER1, ANSWER2, QUESTION, YES, NO, KEYWORD1, KEYWORD2,
    TEXTS
};

struct Person {
    int line = 0;
    std::string texts[TEXTS];
    int keywords = 0;
    std::string asker;          // job, health or a keyword
    bool humility = false;
    int turnAway = 0;
};

struct Recipe {
    std::string path, file;
    std::vector<Person> people;
};

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool fail(std::string* why, const Recipe& r, int line, const std::string& text)
{
    *why = r.path + ":" + std::to_string(line) + ": " + text;
    return false;
}

bool readRecipe(const std::string& path, Recipe* r, std::string* why)
{
    std::ifstream in(path);
    if (!in) {
        *why = path + ": cannot read it";
        return false;
    }
    r->path = path;
    std::string raw;
    for (int n = 1; std::getline(in, raw); ++n) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        for (char ch : line)
            if (uint8_t(ch) < 32 || uint8_t(ch) > 126)
                return fail(why, *r, n, "only printable ASCII");
        size_t space = line.find(' ');
        std::string key = line.substr(0, space);
        std::string value = space == std::string::npos ? "" : trim(line.substr(space + 1));
        if (key == "file") {
            r->file = value;
            continue;
        }
        if (key == "name") {
            r->people.push_back(Person());
            r->people.back().line = n;
            r->people.back().texts[NAME] = value;
            continue;
        }
        if (r->people.empty())
            return fail(why, *r, n, "a person's line before the first name");
        Person& p = r->people.back();
        static const struct { const char* key; Text text; } plain[] = {
            {"pronoun", PRONOUN}, {"look", LOOK}, {"job", JOB}, {"health", HEALTH},
            {"yes", YES}, {"no", NO}};
        bool done = false;
        for (const auto& k : plain)
            if (key == k.key) {
                p.texts[k.text] = value;
                done = true;
            }
        if (done)
            continue;
        size_t colon = value.find(':');
        if (key == "keyword" && colon != std::string::npos) {
            if (p.keywords == 2)
                return fail(why, *r, n, "a person has two keywords at most");
            std::string word = trim(value.substr(0, colon));
            if (word.empty() || word.size() > 4 || word == "A")
                return fail(why, *r, n, "a keyword is one to four letters (and not A)");
            p.texts[KEYWORD1 + p.keywords] = word;
            p.texts[ANSWER1 + p.keywords] = trim(value.substr(colon + 1));
            ++p.keywords;
        } else if (key == "question" && colon != std::string::npos) {
            std::string how = trim(value.substr(0, colon));
            size_t blank = how.find(' ');
            p.asker = how.substr(0, blank);
            p.humility = blank != std::string::npos && trim(how.substr(blank)) == "humility";
            if (blank != std::string::npos && !p.humility)
                return fail(why, *r, n, "after the asker only \"humility\" may stand");
            p.texts[QUESTION] = trim(value.substr(colon + 1));
        } else if (key == "turnaway") {
            p.turnAway = std::atoi(value.c_str());
            if (p.turnAway < 0 || p.turnAway > 255)
                return fail(why, *r, n, "the turn-away chance is 0 to 255");
        } else {
            return fail(why, *r, n, "unknown line " + key);
        }
    }
    if (r->file.empty())
        return fail(why, *r, 1, "no file line");
    if (r->people.empty() || r->people.size() > kRecords)
        return fail(why, *r, 1, "one to sixteen people");
    return true;
}

// The question's trigger byte: 3 job, 4 health, 5 and 6 the keywords.
bool trigger(const Recipe& r, const Person& p, uint8_t* out, std::string* why)
{
    *out = 0;
    if (p.asker.empty())
        return true;
    if (p.texts[QUESTION].empty() || p.texts[YES].empty() || p.texts[NO].empty())
        return fail(why, r, p.line, "a question wants its yes and no");
    if (p.asker == "job")
        *out = 3;
    else if (p.asker == "health")
        *out = 4;
    else if (p.asker == p.texts[KEYWORD1])
        *out = 5;
    else if (p.asker == p.texts[KEYWORD2])
        *out = 6;
    else
        return fail(why, r, p.line, "the question's asker is job, health or a keyword");
    return true;
}

bool writeRecord(const Recipe& r, const Person& p, std::vector<uint8_t>* out, std::string* why)
{
    uint8_t asks;
    if (!trigger(r, p, &asks, why))
        return false;
    std::vector<uint8_t> rec = {asks, uint8_t(p.humility), uint8_t(p.turnAway)};
    for (int t = 0; t < TEXTS; ++t) {
        std::string text = p.texts[t];
        if (t == KEYWORD1 || t == KEYWORD2)
            text = text.empty() ? "A   " : text + std::string(4 - text.size(), ' ');
        rec.insert(rec.end(), text.begin(), text.end());
        rec.push_back(0);
    }
    if (rec.size() + p.texts[LOOK].size() + 1 > kDescriptionRoom)
        return fail(why, r, p.line,
                    p.texts[NAME] + "'s texts take " + std::to_string(rec.size()) +
                        " bytes: too many for the game to finish the description");
    rec.resize(kRecordSize, 0);
    out->insert(out->end(), rec.begin(), rec.end());
    return true;
}

int refuse(const std::string& text)
{
    std::fprintf(stderr, "mkvndata talk: %s\n", text.c_str());
    return 1;
}

} // namespace

int mkvndata_talk(int argc, char** argv)
{
    std::string out;
    std::vector<std::string> recipes;
    int status = mkvndata_options("talk", kUsage, argc, argv, {{"--out", &out}}, &recipes);
    if (status >= 0)
        return status;
    if (out.empty() || recipes.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    for (const std::string& path : recipes) {
        Recipe r;
        std::string why;
        if (!readRecipe(path, &r, &why))
            return refuse(why);
        std::vector<uint8_t> file;
        for (const Person& p : r.people)
            if (!writeRecord(r, p, &file, &why))
                return refuse(why);
        std::ofstream f(out + "/" + r.file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!f.flush())
            return refuse(out + "/" + r.file + ": cannot write it");
    }
    return 0;
}

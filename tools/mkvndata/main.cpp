/*
 * Looks up the first argument in one table of commands and runs the function found there, with the
 * arguments that follow the command's name. The function's return value becomes the exit status of
 * the program. The file also holds the option parser that commands can share: a command passes
 * pairs of an option name and a string to fill, and goes on with its work only when the parser
 * returns a negative value.
 */
#include "tools/mkvndata/mkvndata.h"

#include <cstdio>
#include <cstring>

namespace {

struct Entry {
    const char* name;
    MkvnCommand run;
    const char* help;
};

const Entry commands[] = {
    {"pictures", mkvndata_pictures, "the pictures of the played game's formats"},
    {"maps", mkvndata_maps, "world, town, shrine, combat and dungeon maps"},
    {"dungeon", mkvndata_dungeon, "the pictures of the first-person dungeon view"},
    {"avatar", mkvndata_avatar, "the main program's text tables (AVATAR.EXE)"},
    {"talk", mkvndata_talk, "the towns' conversation files (.TLK)"},
    {"title", mkvndata_title, "the title program with the intro's texts and data"},
    {"party", mkvndata_party, "save-file fixtures: parties and monster tables"},
};

int usage(FILE* out)
{
    std::fprintf(out, "usage: mkvndata COMMAND ARG...\n"
                      "Writes our own world in the played game's file formats.\n\n");
    for (const Entry& e : commands)
        std::fprintf(out, "  %-10s %s\n", e.name, e.help);
    std::fprintf(out, "\n'mkvndata COMMAND --help' tells a command's arguments.\n");
    // Help that was asked for goes to stdout and counts as success; printed on stderr after a
    // mistake it gives exit status 1.
    return out == stdout ? 0 : 1;
}

} // namespace

// Returns -1 when the command should go on, 0 after --help and 1 after a fault, so a caller can
// return any value of 0 or more as its exit status. Options read before a fault have already been
// stored.
int mkvndata_options(const char* command, const char* usage, int argc, char** argv,
                     const std::vector<MkvnOption>& options, std::vector<std::string>* rest)
{
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        std::string* value = nullptr;
        for (const MkvnOption& o : options)
            if (a == o.name)
                value = o.value;
        std::string fault;
        if (value) {
            // The next argument is the value whatever it looks like: '--out --help' stores
            // "--help" and prints no help.
            if (++i < argc)
                *value = argv[i];
            else
                fault = a + " wants a value";
        } else if (!a.empty() && a[0] == '-') {
            fault = "unknown option " + a;
        } else if (rest) {
            rest->push_back(a);
        } else {
            fault = "unknown argument " + a;
        }
        if (!fault.empty()) {
            std::fprintf(stderr, "mkvndata %s: %s\n", command, fault.c_str());
            return 1;
        }
    }
    return -1;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage(stderr);
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))
        return usage(stdout);
    for (const Entry& e : commands)
        if (!std::strcmp(argv[1], e.name))
            return e.run(argc - 2, argv + 2);
    std::fprintf(stderr, "mkvndata: unknown command %s\n", argv[1]);
    return usage(stderr);
}

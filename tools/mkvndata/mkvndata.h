// mkvndata writes our own world in the played game's file formats: its
// pictures, maps, dungeons, conversations and text tables, from the text
// recipes under content/vn/.  Each command lives in a file of its own.
#ifndef TOOLS_MKVNDATA_H
#define TOOLS_MKVNDATA_H

#include <string>
#include <vector>

// A command gets the arguments after its name; its exit status.
typedef int (*MkvnCommand)(int argc, char** argv);

// An option of a command that takes the argument after it as its value.
struct MkvnOption {
    const char* name;
    std::string* value;
};

// Reads a command's arguments: each option's value into its string, and the
// other arguments into *rest (nullptr: the command takes none).  --help or -h
// prints usage to stdout.  Returns -1 for the command to go on, else its exit
// status: 0 after the help, 1 after telling on stderr, as "mkvndata COMMAND:
// ...", an option that lacks its value or an argument it does not take.
// In main.cpp.
int mkvndata_options(const char* command, const char* usage, int argc, char** argv,
                     const std::vector<MkvnOption>& options, std::vector<std::string>* rest);

int mkvndata_pictures(int argc, char** argv);   // pictures.cpp
int mkvndata_maps(int argc, char** argv);       // maps.cpp
int mkvndata_dungeon(int argc, char** argv);    // dungeon.cpp
int mkvndata_avatar(int argc, char** argv);     // avatar.cpp
int mkvndata_talk(int argc, char** argv);       // talk.cpp
int mkvndata_title(int argc, char** argv);      // title.cpp
int mkvndata_party(int argc, char** argv);      // party.cpp

#endif

// mkvndata writes our own world in the played game's file formats: its
// pictures, maps, dungeons, conversations and text tables, from the text
// recipes under content/vn/.  Each command lives in a file of its own.
#ifndef TOOLS_MKVNDATA_H
#define TOOLS_MKVNDATA_H

// A command gets the arguments after its name; its exit status.
typedef int (*MkvnCommand)(int argc, char** argv);

int mkvndata_pictures(int argc, char** argv);   // pictures.cpp
int mkvndata_maps(int argc, char** argv);       // maps.cpp
int mkvndata_dungeon(int argc, char** argv);    // dungeon.cpp
int mkvndata_avatar(int argc, char** argv);     // avatar.cpp
int mkvndata_talk(int argc, char** argv);       // talk.cpp
int mkvndata_title(int argc, char** argv);      // title.cpp
int mkvndata_party(int argc, char** argv);      // party.cpp

#endif

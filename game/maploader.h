// Map loading: fills a map that the configuration has made with its tiles
// and the parts that only some kinds of map have (the people of a town,
// the start squares of a combat screen, the levels and rooms of a
// dungeon).  The data comes from the played game's file that the map's
// fname names, or from the module's map chunk ("MA" and the map id).  Every
// tile byte in these files is a save id of the played game, turned into a
// module tile through the save-id table.
//
// Map files are outside input: a size that is not a whole number of
// chunks, a dungeon that is not 8 x 8, rooms that disagree with the
// configured room count, a short piece, a movement code that means nothing,
// a person whose tile shows no creature and coordinates outside the map
// all fail the load with a message.
#ifndef GAME_MAPLOADER_H
#define GAME_MAPLOADER_H

#include <cstdio>
#include <string>

class Map;
class VNFILE;

// The magic of a module map chunk's header.
constexpr unsigned MAPCHUNK_MAGIC = 0x016D;
constexpr unsigned MAPCHUNK_HEADER_SIZE = 16;
// Sizes of the records of the played game's map files.
constexpr unsigned MAPFILE_PEOPLE_SIZE = 256;   // a town's people table
constexpr unsigned MAPFILE_STARTS_SIZE = 64;    // a combat screen's start table
constexpr unsigned MAPFILE_ROOM_SIZE = 256;     // one dungeon room
constexpr unsigned MAPCHUNK_PERSON_SIZE = 12;   // one person of a module town

// Loads a map.  savedDungeon is the saved game's open "dngmap.sav" or null:
// a dungeon then takes its levels from it.  False when anything is missing,
// short or refused; the reason goes to standard error (the configuration
// then stops the program).  This is the configuration's map loader.
bool loadMap(Map* map, FILE* savedDungeon);

// Reads the tile data (level 0) of a map from a file; the third argument
// is not used.
bool loadMapData(Map* map, VNFILE* file, unsigned short unused);

// The loader on an open source: a played-game map file, or (moduleChunk) a
// module map chunk with its header, bounded to the chunk.  The reason of a
// failure in *why.
bool maploader_read(Map* map, VNFILE* source, bool moduleChunk, FILE* savedDungeon,
                    std::string* why);

// A read-only VNFILE over bytes in memory (a map chunk cut out of its
// package).
VNFILE* maploader_memoryFile(const void* data, size_t size);

#endif

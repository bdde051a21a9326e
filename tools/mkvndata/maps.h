// The maps command of mkvndata: our world's maps, written from text
// recipes in the played game's map file formats and as the module's map
// chunks.
//
// A recipe draws a map as ASCII art whose characters a legend names as
// tiles; the tiles become the played game's tile bytes through the save-id
// table of our module, read from the module's configuration source (the
// same block the engine reads).  The configuration also tells, for every
// map record, the file or chunk it needs, its kind, size, levels and rooms;
// the command refuses recipes that disagree with it, and checks that the
// cells where portals, labels and the class starts put the party can be
// walked on.
#ifndef TOOLS_MKVNDATA_MAPS_H
#define TOOLS_MKVNDATA_MAPS_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

//----------------------------------------------------------------------------
// What the configuration says (maps_conf.cpp)

struct ConfPortal {
    int x = 0, y = 0, z = 0;            // where it is on its map
    int startX = 0, startY = 0, startLevel = 0;
    int destination = 0;                // map id
};

struct ConfMap {
    int id = 0, type = 0;
    std::string file;                   // "" for the module's chunk
    int width = 0, height = 0, levels = 0, chunkWidth = 0, chunkHeight = 0;
    int rooms = 0;                      // dungeons
    std::vector<ConfPortal> portals;
    std::map<std::string, std::vector<int>> labels;     // name -> x, y[, z]
};

struct ConfWorld {
    // Tile name -> the first byte of the save-id word that names it (the
    // byte the engine writes for the tile), and its byte count.
    std::map<std::string, std::pair<int, int>> saveIds;
    std::map<std::string, int> walkOn;          // tile name -> its rule's walk-on mask
    std::map<std::string, int> movement;        // tile name -> its rule's movement mask
    std::set<std::string> creatureTiles;        // tiles that creature templates show
    std::vector<ConfMap> maps;
};

// Evaluates the configuration source and reads what the maps need; false
// with the reason in *why.
bool mapsconf_read(const std::string& path, ConfWorld* out, std::string* why);

//----------------------------------------------------------------------------
// Recipes (maps_recipe.cpp)

enum RecipeKind { RECIPE_WORLD = 0, RECIPE_TOWN = 1, RECIPE_SHRINE = 2, RECIPE_COMBAT = 3,
                  RECIPE_DUNGEON = 4 };

struct RecipePerson {
    std::string tile, prev;
    int x = 0, y = 0;
    int movement = 0;                   // 0 fixed, 1 wander, 2 follow, 3 attack
    int talk = 0;                       // conversation number (files) or id (chunks)
    int npcType = 0;                    // chunks only
    int line = 0;
};

struct RecipeRoomCreature {
    std::string tile;
    int x = 0, y = 0;
};

struct RecipeTrigger {
    std::string tile;
    int x = 0, y = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct RecipeRoom {
    std::vector<std::string> tiles;     // 121 tile names
    std::vector<RecipeRoomCreature> creatures;
    std::vector<RecipeTrigger> triggers;
    int startX[4][8] = {}, startY[4][8] = {};   // north, east, south, west
    bool sides[4] = {};
    int line = 0;
};

struct Recipe {
    std::string source;                 // the recipe's path, for messages
    RecipeKind kind = RECIPE_WORLD;
    std::string file;                   // the played game's file name, or ""
    int chunkId = -1;                   // a module map chunk's map id, or -1
    int width = 0, height = 0, chunk = 0, levels = 1, rooms = 0;
    std::vector<std::string> cells;     // width x height tile names, row by row
    std::vector<uint8_t> dungeon;       // levels x 64 dungeon bytes
    std::vector<RecipePerson> people;
    std::vector<std::pair<int, int>> creatureStarts, partyStarts;
    std::vector<RecipeRoom> roomList;
    std::vector<std::pair<int, int>> walkable;      // cells that must be walkable
};

// The legend shared by every recipe: map characters to tile names (with an
// optional frame, "ship/2") and dungeon characters to dungeon bytes.
struct Legend {
    std::map<char, std::string> tiles;
    std::map<char, int> dungeon;
};

bool mapsrecipe_readLegend(const std::string& path, Legend* out, std::string* why);
bool mapsrecipe_read(const std::string& path, const Legend& legend, Recipe* out,
                     std::string* why);

//----------------------------------------------------------------------------
// Writing and checking (maps_write.cpp)

// The recipe in the played game's file format, or as a module map chunk.
bool mapswrite_encode(const Recipe& r, const ConfWorld& conf, std::vector<uint8_t>* out,
                      std::string* why);
// The checks of the recipes against the configuration and against each
// other; the faults, one a line.
std::string mapswrite_check(const std::vector<Recipe>& recipes, const ConfWorld& conf);

#endif

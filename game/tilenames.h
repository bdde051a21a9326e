// Tiles that the world model's rules name ("avatar", "up_ladder", the
// dungeon features, ...), found in the loaded module's tile set by name.
// Looked up on each use, so that a reloaded module is never asked with
// another module's symbols.
#ifndef GAME_TILENAMES_H
#define GAME_TILENAMES_H

class Tile;
class Tileset;

// The tile of that name in a tile set (the configuration's when set is
// null); null when there is none.
const Tile* tilenames_find(const char* name, const Tileset* set = nullptr);
// The name of a tile; "" for null.
const char* tilenames_name(const Tile* tile);
// Whether a tile has that name; false for null.
bool tilenames_is(const Tile* tile, const char* name);

#endif

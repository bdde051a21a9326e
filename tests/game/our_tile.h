// The byte on file of a tile of our base module, for the whole-program
// tests that put objects into a save-file fixture's tables.
#ifndef TESTS_GAME_OUR_TILE_H
#define TESTS_GAME_OUR_TILE_H

#include "data/config.h"
#include "data/services.h"
#include "display/tiledata.h"
#include "display/tileset.h"
#include "game/gamedata.h"

#include <cstdint>

// The tile's byte in the module Varnel-IV found under contentDir (a search
// root), 0 when the module or the tile is missing.
inline uint8_t ourTileByte(const char* contentDir, const char* tile)
{
    tiledata_installConfigBuilders();
    gamedata_installConfigBuilders();
    sst_init(&qel.searchPaths, 2, 64);
    sst_append(&qel.searchPaths, contentDir, -1);
    Config* config = configInit("Varnel-IV", nullptr);
    const Tile* t = config ? config->tileset()->getByName(config->intern(tile)) : nullptr;
    const uint8_t b = t ? config->usaveIds()->varnelId(MapTile(t->id)) : 0;
    configFree(config);
    sst_free(&qel.searchPaths);
    return b;
}

#endif

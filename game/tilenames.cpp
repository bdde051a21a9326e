/*
 * Translates between tile names and tiles through the loaded configuration, giving null or an
 * empty string when there is none.
 */
#include "game/tilenames.h"

#include "data/config.h"
#include "data/services.h"
#include "display/tileset.h"

#include <cstring>

const Tile* tilenames_find(const char* name, const Tileset* set)
{
    if (!qel.config)
        return nullptr;
    if (!set)
        set = qel.config->tileset();
    return set ? set->getByName(qel.config->intern(name)) : nullptr;
}

const char* tilenames_name(const Tile* tile)
{
    if (!tile || !qel.config)
        return "";
    const char* n = qel.config->symbolName(tile->name);
    return n ? n : "";
}

bool tilenames_is(const Tile* tile, const char* name)
{
    // A null tile's name is "", which would match an empty name without the first test.
    return tile && !std::strcmp(tilenames_name(tile), name);
}

/*
 * Owns the array of tiles, finds them by id or name, and loads or drops all their pictures. The
 * static functions work on the current configuration's set and find or do nothing when there is
 * none.
 */
#include "display/tileset.h"

#include "data/config.h"
#include "data/services.h"

Tileset::Tileset(uint32_t n)
    : tiles(new Tile[n]()), sideTable(new uint8_t[size_t(n) * 6]()), capacity(n)
{
}

Tileset::~Tileset()
{
    // Pictures still loaded go with their tiles.
    for (uint32_t i = 0; i < capacity; ++i)
        tiles[i].deleteImage();
    delete[] tiles;
    delete[] sideTable;
}

Tile* Tileset::getByName(uint16_t name) const
{
    auto it = nameIndex.find(name);
    return it == nameIndex.end() ? nullptr : it->second;
}

Tile* Tileset::findTileById(uint32_t id)
{
    Tileset* set = qel.config ? qel.config->tileset() : nullptr;
    return set ? set->get(id) : nullptr;
}

Tile* Tileset::findTileByName(uint16_t name)
{
    Tileset* set = qel.config ? qel.config->tileset() : nullptr;
    return set ? set->getByName(name) : nullptr;
}

void Tileset::loadImages()
{
    // Loading covers count tiles, whereas the destructor covers the full capacity.
    if (Tileset* set = qel.config ? qel.config->tileset() : nullptr)
        for (uint32_t i = 0; i < set->count; ++i)
            set->tiles[i].loadImage();
}

void Tileset::unloadImages()
{
    if (Tileset* set = qel.config ? qel.config->tileset() : nullptr)
        for (uint32_t i = 0; i < set->count; ++i)
            set->tiles[i].deleteImage();
}

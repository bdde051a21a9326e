// The tile set of the loaded module: every tile type by id, and an index
// from name symbol to tile.  The configuration makes it, fills it and owns
// it.
#ifndef DISPLAY_TILESET_H
#define DISPLAY_TILESET_H

#include "display/tile.h"

#include <cstdint>
#include <map>

class Tileset {
public:
    // Room for n zeroed tiles, the side table and an empty index; the
    // configuration fills the tiles, the count and the index.
    explicit Tileset(uint32_t n);
    ~Tileset();
    Tileset(const Tileset&) = delete;
    Tileset& operator=(const Tileset&) = delete;

    // The tile of an id, null when id is not below the count.
    Tile* get(uint32_t id) const { return id < count ? tiles + id : nullptr; }
    // The tile of a name symbol, null when none.
    Tile* getByName(uint16_t name) const;

    // The same on the configuration's tile set (qel.config); null without one.
    static Tile* findTileById(uint32_t id);
    static Tile* findTileByName(uint16_t name);
    // Tile::loadImage or Tile::deleteImage of every tile of the
    // configuration's set, in id order; nothing without one.
    static void loadImages();
    static void unloadImages();

    Tile* tiles;            // capacity zeroed records
    uint8_t* sideTable;     // capacity x 6 bytes, kept with the set
    uint32_t count = 0;     // tiles filled
    std::map<uint16_t, Tile*> nameIndex;
    uint32_t capacity;
};

#endif

// Translation between the played game's one-byte tile numbers and the
// module's tiles.
//
// The played game's save files and map files name a tile by one byte; the
// module has its own tile set with 16-bit ids and, for tiles with several
// pictures, a frame number.  The table is built from the module's save-id
// block: starting at byte 0, each word names a tile and takes the next n
// bytes, n being the integer written right before it (1 without one).  A run
// of bytes on one tile stands for the frames of that tile.  The dungeon
// bytes of the played game translate separately: their high half names one
// of 20 dungeon features, looked up in the tile set by name.
//
// Tiles and bytes that the block does not name translate to 0 both ways.
#ifndef DATA_SAVEIDS_H
#define DATA_SAVEIDS_H

#include "data/config_types.h"

#include <cstdint>

class Config;
class Tileset;

class VarnelSaveIds {
public:
    // The number of played-game tile bytes; module tile ids from here up
    // have no byte.
    static constexpr uint32_t kBytes = 256;
    static constexpr uint32_t kDungeonTokens = 20;

    VarnelSaveIds() = default;
    ~VarnelSaveIds() { free(); }
    VarnelSaveIds(const VarnelSaveIds&) = delete;
    VarnelSaveIds& operator=(const VarnelSaveIds&) = delete;

    // Makes the zero-filled tables (their sizes are fixed whatever the
    // counts; byteCount above 256 counts as 256) and fills the dungeon
    // tokens: the feature names are interned through the configuration and
    // looked up in the tile set by name, a missing one giving tile 0.
    // False when memory runs out.
    bool alloc(uint32_t byteCount, uint32_t wordCount, Config* config,
               const Tileset* tileset);
    void free();
    bool allocated() const { return tiles_ != nullptr; }

    // Records one word of the block: the byte of the tile id becomes byte,
    // and bytes byte to byte + count - 1 become the tile id.  Entries that
    // fall outside the tables are dropped: tile ids of 256 and up keep no
    // byte, and bytes past 255 no tile.  False when anything was dropped.
    bool addId(int32_t byte, int32_t count, uint16_t tileId);

    // The tile of a played-game byte; for bytes from 16 up the frame is the
    // number of entries right before it that hold the same tile.
    MapTile moduleId(uint8_t byte) const;
    // The byte of a tile: its first byte, plus the frame when the frame is
    // at most 4 and that byte holds the same tile; 0 for no byte.
    uint8_t varnelId(const MapTile& tile) const;

    // The tile of a dungeon byte, and the dungeon byte of a tile (0 when it
    // is no dungeon feature).
    uint16_t dngMapToModule(uint8_t byte) const;
    uint8_t moduleToDngMap(uint16_t tileId) const;

    uint16_t byteCount() const { return byteCount_; }
    uint16_t dungeonToken(uint32_t index) const
    {
        return (tiles_ && index < kDungeonTokens) ? tokens_[index] : 0;
    }

    // The names of the dungeon features, by token index.
    static const char kDungeonNames[];

private:
    // One allocation, zero-filled: the tile table, the tokens, the bytes.
    uint16_t* tiles_ = nullptr;     // kBytes module tile ids by byte
    uint16_t* tokens_ = nullptr;    // kDungeonTokens tile ids
    uint8_t* bytes_ = nullptr;      // kBytes played-game bytes by tile id
    uint16_t byteCount_ = 0;
};

#endif

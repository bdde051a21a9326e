/*
 * Keeps three zero-filled tables in one heap block and answers tile and dungeon lookups from them.
 * alloc has to succeed before addId can record anything, and each addId call fills both
 * directions: tile to byte and byte to tile. Without the tables the lookups answer with 0 or a
 * default MapTile.
 */
#include "data/saveids.h"

#include "data/config.h"
#include "data/config_builders.h"

#include <cstdlib>

// Dungeon features by token index: the high half of a dungeon byte for 0 to
// 15, and the four fields of the bytes 0xA0 to 0xA3 for 16 to 19.
const char VarnelSaveIds::kDungeonNames[] =
    "brick_floor up_ladder down_ladder up_down_ladder chest ceiling_hole floor_hole "
    "magic_orb ceiling_hole fountain poison_field dungeon_altar dungeon_door "
    "dungeon_room secret_door brick_wall poison_field energy_field fire_field sleep_field";

bool VarnelSaveIds::alloc(uint32_t byteCount, uint32_t /*wordCount*/, Config* config,
                          const Tileset* tileset)
{
    // Releases the block of an earlier alloc, which the new pointer would otherwise leak.
    free();
    // The tile table first, so that every 16-bit entry is aligned.
    size_t size = (kBytes + kDungeonTokens) * sizeof(uint16_t) + kBytes;
    tiles_ = static_cast<uint16_t*>(std::calloc(1, size));
    if (!tiles_)
        return false;
    tokens_ = tiles_ + kBytes;
    bytes_ = reinterpret_cast<uint8_t*>(tokens_ + kDungeonTokens);
    byteCount_ = uint16_t(byteCount < kBytes ? byteCount : kBytes);

    uint16_t names[kDungeonTokens];
    config->internSymbols(names, kDungeonTokens, kDungeonNames);
    for (uint32_t i = 0; i < kDungeonTokens; ++i) {
        int32_t id = (tileset && configBuilders.tileId)
                   ? configBuilders.tileId(tileset, names[i]) : -1;
        tokens_[i] = id < 0 ? 0 : uint16_t(id);
    }
    return true;
}

void VarnelSaveIds::free()
{
    std::free(tiles_);
    tiles_ = tokens_ = nullptr;
    bytes_ = nullptr;
    byteCount_ = 0;
}

bool VarnelSaveIds::addId(int32_t byte, int32_t count, uint16_t tileId)
{
    if (!tiles_)
        return false;
    bool fits = true;
    // A byte is one byte: ids from the byte count up, or bytes outside the
    // table, keep none.
    if (tileId < byteCount_ && byte >= 0 && byte < int32_t(kBytes))
        bytes_[tileId] = uint8_t(byte);
    else if (tileId < byteCount_)
        fits = false;
    for (int32_t k = 0; k < count; ++k) {
        // Summed in 64 bits, so a byte near the 32-bit limit plus k cannot overflow.
        int64_t b = int64_t(byte) + k;
        if (b < 0 || b >= int64_t(byteCount_)) {
            fits = false;
            continue;
        }
        tiles_[b] = tileId;
    }
    return fits;
}

MapTile VarnelSaveIds::moduleId(uint8_t byte) const
{
    if (!tiles_ || byte >= byteCount_)
        return MapTile();
    uint16_t id = tiles_[byte];
    uint8_t frame = 0;
    // With one tile on bytes 32 to 35 and another on 31, byte 34 gives frame 2. Bytes below 16
    // skip the count and keep frame 0.
    if (byte >= 16)
        for (int b = byte - 1; b >= 0 && tiles_[b] == id; --b)
            ++frame;
    return MapTile(id, frame, 0);
}

uint8_t VarnelSaveIds::varnelId(const MapTile& tile) const
{
    if (!tiles_ || tile.id >= byteCount_)
        return 0;
    uint8_t b = bytes_[tile.id];
    uint32_t framed = uint32_t(b) + tile.frame;
    // A tile whose first byte is 32 gives 34 for frame 2, provided entry 34 holds it too;
    // otherwise the answer falls back to 32.
    if (tile.frame <= 4 && framed < byteCount_ && tiles_[framed] == tile.id)
        return uint8_t(framed);
    return b;
}

uint16_t VarnelSaveIds::dngMapToModule(uint8_t byte) const
{
    if (!tiles_)
        return 0;
    // Only the low two bits choose the field, so 0xA5 gives token 17, as 0xA1 does.
    if (byte >= 0xA0 && byte <= 0xAF)
        return tokens_[16 + (byte & 3)];
    return tokens_[byte >> 4];
}

uint8_t VarnelSaveIds::moduleToDngMap(uint16_t tileId) const
{
    if (!tiles_)
        return 0;
    // The first match wins: ceiling_hole sits at 5 and 8 and gives 0x50, while poison_field, at 10
    // and 16, gives 0xA0 from either.
    for (uint32_t i = 0; i < kDungeonTokens; ++i)
        if (tokens_[i] == tileId)
            return uint8_t(i < 16 ? i * 16 : 0xA0 + (i - 16));
    return 0;
}

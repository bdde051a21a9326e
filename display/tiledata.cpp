/*
 * Builds the tile set, image set and tile animations from the configuration's plain definitions.
 * The builders are reached through the function pointers in configBuilders, which the last
 * function fills. In each set a later definition takes over a name used before: replaced images
 * and animations are deleted, while a replaced tile stays reachable by its id. Only the tile
 * builder reports a fault to its caller, through an error text and a null result.
 */
#include "display/tiledata.h"

#include "data/config_builders.h"
#include "display/gpu.h"
#include "display/imagemgr.h"
#include "display/tileanim.h"
#include "display/tileset.h"

namespace {

Tileset* newTileset(const ConfTileDef* defs, uint32_t count, std::string* error)
{
    Tileset* set = new Tileset(count);
    for (uint32_t i = 0; i < count; ++i) {
        const ConfTileDef& d = defs[i];
        Tile& t = set->tiles[i];
        // The id is the array index, which is what lets a MapTile's id find its tile. The array is
        // never resized here, so the pointers kept in nameIndex stay valid.
        t.id = uint16_t(i);
        t.name = d.name;
        t.rule = d.rule;
        t.image = d.image;
        t.animation = d.animation;
        // The frame count must be in place before trySetDirections below compares the letters with
        // it.
        t.frames = d.frames;
        t.opacity = d.opacity;
        t.replacementBg = d.replacement;
        t.waterReplacementBg = d.waterReplacement;
        t.dungeonTiling = d.dungeonTiling;
        if (d.hasDirections) {
            *error = t.trySetDirections(d.directions.c_str());
            if (!error->empty()) {
                // The set's destructor goes by capacity, not by the count that is still to be set,
                // so a half-filled set is released whole.
                delete set;
                return nullptr;
            }
        }
        // A later tile of the same name takes the name.
        set->nameIndex[d.name] = &t;
    }
    set->count = count;
    return set;
}

void deleteTileset(Tileset* set)
{
    delete set;
}

int32_t tileId(const Tileset* set, uint16_t name)
{
    const Tile* t = set->getByName(name);
    // Ids are 16 bits wide, so -1 in the wider result can't be mistaken for one.
    return t ? t->id : -1;
}

ImageSet* newImageSet(const ConfImageDef* defs, uint32_t count)
{
    ImageSet* set = new ImageSet();
    for (uint32_t i = 0; i < count; ++i) {
        const ConfImageDef& d = defs[i];
        ImageInfo* info = new ImageInfo();
        info->name = d.name;
        info->file = d.file;
        info->width = d.width;
        info->height = d.height;
        info->depth = d.depth;
        info->fileType = d.fileType;
        info->tiles = d.tiles;
        info->fixup = d.fixup;
        if (!d.subImages.empty()) {
            // The count field holds 16 bits; sub-images past 65535 are dropped rather than letting
            // the count wrap.
            info->subImageCount = uint16_t(d.subImages.size() < 0xFFFF ? d.subImages.size() : 0xFFFF);
            info->subImages = new SubImage[info->subImageCount];
            for (uint32_t k = 0; k < info->subImageCount; ++k) {
                const ConfSubImage& s = d.subImages[k];
                info->subImages[k] = {s.name, int16_t(s.x), int16_t(s.y), int16_t(s.width),
                                      int16_t(s.height), s.cels};
                // A later sub-image of the same name takes it.
                if (s.indexed)
                    info->subImageIndex[s.name] = k;
            }
        }
        // A later record of the same name takes the name.
        ImageInfo*& slot = set->images[d.name];
        // For a new name the map has just made a null entry, and deleting null does nothing. For a
        // repeated name this frees the earlier record, which nothing else in this function holds.
        delete slot;
        slot = info;
    }
    return set;
}

TileAnimSet* newTileAnims(const ConfTileAnimDef* defs, uint32_t count, uint8_t* records)
{
    TileAnimSet* set = new TileAnimSet();
    // The steps are used in place, not copied. The records must therefore outlive the set and be
    // writable, as drawing stores its state in them.
    TileAnimTransform* steps = reinterpret_cast<TileAnimTransform*>(records);
    for (uint32_t i = 0; i < count; ++i) {
        TileAnim* anim = new TileAnim();
        anim->name = defs[i].name;
        anim->random = defs[i].random;
        // The first index counts records, not bytes: 3 means byte 60. The run must lie within the
        // records, since no length is passed to check it against.
        for (uint32_t k = 0; k < defs[i].count; ++k)
            anim->steps.push_back(steps + defs[i].first + k);
        TileAnim*& slot = set->anims[defs[i].name];
        delete slot;
        slot = anim;
    }
    return set;
}

} // namespace

void tiledata_installConfigBuilders()
{
    configBuilders.newTileset = newTileset;
    configBuilders.deleteTileset = deleteTileset;
    configBuilders.tileId = tileId;
    configBuilders.newImageSet = newImageSet;
    configBuilders.newTileAnims = newTileAnims;
    // Draw lists are made of the renderer's quads.
    configBuilders.emitQuad = gpu_emitQuad;
}

// Display tables from the configuration: the image set with its
// sub-images, the commands of an atlas, the textured quads of a GUI draw
// list and the tile animations, built when the display asks for them.
//
// Module data sizes these tables, so each is checked where it is read: a
// draw list of zero size is not scaled, and a tile animation's transforms
// stay within the records of its binary.

#include "data/config_zephel.h"

#include "platform/error.h"

#include <cstdlib>

namespace {

bool isWord(const UCell* c) { return ur_is(c, UT_WORD); }
bool isCoord(const UCell* c) { return ur_is(c, UT_COORD); }

// Bytes of one transform record of a tile animation.
const uint32_t kTransformSize = 20;
// Floats of one quad: 6 vertices of 7 floats.
const int kQuadFloats = 42;

} // namespace

//----------------------------------------------------------------------------
// Image set

static void readSubImages(UThread* ut, const UCell* block, uint16_t cel, ConfImageDef* d)
{
    UBlockIt it;
    ur_blockIt(ut, &it, block);
    d->subImages.reserve(size_t((it.end - it.it) / 2));
    for (; it.end - it.it >= 2; it.it += 2) {
        const UCell* c = it.it + 1;
        if (!isWord(it.it) || !isCoord(c))
            break;
        ConfSubImage s;
        s.name = ur_atom(it.it);
        s.x = uint16_t(confNum(c, 0));
        s.y = uint16_t(confNum(c, 1));
        s.width = uint16_t(confNum(c, 2));
        s.cels = c->coord.len < 5 ? 1 : uint16_t(confNum(c, 4));
        // The cels stand stacked inside the rectangle.
        int height = confNum(c, 3);
        s.height = uint16_t(s.cels > 1 ? height * s.cels : height);
        s.indexed = s.name != cel;
        d->subImages.push_back(s);
    }
}

ImageSet* ConfigZephel::buildImageSet(std::string* error)
{
    UBlockIt it;
    if (!blockIt(&it, CONF_IMAGESETS))
        return nullptr;
    std::vector<ConfImageDef> images;
    for (; it.it != it.end; it.it += 5) {
        const UCell* r = it.it;
        bool fileForm = it.end - r >= 5 && isWord(r) && ur_is(r + 1, UT_STRING) &&
                        isCoord(r + 2) && isCoord(r + 3) &&
                        (ur_is(r + 4, UT_BLOCK) || ur_is(r + 4, UT_NONE));
        bool atlasForm = it.end - r >= 5 && isWord(r) && isWord(r + 1) && isCoord(r + 2) &&
                         ur_is(r + 3, UT_BLOCK) && ur_is(r + 4, UT_NONE);
        if (!fileForm && !atlasForm) {
            *error = "Invalid image parameters";
            return nullptr;
        }
        ConfImageDef d;
        d.name = ur_atom(r);
        d.width = confNum(r + 2, 0);
        d.height = confNum(r + 2, 1);
        if (fileForm) {
            d.file = confStringId(r + 1);
            d.depth = uint8_t(confNum(r + 2, 2));
            d.fileType = uint8_t(confNum(r + 3, 0));
            d.tiles = uint16_t(confNum(r + 3, 1));
            d.fixup = uint8_t(confNum(r + 3, 2));
            if (ur_is(r + 4, UT_BLOCK))
                readSubImages(thread_, r + 4, symbols[SYM_CEL], &d);
        } else {
            d.file = uint32_t(r[3].series.buf);
            d.fileType = 9;
        }
        images.push_back(std::move(d));
    }
    if (!configBuilders.newImageSet) {
        *error = "The image set cannot be built: the display has not installed its builders";
        return nullptr;
    }
    return configBuilders.newImageSet(images.data(), uint32_t(images.size()));
}

ImageSet* Config::newImageSet()
{
    std::string error;
    ImageSet* set = configZephel(this)->buildImageSet(&error);
    if (!error.empty())
        errorFatal("%s", error.c_str());
    return set;
}

//----------------------------------------------------------------------------
// Atlases

int Config::atlasImages(UIndex blockId, AtlasSubImage* commands, int max)
{
    // The id comes from an image set entry of this configuration.
    if (blockId <= 0 || blockId >= thread_->store.used)
        return 0;
    const UDataBuffer* blk = ur_storeBuffer(thread_, blockId);
    if (blk->type != UT_BLOCK)
        return 0;
    const ConfigZephel* z = configZephel(this);
    const UCell* c = blk->ptr.cell;
    const UCell* end = c + blk->used;
    uint16_t kind = 0;
    int n = 0;
    while (c != end && n < max) {
        AtlasSubImage& a = commands[n];
        if ((isWord(c) || ur_is(c, UT_OPTION)) && c + 1 != end && isCoord(c + 1)) {
            const UCell* q = c + 1;
            if (isWord(c)) {
                a.kind = ur_atom(c);
                a.width = a.height = 0;
            } else {
                kind = ur_atom(c) == z->symbols[SYM_RECT] ? 2 : 1;
                a.kind = kind;
                a.width = confNum(q, 2);
                a.height = confNum(q, 3);
            }
            a.x = confNum(q, 0);
            a.y = confNum(q, 1);
            c += 2;
            ++n;
        } else if (isCoord(c)) {
            a.kind = kind;
            a.x = confNum(c, 0);
            a.y = confNum(c, 1);
            a.width = confNum(c, 2);
            a.height = confNum(c, 3);
            ++c;
            ++n;
        } else {
            ++c;
        }
    }
    return n;
}

//----------------------------------------------------------------------------
// Draw lists

float* Config::newDrawList(uint16_t name, int* floatCount)
{
    UBlockIt it;
    if (!configZephel(this)->blockIt(&it, CONF_DRAWLISTS))
        return nullptr;
    const UCell* r = nullptr;
    for (; it.end - it.it >= 3; it.it += 3)
        if (ur_isWordType(ur_type(it.it)) && ur_atom(it.it) == name) {
            r = it.it;
            break;
        }
    if (!r || !isCoord(r + 1) || !ur_is(r + 2, UT_BLOCK))
        return nullptr;
    float tw = confNum(r + 1, 0), th = confNum(r + 1, 1);
    float lw = confNum(r + 1, 2), lh = confNum(r + 1, 3);
    if (tw == 0 || th == 0 || lw == 0 || lh == 0)
        return nullptr;
    if (!configBuilders.displaySize || !configBuilders.emitQuad)
        errorFatal("Draw lists need the screen and the renderer, which are not there yet");
    int32_t width, height;
    if (!configBuilders.displaySize(&width, &height))
        return nullptr;
    float sx = float(width) / lw;
    float sy = float(height) / lh;

    UBlockIt quads;
    ur_blockIt(thread_, &quads, r + 2);
    size_t count = 0;
    for (const UCell* q = quads.it; q != quads.end; ++q)
        count += isCoord(q) ? 1 : 0;
    float* list = static_cast<float*>(std::malloc(sizeof(float) * (count ? count : 1) * kQuadFloats));
    if (!list)
        return nullptr;
    float* out = list;
    for (const UCell* q = quads.it; q != quads.end; ++q) {
        if (!isCoord(q))
            continue;
        float x0 = confNum(q, 0), y0 = confNum(q, 1), w = confNum(q, 2), h = confNum(q, 3);
        float dx = confNum(q, 4), dy = confNum(q, 5);
        // Destination y counts from the bottom of the display.
        const float rect[4] = {dx * sx, (lh - dy - h) * sy, w * sx, h * sy};
        const float tex[4] = {(x0 + 0.5f) / tw, (y0 + 0.5f) / th, (x0 + w - 0.5f) / tw,
                              (y0 + h - 0.5f) / th};
        out = configBuilders.emitQuad(out, rect, tex);
    }
    *floatCount = int(count * kQuadFloats);
    return list;
}

//----------------------------------------------------------------------------
// Tile animations

TileAnimSet* Config::newTileAnims()
{
    UBlockIt it;
    if (!configZephel(this)->blockIt(&it, CONF_TILEANIMS))
        return nullptr;
    if (!configBuilders.newTileAnims)
        errorFatal("Tile animations cannot be built: the display has not installed its builders");
    std::vector<ConfTileAnimDef> anims;
    uint8_t* records = nullptr;
    const UCell* last = it.end - it.it > 2 ? it.end - 1 : nullptr;
    if (last && ur_is(last, UT_BINARY)) {
        UDataBuffer* bin = ur_bufferSeries(thread_, last);
        // The records are read from the buffer's start, where they are
        // aligned for their 16-bit fields.
        uint32_t total = uint32_t(bin->used) / kTransformSize;
        records = bin->ptr.b;
        for (const UCell* p = it.it; p + 1 < last && isWord(p) && isCoord(p + 1); p += 2) {
            ConfTileAnimDef a;
            a.name = ur_atom(p);
            int32_t first = confNum(p + 1, 0);
            a.first = first < 0 ? 0 : uint32_t(first) > total ? total : uint32_t(first);
            a.random = confNum(p + 1, 1);
            anims.push_back(a);
        }
        // Each runs to the next one's first transform, the last to the end;
        // ranges out of order or past the records are cut.
        for (size_t k = 0; k < anims.size(); ++k) {
            uint32_t end = k + 1 < anims.size() ? anims[k + 1].first : total;
            anims[k].count = end > anims[k].first ? end - anims[k].first : 0;
        }
    }
    return configBuilders.newTileAnims(anims.data(), uint32_t(anims.size()), records);
}

// The configuration on arbitrary CONF data: serialized contexts read as
// the CONF of one layer, or of a base and an extension merged (two inputs
// separated by the bytes "QSEP"); then every table is built and asked for
// what the game asks of it, and the display tables are made.  The vendors'
// script is not run: it is code, and may loop.
#include "data/config_zephel.h"
#include "data/services.h"
#include "display/imagemgr.h"
#include "display/tileanim.h"
#include "display/tiledata.h"
#include "display/tileset.h"
#include "game/creature.h"
#include "game/gamedata.h"
#include "game/map.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

volatile uint32_t sink;

bool loadMap(Map* m, FILE*)
{
    size_t cells = size_t(m->width) * m->height * (m->levels ? m->levels : 1);
    m->data = new uint16_t[cells < 4096 ? cells + 1 : 4097]();
    return true;
}

float* emitQuad(float* out, const float rect[4], const float tex[4])
{
    for (int i = 0; i < 42; ++i)
        out[i] = rect[i % 4] + tex[i % 4];
    return out + 42;
}

bool displaySize(int32_t* w, int32_t* h)
{
    *w = 320;
    *h = 200;
    return true;
}

void setUp()
{
    tiledata_installConfigBuilders();
    gamedata_installConfigBuilders();
    configBuilders.loadMap = loadMap;
    configBuilders.emitQuad = emitQuad;
    configBuilders.displaySize = displaySize;
}

// Reads every field the game reads of the tables.
void askTables(ConfigZephel* z)
{
    Config* c = z;
    uint32_t n = 0;
    for (uint32_t i = 0; c->armor(i); ++i)
        sink = sink + uint32_t(std::strlen(c->armor(i)->getName())) + c->armor(i)->defense;
    for (uint32_t i = 0; c->weapon(i); ++i)
        sink = sink + uint32_t(std::strlen(c->weapon(i)->getName())) +
               uint32_t(std::strlen(c->weapon(i)->getAbbrev()));
    Creature* const* creatures = c->creatureTable(&n);
    for (uint32_t i = 0; i < n; ++i)
        sink = sink + creatures[i]->tile.id + uint32_t(std::strlen(c->confString(creatures[i]->name)));
    Tileset* set = c->tileset();
    for (uint32_t i = 0; set && i < set->count; ++i) {
        Tile* t = set->get(i);
        sink = sink + t->rule->flags + t->directionCount + t->directions[6];
        if (Creature* cr = c->creatureOfTile(i))
            sink = sink + cr->id;
    }
    const VarnelSaveIds* ids = c->usaveIds();
    for (int b = 0; b < 256; ++b) {
        MapTile t = ids->moduleId(uint8_t(b));
        sink = sink + ids->varnelId(t) + ids->dngMapToModule(uint8_t(b)) +
               ids->moduleToDngMap(t.id);
    }
    const Layout* layouts = c->layouts(&n);
    for (uint32_t i = 0; i < n; ++i)
        sink = sink + uint32_t(std::strlen(c->confString(layouts[i].name)));
    for (int32_t g = -1; g < 12; ++g)
        if (const Coords* m = c->moongateCoords(g))
            sink = sink + uint32_t(m->x);
    for (int32_t v = 0; v < 40; ++v) {
        uint32_t pairs;
        const float* p = c->voiceParts(v, &pairs);
        if (p && pairs)
            sink = sink + (p[2 * pairs - 1] > 0.0f);
    }
    if (const uint8_t* pal = c->egaPalette())
        sink = sink + pal[63];
    for (uint32_t id = 0; id < z->configData.maps.size(); ++id)
        if (Map* m = c->map(id)) {
            sink = sink + uint32_t(std::strlen(m->getName())) + uint32_t(m->portals.size());
            for (const auto& label : m->labels)
                sink = sink + uint32_t(label.second.x);
        }
}

void askDisplay(ConfigZephel* z)
{
    std::string error;
    std::unique_ptr<ImageSet> images(z->buildImageSet(&error));
    if (images)
        for (const auto& entry : images->images) {
            const ImageInfo* info = entry.second;
            sink = sink + info->subImageCount + uint32_t(info->subImageIndex.size());
            for (uint32_t k = 0; k < info->subImageCount; ++k)
                sink = sink + uint16_t(info->subImages[k].height);
            if (info->fileType == 9) {
                AtlasSubImage cmds[64];
                int got = z->atlasImages(UIndex(info->file), cmds, 64);
                for (int k = 0; k < got; ++k)
                    sink = sink + cmds[k].kind;
            } else {
                sink = sink + uint32_t(std::strlen(z->confString(info->file)));
            }
        }
    std::vector<uint16_t> names;
    UBlockIt it;
    if (z->blockIt(&it, CONF_DRAWLISTS))
        for (; it.end - it.it >= 3; it.it += 3)
            if (ur_isWordType(ur_type(it.it)))
                names.push_back(ur_atom(it.it));
    for (uint16_t name : names) {
        int floats = 0;
        float* list = z->newDrawList(name, &floats);
        if (list && floats)
            sink = sink + (list[floats - 1] > 0.0f);
        std::free(list);
    }
    std::unique_ptr<TileAnimSet> anims(z->newTileAnims());
    if (anims)
        for (const auto& entry : anims->anims)
            for (TileAnimTransform* step : entry.second->steps)
                sink = sink + step->kind + step->maxColor[3];
}

// One script environment serves many inputs, since making one costs far
// more than a configuration; it is made afresh now and then, so that the
// atoms the inputs intern cannot fill its table.
UThread* environment()
{
    static UThread* ut = nullptr;
    static int uses = 0;
    if (ut && ++uses % 2000 == 0) {
        zephel_freeEnv(ut);
        ut = nullptr;
    }
    if (!ut) {
        UEnvironmentParams params;
        ut = zephel_makeEnv(zephel_envParam(&params));
        if (!ut)
            std::abort();
    }
    return ut;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (setUp(), true);
    (void) ready;
    const uint8_t* sep = static_cast<const uint8_t*>(memmem(data, size, "QSEP", 4));
    ConfigZephel* z = new ConfigZephel(environment());
    qel.config = z;
    const char* message = z->readConf(data, sep ? size_t(sep - data) : size);
    if (!message && sep)
        message = z->readConf(sep + 4, size - size_t(sep + 4 - data));
    if (!message && z->confContext) {
        std::string failed = z->buildTables();
        if (failed.empty())
            failed = z->vendors(false);
        // Everything the tables name must live through a collection.
        ur_recycle(z->zephelThread());
        if (failed.empty()) {
            askTables(z);
            askDisplay(z);
        }
    }
    qel.config = nullptr;
    delete z;
    return 0;
}

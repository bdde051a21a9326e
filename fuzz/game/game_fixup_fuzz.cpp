// A saved monster table ("monsters.sav" and "outmonst.sav" are outside
// input) placed on a map as the game controller places it when a game
// starts, then written back as a save writes it.  Tiles, positions and
// levels come from the file unchecked: bytes that name no tile, creatures
// off the map or on levels it lacks, objects in the creatures' records.
//
// Input: a first byte that chooses the map (even: an outer map, odd: a
// dungeon of eight levels), then the table's 256 bytes in their planes
// (zero-filled when shorter).
#include "data/savegame.h"
#include "data/services.h"
#include "display/tileset.h"
#include "fuzz/game/fuzz_config.h"
#include "game/context.h"
#include "game/dungeon.h"
#include "game/game.h"
#include "game/location.h"
#include "game/map.h"
#include "game/worldhooks.h"

#include <cstdio>
#include <cstring>

namespace {

const char kConf[] =
    "context [\n"
    "armour: [] weapons: []\n"
    "creatures: [\n"
    "  0,0,0,48,4,1 \"Rat\" rat 0,0,0,0,0  1,0,0,64,8,1 \"Orc\" orc 0,1,0,0,0\n"
    "  2,0,0,64,8,1 \"Eel\" eel 0,4,0,0,0 ]\n"
    "imagesets: [] drawlists: [] tileanims: [] layouts: [] maps: []\n"
    "tilerules: [ default 0,0  land 0,0,126,126,1536,0  being 0,0,0,126,0,0\n"
    "  ship 0,0,126,126,1,0 ]\n"
    "tileset: [\n"
    "  grass land none none none 1,0,0  brick_floor land none none none 1,0,0\n"
    "  rat being none none none 1,0,0  orc being none none wnes 4,0,0\n"
    "  eel being none none none 1,0,0  ship ship none none wnes 4,0,0\n"
    "  chest land none none none 1,0,0 ]\n"
    "saveids: [ grass brick_floor rat 4 orc eel 4 ship chest ]\n"
    "voiceparts: [] unused: none vendors: [] egapalette: none\n"
    "]\n";

template <class M>
M* makeMap(int type, int levels)
{
    M* m = new M();
    m->type = uint8_t(type);
    m->width = m->boundWidth = m->height = m->boundHeight = 8;
    m->levels = uint16_t(levels);
    m->tileset = qel.config->tileset();
    const size_t cells = size_t(64) * size_t(levels);
    m->data = new uint16_t[cells];
    for (size_t i = 0; i < cells; ++i)
        m->data[i] = 0;
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Config* config = fuzzconfig_make(kConf, "game_fixup_fuzz");
    static Map* world = makeMap<Map>(MAPTYPE_WORLD, 1);
    static Dungeon* dungeon = makeMap<Dungeon>(MAPTYPE_DUNGEON, 8);
    (void)config;

    uint8_t bytes[MONSTERTABLE_FILE_SIZE] = {};
    const bool inDungeon = size > 0 && (data[0] & 1);
    if (size > 1)
        std::memcpy(bytes, data + 1, std::min(size - 1, sizeof bytes));
    FILE* f = fmemopen(bytes, sizeof bytes, "rb");
    SaveGameMonsterRecord table[MONSTERTABLE_SIZE];
    const bool read = f && saveGameMonstersRead(table, f);
    if (f)
        std::fclose(f);
    if (!read)
        return 0;

    Map* map = inDungeon ? static_cast<Map*>(dungeon) : world;
    gameFixupObjects(map, table);
    SaveGameMonsterRecord back[MONSTERTABLE_SIZE];
    std::memset(back, 0, sizeof back);
    if (inDungeon)
        map->fillMonsterTableDungeon(back);
    else
        map->fillMonsterTable(back);
    map->clearObjects();
    return 0;
}

// The map loader on arbitrary map files and map chunks of every kind of
// map, with and without a saved dungeon, followed by what the game asks of
// a loaded map: its tiles at every level, valid moves, the people placed,
// the monster tables, the dungeon's tokens and the bytes it saves.
//
// Input: 8 bytes of map settings, then the file (or chunk), then
// optionally the bytes "QSEP" and a saved dungeon.  The settings: kind
// (low 3 bits; 5 to 7 are no kind; bit 7 a module chunk), width, height,
// chunk size, levels, rooms, map id, and 0.
#include "data/savegame.h"
#include "data/vnfile.h"
#include "data/services.h"
#include "display/tileset.h"
#include "fuzz/game/fuzz_config.h"
#include "game/combatmap.h"
#include "game/dungeon.h"
#include "game/maploader.h"
#include "game/person.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

volatile uint32_t sink;

// A tile set in which every played-game byte names a tile: terrain, the
// transports, the dungeon features, and creature tiles for bytes 32 to
// 127 (whose templates the people take).
const char kConf[] =
    "context [\n"
    "armour: [] weapons: []\n"
    "creatures: [\n"
    "  0,0,0,48,4,1 \"Walker\" walker 0,0,0,0,0\n"
    "  1,0,0,48,4,1 \"Swimmer\" swimmer 0,4,0,0,0\n"
    "  2,0,0,48,4,1 \"Flier\" flier 0,16,0,0,0\n"
    "  3,0,0,48,4,1 \"Sharer\" sharer 512,66,0,0,0\n"
    "  4,0,0,48,4,1 \"Guard\" guard 0,1,0,0,0\n"
    "  5,0,0,48,4,1 \"Beggar\" beggar 512,2,0,0,0 ]\n"
    "imagesets: [] drawlists: [] tileanims: [] layouts: [] maps: []\n"
    "tilerules: [ default 0,0  land 0,0,126,126,1536,0  deep 0,0,0,126,2048,3\n"
    "  rock 0,0,0,126,0,12  being 0,0,0,126,0,0  ship 0,0,126,126,1,0\n"
    "  horse 0,0,126,126,2,0  wall 0,0,0,0,0,8 ]\n"
    "tileset: [\n"
    "  deep_water deep none none none 1,0,0  grass land none none none 1,0,0\n"
    "  mountains rock none none none 1,1,0  avatar default none none none 1,0,0\n"
    "  ship ship none none wnes 4,0,0  horse horse none none we 2,0,0\n"
    "  walker being none none none 1,0,0  swimmer being none none none 1,0,0\n"
    "  flier being none none none 1,0,0  sharer being none none none 1,0,0\n"
    "  guard being none none none 1,0,0  beggar being none none none 1,0,0\n"
    "  brick_floor land none none none 1,0,0  up_ladder default none none none 1,0,0\n"
    "  down_ladder default none none none 1,0,0  up_down_ladder default none none none 1,0,0\n"
    "  chest default none none none 1,0,0  ceiling_hole default none none none 1,0,0\n"
    "  floor_hole default none none none 1,0,0  magic_orb default none none none 1,0,0\n"
    "  fountain default none none none 1,0,0  poison_field default none none none 1,0,0\n"
    "  energy_field default none none none 1,0,0  fire_field default none none none 1,0,0\n"
    "  sleep_field default none none none 1,0,0  dungeon_altar default none none none 1,0,0\n"
    "  dungeon_door default none none none 1,0,0  dungeon_room default none none none 1,0,0\n"
    "  secret_door default none none none 1,0,0  brick_wall wall none none none 1,0,0 ]\n"
    "saveids: [ 4 deep_water 4 grass 4 mountains 4 brick_floor 4 ship 2 horse 2 avatar\n"
    "  8 chest 16 walker 16 swimmer 16 flier 16 sharer 16 guard 16 beggar\n"
    "  8 up_ladder 8 down_ladder 8 up_down_ladder 8 ceiling_hole 8 floor_hole\n"
    "  8 magic_orb 8 fountain 8 poison_field 8 energy_field 8 fire_field 8 sleep_field\n"
    "  8 dungeon_altar 8 dungeon_door 8 dungeon_room 8 secret_door 8 brick_wall ]\n"
    "voiceparts: [] unused: none vendors: [] egapalette: none\n"
    "]\n";

Map* makeMap(int type)
{
    switch (type) {
    case MAPTYPE_CITY: return new City();
    case MAPTYPE_COMBAT: return new CombatMap();
    case MAPTYPE_DUNGEON: return new Dungeon();
    case MAPTYPE_SHRINE:
    case MAPTYPE_WORLD: return new Map();
    default: return new Map();
    }
}

// What the game asks of a loaded map.
void exercise(Map* m)
{
    SaveGameMonsterRecord records[MONSTERTABLE_SIZE];
    const Tile* walker = m->tileset->getByName(qel.config->intern("walker"));
    // Two levels and one past the last are enough to meet every case.
    for (int z = 0; z < (m->levels < 2 ? m->levels : 2) + 1; ++z)
        for (int y = -1; y <= m->height; ++y)
            for (int x = -1; x <= m->width; ++x) {
                Coords at(x, y, z);
                const Tile* t = m->tileTypeAt(at, 2);
                sink = sink + (t ? t->id : 0);
                if (((x ^ y) & 7) == 0)
                    sink = sink + uint32_t(m->getValidMoves(at, MapTile(walker->id)));
            }
    if (City* city = dynamic_cast<City*>(m)) {
        city->addPeople();
        for (const Person* p : city->persons)
            sink = sink + p->npcType + p->discourseId + uint32_t(p->start.x);
        m->fillMonsterTable(records);
        city->removeAllPeople();
    }
    if (CombatMap* combat = dynamic_cast<CombatMap*>(m)) {
        for (const Coords& at : combat->creatureStart)
            m->addCreature(qel.config->creature(0), at);
        m->fillMonsterTable(records);
    }
    if (Dungeon* d = dynamic_cast<Dungeon*>(m)) {
        for (int z = 0; z < d->levels; ++z)
            for (int i = 0; i < 64; ++i) {
                Coords at(i % 8, i / 8, z);
                sink = sink + uint32_t(d->tokenAt(at) + d->subTokenAt(at)) +
                       d->ladderUpAt(at) + d->ladderDownAt(at) + d->validTeleportLocation(at);
            }
        for (uint32_t r = 0; r < d->roomCount; ++r) {
            const DungeonRoom& room = d->rooms[r];
            sink = sink + room.triggers[3].tile + room.creatureTiles[15] + room.trailing[6];
            sink = sink + d->roomMaps[r]->getTileFromData(Coords(10, 10));
        }
        d->addCreature(qel.config->creature(0), Coords(1, 1, 0));
        d->fillRawMap();
        m->fillMonsterTableDungeon(records);
        d->unloadRooms();
    }
    sink = sink + records[0].tile;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Config* config = fuzzconfig_make(kConf, "maploader_fuzz");
    qel.config = config;
    if (size < 8)
        return 0;
    const uint8_t* sep = static_cast<const uint8_t*>(memmem(data + 8, size - 8, "QSEP", 4));
    size_t fileSize = (sep ? size_t(sep - data) : size) - 8;
    int type = data[0] & 7;
    std::unique_ptr<Map> m(makeMap(type));
    m->type = uint8_t(type);
    m->width = data[1];
    m->height = data[2];
    m->chunk_width = m->chunk_height = data[3];
    m->levels = data[4];
    m->id = data[6];
    m->tileset = config->tileset();
    if (Dungeon* d = dynamic_cast<Dungeon*>(m.get()))
        d->roomCount = data[5];
    if (City* c = dynamic_cast<City*>(m.get()))
        c->personroles = {{5, 1}, {14, 2}, {7, 40}};

    std::unique_ptr<VNFILE> file(maploader_memoryFile(data + 8, fileSize));
    FILE* saved = nullptr;
    std::string savedBytes;
    if (sep) {
        savedBytes.assign(reinterpret_cast<const char*>(sep + 4), size - size_t(sep + 4 - data));
        saved = fmemopen(savedBytes.empty() ? nullptr : &savedBytes[0], savedBytes.size(), "rb");
    }
    std::string why;
    if (maploader_read(m.get(), file.get(), (data[0] & 0x80) != 0, saved, &why))
        exercise(m.get());
    else
        sink = sink + uint32_t(why.size());
    if (saved)
        std::fclose(saved);
    return 0;
}

/*
 * Fills a configured map from an open source, either a file of the played game or a module chunk
 * copied into memory. loadMap picks the source, maploader_read wraps it in a Loader, and readMap
 * runs the steps for the map's kind. Those steps share one file position, so they must run in the
 * order in which the pieces lie in the source. A step that refuses its input records a reason and
 * returns false, and maploader_read then drops the tile data so that the map does not pass for
 * loaded.
 */
#include "game/maploader.h"

#include "data/cdi.h"
#include "data/config.h"
#include "data/services.h"
#include "data/vnfile.h"
#include "game/combatmap.h"
#include "game/dungeon.h"
#include "game/map.h"
#include "game/person.h"
#include "game/worldhooks.h"
#include "platform/error.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

namespace {

//----------------------------------------------------------------------------
// Sources

// A read-only file over bytes in memory.
class MemoryFile : public VNFILE {
public:
    MemoryFile(const void* data, size_t size)
        : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
    {
    }

    int close() override { return 0; }
    // Whence 1 counts from the current position, 2 from the end, other values from the start.
    // Landing exactly on the end is allowed; a target outside the bytes returns -1 and leaves the
    // position as it was.
    int seek(int32_t offset, int whence) override
    {
        int64_t base = whence == 1 ? pos_ : whence == 2 ? int64_t(bytes_.size()) : 0;
        int64_t to = base + offset;
        if (to < 0 || to > int64_t(bytes_.size()))
            return -1;
        pos_ = size_t(to);
        return 0;
    }
    int32_t tell() override { return int32_t(pos_); }
    size_t read(void* buffer, size_t size, size_t count) override
    {
        if (size == 0)
            return 0;
        // Whole items only: with 10 bytes left and a size of 4, two items are copied and the last
        // 2 bytes stay unread.
        size_t items = std::min(count, (bytes_.size() - pos_) / size);
        if (items)
            std::memcpy(buffer, bytes_.data() + pos_, items * size);
        pos_ += items * size;
        return items;
    }
    int getc() override { return pos_ < bytes_.size() ? bytes_[pos_++] : -1; }
    int putc(int) override { return -1; }
    int32_t length() override { return int32_t(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

//----------------------------------------------------------------------------
// The loader

struct Loader {
    Map* map;
    VNFILE* file;
    FILE* saved;
    // May be null, as in loadMapData; fail then drops the message.
    std::string* why;
    const VarnelSaveIds* ids;

    // Returns false in every case, so a step can end with it. Text past 255 characters is cut off.
    // The implicit object counts as argument 1, hence 2 and 3 in the attribute.
    bool fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[256];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        if (why)
            *why = text;
        return false;
    }

    // Bytes left in the source.
    size_t left() const
    {
        // A position outside the source gives 0 rather than wrapping to a huge unsigned count.
        int32_t length = vnflength(file), at = vnftell(file);
        return at >= 0 && at <= length ? size_t(length - at) : 0;
    }
    bool read(uint8_t* out, size_t n) { return vnfread(out, 1, n, file) == n; }
    uint16_t tileOf(uint8_t saveId) const { return ids->moduleId(saveId).id; }

    bool tiles();
    bool peopleTable(City* city);
    bool chunkPersons(City* city, unsigned count);
    bool conversations(City* city, uint32_t* count);
    bool combatStarts(CombatMap* combat);
    bool dungeon(Dungeon* d);
    bool room(Dungeon* d, uint32_t index, DungeonRoom* r);
    bool validPerson(const MapTile& shown, uint32_t x, uint32_t y, const char* what, int which);
};

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

bool Loader::tiles()
{
    Map* m = map;
    if (m->width == 0 || m->height == 0)
        return fail("the map has no size (%u x %u)", m->width, m->height);
    if (m->levels == 0)
        return fail("the map has no levels");
    // A chunk size of 0 makes the whole map one chunk, which also keeps the divisions below from
    // dividing by zero.
    uint32_t cw = m->chunk_width ? m->chunk_width : m->width;
    uint32_t ch = m->chunk_height ? m->chunk_height : m->height;
    if (m->width % cw || m->height % ch)
        return fail("its size %u x %u is not a whole number of %u x %u chunks", m->width,
                    m->height, cw, ch);
    // Counts one level, since the source has tiles for level 0 alone. Extra bytes are accepted,
    // because a town's people follow its tiles.
    size_t cells = size_t(m->width) * m->height;
    if (left() < cells)
        return fail("it holds %zu bytes of tile data, %zu wanted", left(), cells);
    m->boundWidth = m->width;
    m->boundHeight = m->height;
    m->chunk_width = uint16_t(cw);
    m->chunk_height = uint16_t(ch);
    delete[] m->data;
    // Every level is there, zero past the first, so that no query of a
    // level reads past the data.
    m->data = new (std::nothrow) uint16_t[cells * m->levels]();
    if (!m->data)
        return fail("there is no memory for %u levels of %zu cells", m->levels, cells);
    std::vector<uint8_t> chunk(size_t(cw) * ch);
    for (uint32_t j = 0; j < m->height / ch; ++j)
        for (uint32_t i = 0; i < m->width / cw; ++i) {
            if (!read(chunk.data(), chunk.size()))
                return fail("chunk (%u, %u) of the tile data is short", i, j);
            // On a map 256 wide with 32 x 32 chunks, cell (3, 2) of chunk (1, 0) goes to index (0
            // * 32 + 2) * 256 + 1 * 32 + 3 = 547.
            for (uint32_t y = 0; y < ch; ++y)
                for (uint32_t x = 0; x < cw; ++x)
                    m->data[(j * ch + y) * size_t(m->width) + i * cw + x] =
                        tileOf(chunk[y * cw + x]);
        }
    return true;
}

// Both callers test here before they allocate the Person, so a refusal leaves nothing to free.
// shown must already be a module tile, not a save id.
bool Loader::validPerson(const MapTile& shown, uint32_t x, uint32_t y, const char* what, int which)
{
    if (x >= map->width || y >= map->height)
        return fail("%s %d stands at (%u, %u), outside the map", what, which, x, y);
    if (!qel.config->creatureOfTile(shown.id))
        return fail("%s %d shows tile %u, which no creature shows", what, which, shown.id);
    return true;
}

// Without a hook the count stays 0 and the load still succeeds. An error message from the hook
// goes to errorFatal, not into the loader's reason.
bool Loader::conversations(City* city, uint32_t* count)
{
    *count = 0;
    if (!worldHooks.discourseLoad)
        return true;
    if (const char* message = worldHooks.discourseLoad(city, count))
        errorFatal("%s", message);
    return true;
}

// The table consists of 32-byte columns with one byte per person: tile at s, x at 32 + s, y at 64
// + s, previous tile at 96 + s, movement at 192 + s, conversation at 224 + s. Person 3 is thus
// read from bytes 3, 35, 67, 99, 195 and 227.
bool Loader::peopleTable(City* city)
{
    uint8_t t[MAPFILE_PEOPLE_SIZE];
    if (!read(t, sizeof t))
        return fail("the people table is short");
    // Keeps people under their table position, which conversations and roles refer to;
    // city->persons closes the gaps left by empty entries.
    Person* slots[32] = {};
    for (int s = 0; s < 32; ++s) {
        if (!t[s])
            continue;
        int movement;
        switch (t[192 + s]) {
        case 0x00: movement = MOVEMENT_FIXED; break;
        case 0x01: movement = MOVEMENT_WANDER; break;
        case 0x80: movement = MOVEMENT_FOLLOW; break;
        case 0xFF: movement = MOVEMENT_ATTACK; break;
        default: return fail("person %d has the unknown movement code %d", s, t[192 + s]);
        }
        MapTile shown = ids->moduleId(t[s]);
        if (!validPerson(shown, t[32 + s], t[64 + s], "person", s))
            return false;
        Person* p = new Person(shown);
        p->prevTile = ids->moduleId(t[96 + s]);
        p->start = Coords(t[32 + s], t[64 + s], 0);
        p->movement = movement;
        city->persons.push_back(p);
        slots[s] = p;
    }
    uint32_t talks;
    // Has to come before the loop, which needs the count. With 5 conversations, number 3 becomes
    // id 2, while 6 is ignored.
    conversations(city, &talks);
    // Conversation numbers count from 1; 0 is none.
    for (int s = 0; s < 32; ++s)
        if (slots[s] && t[224 + s] >= 1 && t[224 + s] <= talks)
            slots[s]->setDiscourseId(uint16_t(t[224 + s] - 1));
    // Role ids count from 1 as well, so id 5 means slots[4]. An id out of range or naming an empty
    // entry is passed over without failing the load.
    for (const PersonRole& r : city->personroles)
        if (r.id >= 1 && r.id <= 32 && slots[r.id - 1])
            slots[r.id - 1]->setNpcType(r.role);
    return true;
}

// Records hold little-endian words: role at 0, conversation at 2, x at 6, y at 8, movement at 10;
// byte 4 is the tile's save id. Unlike in the people table, movement is already the MOVEMENT_
// value, the conversation id is used without subtracting 1, and the shown tile doubles as the
// previous one.
bool Loader::chunkPersons(City* city, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        uint8_t r[MAPCHUNK_PERSON_SIZE];
        if (!read(r, sizeof r))
            return fail("person record %u of %u is short", i, count);
        uint16_t npcType = le16(r), talk = le16(r + 2), x = le16(r + 6), y = le16(r + 8);
        uint16_t movement = le16(r + 10);
        if (movement > MOVEMENT_ATTACK)
            return fail("person %u has the unknown movement %u", i, movement);
        MapTile shown = ids->moduleId(r[4]);
        if (!validPerson(shown, x, y, "person", int(i)))
            return false;
        Person* p = new Person(shown);
        p->prevTile = shown;
        p->start = Coords(x, y, 0);
        p->movement = movement;
        p->setDiscourseId(talk);
        if (npcType)
            p->setNpcType(npcType);
        city->persons.push_back(p);
    }
    uint32_t talks;
    return conversations(city, &talks);
}

bool Loader::combatStarts(CombatMap* combat)
{
    // The start table lies ahead of the tiles; calling tiles first would take start squares for
    // tiles.
    uint8_t t[MAPFILE_STARTS_SIZE];
    if (!read(t, sizeof t))
        return fail("the start table is short");
    if (!tiles())
        return false;
    // One loop covers both groups: creature x from byte 0 and y from 16, party x from 32 and y
    // from 40. k restarts at 0 for the party.
    for (int i = 0; i < CombatMap::kCreatureStarts + CombatMap::kPlayerStarts; ++i) {
        bool creature = i < CombatMap::kCreatureStarts;
        int k = creature ? i : i - CombatMap::kCreatureStarts;
        uint8_t x = creature ? t[k] : t[32 + k], y = creature ? t[16 + k] : t[40 + k];
        if (x >= combat->width || y >= combat->height)
            return fail("the %s start %d (%u, %u) lies outside the map",
                        creature ? "creature" : "party", k, x, y);
        (creature ? combat->creatureStart[k] : combat->playerStart[k]) = Coords(x, y, 0);
    }
    return true;
}

// Corrections of two rooms of the dungeon with map id 23, whose recorded
// start squares and tiles do not fit their rooms.
void fixRoomsOf23(uint32_t index, DungeonRoom* r, const VarnelSaveIds* ids)
{
    static const uint8_t east7x[8] = {8, 8, 9, 9, 9, 10, 10, 10};
    static const uint8_t east7y[8] = {3, 2, 3, 2, 1, 3, 2, 1};
    static const uint8_t west9x[8] = {2, 2, 1, 1, 1, 0, 0, 0};
    static const uint8_t west9y[8] = {9, 8, 9, 8, 7, 9, 8, 7};
    if (index == 7) {
        std::memcpy(r->partyStartX[ROOM_EAST], east7x, 8);
        std::memcpy(r->partyStartY[ROOM_EAST], east7y, 8);
        // South reuses the east lists with x and y exchanged: east (8, 3) becomes south (3, 8).
        std::memcpy(r->partyStartX[ROOM_SOUTH], east7y, 8);
        std::memcpy(r->partyStartY[ROOM_SOUTH], east7x, 8);
    } else if (index == 9) {
        static const uint8_t cx[3] = {4, 6, 5}, cy[3] = {5, 5, 6};
        for (int k = 0; k < 3; ++k) {
            r->creatureStartX[7 + k] = cx[k];
            r->creatureStartY[7 + k] = cy[k];
        }
        std::memcpy(r->partyStartX[ROOM_WEST], west9x, 8);
        std::memcpy(r->partyStartY[ROOM_WEST], west9y, 8);
        // Cells are indexed x + y * kSize. 60 and 22 are save ids and need converting, because
        // r->tiles already holds module tiles here.
        r->tiles[5 + 5 * DungeonRoom::kSize] = ids->moduleId(60).id;
        static const int cells[5][2] = {{0, 7}, {1, 7}, {0, 8}, {1, 8}, {0, 9}};
        for (const auto& cell : cells)
            r->tiles[cell[0] + cell[1] * DungeonRoom::kSize] = ids->moduleId(22).id;
    }
}

// A record is 16 trigger bytes and 240 others, so an offset in rest is the record offset minus 16.
// The bounds are checked after fixRoomsOf23, so that corrected rooms are judged by their corrected
// values.
bool Loader::room(Dungeon* d, uint32_t index, DungeonRoom* r)
{
    const int kMax = DungeonRoom::kSize - 1;
    uint8_t trig[16];
    for (uint8_t& b : trig) {
        int v = vnfgetc(file);
        if (v < 0)
            return fail("the triggers of room %u end early", index);
        b = uint8_t(v);
    }
    uint8_t rest[MAPFILE_ROOM_SIZE - 16];
    if (!read(rest, sizeof rest))
        return fail("room %u is short", index);
    for (int k = 0; k < DungeonRoom::kTriggers; ++k) {
        const uint8_t* t = trig + 4 * k;
        // After the tile, each byte packs one cell, the first number in the high four bits: 0x5A
        // gives 5 and 10. Four bits reach 15, beyond an 11 x 11 room, hence the check below.
        r->triggers[k] = {tileOf(t[0]), uint8_t(t[1] >> 4), uint8_t(t[1] & 15),
                          uint8_t(t[2] >> 4), uint8_t(t[2] & 15), uint8_t(t[3] >> 4),
                          uint8_t(t[3] & 15)};
    }
    for (int k = 0; k < DungeonRoom::kCreatures; ++k) {
        r->creatureTiles[k] = tileOf(rest[k]);
        r->creatureStartX[k] = rest[16 + k];
        r->creatureStartY[k] = rest[32 + k];
    }
    // Each side takes 16 bytes, eight x and then eight y: start 3 of side 2 has x at 48 + 32 + 3 =
    // 83 and y at 91.
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < DungeonRoom::kPartyStarts; ++k) {
            r->partyStartX[side][k] = rest[48 + 16 * side + k];
            r->partyStartY[side][k] = rest[56 + 16 * side + k];
        }
    for (int i = 0; i < DungeonRoom::kSize * DungeonRoom::kSize; ++i)
        r->tiles[i] = tileOf(rest[112 + i]);
    std::memcpy(r->trailing, rest + 233, sizeof r->trailing);
    if (d->id == 23)
        fixRoomsOf23(index, r, ids);

    // Everything a room names lies inside it (unused triggers and
    // creatures, whose tile byte is 0, are not looked at).
    for (int k = 0; k < DungeonRoom::kTriggers; ++k) {
        // Use is judged by the byte as read, since the module tile for save id 0 need not be 0.
        const DungeonRoomTrigger& g = r->triggers[k];
        if (trig[4 * k] && (g.x > kMax || g.y > kMax || g.changeX1 > kMax ||
                            g.changeY1 > kMax || g.changeX2 > kMax || g.changeY2 > kMax))
            return fail("trigger %d of room %u names a cell outside the room", k, index);
    }
    for (int k = 0; k < DungeonRoom::kCreatures; ++k)
        if (rest[k] && (r->creatureStartX[k] > kMax || r->creatureStartY[k] > kMax))
            return fail("creature %d of room %u starts outside the room", k, index);
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < DungeonRoom::kPartyStarts; ++k)
            if (r->partyStartX[side][k] > kMax || r->partyStartY[side][k] > kMax)
                return fail("party start %d of side %d of room %u lies outside the room", k,
                            side, index);
    return true;
}

bool Loader::dungeon(Dungeon* d)
{
    if (d->width != 8 || d->height != 8)
        return fail("a dungeon is 8 x 8 cells, not %u x %u", d->width, d->height);
    if (d->levels == 0)
        return fail("the dungeon has no levels");
    size_t n = size_t(d->levels) * 64;
    d->unloadRooms();
    d->rawMap = new uint8_t[n];
    // Saved levels replace those of the source, but the source must still be moved past its own
    // copy, because the rooms follow it. With 8 levels that is 512 bytes.
    if (saved) {
        if (std::fread(d->rawMap, 1, n, saved) != n)
            return fail("the saved dungeon holds fewer than %zu bytes", n);
        if (left() < n || vnfseek(file, int32_t(n), 1) != 0)
            return fail("the level data is short");
    } else if (!read(d->rawMap, n)) {
        return fail("the level data is short");
    }
    // The remainder must match exactly, neither short nor long: 16 rooms take 16 * 256 = 4096
    // bytes.
    size_t rooms = size_t(d->roomCount) * MAPFILE_ROOM_SIZE;
    if (left() != rooms)
        return fail("it holds %zu bytes of rooms where the configuration's %u rooms take %zu",
                    left(), d->roomCount, rooms);
    d->data = new uint16_t[n];
    // Level bytes have their own conversion, dngMapToModule, while room tiles go through moduleId.
    // rawMap keeps the unconverted bytes.
    for (size_t i = 0; i < n; ++i)
        d->data[i] = ids->dngMapToModule(d->rawMap[i]);
    d->boundWidth = d->width;
    d->boundHeight = d->height;
    d->rooms = new DungeonRoom[d->roomCount]();
    // The entries start as null, so a room that fails below leaves no stray pointers behind.
    d->roomMaps = new CombatMap*[d->roomCount]();
    for (uint32_t i = 0; i < d->roomCount; ++i)
        if (!room(d, i, &d->rooms[i]))
            return false;
    const int cells = DungeonRoom::kSize * DungeonRoom::kSize;
    // Runs once all rooms have passed their checks. Each map gets its own copy of the tiles,
    // because a Map deletes its data.
    for (uint32_t i = 0; i < d->roomCount; ++i) {
        CombatMap* m = new CombatMap();
        m->type = MAPTYPE_COMBAT;
        m->id = 0;
        m->border_behavior = 2;
        m->width = m->height = m->boundWidth = m->boundHeight = DungeonRoom::kSize;
        m->music = 8;
        m->flags = NO_LINE_OF_SIGHT;
        m->tileset = d->tileset;
        m->data = new uint16_t[cells];
        std::memcpy(m->data, d->rooms[i].tiles, sizeof(uint16_t) * cells);
        d->roomMaps[i] = m;
    }
    return true;
}

// Undoes a failed load so that the map does not count as loaded.
void unload(Map* map)
{
    if (Dungeon* d = dynamic_cast<Dungeon*>(map))
        d->unloadRooms();
    // Deleting null is harmless, so this works however far the load got.
    delete[] map->data;
    map->data = nullptr;
}

bool readMap(Loader& l, bool moduleChunk)
{
    Map* m = l.map;
    if (moduleChunk) {
        uint8_t h[MAPCHUNK_HEADER_SIZE];
        if (!l.read(h, sizeof h))
            return l.fail("the chunk's header is short");
        if (le16(h) != MAPCHUNK_MAGIC)
            return l.fail("the chunk does not begin with the map magic 6D 01");
        // These header values replace the configured size; the one byte at 7 serves as both chunk
        // width and height. A town's number of people is at 10. Other kinds continue in the switch
        // below, with the same layout as a played-game file.
        m->width = le16(h + 2);
        m->height = le16(h + 4);
        m->chunk_width = m->chunk_height = h[7];
        if (m->type == MAPTYPE_CITY) {
            // type is plain data and could disagree with the object's class, so the cast is tested
            // before City members are used.
            City* city = dynamic_cast<City*>(m);
            if (!city)
                return l.fail("a town map is no town");
            return l.tiles() && l.chunkPersons(city, le16(h + 10));
        }
    }
    switch (m->type) {
    case MAPTYPE_WORLD:
    case MAPTYPE_SHRINE:
        return l.tiles();
    case MAPTYPE_COMBAT: {
        CombatMap* combat = dynamic_cast<CombatMap*>(m);
        return combat ? l.combatStarts(combat) : l.fail("a combat map is no combat map");
    }
    case MAPTYPE_CITY: {
        City* city = dynamic_cast<City*>(m);
        return city ? l.tiles() && l.peopleTable(city) : l.fail("a town map is no town");
    }
    case MAPTYPE_DUNGEON: {
        Dungeon* d = dynamic_cast<Dungeon*>(m);
        return d ? l.dungeon(d) : l.fail("a dungeon map is no dungeon");
    }
    default:
        return l.fail("the map type %d is unknown", m->type);
    }
}

} // namespace

// The caller receives a newly allocated object. It holds its own copy of the bytes, so data need
// not outlive the call.
VNFILE* maploader_memoryFile(const void* data, size_t size)
{
    return new MemoryFile(data, size);
}

// The source stays open and remains the caller's. savedDungeon is ignored for kinds other than
// dungeons.
bool maploader_read(Map* map, VNFILE* source, bool moduleChunk, FILE* savedDungeon,
                    std::string* why)
{
    if (!qel.config) {
        if (why)
            *why = "no configuration is loaded";
        return false;
    }
    Loader l = {map, source, map->type == MAPTYPE_DUNGEON ? savedDungeon : nullptr, why,
                qel.config->usaveIds()};
    if (readMap(l, moduleChunk))
        return true;
    unload(map);
    return false;
}

bool loadMapData(Map* map, VNFILE* file, unsigned short)
{
    if (!qel.config)
        return false;
    Loader l = {map, file, nullptr, nullptr, qel.config->usaveIds()};
    return l.tiles();
}

namespace {

// The bytes of a map chunk, read out of its package.
bool chunkBytes(const CDIEntry* entry, std::vector<uint8_t>* out)
{
    // Copying the chunk gives the loader a source that ends where the chunk ends. On the whole
    // package, left would also count what follows, and the exact room check of a dungeon would
    // fail.
    VNFILE* f = vnfopen_stdio(qel.config->modulePath(entry));
    if (!f)
        return false;
    out->resize(entry->size);
    bool ok = vnfseek(f, int32_t(entry->offset), 0) == 0 &&
              vnfread(out->data(), 1, out->size(), f) == out->size();
    vnfclose(f);
    return ok;
}

} // namespace

bool loadMap(Map* map, FILE* savedDungeon)
{
    if (!qel.config)
        return false;
    std::string why;
    bool ok = false;
    // A file id takes precedence; the module's chunk is looked up by map id when fname is 0, not
    // when the named file is absent.
    if (map->fname) {
        const char* name = qel.config->confString(map->fname);
        if (VNFILE* f = vnfopen(name)) {
            ok = maploader_read(map, f, false, savedDungeon, &why);
            vnfclose(f);
        } else {
            why = std::string("the file ") + name + " is not there";
        }
    } else if (const CDIEntry* entry = qel.config->mapFile(map->id)) {
        std::vector<uint8_t> bytes;
        if (chunkBytes(entry, &bytes)) {
            // Can live on the stack, because the loader does not keep the source after
            // maploader_read returns.
            MemoryFile chunk(bytes.data(), bytes.size());
            ok = maploader_read(map, &chunk, true, savedDungeon, &why);
        } else {
            why = "its map chunk cannot be read";
        }
    } else {
        why = "the module has no map chunk for it";
    }
    if (!ok)
        std::fprintf(stderr, "loadMap: map #%d (%s): %s\n", map->id,
                     map->fname ? qel.config->confString(map->fname) : "module chunk",
                     why.c_str());
    return ok;
}

// The map loader on map files and map chunks made here byte by byte: every
// kind of map, the saved dungeon levels, the corrections of dungeon 23, and
// every form of file that is refused.

#include "tests/game/world_fixture.h"

#include "data/vnfile.h"
#include "game/maploader.h"
#include "game/person.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Stores v as two bytes, low byte first, as the 16-bit fields of a module chunk are laid out. Both
// bytes must already lie inside b, since the index neither grows the vector nor is checked. For
// example, 300 at offset 2 gives b[2] = 0x2C and b[3] = 0x01.
void put16(Bytes& b, size_t at, unsigned v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A module chunk's header.
Bytes header(unsigned w, unsigned h, unsigned chunk, unsigned persons = 0)
{
    // Fields that are not set below stay 0. The tile data and then the person records must follow
    // the header in that order.
    Bytes b(MAPCHUNK_HEADER_SIZE, 0);
    put16(b, 0, MAPCHUNK_MAGIC);
    put16(b, 2, w);
    put16(b, 4, h);
    // The chunk size has a single byte. A 0 here makes the whole map one chunk, as in the town
    // cases of RefusedFiles.
    b[7] = uint8_t(chunk);
    put16(b, 10, persons);
    return b;
}

// Joins two byte strings, so that a file can be written down as the sum of its parts. The left
// side is taken by value and appended to, which leaves both operands unchanged for use in other
// files.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test makes a map with blank(), as the configuration would leave it before loading, passes
// bytes through load() and then looks at the map's fields. The reason for a refusal is left in
// `why`.
class LoaderTest : public WorldTest {
protected:
    std::string why;

    // The chunk size is not set here, so a test that needs chunks sets it before load(). M must be
    // the class that the loader expects for the type; the end of RefusedFiles breaks this on
    // purpose.
    template <class M>
    std::unique_ptr<M> blank(int type, int w, int h, int levels = 1)
    {
        std::unique_ptr<M> m(new M());
        m->type = uint8_t(type);
        m->width = uint16_t(w);
        m->height = uint16_t(h);
        m->levels = uint16_t(levels);
        m->tileset = tiles();
        return m;
    }
    // Runs the loader on bytes in memory. With `chunk` set, the bytes begin with a module chunk
    // header, which brings the map's size; otherwise the size must already be in m. A `saved`
    // buffer stands for the saved dungeon levels, and null means there are none.
    bool load(Map* m, const Bytes& bytes, bool chunk = false, const Bytes* saved = nullptr)
    {
        std::unique_ptr<VNFILE> f(maploader_memoryFile(bytes.data(), bytes.size()));
        // fmemopen wants a pointer to non-const data, but a stream opened with "rb" does not
        // write, so the cast cannot lead to changes in the test's bytes.
        FILE* s = saved ? fmemopen(const_cast<uint8_t*>(saved->data()), saved->size(), "rb")
                        : nullptr;
        // Clearing the text first keeps a message from an earlier load from satisfying the next
        // check.
        why.clear();
        bool ok = maploader_read(m, f.get(), chunk, s, &why);
        if (s)
            std::fclose(s);
        return ok;
    }
    Bytes fill(size_t n, const char* name) { return Bytes(n, byteOf(name)); }

    // A town's people table with people at slots; each (slot, tile, x, y,
    // movement code, conversation number).
    struct Slot { int slot; const char* tile; uint8_t x, y, code, talk; };
    // Builds the table column by column, not person by person: each column has 32 bytes, one a
    // slot. For slot 2 the tile is at 2, x at 34, y at 66, the previous tile at 98, the movement
    // code at 194 and the conversation at 226. Slots that are not named stay 0 and yield no
    // person.
    Bytes people(std::initializer_list<Slot> slots)
    {
        Bytes t(MAPFILE_PEOPLE_SIZE, 0);
        for (const Slot& s : slots) {
            t[size_t(s.slot)] = byteOf(s.tile);
            t[size_t(32 + s.slot)] = s.x;
            t[size_t(64 + s.slot)] = s.y;
            t[size_t(96 + s.slot)] = byteOf("beggar");
            t[size_t(128 + s.slot)] = 0x5A;     // not read
            t[size_t(192 + s.slot)] = s.code;
            t[size_t(224 + s.slot)] = s.talk;
        }
        return t;
    }

    // A dungeon room of floor with the party starts filled in.
    Bytes room()
    {
        // The room's 256 bytes are 16 of triggers, 48 of creatures, 64 of party starts, 121 tiles
        // from offset 128 and 7 trailing bytes. Triggers and creatures stay 0 until a test fills
        // them in.
        Bytes r(MAPFILE_ROOM_SIZE, 0);
        // The remainder keeps every coordinate in 0 to 10, inside the 11 x 11 room, while making
        // most neighbouring entries differ, so a start read from the wrong offset shows up.
        for (int i = 0; i < 64; ++i)
            r[size_t(64 + i)] = uint8_t(i % 11);
        for (int i = 0; i < 121; ++i)
            r[size_t(128 + i)] = byteOf("brick_floor");
        return r;
    }
};

TEST_F(LoaderTest, WorldChunksFollowRowByRow)
{
    // The file holds four chunks of 1024 bytes, which is one level of 64 x 64, although the map is
    // given two levels.
    auto m = blank<Map>(MAPTYPE_WORLD, 64, 64, 2);
    m->chunk_width = m->chunk_height = 32;
    const char* kinds[4] = {"grass", "forest", "swamp", "brush"};
    Bytes file;
    for (const char* k : kinds) {
        // Marking two cells besides the fill tells apart swapped axes, a wrong chunk order and a
        // wrong row length. Chunk 1, for instance, begins at (32, 0), so its second byte must
        // appear at (33, 0).
        Bytes chunk = fill(32 * 32, k);
        chunk[1] = byteOf("mountains");         // the second byte: (1, 0) of the chunk
        chunk[32] = byteOf("deep_water");       // the 33rd: (0, 1)
        file = file + chunk;
    }
    ASSERT_TRUE(load(m.get(), file)) << why;
    EXPECT_EQ(64, m->boundWidth);
    EXPECT_EQ(64, m->boundHeight);
    struct Cell { Coords at; const char* tile; } cells[] = {
        {{0, 0}, "grass"}, {{1, 0}, "mountains"}, {{0, 1}, "deep_water"}, {{31, 31}, "grass"},
        {{32, 0}, "forest"}, {{33, 0}, "mountains"}, {{63, 31}, "forest"},
        {{0, 32}, "swamp"}, {{0, 33}, "deep_water"}, {{32, 32}, "brush"}, {{63, 63}, "brush"}};
    for (const Cell& c : cells)
        EXPECT_EQ(tile(c.tile), m->getTileFromData(c.at)) << c.at.x << "," << c.at.y;
    // The second level is there, empty.
    EXPECT_EQ(0, m->getTileFromData(Coords(5, 5, 1)));

    // A chunk size of 0 is the whole map; it is stored as such.
    auto shrine = blank<Map>(MAPTYPE_SHRINE, 11, 11);
    ASSERT_TRUE(load(shrine.get(), fill(121, "brick_floor"))) << why;
    EXPECT_EQ(11, shrine->chunk_width);
    EXPECT_EQ(11, shrine->chunk_height);
    // The same map is filled again through loadMapData alone, with grass in place of the floor.
    // Checking the last cell, byte 120, shows that the new data reached the end of the map.
    Bytes bytes = fill(121, "grass");
    std::unique_ptr<VNFILE> f(maploader_memoryFile(bytes.data(), bytes.size()));
    EXPECT_TRUE(loadMapData(shrine.get(), f.get(), 0));
    EXPECT_EQ(tile("grass"), shrine->getTileFromData(Coords(10, 10)));
}

TEST_F(LoaderTest, TownPeopleFromThePeopleTable)
{
    // The variable is static so that the lambda below can use it without a capture. Two
    // conversations make the numbers 1 and 2 valid and 3 too high.
    static uint32_t talks = 2;
    worldHooks.discourseLoad = [](City*, uint32_t* n) -> const char* {
        *n = talks;
        return nullptr;
    };
    auto town = blank<City>(MAPTYPE_CITY, 32, 32);
    // Each pair is a role and a person number, and the numbers count from 1, so person 3 is slot
    // 2, the guard. The other pairs name number 0, a number past the 32 slots and an empty slot,
    // and must change nobody.
    town->personroles = {{7, 3}, {5, 0}, {6, 40}, {8, 31}};
    // The slots have gaps on purpose: the list of persons must skip the empty ones and keep the
    // order of the rest. The four codes cover each movement that the table can express.
    Bytes file = fill(32 * 32, "brick_floor") +
                 people({{0, "villager", 1, 2, 0x00, 1}, {2, "guard", 3, 4, 0x01, 2},
                         {3, "beggar", 5, 6, 0x80, 3}, {5, "walker", 31, 31, 0xFF, 0}});
    ASSERT_TRUE(load(town.get(), file)) << why;
    ASSERT_EQ(4u, town->persons.size());
    std::vector<Person*> p(town->persons.begin(), town->persons.end());
    // Conversation numbers in the file count from 1 and are stored from 0, so 1 becomes 0 and 2
    // becomes 1. A number of 0, or one above the number of conversations, leaves the person
    // without talk.
    struct Want { const char* tile; Coords start; int movement; uint16_t talk; int npcType; } want[] = {
        {"villager", {1, 2}, MOVEMENT_FIXED, 0, NPC_TALKER},
        {"guard", {3, 4}, MOVEMENT_WANDER, 1, 7},       // the role of person 3
        {"beggar", {5, 6}, MOVEMENT_FOLLOW, Person::kNoDiscourse, NPC_EMPTY},  // talk 3 of 2
        {"walker", {31, 31}, MOVEMENT_ATTACK, Person::kNoDiscourse, NPC_EMPTY}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tile(want[i].tile), p[i]->tile.id);
        EXPECT_EQ(tile("beggar"), p[i]->prevTile.id);
        EXPECT_EQ(want[i].start, p[i]->start);
        EXPECT_EQ(want[i].movement, p[i]->movement);
        EXPECT_EQ(want[i].talk, p[i]->discourseId);
        EXPECT_EQ(want[i].npcType, p[i]->npcType);
    }
    // Loading does not place them: that is done on entering.
    EXPECT_TRUE(town->objects.empty());
}

TEST_F(LoaderTest, ModuleTownsBringTheirPersonRecords)
{
    // The size starts as 0 x 0, so the 16 x 8 checked below can only come from the chunk's header.
    auto town = blank<City>(MAPTYPE_CITY, 0, 0);
    town->personroles = {{9, 1}};       // not used by module towns
    Bytes body = fill(16 * 8, "grass");
    auto record = [&](unsigned npc, unsigned talk, const char* shown, unsigned x, unsigned y,
                      unsigned move) {
        Bytes r(MAPCHUNK_PERSON_SIZE, 0);
        put16(r, 0, npc);
        put16(r, 2, talk);
        r[4] = byteOf(shown);
        // This byte differs from the shown tile, so the later check that tile and prevTile are
        // equal proves that it is not used for prevTile.
        r[5] = 0x77;
        put16(r, 6, x);
        put16(r, 8, y);
        put16(r, 10, move);
        return r;
    };
    // The first person stands at (15, 7), the last cell of the 16 x 8 town, so the test also
    // covers the upper limit of valid positions.
    Bytes chunk = header(16, 8, 8, 2) + body + record(0, 3, "beggar", 15, 7, 1) +
                  record(12, 5, "villager", 2, 1, 2);
    ASSERT_TRUE(load(town.get(), chunk, true)) << why;
    EXPECT_EQ(16, town->width);
    EXPECT_EQ(8, town->height);
    EXPECT_EQ(8, town->chunk_width);
    ASSERT_EQ(2u, town->persons.size());
    const Person* a = town->persons.front();
    const Person* b = town->persons.back();
    EXPECT_EQ(tile("beggar"), a->tile.id);
    EXPECT_EQ(a->tile, a->prevTile);
    EXPECT_EQ(Coords(15, 7), a->start);
    EXPECT_EQ(MOVEMENT_WANDER, a->movement);
    // Unlike the people table, a person record's conversation number is kept as it is: 3 stays 3.
    EXPECT_EQ(3, a->discourseId);
    EXPECT_EQ(NPC_TALKER_BEGGAR, a->npcType);   // 0 keeps the person's own kind
    EXPECT_EQ(12, b->npcType);
    EXPECT_EQ(MOVEMENT_FOLLOW, b->movement);
}

TEST_F(LoaderTest, CombatStarts)
{
    auto m = blank<CombatMap>(MAPTYPE_COMBAT, 11, 11);
    // The start table comes before the tiles: 16 creature x, 16 creature y, 8 party x, 8 party y
    // and 16 more bytes.
    Bytes starts(MAPFILE_STARTS_SIZE, 0);
    for (int i = 0; i < 16; ++i) {
        starts[size_t(i)] = uint8_t(i % 11);
        starts[size_t(16 + i)] = uint8_t(10 - i % 11);
    }
    for (int i = 0; i < 8; ++i) {
        starts[size_t(32 + i)] = uint8_t(i);
        starts[size_t(40 + i)] = 9;
    }
    std::memset(starts.data() + 48, 0xEE, 16);      // not read
    ASSERT_TRUE(load(m.get(), starts + fill(121, "grass"))) << why;
    EXPECT_EQ(Coords(4, 6), m->creatureStart[4]);
    // Entry 15 gives the same place as entry 4, since 15 % 11 is 4 and 10 - 4 is 6. It is the last
    // creature entry, so it checks the end of both columns.
    EXPECT_EQ(Coords(4, 6), m->creatureStart[15]);
    EXPECT_EQ(Coords(7, 9), m->playerStart[7]);
    EXPECT_EQ(tile("grass"), m->getTileFromData(Coords(10, 10)));
}

TEST_F(LoaderTest, DungeonLevelsAndRooms)
{
    auto d = blank<Dungeon>(MAPTYPE_DUNGEON, 8, 8, 2);
    d->roomCount = 2;
    // In a level byte the high four bits choose the kind of cell and the low four give its
    // variant: 0x9A is a fountain, with 10 as its sub-token. Levels are 64 bytes each, and cell
    // (x, y) is at x + 8 * y.
    Bytes levels(128, 0xF0);
    levels[9] = 0x10;           // (1, 1, 0): up ladder
    levels[64 + 9] = 0x9A;      // (1, 1, 1): fountain 10
    levels[64 + 10] = 0xA5;     // the second field
    Bytes r0 = room(), r1 = room();
    r0[0] = byteOf("fire_field");
    // Trigger positions pack x into the high four bits and y into the low four. The target below,
    // 0x12, is therefore (1, 2).
    r0[1] = 0x5A;               // trigger cell x 5, y 10
    r0[2] = 0x12;
    r0[3] = 0x00;               // no second target
    // The creature tiles, their x and their y are three columns of 16 bytes, so creature 0 has its
    // parts at 16, 32 and 48.
    r0[16] = byteOf("rat");
    r0[32] = 3;
    r0[48] = 4;
    // Offset 12 within the tiles is (1, 1), because a room's rows are 11 cells long.
    r0[128 + 12] = byteOf("brick_wall");
    for (int i = 0; i < 7; ++i)
        r0[size_t(249 + i)] = uint8_t(0xA0 + i);
    ASSERT_TRUE(load(d.get(), levels + r0 + r1)) << why;
    // The raw byte is kept beside the translated tile; the tile alone no longer says which
    // fountain this is.
    EXPECT_EQ(0x9A, d->rawMap[64 + 9]);
    EXPECT_EQ(tile("up_ladder"), d->getTileFromData(Coords(1, 1, 0)));
    EXPECT_EQ(tile("fountain"), d->getTileFromData(Coords(1, 1, 1)));
    EXPECT_EQ(tile("energy_field"), d->getTileFromData(Coords(2, 1, 1)));
    EXPECT_EQ(tile("brick_wall"), d->getTileFromData(Coords(0, 0, 0)));
    EXPECT_EQ(10, d->subTokenAt(Coords(1, 1, 1)));

    const DungeonRoom& room0 = d->rooms[0];
    EXPECT_EQ(tile("fire_field"), room0.triggers[0].tile);
    EXPECT_EQ(5, room0.triggers[0].x);
    EXPECT_EQ(10, room0.triggers[0].y);
    EXPECT_EQ(1, room0.triggers[0].changeX1);
    EXPECT_EQ(2, room0.triggers[0].changeY1);
    EXPECT_EQ(tile("rat"), room0.creatureTiles[0]);
    EXPECT_EQ(3, room0.creatureStartX[0]);
    EXPECT_EQ(4, room0.creatureStartY[0]);
    EXPECT_EQ(0, room0.creatureTiles[1]);
    // Each side takes 16 bytes, 8 x and then 8 y, in the order north, east, south, west. North's
    // first y is therefore byte 8 of the starts, and west's last y is byte 63.
    EXPECT_EQ(0, room0.partyStartX[ROOM_NORTH][0]);
    EXPECT_EQ(8, room0.partyStartY[ROOM_NORTH][0]);
    EXPECT_EQ(5, room0.partyStartX[ROOM_EAST][0]);      // 16 % 11
    EXPECT_EQ(8, room0.partyStartY[ROOM_WEST][7]);      // 63 % 11
    EXPECT_EQ(0xA6, room0.trailing[6]);

    // One combat map a room, with the room's tiles.
    for (uint32_t i = 0; i < 2; ++i) {
        const CombatMap* m = d->roomMaps[i];
        ASSERT_TRUE(m);
        EXPECT_EQ(MAPTYPE_COMBAT, m->type);
        EXPECT_EQ(0, m->id);
        EXPECT_NE(0, m->border_behavior);
        EXPECT_EQ(11, m->width);
        EXPECT_EQ(11, m->boundHeight);
        EXPECT_EQ(8, m->music);
        EXPECT_EQ(NO_LINE_OF_SIGHT, m->flags);
        EXPECT_EQ(d->tileset, m->tileset);
    }
    EXPECT_EQ(tile("brick_wall"), d->roomMaps[0]->getTileFromData(Coords(1, 1)));
    EXPECT_EQ(tile("brick_floor"), d->roomMaps[1]->getTileFromData(Coords(1, 1)));

    // The saved game's levels replace the file's; the rooms still come
    // from the file, after its own levels.
    Bytes saved(128, 0x00);
    saved[9] = 0x20;
    ASSERT_TRUE(load(d.get(), levels + r0 + r1, false, &saved)) << why;
    EXPECT_EQ(tile("down_ladder"), d->getTileFromData(Coords(1, 1, 0)));
    EXPECT_EQ(tile("brick_floor"), d->getTileFromData(Coords(0, 0, 0)));
    EXPECT_EQ(tile("fire_field"), d->rooms[0].triggers[0].tile);

    // Other kinds of map never take the saved file.
    auto world = blank<Map>(MAPTYPE_WORLD, 8, 8);
    // A single byte would be refused as a short saved dungeon, so success here means that the
    // world map ignored it.
    Bytes tiny(1, 0);
    ASSERT_TRUE(load(world.get(), fill(64, "grass"), false, &tiny)) << why;
}

TEST_F(LoaderTest, RoomsOfDungeon23AreCorrected)
{
    // The corrections depend on the dungeon's id and the room's number. The ten rooms start out
    // identical, so whatever differs in rooms 7 and 9 comes from the corrections.
    auto d = blank<Dungeon>(MAPTYPE_DUNGEON, 8, 8, 1);
    d->id = 23;
    d->roomCount = 10;
    Bytes file(64, 0x00);
    for (int i = 0; i < 10; ++i)
        file = file + room();
    ASSERT_TRUE(load(d.get(), file)) << why;
    const DungeonRoom& r7 = d->rooms[7];
    const uint8_t ex[8] = {8, 8, 9, 9, 9, 10, 10, 10}, ey[8] = {3, 2, 3, 2, 1, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(ex, r7.partyStartX[ROOM_EAST], 8));
    EXPECT_EQ(0, std::memcmp(ey, r7.partyStartY[ROOM_EAST], 8));
    // For the south side the two tables change places: its x are the east side's y, and its y are
    // the east side's x.
    EXPECT_EQ(0, std::memcmp(ey, r7.partyStartX[ROOM_SOUTH], 8));
    EXPECT_EQ(0, std::memcmp(ex, r7.partyStartY[ROOM_SOUTH], 8));
    const DungeonRoom& r9 = d->rooms[9];
    // room() leaves creature positions at 0, so a 4 and a 6 here cannot come from the file.
    EXPECT_EQ(4, r9.creatureStartX[7]);
    EXPECT_EQ(6, r9.creatureStartY[9]);
    const uint8_t wx[8] = {2, 2, 1, 1, 1, 0, 0, 0}, wy[8] = {9, 8, 9, 8, 7, 9, 8, 7};
    EXPECT_EQ(0, std::memcmp(wx, r9.partyStartX[ROOM_WEST], 8));
    EXPECT_EQ(0, std::memcmp(wy, r9.partyStartY[ROOM_WEST], 8));
    EXPECT_EQ(config->usaveIds()->moduleId(60).id, r9.tiles[5 + 5 * 11]);
    EXPECT_EQ(config->usaveIds()->moduleId(22).id, r9.tiles[0 + 9 * 11]);
    // The cell two to the right of a corrected one keeps its floor, so the change does not spill
    // along the row.
    EXPECT_EQ(tile("brick_floor"), r9.tiles[2 + 9 * 11]);
    // The combat map of a corrected room shows the corrections.
    EXPECT_EQ(config->usaveIds()->moduleId(60).id, d->roomMaps[9]->getTileFromData(Coords(5, 5)));
    // Another dungeon keeps its rooms as they are.
    d->id = 22;
    ASSERT_TRUE(load(d.get(), file)) << why;
    // 5 is the value that room() wrote for the first east start, 16 % 11, where dungeon 23 would
    // have 8.
    EXPECT_EQ(5, d->rooms[7].partyStartX[ROOM_EAST][0]);
}

TEST_F(LoaderTest, RefusedFiles)
{
    Bytes floor64 = fill(64, "brick_floor");
    Bytes town = fill(32 * 32, "grass");
    Bytes starts(MAPFILE_STARTS_SIZE, 0);
    Bytes levels(64, 0);
    Bytes badTrigger = room(), badCreature = room(), badStart = room();
    badTrigger[0] = byteOf("fire_field");
    // Target bytes are packed like positions, so 0xB0 is (11, 0), one column past the last.
    badTrigger[2] = 0xB0;       // a target at x 11
    badCreature[16] = byteOf("rat");
    badCreature[48] = 12;
    // This is the y of party member 2 on side 3: 64 bytes to the starts, three sides of 16, then
    // past the 8 x values.
    badStart[64 + 16 * 3 + 8 + 2] = 11;
    Bytes unknownPerson(MAPCHUNK_PERSON_SIZE, 0), farPerson(MAPCHUNK_PERSON_SIZE, 0),
        movingPerson(MAPCHUNK_PERSON_SIZE, 0);
    unknownPerson[4] = byteOf("grass");
    farPerson[4] = byteOf("villager");
    put16(farPerson, 6, 32);
    movingPerson[4] = byteOf("villager");
    put16(movingPerson, 10, 4);
    Bytes farStart = starts;
    farStart[40] = 11;

    // Each row describes the map as configured before the load, then the bytes and a part of the
    // expected message. The type number also chooses the class made in the loop. For module chunks
    // the size may be 0, since the header brings it.
    struct Case {
        const char* what;
        int type, w, h, chunk, levels, rooms;
        bool moduleChunk;
        Bytes bytes;
        const char* message;
        bool withSaved = false;
        Bytes saved = {};
    } cases[] = {
        {"a chunk without the magic", 0, 8, 8, 0, 1, 0, true,
         Bytes{0x6E, 0x01} + Bytes(14, 0) + floor64, "magic"},
        {"a short chunk header", 0, 8, 8, 0, 1, 0, true, Bytes(15, 0), "header is short"},
        {"short tile data", 0, 8, 8, 0, 1, 0, false, fill(63, "grass"), "63 bytes of tile data"},
        {"a size that is no whole number of chunks", 0, 64, 64, 24, 1, 0, false,
         fill(64 * 64, "grass"), "not a whole number"},
        {"a chunk larger than the map", 0, 0, 0, 0, 1, 0, true,
         header(8, 8, 16) + floor64, "not a whole number"},
        {"no size", 0, 0, 0, 0, 1, 0, true, header(0, 8, 0), "no size"},
        {"no levels", 0, 8, 8, 0, 0, 0, false, floor64, "no levels"},
        {"a short people table", 1, 32, 32, 0, 1, 0, false, town + Bytes(255, 0), "people table"},
        {"an unknown movement code", 1, 32, 32, 0, 1, 0, false,
         town + people({{4, "villager", 1, 1, 0x02, 0}}), "movement code 2"},
        {"a person outside the town", 1, 32, 32, 0, 1, 0, false,
         town + people({{4, "villager", 32, 1, 0x00, 0}}), "outside the map"},
        {"a person that no creature shows", 1, 32, 32, 0, 1, 0, false,
         town + people({{4, "grass", 1, 1, 0x00, 0}}), "no creature shows"},
        {"a short person record", 1, 0, 0, 0, 1, 0, true,
         header(32, 32, 0, 1) + town + Bytes(11, 0), "person record 0 of 1 is short"},
        {"a module person of no creature", 1, 0, 0, 0, 1, 0, true,
         header(32, 32, 0, 1) + town + unknownPerson, "no creature shows"},
        {"a module person outside the town", 1, 0, 0, 0, 1, 0, true,
         header(32, 32, 0, 1) + town + farPerson, "outside the map"},
        {"a module person that moves in no known way", 1, 0, 0, 0, 1, 0, true,
         header(32, 32, 0, 1) + town + movingPerson, "unknown movement 4"},
        {"a short start table", 3, 11, 11, 0, 1, 0, false, Bytes(63, 0), "start table"},
        {"a start outside the screen", 3, 11, 11, 0, 1, 0, false,
         farStart + fill(121, "grass"), "party start 0"},
        {"a dungeon that is not 8 x 8", 4, 0, 0, 0, 1, 0, true,
         header(9, 8, 0) + Bytes(72, 0), "8 x 8"},
        {"short dungeon levels", 4, 8, 8, 0, 2, 0, false, levels, "level data is short"},
        {"a short saved dungeon", 4, 8, 8, 0, 1, 0, false, levels, "saved dungeon", true,
         Bytes(63, 0)},
        {"fewer rooms than configured", 4, 8, 8, 0, 1, 2, false, levels + room(),
         "configuration's 2 rooms"},
        {"more rooms than configured", 4, 8, 8, 0, 1, 1, false, levels + room() + room(),
         "configuration's 1 rooms"},
        {"part of a room", 4, 8, 8, 0, 1, 1, false, levels + Bytes(200, 0), "200 bytes of rooms"},
        {"a trigger outside its room", 4, 8, 8, 0, 1, 1, false, levels + badTrigger,
         "trigger 0 of room 0"},
        {"a room creature outside its room", 4, 8, 8, 0, 1, 1, false, levels + badCreature,
         "creature 0 of room 0"},
        {"a party start outside its room", 4, 8, 8, 0, 1, 1, false, levels + badStart,
         "party start 2 of side 3"},
        {"an unknown map type", 5, 8, 8, 0, 1, 0, false, floor64, "type 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Map> m;
        switch (c.type) {
        case 1: m.reset(new City()); break;
        case 3: m.reset(new CombatMap()); break;
        case 4: m.reset(new Dungeon()); break;
        default: m.reset(new Map()); break;
        }
        m->type = uint8_t(c.type);
        m->width = uint16_t(c.w);
        m->height = uint16_t(c.h);
        m->chunk_width = m->chunk_height = uint16_t(c.chunk);
        m->levels = uint16_t(c.levels);
        m->tileset = tiles();
        // Only a Dungeon has a room count, so the cast picks out the rows where `rooms` matters.
        if (Dungeon* d = dynamic_cast<Dungeon*>(m.get()))
            d->roomCount = uint32_t(c.rooms);
        EXPECT_FALSE(load(m.get(), c.bytes, c.moduleChunk, c.withSaved ? &c.saved : nullptr));
        // Checking the text as well as the failure makes sure that the file was refused for the
        // fault named in the row and not for some other one.
        EXPECT_NE(std::string::npos, why.find(c.message)) << why;
        EXPECT_EQ(nullptr, m->data);    // a failed map does not count as loaded
    }

    // The configuration made a map of the wrong kind for its type.
    auto wrong = blank<Map>(MAPTYPE_DUNGEON, 8, 8);
    EXPECT_FALSE(load(wrong.get(), floor64));
    EXPECT_NE(std::string::npos, why.find("no dungeon"));
}

} // namespace

// Our world as the build makes it: the base module Varnel-IV.mod with the
// played-game files that mkvndata writes.  Every map id loads through the
// configuration, from the loose files and from the zip variant alone,
// dungeons with and without a saved dungeon file; and what the loaders
// read writes back to the very bytes of each file and chunk.
//
// After a change of a recipe or of the maps of conf.zep, the build makes
// the files afresh; nothing here needs regenerating.

#include "data/cdi.h"
#include "data/config.h"
#include "data/services.h"
#include "data/settings.h"
#include "data/vnfile.h"
#include "display/tiledata.h"
#include "display/tileset.h"
#include "game/combatmap.h"
#include "game/dungeon.h"
#include "game/gamedata.h"
#include "game/maploader.h"
#include "game/person.h"
#include "game/worldhooks.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

const std::string kContent = QEL_CONTENT_DIR;

// Every town's conversation set holds 16 conversations, so that each
// conversation number of a people table shows in its person.
const char* sixteenTalks(City*, uint32_t* n)
{
    *n = 16;
    return nullptr;
}

class OurWorldTest : public ::testing::Test {
protected:
    TempDir root;
    Settings settings;
    Config* config = nullptr;

    // The module in a folder of its own, with the loose files or not.
    void SetUp() override
    {
        tiledata_installConfigBuilders();
        gamedata_installConfigBuilders();
        worldHooks = WorldHooks();
        worldHooks.discourseLoad = sixteenTalks;
        fs::copy_file(kContent + "/Varnel-IV.mod", root / "Varnel-IV.mod");
        settings.userPath = root.path() + "/";
        qel.settings = &settings;
        sst_init(&qel.searchPaths, 2, 64);
        sst_append(&qel.searchPaths, root.path().c_str(), -1);
    }
    void TearDown() override
    {
        configFree(config);
        sst_free(&qel.searchPaths);
        qel.settings = nullptr;
        delete vnzip_orig;
        vnzip_orig = nullptr;
        worldHooks = WorldHooks();
    }
    void looseFiles() { fs::copy(kContent + "/vn", root / "vn"); }
    void load() { config = configInit("Varnel-IV", nullptr); }

    const VarnelSaveIds* ids() { return config->usaveIds(); }
    uint8_t byteOf(uint16_t tile) { return ids()->varnelId(MapTile(tile)); }

    // Checks what every kind of map holds once loaded.
    void everyMapLoads()
    {
        for (uint32_t id = 0; id <= 56; ++id) {
            SCOPED_TRACE(id);
            Map* m = config->map(id);
            ASSERT_TRUE(m);
            ASSERT_TRUE(m->data);
            switch (m->type) {
            case MAPTYPE_WORLD:
                EXPECT_EQ(256, m->boundWidth);
                EXPECT_EQ(256, m->boundHeight);
                break;
            case MAPTYPE_CITY:
                EXPECT_EQ(32, m->width);
                EXPECT_GE(static_cast<City*>(m)->persons.size(), 6u);
                break;
            case MAPTYPE_DUNGEON: {
                Dungeon* d = static_cast<Dungeon*>(m);
                EXPECT_EQ(8, d->levels);
                ASSERT_TRUE(d->rawMap);
                EXPECT_GE(d->roomCount, 2u);
                for (uint32_t r = 0; r < d->roomCount; ++r)
                    EXPECT_TRUE(d->roomMaps[r] && d->roomMaps[r]->data);
                // The entrance is a ladder up on level 0.
                EXPECT_TRUE(d->ladderUpAt(Coords(1, 1, 0)));
                break;
            }
            default:
                EXPECT_EQ(11, m->width);
                EXPECT_EQ(11, m->height);
            }
        }
        EXPECT_FALSE(config->map(57));
    }
};

TEST_F(OurWorldTest, EveryMapLoadsFromTheLooseFiles)
{
    looseFiles();
    load();
    everyMapLoads();

    // The class starts and the places the rules name are open ground of
    // the world; the portals lead onto walkable cells.
    Map* world = config->map(0);
    const Tile* grass = config->tileset()->getByName(config->intern("grass"));
    for (Coords at : {Coords(231, 136), Coords(83, 105), Coords(35, 221), Coords(59, 44),
                      Coords(158, 21), Coords(105, 183), Coords(23, 129), Coords(186, 171)})
        EXPECT_EQ(grass->id, world->getTileFromData(at)) << at.x << "," << at.y;

    // Roles of a played-game town, kinds from the records of a module town.
    const City* alderwick = static_cast<City*>(config->map(1));
    EXPECT_EQ(5, alderwick->persons.front()->npcType);          // role 1: weapons
    const City* bramble = static_cast<City*>(config->map(2));
    EXPECT_EQ(0u, bramble->fname);
    EXPECT_EQ(6, bramble->persons.front()->npcType);
    EXPECT_EQ(0, bramble->persons.front()->discourseId);
    const City* castle = static_cast<City*>(config->map(56));
    auto king = castle->persons.begin();
    EXPECT_EQ(14, (*king)->npcType);
    EXPECT_EQ(15, (*++king)->npcType);
    const Tile* floor = config->tileset()->getByName(config->intern("brick_floor"));
    EXPECT_EQ(floor->id, castle->getTileFromData(Coords(19, 8)));   // where the party rises
}

TEST_F(OurWorldTest, EveryMapLoadsFromTheZipAlone)
{
    ASSERT_TRUE(fs::exists(kContent + "/vn.zip"));
    fs::copy_file(kContent + "/vn.zip", root / "vn.zip");
    vnzip_orig = new VNZipPackage((root / "vn.zip"), "vn/");
    load();
    everyMapLoads();
}

TEST_F(OurWorldTest, DungeonsFromTheGameOrFromTheSavedGame)
{
    looseFiles();
    load();
    for (uint32_t id = 17; id <= 24; ++id) {
        SCOPED_TRACE(id);
        fs::remove(root / "dngmap.sav");
        Dungeon* d = static_cast<Dungeon*>(config->restoreMap(id));
        ASSERT_TRUE(d && d->rawMap);
        std::vector<uint8_t> played(d->rawMap, d->rawMap + 8 * 64);
        // A saved dungeon where the entrance's corner holds a chest.
        std::vector<uint8_t> saved = played;
        saved[2 + 8 * 1] = 0x40;
        writeFile(root / "dngmap.sav", Bytes(saved.begin(), saved.end()));
        d->unloadRooms();
        ASSERT_EQ(d, config->restoreMap(id));
        EXPECT_EQ(DUNGEON_CHEST, d->tokenAt(Coords(2, 1, 0)));
        EXPECT_EQ(0x40, d->rawMap[2 + 8]);
        EXPECT_EQ(played[3 + 8], d->rawMap[3 + 8]);
        // The rooms still come from the game's file; map() itself never
        // reads the saved game.
        EXPECT_TRUE(d->rooms && d->roomMaps[0]);
        d->unloadRooms();
        ASSERT_EQ(d, config->map(id));
        EXPECT_EQ(played[2 + 8], d->rawMap[2 + 8]);
    }
}

//----------------------------------------------------------------------------
// Round trips: the loaded maps written back in their file forms.

class RoundTrip : public OurWorldTest {
protected:
    std::vector<uint8_t> out;

    void tiles(const Map* m, int level = 0)
    {
        int cw = m->chunk_width, ch = m->chunk_height;
        for (int j = 0; j < m->height / ch; ++j)
            for (int i = 0; i < m->width / cw; ++i)
                for (int y = 0; y < ch; ++y)
                    for (int x = 0; x < cw; ++x)
                        out.push_back(byteOf(m->getTileFromData(
                            Coords(i * cw + x, j * ch + y, level))));
    }
    void people(const City* c)
    {
        std::vector<uint8_t> t(256, 0);
        int s = 0;
        for (const Person* p : c->persons) {
            static const std::map<int, uint8_t> codes = {{0, 0x00}, {1, 0x01}, {2, 0x80}, {3, 0xFF}};
            t[size_t(s)] = ids()->varnelId(p->tile);
            t[size_t(32 + s)] = uint8_t(p->start.x);
            t[size_t(64 + s)] = uint8_t(p->start.y);
            t[size_t(96 + s)] = ids()->varnelId(p->prevTile);
            t[size_t(192 + s)] = codes.at(p->movement);
            t[size_t(224 + s)] = p->discourseId == Person::kNoDiscourse ? 0 : uint8_t(p->discourseId + 1);
            ++s;
        }
        out.insert(out.end(), t.begin(), t.end());
    }
    void personRecords(const City* c)
    {
        for (const Person* p : c->persons) {
            // A record's kind 0 leaves the kind that the tile gives (1 to 3).
            uint16_t npc = uint16_t(p->npcType > NPC_TALKER_GUARD ? p->npcType : 0);
            uint16_t v[6] = {npc, p->discourseId, ids()->varnelId(p->tile),
                             uint16_t(p->start.x), uint16_t(p->start.y), uint16_t(p->movement)};
            for (int k = 0; k < 6; ++k) {
                out.push_back(uint8_t(v[k]));
                out.push_back(uint8_t(v[k] >> 8));
            }
        }
    }
    void starts(const CombatMap* m)
    {
        std::vector<uint8_t> t(64, 0);
        for (int i = 0; i < 16; ++i) {
            t[size_t(i)] = uint8_t(m->creatureStart[i].x);
            t[size_t(16 + i)] = uint8_t(m->creatureStart[i].y);
        }
        for (int i = 0; i < 8; ++i) {
            t[size_t(32 + i)] = uint8_t(m->playerStart[i].x);
            t[size_t(40 + i)] = uint8_t(m->playerStart[i].y);
        }
        out.insert(out.end(), t.begin(), t.end());
    }
    void rooms(const Dungeon* d)
    {
        out.insert(out.end(), d->rawMap, d->rawMap + 64 * d->levels);
        for (uint32_t r = 0; r < d->roomCount; ++r) {
            const DungeonRoom& room = d->rooms[r];
            std::vector<uint8_t> b(256, 0);
            for (int k = 0; k < 4; ++k) {
                const DungeonRoomTrigger& t = room.triggers[k];
                b[size_t(4 * k)] = t.tile ? byteOf(t.tile) : 0;
                b[size_t(4 * k + 1)] = uint8_t(t.x << 4 | t.y);
                b[size_t(4 * k + 2)] = uint8_t(t.changeX1 << 4 | t.changeY1);
                b[size_t(4 * k + 3)] = uint8_t(t.changeX2 << 4 | t.changeY2);
            }
            for (int k = 0; k < 16; ++k) {
                b[size_t(16 + k)] = room.creatureTiles[k] ? byteOf(room.creatureTiles[k]) : 0;
                b[size_t(32 + k)] = room.creatureStartX[k];
                b[size_t(48 + k)] = room.creatureStartY[k];
            }
            for (int side = 0; side < 4; ++side)
                for (int k = 0; k < 8; ++k) {
                    b[size_t(64 + 16 * side + k)] = room.partyStartX[side][k];
                    b[size_t(72 + 16 * side + k)] = room.partyStartY[side][k];
                }
            for (int i = 0; i < 121; ++i)
                b[size_t(128 + i)] = byteOf(room.tiles[i]);
            std::copy(room.trailing, room.trailing + 7, b.begin() + 249);
            out.insert(out.end(), b.begin(), b.end());
        }
    }
    // The map written back in the form it was read from.
    void write(const Map* m, bool chunk)
    {
        out.clear();
        if (chunk) {
            uint16_t persons = m->type == MAPTYPE_CITY
                                   ? uint16_t(static_cast<const City*>(m)->persons.size()) : 0;
            uint16_t h[8] = {0x016D, m->width, m->height,
                             uint16_t(m->chunk_width == m->width ? 0 : m->chunk_width << 8),
                             0, persons, 0, 0};
            for (uint16_t v : h) {
                out.push_back(uint8_t(v));
                out.push_back(uint8_t(v >> 8));
            }
        }
        switch (m->type) {
        case MAPTYPE_CITY:
            tiles(m);
            if (chunk)
                personRecords(static_cast<const City*>(m));
            else
                people(static_cast<const City*>(m));
            break;
        case MAPTYPE_COMBAT:
            starts(static_cast<const CombatMap*>(m));
            tiles(m);
            break;
        case MAPTYPE_DUNGEON:
            rooms(static_cast<const Dungeon*>(m));
            break;
        default:
            tiles(m);
        }
    }
    // The bytes the map was read from.
    Bytes source(const Map* m)
    {
        if (m->fname)
            return readFile(root / ("vn/" + upper(config->confString(m->fname))));
        const CDIEntry* e = config->mapFile(m->id);
        Bytes all = readFile(config->modulePath(e));
        return Bytes(all.begin() + e->offset, all.begin() + e->offset + e->size);
    }
    static std::string upper(std::string s)
    {
        for (char& c : s)
            c = char(std::toupper(uint8_t(c)));
        return s;
    }
};

TEST_F(RoundTrip, EveryFileAndChunkWritesBackToItsBytes)
{
    looseFiles();
    load();
    int files = 0, chunks = 0;
    for (uint32_t id = 0; id <= 56; ++id) {
        SCOPED_TRACE(id);
        Map* m = config->map(id);
        ASSERT_TRUE(m);
        write(m, m->fname == 0);
        Bytes bytes = source(m);
        EXPECT_EQ(bytes, Bytes(out.begin(), out.end()));
        (m->fname ? files : chunks) += 1;
    }
    EXPECT_EQ(2, chunks);       // Brambleford and the dungeon camp
    EXPECT_EQ(55, files);
}

} // namespace

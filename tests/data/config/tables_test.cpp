// The configuration's tables built from CONF records of each kind, and the
// fatal messages of records that cannot be used.

#include "tests/data/config/config_fixture.h"

#include "data/settings.h"
#include "display/tileset.h"
#include "game/combatmap.h"
#include "game/creature.h"
#include "game/dungeon.h"
#include "game/map.h"
#include "game/portal.h"
#include "game/shrine.h"

#include <memory>

namespace {

using TablesTest = ConfigTest;
using TablesDeathTest = ConfigTest;

// A record gives the name, rule, image, animation and directions, then frames, opacity and flags.
// The brick has 0 frames and a combined flag value, the ship has one direction letter per frame,
// and the avatar names a rule that kRules lacks, so the records reach different branches of the
// reading.
const char kTiles[] =
    "[ grass land none none none 1,0,0\n"
    "  water deep none water_scroll none 1,0,0\n"
    "  brick default brick_pic none none 0,1,14\n"
    "  ship default none none wnes 4,0,0\n"
    "  avatar nosuchrule none none none 1,0,0 ]";
// The numbers are speed, effect, walk-on directions, walk-off directions, flags and movement mask.
// The rules stop after two, five and six numbers, which shows what a short record leaves at its
// defaults.
const char kRules[] =
    "[ default 0,0\n"
    "  land 1,2,3,4,5\n"
    "  deep 0,0,0,126,2048,3 ]";

TEST_F(TablesTest, ArmourAndWeapons)
{
    ConfSource c;
    // The two values are defence and class mask. An armour's id is its place in the list, so Skin
    // is 0 and Cloth is 1.
    c.armour = "[ \"Skin\" 96,255 \"Cloth\" 112,3 ]";
    // The second weapon names its three tiles; the last one is followed by
    // a word with fewer than three values after its coord, which is not read.
    c.weapons = "[ \"Hnd\" \"Hands\" 0,8,0,255\n"
                "  \"Oil\" \"Flaming Oil\" 5,64,5,254 fire none wave\n"
                "  \"Mys\" \"Mystic Sword\" 1,2,3,4 trailing ]";
    load(c);
    // This has to stop the test on failure because cloth is dereferenced below. Two records fill
    // ids 0 and 1, so 2 is the first id without an entry.
    ASSERT_TRUE(config->armor(1));
    EXPECT_FALSE(config->armor(2));
    const Armor* cloth = config->armor(1);
    EXPECT_STREQ("Cloth", cloth->getName());
    EXPECT_EQ(1, cloth->index);
    EXPECT_EQ(112, cloth->defense);
    EXPECT_EQ(3, cloth->classMask);
    // The name lookup ignores case and returns the index. An unknown name gives -1, since 0 is
    // already the index of a real armour.
    EXPECT_EQ(1, config->armorType("cLoTh"));
    EXPECT_EQ(-1, config->armorType("Plate"));

    // The record of Hands ends after its four numbers, so the hit and miss tiles take their
    // defaults and no tile is left behind.
    const Weapon* hands = config->weapon(0);
    ASSERT_TRUE(hands);
    EXPECT_EQ(sym("hit_flash"), hands->hitTile);
    EXPECT_EQ(sym("miss_flash"), hands->missTile);
    EXPECT_EQ(0, hands->leaveTile);
    const Weapon* oil = config->weapon(1);
    ASSERT_TRUE(oil);
    EXPECT_STREQ("Flaming Oil", oil->getName());
    EXPECT_STREQ("Oil", oil->getAbbrev());
    EXPECT_EQ(sym("fire"), oil->hitTile);
    EXPECT_EQ(sym("miss_flash"), oil->missTile);     // none keeps the default
    EXPECT_EQ(sym("wave"), oil->leaveTile);
    // The four numbers 5,64,5,254 are read in the order range, damage, flags and class mask.
    EXPECT_EQ(5, oil->range);
    EXPECT_EQ(64, oil->damage);
    EXPECT_EQ(5, oil->flags);
    EXPECT_EQ(254, oil->classMask);
    // The default hit tile shows that the word after the coord was not taken as a tile name. The
    // walk still ends cleanly, with three weapons and nothing at index 3.
    const Weapon* mystic = config->weapon(2);
    ASSERT_TRUE(mystic);
    EXPECT_EQ(2, mystic->index);
    EXPECT_EQ(sym("hit_flash"), mystic->hitTile);
    EXPECT_FALSE(config->weapon(3));
    EXPECT_EQ(2, config->weaponType("mystic sword"));
}

TEST_F(TablesTest, TileRulesAndTileSet)
{
    ConfSource c;
    c.tilerules = kRules;
    c.tileset = kTiles;
    load(c);
    // The record 1,2,3,4,5 fills speed, effect and both direction masks. Flags and movement mask
    // are read as a pair with the sixth number, so the lone 5 is dropped and both stay 0.
    const TileRule* land = config->tileRule(sym("land"));
    ASSERT_TRUE(land);
    // Five numbers: the directions are read, the flags are not.
    EXPECT_EQ(1, land->speed);
    EXPECT_EQ(2, land->effect);
    EXPECT_EQ(3, land->walkOnDirs);
    EXPECT_EQ(4, land->walkOffDirs);
    EXPECT_EQ(0, land->flags);
    EXPECT_EQ(0, land->movementMask);
    const TileRule* def = config->tileRule(sym("default"));
    // The default rule has only two numbers, so both direction masks take 0x7E, which is 126, with
    // bits 1 to 6 set.
    EXPECT_EQ(0x7E, def->walkOnDirs);
    EXPECT_EQ(0x7E, def->walkOffDirs);
    EXPECT_EQ(2048, config->tileRule(sym("deep"))->flags);
    // An unknown name leads to the default rule itself, the same pointer and not null, so a caller
    // gets a usable rule for any name as long as a default rule is defined.
    EXPECT_EQ(def, config->tileRule(sym("nosuch")));

    Tileset* set = config->tileset();
    ASSERT_EQ(5u, set->count);
    // Tile ids run from 0 to count - 1, so with five tiles id 5 is the first that gives null.
    EXPECT_EQ(nullptr, set->get(5));
    Tile* water = set->getByName(sym("water"));
    ASSERT_TRUE(water);
    EXPECT_EQ(1, water->id);
    // With none as its image, a tile gets a symbol made of "tile_" and its own name; the brick
    // below names its picture and keeps that word.
    EXPECT_EQ(sym("tile_water"), water->image);
    EXPECT_EQ(sym("water_scroll"), water->animation);
    // Rules are shared by pointer: the tile refers to the entry in the rule table and has no copy
    // of its own.
    EXPECT_EQ(config->tileRule(sym("deep")), water->rule);
    Tile* brick = set->get(2);
    EXPECT_EQ(sym("brick_pic"), brick->image);
    EXPECT_EQ(1, brick->frames);        // 0 frames count as 1
    EXPECT_EQ(1, brick->opacity);
    // Flag value 14: bits 1, 2 and 3.
    EXPECT_EQ(1, brick->replacementBg);
    EXPECT_EQ(1, brick->waterReplacementBg);
    EXPECT_EQ(1, brick->dungeonTiling);
    Tile* ship = set->getByName(sym("ship"));
    // The count is checked first and ends the test on failure, because the memcmp below reads four
    // directions. Their order follows the letters of "wnes", one for each frame.
    ASSERT_EQ(4, ship->directionCount);
    const uint8_t dirs[4] = {DIR_WEST, DIR_NORTH, DIR_EAST, DIR_SOUTH};
    EXPECT_EQ(0, memcmp(dirs, ship->directions, 4));
    // A rule word that names no rule gives the default rule.
    EXPECT_EQ(def, set->getByName(sym("avatar"))->rule);
    // The ship is the fourth record, so its id is 3. The static lookup takes no tile set and still
    // reaches the same tile object as the loaded one.
    EXPECT_EQ(set->get(3), Tileset::findTileByName(sym("ship")));
}

TEST_F(TablesTest, SaveIds)
{
    ConfSource c;
    c.tilerules = kRules;
    // The ladder, the fields and the ceiling hole are here because the dungeon codes at the end of
    // the test map to tiles of these names.
    c.tileset = "[ grass land none none none 1,0,0  water land none none none 1,0,0\n"
                "  brick land none none none 1,0,0  ship land none none wnes 4,0,0\n"
                "  up_ladder land none none none 1,0,0  fire_field land none none none 1,0,0\n"
                "  sleep_field land none none none 1,0,0  ceiling_hole land none none none 1,0,0 ]";
    // A count belongs to the word after it, and a word without a count takes one byte. The runs
    // are grass at 0, water at 1 to 3, brick at 4, grass at 5 to 15, ship at 16 and 17, and brick
    // at 18 and 19.
    c.saveids = "[ grass 3 water brick 11 grass 2 ship 2 brick ]";
    load(c);
    const VarnelSaveIds* ids = config->usaveIds();
    Tileset* set = config->tileset();
    uint16_t grass = 0, water = 1, brick = 2, ship = 3;
    // Bytes from 16 up count frames from the start of their run, so 17 is the ship's frame 1. Byte
    // 20 is past the last run and falls back to tile 0 with frame 0.
    struct Case { int byte; uint16_t tile; int frame; } cases[] = {
        {0, grass, 0}, {1, water, 0}, {2, water, 0}, {3, water, 0}, {4, brick, 0},
        {15, grass, 0},                 // runs below byte 16 have no frames
        {16, ship, 0}, {17, ship, 1}, {18, brick, 0}, {19, brick, 1}, {20, grass, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.byte);
        MapTile t = ids->moduleId(uint8_t(k.byte));
        EXPECT_EQ(k.tile, t.id);
        EXPECT_EQ(k.frame, t.frame);
        EXPECT_EQ(0, t.flags);
    }
    // The way back adds the frame to the tile's first byte: 16 + 1 = 17 for the ship's second
    // frame.
    EXPECT_EQ(17, ids->varnelId(MapTile(ship, 1)));
    EXPECT_EQ(16, ids->varnelId(MapTile(ship, 0)));
    EXPECT_EQ(16, ids->varnelId(MapTile(ship, 6)));      // past frame 4: the first byte
    // Id 256 does not fit a table of 256 entries, and the ladder has no word in the save ids. Both
    // give byte 0, which is also the byte of grass, so 0 does not tell a caller that the tile was
    // found.
    EXPECT_EQ(0, ids->varnelId(MapTile(256, 0)));
    EXPECT_EQ(0, ids->varnelId(MapTile(uint16_t(set->getByName(sym("up_ladder"))->id))));
    // A tile named several times keeps the first byte of the last word.
    EXPECT_EQ(18, ids->varnelId(MapTile(brick, 0)));

    uint16_t ladder = set->getByName(sym("up_ladder"))->id;
    uint16_t fire = set->getByName(sym("fire_field"))->id;
    uint16_t sleep = set->getByName(sym("sleep_field"))->id;
    uint16_t hole = set->getByName(sym("ceiling_hole"))->id;
    // Dungeon codes keep the kind in the high four bits. Among the fields, 0xA6 has the same low
    // two bits as 0xA2 and gives fire too, while 0xAF matches 0xA3 and gives sleep.
    EXPECT_EQ(ladder, ids->dngMapToModule(0x10));
    EXPECT_EQ(fire, ids->dngMapToModule(0xA2));
    EXPECT_EQ(fire, ids->dngMapToModule(0xA6));
    EXPECT_EQ(sleep, ids->dngMapToModule(0xAF));
    // The way back writes one code for each tile, so a sleep field read from 0xAF is written as
    // 0xA3. A tile without a dungeon code, such as water, gives 0.
    EXPECT_EQ(0x50, ids->moduleToDngMap(hole));
    EXPECT_EQ(0xA3, ids->moduleToDngMap(sleep));
    EXPECT_EQ(0, ids->moduleToDngMap(water));
}

TEST_F(TablesTest, SaveIdsOutsideTheTablesAreDropped)
{
    // 300 tiles: ids of 256 and up keep no byte.  Counts past byte 255 and
    // counts below 1 are warned about and dropped.
    std::string tiles = "[";
    // A tile's id is its place in the set, so the tile named t299 has id 299, which is too large
    // for one byte.
    for (int i = 0; i < 300; ++i)
        tiles += " t" + std::to_string(i) + " default none none none 1,0,0";
    ConfSource c;
    c.tileset = tiles + " ]";
    // The bytes go to t299 at 0, t1 at 1, t2 at 2, t3 at 3 to 252 and t4 from 253. The count -5 is
    // dropped, so t2 is read as if it had no count. The 10 bytes of t4 would end at 262 and are
    // cut at 255, which leaves none for t5.
    c.saveids = "[ t299 t1 -5 t2 250 t3 10 t4 t5 ]";
    // The capture has to start before load, because the warnings are written while the
    // configuration is being built.
    testing::internal::CaptureStderr();
    load(c);
    std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, warnings.find("vn-save-ids count -5 out of range"));
    EXPECT_NE(std::string::npos, warnings.find("vn-save-ids name more than 256 bytes"));
    const VarnelSaveIds* ids = config->usaveIds();
    // Only the way from tile to byte is limited to ids below 256. The table from byte to tile can
    // hold 299, so a saved byte 0 still leads to that tile.
    EXPECT_EQ(299, ids->moduleId(0).id);
    EXPECT_EQ(0, ids->varnelId(MapTile(299)));
    EXPECT_EQ(1, ids->varnelId(MapTile(1)));
    EXPECT_EQ(2, ids->varnelId(MapTile(2)));
    EXPECT_EQ(3, ids->moduleId(3).id);
    // The run of 250 starts at 3, so its last byte is 3 + 250 - 1 = 252, and t4 begins directly
    // after it.
    EXPECT_EQ(3, ids->moduleId(252).id);
    EXPECT_EQ(4, ids->moduleId(253).id);
    EXPECT_EQ(4, ids->moduleId(255).id);
    EXPECT_EQ(0, ids->varnelId(MapTile(5)));    // past the table
}

TEST_F(TablesTest, MapsOfEachKind)
{
    ConfSource c;
    // A map starts with its file, or none. Id and type come first in the next numbers, and the
    // last three are width, height and levels; the second group is chunk width, chunk height,
    // flags and music. Types 0 to 4 are world, city, shrine, combat and dungeon. The words of the
    // type come next, and the world closes with its labels, portals and moongates.
    c.maps = "[\n"
        "  %world.map 0,0,0,256,256,1 32,32,0,1\n"
        "    [ balloon 230,150 bell 100,100,2 balloon 1,1 ]\n"
        "    [ none none 229,136,0,15,30,0 56,1,1,3 none\n"
        "      \"Go in\" shrine 1,2,3,4,5,6 25,7,0,15 10,11,12,13\n"
        "      none abyss 9,9,0,1,1,0 24,1,0,1 none ]\n"
        "    [ 0,226,130 9,5,6 -1,3,3 ]\n"
        "  %town1.twn 1,1,1,32,32,1 0,0,0,3 \"Alphaton\" town %town1.tlk [ 1,5 2,6 ] none none none\n"
        "  none 2,1,1,32,32,1 0,0,1,3 \"Bexley\" town \"Nbex\" none\n"
        "  %shrine.shr 25,2,1,11,11,1 0,0,3,9 honae 7 none none none\n"
        "  %grass.cmb 46,3,2,11,11,1 0,0,2,7 none none none\n"
        "  %dng1.dng 17,4,0,8,8,8 0,0,4,6 \"Deepmire\" 16 none none none\n"
        "]";
    load(c);
    // An id without a map gives null, whether it is merely unused or far beyond the highest id in
    // the records.
    ASSERT_TRUE(config->map(99) == nullptr);
    EXPECT_FALSE(config->map(1000));

    // Maps are made without their tiles; asking for one loads it.
    const std::vector<Map*>& maps = z()->configData.maps;
    // The table is indexed by map id, not by record order. The highest id used is 46, so it needs
    // at least 47 slots before the entries below can be read.
    ASSERT_GT(maps.size(), 46u);
    Map* world = maps[0];
    ASSERT_TRUE(world);
    EXPECT_STREQ("world.map", world->getName());
    EXPECT_EQ(MAPTYPE_WORLD, world->type);
    EXPECT_EQ(256, world->width);
    // The record gives flags 0 here, so the 1 comes from the loader and not from the text.
    EXPECT_EQ(1, world->flags);     // bit 0 is set on the world and cities
    EXPECT_EQ(32, world->chunk_width);
    EXPECT_EQ(1, world->music);
    EXPECT_EQ(config->tileset(), world->tileset);
    ASSERT_EQ(2u, world->labels.size());
    EXPECT_EQ(Coords(230, 150, 0), world->labels[sym("balloon")]);    // the first stays
    EXPECT_EQ(Coords(100, 100, 2), world->labels[sym("bell")]);

    ASSERT_EQ(3u, world->portals.size());
    auto p = world->portals.begin();
    // The six numbers 229,136,0,15,30,0 are the portal's own coords and then the start position.
    // In 56,1,1,3 come the destination map, the trigger action, the save flag and the transport
    // requirements.
    const Portal* castle = *p++;
    EXPECT_EQ(Coords(229, 136, 0), castle->coords);
    EXPECT_EQ(56, castle->destid);
    EXPECT_EQ(15, castle->startX);
    EXPECT_EQ(30, castle->startY);
    EXPECT_EQ(1u, castle->triggerAction);
    EXPECT_TRUE(castle->saveLocation);
    EXPECT_EQ(3u, castle->portalTransportRequirements);
    // Each none leaves its field empty: no condition function, no second destination and string
    // index 0 for the message. Code that follows these pointers has to test them first.
    EXPECT_EQ(nullptr, castle->portalConditionsMet);
    EXPECT_EQ(nullptr, castle->retroActiveDest);
    EXPECT_EQ(0u, castle->message);
    const Portal* shrine = *p++;
    EXPECT_STREQ("Go in", config->confString(shrine->message));
    // The condition word is turned into a function pointer while the record is read, so a misspelt
    // word stops the program at load and not when the player enters.
    EXPECT_EQ(shrineCanEnter, shrine->portalConditionsMet);
    EXPECT_EQ(6, shrine->startLevel);
    EXPECT_FALSE(shrine->saveLocation);
    ASSERT_TRUE(shrine->retroActiveDest);
    // The last group 10,11,12,13 is three coords and then the map id of the retroactive
    // destination.
    EXPECT_EQ(Coords(10, 11, 12), shrine->retroActiveDest->coords);
    EXPECT_EQ(13, shrine->retroActiveDest->mapid);
    EXPECT_EQ(isAbyssOpened, (*p)->portalConditionsMet);

    // A moongate (9, 5, 6) grows the table to 10; a negative one is ignored.
    ASSERT_TRUE(config->moongateCoords(9));
    EXPECT_FALSE(config->moongateCoords(10));
    EXPECT_FALSE(config->moongateCoords(-1));
    // A moongate record has only its number, x and y, so z is 0. Slots that the growth adds
    // without a record, such as 3, hold zero coords and are not null.
    EXPECT_EQ(Coords(5, 6, 0), *config->moongateCoords(9));
    EXPECT_EQ(Coords(226, 130, 0), *config->moongateCoords(0));
    EXPECT_EQ(Coords(0, 0, 0), *config->moongateCoords(3));

    // The type number decides which class is made. The cast gives null for any other class, so it
    // is checked before the city's fields are read.
    City* town = dynamic_cast<City*>(maps[1]);
    ASSERT_TRUE(town);
    EXPECT_STREQ("Alphaton", town->getName());
    // The text of the file name is kept among the configuration's strings and tlk_fname only
    // refers to it. The leading % marks a file name in CONF and is not part of the text.
    EXPECT_STREQ("town1.tlk", config->confString(town->tlk_fname));
    EXPECT_EQ(sym("town"), town->cityType);
    ASSERT_EQ(2u, town->personroles.size());
    EXPECT_EQ(5, town->personroles.front().role);
    EXPECT_EQ(5, town->personroles.front().id);
    // A map from the module's own chunk has no file name.
    City* bexley = dynamic_cast<City*>(maps[2]);
    ASSERT_TRUE(bexley);
    EXPECT_EQ(0u, bexley->fname);
    EXPECT_STREQ("Nbex", config->confString(bexley->tlk_fname));
    // Bexley's record ends with a single none where Alphaton has a role list and three more words.
    // The shrine after it is still found at 25, so the reader stays in step with the shorter form.
    EXPECT_TRUE(bexley->personroles.empty());

    Shrine* shr = dynamic_cast<Shrine*>(maps[25]);
    ASSERT_TRUE(shr);
    // The mantra and the virtue number are the two extra values of a shrine. Its flags stay 3 as
    // written in 0,0,3,9.
    EXPECT_EQ(sym("honae"), shr->mantra);
    EXPECT_EQ(7, shr->virtue);
    EXPECT_EQ(3, shr->flags);
    EXPECT_TRUE(dynamic_cast<CombatMap*>(maps[46]));
    Dungeon* dng = dynamic_cast<Dungeon*>(maps[17]);
    ASSERT_TRUE(dng);
    EXPECT_STREQ("Deepmire", dng->getName());
    // The 16 after the name is the room count, and levels is the last of the six size numbers. The
    // rooms themselves stay null here, since they are not made along with the record.
    EXPECT_EQ(16u, dng->roomCount);
    EXPECT_EQ(8, dng->levels);
    EXPECT_EQ(nullptr, dng->rooms);
}

TEST_F(TablesTest, Creatures)
{
    ConfSource c;
    c.tileset = "[ grass default none none none 1,0,0  mage default none none none 1,0,0\n"
                "  orc default none none none 1,0,0   ship default none none none 1,0,0 ]";
    c.saveids = "[ grass mage orc ship ]";
    // The first six numbers are id, leader, spawn, hit points, experience and encounter size. Name
    // and tile follow, then up to five numbers that start with the attributes, then the optional
    // words, which the mage and the crab leave out.
    c.creatures =
        "[ 0,0,0,100,10,3 \"Mage\" mage 0,0,0,0,0\n"
        "  1,0,5,30,4,2 \"Orc\" orc 1024,8,4,3,3 random miss_bolt hidden world_fire\n"
        "  2,1,0,40,0,0 \"Wisp\" orc 4096,16,0,0,0 none none none none\n"
        "  3,0,0,50,0,0 \"Crab\" grass 0,1,0,0,0 ]";
    load(c);
    uint32_t count;
    Creature* const* table = config->creatureTable(&count);
    ASSERT_EQ(4u, count);
    const Creature* mage = table[0];
    EXPECT_STREQ("Mage", config->confString(mage->name));
    // The creature's tile is stored as an id of the loaded set, where mage is the second tile.
    EXPECT_EQ(1, mage->tile.id);
    EXPECT_EQ(0, mage->leader);             // 0 gives the creature itself
    EXPECT_EQ(100, mage->basehp);
    EXPECT_EQ(10, mage->xp);
    EXPECT_EQ(3, mage->encounterSize);
    EXPECT_EQ(sym("hit_flash"), mage->rangedHitTile);
    EXPECT_EQ(sym("miss_flash"), mage->rangedMissTile);
    EXPECT_EQ(1, mage->slowedType);

    const Creature* orc = config->creature(1);
    // random keeps the default hit tile and sets attribute 0x800; a spawned
    // creature sets 0x8000.
    EXPECT_EQ(sym("hit_flash"), orc->rangedHitTile);
    EXPECT_EQ(sym("miss_bolt"), orc->rangedMissTile);
    // Of the three bits only 0x400, the 1024 of the record, is written there. The word random adds
    // the second and the nonzero spawn value 5 adds the third.
    EXPECT_EQ(0x0400 | 0x0800 | 0x8000, orc->attributes);
    EXPECT_EQ(sym("hidden"), orc->camouflageTile);
    EXPECT_EQ(sym("world_fire"), orc->worldrangedtile);
    EXPECT_EQ(5, orc->spawn);
    EXPECT_EQ(1, orc->leader);
    EXPECT_EQ(4, orc->resists);
    EXPECT_TRUE(orc->ranged);
    EXPECT_TRUE(orc->leavesTile);
    // This is a byte of the played game and not a tile id. Here the save ids list the tiles in the
    // order of the set, so byte 3 and tile 3 are both the ship.
    EXPECT_EQ(3, orc->varnelTile);
    EXPECT_EQ(2, orc->slowedType);          // sails
    EXPECT_EQ(0, config->creature(2)->slowedType);   // incorporeal
    // The wisp names leader 1 in its record, and a nonzero leader is kept as it is.
    EXPECT_EQ(1, config->creature(2)->leader);
    EXPECT_FALSE(config->creature(4));

    // The template of a tile: its own, or through a played-game byte (orc's
    // byte 3 is the ship).
    EXPECT_EQ(config->creature(0), config->creatureOfTile(1));
    // The wisp uses the orc tile too. The creature with the lower id is the one returned, so the
    // order of the records matters when tiles are shared.
    EXPECT_EQ(config->creature(1), config->creatureOfTile(2));
    EXPECT_EQ(config->creature(1), config->creatureOfTile(3));
    EXPECT_EQ(config->creature(3), config->creatureOfTile(0));
    EXPECT_FALSE(config->creatureOfTile(4));
}

TEST_F(TablesTest, BattleDifficultyRaisesHitPoints)
{
    Settings settings;
    // The global points at a local object, so it has to be set back to null before the test
    // returns; otherwise later tests would read a dead one.
    qel.settings = &settings;
    ConfSource c;
    c.creatures = "[ 0,0,0,30,0,0 \"Orc\" grass 0,0,0,0,0 ]";
    for (int diff : {1, 2}) {
        // The difficulty is applied while the creatures are read, so each value needs a load of
        // its own, under its own module name.
        settings.battleDiff = uint8_t(diff);
        load(c, "Diff" + std::to_string(diff));
        // The record's 30 hit points are doubled at difficulty 1 and multiplied by four at
        // difficulty 2.
        EXPECT_EQ(diff == 1 ? 60 : 120, config->creature(0)->basehp);
    }
    qel.settings = nullptr;
}

TEST_F(TablesTest, LayoutsAndItemWords)
{
    ConfSource c;
    // A layout is a kind, a name, the word tiles with the tile size, and the word at with x, y,
    // width and height. The last record lacks both words and is dropped, which leaves a count of
    // three.
    c.layouts = "[ GEM \"Standard\" tiles 4,4 at 8,8,44,44\n"
                "  dungeon_gem \"Dungeon\" tiles 8,8 at 64,64,8,8\n"
                "  other \"Else\" tiles 1,2 at 3,4,5,6\n"
                "  gem \"Broken\" 4,4 ]";
    load(c);
    uint32_t count;
    const Layout* l = config->layouts(&count);
    ASSERT_EQ(3u, count);
    EXPECT_EQ(1, l[0].kind);            // compared without regard to case
    EXPECT_STREQ("Standard", config->confString(l[0].name));
    EXPECT_EQ(4, l[0].tileWidth);
    EXPECT_EQ(44, l[0].height);
    EXPECT_EQ(2, l[1].kind);
    // A kind word that is not known does not drop the record; the layout is kept with kind 0.
    EXPECT_EQ(0, l[2].kind);
    EXPECT_EQ(3, l[2].x);

    // The high byte of a value is the group and the low byte the place in it: mystic-robe is group
    // 1, item 7, so 0x107. An unknown word gives 0, the same as food, so the result alone does not
    // show that a word was wrong.
    struct Item { const char* word; int value; } items[] = {
        {"food", 0}, {"sextant", 5}, {"cloth", 0x101}, {"mystic-robe", 0x107},
        {"staff", 0x201}, {"mystic-sword", 0x20F}, {"ash", 0x300}, {"mandrake", 0x307},
        {"members", 0x400}, {"transport", 0x401}, {"nosuch", 0}};
    for (const Item& i : items)
        EXPECT_EQ(i.value, config->scriptItemId(sym(i.word))) << i.word;
}

// Records that cannot be used end the program with a message.
TEST_F(TablesDeathTest, FatalRecords)
{
    struct Case { const char* name; ConfSource conf; const char* message; };
    std::vector<Case> cases;
    auto add = [&](const char* name, const char* message, auto change) {
        // Every case starts from a fresh ConfSource and changes one table, so the message can only
        // come from that change.
        ConfSource c;
        change(c);
        cases.push_back({name, c, message});
    };
    add("SaveIdTile", "Error: tile 'lava' was not found in tileset",
        [](ConfSource& c) { c.saveids = "[ grass lava ]"; });
    add("CreatureTile", "Error: tile 'orc' was not found in tileset",
        [](ConfSource& c) { c.creatures = "[ 0,0,0,1,0,0 \"Orc\" orc 0,0,0,0,0 ]"; });
    // The ids are 0 and 2. The table is indexed by id, so the hole at 1 has to be refused and not
    // left as an empty entry.
    add("CreatureGap", "Creature id 1 has no record",
        [](ConfSource& c) { c.creatures = "[ 0,0,0,1,0,0 \"A\" grass 0,0 2,0,0,1,0,0 \"B\" grass 0,0 ]"; });
    add("CreatureNegative", "Invalid creature id -3",
        [](ConfSource& c) { c.creatures = "[ -3,0,0,1,0,0 \"A\" grass 0,0 ]"; });
    add("MapType", "Invalid map type used",
        [](ConfSource& c) { c.maps = "[ %w 0,5,0,8,8,1 0,0,0,0 none none none ]"; });
    add("MapId", "Invalid map id 300",
        [](ConfSource& c) { c.maps = "[ %w 300,0,0,8,8,1 0,0,0,0 none none none ]"; });
    // Both maps have id 3. The second is refused, since taking its slot would silently replace the
    // first.
    add("MapTwice", "A map with id '3' already exists",
        [](ConfSource& c) { c.maps = "[ %a 3,0,0,8,8,1 0,0 none none none %b 3,3,0,8,8,1 0,0 none none none ]"; });
    add("CityShort", "Invalid city parameters",
        [](ConfSource& c) { c.maps = "[ %t 1,1,1,8,8,1 0,0 \"T\" town ]"; });
    // The pair 1,2 is a valid role; the word after it is not a pair of numbers, and it makes the
    // whole city invalid.
    add("CityRoles", "Invalid city parameters",
        [](ConfSource& c) { c.maps = "[ %t 1,1,1,8,8,1 0,0 \"T\" town %t.tlk [ 1,2 oops ] none none none ]"; });
    add("Condition", "Unknown portal condition moon",
        [](ConfSource& c) { c.maps = "[ %w 0,0,0,8,8,1 0,0 none [ none moon 1,1,0,1,1,0 1,1,0,1 none ] none ]"; });
    add("Directions", "Error: 3 directions for tile but only 4 frames",
        [](ConfSource& c) { c.tileset = "[ ship default none none wne 4,0,0 ]"; });
    add("DirectionLetter", "Error: unknown direction specified by x",
        [](ConfSource& c) { c.tileset = "[ ship default none none wnex 4,0,0 ]"; });
    // Eight letters match the eight frames, so the check against the frame count passes and only
    // the limit of seven can stop this record.
    add("DirectionCount", "Error: Number of directions exceeds limit of 7",
        [](ConfSource& c) { c.tileset = "[ ship default none none wnesnwen 8,0,0 ]"; });
    // A negative count is an error, unlike 0, which is raised to 1.
    add("Frames", "Error: tile 'grass' has -2 frames",
        [](ConfSource& c) { c.tileset = "[ grass default none none none -2,0,0 ]"; });
    add("NoTiles", "The module defines no tile set",
        [](ConfSource& c) { c.tileset = "[]"; });
    add("NoRules", "The module defines no tile rules",
        [](ConfSource& c) { c.tilerules = "none"; });
    add("Vendors", "Vendors script error",
        [](ConfSource& c) { c.vendors = "[ no-such-function 1 ]"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The module must build without complaint: these records are well formed as text, and it
        // is configInit that rejects them.
        ASSERT_EQ(0, build(c.name, c.conf.text()).status);
        // The death test runs configInit in a child process, so the exit does not end the test run
        // and the next case starts from an unchanged parent.
        EXPECT_EXIT(configInit(c.name, nullptr), ::testing::ExitedWithCode(1), c.message);
    }
}

TEST_F(TablesDeathTest, VendorsErrorIsWrittenFirst)
{
    ConfSource c;
    c.vendors = "[ no-such-function 1 ]";
    ASSERT_EQ(0, build("Vend", c.text()).status);
    // The pattern fixes the order: the script's own error comes first and names the function, then
    // the general message. The group between them lets other lines stand there.
    EXPECT_EXIT(configInit("Vend", nullptr), ::testing::ExitedWithCode(1),
                "Script Error: .*no-such-function(.|\n)*QEL Error: Vendors script error");
}

TEST_F(TablesTest, WrongTypesEndTheWalkAndKeepWhatWasRead)
{
    ConfSource c;
    // Cloth has one number where two are needed. The walk stops there, so Leather is lost too,
    // although its own record is complete.
    c.armour = "[ \"Skin\" 96,255 \"Cloth\" 112 \"Leather\" 1,2 ]";
    c.maps = "[ %a 0,0,0,8,8,1 0,0 none none none  \"not a file\" 1,0,0,8,8,1 0,0 none none none ]";
    // The second creature has a number where its name should be. It is not added, so the count is
    // 1 and no gap in the ids is reported.
    c.creatures = "[ 0,0,0,1,0,0 \"A\" grass 0,0 1,0,0,1,0,0 2 grass 0,0 ]";
    c.tilerules = "[ default 0,0 land ]";
    load(c);
    EXPECT_TRUE(config->armor(0));
    EXPECT_FALSE(config->armor(1));
    const std::vector<Map*>& maps = z()->configData.maps;
    ASSERT_FALSE(maps.empty());
    EXPECT_TRUE(maps[0]);
    // The table may have more slots than maps, so the loop checks that the rest are null and that
    // the second map did not leave a half-made entry.
    for (size_t i = 1; i < maps.size(); ++i)
        EXPECT_FALSE(maps[i]) << i;
    uint32_t count;
    config->creatureTable(&count);
    EXPECT_EQ(1u, count);
    // Only the rules that were read count.
    EXPECT_EQ(1u, z()->configData.tileRules.size());
}

} // namespace

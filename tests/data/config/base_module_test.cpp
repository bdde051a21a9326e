// Our base module, Varnel-IV.mod, as the build makes it: it loads without
// a render package and holds the names, ids and counts that the engine's
// code fixes.

#include "tests/data/config/config_fixture.h"

#include "display/imagemgr.h"
#include "display/tileanim.h"
#include "display/tileset.h"
#include "game/creature.h"
#include "game/map.h"
#include "game/portal.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// Loads the built module from a private folder. TearDown of the base class frees the
// configuration, so tests must not free it.
class BaseModuleTest : public ConfigTest {
protected:
    void SetUp() override
    {
        // Must come first: it installs the builders and makes the temporary folder the search
        // root, both of which have to be in place before configInit looks for the module.
        ConfigTest::SetUp();
        // A copy, so that no render package of the content folder is found.
        std::filesystem::copy_file(std::string(QEL_CONTENT_DIR) + "/Varnel-IV.mod",
                                   dir / "Varnel-IV.mod");
        config = configInit("Varnel-IV", nullptr);
    }

    // Tiles are found by symbol, not by text, so the name is interned in the loaded configuration
    // first. Call it after SetUp has set config.
    Tile* tile(const char* name) { return config->tileset()->getByName(sym(name)); }
};

// Splits at any run of whitespace and gives no empty words, so the name lists below may be wrapped
// freely.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

TEST_F(BaseModuleTest, LoadsAsABaseGame)
{
    const ModuleSet& m = z()->modules;
    // Exactly one layer shows that nothing was stacked on the base module; the assertion also
    // guards the read of kinds[0].
    ASSERT_EQ(1u, mod_layerCount(&m));
    EXPECT_EQ(MOD_BASE, m.kinds[0]);
    char title[64];
    EXPECT_STREQ("Varnel IV", config->gameTitle(title, sizeof title));

    // Reads the same package through the separate command line tool, so the module information is
    // checked from the file itself and not just as the loader reports it.
    ToolOutcome info = runTool(QELTOOL_PATH, {"info", dir / "Varnel-IV.mod"}, dir);
    EXPECT_EQ(0, info.status);
    EXPECT_NE(std::string::npos, info.out.find("kind: 2 (base game module)"));
    EXPECT_NE(std::string::npos, info.out.find("name: Varnel-IV"));
    EXPECT_NE(std::string::npos, info.out.find("version: 1.0"));
    EXPECT_NE(std::string::npos, info.out.find("description: Varnel IV: a small world of our own"));
}

TEST_F(BaseModuleTest, TablesHoldWhatTheGameNeeds)
{
    // Each pair pins the end of a table: armour id 7 exists and 8 does not, weapon id 16 exists
    // and 17 does not.
    EXPECT_TRUE(config->armor(7));
    EXPECT_FALSE(config->armor(8));
    EXPECT_TRUE(config->weapon(16));
    EXPECT_FALSE(config->weapon(17));
    ASSERT_TRUE(config->tileset());
    EXPECT_EQ(109u, config->tileset()->count);

    // Creatures dense from 0, with the ambusher that camps and inns pick.
    uint32_t count;
    Creature* const* creatures = config->creatureTable(&count);
    // Also makes the direct uses of creatures[18] and creatures[37] below valid indexes.
    ASSERT_GE(count, 53u);
    bool ambusher = false;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_TRUE(creatures[i]) << i;
        // A creature's position is its id, so the table can be indexed by id. A gap would stop at
        // the assertion above before this line dereferences it.
        EXPECT_EQ(i, creatures[i]->id);
        ambusher = ambusher || (creatures[i]->attributes & 0x0400);
    }
    EXPECT_TRUE(ambusher);
    // Random sea creatures are tile(18) + 0..6, land ones tile(37) + 0..15:
    // each of those tiles shows a template.
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_TRUE(config->creatureOfTile(creatures[18]->tile.id + k)) << k;
    // The tile ids must run on without a break from creature 37's tile. With k = 15 the lookup is
    // that tile's id plus 15, and it still has to lead to a creature.
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_TRUE(config->creatureOfTile(creatures[37]->tile.id + k)) << k;
    for (const std::string& t : words("mage bard fighter druid tinker paladin ranger shepherd "
                                      "villager beggar guard merchant jester child monk warden"))
        EXPECT_TRUE(config->creatureOfTile(tile(t.c_str())->id)) << t;

    // Every map id 0 to 56, each of its type.
    const std::vector<Map*>& maps = z()->configData.maps;
    for (uint32_t id = 0; id <= 56; ++id) {
        SCOPED_TRACE(id);
        ASSERT_LT(id, maps.size());
        ASSERT_TRUE(maps[id]);
        // Read from the left, the first match decides: id 0 is type 0, 1 to 16 and 56 are type 1,
        // 17 to 24 type 4, 25 to 32 type 2, and 33 to 55 type 3. Map 56 has to be named in the
        // second test, or it would fall through to 3.
        int type = id == 0 ? 0 : id <= 16 || id == 56 ? 1 : id <= 24 ? 4 : id <= 32 ? 2 : 3;
        EXPECT_EQ(type, maps[id]->type);
        EXPECT_EQ(id, maps[id]->id);
    }
    const Map* world = maps[0];
    EXPECT_EQ(0, world->border_behavior);
    // The first portal in the list is the one that counts here, so the order of the world map's
    // portals matters.
    EXPECT_EQ(56, world->portals.front()->destid);      // the death return point
    EXPECT_TRUE(world->labels.count(sym("balloon")));
    EXPECT_TRUE(world->labels.count(sym("lockelake")));
    for (int n = 0; n < 8; ++n)
        EXPECT_TRUE(config->moongateCoords(n)) << n;

    uint32_t layouts;
    const Layout* l = config->layouts(&layouts);
    bool standard = false, dungeon = false;
    for (uint32_t i = 0; i < layouts; ++i) {
        // A layout of kind 1 must also bear the name "Standard", whereas for kind 2 any name will
        // do. The flags gather over the whole table, so the order of layouts is free.
        standard = standard || (l[i].kind == 1 && std::string(config->confString(l[i].name)) == "Standard");
        dungeon = dungeon || l[i].kind == 2;
    }
    EXPECT_TRUE(standard);
    EXPECT_TRUE(dungeon);
    EXPECT_TRUE(config->egaPalette());
}

TEST_F(BaseModuleTest, TilesTheEngineLooksUp)
{
    // Adjacent literals join with nothing between them, so each line but the last must end in a
    // space. Without it "hit_flash" and "miss_flash" would become one unknown name.
    const char* names =
        "black grass avatar brick_floor up_ladder down_ladder up_down_ladder corpse hit_flash "
        "miss_flash magic_flash wisp moongate whirlpool sleep_field fire_field energy_field "
        "poison_field door chest horse ship balloon mage bard fighter druid tinker paladin "
        "ranger shepherd magic_orb ceiling_hole floor_hole fountain dungeon_altar dungeon_door "
        "dungeon_room secret_door brick_wall beggar guard bridge pirate_ship "
        "unimpl_ceiling_hole unimpl_floor_hole swamp brush forest hills dungeon city castle "
        "town lcb_entrance bridge_n bridge_s shrine moongate_opening dungeon_floor";
    for (const std::string& name : words(names))
        EXPECT_TRUE(tile(name.c_str())) << name;
    const VarnelSaveIds* ids = config->usaveIds();
    // A token of 0 fails for any index below kDungeonTokens.
    for (uint32_t i = 0; i < VarnelSaveIds::kDungeonTokens; ++i)
        EXPECT_NE(0, ids->dungeonToken(i)) << i;
    EXPECT_EQ(tile("avatar")->id, ids->moduleId(31).id);
    for (int frame = 0; frame < 4; ++frame) {
        // Four consecutive save ids stand for one tile in different frames: 64 is moongate frame 0
        // and 66 is frame 2. Renumbering them would lose the frame.
        MapTile t = ids->moduleId(uint8_t(64 + frame));
        EXPECT_EQ(tile("moongate")->id, t.id);
        EXPECT_EQ(frame, t.frame);
    }
    // The other direction, from a module tile to its save id: tile 0 gives 0 and the horse gives
    // 20.
    EXPECT_EQ(0, ids->varnelId(MapTile(0)));
    EXPECT_EQ(20, ids->varnelId(MapTile(tile("horse")->id)));
}

TEST_F(BaseModuleTest, PicturesAndAnimations)
{
    std::unique_ptr<ImageSet> images(config->newImageSet());
    ASSERT_TRUE(images);
    const char* names =
        "charset tiles title options_top options_btm beasties borders gemtiles tree portal "
        "outside inside wagon gypsy items abacus key honesty compassn valor justice sacrific "
        "honor spirit humility truth love courage stoncrcl cuovvtfb rune1 rune2 rune3 rune4 "
        "rune5 rune6 rune7 rune8 honestycard compassioncard valorcard justicecard "
        "sacrificecard honorcard spiritualitycard humilitycard";
    for (const std::string& name : words(names)) {
        SCOPED_TRACE(name);
        const ImageInfo* info = images->get(sym(name.c_str()));
        ASSERT_TRUE(info);
        // A chunk of the module, or one of our played-game files (upper case
        // on disk).
        std::string file = config->confString(info->file);
        // The configuration writes these paths in lower case. The whole string is raised, then
        // substr(3) drops the raised "VN/" so that the folder keeps its lower-case name:
        // "vn/charset.ega" is looked for as vn/CHARSET.EGA.
        if (file.compare(0, 3, "vn/") == 0) {
            std::transform(file.begin(), file.end(), file.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
            EXPECT_TRUE(std::filesystem::exists(std::string(QEL_CONTENT_DIR) + "/vn/" +
                                                file.substr(3))) << file;
        } else {
            // Anything else names a chunk by exactly four characters, which imageFile must find in
            // the loaded module.
            ASSERT_EQ(4u, file.size());
            EXPECT_TRUE(config->imageFile(file.c_str()));
        }
    }
    const ImageInfo* tiles = images->get(sym("tiles"));
    Tileset* set = config->tileset();
    for (uint32_t i = 0; i < set->count; ++i) {
        const Tile* t = set->get(i);
        // The index maps a symbol to a position in subImages, so the lookup takes two steps, and
        // the assertion has to stop a missing image before the iterator is used.
        auto sub = tiles->subImageIndex.find(t->image);
        ASSERT_NE(tiles->subImageIndex.end(), sub) << config->symbolName(t->name);
        // Frames are stacked downwards at 16 pixels each, so a tile of 4 frames needs a sub-image
        // 64 high. Changing a tile's frame count means changing its picture as well.
        EXPECT_EQ(t->frames * 16, tiles->subImages[sub->second].height);
    }
    for (const char* sub : {"moongate", "gate_pos"})
        EXPECT_TRUE(images->get(sym("tree"))->subImageIndex.count(sym(sub))) << sub;
    for (const char* sub : {"whitebead", "blackbead", "bead_pos", "card_pos"})
        EXPECT_TRUE(images->get(sym("abacus"))->subImageIndex.count(sym(sub))) << sub;

    std::unique_ptr<TileAnimSet> anims(config->newTileAnims());
    ASSERT_TRUE(anims);
    const TileAnim* frames = anims->getByName(sym("frames"));
    ASSERT_TRUE(frames);
    EXPECT_EQ(2, frames->steps[0]->kind);
    EXPECT_EQ(anims->getByName(sym("water_scroll")), anims->getByName(tile("water")->animation));
}

TEST_F(BaseModuleTest, VendorsScriptDefinesTalkTo)
{
    for (const char* word : {"talk-to", "pay", "add-items", "input-choice", "inn-sleep"}) {
        // The quote hands the word itself to value?, which asks whether it is defined. Unquoted,
        // the word would be evaluated instead.
        std::string expr = std::string("value? '") + word;
        UCell* res = config->scriptEvalArg(expr.c_str());
        // The result must be non-null before ur_logic reads the cell.
        ASSERT_TRUE(res) << word;
        EXPECT_TRUE(ur_logic(res)) << word;
    }
    EXPECT_EQ(0x202, config->scriptItemId(sym("dagger")));
}

} // namespace

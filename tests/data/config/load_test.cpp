// Loading a configuration: finding the packages, stacking the layers and
// merging the CONF of an extension over its base.

#include "tests/data/config/config_fixture.h"
#include "tests/data/pak_builder.h"

#include <cstring>

namespace {

using LoadTest = ConfigTest;
using LoadDeathTest = ConfigTest;

// The text of the string held by a cell.
std::string text(Config* c, const UCell* cell)
{
    return c->confString(uint32_t(cell->series.buf));
}

TEST_F(LoadTest, ModuleNamesWithAndWithoutSuffix)
{
    ASSERT_EQ(0, build("base", ConfSource().text()).status);
    ASSERT_EQ(0, build("x", ConfSource().text()).status);
    struct Case { const char* asked; const char* title; } cases[] = {
        {"base", "base"}, {"base.mod", "base"}, {"x.mod", "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        configFree(config);
        config = configInit(c.asked, nullptr);
        ASSERT_TRUE(config);
        EXPECT_EQ(config, qel.config);
        char title[64];
        EXPECT_STREQ(c.title, config->gameTitle(title, sizeof title));
    }
    // x.mod is looked for as it is: there is no x.mod.mod.
    EXPECT_EXIT(configInit("x.mod.mod", nullptr), ::testing::ExitedWithCode(1),
                "Cannot find module x.mod.mod");
}

TEST_F(LoadTest, WithoutRenderPackageTheGameIsLayerZero)
{
    load(ConfSource());
    const ModuleSet& m = z()->modules;
    ASSERT_EQ(1u, mod_layerCount(&m));
    EXPECT_EQ(MOD_BASE, m.kinds[0]);
    EXPECT_TRUE(config->tileset());
}

TEST_F(LoadTest, RenderPackageAndSoundtrackAreLayersWithoutConf)
{
    writeFile(dir / "render.pak", makePak({{cdi_id('X', 'X', 'X', 'X'), Bytes{1, 2}}}));
    writeFile(dir / "music.mod",
              makePak({{cdi_id('M', 'O', 'D', 'I'),
                        makeStringTable(1, {"tunes", "", "Test/1.0", "1.0"})},
                       {cdi_numberedId('M', 'U', 0), Bytes{9}}}));
    ASSERT_EQ(0, build("Test", ConfSource().text()).status);
    config = configInit("Test", "music");
    const ModuleSet& m = z()->modules;
    ASSERT_EQ(3u, mod_layerCount(&m));
    EXPECT_EQ(MOD_PACKAGE, m.kinds[0]);
    EXPECT_EQ(MOD_BASE, m.kinds[1]);
    EXPECT_EQ(MOD_SOUNDTRACK, m.kinds[2]);
    EXPECT_TRUE(config->musicFile(1));

    // A soundtrack that is not there is a warning; the game loads without.
    configFree(config);
    testing::internal::CaptureStderr();
    config = configInit("Test", "nosuch");
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("Cannot find module nosuch"));
    EXPECT_EQ(2u, mod_layerCount(&z()->modules));
}

TEST_F(LoadTest, ExtensionMergesOverItsBase)
{
    ConfSource base;
    base.armour = "[ \"Skin\" 1,255 ]";
    base.weapons = "[ \"Hnd\" \"Hands\" 0,8,0,255 ]";
    base.imagesets = "[ imageset_a \"a.png\" 1,1,0 1,0,0 none "
                     "imageset_b \"b.png\" 1,1,0 1,0,0 none ]";
    base.voiceparts = "[ f32#[1.0 2.0] f32#[3.0 4.0] f32#[5.0 6.0] ]";
    ASSERT_EQ(0, build("Base", base.text()).status);

    ConfSource ext;
    for (std::string* v : {&ext.armour, &ext.creatures, &ext.drawlists, &ext.tileanims,
                           &ext.layouts, &ext.maps, &ext.tilerules, &ext.tileset,
                           &ext.saveids, &ext.vendors})
        *v = "none";
    ext.weapons = "[ \"Stf\" \"Staff\" 0,16,0,255 ]";
    ext.imagesets = "[ imageset_a \"a2.png\" 1,1,0 1,0,0 none "
                    "imageset_c \"c.png\" 1,1,0 1,0,0 none ]";
    ext.voiceparts = "[ none f32#[7.0 8.0] ]";
    ASSERT_EQ(0, build("Ext", ext.text(), "extends Base/1.0\n").status);

    config = configInit("Ext", nullptr);
    ASSERT_EQ(2u, mod_layerCount(&z()->modules));
    char title[64];
    EXPECT_STREQ("Ext", config->gameTitle(title, sizeof title));
    // none keeps the base's value; another value replaces it.
    ASSERT_TRUE(config->armor(0));
    EXPECT_STREQ("Skin", config->armor(0)->getName());
    ASSERT_TRUE(config->weapon(0));
    EXPECT_STREQ("Staff", config->weapon(0)->getName());
    EXPECT_FALSE(config->weapon(1));
    EXPECT_TRUE(config->tileset());

    // Image sets merge record by record, by name.
    UBlockIt it;
    ASSERT_TRUE(z()->blockIt(&it, CONF_IMAGESETS));
    ASSERT_EQ(15, it.end - it.it);
    EXPECT_EQ("a2.png", text(config, it.it + 1));
    EXPECT_EQ("b.png", text(config, it.it + 6));
    EXPECT_EQ("c.png", text(config, it.it + 11));

    // Voice parts merge value by value; none keeps the base's.
    const float expected[][2] = {{1, 2}, {7, 8}, {5, 6}};
    for (int n = 1; n <= 3; ++n) {
        uint32_t pairs;
        const float* v = config->voiceParts(n, &pairs);
        ASSERT_TRUE(v) << n;
        EXPECT_EQ(1u, pairs);
        EXPECT_EQ(expected[n - 1][0], v[0]);
        EXPECT_EQ(expected[n - 1][1], v[1]);
    }
}

TEST_F(LoadTest, ShortContextReadsMissingPositionsAsNone)
{
    // Only the first ten positions: the tile set is there, the rest is not.
    ASSERT_EQ(0, build("Short", "context [ a: [] b: [] c: [] d: [] e: [] f: [] g: [] h: [] "
                                "i: [ default 0,0 ] j: [ grass default none none none 1,0,0 ] ]")
                     .status);
    config = configInit("Short", nullptr);
    EXPECT_TRUE(config->tileset());
    EXPECT_FALSE(config->egaPalette());
    EXPECT_FALSE(config->voiceParts(1));
}

// Modules whose CONF chunk is no serialized context, packed by hand.
TEST_F(LoadDeathTest, BrokenConfChunksAreFatal)
{
    struct Case { const char* name; Bytes conf; const char* message; } cases[] = {
        {"junk", Bytes{'n', 'o', 't', ' ', 'Z', 'E', 'P', '2'}, "Unserialize CONF failed"},
        // An empty root block: "ZEP2", no atoms, one buffer, block of 0.
        {"empty", Bytes{'Z', 'E', 'P', '2', 0, 0, 0, 0, 0, 0, 0, 1, 23, 0},
         "Serialized CONF context not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / (std::string(c.name) + ".mod"),
                  makePak({{cdi_id('M', 'O', 'D', 'I'), makeStringTable(1, {"", "", c.name, "1"})},
                           {cdi_id('C', 'O', 'N', 'F'), c.conf}}));
        std::string expected = std::string(c.message) + " \\(.*" + c.name + ".mod\\)";
        EXPECT_EXIT(configInit(c.name, nullptr), ::testing::ExitedWithCode(1), expected);
    }
    writeFile(dir / "noconf.mod", makePak({{cdi_id('X', 'Y', 'Z', 'W'), Bytes{1}}}));
    EXPECT_EXIT(configInit("noconf", nullptr), ::testing::ExitedWithCode(1),
                "Module CONF not found");
    EXPECT_EXIT(configInit("absent", nullptr), ::testing::ExitedWithCode(1),
                "Cannot find module absent");
}

} // namespace

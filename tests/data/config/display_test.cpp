// The display's tables from the configuration: image sets, atlas commands,
// draw lists and tile animations.

#include "tests/data/config/config_fixture.h"

#include "display/imagemgr.h"
#include "display/tileanim.h"

#include <cstdlib>
#include <memory>

namespace {

using DisplayTest = ConfigTest;
using DisplayDeathTest = ConfigTest;

// Each record gives a name, a file, width, height and depth, then file type, tile count and fixup,
// and last the sub-images or none. The source holds four records, but the repeated charset name
// leaves three images in the set.
TEST_F(DisplayTest, ImageSets)
{
    ConfSource c;
    c.imagesets =
        "[ tiles \"IMtl\" -1,-1,0 1,119,6 [ strip 0,16,32,8,4  still 0,16,32,8\n"
        "                                  _cel 0,48,16,16  still 1,1,1,1 ]\n"
        "  charset \"vn/charset.ega\" 8,2048,4 2,0,0 none\n"
        "  gui guiatlas 256,256 [ 1,2 ] none\n"
        "  charset \"IMch\" -1,-1,0 1,0,0 none ]";
    load(c);
    std::unique_ptr<ImageSet> set(config->newImageSet());
    ASSERT_TRUE(set);
    ASSERT_EQ(3u, set->images.size());
    const ImageInfo* tiles = set->get(sym("tiles"));
    ASSERT_TRUE(tiles);
    EXPECT_STREQ("IMtl", config->confString(tiles->file));
    EXPECT_EQ(-1, tiles->width);
    EXPECT_EQ(1, tiles->fileType);
    EXPECT_EQ(119, tiles->tiles);
    EXPECT_EQ(6, tiles->fixup);
    EXPECT_EQ(nullptr, tiles->image);
    ASSERT_EQ(4, tiles->subImageCount);
    // Height times cels when there are cels; one cel without a fifth number.
    EXPECT_EQ(32, tiles->subImages[0].height);
    EXPECT_EQ(4, tiles->subImages[0].cels);
    EXPECT_EQ(8, tiles->subImages[1].height);
    EXPECT_EQ(1, tiles->subImages[1].cels);
    // _cel stays out of the index; a later sub-image of a name takes it.
    EXPECT_EQ(2u, tiles->subImageIndex.size());
    EXPECT_EQ(0u, tiles->subImageIndex.at(sym("strip")));
    EXPECT_EQ(3u, tiles->subImageIndex.at(sym("still")));

    // A later record of the same name takes it.
    EXPECT_STREQ("IMch", config->confString(set->get(sym("charset"))->file));
    const ImageInfo* gui = set->get(sym("gui"));
    ASSERT_TRUE(gui);
    // The gui record has no type numbers in its source; a word, a size and a block in place of a
    // file name make it type 9 with depth 0.
    EXPECT_EQ(9, gui->fileType);
    EXPECT_EQ(256, gui->width);
    EXPECT_EQ(0, gui->depth);
    AtlasSubImage cmds[4];
    // For such a record the file field holds the id of the command block instead of a string,
    // which is why it goes to atlasImages and not to confString.
    EXPECT_EQ(1, config->atlasImages(UIndex(gui->file), cmds, 4));
}

TEST_F(DisplayTest, AtlasCommands)
{
    ConfSource c;
    c.imagesets = "[ gui atlas 64,64 [ 1,2,3,4 /rect 5,6,7,8 9,10,11,12 /color 1,2,3,4\n"
                  "                   skipped cursor 20,30 13,14,15,16 ] none ]";
    load(c);
    std::unique_ptr<ImageSet> set(config->newImageSet());
    ASSERT_TRUE(set);
    UIndex atlas = UIndex(set->get(sym("gui"))->file);
    AtlasSubImage cmds[8];
    ASSERT_EQ(6, config->atlasImages(atlas, cmds, 8));
    // A command word stays in force until the next one: both rectangles after /rect are kind 2,
    // and 13,14,15,16 is still kind 1 from /color although cursor came between. A plain word with
    // a coordinate pair becomes a command whose kind is its symbol, with no size; "skipped" has no
    // pair behind it and yields nothing.
    struct Want { uint16_t kind; int16_t x, y, w, h; } want[] = {
        {0, 1, 2, 3, 4}, {2, 5, 6, 7, 8}, {2, 9, 10, 11, 12}, {1, 1, 2, 3, 4},
        {sym("cursor"), 20, 30, 0, 0}, {1, 13, 14, 15, 16}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].kind, cmds[i].kind);
        EXPECT_EQ(want[i].x, cmds[i].x);
        EXPECT_EQ(want[i].y, cmds[i].y);
        EXPECT_EQ(want[i].w, cmds[i].width);
        EXPECT_EQ(want[i].h, cmds[i].height);
    }
    // The last argument is the room in the buffer, so the result stops at 2 although the block
    // holds 6 commands.
    EXPECT_EQ(2, config->atlasImages(atlas, cmds, 2));
    // Ids that are no atlas block of the configuration give nothing.
    for (UIndex bad : {UIndex(0), UIndex(-5), UIndex(1), UIndex(1 << 30)})
        EXPECT_EQ(0, config->atlasImages(bad, cmds, 8)) << bad;
}

TEST_F(DisplayDeathTest, InvalidImageParameters)
{
    for (const char* images : {"[ tiles \"IMtl\" -1,-1,0 1,0,0 none extra ]",
                               "[ tiles 12 -1,-1,0 1,0,0 none ]"}) {
        ConfSource c;
        c.imagesets = images;
        load(c);
        // The exit happens in a child process, so the loop goes on to the next case. Loading has
        // already succeeded by then: the records are parsed when the set is asked for.
        EXPECT_EXIT(config->newImageSet(), ::testing::ExitedWithCode(1),
                    "Invalid image parameters");
    }
    ConfSource c;
    c.imagesets = "none";
    load(c);
    // A value of none means there are no image sets and gives null instead of ending the program.
    EXPECT_FALSE(config->newImageSet());
}

// The renderer's quad and the screen's size, for the draw lists.
std::vector<std::vector<float>> quads;
// Notes the rectangle and texture corners it was given, then fills 42 floats with 0 to 41.
// Returning out + 42 tells the caller where the next quad goes, so the values show whether quads
// are packed end to end.
float* recordQuad(float* out, const float rect[4], const float tex[4])
{
    quads.push_back({rect[0], rect[1], rect[2], rect[3], tex[0], tex[1], tex[2], tex[3]});
    for (int i = 0; i < 42; ++i)
        out[i] = float(i);
    return out + 42;
}
// Reports the same 640 by 400 that the borders layout below declares, so positions come out
// unscaled.
bool screen320(int32_t* w, int32_t* h)
{
    *w = 640;
    *h = 400;
    return true;
}

TEST_F(DisplayTest, DrawLists)
{
    // These hooks are global, so they are set after SetUp has installed the usual ones and before
    // a list is built.
    configBuilders.emitQuad = recordQuad;
    configBuilders.displaySize = screen320;
    ConfSource c;
    c.drawlists = "[ borders 256,256,640,400 [ 0,0,10,10,5,5  not-a-quad  16,32,8,4,0,0 ]\n"
                  "  flat 8,8,0,200 [ 0,0,1,1,0,0 ] ]";
    load(c);
    quads.clear();
    int count = 0;
    float* list = config->newDrawList(sym("borders"), &count);
    ASSERT_TRUE(list);
    // Two quads of 42 floats; the word between them in the source is passed over.
    EXPECT_EQ(84, count);
    ASSERT_EQ(2u, quads.size());
    // A layout the size of the display: (dx, lh - dy - h, w, h).
    const std::vector<float> first = {5, 385, 10, 10, 0.5f / 256, 0.5f / 256, 9.5f / 256,
                                      9.5f / 256};
    EXPECT_EQ(first, quads[0]);
    // The last float of the second quad, which shows that it was written right behind the first.
    EXPECT_EQ(41.0f, list[83]);
    // The list belongs to the caller and is released with free().
    std::free(list);

    EXPECT_FALSE(config->newDrawList(sym("flat"), &count));      // a zero size
    EXPECT_FALSE(config->newDrawList(sym("nosuch"), &count));

    // With the renderer's own quads: the first vertex is the rectangle's
    // corner with the texture's left and bottom.
    tiledata_installConfigBuilders();
    list = config->newDrawList(sym("borders"), &count);
    ASSERT_TRUE(list);
    EXPECT_EQ(5.0f, list[0]);
    EXPECT_EQ(385.0f, list[1]);
    EXPECT_EQ(0.5f / 256, list[3]);
    EXPECT_EQ(9.5f / 256, list[4]);
    std::free(list);
    // The hooks outlive the test, so without this later tests would still see this display size.
    configBuilders.displaySize = nullptr;
}

TEST_F(DisplayDeathTest, DrawListsNeedTheRenderer)
{
    ConfSource c;
    c.drawlists = "[ borders 256,256,320,200 [ 0,0,10,10,5,5 ] ]";
    load(c);
    int count;
    // SetUp does not supply a display size here, so asking for a list ends the program even though
    // the list itself is well formed.
    EXPECT_EXIT(config->newDrawList(sym("borders"), &count), ::testing::ExitedWithCode(1),
                "Draw lists need the screen and the renderer");
}

TEST_F(DisplayTest, TileAnimations)
{
    // A transform record takes 20 bytes, so 200 hex digits make 5 records. An animation runs from
    // its start to the next one's start: a gets 0 to 2, and b gets 3 and 4. In the second case b
    // starts at 2 and c at 9 is cut to 5, which leaves b three records and c none.
    struct Case {
        std::string block;
        std::vector<std::pair<const char*, std::pair<uint32_t, uint32_t>>> anims;
    } cases[] = {
        // a has transforms 0 to 2, b 3 and 4.
        {"[ a 0,25 b 3,0 #{" + std::string(200, '0') + "} ]", {{"a", {0, 3}}, {"b", {3, 2}}}},
        // Starts past the records, or out of order, are cut.
        {"[ a 4,0 b 2,0 c 9,0 #{" + std::string(200, '0') + "} ]",
         {{"a", {4, 0}}, {"b", {2, 3}}, {"c", {5, 0}}}},
        // No final binary: an empty set.
        {"[ a 0,0 b 1,0 ]", {}},
        {"[]", {}},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.block.substr(0, 20));
        ConfSource c;
        c.tileanims = k.block;
        load(c, "Anim" + std::to_string(n++));
        std::unique_ptr<TileAnimSet> set(config->newTileAnims());
        ASSERT_TRUE(set);
        EXPECT_EQ(k.anims.size(), set->anims.size());
        const TileAnimTransform* base = nullptr;
        for (const auto& want : k.anims) {
            const TileAnim* a = set->getByName(sym(want.first));
            ASSERT_TRUE(a) << want.first;
            ASSERT_EQ(want.second.second, a->steps.size()) << want.first;
            if (!a->steps.empty()) {
                // Steps are pointers into one shared array. The first animation with steps gives
                // the array's start, and later ones must lie at that base plus their own start.
                if (!base)
                    base = a->steps[0] - want.second.first;
                EXPECT_EQ(base + want.second.first, a->steps[0]);
            }
        }
    }
    const TileAnim* a = nullptr;
    {
        ConfSource c;
        // One record, read by position: byte 0 is the kind, byte 1 the random value, and bytes 4
        // and 5 hold 00 05, which is 0x0500 with the low byte first. The 25 belongs to the
        // animation and is kept apart from the step's own 3.
        c.tileanims = "[ a 0,25 #{0203000400050006000700080000000000000000} ]";
        load(c, "AnimFields");
        std::unique_ptr<TileAnimSet> set(config->newTileAnims());
        a = set->getByName(sym("a"));
        ASSERT_TRUE(a);
        EXPECT_EQ(25, a->random);
        ASSERT_EQ(1u, a->steps.size());
        EXPECT_EQ(2, a->steps[0]->kind);
        EXPECT_EQ(3, a->steps[0]->random);
        EXPECT_EQ(0x0500, a->steps[0]->x);
    }
    ConfSource none;
    none.tileanims = "none";
    load(none, "AnimNone");
    // A value of none gives null, unlike the empty block above, which gives a set without
    // animations.
    EXPECT_FALSE(config->newTileAnims());
}

} // namespace

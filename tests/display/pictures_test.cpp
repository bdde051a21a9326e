// Our pictures as the build makes them (mkvndata's played-game files and
// the base module's own), loaded through the image manager as the game
// loads them: every picture of the image set and every tile's frames.

#include "display/imagemgr.h"

#include "display/tile.h"
#include "display/tileanim.h"
#include "display/tileset.h"
#include "tests/display/picture_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace {

class OurPicturesTest : public PictureModuleTest {
protected:
    std::unique_ptr<TileAnimSet> anims;

    void SetUp() override
    {
        PictureModuleTest::SetUp();
        namespace fs = std::filesystem;
        // Only the content's module and picture files, in a root of our own.
        fs::copy_file(std::string(QEL_CONTENT_DIR) + "/Varnel-IV.mod", dir / "Varnel-IV.mod");
        for (const auto& e : fs::directory_iterator(std::string(QEL_CONTENT_DIR) + "/vn"))
            if (e.path().extension() == ".EGA")
                fs::copy_file(e.path(), dir / ("vn/" + e.path().filename().string()));
        config = configInit("Varnel-IV", nullptr);
        ASSERT_TRUE(config);
        ASSERT_EQ(1, vnfsetup());
        qel.imageMgr = new ImageMgr();
        anims.reset(config->newTileAnims());
        viewScreen.tileAnims = anims.get();
    }
    void TearDown() override
    {
        Tileset::unloadImages();
        viewScreen.tileAnims = nullptr;
        PictureModuleTest::TearDown();
    }
};

TEST_F(OurPicturesTest, EveryPictureLoadsWithoutAWord)
{
    testing::internal::CaptureStderr();
    for (const auto& entry : qel.imageMgr->imageSet->images) {
        const char* name = config->symbolName(entry.first);
        SCOPED_TRACE(name);
        ImageInfo* info = qel.imageMgr->get(entry.first);
        ASSERT_TRUE(info);
        ASSERT_TRUE(info->image);
        EXPECT_EQ(info->width, info->image->width());
        EXPECT_EQ(info->height, info->image->height());
        // A picture of one colour would be a blank.
        std::set<uint32_t> colors;
        for (int i = 0; i < info->image->width() * info->image->height(); ++i) {
            const RGBA p = info->image->pixels()[i];
            colors.insert(uint32_t(p.r) | p.g << 8 | p.b << 16);
        }
        EXPECT_GT(colors.size(), 1u);
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST_F(OurPicturesTest, EveryTileHasFramesOfItsOwn)
{
    testing::internal::CaptureStderr();
    Tileset::loadImages();
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    const Tileset* set = config->tileset();
    std::set<std::vector<uint32_t>> seen;
    for (uint32_t i = 0; i < set->count; ++i) {
        const Tile* t = set->get(i);
        SCOPED_TRACE(t->nameStr());
        ASSERT_TRUE(t->ownImage);
        EXPECT_EQ(16, t->frameWidth);
        EXPECT_EQ(16, t->frameHeight);
        for (int f = 0; f < t->frames; ++f) {
            std::vector<uint32_t> frame;
            int shown = 0;
            for (int p = 0; p < 256; ++p) {
                const RGBA c = t->ownImage->pixels()[f * 256 + p];
                frame.push_back(uint32_t(c.r) | c.g << 8 | c.b << 16 | uint32_t(c.a) << 24);
                shown += c.a != 0;
            }
            // Every frame differs from every other; all but the black
            // tile show something.
            EXPECT_TRUE(seen.insert(frame).second) << "frame " << f;
            if (t->name != config->intern("black")) {
                EXPECT_GT(shown, 20) << "frame " << f;
            }
        }
    }
    // The terrain stays opaque; the tiles drawn on black show the ground.
    EXPECT_EQ(255, set->getByName(config->intern("grass"))->ownImage->pixels()[0].a);
    EXPECT_EQ(0, set->getByName(config->intern("orc"))->ownImage->pixels()[0].a);
}

TEST_F(OurPicturesTest, TheStripHoldsTheTileSetInOrder)
{
    // mkvndata draws the strip; the image set says where each tile's frames
    // are in it.
    ToolOutcome r = runTool(MKVNDATA_PATH, {"pictures", "tiles"}, dir);
    ASSERT_EQ(0, r.status) << r.err;
    std::istringstream lines(r.out);
    const Tileset* set = config->tileset();
    const ImageInfo* tiles = qel.imageMgr->imageSet->get(config->intern("tiles"));
    ASSERT_TRUE(tiles);
    std::string name;
    int frames = 0, at = 0;
    uint32_t id = 0;
    for (; lines >> name >> frames; ++id, at += frames) {
        SCOPED_TRACE(name);
        const Tile* t = set->get(id);
        ASSERT_TRUE(t);
        EXPECT_STREQ(name.c_str(), t->nameStr());
        EXPECT_EQ(frames, t->frames);
        auto sub = tiles->subImageIndex.find(t->image);
        ASSERT_NE(tiles->subImageIndex.end(), sub);
        EXPECT_EQ(16 * at, tiles->subImages[sub->second].y);
        EXPECT_EQ(16 * frames, tiles->subImages[sub->second].height);
    }
    EXPECT_EQ(set->count, id);
    EXPECT_EQ(tiles->tiles, at);
}

} // namespace

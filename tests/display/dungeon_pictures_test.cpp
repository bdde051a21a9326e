// Our dungeon pictures as the build makes them (mkvndata dungeon, in the
// base module), loaded as the dungeon view loads them: every graphic is
// there, the walls cover their own part of the view and no more, and each
// side piece, drawn at its places, ends at the edge of the corridor within
// the map area.  How they look together is the dungeon view's golden
// picture of our world (tests/game).

#include "display/dungeonview.h"

#include "tests/display/picture_module.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class OurDungeonPicturesTest : public PictureModuleTest {
protected:
    DungeonView* dv = nullptr;

    void SetUp() override
    {
        PictureModuleTest::SetUp();
        std::filesystem::copy_file(std::string(QEL_CONTENT_DIR) + "/Varnel-IV.mod",
                                   dir / "Varnel-IV.mod");
        config = configInit("Varnel-IV", nullptr);
        ASSERT_TRUE(config);
        qel.config = config;
        qel.imageMgr = new ImageMgr();
        dv = new DungeonView(8, 8, 11, 11);
    }
    void TearDown() override
    {
        delete dv;
        qel.config = nullptr;
        PictureModuleTest::TearDown();
    }

    const Image* picture(int n) { return dv->graphics[n].info->image; }
    bool opaque(int n, int x, int y)
    {
        RGBA c;
        picture(n)->getPixel(x, y, c);
        return c.a == 255;
    }
};

TEST_F(OurDungeonPicturesTest, EveryGraphicFitsItsPlace)
{
    EXPECT_FALSE(dv->ega);
    for (int n = 0; n < DUNGEON_GRAPHICS; ++n) {
        SCOPED_TRACE(dngGraphicInfo[n].name);
        ASSERT_TRUE(dv->graphics[n].info && dv->graphics[n].info->image);
        EXPECT_FALSE(dv->graphics[n].sub);
        if (n < 72 || n > 77) {
            EXPECT_EQ(176, picture(n)->width());
            EXPECT_EQ(176, picture(n)->height());
        }
    }
    // Walls: the left ones at the view's edge, the right ones at the other,
    // the ones ahead in the middle; none over the corridor's far end.
    for (int door = 0; door < 2; ++door)
        for (int ns = 0; ns < 2; ++ns) {
            const int base = 24 * door + ns;
            EXPECT_TRUE(opaque(base + 0, 2, 88));
            EXPECT_FALSE(opaque(base + 0, 88, 88));
            EXPECT_TRUE(opaque(base + 4, 173, 88));
            EXPECT_FALSE(opaque(base + 4, 88, 88));
            for (int d = 1; d < 4; ++d)
                EXPECT_TRUE(opaque(base + 6 * d + 2, 88, 99)) << d;
        }
    // Standing in a doorway the way on stays open.
    EXPECT_FALSE(opaque(26, 88, 88));
    EXPECT_TRUE(opaque(26, 2, 88));

    // A side piece, at either of its places, ends where the side wall of
    // its distance begins (the view's right-hand graphics are the left-hand
    // ones' + 4): the wall goes on from its corridor edge.
    for (int n = 6; n < 48; ++n) {
        const DungeonGraphic& g = dngGraphicInfo[n];
        if (!g.piece)
            continue;
        SCOPED_TRACE(g.name);
        const int w = picture(g.piece)->width(), h = picture(g.piece)->height();
        const bool right = g.vgaX > 88;
        // The two places mirror each other about the middle of the view.
        if (right) {
            EXPECT_EQ(176, dngGraphicInfo[n - 4].vgaX + g.vgaX + w);
        }
        EXPECT_LE(g.vgaY + h, 176);
        EXPECT_TRUE(opaque(g.piece, w - 1, h - 1));
        EXPECT_TRUE(opaque(n, right ? g.vgaX - 1 : g.vgaX + w, g.vgaY + h / 2));
        EXPECT_FALSE(opaque(n, right ? g.vgaX + w / 2 : g.vgaX + w / 2, g.vgaY + h / 2));
    }
}

} // namespace

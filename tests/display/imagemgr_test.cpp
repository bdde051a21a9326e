// The image manager on a module made in the test: where pictures come
// from, sub-images and texture coordinates, the fix-ups against golden
// pictures, atlases, palettes and resource groups.

#include "display/imagemgr.h"

#include "data/settings.h"
#include "display/imageloader.h"
#include "tests/data/encoders.h"
#include "tests/data/zip_builder.h"
#include "tests/display/picture_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testing::HasSubstr;

class ImageMgrTest : public PictureModuleTest {};

// Blocks of eight colours, so that moved pieces show and the golden
// pictures stay small.
RGBA blocks(int x, int y)
{
    static const RGBA c[8] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255},
                              {200, 200, 40, 255}, {40, 200, 200, 255}, {200, 40, 200, 255},
                              {120, 120, 120, 255}, {250, 250, 250, 255}};
    // Blocks are 5 wide and 3 high. y / 3 * 3 rounds y down to a multiple of 3, so each band of
    // rows starts three colours further on: at (12, 4) the index is 2 + 3 = 5.
    return c[(x / 5 + y / 3 * 3) % 8];
}

// Steps of 7 modulo 16 pass through all sixteen indexes before repeating, because 7 and 16 share
// no factor. Seed 3 gives 3, 10, 1, 8 and so on.
std::vector<int> indexes(int count, int seed)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back((i * 7 + seed) % 16);
    return v;
}

// The packed bytes and the expected colours are made from the same list of indexes, so the two
// cannot drift apart.
Pixels egaPixels(const std::vector<int>& v)
{
    Pixels p;
    for (int i : v)
        p.push_back(ega(i));
    return p;
}

// Stores one 8 x 4 picture in six ways, as loose files and as chunks, and expects the same pixels
// from each.
TEST_F(ImageMgrTest, PicturesComeFromTheirFiles)
{
    const std::vector<int> v = indexes(32, 3);
    const Pixels want = egaPixels(v);
    vnFile("plain.ega", packNibbles(v));
    vnFile("upgrade.ega", packNibbles(v));
    pngChunk("IMpn", 8, 4, want);
    // A compressed chunk followed by another: the picture ends with its chunk.
    chunk("IMrl", std::string((const char*) encodeRle(packNibbles(v)).data(),
                              encodeRle(packNibbles(v)).size()));
    // Kept in a variable so that begin() and end() below belong to the same vector.
    Bytes lzw = encodeLzw(packNibbles(v));
    chunk("IMlz", std::string(lzw.begin(), lzw.end()));
    Bytes vz = encodeVzLzwFile(packNibbles(v));
    chunk("IMvz", std::string(vz.begin(), vz.end()));
    ConfSource c;
    c.egapalette = egaPaletteSource();
    // The numbers are width, height and depth, then file type, tile count and fix-up. The PNG
    // entry leaves its size at -1 because the file supplies it.
    c.imagesets = "[ plain \"vn/plain.ega\" 8,4,4 2,0,0 none\n"
                  "  upgrade \"vnu/upgrade.ega\" 8,4,4 2,0,0 none\n"
                  "  png \"IMpn\" -1,-1,0 1,0,0 none\n"
                  "  rle \"IMrl\" 8,4,4 3,0,0 none\n"
                  "  lzw \"IMlz\" 8,4,4 4,0,0 none\n"
                  "  vz \"IMvz\" 8,4,4 5,0,0 none ]";
    load(c);
    for (const char* name : {"plain", "upgrade", "png", "rle", "lzw", "vz"}) {
        SCOPED_TRACE(name);
        ImageInfo* info = get(name);
        ASSERT_TRUE(info);
        ASSERT_TRUE(info->image);
        // For the PNG entry this also shows that the configured -1 was replaced by the size of the
        // picture.
        EXPECT_EQ(8, info->width);
        EXPECT_EQ(4, info->height);
        const Pixels got = pixelsOf(info->image);
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(rgbaText(want[i]), rgbaText(got[i])) << i;
        // Asked again: the same picture.
        EXPECT_EQ(info->image, get(name)->image);
    }
}

TEST_F(ImageMgrTest, MissingAndBrokenFilesAreReported)
{
    // 8 x 4 pixels at 4 bits need 16 bytes, so this file opens but cannot be decoded.
    vnFile("short.ega", Bytes(3, 0x11));
    pngChunk("IMok", 2, 2, Pixels(4, RGBA{1, 2, 3, 255}));
    ConfSource c;
    c.egapalette = egaPaletteSource();
    // The entry "outside" leaves the vn directory by way of "..", and is expected to fail just
    // like a file that does not exist.
    c.imagesets = "[ gone \"vn/gone.ega\" 8,4,4 2,0,0 none\n"
                  "  nochunk \"IMno\" -1,-1,0 1,0,0 none\n"
                  "  elsewhere \"pictures/ok.png\" -1,-1,0 1,0,0 none\n"
                  "  outside \"vn/../short.ega\" 8,4,4 2,0,0 none\n"
                  "  short \"vn/short.ega\" 8,4,4 2,0,0 none ]";
    load(c);
    struct Case { const char* name; const char* file; } missing[] = {
        {"gone", "vn/gone.ega"}, {"nochunk", "IMno"}, {"elsewhere", "pictures/ok.png"},
        {"outside", "vn/../short.ega"}};
    for (const Case& m : missing) {
        SCOPED_TRACE(m.name);
        testing::internal::CaptureStderr();
        // A file that cannot be opened gives no entry, whereas one that opens but does not decode
        // gives an entry with a null image. Users of the manager have to check for both.
        EXPECT_EQ(nullptr, get(m.name));
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    HasSubstr(std::string("Failed to open file ") + m.file + " for reading."));
    }
    EXPECT_EQ(nullptr, get("unknown"));

    // A file that does not decode gives the entry without a picture, and
    // the next request tries again.
    testing::internal::CaptureStderr();
    ImageInfo* info = get("short");
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("Can't load image \"vn/short.ega\" with type 2"));
    ASSERT_TRUE(info);
    EXPECT_EQ(nullptr, info->image);
    // Now the file has its full 16 bytes. Each 0x12 holds indexes 1 and 2, so pixel 1 shows colour
    // 2.
    vnFile("short.ega", Bytes(16, 0x12));
    ASSERT_TRUE(get("short")->image);
    EXPECT_EQ(rgbaText(ega(2)), rgbaText(get("short")->image->pixels()[1]));
}

TEST_F(ImageMgrTest, SubImagesAndTileCoordinates)
{
    pngChunk("IMst", 16, 64, picture(16, 64, blocks));
    pngChunk("IMot", 4, 4, Pixels(16, RGBA{9, 9, 9, 255}));
    ConfSource c;
    // "far" runs past the right and bottom edges of the 16 x 64 strip, and "other" is the name of
    // both a sub-image and a picture.
    c.imagesets = "[ strip \"IMst\" -1,-1,0 1,4,0 [ a 0,0,16,16  b 0,16,16,8,2  far 8,56,16,16"
                  "                                 other 0,0,1,1 ]\n"
                  "  other \"IMot\" -1,-1,0 1,0,0 none ]";
    load(c);
    ImageInfo* info = nullptr;
    // Found without loading.
    const SubImage* s = mgr().getSubImage(sym("b"), &info);
    ASSERT_TRUE(s);
    ASSERT_TRUE(info);
    EXPECT_EQ(nullptr, info->image);
    EXPECT_EQ(nullptr, mgr().getSubImage(sym("nothing"), &info));

    // A name that is only a sub-image gives its picture, loaded.
    testing::internal::CaptureStderr();
    // This is the call that first loads the strip, and the warning about "far" is given on
    // loading. That is why the capture starts just before it.
    info = mgr().imageInfo(sym("b"), &s);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->image);
    EXPECT_EQ(sym("strip"), info->name);
    ASSERT_TRUE(s);
    EXPECT_EQ(0, s->x);
    EXPECT_EQ(16, s->y);
    EXPECT_EQ(16, s->width);
    // The configured height of 8 is that of one cel. With 2 cels the sub-image covers 16 rows.
    EXPECT_EQ(16, s->height);
    EXPECT_EQ(2, s->cels);
    // A sub-image leaving its picture is cut to it, and said so.
    EXPECT_THAT(err, HasSubstr("Sub-image far (8, 56, 16 x 16) lies outside picture \"IMst\""));
    const SubImage& far = info->subImages[info->subImageIndex.at(sym("far"))];
    EXPECT_EQ(8, far.x);
    EXPECT_EQ(56, far.y);
    // 16 - 8 = 8 columns and 64 - 56 = 8 rows are left inside the picture.
    EXPECT_EQ(8, far.width);
    EXPECT_EQ(8, far.height);
    // A picture's own name wins over a sub-image of that name.
    EXPECT_EQ(sym("other"), mgr().imageInfo(sym("other"), &s)->name);
    // The pointer still held "b" from the earlier call. It is cleared when a picture's own name
    // matches, so a null result tells the caller to use the whole picture.
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(nullptr, mgr().imageInfo(sym("nothing"), &s));
    EXPECT_EQ(nullptr, s);

    // Four square tiles stacked: a quarter each.
    ASSERT_TRUE(info->tileTexCoords);
    // Each tile has four numbers: left, top, right and bottom, as fractions of the picture. Tile 1
    // covers rows 16 to 32 of 64, which is 0.25 to 0.5. `info` still means the strip here, because
    // the calls in between did not assign it.
    const float want[4][4] = {{0, 0, 1, 0.25f}, {0, 0.25f, 1, 0.5f}, {0, 0.5f, 1, 0.75f},
                              {0, 0.75f, 1, 1}};
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(want[t][k], info->tileTexCoords[4 * t + k]) << t << " " << k;
}

TEST_F(ImageMgrTest, FixupsGiveTheirGoldenPictures)
{
    pngChunk("IMti", 320, 200, picture(320, 200, blocks));
    // The upgrade's borders complete the lower half of the title.
    Bytes borders;
    // 192 x 56 pixels of three bytes are 32256 bytes, as the "borders" entry below declares with
    // depth 24. The left 16 columns stand out in red, and green grows by 4 a row up to 220, so a
    // piece copied from the wrong place shows in the golden picture.
    for (int y = 0; y < 56; ++y)
        for (int x = 0; x < 192; ++x)
            borders.insert(borders.end(), {uint8_t(x < 16 ? 250 : 30), uint8_t(y * 4), 90});
    vnFile("borders.rgb", borders);
    // The abacus with the two greens that the VGA pictures swap.
    Pixels abacus = picture(40, 200, [](int x, int y) {
        // The upper half is one of the greens and the lower left quarter the other. The blocks in
        // the remaining quarter contain neither.
        return y < 100 ? RGBA{85, 255, 80, 255} : x < 20 ? RGBA{88, 141, 67, 255} : blocks(x, y);
    });
    pngChunk("IMab", 40, 200, abacus);
    pngChunk("IMdn", 8, 4, picture(8, 4, [](int x, int) {
                 return x % 3 == 0 ? RGBA{0, 0, 128, 255} : x % 3 == 1 ? RGBA{0, 128, 0, 255}
                                                                      : RGBA{5, 5, 5, 255}; }));
    pngChunk("IMtr", 8, 4, picture(8, 4, [](int x, int y) {
                 // (0, 0, 1) is a single step away from black, so the golden picture shows whether
                 // near-black is treated like black.
                 return (x + y) % 2 ? Image::black : RGBA{0, 0, 1, 255}; }));
    // Three tiles of a creature on black: keyed from the first tile on.
    pngChunk("IMsh", 8, 24, picture(8, 24, [](int x, int y) {
                 // The creature fills columns 3 to 5 and rows 3 to 7 of each 8-row tile, with
                 // black above it and on both sides.
                 return x > 2 && x < 6 && y % 8 > 2 ? RGBA{200, 30, 30, 255} : Image::black; }));
    pngChunk("IMfm", 4, 24, picture(4, 24, [](int x, int y) {
                 // Red is ten times the row, at most 230, and green is the column, so a pixel that
                 // was moved still tells where it came from.
                 return RGBA{uint8_t(10 * y), uint8_t(x), 0, 255}; }));
    ConfSource c;
    // The last number of an entry picks the fix-up. Fix-up 2 is absent here because it depends on
    // the pictures loaded before; the Abyss test below covers it.
    c.imagesets = "[ title \"IMti\" -1,-1,0 1,0,1 none\n"
                  "  borders \"vnu/borders.rgb\" 192,56,24 2,0,0 none\n"
                  "  abacus \"IMab\" -1,-1,0 1,0,3 none\n"
                  "  walls \"IMdn\" -1,-1,0 1,0,4 none\n"
                  "  keyed \"IMtr\" -1,-1,0 1,0,5 none\n"
                  "  shadows \"IMsh\" -1,-1,0 1,3,6 none\n"
                  "  towns \"IMfm\" -1,-1,0 1,0,7 none ]";
    load(c);
    // The signature plots 2x1 pixels up to the pair whose x is 0; a plot
    // outside the picture is cut.
    static uint8_t sig[IMAGEMGR_SIGDATA_SIZE];
    // The pair 60, 180 stands behind the closing 0, 0 and must leave no mark.
    const uint8_t pairs[] = {10, 191, 11, 190, 40, 176, 200, 185, 255, 180, 0, 0, 60, 180};
    std::copy(std::begin(pairs), std::end(pairs), sig);
    ImageMgr::sigData = [] { return static_cast<const uint8_t*>(sig); };

    struct Case { const char* name; bool vga; const char* golden; } cases[] = {
        {"title", false, "fixup-title"}, {"title", true, "fixup-title-vga"},
        {"abacus", false, "fixup-abacus"}, {"abacus", true, "fixup-abacus-vga"},
        {"walls", false, "fixup-dungns"}, {"keyed", false, "fixup-transparent"},
        {"shadows", false, "fixup-shadows"}, {"towns", false, "fixup-fmtowns"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.golden);
        // A loaded picture stays in its entry, so without this the second "title" would come back
        // as it was made under the other flag. The flag has to be set before get(), since the
        // fix-up runs during loading.
        mgr().freeResourceGroup(0);
        mgr().vgaFlag = k.vga;
        ImageInfo* info = get(k.name);
        ASSERT_TRUE(info);
        ASSERT_TRUE(info->image);
        expectGolden(info->image, k.golden);
    }
    // The hook is static and outlives this test, so it is cleared to keep the signature out of
    // later ones.
    ImageMgr::sigData = nullptr;
}

TEST_F(ImageMgrTest, FixupsWithFixedRules)
{
    // Twenty rows move nothing; with 21 the last row comes to the top and
    // the last 20 rows stay.
    pngChunk("IMf0", 2, 20, picture(2, 20, [](int, int y) { return RGBA{uint8_t(y), 0, 0, 255}; }));
    pngChunk("IMf1", 2, 21, picture(2, 21, [](int, int y) { return RGBA{uint8_t(y), 0, 0, 255}; }));
    // A "tiles" strip of 128 tiles of black: the terrain tiles and tile 126
    // keep their black.
    pngChunk("IMtl", 16, 2048, Pixels(16 * 2048, Image::black));
    // Fix-ups at fixed places refuse pictures that do not hold them.
    pngChunk("IMsm", 32, 200, Pixels(32 * 200, Image::black));
    ConfSource c;
    c.imagesets = "[ rows20 \"IMf0\" -1,-1,0 1,0,7 none  rows21 \"IMf1\" -1,-1,0 1,0,7 none\n"
                  "  tiles \"IMtl\" -1,-1,0 1,128,6 none\n"
                  "  smallabacus \"IMsm\" -1,-1,0 1,0,3 none  smalltitle \"IMsm\" -1,-1,0 1,0,1 none ]";
    load(c);
    const Image* r20 = get("rows20")->image;
    // The picture is 2 wide, so pixel 2 * y is the first of row y, and its red value names the row
    // it was drawn in.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(y, r20->pixels()[2 * y].r);
    const Image* r21 = get("rows21")->image;
    // Row 20 is copied to the top and also stays where it was, so its value appears twice and the
    // old row 0 is gone.
    EXPECT_EQ(20, r21->pixels()[0].r);
    for (int y = 1; y < 21; ++y)
        EXPECT_EQ(y, r21->pixels()[2 * y].r) << y;

    const Image* tiles = get("tiles")->image;
    for (int t = 0; t < 128; ++t) {
        // The first 16 tiles and tile 126 stay opaque. A tile has 16 x 16 = 256 pixels, so t * 256
        // is the first pixel of tile t.
        const bool keyed = t >= 16 && t != 126;
        EXPECT_EQ(keyed ? 0 : 255, tiles->pixels()[size_t(t) * 256].a) << "tile " << t;
    }
    // With the transparency setting off nothing is keyed.
    Settings settings;
    settings.renderTileTransparency = false;
    qel.settings = &settings;
    // The strip in memory was keyed while the setting was on. Freeing it makes the next request
    // load it and run the fix-up again.
    mgr().freeResourceGroup(0);
    EXPECT_EQ(255, get("tiles")->image->pixels()[16 * 256].a);

    // The picture is 32 x 200, while the golden test gives the same fix-ups pictures of 40 x 200
    // and 320 x 200. Two messages are expected, the reason from the fix-up and the general one
    // from the load, and the entry remains without a picture.
    for (const char* name : {"smallabacus", "smalltitle"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        ImageInfo* info = get(name);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(info);
        EXPECT_EQ(nullptr, info->image);
        EXPECT_THAT(err, HasSubstr("fix-up needs a picture of at least"));
        EXPECT_THAT(err, HasSubstr("Can't load image \"IMsm\" with type 1"));
    }
}

TEST_F(ImageMgrTest, AbyssPicturesAccumulateWithTheVgaPalette)
{
    // A palette of 6-bit values, some past 63 (counted as 63).
    Bytes pal;
    // Blue is 21 in the first half of the palette and 200, past the 6-bit limit, in the second.
    for (int i = 0; i < 256; ++i)
        pal.insert(pal.end(), {uint8_t(i % 64), uint8_t(63 - i % 64), uint8_t(i < 128 ? 21 : 200)});
    Bytes a, b;
    for (int i = 0; i < 12; ++i) {
        a.push_back(uint8_t(i * 19));
        // From i = 7 on the value wraps: 7 * 37 + 5 = 264 is stored as 8.
        b.push_back(uint8_t(i * 37 + 5));
    }
    vnFile("abyss1.pic", a);
    vnFile("abyss2.pic", b);
    // Six bytes fill 3 x 2 exactly, so the length of the file cannot be the reason for the refusal
    // below.
    vnFile("abyss3.pic", Bytes(6, 1));
    ConfSource c;
    c.imagesets = "[ a1 \"vn/abyss1.pic\" 4,3,8 2,0,2 none  a2 \"vn/abyss2.pic\" 4,3,8 2,0,2 none\n"
                  "  a3 \"vn/abyss3.pic\" 3,2,8 2,0,2 none ]";
    load(c);
    // Without the palette the pictures are refused, and nothing accumulates.
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, get("a1")->image);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("vnvga.pal"));
    EXPECT_EQ(nullptr, mgr().vgaPalette());

    // The palette file appears only now, after the failed attempts, so this also checks that the
    // manager looks for it again.
    vnFile("vnvga.pal", pal);
    const RGBA* vga = mgr().vgaPalette();
    ASSERT_TRUE(vga);
    // A 6-bit value v becomes v * 255 / 63, rounded down. Entry 1 is stored as (1, 62, 21) and
    // gives 4, 250 and 85. Entry 128 is stored as (0, 63, 200), where the 200 counts as 63 and
    // gives 255.
    EXPECT_EQ(rgbaText(RGBA{4, 250, 85, 255}), rgbaText(vga[1]));
    EXPECT_EQ(rgbaText(RGBA{0, 255, 255, 255}), rgbaText(vga[128]));
    // The order of these two requests matters, because the indexes of a picture are combined by
    // XOR with those accumulated so far. Pixel 1 is 19 in the first file and 42 in the second, so
    // the second picture shows colour 19 ^ 42 = 57. The first shows its own indexes, which proves
    // that the refused attempt left nothing behind.
    const Image* first = get("a1")->image;
    const Image* second = get("a2")->image;
    ASSERT_TRUE(first && second);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rgbaText(vga[a[i]]), rgbaText(first->pixels()[i])) << i;
        EXPECT_EQ(rgbaText(vga[a[i] ^ b[i]]), rgbaText(second->pixels()[i])) << i;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, get("a3")->image);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("differs in size"));

    const RGBA* grey = mgr().greyPalette();
    EXPECT_EQ(rgbaText(RGBA{77, 77, 77, 255}), rgbaText(grey[77]));
}

TEST_F(ImageMgrTest, ShortVgaPaletteIsMissing)
{
    // 256 colours of three bytes need 768, so the file is one byte short.
    vnFile("vnvga.pal", Bytes(767, 1));
    vnFile("tiles.vga", Bytes(16 * 16, 0));
    ConfSource c;
    c.imagesets = "[ tiles \"vn/tiles.vga\" 16,16,8 2,0,0 none ]";
    load(c);
    // The flag is already set after loading the configuration; that the palette is unusable comes
    // out only when it is asked for.
    EXPECT_TRUE(mgr().vgaFlag);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, mgr().vgaPalette());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("shorter than 768 bytes"));
}

TEST_F(ImageMgrTest, AtlasesComposeTheirPictures)
{
    // Red and green hold the pixel's own coordinates and blue tells the two source pictures apart,
    // so one pixel of the atlas is enough to identify its origin.
    pngChunk("IMpa", 8, 8, picture(8, 8, [](int x, int y) { return RGBA{uint8_t(x), uint8_t(y), 1, 255}; }));
    pngChunk("IMsp", 4, 12, picture(4, 12, [](int, int y) { return RGBA{9, uint8_t(y), 2, 255}; }));
    ConfSource c;
    // Besides the regular atlas there are three odd ones: one that has a fill but no existing
    // picture, one that contains itself, and one with zero width.
    c.imagesets = "[ parts \"IMpa\" -1,-1,0 1,0,0 [ s1 0,0,4,4  s2 4,4,4,4 ]\n"
                  "  strip \"IMsp\" -1,-1,0 1,3,0 none\n"
                  "  atlas atlas 32,32 [ /color 10,20,30,255 /rect 0,0,32,2  parts 8,8\n"
                  "                      strip 20,0  missing 0,0  /color 1,2,3,4 ] none\n"
                  "  empty atlas 8,8 [ missing 0,0  /rect 0,0,8,8 ] none\n"
                  "  loop atlas 8,8 [ loop 0,0 ] none\n"
                  "  nothing atlas 0,8 [ ] none ]";
    load(c);
    ImageInfo* atlas = get("atlas");
    ASSERT_TRUE(atlas);
    ASSERT_TRUE(atlas->image);
    const Image* img = atlas->image;
    RGBA p;
    img->getPixel(31, 1, p);
    EXPECT_EQ(rgbaText(RGBA{10, 20, 30, 255}), rgbaText(p));
    // "parts" is placed at (8, 8), so (13, 14) shows its pixel (5, 6). The strip is placed at (20,
    // 0), so (21, 11) shows its pixel (1, 11), which lies in the third tile.
    img->getPixel(8 + 5, 8 + 6, p);
    EXPECT_EQ(rgbaText(RGBA{5, 6, 1, 255}), rgbaText(p));
    img->getPixel(20 + 1, 11, p);
    EXPECT_EQ(rgbaText(RGBA{9, 11, 2, 255}), rgbaText(p));
    img->getPixel(0, 31, p);
    EXPECT_EQ(rgbaText(RGBA{0, 0, 0, 0}), rgbaText(p));   // no command covers it
    EXPECT_NE(0u, atlas->texture);

    // The parts' sub-images moved, then one for each tile of the strip.
    struct Want { const char* name; int x, y, w, h, cels; } want[] = {
        {"s1", 8, 8, 4, 4, 1}, {"s2", 12, 12, 4, 4, 1}, {"strip", 20, 0, 4, 4, 3},
        {nullptr, 20, 4, 4, 4, 0}, {nullptr, 20, 8, 4, 4, 0}};
    // The place of a part is added to its sub-images: s2 at (4, 4) moves to (12, 12). The strip of
    // 12 rows adds three entries, 4 rows apart. The first carries the strip's name and the count
    // of 3, the other two have name 0 and count 0.
    ASSERT_EQ(5, atlas->subImageCount);
    ASSERT_TRUE(atlas->tileTexCoords);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const SubImage& s = atlas->subImages[i];
        EXPECT_EQ(want[i].name ? sym(want[i].name) : 0, s.name);
        EXPECT_EQ(want[i].x, s.x);
        EXPECT_EQ(want[i].y, s.y);
        EXPECT_EQ(want[i].w, s.width);
        EXPECT_EQ(want[i].h, s.height);
        EXPECT_EQ(want[i].cels, s.cels);
        // For s2 the numbers are 12 / 32 = 0.375 and 16 / 32 = 0.5 on both axes.
        const float* t = atlas->tileTexCoords + 4 * i;
        EXPECT_FLOAT_EQ(want[i].x / 32.0f, t[0]);
        EXPECT_FLOAT_EQ(want[i].y / 32.0f, t[1]);
        EXPECT_FLOAT_EQ((want[i].x + want[i].w) / 32.0f, t[2]);
        EXPECT_FLOAT_EQ((want[i].y + want[i].h) / 32.0f, t[3]);
    }
    // The two unnamed tiles are reachable by position but not by name, so the index has three
    // names for five sub-images.
    EXPECT_EQ(3u, atlas->subImageIndex.size());
    EXPECT_EQ(2u, atlas->subImageIndex.at(sym("strip")));
    const SubImage* sub = nullptr;
    // The first picture in name order that has the name.
    EXPECT_EQ(std::min(sym("parts"), sym("atlas")), mgr().imageInfo(sym("s2"), &sub)->name);

    // Naming only missing pictures: a picture without texture or sub-images.
    ImageInfo* empty = get("empty");
    ASSERT_TRUE(empty->image);
    EXPECT_EQ(0u, empty->texture);
    EXPECT_EQ(0, empty->subImageCount);
    EXPECT_EQ(255, empty->image->pixels()[0].r);   // the first fill colour

    testing::internal::CaptureStderr();
    // An atlas that names itself is reported and still gives a picture, while an impossible size
    // gives none. Both are loaded within one capture, so the text is searched for each message.
    ImageInfo* loop = get("loop");
    ImageInfo* nothing = get("nothing");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("Atlas \"loop\" is made of itself"));
    EXPECT_TRUE(loop->image);
    EXPECT_EQ(0, loop->subImageCount);
    EXPECT_THAT(err, HasSubstr("Atlas size 0 x 8 is out of range"));
    EXPECT_EQ(nullptr, nothing->image);
}

TEST_F(ImageMgrTest, ResourceGroupsAreFreedAndReloaded)
{
    vnFile("one.ega", packNibbles(std::vector<int>(4, 1)));
    vnFile("two.ega", packNibbles(std::vector<int>(4, 2)));
    pngChunk("IMpa", 4, 4, Pixels(16, RGBA{7, 7, 7, 255}));
    ConfSource c;
    c.egapalette = egaPaletteSource();
    c.imagesets = "[ one \"vn/one.ega\" 2,2,4 2,0,0 none  two \"vn/two.ega\" 2,2,4 2,0,0 none\n"
                  "  parts \"IMpa\" -1,-1,0 1,0,0 [ s 0,0,2,2 ]\n"
                  "  atlas atlas 8,8 [ parts 4,4 ] none ]";
    load(c);
    // The group that is current during the first load is recorded in the entry and later decides
    // what freeResourceGroup() drops.
    qel.resGroup = 1;
    ASSERT_TRUE(get("one")->image);
    ASSERT_TRUE(get("atlas")->image);
    const uint32_t texture = get("atlas")->texture;
    qel.resGroup = 0;
    ASSERT_TRUE(get("two")->image);
    // Asking for "one" again while group 0 is current does not move it there; the picture was
    // already loaded and keeps its group.
    EXPECT_EQ(1, get("one")->resGroup);
    EXPECT_EQ(0, get("two")->resGroup);

    // Freeing changes this counter, by which a holder of pictures can notice that they may be
    // gone.
    const uint32_t epoch = ImageMgr::pictureEpoch;
    mgr().freeResourceGroup(1);
    EXPECT_NE(epoch, ImageMgr::pictureEpoch);
    // Reads the entries straight from the set. Going through get() would load the pictures again
    // and hide that they were freed.
    ImageInfo* one = mgr().imageSet->get(sym("one"));
    ImageInfo* atlas = mgr().imageSet->get(sym("atlas"));
    EXPECT_EQ(nullptr, one->image);
    EXPECT_EQ(nullptr, atlas->image);
    EXPECT_EQ(0u, atlas->texture);
    EXPECT_EQ(1, atlas->subImageCount);     // the entries stay
    EXPECT_TRUE(get("two")->image);         // another group stays

    // Asked again, the picture is read from its file again, in the group
    // current now.
    vnFile("one.ega", packNibbles(std::vector<int>(4, 5)));
    // Pixel 3 had colour 1 before. Colour 5 can come only from the rewritten file, so no old copy
    // was kept.
    ASSERT_TRUE(get("one")->image);
    EXPECT_EQ(rgbaText(ega(5)), rgbaText(get("one")->image->pixels()[3]));
    EXPECT_EQ(0, get("one")->resGroup);
    ASSERT_TRUE(get("atlas")->image);
    // The old texture is not taken up again; composing the atlas anew gives it another one.
    EXPECT_NE(texture, get("atlas")->texture);
    // Composing again replaces the sub-images and does not append to them, so the count stays at
    // 1. The sub-image lies at 0 + 4 = 4.
    ASSERT_EQ(1, get("atlas")->subImageCount);
    EXPECT_EQ(4, get("atlas")->subImages[0].x);
}

} // namespace

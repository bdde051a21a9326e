/*
 * Checks the picture code against expected pixels worked out here by simpler means: a separate
 * blend formula, a clipping test applied pixel by pixel, and small tables computed by hand. A test
 * builds small pictures with make or coordinates, runs the drawing, colour-key or saving calls on
 * them, and reads the result back through at or the raw pixel array. Image::screen and the blend
 * flag are shared program state, so tests that draw to the screen run in ScreenFixture, which
 * swaps both before a test and puts them back after it. The blits tested without the fixture take
 * their destination and blend mode as arguments. The output tests write to the temporary directory
 * and remove the file once it has been read.
 */
#include "display/image.h"
#include "display/imageloader.h"

#include "tests/display/picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using ImagePtr = std::unique_ptr<Image>;

ImagePtr make(int w, int h, RGBA fill)
{
    ImagePtr img(Image::create(w, h));
    img->fill(fill);
    return img;
}

// Each pixel tells where it came from: red x, green y, blue a tag.
ImagePtr coordinates(int w, int h, uint8_t tag)
{
    ImagePtr img(Image::create(w, h));
    // A pixel identifies its origin only while both sides are at most 256, since x and y each go
    // into one 8-bit channel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->putPixel(x, y, x, y, tag, 255);
    return img;
}

RGBA at(const Image& img, int x, int y)
{
    RGBA c;
    img.getPixel(x, y, c);
    return c;
}

// Comparing colours through this text makes a failed EXPECT_EQ print all four channels, and two
// texts are equal exactly when the colours are.
std::string str(RGBA c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
           "," + std::to_string(c.a) + ")";
}

// The screen image for one test, restored afterwards with the blend flag.
class ScreenFixture : public ::testing::Test {
protected:
    // The picture is filled before it becomes the screen. enableBlend returns the previous flag,
    // so one call both saves it and starts the test with blending off.
    void SetUp() override
    {
        screen_.reset(Image::create(320, 200));
        screen_->fill(background);
        savedScreen_ = Image::screen;
        savedBlend_ = Image::enableBlend(0);
        Image::screen = screen_.get();
    }
    // Runs before screen_ is destroyed with the fixture, so Image::screen does not keep pointing
    // at a freed picture. It also covers tests that set the screen to null or leave blending on.
    void TearDown() override
    {
        Image::screen = savedScreen_;
        Image::enableBlend(savedBlend_);
    }

    // Four different values, alpha included, so a pixel that no draw has touched can be told from
    // a drawn one.
    static constexpr RGBA background = {1, 2, 3, 4};
    ImagePtr screen_;

private:
    Image* savedScreen_ = nullptr;
    int savedBlend_ = 0;
};

// Before C++17 a static constexpr member bound to a reference needs this definition outside the
// class. From C++17 on the member is implicitly inline and this merely redeclares it.
constexpr RGBA ScreenFixture::background;

// Binary mode keeps line ends and zero bytes as they are on disk. A file that cannot be opened
// gives an empty string, which then fails the caller's comparison.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// TempDir ends with a path separator, so the name can be appended directly.
std::string tempPath(const char* name)
{
    return ::testing::TempDir() + name;
}

} // namespace

//----------------------------------------------------------------------------
// Blending

// d + (s - d) * a / 255 with the quotient truncated toward zero, written as
// sign and magnitude so that it does not lean on the language's division
// of negative numbers.
static int blendReference(int s, int d, int a)
{
    // For s 0, d 255, a 1 the difference is -255, the quotient 255 * 1 / 255 = 1, and the result
    // 254. For s 0, d 1, a 128 the quotient 128 / 255 is 0 and d stays 1. With a at most 255 the
    // quotient cannot exceed the difference, so the result stays between d and s.
    int diff = s - d;
    int q = (diff < 0 ? -diff : diff) * a / 255;
    return diff < 0 ? d - q : d + q;
}

TEST(ImageBlend, EveryTripleMatchesTheIntegerRule)
{
    // Per alpha one blit of 256 x 256 pixels: red runs source x over
    // destination y, green and blue the same pairs mirrored, so that every
    // (source, destination, alpha) triple passes through each channel.
    ImagePtr src(Image::create(256, 256)), dst(Image::create(256, 256));
    // Indexed by source first, then destination, and recomputed for each alpha.
    int table[256][256];
    int wrong = 0;
    // The loop stops after the alpha in which the tenth mismatch turns up, and at most nine are
    // reported, so a broken blend does not flood the log.
    for (int a = 0; a < 256 && wrong < 10; ++a) {
        RGBA* s = src->pixels();
        RGBA* d = dst->pixels();
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Both pictures are written again in every round because the blit leaves its
                // result in the destination.
                s[y * 256 + x] = RGBA{uint8_t(x), uint8_t(255 - x), uint8_t(y), uint8_t(a)};
                // The old alpha of 77 must be gone after the blit: the expected alpha is the
                // source's.
                d[y * 256 + x] = RGBA{uint8_t(y), uint8_t(x), uint8_t(255 - y), 77};
                table[x][y] = blendReference(x, y, a);
            }
        image32_blit(&dst->img, 0, 0, &src->img, 1);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                RGBA got = d[y * 256 + x];
                // The lookups follow the pairs stored above: red x over y, green 255 - x over x,
                // blue y over 255 - y. At x = 10, y = 20 green blends 245 over 10 and blue 20 over
                // 235.
                RGBA want = {uint8_t(table[x][y]), uint8_t(table[255 - x][x]),
                             uint8_t(table[y][255 - y]), uint8_t(a)};
                if (got != want && ++wrong < 10)
                    ADD_FAILURE() << "s " << x << " d " << y << " a " << a << ": got " << str(got)
                                  << " want " << str(want);
            }
    }
}

TEST(ImageBlend, WorkedValues)
{
    // The first two cases are mirror images: 100 * 128 / 255 is 50 after truncation, so 100 rises
    // to 150 and 200 falls to 150. Rounding the negative step down instead would give 149 in the
    // second case.
    struct Case { int s, d, a, out; } cases[] = {
        {200, 100, 128, 150}, {100, 200, 128, 150}, {0, 1, 128, 1},  {0, 255, 1, 254},
        {37, 201, 255, 37},   {37, 201, 0, 201},
    };
    for (const Case& c : cases) {
        // The destination is the first argument and the source the second, the reverse of the
        // order in Case.
        RGBA d = image32_blendPixel(RGBA{uint8_t(c.d), 0, 0, 99},
                                    RGBA{uint8_t(c.s), 0, 0, uint8_t(c.a)});
        EXPECT_EQ(c.out, d.r) << c.s << " over " << c.d << " at " << c.a;
        EXPECT_EQ(c.a, d.a) << "the source alpha replaces the destination's";
    }
}

TEST_F(ScreenFixture, DrawFollowsTheBlendFlag)
{
    // At alpha 128, red goes from 101 to 101 + 50 = 151, green from 50 to 50 - 25 = 25 and blue
    // from 200 to 200 - 50 = 150.
    ImagePtr half = make(2, 2, RGBA{201, 0, 100, 128});
    screen_->fill(RGBA{101, 50, 200, 255});
    // The return value is the old flag, 0 from SetUp. Any nonzero argument such as 7 is stored as
    // 1, which the next line and the later return value of 1 rely on.
    EXPECT_EQ(0, Image::enableBlend(7));
    EXPECT_EQ(1, Image::blending);
    half->draw(0, 0);
    // A rectangle of a single pixel, so (10, 0) changes while its neighbour (11, 0), checked
    // below, keeps the fill.
    half->drawSubRect(10, 0, 0, 0, 1, 1);
    EXPECT_EQ(str(RGBA{151, 25, 150, 128}), str(at(*screen_, 1, 1)));
    EXPECT_EQ(str(RGBA{151, 25, 150, 128}), str(at(*screen_, 10, 0)));
    EXPECT_EQ(1, Image::enableBlend(0));
    half->draw(4, 0);
    EXPECT_EQ(str(RGBA{201, 0, 100, 128}), str(at(*screen_, 4, 0))) << "copied, alpha included";
    EXPECT_EQ(str(RGBA{101, 50, 200, 255}), str(at(*screen_, 11, 0)));

    Image::screen = nullptr;
    half->draw(0, 0);   // no screen: nothing happens
}

//----------------------------------------------------------------------------
// Clipping

// blitRect draws the rectangle shifted by a fixed offset, cut to both
// pictures: destination pixel (X, Y) shows source pixel (X - x + srcX,
// Y - y + srcY) when that lies in the rectangle and in the source.
TEST(ImageClip, BlitRectDrawsTheRectangleCutToBothPictures)
{
    // Beside ordinary overlaps the cases hold rectangles that start before the source, empty and
    // negative sizes, positions just off the screen, and values near the int limit, where srcX +
    // srcW or X - x no longer fits in 32 bits. In {5, 6, -2, 0, 8, 8} the two columns left of the
    // source draw nothing but keep their place, so source column 0 lands at X = 7.
    struct Case { int x, y, srcX, srcY, srcW, srcH; } cases[] = {
        {0, 0, 0, 0, 16, 16},      {-4, -4, 0, 0, 16, 16},    {312, 196, 0, 0, 16, 16},
        {5, 6, -2, 0, 8, 8},       {5, 6, 0, -3, 8, 8},       {-3, -1, -2, -2, 9, 9},
        {3, 3, 10, 10, 20, 20},    {0, 0, 16, 0, 4, 4},       {0, 0, 0, 0, 0, 5},
        {0, 0, 0, 0, -4, 5},       {320, 0, 0, 0, 16, 16},    {-16, 0, 0, 0, 16, 16},
        {100, 100, -20, -20, 10, 10}, {2, 2, 3, 4, 2147483647, 2147483647},
        {-2147483647, 0, 0, 0, 16, 16}, {0, 0, -2147483647, 0, 2147483647, 16},
    };
    ImagePtr src = coordinates(16, 16, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at (" << c.x << "," << c.y << ") rect (" << c.srcX
                                          << "," << c.srcY << "," << c.srcW << "," << c.srcH
                                          << ")");
        // A new all-zero destination for each case: drawn pixels have blue 9 and alpha 255, so
        // stray and missing pixels both show.
        ImagePtr dst = make(320, 200, RGBA{0, 0, 0, 0});
        image32_blitRect(&dst->img, c.x, c.y, &src->img, c.srcX, c.srcY, c.srcW, c.srcH, 0);
        int wrong = 0;
        for (int Y = 0; Y < 200; ++Y)
            for (int X = 0; X < 320; ++X) {
                // Computed in 64 bits, because x = -2147483647 would overflow an int here.
                long long sx = 0LL + X - c.x + c.srcX, sy = 0LL + Y - c.y + c.srcY;
                // The lower bound is the larger of 0 and the rectangle's start, the upper bounds
                // are exclusive, and a size of zero or less leaves no position that meets both.
                bool drawn = sx >= std::max(0, c.srcX) && sx < 0LL + c.srcX + c.srcW && sx < 16 &&
                             sy >= std::max(0, c.srcY) && sy < 0LL + c.srcY + c.srcH && sy < 16;
                RGBA want = drawn ? RGBA{uint8_t(sx), uint8_t(sy), 9, 255} : RGBA{0, 0, 0, 0};
                if (at(*dst, X, Y) != want && ++wrong < 4)
                    ADD_FAILURE() << "(" << X << "," << Y << ") got " << str(at(*dst, X, Y))
                                  << " want " << str(want);
            }
    }
}

TEST(ImageClip, BlitAtTheCorners)
{
    ImagePtr src = coordinates(16, 16, 9);
    ImagePtr dst = make(320, 200, RGBA{0, 0, 0, 0});
    image32_blit(&dst->img, -4, -4, &src->img, 0);
    // This one blends, but the source is opaque: at alpha 255 the blend gives the source colour,
    // so the result equals a copy.
    image32_blit(&dst->img, 312, 196, &src->img, 1);
    EXPECT_EQ(str(RGBA{4, 4, 9, 255}), str(at(*dst, 0, 0))) << "bottom-right 12x12 at (0, 0)";
    EXPECT_EQ(str(RGBA{15, 15, 9, 255}), str(at(*dst, 11, 11)));
    EXPECT_EQ(str(RGBA{0, 0, 0, 0}), str(at(*dst, 12, 12)));
    EXPECT_EQ(str(RGBA{0, 0, 9, 255}), str(at(*dst, 312, 196))) << "top-left 8x4 at (312, 196)";
    EXPECT_EQ(str(RGBA{7, 3, 9, 255}), str(at(*dst, 319, 199)));
    EXPECT_EQ(str(RGBA{0, 0, 0, 0}), str(at(*dst, 311, 199)));
}

TEST(ImageClip, FillRectFillsOnlyInsideThePicture)
{
    // {-2, -3, 5, 5} leaves columns 0 to 2 and rows 0 to 1, while {10, 0, 5, 5} starts just past
    // the right edge and fills nothing. The last case covers the whole picture from far outside
    // it.
    struct Case { int x, y, w, h; } cases[] = {
        {2, 3, 4, 5}, {6, 0, 100, 2}, {0, 5, 3, 100}, {-2, -3, 5, 5}, {9, 9, 1, 1},
        {10, 0, 5, 5}, {0, 0, 0, 3}, {0, 0, -1, 3}, {-100, -100, 2147483647, 2147483647},
    };
    const RGBA red = {255, 0, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        ImagePtr img = make(10, 10, RGBA{0, 0, 0, 0});
        img->fillRect(c.x, c.y, c.w, c.h, 255, 0, 0, 255);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                bool in = x >= c.x && 0LL + x < 0LL + c.x + c.w && y >= c.y &&
                          0LL + y < 0LL + c.y + c.h;
                // An assertion rather than an expectation, so the first wrong pixel ends the test
                // instead of reporting up to a hundred.
                ASSERT_EQ(str(in ? red : RGBA{0, 0, 0, 0}), str(at(*img, x, y))) << x << "," << y;
            }
    }
}

TEST(ImageClip, EmptyPicturesAndPixelAccessOutside)
{
    // An empty picture has a null pixel pointer, so each call below must return without reading or
    // writing a pixel. The blits try it as source and as destination.
    ImagePtr empty(Image::create(0, 0));
    EXPECT_EQ(0, empty->width());
    EXPECT_EQ(nullptr, empty->pixels());
    empty->fill(RGBA{1, 1, 1, 1});
    empty->fillRect(0, 0, 5, 5, 1, 1, 1, 1);
    empty->drawHighlight(0, 0, 5, 5);
    empty->performTransparencyHack(Image::black, 1, 0, 2, 64);
    ImagePtr dst = make(4, 4, RGBA{7, 7, 7, 7});
    image32_blit(&dst->img, 0, 0, &empty->img, 1);
    image32_blit(&empty->img, 0, 0, &dst->img, 0);
    EXPECT_EQ(str(RGBA{7, 7, 7, 7}), str(at(*dst, 0, 0)));

    // Sizes are cut to 16 bits.
    ImagePtr cut(Image::create(65536 + 3, 2));
    // 65539 modulo 65536 is 3.
    EXPECT_EQ(3, cut->width());
    EXPECT_EQ(2, cut->height());

    // Outside positions: a write does nothing, a read gives 0.
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 4}}) {
        dst->putPixel(x, y, 9, 9, 9, 9);
        dst->putPixelIndex(x, y, 0xffffffff);
        // Started at 1 so that the zeros checked below must have been written by the two reads.
        // The OR is 0 only if all five values are.
        unsigned v = 1, r = 1, g = 1, b = 1, a = 1;
        dst->getPixelIndex(x, y, v);
        dst->getPixel(x, y, r, g, b, a);
        EXPECT_EQ(0u, v | r | g | b | a);
    }
    // A missing column check would show here: in a picture four pixels wide, (4, 0) has the same
    // offset as (0, 1).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(str(RGBA{7, 7, 7, 7}), str(at(*dst, x, y)));
}

TEST(Image, PixelWordsHaveRedInTheLowByte)
{
    EXPECT_EQ(0x04030201u, Image::setColor(1, 2, 3, 4));
    EXPECT_EQ(0xff000000u, Image::setColor(0, 0, 0, 255));
    ImagePtr img = make(2, 1, RGBA{0, 0, 0, 0});
    // The word is written whole: f0 goes to red, e0 to green, c0 to blue and 80 to alpha.
    img->putPixelIndex(1, 0, 0x80c0e0f0);
    EXPECT_EQ(str(RGBA{0xf0, 0xe0, 0xc0, 0x80}), str(at(*img, 1, 0)));
    unsigned v = 0;
    img->getPixelIndex(1, 0, v);
    EXPECT_EQ(0x80c0e0f0u, v);
    unsigned r, g, b, a;
    img->getPixel(1, 0, r, g, b, a);
    EXPECT_EQ((std::vector<unsigned>{0xf0, 0xe0, 0xc0, 0x80}), (std::vector<unsigned>{r, g, b, a}));
}

TEST(Image, BuffersAllocateDuplicateAndFree)
{
    Image32 a;
    // Starts from a null pixel pointer; the allocation below then returns its size in bytes, 3 * 5
    // * 4 = 60.
    image32_init(&a);
    EXPECT_EQ(nullptr, a.pixels);
    EXPECT_EQ(size_t(3 * 5 * 4), image32_allocPixels(&a, 3, 5));
    RGBA c = {9, 8, 7, 6};
    image32_fill(&a, &c);
    Image32 b;
    image32_init(&b);
    EXPECT_EQ(size_t(60), image32_duplicatePixels(&b, &a));
    EXPECT_EQ(3, b.width);
    EXPECT_EQ(5, b.height);
    // Index 14 is the last of the 15 pixels, so the copy reached the end of the buffer.
    EXPECT_EQ(str(c), str(b.pixels[14]));
    // Each Image32 owns its own buffer after the duplication, so both are freed. Freeing clears
    // the pointer but not the size.
    image32_freePixels(&a);
    image32_freePixels(&b);
    EXPECT_EQ(nullptr, a.pixels);
    EXPECT_EQ(3, a.width) << "the size is kept";
    // A size with a zero side allocates nothing and returns 0, and the height becomes 0 too
    // although 9 was asked for.
    EXPECT_EQ(0u, image32_allocPixels(&a, 0, 9));
    EXPECT_EQ(0, a.height);

    ImagePtr img = coordinates(5, 4, 1);
    ImagePtr copy(Image::duplicate(img.get()));
    ASSERT_EQ(5, copy->width());
    // The duplicate has its own memory, and both pictures are deleted separately by their
    // ImagePtr.
    EXPECT_NE(img->pixels(), copy->pixels());
    EXPECT_EQ(0, std::memcmp(img->pixels(), copy->pixels(), 5 * 4 * 4));
}

//----------------------------------------------------------------------------
// Letters, upside-down copies, highlights

TEST_F(ScreenFixture, LettersRecolourByRedBands)
{
    // One row of glyph pixels: black background, reds at the band edges, a
    // red below 128, transparent black (not the key: alpha differs).
    const std::vector<RGBA> glyph = {
        {0, 0, 0, 255},   {127, 5, 5, 255}, {128, 0, 0, 255}, {169, 0, 0, 9},
        {170, 0, 0, 255}, {212, 1, 2, 3},   {213, 0, 0, 255}, {255, 255, 255, 255},
        {0, 0, 0, 0},     {200, 40, 40, 255},
    };
    ImagePtr sheet(Image::create(int(glyph.size()), 1));
    for (size_t i = 0; i < glyph.size(); ++i)
        sheet->pixels()[i] = glyph[i];
    // Reds from 213 up take fg[0], 170 to 212 take fg[1], 128 to 169 take fg[2], and lower reds
    // are copied unchanged. The replacement brings its own alpha: the glyph pixel {169, 0, 0, 9}
    // comes out as fg[2] with alpha 255.
    const RGBA fg[3] = {{250, 0, 0, 255}, {160, 0, 0, 255}, {90, 0, 0, 255}};
    const RGBA bg = {0, 0, 80, 255};

    sheet->drawLetter(0, 0, 0, 0, int(glyph.size()), 1, fg, &bg);
    const std::vector<RGBA> shaded = {bg,    glyph[1], fg[2], fg[2],    fg[1],
                                      fg[1], fg[0],    fg[0], glyph[8], fg[1]};
    // Without fg the bands are off and opaque black is still replaced by bg.
    sheet->drawLetter(0, 1, 0, 0, int(glyph.size()), 1, nullptr, &bg);
    for (size_t i = 0; i < glyph.size(); ++i) {
        EXPECT_EQ(str(shaded[i]), str(at(*screen_, int(i), 0))) << "with fg, pixel " << i;
        EXPECT_EQ(str(i == 0 ? bg : glyph[i]), str(at(*screen_, int(i), 1)))
            << "without fg, pixel " << i;
    }

    // Letters clip like blitRect and never blend.
    Image::enableBlend(1);
    // The 5 x 5 rectangle is cut to one row and to sheet columns 8 and 9. Column 8 is transparent
    // black: blending would have kept the background's colour there, a copy puts zeros.
    sheet->drawLetter(318, 199, 8, 0, 5, 5, fg, &bg);
    EXPECT_EQ(str(glyph[8]), str(at(*screen_, 318, 199)));
    EXPECT_EQ(str(fg[1]), str(at(*screen_, 319, 199)));
    EXPECT_EQ(str(background), str(at(*screen_, 317, 199)));
}

TEST_F(ScreenFixture, UpsideDownCopies)
{
    ImagePtr src = coordinates(6, 5, 3);
    ImagePtr target = make(10, 10, RGBA{0, 0, 0, 0});
    Image::enableBlend(1);   // never blends
    // Takes source columns 1 to 3 and rows 1 to 4. Rows are reversed and columns are not, so
    // target row 1 shows source row 4 and target row 4 shows source row 1.
    src->drawSubRectInvertedOn(target.get(), 2, 1, 1, 1, 3, 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool in = x >= 2 && x < 5 && y >= 1 && y < 5;
            RGBA want = in ? RGBA{uint8_t(x - 1), uint8_t(4 - (y - 1)), 3, 255} : RGBA{0, 0, 0, 0};
            ASSERT_EQ(str(want), str(at(*target, x, y))) << x << "," << y;
        }
    // Cut at the target's top as blitRect cuts (the rectangle loses its
    // first two rows), then turned: the first row drawn is the last row.
    src->drawSubRectInvertedOn(nullptr, 0, -2, 0, 0, 2, 5);
    // A null target means Image::screen. Source rows 2 to 4 survive the cut and are then reversed,
    // so screen row 0 shows row 4 and row 2 shows row 2. Turning before cutting would put row 2 at
    // the top.
    EXPECT_EQ(str(RGBA{0, 4, 3, 255}), str(at(*screen_, 0, 0)));
    EXPECT_EQ(str(RGBA{1, 2, 3, 255}), str(at(*screen_, 1, 2)));
    EXPECT_EQ(str(background), str(at(*screen_, 0, 3)));
}

TEST(ImageHighlight, InvertsColourKeepsAlphaAndUndoes)
{
    ImagePtr img = coordinates(8, 8, 100);
    img->putPixel(3, 3, 10, 20, 30, 40);
    // Taken after the odd pixel is set and before the first highlight, so it is the state that the
    // second highlight must bring back.
    ImagePtr before(Image::duplicate(img.get()));
    img->drawHighlight(2, 2, 4, 3);
    EXPECT_EQ(str(RGBA{245, 235, 225, 40}), str(at(*img, 3, 3)));
    EXPECT_EQ(str(RGBA{0, 0, 100, 255}), str(at(*img, 0, 0))) << "outside the rectangle";
    // (5, 4) is the last pixel inside, as columns 2 to 5 and rows 2 to 4 are covered; (6, 4) is
    // the first one to its right.
    EXPECT_EQ(str(RGBA{255 - 5, 255 - 4, 155, 255}), str(at(*img, 5, 4)));
    EXPECT_EQ(str(RGBA{6, 4, 100, 255}), str(at(*img, 6, 4)));
    // Each colour channel becomes 255 minus itself, so a second pass over the same rectangle gives
    // the old value again.
    img->drawHighlight(2, 2, 4, 3);
    EXPECT_EQ(0, std::memcmp(before->pixels(), img->pixels(), 8 * 8 * 4)) << "twice restores";

    // Cut at the edges.
    img->drawHighlight(-3, 6, 5, 100);
    EXPECT_EQ(str(RGBA{255, 255 - 7, 155, 255}), str(at(*img, 0, 7)));
    EXPECT_EQ(str(RGBA{2, 7, 100, 255}), str(at(*img, 2, 7)));
}

//----------------------------------------------------------------------------
// Colour key and shadow

TEST(ImageTransparency, HaloAddsOpacityByDistance)
{
    // One white pixel amid black: with size 2 and opacity 64 each keyed
    // pixel within two columns and rows gets 64 / (5 - distance).
    ImagePtr img = make(9, 9, RGBA{0, 0, 0, 255});
    img->putPixel(4, 4, 255, 255, 255, 255);
    img->performTransparencyHack(Image::black, 1, 0, 2, 64);
    // Indexed by dx + dy: 64 / 5, 64 / 4, 64 / 3, 64 / 2 and 64 / 1, truncated. The added opacity
    // grows with distance, so the corners of the halo are its strongest part.
    const int byDistance[] = {12, 16, 21, 32, 64};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            int dx = std::abs(x - 4), dy = std::abs(y - 4);
            // Keyed pixels drop to alpha 0 before the halo is added, so those out of reach stay at
            // 0. The white pixel is already at 255 and cannot rise.
            int want = (x == 4 && y == 4) ? 255 : (dx <= 2 && dy <= 2) ? byDistance[dx + dy] : 0;
            EXPECT_EQ(want, at(*img, x, y).a) << x << "," << y;
        }
    EXPECT_EQ(str(RGBA{0, 0, 0, 64}), str(at(*img, 2, 2))) << "the colour stays";
}

TEST(ImageTransparency, AdditionsAccumulateAndSaturate)
{
    // Two shapes two columns apart share the pixel between them (distance 1
    // from each): 16 + 16.  A partly transparent shape pixel raises itself
    // too (distance 0) and is not keyed.
    ImagePtr img = make(7, 1, RGBA{0, 0, 0, 255});
    img->putPixel(1, 0, 200, 0, 0, 255);
    img->putPixel(3, 0, 200, 0, 0, 255);
    img->putPixel(6, 0, 50, 50, 50, 100);
    img->performTransparencyHack(Image::black, 1, 0, 2, 64);
    // Pixel 4 is one column from the shape at 3 and two from the one at 6, which gives 16 + 21.
    // Pixel 6 adds 64 / 5 = 12 to its own 100.
    const int want[] = {16, 255, 16 + 16, 255, 16 + 21, 21 + 16, 100 + 12};
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(want[x], at(*img, x, 0).a) << x;

    ImagePtr strong = make(3, 1, RGBA{0, 0, 0, 255});
    strong->putPixel(1, 0, 9, 9, 9, 255);
    // The key has alpha 0 while the picture's black has 255, and it still matches, unlike the
    // black key of drawLetter, which compares alpha as well.
    strong->performTransparencyHack(RGBA{0, 0, 0, 0}, 1, 0, 1, 100000);
    EXPECT_EQ(255, at(*strong, 0, 0).a) << "saturates; the key ignores alpha";
}

TEST(ImageTransparency, OnlyTheFrameIsTouched)
{
    // Three frames of 4 rows (plus a spare row): frame 1 only.
    ImagePtr img = make(4, 13, RGBA{0, 0, 0, 255});
    img->putPixel(1, 4, 255, 0, 0, 255);   // first row of frame 1
    img->putPixel(1, 3, 255, 0, 0, 255);   // last row of frame 0
    // 13 rows in 3 frames give 4 rows each, so frame 1 is rows 4 to 7 and row 12 belongs to no
    // frame.
    img->performTransparencyHack(Image::black, 3, 1, 2, 64);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 4; ++x) {
            int a = at(*img, x, y).a;
            if (y < 4 || y >= 8) {
                ASSERT_EQ(255, a) << "outside the frame " << x << "," << y;
            }
        }
    // Two rows below the red pixel at (1, 4): 64 / (5 - 2) = 21.
    EXPECT_EQ(21, at(*img, 1, 6).a) << "halo from (1, 4) only; (1, 3) lies in frame 0";
    // Three rows below the red pixel and so beyond the halo; the key alone applies.
    EXPECT_EQ(0, at(*img, 3, 7).a);

    // Without a halo only the key; a frame past the picture changes nothing.
    ImagePtr plain = make(2, 4, RGBA{0, 0, 0, 255});
    plain->putPixel(0, 0, 5, 5, 5, 255);
    ImagePtr before(Image::duplicate(plain.get()));
    plain->performTransparencyHack(Image::black, 2, 2, 2, 64);
    // With two rows to a frame this one would start at row 8000000000, which does not fit in 32
    // bits.
    plain->performTransparencyHack(Image::black, 2, 4000000000u, 2, 64);
    EXPECT_EQ(0, std::memcmp(before->pixels(), plain->pixels(), 2 * 4 * 4));
    // With a halo size of 0 the opacity of 64 has no effect, and even the direct neighbours of the
    // coloured pixel end at 0.
    plain->makeColorTransparent(Image::black, 0, 64);
    EXPECT_EQ(255, at(*plain, 0, 0).a);
    EXPECT_EQ(0, at(*plain, 1, 0).a);
    EXPECT_EQ(0, at(*plain, 0, 1).a);
}

//----------------------------------------------------------------------------
// PPM and PNG output

TEST(ImageOutput, PpmBytes)
{
    ImagePtr img(Image::create(3, 2));
    img->putPixel(0, 0, 10, 20, 30, 0);
    img->putPixel(1, 0, 10, 20, 30, 255);
    img->putPixel(2, 0, 0, 200, 100, 128);
    img->putPixel(0, 1, 255, 255, 255, 1);
    img->putPixel(1, 1, 0, 0, 0, 254);
    img->putPixel(2, 1, 7, 8, 9, 255);
    std::string path = tempPath("qel-image.ppm");
    image32_savePPM(&img->img, path.c_str());
    // Each pixel is blended over (255, 0, 255) with the truncating rule used for drawing. The
    // third one, (0, 200, 100) at alpha 128, gives 255 - 128 = 127, 100 and 255 - 77 = 178, that
    // is 7f 64 b2. The explicit lengths are needed because the data contains zero bytes.
    const std::string want = std::string("P6 3 2 255\n") +
                             std::string("\xff\x00\xff" "\x0a\x14\x1e" "\x7f\x64\xb2", 9) +
                             std::string("\xff\x01\xff" "\x01\x00\x01" "\x07\x08\x09", 9);
    EXPECT_EQ(want, slurp(path));
    std::remove(path.c_str());

    ::testing::internal::CaptureStderr();
    image32_savePPM(&img->img, "/nonexistent-dir/x.ppm");
    EXPECT_EQ("image32_save cannot open file /nonexistent-dir/x.ppm\n",
              ::testing::internal::GetCapturedStderr());
}

TEST(ImageOutput, PngHoldsThePixelsExactly)
{
    ImagePtr img(Image::create(5, 3));
    // Alpha runs from 255 down to 15 across a row, so a writer that dropped or premultiplied it
    // would not give the same pixels back.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img->putPixel(x, y, 50 * x, 80 * y, x * y, 255 - 60 * x);
    std::string path = tempPath("qel-image.png");
    ASSERT_TRUE(image32_savePNG(&img->img, path.c_str()));
    std::string bytes = slurp(path);
    // Removed before the checks, since a failing assertion leaves the test at once.
    std::remove(path.c_str());
    // Signature, then IHDR: 5 x 3, 8-bit RGBA, no interlace.
    const std::string head("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x05\0\0\0\x03\x08\x06\0\0\0", 29);
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(head, bytes.substr(0, head.size()));

    // The bytes go back through the PNG loader from memory, so the comparison below covers the
    // pixel data that the header check does not reach.
    pictures::MemFile file(pictures::Bytes(bytes.begin(), bytes.end()));
    std::unique_ptr<Image> back(loadImage_png(&file));
    ASSERT_TRUE(back);
    ASSERT_EQ(5, back->width());
    EXPECT_EQ(0, std::memcmp(img->pixels(), back->pixels(), 5 * 3 * 4));

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(image32_savePNG(&img->img, "/nonexistent-dir/x.png"));
    // Just the path is looked for, leaving the rest of the message free to change.
    EXPECT_NE(std::string::npos,
              ::testing::internal::GetCapturedStderr().find("/nonexistent-dir/x.png"));
}

/*
 * Checks the image enlargers and the reducer against small pictures written as letters. picture()
 * turns rows of letters into an Image, an enlarger makes a new Image from it, and letters() turns
 * that back into rows, so a failed comparison prints as readable text. Where a result is too large
 * to write out, same() compares it byte for byte with one built from the single enlargers. The
 * images returned belong to the caller and null means a refusal, so results go into ImagePtr or
 * are deleted by hand.
 */
#include "display/scale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using ImagePtr = std::unique_ptr<Image>;

// Colours named by letters; the expected results below name the averages
// the enlargers make, worked out by hand:
//   m = (a + b) / 2, n = (a + c) / 2, q = (a + a + b + b) / 4 opaque,
//   r = (a + a + c + c) / 4 opaque.
const std::map<char, RGBA> palette = {
    {'a', {200, 10, 0, 100}}, {'b', {0, 100, 50, 200}}, {'c', {40, 0, 120, 255}},
    {'d', {7, 7, 7, 7}},      {'m', {100, 55, 25, 150}}, {'n', {120, 5, 60, 177}},
    {'q', {100, 55, 25, 255}}, {'r', {120, 5, 60, 255}},
};

// Needs at least one row, and all rows as long as the first, whose length is both the image width
// and the stride. A letter missing from the palette makes at() throw.
ImagePtr picture(const std::vector<std::string>& rows)
{
    ImagePtr img(Image::create(int(rows[0].size()), int(rows.size())));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            img->pixels()[y * rows[0].size() + x] = palette.at(rows[y][x]);
    return img;
}

// The picture as letters ('?' for a colour without a name).
std::vector<std::string> letters(const Image* img)
{
    std::vector<std::string> rows;
    if (!img)
        return {"(null)"};
    for (int y = 0; y < img->height(); ++y) {
        std::string row;
        for (int x = 0; x < img->width(); ++x) {
            char name = '?';
            // The search runs on after a match, but no two palette entries are equal, so one name
            // at most fits. m and q differ in alpha alone, 150 against 255.
            for (const auto& [k, c] : palette)
                if (colorEqual(c, img->pixels()[y * img->width() + x]))
                    name = k;
            row += name;
        }
        rows.push_back(row);
    }
    return rows;
}

// False when either image is null, so a refused enlargement fails the comparison. The sizes must
// be compared first, because memcmp reads x's byte count from both buffers.
bool same(const Image* x, const Image* y)
{
    return x && y && x->width() == y->width() && x->height() == y->height() &&
           std::memcmp(x->pixels(), y->pixels(), size_t(x->width()) * x->height() * 4) == 0;
}

// A picture of a few colours in random places, so that the enlargers meet
// equal and unequal neighbours alike.
ImagePtr speckled(int w, int h, unsigned seed)
{
    // The standard fixes the output of mt19937 for a given seed, so a seed gives the same picture
    // on every platform. The remainder by 4 also keeps the index off the terminating zero of
    // names.
    std::mt19937 rng(seed);
    const char names[] = "abcd";
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), 'a'));
    for (auto& row : rows)
        for (char& ch : row)
            ch = names[rng() % 4];
    return picture(rows);
}

} // namespace

//----------------------------------------------------------------------------
// Exact outputs

TEST(ScaleExact, EdgeEnlargers)
{
    // The right and lower neighbours of the a are both b, so its block is cut along the diagonal:
    // aaa, aab, abb at 3x, and aa, ab at 2x.
    ImagePtr corner = picture({"ab",
                               "bb"});
    ImagePtr x3(scaleScale2x(corner.get(), 3, 1));
    EXPECT_EQ((std::vector<std::string>{"aaabbb",
                                        "aabbbb",
                                        "abbbbb",
                                        "bbbbbb",
                                        "bbbbbb",
                                        "bbbbbb"}),
              letters(x3.get()));
    ImagePtr x2(scaleScale2x(corner.get(), 2, 1));
    EXPECT_EQ((std::vector<std::string>{"aabb",
                                        "abbb",
                                        "bbbb",
                                        "bbbb"}),
              letters(x2.get()));

    ImagePtr one = picture({"c"});
    ImagePtr nine(scaleUp(one.get(), 3, 1, 0));
    EXPECT_EQ((std::vector<std::string>{"ccc", "ccc", "ccc"}), letters(nine.get()));
}

// Each source pixel becomes a 2x2 block: itself, its mix with the right neighbour, its mix with
// the one below, and a diagonal pixel. In "ab", "bb" the a gives "am" over "mb", the diagonal
// taking the colour of the equal pair b, b. With a tied vote, as in "ab", "ba", the diagonal is
// the average of all four, the opaque q.
TEST(ScaleExact, TwoXSaIOnEachKindOfNeighbourhood)
{
    struct Case {
        const char* what;
        std::vector<std::string> in, out;
    } cases[] = {
        {"anti-diagonal pair", {"ab", "bb"}, {"ambb", "mbbb", "bbbb", "bbbb"}},
        {"diagonal pair", {"ab", "ca"}, {"ambb", "namq", "cnaa", "craa"}},
        {"checkerboard, tied vote", {"ab", "ba"}, {"ambb", "mqmq", "bmaa", "bqaa"}},
    };
    for (const Case& c : cases) {
        ImagePtr in = picture(c.in);
        ImagePtr out(scale2xSaI(in.get(), 2, 1));
        EXPECT_EQ(c.out, letters(out.get())) << c.what;
    }

    // A diagonal line through a field: the vote at (1, 1) is 4 for its own
    // colour, so the line goes on through the new diagonal pixel.
    ImagePtr line = picture({"bbbb",
                             "babb",
                             "bbab",
                             "bbbb"});
    ImagePtr out(scale2xSaI(line.get(), 2, 1));
    std::vector<std::string> l = letters(out.get());
    // Source pixel (1, 1) fills columns 2 and 3 of output rows 2 and 3. Its mixes with the b on
    // the right and the b below are both m, while the diagonal pixel stays a.
    EXPECT_EQ("am", l[2].substr(2, 2));
    EXPECT_EQ("ma", l[3].substr(2, 2));
}

TEST(ScaleExact, FramesKeepTheirRowsBelow)
{
    // Two 1x2 frames stacked: at the last row of the first frame the rows
    // below are that row itself; as one picture they come from the second
    // frame.
    ImagePtr strip = picture({"a", "a", "c", "c"});
    // The temporary unique_ptr lives until the end of the full expression, so letters() has copied
    // the picture into strings before the image is freed.
    EXPECT_EQ((std::vector<std::string>{"aa", "aa", "aa", "aa", "cc", "cc", "cc", "cc"}),
              letters(std::unique_ptr<Image>(scale2xSaI(strip.get(), 2, 2)).get()));
    // As one picture, the second a has c below it: output row 3 starts with their mix n. There is
    // no column to the right, so the pixel stands in for its own neighbour and the diagonal
    // averages a, a, c, c to r.
    EXPECT_EQ((std::vector<std::string>{"aa", "aa", "aa", "nr", "cc", "cc", "cc", "cc"}),
              letters(std::unique_ptr<Image>(scale2xSaI(strip.get(), 2, 1)).get()));

    // The first row of the second frame still looks at the first frame's
    // last row above it.  3x edge enlargement of two 2x2 frames:
    ImagePtr frames = picture({"ba",
                               "ab",
                               "ba",
                               "aa"});
    // The two calls differ in the frame count alone; a count of 0 treats the image as one picture.
    ImagePtr two(scaleUp(frames.get(), 3, 2, 0));
    ImagePtr one(scaleUp(frames.get(), 3, 0, 0));
    ASSERT_TRUE(two && one);
    std::vector<std::string> t = letters(two.get()), o = letters(one.get());
    // Output (2, 3) is the upper right corner of the block of source (0, 1), an a with b above and
    // to the right. The corner turns to b only if the pixel below differs from the right one. With
    // two frames that is the a itself; with one it is the b of (0, 2), so the corner stays a.
    EXPECT_EQ('b', t[3][2]) << "below (0, 1) lies (0, 1) itself";
    EXPECT_EQ('a', o[3][2]) << "below (0, 1) lies (0, 2)";
    // Output (2, 8) is the lower right corner of the block of source (0, 2), a b with a below and
    // to the right. The a above it, from the first frame, keeps the corner from turning to a.
    EXPECT_EQ('b', t[8][2]) << "above (0, 2) lies (0, 1), of the first frame";
}

TEST(ScaleExact, PointAndDown)
{
    // Seven frames do not fit a picture of two rows, but plain pixel doubling looks at no
    // neighbours, so the frame count must not change the result.
    ImagePtr img = picture({"abc",
                            "dab"});
    EXPECT_EQ((std::vector<std::string>{"aabbcc", "aabbcc", "ddaabb", "ddaabb"}),
              letters(std::unique_ptr<Image>(scalePoint(img.get(), 2, 7)).get()));

    // Each pixel carries its own coordinates in red and green, so a reduced picture shows which
    // source pixel was taken: the upper left one of each square.
    ImagePtr big(Image::create(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            big->pixels()[y * 16 + x] = RGBA{uint8_t(x), uint8_t(y), 1, 2};
    ImagePtr half(scaleDown(big.get(), 2));
    ASSERT_TRUE(half);
    ASSERT_EQ(8, half->width());
    ASSERT_EQ(8, half->height());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_TRUE(colorEqual(RGBA{uint8_t(2 * x), uint8_t(2 * y), 1, 2},
                                   half->pixels()[y * 8 + x]))
                << x << "," << y;
    // 16 / 3 = 5, so the last source column is dropped. Index 5 + 4 is pixel (4, 1), taken from
    // (12, 3).
    ImagePtr third(scaleDown(big.get(), 3));
    ASSERT_EQ(5, third->width());
    EXPECT_TRUE(colorEqual(RGBA{12, 3, 1, 2}, third->pixels()[5 + 4]));
}

//----------------------------------------------------------------------------
// scaleUp's choice of enlarger

TEST(ScaleUp, ChoosesTheEnlargerByScaleAndFilter)
{
    // Width and height differ, so swapped sizes would show, and the 6 rows split evenly into the 3
    // frames used further down.
    ImagePtr img = speckled(5, 6, 3);
    auto sai = [](const Image* i) { return ImagePtr(scale2xSaI(i, 2, 1)); };
    ImagePtr s1 = sai(img.get()), s2 = sai(s1.get()), s3 = sai(s2.get());
    // With the filter on, each factor 2 of the scale is one 2xSaI pass and the odd rest is done
    // last: 12 = 2 * 2 * 3 is two passes and then the 3x edge enlarger, 10 = 2 * 5 is one pass and
    // then plain points. Without the filter, scales 2 and 4 are plain points. Scale 3 uses the
    // edge enlarger either way.
    struct Case {
        int scale, filter;
        ImagePtr want;
    } cases[] = {
        {1, 0, ImagePtr(Image::duplicate(img.get()))},
        {1, 1, ImagePtr(Image::duplicate(img.get()))},
        {3, 0, ImagePtr(scaleScale2x(img.get(), 3, 1))},
        {3, 1, ImagePtr(scaleScale2x(img.get(), 3, 1))},
        {2, 0, ImagePtr(scalePoint(img.get(), 2, 1))},
        {4, 0, ImagePtr(scalePoint(img.get(), 4, 1))},
        {5, 1, ImagePtr(scalePoint(img.get(), 5, 1))},
        {2, 1, ImagePtr(Image::duplicate(s1.get()))},
        {4, 1, ImagePtr(Image::duplicate(s2.get()))},
        {8, 1, ImagePtr(Image::duplicate(s3.get()))},
        {6, 1, ImagePtr(scaleScale2x(s1.get(), 3, 1))},
        {10, 1, ImagePtr(scalePoint(s1.get(), 5, 1))},
        {12, 1, ImagePtr(scaleScale2x(s2.get(), 3, 1))},
    };
    for (const Case& c : cases) {
        ImagePtr got(scaleUp(img.get(), c.scale, 1, c.filter));
        EXPECT_TRUE(same(c.want.get(), got.get())) << "scale " << c.scale << " filter " << c.filter;
        // Scale 1 must also give a new image: both pointers own what they hold, and a returned
        // source would be deleted twice.
        EXPECT_NE(img.get(), got.get());
    }
    // Frames reach the smoothing passes.
    ImagePtr framed(scaleUp(img.get(), 2, 3, 1));
    EXPECT_TRUE(same(ImagePtr(scale2xSaI(img.get(), 2, 3)).get(), framed.get()));
    // Shows that the frame borders matter for this picture; otherwise the check before it would
    // pass even with the frame count ignored.
    EXPECT_FALSE(same(s1.get(), framed.get()));
}

TEST(ScaleUp, SizesOfTheDungeonPictures)
{
    ImagePtr tile = speckled(16, 16, 5);
    struct Case { int scale, size; } cases[] = {{1, 16}, {3, 48}, {4, 64}, {11, 176}};
    for (const Case& c : cases) {
        ImagePtr out(scaleUp(tile.get(), c.scale, 1, 0));
        ASSERT_TRUE(out);
        EXPECT_EQ(c.size, out->width());
        EXPECT_EQ(c.size, out->height());
    }
}

//----------------------------------------------------------------------------
// Properties over every enlarger

TEST(ScaleAll, OneColourStaysOneColour)
{
    // The averages of four come out opaque elsewhere, so alpha 77 shows that equal neighbours are
    // not mixed that way. 45 and 77 are odd: halving before adding would give 44 and 76.
    const RGBA colour = {90, 180, 45, 77};
    for (auto [w, h] : {std::pair{1, 1}, {3, 5}, {16, 16}, {2, 8}}) {
        ImagePtr img(Image::create(w, h));
        img->fill(colour);
        std::vector<std::pair<std::string, Image*>> outs = {
            {"point 3", scalePoint(img.get(), 3, 1)}, {"2xSaI", scale2xSaI(img.get(), 2, 2)},
            {"Scale2x", scaleScale2x(img.get(), 2, 2)}, {"3x", scaleScale2x(img.get(), 3, 2)},
            {"down 1", scaleDown(img.get(), 1)},
        };
        for (int s = 1; s <= 8; ++s)
            for (int f = 0; f < 2; ++f)
                outs.push_back({"up " + std::to_string(s) + "/" + std::to_string(f),
                                scaleUp(img.get(), s, 2, f)});
        for (auto& [what, out] : outs) {
            // The list holds raw pointers; each image gets its owner here and is freed at the end
            // of its turn.
            ImagePtr owned(out);
            ASSERT_TRUE(owned) << what;
            for (int i = 0; i < owned->width() * owned->height(); ++i)
                ASSERT_TRUE(colorEqual(colour, owned->pixels()[i])) << what << " pixel " << i;
        }
    }
}

TEST(ScaleAll, SourceUnchangedAndRefusals)
{
    ImagePtr img = speckled(7, 4, 9);
    ImagePtr before(Image::duplicate(img.get()));
    for (int s = 1; s <= 6; ++s)
        for (int f = 0; f < 2; ++f)
            delete scaleUp(img.get(), s, 2, f);
    delete scaleDown(img.get(), 2);
    EXPECT_TRUE(same(before.get(), img.get()));

    // 1000 * 66 and 22000 * 3 both make 66000, which is refused, while 1000 * 65 = 65000 is
    // accepted below. The widest size allowed lies between these.
    ImagePtr wide(Image::create(1000, 2)), wider(Image::create(22000, 1));
    wide->fill(RGBA{1, 2, 3, 4});
    wider->fill(RGBA{1, 2, 3, 4});
    struct Case { const char* what; Image* out; } refusals[] = {
        {"scale 0", scaleUp(img.get(), 0, 1, 0)},
        {"negative scale", scaleUp(img.get(), -2, 1, 1)},
        {"point 0", scalePoint(img.get(), 0, 1)},
        {"down 0", scaleDown(img.get(), 0)},
        {"2xSaI at 3", scale2xSaI(img.get(), 3, 1)},
        {"Scale2x at 4", scaleScale2x(img.get(), 4, 1)},
        {"66000 wide", scaleUp(wide.get(), 66, 1, 0)},
        {"66000 wide by 3x", scaleUp(wider.get(), 3, 1, 0)},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(nullptr, c.out) << c.what;
        // Does nothing for the expected null, and frees an image that was returned against
        // expectation.
        delete c.out;
    }
    ImagePtr ok(scaleUp(wide.get(), 65, 1, 0));
    ASSERT_TRUE(ok);
    EXPECT_EQ(65000, ok->width());
}

// The vote is -1 when C and D both equal A, 1 when both equal B, and 0 in the remaining rows. With
// all four equal, A wins.
TEST(ScaleAll, VotesAndColourHelpers)
{
    // GetResult1(A, B, C, D); GetResult2 is its negative.
    struct Case { uint32_t a, b, c, d; int result; } cases[] = {
        {1, 2, 1, 1, -1}, {1, 2, 2, 2, 1},  {1, 2, 1, 2, 0}, {1, 2, 3, 3, 0},
        {1, 2, 2, 3, 0},  {1, 2, 3, 1, 0},  {1, 1, 1, 1, -1}, {1, 2, 2, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, _2xSaI_GetResult1(c.a, c.b, c.c, c.d))
            << c.a << c.b << c.c << c.d;
        EXPECT_EQ(-c.result, _2xSaI_GetResult2(c.a, c.b, c.c, c.d));
    }
    EXPECT_TRUE(colorEqual(RGBA{1, 2, 3, 4}, RGBA{1, 2, 3, 4}));
    EXPECT_FALSE(colorEqual(RGBA{1, 2, 3, 4}, RGBA{1, 2, 3, 5})) << "alpha counts";
    // Each channel is averaged by itself and rounded down: (255 + 254) / 2 gives 254, (3 + 4) / 2
    // gives 3, and alpha (255 + 0) / 2 gives 127.
    RGBA avg = colorAverage(RGBA{255, 0, 3, 255}, RGBA{254, 1, 4, 0});
    EXPECT_TRUE(colorEqual(RGBA{254, 0, 3, 127}, avg));
}

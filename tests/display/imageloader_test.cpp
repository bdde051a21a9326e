/*
 * Checks loadImage and setFromRawData by building picture files in memory, decoding them and
 * comparing the pixels with colours worked out separately here. For the raw and compressed types,
 * values() makes pixel values, pictures::pack and fileOf() turn them into a file, decode() loads
 * it, and shown() gives the colours to expect. The PNG tests take a similar path through pngOf()
 * and decodePng(). Both decode helpers also capture stderr, so that a test can tell a silent
 * refusal from one with a warning. The palettes are shared constants, and withPalettes points into
 * them.
 */
#include "display/imageloader.h"

#include "tests/data/encoders.h"
#include "tests/display/picture_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using pictures::MemFile;

namespace {

using ImagePtr = std::unique_ptr<Image>;

// Within each palette the entries differ from one another, so that a wrong index shows as a wrong
// colour. Red alone separates them: 17 * i in the EGA table, 255 - i in the VGA table.
struct Palettes {
    RGBA ega[16];
    RGBA vga[256];
    Palettes()
    {
        // With i up to 15 no channel leaves a byte: entry 15 is (255, 120, 225).
        for (int i = 0; i < 16; ++i)
            ega[i] = RGBA{uint8_t(17 * i), uint8_t(255 - 9 * i), uint8_t(i * i), 255};
        // Green wraps around: for i = 100 the product 300 is stored as 44. The casts are needed
        // because brace initialisation refuses to narrow an int.
        for (int i = 0; i < 256; ++i)
            vga[i] = RGBA{uint8_t(255 - i), uint8_t(i * 3), uint8_t(i ^ 0x5a), 255};
    }
    // Hands out pointers to the two arrays, so this object must outlive the result.
    ImagePalettes both() const { return {ega, vga}; }
};
// Has to be defined before withPalettes: globals of one source file are initialised in the order
// they are written, and both() needs the finished object.
const Palettes palettes;
const ImagePalettes withPalettes = palettes.both();

// Text form of a colour, so that a failed comparison prints four numbers. A uint8_t streamed
// directly would come out as a character.
std::string str(RGBA c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
           "," + std::to_string(c.a) + ")";
}

// What a pixel value of the played game's depths shows.
RGBA shown(int depth, uint32_t v)
{
    // The sign of the depth matters: 8 looks the value up in the VGA palette, while -8 takes it as
    // a grey level and needs no palette.
    switch (depth) {
    case 1: return v ? RGBA{255, 255, 255, 255} : RGBA{0, 0, 0, 0};
    case 4: return palettes.ega[v];
    case 8: return palettes.vga[v];
    case -8: return RGBA{uint8_t(v), uint8_t(v), uint8_t(v), 255};
    // The lowest byte is red, so 0x030201 shows as (1, 2, 3) and is opaque.
    case 24: return RGBA{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255};
    case 32: return RGBA{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    default:   // FM Towns 16-bit
        // Bits 0 to 4 are blue, 5 to 9 red and 10 to 14 green. Each is shifted up by 3 without
        // filling the low bits, so full intensity is 248. Bit 15 makes the pixel transparent:
        // 0x03E0 gives (248, 0, 0, 255), and 0x83E0 the same colour with alpha 0.
        return RGBA{uint8_t(((v >> 5) & 31) << 3), uint8_t(((v >> 10) & 31) << 3),
                    uint8_t((v & 31) << 3), uint8_t(v & 0x8000 ? 0 : 255)};
    }
}

// Random values of the depth, in runs so that the compressors find work.
std::vector<uint32_t> values(int depth, size_t count, unsigned seed)
{
    // The standard fixes the sequence that mt19937 gives for a seed, so a failing case comes back
    // with the same data on the next run.
    std::mt19937 rng(seed);
    int bits = depth < 0 ? -depth : depth;
    // Kept in 64 bits because 2^32 does not fit in 32. At depth 32 the modulo then leaves the
    // generator's value as it is.
    uint64_t range = bits >= 32 ? (1ull << 32) : (1ull << bits);
    std::vector<uint32_t> out;
    while (out.size() < count) {
        uint32_t v = uint32_t(rng() % range);
        // A value repeats one to six times. The size check in the loop cuts the last run, so that
        // exactly `count` values come out.
        for (size_t n = 1 + rng() % 6; n && out.size() < count; --n)
            out.push_back(v);
    }
    return out;
}

// The file of a file type holding raw picture bytes.
Bytes fileOf(int type, const Bytes& raw)
{
    // These are the file types that loadImage takes. Types 6, 7 and 8 share one layout and fall to
    // the default branch.
    switch (type) {
    case 2: return raw;
    case 3: return encodeRle(raw);
    case 4: return encodeLzw(raw);
    case 5: return encodeVzLzwFile(raw);
    default: {   // FM Towns: a header that is never read, then the pixels
        // The filler is not zero, so header bytes taken for pixels would not pass as black.
        Bytes f(510, 0xAB);
        f.insert(f.end(), raw.begin(), raw.end());
        return f;
    }
    }
}

// The file placed after `offset` bytes of something else, as a chunk lies
// inside a package.
Bytes placed(const Bytes& file, size_t offset)
{
    Bytes out(offset, 0x02);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

// The picture is null when the loader refuses the file; the text is what was written to stderr
// during the load.
struct Decoded {
    ImagePtr image;
    std::string stderrText;
};

// The offset is used twice: placed() puts that many bytes in front, and MemFile is told where the
// picture starts.
Decoded decode(const Bytes& bytes, int type, int w, int h, int depth,
               const ImagePalettes* pals = &withPalettes, size_t offset = 0)
{
    MemFile file(placed(bytes, offset), int32_t(offset));
    ::testing::internal::CaptureStderr();
    // The unique_ptr takes ownership at once. The load has to be finished before the captured text
    // is fetched, and the capture must be ended here because googletest allows one stderr capture
    // at a time.
    ImagePtr image(loadImage(&file, type, w, h, depth, pals));
    return {std::move(image), ::testing::internal::GetCapturedStderr()};
}

// A failed ASSERT leaves only this helper, so the caller goes on with its remaining checks. The
// size is compared first because the loop reads as many pixels as `want` has entries, which must
// not be more than w * h.
void expectPixels(const Image* image, int w, int h, const std::vector<RGBA>& want)
{
    ASSERT_TRUE(image);
    ASSERT_EQ(w, image->width());
    ASSERT_EQ(h, image->height());
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(str(want[i]), str(image->pixels()[i])) << "pixel " << i;
}

const std::string warning = "QEL Warning: ";

} // namespace

//----------------------------------------------------------------------------
// The played game's pictures

TEST(PictureDecoders, EveryFileTypeAndDepth)
{
    // Types 2 to 5 are each paired with the same six depths. The FM Towns types take depths 4 and
    // 16, and type 8 is tried with 16 alone.
    struct Case { int type, depth; } cases[] = {
        {2, 1}, {2, 4}, {2, 8}, {2, -8}, {2, 24}, {2, 32},
        {3, 1}, {3, 4}, {3, 8}, {3, -8}, {3, 24}, {3, 32},
        {4, 1}, {4, 4}, {4, 8}, {4, -8}, {4, 24}, {4, 32},
        {5, 1}, {5, 4}, {5, 8}, {5, -8}, {5, 24}, {5, 32},
        {6, 4}, {6, 16}, {7, 4}, {7, 16}, {8, 16},
    };
    // A width of 24 fills whole bytes at depth 1 (3 bytes a row) and at depth 4 (12 bytes a row).
    // The loader refuses widths that do not.
    const int w = 24, h = 7;
    for (const Case& c : cases)
        for (size_t offset : {size_t(0), size_t(37)}) {
            SCOPED_TRACE(::testing::Message() << "type " << c.type << " depth " << c.depth
                                              << " at offset " << offset);
            // Type and depth give each case its own seed: type 5 uses 508 at depth 8 and 492 at
            // depth -8.
            std::vector<uint32_t> v = values(c.depth, w * h, unsigned(c.type * 100 + c.depth));
            std::vector<RGBA> want;
            for (uint32_t x : v)
                want.push_back(shown(c.depth, x));
            // pack() wants a plain bit count, so the sign is dropped for it, while the loader gets
            // the signed depth. The offset of 37 would expose a decoder that reads from the start
            // of the file instead of the start of the picture.
            Decoded d = decode(fileOf(c.type, pictures::pack(v, c.depth < 0 ? -c.depth : c.depth)),
                               c.type, w, h, c.depth, &withPalettes, offset);
            expectPixels(d.image.get(), w, h, want);
            EXPECT_EQ("", d.stderrText);
        }
}

TEST(PictureDecoders, LengthsOfRawAndPackedData)
{
    const int w = 8, h = 10, depth = 8;   // 80 bytes
    Bytes raw = pictures::pack(values(8, 80, 1), 8);
    // One byte off on either side: 79 and 81 bytes where 80 are needed.
    Bytes shorter(raw.begin(), raw.end() - 1), longer = raw;
    longer.push_back(9);

    Decoded d = decode(shorter, 2, w, h, depth);
    EXPECT_FALSE(d.image);
    EXPECT_EQ(warning + "vnRaw Image of size 79 does not fit anticipated size 80\n", d.stderrText);
    // With 50 bytes in front the file is 129 bytes long, so a size counted from the start of the
    // file would look large enough.
    d = decode(shorter, 2, w, h, depth, &withPalettes, 50);
    EXPECT_EQ(warning + "vnRaw Image of size 79 does not fit anticipated size 80\n", d.stderrText)
        << "the size counts from the picture's start";
    d = decode(longer, 2, w, h, depth);
    EXPECT_TRUE(d.image) << "the surplus is ignored";
    EXPECT_EQ("", d.stderrText);

    for (int type : {3, 4, 5}) {
        for (const Bytes* wrong : {&shorter, &longer}) {
            // The wrong length is compressed properly, so the stream itself is well formed and
            // merely unpacks to 79 or 81 bytes.
            d = decode(fileOf(type, *wrong), type, w, h, depth);
            // A VZ picture may declare and hold more than the picture needs;
            // every other wrong length is refused, silently.
            bool accepted = type == 5 && wrong == &longer;
            EXPECT_EQ(accepted, bool(d.image)) << "type " << type << ", " << wrong->size();
            EXPECT_EQ("", d.stderrText);
        }
    }
}

// Together the cases fix one rule for a picture of 32 bytes: the declared size is at least 32, the
// stream writes at least 32 bytes but no more than it declares, and it reaches its end code.
TEST(PictureDecoders, VzStreamsMustFillThePicture)
{
    const int w = 8, h = 4, depth = 8;   // 32 bytes
    Bytes raw = pictures::pack(values(8, 32, 2), 8);
    Bytes good = encodeVzLzwFile(raw);
    // Overwrites the size field, four bytes with the lowest first: 1000 becomes E8 03 00 00. The
    // file is passed by value, so the original stays usable for the other cases.
    auto declare = [](Bytes f, uint32_t n) {
        for (int k = 0; k < 4; ++k)
            f[size_t(k)] = uint8_t(n >> (8 * k));
        return f;
    };
    Bytes oneLess(raw.begin(), raw.end() - 1), oneMore = raw;
    oneMore.push_back(7);
    // Loses the end code or a part of it, while the size field stays right.
    Bytes cut(good.begin(), good.end() - 2);
    // A reset code must be followed by a plain byte code.
    Bytes corrupt = declare(Bytes(4, 0), 32);
    // Three codes of 9 bits make 27 bits, packed into 4 bytes. After the reset comes 0x1FF, which
    // is 511 and so above the plain byte codes 0 to 255.
    for (uint8_t b : packCodesLsb({{0x100, 9}, {0x1FF, 9}, {0x101, 9}}))
        corrupt.push_back(b);
    // The huge size is accepted although 32 bytes arrive, so a declared size is an upper limit and
    // not an amount that must be delivered.
    struct Case { const char* what; Bytes file; bool accepted; } cases[] = {
        {"exact", good, true},
        {"declares and holds more than the picture", encodeVzLzwFile(oneMore), true},
        {"declares more than it holds", declare(good, 1000), true},
        {"declares a huge size", declare(good, 0xffffffff), true},
        {"declares less than the picture", declare(good, 31), false},
        {"writes more than it declares", declare(encodeVzLzwFile(oneMore), 32), false},
        {"ends a byte early", declare(encodeVzLzwFile(oneLess), 32), false},
        {"no end code", cut, false},
        {"corrupt", corrupt, false},
        {"shorter than its size field", Bytes{1, 0, 0}, false},
        {"only the size field", Bytes{32, 0, 0, 0}, false},
    };
    // Built from the 32 bytes alone: an accepted stream that holds 33 must show the same picture,
    // with the extra byte dropped.
    std::vector<RGBA> want;
    for (uint8_t v : raw)
        want.push_back(palettes.vga[v]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Decoded d = decode(c.file, 5, w, h, depth);
        EXPECT_EQ(c.accepted, bool(d.image));
        if (c.accepted)
            expectPixels(d.image.get(), w, h, want);
        EXPECT_EQ("", d.stderrText);
    }
}

TEST(PictureDecoders, FmTownsPictures)
{
    // Pixels 0x7FFF, 0x8000, 0x001F (blue), 0x03E0 (red), 0x7C00 (green).
    Bytes raw = {0xFF, 0x7F, 0x00, 0x80, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0x00, 0x00};
    // Six pixels of two bytes, low byte first, make up the 12 bytes. The last one, 0x0000, is
    // opaque black, whereas 0x8000 is transparent.
    Decoded d = decode(fileOf(6, raw), 6, 3, 2, 16);
    expectPixels(d.image.get(), 3, 2,
                 {{248, 248, 248, 255}, {0, 0, 0, 0}, {0, 0, 248, 255}, {248, 0, 0, 255},
                  {0, 248, 0, 255}, {0, 0, 0, 255}});

    // The size in the message counts the bytes after the 510-byte header: 12 - 4 = 8.
    d = decode(fileOf(7, Bytes(raw.begin(), raw.end() - 4)), 7, 3, 2, 16);
    EXPECT_FALSE(d.image);
    EXPECT_EQ(warning + "FMTOWNS Image of size 8 does not fit anticipated size 12\n", d.stderrText);
    // 100 bytes do not even fill the header, so the size is reported as 0 and not as 100 - 510.
    d = decode(Bytes(100, 0), 8, 3, 2, 16);
    EXPECT_EQ(warning + "FMTOWNS Image of size 0 does not fit anticipated size 12\n", d.stderrText)
        << "a file shorter than its header";
}

TEST(PictureDecoders, RefusalsOfUnusableDescriptions)
{
    const ImagePalettes none = {nullptr, nullptr};
    struct Case {
        const char* what;
        int type, w, h, depth;
        const ImagePalettes* pals;
        std::string message;   // empty: refused silently
    } cases[] = {
        {"zero width", 2, 0, 4, 8, &withPalettes, "Picture size 0 x 4 is out of range"},
        {"negative height", 3, 4, -3, 8, &withPalettes, "Picture size 4 x -3 is out of range"},
        {"too wide", 2, 65536, 1, 8, &withPalettes, "Picture size 65536 x 1 is out of range"},
        {"too many pixels", 2, 8192, 8192, 8, &withPalettes,
         "Picture size 8192 x 8192 is out of range"},
        {"depth 2", 2, 4, 4, 2, &withPalettes, "Picture depth 2 is not supported"},
        {"depth 16 outside FM Towns", 4, 4, 4, 16, &withPalettes,
         "Picture depth 16 is not supported"},
        {"depth 0", 5, 4, 4, 0, &withPalettes, "Picture depth 0 is not supported"},
        {"FM Towns depth 8", 6, 4, 4, 8, &withPalettes, "Picture depth 8 is not supported"},
        {"depth 1, width 12", 2, 12, 2, 1, &withPalettes,
         "Picture width 12 does not fill whole bytes at depth 1"},
        {"depth 4, width 5", 3, 5, 2, 4, &withPalettes,
         "Picture width 5 does not fill whole bytes at depth 4"},
        {"FM Towns depth 4, width 3", 6, 3, 2, 4, &withPalettes,
         "Picture width 3 does not fill whole bytes at depth 4"},
        {"no EGA palette", 2, 4, 4, 4, &none, "No palette for a picture of depth 4"},
        {"no palettes at all", 2, 4, 4, 8, nullptr, "No palette for a picture of depth 8"},
        {"FM Towns without EGA palette", 7, 4, 4, 4, &none, "No palette for a picture of depth 4"},
        {"file type 0", 0, 4, 4, 8, &withPalettes, ""},
        {"file type 9", 9, 4, 4, 8, &withPalettes, ""},
    };
    for (const Case& c : cases) {
        // 600 bytes are enough for the small pictures, even behind a 510-byte header: 4 x 4 at 16
        // bits takes 32 of the 90 left. So the description is what gets refused. The oversized
        // pictures need far more than 600, and their message shows that the range is checked
        // before the length of the data.
        Decoded d = decode(Bytes(600, 0x11), c.type, c.w, c.h, c.depth, c.pals);
        EXPECT_FALSE(d.image) << c.what;
        EXPECT_EQ(c.message.empty() ? "" : warning + c.message + "\n", d.stderrText) << c.what;
    }
    // Depth -8 needs no palette; depth 1 has its own.
    EXPECT_TRUE(decode(Bytes(16, 0x11), 2, 4, 4, -8, &none).image);
    // Both pictures need exactly the 16 bytes given: 4 x 4 at one byte a pixel, and 8 x 16 at one
    // bit.
    EXPECT_TRUE(decode(Bytes(16, 0x11), 2, 8, 16, 1, nullptr).image);
}

// A value of -1 means "not given" and ends the program, while other bad values, such as the height
// of -3 above, only make the loader return null. EXPECT_EXIT makes the call in a child process, so
// the test itself survives, and it matches the message against the child's stderr.
TEST(PictureDecodersDeathTest, SizeOrDepthNotGiven)
{
    struct Case { int type, w, h, depth; const char* message; } cases[] = {
        {2, -1, 4, 8, "dimensions not set for VN image"},
        {4, 4, -1, 8, "dimensions not set for VN image"},
        {5, 4, 4, -1, "dimensions not set for VN image"},
        {6, -1, 4, 16, "dimensions not set for fmtowns image"},
        {8, 4, 4, -1, "dimensions not set for fmtowns image"},
    };
    for (const Case& c : cases) {
        MemFile file(Bytes(600, 0));
        EXPECT_EXIT(loadImage(&file, c.type, c.w, c.h, c.depth, &withPalettes),
                    ::testing::ExitedWithCode(1), std::string("QEL Error: ") + c.message);
    }
}

TEST(PictureDecoders, SetFromRawData)
{
    // An image wider than the data: rows go at the image's own stride.
    ImagePtr image(Image::create(6, 2));
    // Marks the pixels that the call must leave alone, here columns 4 and 5.
    image->fill(RGBA{9, 9, 9, 9});
    // Four bytes hold two rows of four 4-bit pixels, high half first: 0x01 0x23 are indexes 0 to 3
    // for row 0, and 0x45 0x67 are 4 to 7 for row 1. So the index expected is 4 * y + x, while the
    // pixel lies at 6 * y + x.
    ASSERT_TRUE(setFromRawData(image.get(), 4, 2, 4, Bytes{0x01, 0x23, 0x45, 0x67}.data(),
                               palettes.ega, 16));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(str(x < 4 ? palettes.ega[4 * y + x] : RGBA{9, 9, 9, 9}),
                      str(image->pixels()[6 * y + x]))
                << x << "," << y;

    // At depth 4 the first byte holds indexes 0 and 15. The last refusal relies on this, since 15
    // is past the two colours of `few`.
    const uint8_t bytes[16] = {0x0F, 0xF0, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    const RGBA few[2] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    struct Case { const char* what; int w, h, depth; const RGBA* pal; int count; } refusals[] = {
        {"wider than the image", 7, 1, 8, palettes.vga, 256},
        {"taller than the image", 2, 3, 8, palettes.vga, 256},
        {"depth 1 width 4", 4, 1, 1, few, 2},
        {"depth 4 width 3", 3, 1, 4, palettes.ega, 16},
        {"depth 16", 2, 1, 16, palettes.vga, 256},
        {"no palette", 2, 1, 8, nullptr, 256},
        {"index past the palette", 2, 1, 4, few, 2},
    };
    for (const Case& c : refusals)
        EXPECT_FALSE(setFromRawData(image.get(), c.w, c.h, c.depth, bytes, c.pal, c.count))
            << c.what;
}

//----------------------------------------------------------------------------
// PNG

namespace {

// Each entry of `v` is one whole pixel, however many samples it is split into. Palette,
// transparency and interlacing are left for the caller to add before writing.
pictures::PngSpec pngOf(int colorType, int bitDepth, int w, int h, const std::vector<uint32_t>& v)
{
    pictures::PngSpec s;
    s.width = w, s.height = h, s.colorType = colorType, s.bitDepth = bitDepth;
    int samples = colorType == PNG_COLOR_TYPE_RGB          ? 3
                  : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                  : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                           : 1;
    pictures::setRows(s, v, samples);
    return s;
}

// Type 1 takes size, depth and colours from the PNG itself, so -1 and a null palette are passed.
// With the types in the death test, a size of -1 would end the program.
Decoded decodePng(const Bytes& bytes, size_t offset = 0)
{
    MemFile file(placed(bytes, offset), int32_t(offset));
    ::testing::internal::CaptureStderr();
    ImagePtr image(loadImage(&file, 1, -1, -1, -1, nullptr));
    return {std::move(image), ::testing::internal::GetCapturedStderr()};
}

} // namespace

TEST(PngDecoder, EveryConvertedForm)
{
    struct Case {
        const char* what;
        int colorType, bitDepth, w, h;
        int paletteSize, alphas;   // palette pictures: PLTE entries, tRNS values
        bool interlaced;
    } cases[] = {
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, 16, 3, 0, 0, false},
        {"grey 1, odd width", PNG_COLOR_TYPE_GRAY, 1, 13, 3, 0, 0, false},
        {"grey 4", PNG_COLOR_TYPE_GRAY, 4, 6, 5, 0, 0, false},
        {"grey 4, odd width", PNG_COLOR_TYPE_GRAY, 4, 7, 5, 0, 0, false},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, 9, 4, 0, 0, false},
        {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, 11, 2, 2, 1, false},
        {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, 5, 5, 16, 3, false},
        {"palette 4, interlaced", PNG_COLOR_TYPE_PALETTE, 4, 10, 9, 16, 16, true},
        {"palette 8, short tRNS", PNG_COLOR_TYPE_PALETTE, 8, 20, 6, 256, 100, false},
        {"palette 8 of 40 colours", PNG_COLOR_TYPE_PALETTE, 8, 8, 8, 40, 0, false},
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, 7, 3, 0, 0, false},
        {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, 4, 0, 0, false},
        {"RGBA 8, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, 17, 11, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // values() needs the bits of a whole pixel, so RGB with 8-bit samples counts as 24.
        int bits = c.colorType == PNG_COLOR_TYPE_RGB         ? 24
                   : c.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 32
                                                             : c.bitDepth;
        std::vector<uint32_t> v = values(bits, size_t(c.w * c.h), unsigned(c.w * 31 + bits));
        // Brings the values inside the palette: with 40 colours, 255 becomes 15. An index past the
        // palette would make the loader refuse the picture.
        if (c.paletteSize)
            for (uint32_t& x : v)
                x %= uint32_t(c.paletteSize);
        pictures::PngSpec spec = pngOf(c.colorType, c.bitDepth, c.w, c.h, v);
        spec.interlaced = c.interlaced;
        std::vector<RGBA> pal;
        for (int i = 0; i < c.paletteSize; ++i) {
            spec.palette.push_back(png_color{uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 11)});
            pal.push_back(RGBA{uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 11), 255});
        }
        // The alpha list may be shorter than the palette, and entries beyond it keep 255. The
        // values wrap: entry 37 gets 259 - 256 = 3.
        for (int i = 0; i < c.alphas; ++i) {
            spec.trns.push_back(uint8_t(i * 7));
            pal[size_t(i)].a = uint8_t(i * 7);
        }
        std::vector<RGBA> want;
        // The low byte is red, as in shown(). A 4-bit grey sample of 15 is expected as 15 and is
        // not stretched to 255.
        for (uint32_t x : v) {
            if (c.paletteSize)
                want.push_back(pal[x]);
            else if (bits == 24)
                want.push_back(RGBA{uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), 255});
            else if (bits == 32)
                want.push_back(
                    RGBA{uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)});
            else   // grey: the sample is the index, unscaled
                want.push_back(RGBA{uint8_t(x), uint8_t(x), uint8_t(x), 255});
        }
        Bytes file = pictures::writePng(spec);
        ASSERT_FALSE(file.empty());
        // Interlaced pictures are read from the start of the file, the others from behind 21
        // foreign bytes.
        Decoded d = decodePng(file, c.interlaced ? 0 : 21);
        expectPixels(d.image.get(), c.w, c.h, want);
        EXPECT_EQ("", d.stderrText);
    }
}

TEST(PngDecoder, Refusals)
{
    auto png = [](int colorType, int bitDepth, std::vector<uint32_t> v, int paletteSize = 0) {
        pictures::PngSpec s = pngOf(colorType, bitDepth, 4, 2, v);
        for (int i = 0; i < paletteSize; ++i)
            s.palette.push_back(png_color{1, 2, 3});
        return pictures::writePng(s);
    };
    const std::vector<uint32_t> eight(8, 1);
    Bytes good = png(PNG_COLOR_TYPE_RGB, 8, eight);
    // The last 12 bytes of a PNG are its IEND chunk, so cutting 20 also damages the chunk before
    // it.
    Bytes cut(good.begin(), good.end() - 20);
    Bytes badCrc = good;
    // The signature takes 8 bytes and the IHDR chunk 25, together 33; the next 8 are the length
    // and type of the IDAT chunk. One flipped bit in its data no longer matches the chunk's CRC.
    badCrc[33 + 8 + 3] ^= 1;   // inside the first IDAT chunk's data
    struct Case { const char* what; Bytes file; std::string message; } cases[] = {
        {"grey with alpha", png(PNG_COLOR_TYPE_GRAY_ALPHA, 8, eight), ""},
        {"16-bit RGB", png(PNG_COLOR_TYPE_RGB, 16, eight),
         warning + "PNG picture with 16-bit samples of colour type 2 is not supported\n"},
        {"16-bit RGBA", png(PNG_COLOR_TYPE_RGB_ALPHA, 16, eight),
         warning + "PNG picture with 16-bit samples of colour type 6 is not supported\n"},
        {"16-bit grey", png(PNG_COLOR_TYPE_GRAY, 16, eight),
         warning + "PNG picture with 16-bit samples of colour type 0 is not supported\n"},
        {"2-bit grey", png(PNG_COLOR_TYPE_GRAY, 2, eight),
         warning + "PNG picture with 2-bit samples of colour type 0 is not supported\n"},
        {"2-bit palette", png(PNG_COLOR_TYPE_PALETTE, 2, eight, 4),
         warning + "PNG picture with 2-bit samples of colour type 3 is not supported\n"},
        {"index past the palette", png(PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 5),
         "PNG picture uses colours past its 5-colour palette"},
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, ""},
        {"empty", Bytes{}, ""},
        {"cut short", cut, "Read Error"},
        {"image data damaged", badCrc, "libpng error: "},
    };
    for (const Case& c : cases) {
        // If writePng failed and gave an empty file, the loader would refuse that too, but for the
        // wrong reason. So just the case named "empty" may have one.
        ASSERT_FALSE(c.file.empty() && std::string(c.what) != "empty") << c.what;
        Decoded d = decodePng(c.file);
        EXPECT_FALSE(d.image) << c.what;
        // A case without a message demands silence. The others look for a part of the text, so
        // further output around it does no harm.
        if (c.message.empty())
            EXPECT_EQ("", d.stderrText) << c.what;
        else
            EXPECT_NE(std::string::npos, d.stderrText.find(c.message))
                << c.what << ": " << d.stderrText;
    }
    // Shows that the cut and the damaged copies failed because of the damage and not because of
    // the file they were made from.
    EXPECT_TRUE(decodePng(good).image);
}

TEST(PngDecoder, HugeDeclaredSizeIsRefusedBeforeDecoding)
{
    // An IHDR of 60000 x 60000 over a single row of data.
    pictures::PngSpec s = pngOf(PNG_COLOR_TYPE_GRAY, 8, 4, 1, {1, 2, 3, 4});
    Bytes file = pictures::writePng(s);
    // The IHDR chunk ends at byte 33, so this guards the fixed positions written below.
    ASSERT_GE(file.size(), size_t(33));
    // Width and height at bytes 16..23; the IHDR's CRC follows at 29..32.
    for (int k = 0; k < 2; ++k) {
        // PNG stores numbers with the highest byte first: 00 00 EA 60 is 60000. The width is
        // written for k = 0 and the height for k = 1.
        file[size_t(16 + 4 * k)] = 0, file[size_t(17 + 4 * k)] = 0;
        file[size_t(18 + 4 * k)] = 0xEA, file[size_t(19 + 4 * k)] = 0x60;
    }
    // A chunk's CRC covers its type and data, 4 + 13 = 17 bytes starting at byte 12. With the old
    // CRC the header would count as damaged, and the size check would not be what is tested.
    uint32_t crc = uint32_t(crc32(0, file.data() + 12, 17));
    for (int k = 0; k < 4; ++k)
        file[size_t(29 + k)] = uint8_t(crc >> (24 - 8 * k));
    Decoded d = decodePng(file);
    EXPECT_FALSE(d.image);
    EXPECT_EQ(warning + "Picture size 60000 x 60000 is out of range\n", d.stderrText);
}

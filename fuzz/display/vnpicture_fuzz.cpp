// The decoders of the played game's pictures (raw, run-length, LZW, VZ LZW
// and FM Towns) on arbitrary files, with the picture's description taken
// from the first five bytes:
//   0  file type 2 + b % 7 (2 to 8)
//   1  depth, one of 1, 4, 8, -8, 24, 32, 16, 0, 2, 12 by b % 10
//   2  width 1 + b
//   3  height 1 + b % 64
//   4  bit 0: no EGA palette, bit 1: no VGA palette; bits 4-7: how many of
//      the file's first bytes lie before the picture (as in a package)
// A picture that comes back must have the described size, and every pixel
// must be a colour its depth can give: a pixel left unwritten (the
// allocator's fill pattern) or taken from past a palette fails that.
#include "display/imageloader.h"

#include "tests/display/picture_files.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The test palettes are made so that their entries are recognisable.
struct Palettes {
    RGBA ega[16];
    RGBA vga[256];
    Palettes()
    {
        for (int i = 0; i < 16; ++i)
            ega[i] = RGBA{uint8_t(i * 16), uint8_t(i), uint8_t(255 - i), 255};
        for (int i = 0; i < 256; ++i)
            vga[i] = RGBA{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 255};
    }
};

bool possible(int depth, RGBA c)
{
    switch (depth) {
    case 1: return (c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0) ||
                   (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255);
    case 4: return c.g < 16 && c.r == c.g * 16 && c.b == 255 - c.g && c.a == 255;
    case 8: return c.g == 255 - c.r && c.b == c.r / 2 && c.a == 255;
    case -8: return c.r == c.g && c.g == c.b && c.a == 255;
    case 24: return c.a == 255;
    case 16: return c.r % 8 == 0 && c.g % 8 == 0 && c.b % 8 == 0 && (c.a == 0 || c.a == 255);
    default: return true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Palettes palettes;
    static const int depths[10] = {1, 4, 8, -8, 24, 32, 16, 0, 2, 12};
    if (size < 5)
        return 0;
    const int type = 2 + data[0] % 7;
    const int depth = depths[data[1] % 10];
    const int width = 1 + data[2];
    const int height = 1 + data[3] % 64;
    const ImagePalettes pals = {data[4] & 1 ? nullptr : palettes.ega,
                                data[4] & 2 ? nullptr : palettes.vga};
    size_t skip = std::min(size_t(data[4] >> 4), size - 5);

    pictures::MemFile file(pictures::Bytes(data + 5, data + size), int32_t(skip));
    std::unique_ptr<Image> image(loadImage(&file, type, width, height, depth, &pals));
    if (image) {
        if (image->width() != width || image->height() != height)
            std::abort();
        for (int i = 0; i < width * height; ++i)
            if (!possible(depth, image->pixels()[i]))
                std::abort();
    }
    return 0;
}

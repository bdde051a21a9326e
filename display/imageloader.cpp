// Picture decoders: see imageloader.h.
//
// Everything read from a picture file or from the image set (sizes, depths,
// declared lengths, palette indexes) is checked before it is used, so that
// a broken file or module gives a refusal and never a write outside the
// picture or a read outside the data.
#include "display/imageloader.h"

#include "data/lzw.h"
#include "data/rle.h"
#include "data/vnfile.h"
#include "data/vzlzw.h"
#include "platform/error.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// 0 is transparent black, 1 opaque white.
const RGBA bwPalette[2] = {{0, 0, 0, 0}, {255, 255, 255, 255}};

const RGBA* greyPalette()
{
    static RGBA grey[256];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < 256; ++i)
            grey[i] = RGBA{uint8_t(i), uint8_t(i), uint8_t(i), 255};
        made = true;
    }
    return grey;
}

// A picture of width x height: false, with a warning, for a size the
// decoders do not make.
bool sizeUsable(long width, long height)
{
    if (width < 1 || height < 1 || width > 65535 || height > 65535 ||
        width * height > LOADIMAGE_MAX_PIXELS) {
        errorWarning("Picture size %ld x %ld is out of range", width, height);
        return false;
    }
    return true;
}

// Depths 1 and 4 pack several pixels a byte and rows are not padded, so the
// width must fill whole bytes.
bool widthFillsBytes(long width, int depth)
{
    if ((depth == 1 && width % 8) || (depth == 4 && width % 2)) {
        errorWarning("Picture width %ld does not fill whole bytes at depth %d", width, depth);
        return false;
    }
    return true;
}

// A new image of exactly width x height, or null.
Image* newImage(int width, int height)
{
    Image* image = Image::create(width, height);
    if (image->width() != width || image->height() != height) {
        delete image;
        return nullptr;
    }
    return image;
}

// Rows of packed pixels, `stride` bytes apart, into the image: the first
// width pixels of each row.  False when a palette index is past the
// palette (or the palette is missing) or the depth is unknown.
bool convertRows(Image* image, int width, int height, int depth, const uint8_t* bytes,
                 size_t stride, const RGBA* palette, int count)
{
    if ((depth == 1 || depth == 4 || depth == 8) && !palette)
        return false;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
        return false;
    const int mask = (1 << (depth < 8 ? depth : 8)) - 1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = bytes + size_t(y) * stride;
        RGBA* d = image->pixels() + size_t(y) * image->width();
        switch (depth) {
        case 24:
            for (int x = 0; x < width; ++x, s += 3)
                d[x] = RGBA{s[0], s[1], s[2], 255};
            break;
        case 32:
            std::memcpy(d, s, size_t(width) * 4);
            break;
        default:   // 1, 4, 8: palette indexes, high bits first
            for (int x = 0; x < width; ++x) {
                int bit = x * depth;
                int index = (s[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
                if (index >= count)
                    return false;
                d[x] = palette[index];
            }
            break;
        }
    }
    return true;
}

// The bytes from the file's position to its end.
bool readRest(VNFILE* file, std::vector<uint8_t>& out)
{
    long start = vnftell(file), length = vnflength(file);
    if (start < 0 || length < start)
        return false;
    out.resize(size_t(length - start));
    return out.empty() || vnfread(out.data(), out.size(), 1, file) == 1;
}

// The VZ picture: the stream must end with its end code having written at
// least `size` bytes into the declared length.  The decoder says only
// whether it reached the end code, so a second run into size - 1 bytes
// (which must then overflow) shows that the stream filled the picture.
bool decodeVz(const std::vector<uint8_t>& file, long size, std::vector<uint8_t>& out)
{
    if (file.size() < 4)
        return false;
    const uint8_t* p = file.data();
    long declared = long(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                         uint32_t(p[3]) << 24);
    if (declared < size)
        return false;   // the picture would be incomplete
    // No code is narrower than 9 bits nor stands for more than 4096 bytes,
    // which bounds what the stream can write, whatever it declares.
    long data = long(file.size()) - 4;
    long most = (data * 8 / 9 + 1) * 4096;
    if (most < size)
        return false;
    out.assign(size_t(std::min(declared, most)), 0);
    if (VZDecode::lzw_decompress(p + 4, data, out.data(), long(out.size())) != 0)
        return false;
    return VZDecode::lzw_decompress(p + 4, data, out.data(), size - 1) == 1;
}

// Reading a PNG: everything that must be freed after a libpng error lives
// here, on the heap, since a jump must not pass objects with destructors.
struct PngRead {
    uint8_t* buffer = nullptr;
    png_bytep* rows = nullptr;
    Image* image = nullptr;
    bool done = false;
};

void decodePng(png_structp png, png_infop info, png_infop end, VNFILE* file, PngRead* r)
{
    png_set_read_fn(png, file, png_read_qel);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, 65535, 65535);
    png_read_info(png, info);

    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
                 nullptr);
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        return;
    int depth;   // bits a pixel as the rows hold them
    bool sampleUsable;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        depth = bitDepth;
        sampleUsable = bitDepth == 1 || bitDepth == 4 || bitDepth == 8;
        break;
    case PNG_COLOR_TYPE_RGB:
        depth = 3 * bitDepth;
        sampleUsable = bitDepth == 8;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        depth = 4 * bitDepth;
        sampleUsable = bitDepth == 8;
        break;
    default:
        return;
    }
    if (!sampleUsable) {
        errorWarning("PNG picture with %d-bit samples of colour type %d is not supported",
                     bitDepth, colorType);
        return;
    }
    if (!sizeUsable(long(width), long(height)))
        return;

    // Interlaced pictures are gathered into whole rows; no other change.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t stride = png_get_rowbytes(png, info);
    r->buffer = static_cast<uint8_t*>(std::malloc(stride * height));
    r->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!r->buffer || !r->rows)
        return;
    for (png_uint_32 y = 0; y < height; ++y)
        r->rows[y] = r->buffer + stride * y;
    png_read_image(png, r->rows);
    png_read_end(png, end);

    r->image = newImage(int(width), int(height));
    if (!r->image)
        return;
    RGBA palette[256];
    const RGBA* colors = greyPalette();
    int count = 256;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp plte = nullptr;
        int entries = 0;
        png_get_PLTE(png, info, &plte, &entries);
        count = std::clamp(entries, 0, 256);
        for (int i = 0; i < count; ++i)
            palette[i] = RGBA{plte[i].red, plte[i].green, plte[i].blue, 255};
        png_bytep alpha = nullptr;
        int alphas = 0;
        if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) && alpha)
            for (int i = 0; i < std::min(alphas, count); ++i)
                palette[i].a = alpha[i];
        colors = palette;
    }
    if (!convertRows(r->image, int(width), int(height), depth, r->buffer, stride, colors,
                     count)) {
        errorWarning("PNG picture uses colours past its %d-colour palette", count);
        return;
    }
    r->done = true;
}

} // namespace

//----------------------------------------------------------------------------

void png_read_qel(png_struct_def* png, uint8_t* buffer, size_t length)
{
    VNFILE* file = static_cast<VNFILE*>(png_get_io_ptr(png));
    if (vnfread(buffer, 1, length, file) != length)
        png_error(png, "Read Error");
}

bool setFromRawData(Image* image, int width, int height, int depth, const uint8_t* bytes,
                    const RGBA* palette, int paletteCount)
{
    if (width < 0 || height < 0 || width > image->width() || height > image->height())
        return false;
    if ((depth == 1 && width % 8) || (depth == 4 && width % 2))
        return false;
    size_t stride = size_t(width) * size_t(std::max(depth, 0)) / 8;
    return convertRows(image, width, height, depth, bytes, stride, palette, paletteCount);
}

Image* loadImage(VNFILE* file, int type, int width, int height, int depth,
                 const ImagePalettes* palettes)
{
    switch (type) {
    case 1:
        return loadImage_png(file);
    case 2:
    case 3:
    case 4:
    case 5:
        return loadImage_vn(file, type, width, height, depth, palettes);
    case 6:
    case 7:
    case 8:
        return loadImage_fmTowns(file, width, height, depth, palettes ? palettes->ega : nullptr);
    default:
        return nullptr;
    }
}

Image* loadImage_png(VNFILE* file)
{
    uint8_t signature[8];
    if (vnfread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return nullptr;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return nullptr;
    png_infop info = png_create_info_struct(png);
    png_infop end = info ? png_create_info_struct(png) : nullptr;
    PngRead* r = end ? new PngRead : nullptr;
    if (r && !setjmp(png_jmpbuf(png)))
        decodePng(png, info, end, file, r);
    png_destroy_read_struct(&png, info ? &info : nullptr, end ? &end : nullptr);
    Image* image = nullptr;
    if (r) {
        std::free(r->buffer);
        std::free(r->rows);
        if (r->done)
            image = r->image;
        else
            delete r->image;
        delete r;
    }
    return image;
}

Image* loadImage_vn(VNFILE* file, int type, int width, int height, int depth,
                    const ImagePalettes* palettes)
{
    if (width == -1 || height == -1 || depth == -1)
        errorFatal("dimensions not set for VN image");
    if (type < 2 || type > 5)
        return nullptr;
    const RGBA* palette = nullptr;
    int count = 0;
    switch (depth) {
    case 1:
        palette = bwPalette, count = 2;
        break;
    case 4:
        palette = palettes ? palettes->ega : nullptr, count = 16;
        break;
    case 8:
        palette = palettes ? palettes->vga : nullptr, count = 256;
        break;
    case -8:
        palette = greyPalette(), count = 256, depth = 8;
        break;
    case 24:
    case 32:
        break;
    default:
        errorWarning("Picture depth %d is not supported", depth);
        return nullptr;
    }
    if (count && !palette) {
        errorWarning("No palette for a picture of depth %d", depth);
        return nullptr;
    }
    if (!sizeUsable(width, height) || !widthFillsBytes(width, depth))
        return nullptr;
    const long size = long(width) * height * depth / 8;

    std::vector<uint8_t> pixels;
    if (type == 2) {
        long available = vnftell(file) < 0 ? 0 : vnflength(file) - vnftell(file);
        if (available < size) {
            errorWarning("vnRaw Image of size %ld does not fit anticipated size %ld", available,
                         size);
            return nullptr;
        }
        pixels.resize(size_t(size));
        if (vnfread(pixels.data(), pixels.size(), 1, file) != 1)
            return nullptr;
    } else if (type == 3 || type == 4) {
        std::vector<uint8_t> packed;
        if (!readRest(file, packed))
            return nullptr;
        uint8_t* out = nullptr;
        int n = type == 3 ? rleDecompressMemory(packed.data(), long(packed.size()), &out)
                          : decompress_vn_memory(packed.data(), long(packed.size()), &out);
        if (n == size)
            pixels.assign(out, out + n);
        std::free(out);
        if (n != size)
            return nullptr;
    } else {   // 5
        std::vector<uint8_t> packed;
        if (!readRest(file, packed) || !decodeVz(packed, size, pixels))
            return nullptr;
    }

    Image* image = newImage(width, height);
    if (image && !setFromRawData(image, width, height, depth, pixels.data(), palette, count)) {
        delete image;
        image = nullptr;
    }
    return image;
}

Image* loadImage_fmTowns(VNFILE* file, int width, int height, int depth,
                         const RGBA* egaPalette)
{
    if (width == -1 || height == -1 || depth == -1)
        errorFatal("dimensions not set for fmtowns image");
    if (depth != 4 && depth != 16) {
        errorWarning("Picture depth %d is not supported", depth);
        return nullptr;
    }
    if (depth == 4 && !egaPalette) {
        errorWarning("No palette for a picture of depth %d", depth);
        return nullptr;
    }
    if (!sizeUsable(width, height) || !widthFillsBytes(width, depth))
        return nullptr;

    // The 510-byte header is skipped unread.
    const long start = vnftell(file) + 510;
    const long data = std::max(0L, long(vnflength(file)) - start);
    const long size = long(width) * height * depth / 8;
    if (data < size) {
        errorWarning("FMTOWNS Image of size %ld does not fit anticipated size %ld", data, size);
        return nullptr;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(size));
    if (vnfseek(file, int32_t(start), 0) != 0 ||
        vnfread(pixels.data(), pixels.size(), 1, file) != 1)
        return nullptr;

    Image* image = newImage(width, height);
    if (!image)
        return nullptr;
    if (depth == 4) {
        setFromRawData(image, width, height, 4, pixels.data(), egaPalette, 16);
        return image;
    }
    RGBA* d = image->pixels();
    for (long i = 0; i < long(width) * height; ++i) {
        unsigned v = pixels[size_t(2 * i)] | unsigned(pixels[size_t(2 * i + 1)]) << 8;
        d[i] = RGBA{uint8_t(((v >> 5) & 31) << 3), uint8_t(((v >> 10) & 31) << 3),
                    uint8_t((v & 31) << 3), uint8_t(v & 0x8000 ? 0 : 255)};
    }
    return image;
}

// Picture files made in memory for the decoder tests and the fuzz targets:
// a VNFILE over a byte string, a packer of pixel values into the played
// game's packed rows, and a PNG writer for every colour type and depth.
#ifndef TESTS_DISPLAY_PICTURE_FILES_H
#define TESTS_DISPLAY_PICTURE_FILES_H

#include "data/vnfile.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pictures {

using Bytes = std::vector<uint8_t>;

// A read-only VNFILE over bytes, positioned at `start` as a chunk inside a
// package would be.
class MemFile : public VNFILE {
public:
    explicit MemFile(Bytes bytes, int32_t start = 0) : bytes_(std::move(bytes)), pos_(start) {}

    int close() override { return 0; }
    int seek(int32_t offset, int whence) override
    {
        int64_t base = whence == 0 ? 0 : whence == 1 ? pos_ : int64_t(bytes_.size());
        int64_t to = base + offset;
        if (to < 0)
            return -1;
        pos_ = to;
        return 0;
    }
    int32_t tell() override { return int32_t(pos_); }
    size_t read(void* buffer, size_t size, size_t count) override
    {
        if (size == 0)
            return 0;
        size_t avail = pos_ < int64_t(bytes_.size()) ? bytes_.size() - size_t(pos_) : 0;
        size_t n = std::min(count, avail / size);
        if (n)
            std::memcpy(buffer, bytes_.data() + pos_, n * size);
        pos_ += int64_t(n * size);
        return n;
    }
    int getc() override
    {
        return pos_ < int64_t(bytes_.size()) ? bytes_[size_t(pos_++)] : -1;
    }
    int putc(int) override { return -1; }
    int32_t length() override { return int32_t(bytes_.size()); }

private:
    Bytes bytes_;
    int64_t pos_;
};

// Pixel values packed as the played game packs them: depth 1 and 4 high
// bits first, 8 one byte, 16 a little-endian word, 24 and 32 the low 3 or
// 4 bytes of each value (red in the low byte).
inline Bytes pack(const std::vector<uint32_t>& values, int depth)
{
    Bytes out;
    if (depth < 8) {
        int perByte = 8 / depth;
        for (size_t i = 0; i < values.size(); i += size_t(perByte)) {
            uint8_t b = 0;
            for (int k = 0; k < perByte; ++k) {
                uint32_t v = i + size_t(k) < values.size() ? values[i + size_t(k)] : 0;
                b = uint8_t(b | v << (8 - depth * (k + 1)));
            }
            out.push_back(b);
        }
        return out;
    }
    for (uint32_t v : values)
        for (int k = 0; k < depth / 8; ++k)
            out.push_back(uint8_t(v >> (8 * k)));
    return out;
}

// What a PNG holds: rows of samples as PNG packs them (rows padded to
// whole bytes), and its optional palette and transparency chunks.
struct PngSpec {
    int width = 1, height = 1;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    Bytes trns;
    std::vector<Bytes> rows;
};

inline void appendBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void noFlush(png_structp) {}

// Rows of values packed into PNG rows of the spec's bit depth.
inline void setRows(PngSpec& spec, const std::vector<uint32_t>& values, int samplesPerPixel)
{
    spec.rows.clear();
    int bits = spec.bitDepth * samplesPerPixel;
    for (int y = 0; y < spec.height; ++y) {
        std::vector<uint32_t> line(values.begin() + size_t(y) * spec.width,
                                   values.begin() + size_t(y + 1) * spec.width);
        if (bits < 8) {
            spec.rows.push_back(pack(line, bits));
        } else {
            Bytes r;
            // Samples big-endian within 16 bits, as PNG stores them.
            for (uint32_t v : line)
                for (int s = 0; s < samplesPerPixel; ++s) {
                    uint32_t sample = (v >> (8 * s)) & 0xff;
                    if (spec.bitDepth == 16)
                        r.push_back(uint8_t(sample));
                    r.push_back(uint8_t(sample));
                }
            spec.rows.push_back(r);
        }
    }
}

// The PNG file of the spec; empty when libpng refuses it.
inline Bytes writePng(const PngSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const Bytes& r : spec.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
    png_set_check_for_invalid_index(png, 0);   // the tests write bad indexes on purpose
#endif
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth,
                 spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.trns.empty())
        png_set_tRNS(png, info, spec.trns.data(), int(spec.trns.size()), nullptr);
    png_write_info(png, info);
    int passes = png_set_interlace_handling(png);
    for (int p = 0; p < passes; ++p)
        for (png_bytep r : rows)
            png_write_row(png, r);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace pictures

#endif

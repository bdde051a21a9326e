// PNG decoding of the renderer's own pictures ("gui.png", "cfont.png", the
// HQX look-up tables), through the picture decoders' PNG reader over the
// file's bytes in memory.  The side limit keeps a small hostile file from
// asking for a huge texture, and stays inside what any GL 3.3 driver
// accepts as a texture size.

#include "display/gpu.h"

#include "data/vnfile.h"
#include "display/image.h"
#include "display/imageloader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A read handle on bytes in memory.
class MemoryFile : public VNFILE {
public:
    MemoryFile(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(std::min<size_t>(size, INT32_MAX))
    {
    }

    int close() override { return 0; }
    int seek(int32_t offset, int whence) override
    {
        const long base = whence == 0 ? 0 : whence == 1 ? long(pos_) : long(size_);
        const long target = base + offset;
        if (target < 0 || target > long(size_))
            return -1;
        pos_ = size_t(target);
        return 0;
    }
    int32_t tell() override { return int32_t(pos_); }
    size_t read(void* buffer, size_t size, size_t count) override
    {
        if (size == 0)
            return 0;
        const size_t items = std::min(count, (size_ - pos_) / size);
        if (items)
            std::memcpy(buffer, data_ + pos_, items * size);
        pos_ += items * size;
        return items;
    }
    int getc() override { return pos_ < size_ ? data_[pos_++] : -1; }
    int putc(int) override { return -1; }
    int32_t length() override { return int32_t(size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace

uint8_t* gpu_decodePng(const void* data, size_t size, int* w, int* h)
{
    if (!data)
        return nullptr;
    MemoryFile file(data, size);
    std::unique_ptr<Image> image(loadImage_png(&file));
    if (!image || image->width() == 0 || image->height() == 0 ||
        image->width() > GPU_TEXTURE_MAX || image->height() > GPU_TEXTURE_MAX)
        return nullptr;
    const size_t bytes = size_t(image->width()) * image->height() * 4;
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels)
        return nullptr;
    std::memcpy(pixels, image->pixels(), bytes);
    *w = image->width();
    *h = image->height();
    return pixels;
}

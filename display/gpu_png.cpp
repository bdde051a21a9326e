// PNG decoding of the renderer's own pictures ("gui.png", "cfont.png", the
// HQX look-up tables).  Every kind of PNG is turned into 8-bit RGBA; the
// side limit keeps a small hostile file from asking for a huge buffer, and
// stays inside what any GL 3.3 driver accepts as a texture size.

#include "display/gpu.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

uint8_t* gpu_decodePng(const void* data, size_t size, int* w, int* h)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return nullptr;
    if (image.width == 0 || image.height == 0 || image.width > GPU_TEXTURE_MAX ||
        image.height > GPU_TEXTURE_MAX) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    const size_t bytes = size_t(image.width) * image.height * 4;
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (!pixels) {
        png_image_free(&image);
        return nullptr;
    }
    if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        png_image_free(&image);
        std::free(pixels);
        return nullptr;
    }
    *w = int(image.width);
    *h = int(image.height);
    return pixels;
}

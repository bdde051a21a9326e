// PNG encoding and file reading for the display tests.
#ifndef TESTS_DISPLAY_TEST_PNG_H
#define TESTS_DISPLAY_TEST_PNG_H

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline png_image testPngImage(int w, int h, uint32_t format)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.format = format;
    return image;
}

// Encodes pixels of the given libpng format (PNG_FORMAT_RGBA, _GRAY, ...)
// as a PNG file in memory; empty on failure.
inline std::string testPngEncode(int w, int h, uint32_t format, const void* pixels,
                                 const void* colormap = nullptr, int colormapEntries = 0)
{
    png_image image = testPngImage(w, h, format);
    image.colormap_entries = uint32_t(colormapEntries);
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap))
        return std::string();
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, &out[0], &size, 0, pixels, 0, colormap))
        return std::string();
    out.resize(size);
    return out;
}

// Reads a PNG file as RGBA; false when it cannot be read.
inline bool testPngRead(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgba)
{
    png_image image = testPngImage(0, 0, 0);
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    rgba->assign(size_t(image.width) * image.height * 4, 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr))
        return false;
    *w = int(image.width);
    *h = int(image.height);
    return true;
}

inline bool testPngWrite(const std::string& path, int w, int h, const void* rgba)
{
    png_image image = testPngImage(w, h, PNG_FORMAT_RGBA);
    return png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

#endif

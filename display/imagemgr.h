// The image set of the loaded module: which file or atlas each picture name
// stands for, with its size, depth, file type, tile count, fix-up and named
// sub-images.  The configuration builds it (display/tiledata.h); the image
// manager owns it and fills in the loaded pictures.
#ifndef DISPLAY_IMAGEMGR_H
#define DISPLAY_IMAGEMGR_H

#include "data/config.h"    // AtlasSubImage

#include <cstdint>
#include <map>

class Image;

// A named rectangle inside a picture; its cels stand stacked vertically.
struct SubImage {
    uint16_t name;
    int16_t x, y, width, height;
    uint16_t cels;
};

class ImageInfo {
public:
    ImageInfo() = default;
    // Frees the sub-images and texture coordinates (both made with new[]).
    ~ImageInfo()
    {
        delete[] subImages;
        delete[] tileTexCoords;
    }
    ImageInfo(const ImageInfo&) = delete;
    ImageInfo& operator=(const ImageInfo&) = delete;

    uint32_t file = 0;          // string id of the file name; an atlas: its block
    uint16_t name = 0;
    uint16_t resGroup = 0;      // group current when last loaded
    uint16_t tiles = 0;         // square tiles stacked vertically; 0 or 1: no strip
    int16_t width = 0;          // -1: the size of the file
    int16_t height = 0;
    uint16_t subImageCount = 0;
    uint8_t depth = 0;
    uint8_t fileType = 0;       // 1 to 8, 9 an atlas
    uint8_t fixup = 0;          // 0 to 7
    Image* image = nullptr;     // loaded picture, owned by the image manager
    uint32_t texture = 0;       // GPU texture of an atlas, 0 none
    float* tileTexCoords = nullptr;     // four floats a tile or sub-image
    SubImage* subImages = nullptr;
    std::map<uint16_t, uint32_t> subImageIndex;     // name to sub-image
};

// The pictures by name symbol; deleting the set deletes them.
class ImageSet {
public:
    ImageSet() = default;
    ~ImageSet()
    {
        for (auto& entry : images)
            delete entry.second;
    }
    ImageSet(const ImageSet&) = delete;
    ImageSet& operator=(const ImageSet&) = delete;

    ImageInfo* get(uint16_t name) const
    {
        auto it = images.find(name);
        return it == images.end() ? nullptr : it->second;
    }

    std::map<uint16_t, ImageInfo*> images;
};

#endif

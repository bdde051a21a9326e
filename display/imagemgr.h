// The image manager: the program's picture service.
//
// The module's image set says what each picture name stands for: a file
// (a played-game file "vn/NAME", an upgrade file "vnu/NAME", or a module
// chunk "IMxx"), its size, depth, file type, tile count, sub-images and a
// numbered fix-up; or an atlas, one picture composed from others.  The
// manager loads a picture on its first request through the decoders
// (display/imageloader.h), applies its fix-up, tags it with the resource
// group current at that moment (qel.resGroup) and keeps it until the group
// is freed or the manager is deleted.  It also supplies the VGA and grey
// palettes and keeps the running state of the abyss pictures.
//
// One instance, qel.imageMgr, made by the screen layer when it starts and
// made anew when the screen is re-initialised.  Main thread only.
//
// What the module says is checked here before it is used: sub-images that
// leave their picture are reported and cut to it, fix-ups refuse pictures
// smaller than the places they change, atlases of an unusable size or that
// name themselves are refused; a refused picture is reported and left
// unloaded, never written past its pixels.
#ifndef DISPLAY_IMAGEMGR_H
#define DISPLAY_IMAGEMGR_H

#include "data/config.h"    // AtlasSubImage

#include <cstdint>
#include <map>
#include <vector>

class Image;
class VNFILE;
struct RGBA;

// A named rectangle inside a picture; its cels stand stacked vertically.
struct SubImage {
    uint16_t name;
    int16_t x, y, width, height;
    uint16_t cels;
};

class ImageInfo {
public:
    ImageInfo() = default;
    // Frees the sub-images, the picture, the texture and the coordinates.
    ~ImageInfo();
    ImageInfo(const ImageInfo&) = delete;
    ImageInfo& operator=(const ImageInfo&) = delete;

    // The file name text; "" for an atlas or without a configuration.
    const char* getFilename() const;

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
    Image* image = nullptr;     // the loaded picture, owned; null while not loaded
    uint32_t texture = 0;       // GPU texture of an atlas, 0 none
    float* tileTexCoords = nullptr;     // left, top, right, bottom for each tile or sub-image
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

// The picture names that other parts of the program ask for, as indexes
// into ImageMgr::sym.
enum ImageName {
    IMG_TILES, IMG_CHARSET, IMG_BORDERS, IMG_TITLE, IMG_OPTIONS_TOP, IMG_OPTIONS_BTM,
    IMG_TREE, IMG_PORTAL, IMG_OUTSIDE, IMG_INSIDE, IMG_WAGON, IMG_GYPSY, IMG_ABACUS,
    IMG_HONCOM, IMG_VALJUS, IMG_SACHONOR, IMG_SPIRHUM, IMG_BEASTIES, IMG_KEY,
    IMG_HONESTY, IMG_COMPASSN, IMG_VALOR, IMG_JUSTICE, IMG_SACRIFIC, IMG_HONOR,
    IMG_SPIRIT, IMG_HUMILITY, IMG_TRUTH, IMG_LOVE, IMG_COURAGE, IMG_STONCRCL,
    IMG_CUOVVTFB, IMG_RUNE1, IMG_RUNE2, IMG_RUNE3, IMG_RUNE4, IMG_RUNE5, IMG_RUNE6,
    IMG_RUNE7, IMG_RUNE8, IMG_GEMTILES, IMG_MOONGATE, IMG_ITEMS,
    IMG_NAME_COUNT
};

// The fix-up numbers of the image set.
enum ImageFixup {
    FIXUP_NONE = 0,
    FIXUP_INTRO = 1,            // repairs and completes the title picture
    FIXUP_ABYSS = 2,            // accumulates the abyss pictures
    FIXUP_ABACUS = 3,           // frames the abacus
    FIXUP_DUNGNS = 4,           // swaps the dungeon walls' blue and green
    FIXUP_TRANSPARENT = 5,      // opaque black becomes transparent
    FIXUP_TILE_SHADOWS = 6,     // colour key and shadow on every tile
    FIXUP_FMTOWNS = 7           // moves the rows up by 20
};

// Bytes of the title program's signature data.
constexpr int IMAGEMGR_SIGDATA_SIZE = 533;
// The most commands an atlas is made of.
constexpr int IMAGEMGR_ATLAS_COMMANDS = 16;

class ImageMgr {
public:
    // The interned picture names, by ImageName; filled by the constructor.
    static uint16_t sym[IMG_NAME_COUNT];
    // The signature data of the title program (IMAGEMGR_SIGDATA_SIZE
    // bytes) that the title fix-up plots, supplied by the intro; the fix-up
    // plots nothing while this is null or returns null.
    static const uint8_t* (*sigData)();
    // Counts the times that pictures were deleted (a manager deleted, a
    // resource group freed), so that holders of a picture can tell that
    // theirs may be gone.
    static uint32_t pictureEpoch;

    // Interns the picture names and takes the module's image set.
    ImageMgr();
    // Takes the given set (null: none), interning nothing: for tests.
    explicit ImageMgr(ImageSet* set);
    ~ImageMgr();
    ImageMgr(const ImageMgr&) = delete;
    ImageMgr& operator=(const ImageMgr&) = delete;

    // The entry of a name, its picture loaded when it has none yet; null
    // when there is no image set, the name is not in it, or its file is
    // missing.  An entry whose picture could not be decoded has no image.
    ImageInfo* get(uint16_t name);
    // Like get, and a name that is no picture of the set is looked up among
    // the sub-images of all pictures, in name order: the first picture that
    // has it is loaded, *sub points at the sub-image and the picture's
    // entry is returned.  Otherwise *sub is null (and so is the result when
    // nothing has the name).
    ImageInfo* imageInfo(uint16_t name, const SubImage** sub);
    // The first sub-image of that name over all pictures in name order,
    // with its entry, without loading; null when none.
    const SubImage* getSubImage(uint16_t name, ImageInfo** info);

    // Loads one picture: the entry, or null when its file cannot be opened.
    ImageInfo* load(ImageInfo* info);
    // What load does with a decoded picture before it keeps it: takes the
    // size from it when the set gives none, makes the tile coordinates,
    // cuts the sub-images to it and applies the fix-up.  False when the
    // fix-up refuses the picture.
    bool prepare(ImageInfo* info, Image* image);
    // The atlas picture of info made of these commands (its sub-images,
    // coordinates and texture made anew); null when its size is unusable
    // or it is being made already (it names itself).
    Image* composeAtlas(ImageInfo* info, const AtlasSubImage* commands, int count);
    // Deletes the pictures (and atlas textures) loaded under the group; the
    // entries, sub-images and coordinates stay.
    void freeResourceGroup(uint16_t group);

    // The VGA palette of the upgrade ("vnvga.pal"), 256 entries; null while
    // the file is missing (it is looked for again at the next call).
    const RGBA* vgaPalette();
    // Entry i is (i, i, i, 255).
    const RGBA* greyPalette();

    // Opens a picture's file by its name; null when it cannot.
    VNFILE* getImageFile(const ImageInfo* info);

    // The fix-ups; each returns false (having said why) when the picture
    // does not suit it, and is then left unloaded.
    bool fixupIntro(Image* title);
    bool fixupAbyssVision(Image* image);
    bool fixupAbacus(Image* image);
    static void fixupDungNS(Image* image);
    static void fixupTransparent(Image* image, const RGBA& key);
    static void fixupFMTowns(Image* image);
    void fixupTileShadows(const ImageInfo* info, Image* image);

    ImageSet* imageSet = nullptr;   // owned; null when the module has none
    RGBA* vgaPal = nullptr;         // 256 entries once loaded
    RGBA* greyPal = nullptr;        // 256 entries once made
    std::vector<uint8_t> abyssData; // one byte a pixel, made by the first abyss picture
    bool vgaFlag = false;           // the "tiles" picture is a VGA picture

private:
    bool applyFixup(ImageInfo* info, Image* image);
    Image* buildAtlas(ImageInfo* info);
    // An entry with its picture, loaded when needed; null when it has none.
    ImageInfo* loaded(ImageInfo* info);

    std::vector<const ImageInfo*> building_;    // atlases being composed
};

#endif

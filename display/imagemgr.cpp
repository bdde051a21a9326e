// The image manager: see imagemgr.h.
//
// Index: entries; files; loading; fix-ups; atlases; palettes.
#include "display/imagemgr.h"

#include "data/cdi.h"
#include "data/services.h"
#include "data/settings.h"
#include "data/vnfile.h"
#include "display/gpu.h"
#include "display/image.h"
#include "display/imageloader.h"
#include "platform/error.h"

#include <algorithm>
#include <cstring>

// Static, so it outlives any one manager. The default constructor fills it and the constructor
// taking an ImageSet does not, yet fixupIntro and fixupTileShadows read it in either case.
uint16_t ImageMgr::sym[IMG_NAME_COUNT];
const uint8_t* (*ImageMgr::sigData)() = nullptr;
// Raised in freeResourceGroup and in the destructor, the places where pictures are released. Code
// that keeps a picture pointer can compare epochs to learn that the pointer may be stale.
uint32_t ImageMgr::pictureEpoch = 0;

namespace {

// The order of the words is the order of the indexes into sym, so a name may not be moved without
// moving its IMG_ constant. The literals are joined by the compiler, so each line but the last
// needs its closing space or two names would fuse.
const char kImageNames[] =
    "tiles charset borders title options_top options_btm tree portal outside inside "
    "wagon gypsy abacus honcom valjus sachonor spirhum beasties key honesty "
    "compassn valor justice sacrific honor spirit humility truth love courage "
    "stoncrcl cuovvtfb rune1 rune2 rune3 rune4 rune5 rune6 rune7 rune8 "
    "gemtiles moongate items";

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A name for messages: the file name, or for an atlas its picture name.
const char* describe(const ImageInfo* info)
{
    // getFilename gives an empty string for an atlas, which would leave a message without a
    // subject.
    if (info->fileType == 9 && qel.config)
        return qel.config->symbolName(info->name);
    return info->getFilename();
}

// A module chunk inside its package file, read as a file of its own: the
// decoders read a picture "to the end of its file", which must be the end
// of the chunk, not of the package.
class ChunkFile : public VNFILE {
public:
    // Takes over the package, which must already stand at start, because pos_ begins at 0 and read
    // does not seek first.
    ChunkFile(VNFILE* package, int32_t start, int32_t size)
        : file_(package), start_(start), size_(size) {}
    ~ChunkFile() override
    {
        if (file_)
            vnfclose(file_);
    }

    // Closes and deletes the package at once. The null pointer left behind makes a second close
    // return 0 and keeps the destructor from closing the package again.
    int close() override
    {
        int r = file_ ? file_->close() : 0;
        delete file_;
        file_ = nullptr;
        return r;
    }
    int seek(int32_t offset, int whence) override
    {
        // Any whence other than 0 or 1 counts from the end of the chunk. The sum is 64 bits wide
        // so that it cannot overflow. For a chunk of 200 bytes at 1000, seek(-50, 2) gives to =
        // 150 and moves the package to 1150.
        int64_t base = whence == 0 ? 0 : whence == 1 ? pos_ : size_;
        int64_t to = base + offset;
        // Standing exactly at the end is allowed. On failure pos_ keeps its old value.
        if (to < 0 || to > size_ || file_->seek(int32_t(start_ + to), 0) != 0)
            return -1;
        pos_ = int32_t(to);
        return 0;
    }
    int32_t tell() override { return pos_; }
    size_t read(void* buffer, size_t size, size_t count) override
    {
        if (size == 0)
            return 0;
        // Only whole items that still fit are asked for: with 10 bytes left, a size of 4 and a
        // count of 5, fit is 2. A decoder that asks for its data as one block therefore gets 0
        // when the chunk is too short. A size of 0 has returned above, as it would divide by zero.
        size_t fit = std::min(count, size_t(size_ - pos_) / size);
        size_t n = fit ? file_->read(buffer, size, fit) : 0;
        pos_ += int32_t(n * size);
        return n;
    }
    int getc() override
    {
        if (pos_ >= size_)
            return -1;
        int c = file_->getc();
        if (c >= 0)
            ++pos_;
        return c;
    }
    int putc(int) override { return -1; }
    int32_t length() override { return size_; }

private:
    VNFILE* file_;
    int32_t start_, size_;
    int32_t pos_ = 0;
};

// Cuts a sub-image to its picture, saying so when it leaves it.
void clipSubImage(SubImage& s, int width, int height, const ImageInfo* info)
{
    // Corners are computed in int, since a 16-bit sum could overflow, and the far corner is never
    // less than the near one, so no size turns negative. In a 320 x 200 picture, (300, 190, 40 x
    // 20) becomes 20 x 10, and a piece wholly outside becomes empty.
    int x0 = std::clamp(int(s.x), 0, width), y0 = std::clamp(int(s.y), 0, height);
    int x1 = std::clamp(int(s.x) + std::max(int(s.width), 0), x0, width);
    int y1 = std::clamp(int(s.y) + std::max(int(s.height), 0), y0, height);
    if (x0 == s.x && y0 == s.y && x1 - x0 == s.width && y1 - y0 == s.height)
        return;
    errorWarning("Sub-image %s (%d, %d, %d x %d) lies outside picture \"%s\" (%d x %d)",
                 qel.config ? qel.config->symbolName(s.name) : "?", s.x, s.y, s.width,
                 s.height, describe(info), width, height);
    // The entry itself is changed, so a reload of a picture of the same size finds it fitting and
    // does not warn again.
    s.x = int16_t(x0), s.y = int16_t(y0);
    s.width = int16_t(x1 - x0), s.height = int16_t(y1 - y0);
}

// One (left, top, right, bottom) entry for each square tile of a strip.
float* tileStripCoords(int tiles, int width, int height)
{
    // The tile side is the strip's width, so a tile covers width / height of the texture's height.
    // In a strip 16 wide and 64 high, tile 1 runs from 0.25 to 0.5. The caller owns the array.
    float* c = new float[size_t(tiles) * 4];
    for (int i = 0; i < tiles; ++i) {
        c[4 * i + 0] = 0.0f;
        c[4 * i + 1] = float(i) * float(width) / float(height);
        c[4 * i + 2] = 1.0f;
        c[4 * i + 3] = float(i + 1) * float(width) / float(height);
    }
    return c;
}

} // namespace

//----------------------------------------------------------------------------
// Entries

ImageInfo::~ImageInfo()
{
    delete[] subImages;
    delete image;
    if (texture)
        gpu_freeTexture(texture);
    delete[] tileTexCoords;
}

const char* ImageInfo::getFilename() const
{
    // For an atlas, file is the index that buildAtlas hands to the configuration, so it must not
    // be looked up as a string.
    return fileType == 9 || !qel.config ? "" : qel.config->confString(file);
}

ImageMgr::ImageMgr() : ImageMgr(nullptr)
{
    // Must come before the lookup of the tiles below, which goes through sym. The configuration
    // has to exist by now, as it is used without a test.
    qel.config->internSymbols(sym, IMG_NAME_COUNT, kImageNames);
    imageSet = qel.config->newImageSet();
    const ImageInfo* tiles = imageSet ? imageSet->get(sym[IMG_TILES]) : nullptr;
    // Whether VGA graphics are in use is judged by the tile picture's file name alone. The intro
    // and abacus fix-ups pick their colours by this flag.
    vgaFlag = tiles && std::strstr(tiles->getFilename(), ".vga");
}

// The manager owns the set from here on and deletes it in its destructor.
ImageMgr::ImageMgr(ImageSet* set) : imageSet(set)
{
}

ImageMgr::~ImageMgr()
{
    delete imageSet;
    delete[] vgaPal;
    delete[] greyPal;
    ++pictureEpoch;
}

ImageInfo* ImageMgr::loaded(ImageInfo* info)
{
    // The picture is tested afterwards, not the result of load, because load also returns the
    // entry when decoding failed. Null from here means that there is no usable picture.
    if (info && !info->image)
        load(info);
    return info && info->image ? info : nullptr;
}

ImageInfo* ImageMgr::get(uint16_t name)
{
    ImageInfo* info = imageSet ? imageSet->get(name) : nullptr;
    if (!info || info->image)
        return info;
    // The result may be null, when the file did not open, or an entry whose image is null, when it
    // opened but gave no picture. Callers have to test both.
    return load(info);
}

ImageInfo* ImageMgr::imageInfo(uint16_t name, const SubImage** sub)
{
    *sub = nullptr;
    if (!imageSet)
        return nullptr;
    // A name may stand for a whole picture or for a part of one. An entry that exists but cannot
    // be loaded does not end the search; the name is then tried as a sub-image.
    if (ImageInfo* info = loaded(imageSet->get(name)))
        return info;
    ImageInfo* info;
    // This pointer only tells that the name was found. The load below can free the table it points
    // into, so the entry is looked up a second time instead of returning s.
    const SubImage* s = getSubImage(name, &info);
    if (!s)
        return nullptr;
    if (!info->image)
        load(info);
    // A reload of an atlas makes its sub-image table anew.
    auto it = info->subImageIndex.find(name);
    *sub = it == info->subImageIndex.end() || it->second >= info->subImageCount
               ? nullptr : info->subImages + it->second;
    return *sub ? info : nullptr;
}

const SubImage* ImageMgr::getSubImage(uint16_t name, ImageInfo** info)
{
    *info = nullptr;
    if (!imageSet)
        return nullptr;
    // Searches the tables as they stand and loads nothing. An atlas keeps its table when
    // freeResourceGroup drops its picture, so a name can be found here while the entry's image is
    // null.
    for (auto& entry : imageSet->images) {
        ImageInfo* i = entry.second;
        auto it = i->subImageIndex.find(name);
        if (it != i->subImageIndex.end() && it->second < i->subImageCount) {
            *info = i;
            return i->subImages + it->second;
        }
    }
    return nullptr;
}

//----------------------------------------------------------------------------
// Files

VNFILE* ImageMgr::getImageFile(const ImageInfo* info)
{
    // Three forms are known: "vn/" for the played game's files, "vnu/" for the upgrade's, and a
    // four-character name starting with IM for a module chunk. Any other name, including the empty
    // one, gives null.
    const char* name = info->getFilename();
    if (startsWith(name, "vn/"))
        return vnfopen(name + 3);
    if (startsWith(name, "vnu/"))
        return vnfopen_upgrade(name + 4);
    if (std::strlen(name) != 4 || !startsWith(name, "IM") || !qel.config)
        return nullptr;
    const CDIEntry* e = qel.config->imageFile(name);
    VNFILE* package = e ? vnfopen_stdio(qel.config->modulePath(e)) : nullptr;
    if (!package)
        return nullptr;
    // A package cut short ends the chunk where the file ends.
    int64_t end = std::min<int64_t>(int64_t(e->offset) + e->size, vnflength(package));
    // The offset is tested first because the later casts to 32 bits rely on it. With an offset of
    // 5000, a size of 800 and a package of 5300 bytes, the chunk is the 300 bytes that exist; a
    // package ending before 5000 is refused.
    if (e->offset > uint32_t(INT32_MAX) || end < int64_t(e->offset) ||
        vnfseek(package, int32_t(e->offset), 0) != 0) {
        // No ChunkFile owns the package yet, so it has to be closed here.
        vnfclose(package);
        return nullptr;
    }
    return new ChunkFile(package, int32_t(e->offset), int32_t(end - e->offset));
}

//----------------------------------------------------------------------------
// Loading

ImageInfo* ImageMgr::load(ImageInfo* info)
{
    // Held locally until decoding and fix-ups have succeeded, so info->image never points to a
    // half-prepared or deleted picture.
    Image* image = nullptr;
    if (info->fileType == 9) {
        image = buildAtlas(info);
    } else {
        VNFILE* file = getImageFile(info);
        if (!file) {
            errorWarning("Failed to open file %s for reading.", info->getFilename());
            return nullptr;
        }
        const uint8_t* ega = qel.config ? qel.config->egaPalette() : nullptr;
        // The abyss pictures are decoded as grey so that the red channel of each pixel still holds
        // its palette index, which fixupAbyssVision needs. The cast to a signed byte makes a
        // stored 255 count as -1, the mark for a depth not given.
        const int depth = info->fixup == FIXUP_ABYSS ? -8 : int8_t(info->depth);
        // The EGA bytes are viewed as RGBA entries, so they must lie in red, green, blue, alpha
        // order. The VGA palette file is opened only for a picture that needs it.
        ImagePalettes palettes = {reinterpret_cast<const RGBA*>(ega),
                                  depth == 8 ? vgaPalette() : nullptr};
        image = loadImage(file, info->fileType, info->width, info->height, depth, &palettes);
        vnfclose(file);
        if (image && !prepare(info, image)) {
            delete image;
            image = nullptr;
        }
    }
    if (!image) {
        errorWarning("Can't load image \"%s\" with type %d", describe(info), info->fileType);
        return info;
    }
    // The group current at loading time decides which freeResourceGroup call drops the picture.
    // Pictures loaded on the way, such as atlas parts, get their group in the same manner.
    info->resGroup = qel.resGroup;
    info->image = image;
    return info;
}

bool ImageMgr::prepare(ImageInfo* info, Image* image)
{
    // A size not given is taken from the decoded picture and then stays in the entry, also after
    // the picture is freed.
    if (info->width == -1) {
        info->width = int16_t(image->width());
        info->height = int16_t(image->height());
    }
    // The coordinates survive freeResourceGroup and are not computed again on a reload.
    if (info->tiles > 1 && !info->tileTexCoords)
        info->tileTexCoords = tileStripCoords(info->tiles, image->width(), image->height());
    for (unsigned i = 0; i < info->subImageCount; ++i)
        clipSubImage(info->subImages[i], image->width(), image->height(), info);
    return applyFixup(info, image);
}

void ImageMgr::freeResourceGroup(uint16_t group)
{
    if (!imageSet)
        return;
    for (auto& entry : imageSet->images) {
        ImageInfo* info = entry.second;
        if (!info->image || info->resGroup != group)
            continue;
        // Entries and their tables stay; only picture and texture go, and the next get or loaded
        // call brings them back. Zeroing the texture keeps the ImageInfo destructor from freeing
        // it twice.
        if (info->texture)
            gpu_freeTexture(info->texture);
        info->texture = 0;
        delete info->image;
        info->image = nullptr;
    }
    ++pictureEpoch;
}

//----------------------------------------------------------------------------
// Fix-ups

bool ImageMgr::applyFixup(ImageInfo* info, Image* image)
{
    // False makes load delete the picture and report it as not loadable. An unknown fix-up number
    // leaves the picture as decoded.
    switch (info->fixup) {
    case FIXUP_INTRO: return fixupIntro(image);
    case FIXUP_ABYSS: return fixupAbyssVision(image);
    case FIXUP_ABACUS: return fixupAbacus(image);
    case FIXUP_DUNGNS: fixupDungNS(image); return true;
    case FIXUP_TRANSPARENT: fixupTransparent(image, Image::black); return true;
    case FIXUP_TILE_SHADOWS: fixupTileShadows(info, image); return true;
    case FIXUP_FMTOWNS: fixupFMTowns(image); return true;
    default: return true;
    }
}

// A fix-up that works at fixed places needs a picture that holds them.
static bool holds(const Image* image, int width, int height, const char* fixup)
{
    if (image->width() >= width && image->height() >= height)
        return true;
    errorWarning("The %s fix-up needs a picture of at least %d x %d, not %d x %d", fixup,
                 width, height, image->width(), image->height());
    return false;
}

static void swapColors(Image* image, const RGBA& a, const RGBA& b)
{
    RGBA* p = image->pixels();
    for (size_t i = 0, n = size_t(image->width()) * image->height(); i < n; ++i) {
        // One pass with an else: two separate replacements would turn pixels just changed to b
        // back into a.
        if (p[i] == a)
            p[i] = b;
        else if (p[i] == b)
            p[i] = a;
    }
}

bool ImageMgr::fixupIntro(Image* title)
{
    if (!holds(title, 320, 200, "title"))
        return false;
    Image32* t = &title->img;
    // Pieces moved into their places: (destination, source, size).
    static const int moves[8][6] = {
        {148, 17, 153, 17, 11, 4}, {159, 17, 165, 18, 1, 4}, {160, 17, 164, 17, 16, 4},
        {86, 21, 88, 21, 114, 9}, {199, 21, 202, 21, 6, 9}, {207, 21, 208, 21, 28, 9},
        {59, 33, 61, 33, 204, 46}, {132, 33, 135, 0, 56, 5}};
    // The order matters. The last piece comes from the top edge and lands inside the area that the
    // 204 x 46 piece before it has just filled, so it would be overwritten if it went first.
    for (const int* m : moves)
        image32_blitRect(t, m[0], m[1], t, m[2], m[3], m[4], m[5], Image::blending);
    // Blanks the place the last piece was taken from, which is why it follows the moves.
    title->fillRect(135, 0, 56, 5, 0, 0, 0, 255);

    // The upgrade's borders complete the lower half.
    ImageInfo* borders = imageSet ? loaded(imageSet->get(sym[IMG_BORDERS])) : nullptr;
    // Borders from any other source are left alone. Loading them here happens inside the title's
    // own load.
    if (borders && startsWith(borders->getFilename(), "vnu/")) {
        const Image32* b = &borders->image->img;
        image32_blitRect(t, 0, 96, b, 0, 0, 16, 56, Image::blending);
        // Nine pieces 48 wide are set 32 apart, each overlapping the one before by 16 columns, and
        // the last ends at column 320.
        for (int x = 16; x <= 272; x += 32)
            image32_blitRect(t, x, 96, b, 144, 0, 48, 48, Image::blending);
        // Rows 104 to 143 are mirrored into 144 to 183, then rows 96 to 103 are copied to 184 to
        // 191. Both read what the blits above have just drawn.
        title->drawSubRectInvertedOn(title, 0, 144, 0, 104, 320, 40);
        image32_blitRect(t, 0, 184, t, 0, 96, 320, 8, Image::blending);
    }

    // The signature, as (x, y) pairs up to one whose x is 0, within its
    // data; with VGA pictures in the colours of a ramp from the bottom row.
    static const uint8_t ramp[16] = {255, 250, 226, 226, 210, 194, 161, 161,
                                     129, 97, 97, 64, 64, 32, 32, 0};
    const uint8_t* sig = sigData ? sigData() : nullptr;
    // The pair (100, 186) draws two pixels at (120, 5). With VGA pictures its blue is ramp[5],
    // 194; rows from 15 on all use the last ramp entry, 0.
    for (int i = 0; sig && i + 1 < IMAGEMGR_SIGDATA_SIZE && sig[i]; i += 2) {
        int x = sig[i], y = sig[i + 1];
        RGBA c = {0, 255, 255, 255};
        if (vgaFlag)
            c = RGBA{255, uint8_t(y == 190 ? 250 : 255), ramp[std::clamp(191 - y, 0, 15)], 255};
        title->fillRect(x + 20, 191 - y, 2, 1, c.r, c.g, c.b, c.a);
    }

    for (int x = 84; x <= 235; ++x) {
        if (vgaFlag)
            title->putPixel(x, 31, 0, 0, 161, 255);
        else
            title->putPixel(x, 31, 128, 0, 0, 255);
    }
    return true;
}

bool ImageMgr::fixupAbyssVision(Image* image)
{
    const RGBA* palette = vgaPalette();
    // Tested before abyssData is touched, so a refusal leaves the accumulated indexes as they
    // were.
    if (!palette) {
        errorWarning("The abyss pictures need the VGA palette vnvga.pal");
        return false;
    }
    const size_t n = size_t(image->width()) * image->height();
    RGBA* p = image->pixels();
    // The first picture supplies the indexes and each later one is a difference: an index of 5
    // followed by a 3 gives 5 ^ 3 = 6. A picture therefore depends on all those loaded before it,
    // and they must be loaded in their sequence.
    if (abyssData.empty()) {
        abyssData.resize(n);
        for (size_t i = 0; i < n; ++i)
            abyssData[i] = p[i].r;
    } else if (abyssData.size() != n) {
        errorWarning("An abyss picture of %d x %d differs in size from the first one",
                     image->width(), image->height());
        return false;
    } else {
        for (size_t i = 0; i < n; ++i)
            abyssData[i] = uint8_t(abyssData[i] ^ p[i].r);
    }
    // The colour comes from the accumulated index, not from the pixel just decoded.
    for (size_t i = 0; i < n; ++i)
        p[i] = palette[abyssData[i]];
    return true;
}

bool ImageMgr::fixupAbacus(Image* image)
{
    if (!holds(image, 33, 200, "abacus"))
        return false;
    // Two frames 10 wide and 14 high, covering columns 7 to 16 and 23 to 32 and rows 186 to 199;
    // hence the minimum size of 33 x 200.
    for (int left : {7, 23}) {
        const int right = left + 9;
        image->fillRect(left, 186, 1, 14, 0, 255, 80, 255);
        image->fillRect(right, 186, 1, 14, 0, 255, 80, 255);
        image->fillRect(left + 1, 186, 8, 1, 0, 255, 80, 255);
        image->fillRect(left + 1, 199, 8, 1, 0, 255, 80, 255);
    }
    // The frames have red 0, not 85, so the swap does not recolour them.
    if (vgaFlag)
        swapColors(image, RGBA{85, 255, 80, 255}, RGBA{88, 141, 67, 255});
    return true;
}

void ImageMgr::fixupDungNS(Image* image)
{
    swapColors(image, RGBA{0, 0, 128, 255}, RGBA{0, 128, 0, 255});
}

void ImageMgr::fixupTransparent(Image* image, const RGBA& key)
{
    RGBA* p = image->pixels();
    for (size_t i = 0, n = size_t(image->width()) * image->height(); i < n; ++i)
        if (p[i] == key)
            p[i] = RGBA{0, 0, 0, 0};
}

void ImageMgr::fixupFMTowns(Image* image)
{
    const int h = image->height();
    // With 20 rows or fewer there is nothing to move up, and the subtraction below would give zero
    // or wrap around.
    if (h <= 20)
        return;
    const size_t row = size_t(image->width());
    // Source and destination overlap, which memcpy does not allow. The height stays the same: of
    // 200 rows, 20 to 199 move to 0 to 179, and the last 20 keep their old contents.
    std::memmove(image->pixels(), image->pixels() + 20 * row, (size_t(h) - 20) * row * sizeof(RGBA));
}

void ImageMgr::fixupTileShadows(const ImageInfo* info, Image* image)
{
    // Stands in when no settings are present, so the switches and shadow values below have a
    // source.
    static const SettingsData defaults;
    const SettingsData& s = qel.settings ? *qel.settings : defaults;
    if (!s.enhancements || !s.renderTileTransparency)
        return;
    // The terrain tiles at the start of the main strip stay opaque; tile
    // 126 of a strip is never keyed.
    const unsigned first = info->name == sym[IMG_TILES] ? 16 : 0;
    // Negative settings are raised to 0 first, because converted to unsigned they would become
    // huge sizes or opacities.
    for (unsigned i = first; i < info->tiles; ++i)
        if (i != 126)
            image->performTransparencyHack(Image::black, info->tiles, i,
                                           unsigned(std::max(s.transparentTileShadowSize, 0)),
                                           unsigned(std::max(s.transparentTilePixelShadowOpacity, 0)));
}

//----------------------------------------------------------------------------
// Atlases

Image* ImageMgr::buildAtlas(ImageInfo* info)
{
    // Without a configuration there are no commands, and the result is a fully transparent atlas
    // of the declared size.
    AtlasSubImage cmds[IMAGEMGR_ATLAS_COMMANDS];
    const int n = qel.config ? qel.config->atlasImages(UIndex(info->file), cmds,
                                                        IMAGEMGR_ATLAS_COMMANDS) : 0;
    return composeAtlas(info, cmds, n);
}

Image* ImageMgr::composeAtlas(ImageInfo* info, const AtlasSubImage* cmds, int n)
{
    const int W = info->width, H = info->height;
    // An atlas has no file to take its size from, so an entry with a size of -1 is refused here.
    if (W < 1 || H < 1 || long(W) * H > LOADIMAGE_MAX_PIXELS) {
        errorWarning("Atlas size %d x %d is out of range", W, H);
        return nullptr;
    }
    // Parts may be atlases themselves, and building_ holds the chain under construction. If A
    // contains B and B contains A, the inner A is refused here, B is composed without it, and the
    // outer A goes on.
    if (std::find(building_.begin(), building_.end(), info) != building_.end()) {
        errorWarning("Atlas \"%s\" is made of itself", describe(info));
        return nullptr;
    }
    building_.push_back(info);
    Image* atlas = Image::create(W, H);
    // Pixels that no command covers are transparent.
    atlas->fill(RGBA{0, 0, 0, 0});
    // Used by rectangles that come before any colour command.
    RGBA color = {255, 0, 255, 255};
    struct Placed { const ImageInfo* info; int x, y; };
    std::vector<Placed> placed;
    size_t count = 0;
    for (int i = 0; i < n; ++i) {
        const AtlasSubImage& c = cmds[i];
        // The kind is an opcode or a picture name: 1 sets the colour, its four channels held in
        // the position and size fields, 2 fills a rectangle, and from 3 on it is the symbol of a
        // picture to place.
        if (c.kind == 1) {
            color = RGBA{uint8_t(c.x), uint8_t(c.y), uint8_t(c.width), uint8_t(c.height)};
        } else if (c.kind == 2) {
            atlas->fillRect(c.x, c.y, c.width, c.height, color.r, color.g, color.b, color.a);
        } else if (c.kind >= 3) {
            ImageInfo* part = loaded(imageSet ? imageSet->get(c.kind) : nullptr);
            // A part that cannot be loaded leaves its place as it was and gets no table entries;
            // the atlas is still made.
            if (!part)
                continue;
            image32_blit(&atlas->img, c.x, c.y, &part->image->img, 0);
            placed.push_back({part, c.x, c.y});
            // Must follow the same rule as the filling loops below: a part's sub-images if it has
            // some, else its tiles.
            count += part->subImageCount ? part->subImageCount : part->tiles;
        }
    }
    // Nested calls have removed their own entries by now, so the last one is this atlas.
    building_.pop_back();

    // A rebuilt atlas makes its table anew from what it holds now.
    delete[] info->subImages;
    info->subImages = nullptr;
    info->subImageCount = 0;
    info->subImageIndex.clear();
    delete[] info->tileTexCoords;
    info->tileTexCoords = nullptr;
    // subImageCount has 16 bits, so entries past 65535 are dropped.
    count = std::min<size_t>(count, 0xFFFF);
    // An atlas without named parts, made of rectangles alone for example, gets neither coordinates
    // nor a texture here.
    if (count == 0)
        return atlas;

    info->subImages = new SubImage[count];
    size_t k = 0;
    for (const Placed& p : placed) {
        const ImageInfo* part = p.info;
        if (part->subImageCount) {
            for (unsigned j = 0; j < part->subImageCount && k < count; ++j, ++k) {
                SubImage s = part->subImages[j];
                // Positions become relative to the atlas: a sub-image at (16, 0) of a part placed
                // at (64, 32) ends at (80, 32). If two parts share a name, the index keeps the
                // later one.
                s.x = int16_t(s.x + p.x);
                s.y = int16_t(s.y + p.y);
                info->subImages[k] = s;
                info->subImageIndex[s.name] = uint32_t(k);
            }
        } else {
            const int side = part->image->width();
            for (unsigned t = 0; t < part->tiles && k < count; ++t, ++k) {
                // Tiles are square and stacked downwards: for a part 16 wide placed at (100, 0),
                // tile 2 lies at (100, 32). Only the first tile carries the name and the tile
                // count, so the others are reached by counting on from it.
                SubImage s = {t == 0 ? part->name : uint16_t(0), int16_t(p.x),
                              int16_t(p.y + int(t) * side), int16_t(side), int16_t(side),
                              uint16_t(t == 0 ? part->tiles : 0)};
                info->subImages[k] = s;
                if (t == 0)
                    info->subImageIndex[s.name] = uint32_t(k);
            }
        }
    }
    info->subImageCount = uint16_t(k);
    // Clipping comes before the coordinates are computed, which keeps them within 0 to 1.
    for (size_t i = 0; i < k; ++i)
        clipSubImage(info->subImages[i], W, H, info);

    info->tileTexCoords = new float[k * 4];
    for (size_t i = 0; i < k; ++i) {
        const SubImage& s = info->subImages[i];
        float* c = info->tileTexCoords + 4 * i;
        // In a 256 x 128 atlas, a 16 x 16 piece at (64, 32) gives 0.25, 0.25, 0.3125, 0.375.
        c[0] = float(s.x) / float(W);
        c[1] = float(s.y) / float(H);
        c[2] = float(s.x + s.width) / float(W);
        c[3] = float(s.y + s.height) / float(H);
    }
    // The texture is made from the finished pixels, and freeResourceGroup releases it together
    // with the picture.
    info->texture = gpu_makeTexture(W, H, atlas->pixels());
    return atlas;
}

//----------------------------------------------------------------------------
// Palettes

const RGBA* ImageMgr::vgaPalette()
{
    // Only success is remembered; after a failure the next call tries the file again.
    if (vgaPal)
        return vgaPal;
    VNFILE* file = vnfopen_upgrade("vnvga.pal");
    if (!file)
        return nullptr;
    uint8_t bytes[768];
    const bool whole = vnfread(bytes, sizeof bytes, 1, file) == 1;
    vnfclose(file);
    if (!whole) {
        errorWarning("The VGA palette vnvga.pal is shorter than %d bytes", int(sizeof bytes));
        return nullptr;
    }
    // Allocated only once all 768 bytes are read, so vgaPal never points to a partly filled
    // palette.
    vgaPal = new RGBA[256];
    // Six bits a channel; a larger value counts as the largest.
    auto channel = [](uint8_t v) { return uint8_t(std::min<int>(v, 63) * 255 / 63); };
    // Scaling rounds down: 63 becomes 255, 32 becomes 129, and 200 is first cut to 63.
    for (int i = 0; i < 256; ++i)
        vgaPal[i] = RGBA{channel(bytes[3 * i]), channel(bytes[3 * i + 1]),
                         channel(bytes[3 * i + 2]), 255};
    return vgaPal;
}

const RGBA* ImageMgr::greyPalette()
{
    // Made on the first call and kept until the destructor frees it, so callers must not delete
    // it.
    if (!greyPal) {
        greyPal = new RGBA[256];
        for (int i = 0; i < 256; ++i)
            greyPal[i] = RGBA{uint8_t(i), uint8_t(i), uint8_t(i), 255};
    }
    return greyPal;
}

// What the image manager makes of a module's picture records: image-set
// entries (sizes, tile counts, fix-ups, sub-image rectangles), the commands
// of an atlas, the title's signature data and the tile that copies its
// frames out of a picture.  The input is read as small values:
//   three pictures: width, height (1 to 64), tiles (0 to 7), fix-up (0 to
//     7), a colour seed, up to 3 sub-images (x, y, width, height as 16-bit
//     values, cels)
//   an atlas: width, height (0 to 255), up to 16 commands (kind: nothing, a
//     colour, a rectangle, one of the pictures or the atlas itself; x, y,
//     width, height)
//   a flag for the title fix-up on a 320x200 picture, then the signature
//   a tile: the picture or sub-image it names, its frame count
// Whatever the values, sub-images and the atlas's table must lie inside
// their pictures and a tile's frames inside its own picture.
#include "display/imagemgr.h"

#include "data/services.h"
#include "display/image.h"
#include "display/tile.h"
#include "fuzz/display/fuzz_bytes.h"

#include <cstdlib>
#include <memory>

namespace {

const uint16_t kPicture = 10;   // the pictures are 10, 11, 12
const uint16_t kAtlas = 13;
const uint16_t kSubImage = 20;  // sub-image k of picture i is 20 + 3i + k

void checkInside(const ImageInfo* info)
{
    if (!info->image)
        return;
    for (unsigned i = 0; i < info->subImageCount; ++i) {
        const SubImage& s = info->subImages[i];
        if (s.x < 0 || s.y < 0 || s.width < 0 || s.height < 0 ||
            s.x + s.width > info->image->width() || s.y + s.height > info->image->height())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in = {data, size};
    ImageMgr::sym[IMG_TILES] = kPicture;
    ImageSet* set = new ImageSet;
    ImageMgr mgr(set);
    // The VGA palette without its file, for the abyss pictures.
    mgr.vgaPal = new RGBA[256];
    for (int i = 0; i < 256; ++i)
        mgr.vgaPal[i] = RGBA{uint8_t(i), uint8_t(i / 2), 7, 255};
    qel.imageMgr = &mgr;

    for (int p = 0; p < 3; ++p) {
        ImageInfo* info = new ImageInfo;
        info->name = uint16_t(kPicture + p);
        info->fileType = 1;
        const int w = 1 + in.u8() % 64, h = 1 + in.u8() % 64;
        info->width = in.u8() & 1 ? -1 : int16_t(w);
        info->height = info->width == -1 ? -1 : int16_t(h);
        info->tiles = in.u8() % 8;
        info->fixup = in.u8() % 8;
        const uint8_t seed = in.u8();
        info->subImageCount = in.u8() % 4;
        info->subImages = info->subImageCount ? new SubImage[info->subImageCount] : nullptr;
        for (unsigned k = 0; k < info->subImageCount; ++k) {
            SubImage& s = info->subImages[k];
            s.name = uint16_t(kSubImage + 3 * p + k);
            s.x = in.s16(), s.y = in.s16(), s.width = in.s16(), s.height = in.s16();
            s.cels = in.u8() % 3;
            info->subImageIndex[s.name] = k;
        }
        set->images[info->name] = info;
        Image* image = Image::create(w, h);
        for (int i = 0; i < w * h; ++i)
            image->pixels()[i] = RGBA{uint8_t(seed * i), uint8_t(i % 3 ? seed : 0), 0,
                                      uint8_t(i % 5 ? 255 : 0)};
        if (mgr.prepare(info, image))
            info->image = image;
        else
            delete image;
        checkInside(info);
    }

    ImageInfo* atlas = new ImageInfo;
    atlas->name = kAtlas;
    atlas->fileType = 9;
    atlas->width = in.u8();
    atlas->height = in.u8();
    set->images[kAtlas] = atlas;
    static const uint16_t kinds[6] = {0, 1, 2, kPicture, kPicture + 2, kAtlas};
    AtlasSubImage cmds[IMAGEMGR_ATLAS_COMMANDS];
    const int n = in.u8() % (IMAGEMGR_ATLAS_COMMANDS + 1);
    for (int i = 0; i < n; ++i)
        cmds[i] = AtlasSubImage{kinds[in.u8() % 6], in.s16(), in.s16(), in.s16(), in.s16()};
    atlas->image = mgr.composeAtlas(atlas, cmds, n);
    checkInside(atlas);
    if (atlas->subImageCount && !atlas->tileTexCoords)
        std::abort();

    if (in.u8() & 1) {
        static uint8_t sig[IMAGEMGR_SIGDATA_SIZE];
        for (uint8_t& b : sig)
            b = in.u8();
        ImageMgr::sigData = [] { return static_cast<const uint8_t*>(sig); };
        mgr.vgaFlag = in.u8() & 1;
        std::unique_ptr<Image> title(Image::create(320, 200));
        title->fill(Image::black);
        mgr.fixupIntro(title.get());
        ImageMgr::sigData = nullptr;
    }

    Tile tile;
    const uint8_t named = in.u8() % 13;
    tile.image = uint16_t(named < 4 ? kPicture + named : kSubImage + named - 4);
    tile.frames = in.s16();
    tile.loadImage();
    if (tile.ownImage && (tile.ownImage->width() != tile.frameWidth ||
                          tile.ownImage->height() != tile.frameHeight * tile.frames))
        std::abort();
    tile.deleteImage();
    qel.imageMgr = nullptr;
    return 0;
}

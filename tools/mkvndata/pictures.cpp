// mkvndata pictures: writes our pictures.
//
//   mkvndata pictures --font FACE vn DIR    the played game's picture files
//   mkvndata pictures module DIR            the module's PNG pictures
//   mkvndata pictures tiles                 the tiles of the tile strip
//
// The played game's pictures are 4-bit EGA pictures in the file types the
// module's image set gives them (2 raw, 3 run-length, 4 LZW, 5 VZ LZW),
// named in upper case as the played game's files are; the module's are
// RGBA PNG files named after their picture.  FACE is the TrueType face of
// the charset's letters.  The tile strip holds the tiles of our tile set in
// id order; "tiles" lists them, one "NAME FRAMES" a line, for the module's
// image set to match.

#include "tools/mkvndata/mkvndata.h"
#include "tools/mkvndata/pictures.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct VnPicture {
    const char* image;  // the image-set name
    const char* file;   // the file, as it lies in the played game's folder
    int type;           // its file type
};

const VnPicture vnPictures[] = {
    {"charset", "CHARSET.EGA", 2}, {"tiles", "TILES.EGA", 3}, {"title", "TITLE.EGA", 4},
    {"options_top", "OPTTOP.EGA", 3}, {"options_btm", "OPTBTM.EGA", 3},
    {"borders", "BORDERS.EGA", 2}, {"tree", "TREE.EGA", 5}, {"portal", "PORTAL.EGA", 4},
    {"outside", "OUTSIDE.EGA", 4}, {"inside", "INSIDE.EGA", 4}, {"wagon", "WAGON.EGA", 4},
    {"gypsy", "GYPSY.EGA", 4}, {"abacus", "ABACUS.EGA", 4}, {"items", "ITEMS.EGA", 2},
    {"honestycard", "CARD0.EGA", 3}, {"compassioncard", "CARD1.EGA", 3},
    {"valorcard", "CARD2.EGA", 3}, {"justicecard", "CARD3.EGA", 3},
    {"sacrificecard", "CARD4.EGA", 3}, {"honorcard", "CARD5.EGA", 3},
    {"spiritualitycard", "CARD6.EGA", 3}, {"humilitycard", "CARD7.EGA", 3},
    {"key", "KEY.EGA", 4}, {"honesty", "VIRTUE0.EGA", 4}, {"compassn", "VIRTUE1.EGA", 4},
    {"valor", "VIRTUE2.EGA", 4}, {"justice", "VIRTUE3.EGA", 4}, {"sacrific", "VIRTUE4.EGA", 4},
    {"honor", "VIRTUE5.EGA", 4}, {"spirit", "VIRTUE6.EGA", 4}, {"humility", "VIRTUE7.EGA", 4},
    {"truth", "PRINC1.EGA", 4}, {"love", "PRINC2.EGA", 4}, {"courage", "PRINC4.EGA", 4},
    {"stoncrcl", "STONES.EGA", 4}, {"cuovvtfb", "FINALE.EGA", 4},
    {"rune1", "RUNE1.EGA", 3}, {"rune2", "RUNE2.EGA", 3}, {"rune3", "RUNE3.EGA", 3},
    {"rune4", "RUNE4.EGA", 3}, {"rune5", "RUNE5.EGA", 3}, {"rune6", "RUNE6.EGA", 3},
    {"rune7", "RUNE7.EGA", 3}, {"rune8", "RUNE8.EGA", 3},
};

Canvas vnCanvas(const std::string& image)
{
    if (image == "charset")
        return pictures_charset();
    if (image == "tiles")
        return pictures_tiles();
    return pictures_scene(image);
}

int usage()
{
    std::fputs("usage: mkvndata pictures --font FACE vn DIR\n"
               "       mkvndata pictures module DIR\n"
               "       mkvndata pictures tiles\n"
               "Writes our pictures: the played game's picture files (FACE gives the\n"
               "charset's letters), or the module's PNG pictures; or lists the tiles of\n"
               "the tile strip in order with their frame counts.\n", stderr);
    return 1;
}

} // namespace

int mkvndata_pictures(int argc, char** argv)
{
    const char* face = nullptr;
    if (argc >= 2 && !std::strcmp(argv[0], "--font")) {
        face = argv[1];
        argc -= 2;
        argv += 2;
    }
    if (argc == 1 && !std::strcmp(argv[0], "tiles")) {
        for (const auto& tile : pictures_tileFrames())
            std::printf("%s %d\n", tile.first.c_str(), tile.second);
        return 0;
    }
    if (argc != 2)
        return usage();
    const std::string kind = argv[0], dir = argv[1];
    if (kind == "module") {
        bool ok = pictures_writePng(dir + "/beasties.png", pictures_beasties(), BLACK);
        ok = pictures_writePng(dir + "/gemtiles.png", pictures_gemtiles()) && ok;
        return ok ? 0 : 1;
    }
    if (kind != "vn" || !face)
        return usage();
    if (!pictures_loadFont(face))
        return 1;
    for (const VnPicture& p : vnPictures) {
        const Canvas c = vnCanvas(p.image);
        if (c.w == 0) {
            std::fprintf(stderr, "mkvndata: no picture %s\n", p.image);
            return 1;
        }
        if (!pictures_writeFile(dir + "/" + p.file, pictures_encode(c, p.type)))
            return 1;
    }
    return 0;
}

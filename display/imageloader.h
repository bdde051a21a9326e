// Picture decoders: a picture file into an Image.
//
// PNG pictures (the module's and the renderer package's) go through libpng
// and take their size, depth and palette from the file.  The played game's
// own pictures carry no header: their size and bit depth come from the
// module's image set, and their colours from a palette of the depth.
//
//   file type  format                                  decoder
//   1          PNG                                     loadImage_png
//   2          raw packed pixels                       loadImage_vn
//   3          run-length packed pixels                loadImage_vn
//   4          the played game's 12-bit LZW            loadImage_vn
//   5          32-bit LE decoded size, then VZ LZW     loadImage_vn
//   6, 7, 8    FM Towns picture (510-byte header)      loadImage_fmTowns
//
//   depth  pixel layout                     colours
//   1      8 a byte, high bit first         0 transparent black, 1 opaque white
//   4      2 a byte, high nibble first      the module's 16-colour EGA palette
//   8      1 a byte                         the VGA palette
//   -8     1 a byte                         grey: index i is (i, i, i, 255)
//   24     red, green, blue                 direct, opaque
//   32     red, green, blue, alpha          direct
//   16     (FM Towns only) LE word: bit 15 transparent, red bits 5-9,
//          green 10-14, blue 0-4, each shifted left by 3
//
// Rows follow each other without padding, so a picture of depth 1 must be a
// multiple of 8 pixels wide and one of depth 4 a multiple of 2.
//
// The file is read from its current position (the start of the picture
// data: a played-game file, or a chunk inside a package) to its end; the
// caller closes it.  A picture that cannot be decoded gives null: silently
// where the data is simply not this picture (not a PNG, a libpng error,
// expanded data of the wrong size), with a warning where the picture or its
// description is unusable (a short raw file, a size, depth or palette the
// decoders cannot serve).  An image-set entry without its size or depth
// (-1) is a fatal error.  Main thread only.
#ifndef DISPLAY_IMAGELOADER_H
#define DISPLAY_IMAGELOADER_H

#include "display/image.h"

#include <cstddef>
#include <cstdint>

class VNFILE;
struct png_struct_def;

// The largest picture the decoders make: 16 Mi pixels (64 MiB), far beyond
// any picture of the game or a module's texture atlas, and small enough
// that a file declaring a huge size cannot exhaust memory.
constexpr long LOADIMAGE_MAX_PIXELS = 1L << 24;

// The palettes that the played game's pictures use, supplied by the image
// manager.  A picture whose palette is null is refused.
struct ImagePalettes {
    const RGBA* ega;   // 16 entries, the module's EGA palette (depth 4)
    const RGBA* vga;   // 256 entries, the VGA palette (depth 8)
};

// Dispatches by file type; width, height and depth are the image set's
// (-1 when not given; PNG ignores them).  Null for a file type outside 1..8.
Image* loadImage(VNFILE* file, int type, int width, int height, int depth,
                 const ImagePalettes* palettes);

// Null when the stream is not a PNG, libpng reports an error, the colour
// type is grey with alpha, or the samples are of a form not converted
// (2-bit, 16-bit; with a warning), or a pixel names a colour past the
// palette (with a warning).  Grey samples are used as grey-palette
// indexes, unscaled.
Image* loadImage_png(VNFILE* file);

// File types 2 to 5.
Image* loadImage_vn(VNFILE* file, int type, int width, int height, int depth,
                    const ImagePalettes* palettes);

// FM Towns pictures of depth 4 (through egaPalette) or 16.
Image* loadImage_fmTowns(VNFILE* file, int width, int height, int depth,
                         const RGBA* egaPalette);

// The libpng read callback: length bytes from the VNFILE that is the
// stream's I/O pointer; a short read is the libpng error "Read Error".
void png_read_qel(png_struct_def* png, uint8_t* buffer, size_t length);

// Fills the first width x height pixels of image from packed pixels of the
// depth (1, 4, 8, 24 or 32; -8 pictures pass 8 with the grey palette) at
// the image's own row stride.  bytes holds width x height x depth / 8
// bytes; palette (paletteCount entries) serves depths 1, 4 and 8.  False,
// with the image partly written, when the depth is not one of these, the
// width does not fill whole bytes, the image is smaller than width x
// height, the palette is missing, or a pixel names an entry past it.
bool setFromRawData(Image* image, int width, int height, int depth, const uint8_t* bytes,
                    const RGBA* palette, int paletteCount);

#endif

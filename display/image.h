// Pictures and the software drawing layer.
//
// Everything the game draws, apart from the renderer's GUI overlays, is
// composed on the CPU into one 320x200 picture, the screen image, which the
// renderer uploads and scales each frame.  This file holds the pixel
// (RGBA), the plain pixel buffer (Image32) with its image32_ functions, and
// the picture object Image with its drawing operations: fills, copies with
// or without blending, letters with recolouring, upside-down copies,
// inverted highlights, colour keying with a soft shadow, and PPM and PNG
// writers for debugging and tests.  Main thread only.
//
// Clipping: copies (blit, blitRect, drawSubRect, drawLetter, the
// upside-down copy) clip against both pictures at every edge; fills and the
// highlight clip at every edge too.  Single-pixel access ignores positions
// outside the picture (a write does nothing, a read gives 0).
#ifndef DISPLAY_IMAGE_H
#define DISPLAY_IMAGE_H

#include <cstddef>
#include <cstdint>

// One pixel, in memory order red, green, blue, alpha.  Taken as a 32-bit
// word it has red in the low byte (opaque black is 0xff000000).
struct RGBA {
    uint8_t r, g, b, a;
};

inline bool operator==(const RGBA& x, const RGBA& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(const RGBA& x, const RGBA& y) { return !(x == y); }

// A plain pixel buffer: width x height pixels, row after row from the top,
// allocated with malloc.  A buffer without pixels is 0 x 0.
struct Image32 {
    RGBA* pixels;
    uint16_t width;
    uint16_t height;
};

//----------------------------------------------------------------------------
// Image32

void image32_init(Image32* img);

// Allocates width x height pixels (not cleared) and sets the size; the
// number of bytes allocated.  On failure, or for an empty size, the buffer
// is 0 x 0 and the result 0.  Pixels held before are not freed.
size_t image32_allocPixels(Image32* img, uint16_t width, uint16_t height);

// Frees the pixels and clears the pointer; the size is kept.
void image32_freePixels(Image32* img);

// A copy of src's pixels in dst, with src's size; the byte count, 0 (and
// dst 0 x 0) when the allocation fails.
size_t image32_duplicatePixels(Image32* dst, const Image32* src);

void image32_fill(Image32* img, const RGBA* color);
void image32_fillRect(Image32* img, int x, int y, int w, int h, const RGBA* color);

// Copies all of src with its top-left corner at (x, y) of dst; with blend
// non-zero each pixel is blended (image32_blendPixel) instead of copied.
void image32_blit(Image32* dst, int x, int y, const Image32* src, int blend);

// Copies the rectangle (srcX, srcY, srcW, srcH) of src to (x, y) of dst.
// The rectangle is first cut at src's left and top edges (moving the
// destination by the same amount), then at dst's four edges, then at src's
// right and bottom edges.
void image32_blitRect(Image32* dst, int x, int y, const Image32* src,
                      int srcX, int srcY, int srcW, int srcH, int blend);

// The blend of one source pixel over one destination pixel: each of red,
// green and blue moves toward the source by s.a / 255 of the difference,
// the difference signed and the quotient truncated toward zero (the
// compiler turns the constant division into a multiplication, and a row of
// pixels vectorises); the source alpha replaces the destination's.
inline uint8_t image32_blendChannel(int d, int s, int a)
{
    return uint8_t(d + (s - d) * a / 255);
}

inline RGBA image32_blendPixel(RGBA d, RGBA s)
{
    return RGBA{image32_blendChannel(d.r, s.r, s.a), image32_blendChannel(d.g, s.g, s.a),
                image32_blendChannel(d.b, s.b, s.a), s.a};
}

// Writes a binary PPM ("P6 w h 255"); pixels that are not opaque are laid
// over magenta.  A file that does not open is reported on standard error.
void image32_savePPM(const Image32* img, const char* path);

// Writes an 8-bit RGBA PNG holding the pixels exactly, alpha included;
// false (with a line on standard error) when the file cannot be written.
bool image32_savePNG(const Image32* img, const char* path);

//----------------------------------------------------------------------------
// Image

class Image {
public:
    // The blend flag of draw and drawSubRect, and of every other copy whose
    // caller passes it on; 0 or 1, set through enableBlend.
    static int blending;
    // Opaque black: the background of letter sheets and the usual colour
    // key of transparency fix-ups.
    static const RGBA black;
    // The screen image that draw, drawSubRect and drawLetter copy into and
    // drawSubRectInvertedOn copies into without a target; set by the screen
    // layer when it makes the screen image.  Drawing into a null screen does
    // nothing.
    static Image* screen;

    // A new w x h picture, not cleared; the sizes are cut to 16 bits.  When
    // the pixels cannot be allocated the picture is 0 x 0.
    static Image* create(int w, int h);
    // A new picture with a copy of the pixels (0 x 0 on failure).
    static Image* duplicate(const Image* image);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Sets blending to 1 when on is non-zero, else 0; the previous value.
    static int enableBlend(int on);
    // The 32-bit pixel value r | g << 8 | b << 16 | a << 24.
    static unsigned setColor(int r, int g, int b, int a);

    int width() const { return img.width; }
    int height() const { return img.height; }
    RGBA* pixels() { return img.pixels; }
    const RGBA* pixels() const { return img.pixels; }

    void putPixel(int x, int y, int r, int g, int b, int a);
    void putPixelIndex(int x, int y, unsigned value);
    void getPixel(int x, int y, unsigned& r, unsigned& g, unsigned& b, unsigned& a) const;
    void getPixel(int x, int y, RGBA& color) const;
    void getPixelIndex(int x, int y, unsigned& value) const;

    void fill(const RGBA& color);
    // A plain write of the colour, no blending.
    void fillRect(int x, int y, int w, int h, int r, int g, int b, int a);

    // This picture, or a rectangle of it, onto the screen image at (x, y),
    // blended when `blending` is set.
    void draw(int x, int y) const;
    void drawSubRect(int x, int y, int srcX, int srcY, int srcW, int srcH) const;

    // A rectangle of this letter sheet onto the screen image, unblended:
    // opaque black becomes *bg; with fg, a pixel whose red is 128 or more
    // becomes one of the three shades fg[0..2] (brightest first) by its red;
    // other pixels are copied.  bg must not be null.
    void drawLetter(int x, int y, int srcX, int srcY, int srcW, int srcH,
                    const RGBA* fg, const RGBA* bg) const;

    // A rectangle of this picture upside down onto target (the screen image
    // when null), unblended.
    void drawSubRectInvertedOn(Image* target, int x, int y,
                               int srcX, int srcY, int srcW, int srcH) const;

    // Inverts red, green and blue of the rectangle, keeping alpha; twice
    // restores it.
    void drawHighlight(int x, int y, int w, int h);

    // Reads the picture as numFrames frames stacked vertically and touches
    // only frame `frame`: pixels of the key's red, green and blue become
    // transparent; with haloSize non-zero every other pixel raises the alpha
    // of the pixels around it that are not opaque, by haloOpacity divided by
    // (2 haloSize + 1 - distance), distance the city-block distance, within
    // haloSize columns and rows inside the frame.
    void performTransparencyHack(const RGBA& key, unsigned numFrames, unsigned frame,
                                 unsigned haloSize, unsigned haloOpacity);
    void makeColorTransparent(const RGBA& key, unsigned haloSize, unsigned haloOpacity);

    Image32 img;

private:
    Image();
};

#endif

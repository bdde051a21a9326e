// Pictures and the software drawing layer: see image.h.
//
// The copy and fill loops run for every tile, letter and picture drawn into
// the screen image on every redraw, so they work a row at a time over
// contiguous pixels: an unblended copy is one memmove a row (memmove since
// a picture may copy inside itself), a blend is a plain loop the compiler
// can vectorise.
#include "display/image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int Image::blending = 0;
const RGBA Image::black = {0, 0, 0, 255};
Image* Image::screen = nullptr;

namespace {

inline RGBA* row(Image32* img, int y) { return img->pixels + size_t(y) * img->width; }
inline const RGBA* row(const Image32* img, int y)
{
    return img->pixels + size_t(y) * img->width;
}

// A rectangle cut to [0, width) x [0, height); false when nothing is left.
// Works in 64 bits so that any int arguments are safe.
bool clipRect(int width, int height, int& x, int& y, int& w, int& h)
{
    long long x0 = std::max(0LL, 0LL + x), y0 = std::max(0LL, 0LL + y);
    long long x1 = std::min(0LL + width, 0LL + x + w), y1 = std::min(0LL + height, 0LL + y + h);
    if (x1 <= x0 || y1 <= y0)
        return false;
    x = int(x0), y = int(y0), w = int(x1 - x0), h = int(y1 - y0);
    return true;
}

// The copy rectangle of blitRect after clipping against both pictures;
// false when nothing is drawn.  Works in 64 bits so that any int arguments
// are safe.
struct CopyRect {
    int x, y, srcX, srcY, w, h;
};

bool clipCopy(const Image32* dst, const Image32* src, int x, int y, int srcX, int srcY,
              int srcW, int srcH, CopyRect* out)
{
    if (!dst->pixels || !src->pixels)
        return false;
    long long dx = x, dy = y, sx = srcX, sy = srcY, w = srcW, h = srcH;
    // A negative start on one side moves the other side's start forward by
    // as much and shortens the rectangle.
    auto cut = [](long long& start, long long& other, long long& length) {
        if (start < 0) {
            other -= start;
            length += start;
            start = 0;
        }
    };
    // The source's left and top edges first, then the destination's.
    cut(sx, dx, w);
    cut(sy, dy, h);
    cut(dx, sx, w);
    cut(dy, sy, h);
    // The destination's right and bottom edges, then the source's.
    w = std::min(w, dst->width - dx);
    h = std::min(h, dst->height - dy);
    w = std::min(w, src->width - sx);
    h = std::min(h, src->height - sy);
    if (w <= 0 || h <= 0)
        return false;
    *out = {int(dx), int(dy), int(sx), int(sy), int(w), int(h)};
    return true;
}

void blendRow(RGBA* d, const RGBA* s, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = image32_blendPixel(d[i], s[i]);
}

void copyRect(Image32* dst, const Image32* src, const CopyRect& r, int blend)
{
    for (int j = 0; j < r.h; ++j) {
        RGBA* d = row(dst, r.y + j) + r.x;
        const RGBA* s = row(src, r.srcY + j) + r.srcX;
        if (blend)
            blendRow(d, s, r.w);
        else
            std::memmove(d, s, size_t(r.w) * sizeof(RGBA));
    }
}

inline uint32_t word(const RGBA& c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

inline RGBA fromWord(uint32_t v)
{
    return RGBA{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

} // namespace

//----------------------------------------------------------------------------
// Image32

void image32_init(Image32* img)
{
    img->pixels = nullptr;
    img->width = 0;
    img->height = 0;
}

size_t image32_allocPixels(Image32* img, uint16_t width, uint16_t height)
{
    size_t bytes = size_t(width) * height * sizeof(RGBA);
    img->pixels = bytes ? static_cast<RGBA*>(std::malloc(bytes)) : nullptr;
    if (!img->pixels) {
        img->width = img->height = 0;
        return 0;
    }
    img->width = width;
    img->height = height;
    return bytes;
}

void image32_freePixels(Image32* img)
{
    std::free(img->pixels);
    img->pixels = nullptr;
}

size_t image32_duplicatePixels(Image32* dst, const Image32* src)
{
    size_t bytes = image32_allocPixels(dst, src->width, src->height);
    if (bytes)
        std::memcpy(dst->pixels, src->pixels, bytes);
    return bytes;
}

void image32_fill(Image32* img, const RGBA* color)
{
    if (img->pixels)
        std::fill_n(img->pixels, size_t(img->width) * img->height, *color);
}

void image32_fillRect(Image32* img, int x, int y, int w, int h, const RGBA* color)
{
    if (!img->pixels || !clipRect(img->width, img->height, x, y, w, h))
        return;
    for (int j = 0; j < h; ++j)
        std::fill_n(row(img, y + j) + x, w, *color);
}

void image32_blit(Image32* dst, int x, int y, const Image32* src, int blend)
{
    image32_blitRect(dst, x, y, src, 0, 0, src->width, src->height, blend);
}

void image32_blitRect(Image32* dst, int x, int y, const Image32* src,
                      int srcX, int srcY, int srcW, int srcH, int blend)
{
    CopyRect r;
    if (clipCopy(dst, src, x, y, srcX, srcY, srcW, srcH, &r))
        copyRect(dst, src, r, blend);
}

void image32_savePPM(const Image32* img, const char* path)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "image32_save cannot open file %s\n", path);
        return;
    }
    std::fprintf(f, "P6 %d %d 255\n", img->width, img->height);
    std::vector<uint8_t> line(size_t(img->width) * 3);
    for (int y = 0; y < img->height; ++y) {
        const RGBA* p = row(img, y);
        for (int x = 0; x < img->width; ++x) {
            RGBA c = p[x];
            uint8_t* o = &line[size_t(x) * 3];
            if (c.a == 255) {
                o[0] = c.r, o[1] = c.g, o[2] = c.b;
            } else {
                // Over magenta (255, 0, 255), so that transparency shows.
                o[0] = uint8_t(255 + (int(c.r) - 255) * c.a / 255);
                o[1] = uint8_t(int(c.g) * c.a / 255);
                o[2] = uint8_t(255 + (int(c.b) - 255) * c.a / 255);
            }
        }
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
}

bool image32_savePNG(const Image32* img, const char* path)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "image32_savePNG cannot open file %s\n", path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before the jump point: nothing with a destructor may live
    // across setjmp.
    png_bytep* rows = static_cast<png_bytep*>(std::calloc(img->height ? img->height : 1,
                                                          sizeof(png_bytep)));
    volatile bool ok = false;   // set after setjmp, read after a jump
    if (info && rows && !setjmp(png_jmpbuf(png))) {
        for (int y = 0; y < img->height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(const_cast<RGBA*>(row(img, y)));
        png_init_io(png, f);
        png_set_IHDR(png, info, img->width, img->height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::free(rows);
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok)
        std::fprintf(stderr, "image32_savePNG cannot write %s\n", path);
    return ok;
}

//----------------------------------------------------------------------------
// Image

Image::Image() { image32_init(&img); }

Image::~Image() { image32_freePixels(&img); }

Image* Image::create(int w, int h)
{
    Image* image = new Image;
    image32_allocPixels(&image->img, uint16_t(w), uint16_t(h));
    return image;
}

Image* Image::duplicate(const Image* image)
{
    Image* copy = new Image;
    image32_duplicatePixels(&copy->img, &image->img);
    return copy;
}

int Image::enableBlend(int on)
{
    int previous = blending;
    blending = on ? 1 : 0;
    return previous;
}

unsigned Image::setColor(int r, int g, int b, int a)
{
    return unsigned(r & 0xff) | unsigned(g & 0xff) << 8 | unsigned(b & 0xff) << 16 |
           unsigned(a & 0xff) << 24;
}

// Single-pixel access checks the position: the callers' positions come from
// module data (tile animations) as well as from the program.
static bool inside(const Image32& img, int x, int y)
{
    return x >= 0 && y >= 0 && x < img.width && y < img.height;
}

void Image::putPixel(int x, int y, int r, int g, int b, int a)
{
    if (inside(img, x, y))
        row(&img, y)[x] = RGBA{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

void Image::putPixelIndex(int x, int y, unsigned value)
{
    if (inside(img, x, y))
        row(&img, y)[x] = fromWord(value);
}

void Image::getPixel(int x, int y, unsigned& r, unsigned& g, unsigned& b, unsigned& a) const
{
    RGBA c;
    getPixel(x, y, c);
    r = c.r, g = c.g, b = c.b, a = c.a;
}

void Image::getPixel(int x, int y, RGBA& color) const
{
    color = inside(img, x, y) ? row(&img, y)[x] : RGBA{0, 0, 0, 0};
}

void Image::getPixelIndex(int x, int y, unsigned& value) const
{
    RGBA c;
    getPixel(x, y, c);
    value = word(c);
}

void Image::fill(const RGBA& color) { image32_fill(&img, &color); }

void Image::fillRect(int x, int y, int w, int h, int r, int g, int b, int a)
{
    RGBA c = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
    image32_fillRect(&img, x, y, w, h, &c);
}

void Image::draw(int x, int y) const
{
    if (screen)
        image32_blit(&screen->img, x, y, &img, blending);
}

void Image::drawSubRect(int x, int y, int srcX, int srcY, int srcW, int srcH) const
{
    if (screen)
        image32_blitRect(&screen->img, x, y, &img, srcX, srcY, srcW, srcH, blending);
}

void Image::drawLetter(int x, int y, int srcX, int srcY, int srcW, int srcH,
                       const RGBA* fg, const RGBA* bg) const
{
    CopyRect r;
    if (!screen || !clipCopy(&screen->img, &img, x, y, srcX, srcY, srcW, srcH, &r))
        return;
    const uint32_t key = word(black);
    for (int j = 0; j < r.h; ++j) {
        RGBA* d = row(&screen->img, r.y + j) + r.x;
        const RGBA* s = row(&img, r.srcY + j) + r.srcX;
        for (int i = 0; i < r.w; ++i) {
            RGBA p = s[i];
            if (word(p) == key)
                d[i] = *bg;
            else if (fg && p.r >= 128)
                // Red 128..169 takes fg[2], 170..212 fg[1], 213..255 fg[0].
                d[i] = fg[2 - unsigned(p.r - 127) / 43];
            else
                d[i] = p;
        }
    }
}

void Image::drawSubRectInvertedOn(Image* target, int x, int y, int srcX, int srcY, int srcW,
                                  int srcH) const
{
    if (!target)
        target = screen;
    CopyRect r;
    if (!target || !clipCopy(&target->img, &img, x, y, srcX, srcY, srcW, srcH, &r))
        return;
    for (int j = 0; j < r.h; ++j)
        std::memmove(row(&target->img, r.y + j) + r.x, row(&img, r.srcY + r.h - 1 - j) + r.srcX,
                     size_t(r.w) * sizeof(RGBA));
}

void Image::drawHighlight(int x, int y, int w, int h)
{
    if (!img.pixels || !clipRect(img.width, img.height, x, y, w, h))
        return;
    for (int j = 0; j < h; ++j) {
        RGBA* p = row(&img, y + j) + x;
        for (int i = 0; i < w; ++i) {
            p[i].r = uint8_t(~p[i].r);
            p[i].g = uint8_t(~p[i].g);
            p[i].b = uint8_t(~p[i].b);
        }
    }
}

void Image::performTransparencyHack(const RGBA& key, unsigned numFrames, unsigned frame,
                                    unsigned haloSize, unsigned haloOpacity)
{
    if (!img.pixels)
        return;
    const long long width = img.width, height = img.height;
    const long long frameHeight = height / std::max(numFrames, 1u);
    const long long top = frame * frameHeight;
    const long long bottom = std::min(top + frameHeight, height);
    if (top >= bottom)
        return;

    // Key the colour, noting the other pixels for the shadow.
    std::vector<std::pair<int, int>> shapes;
    for (long long y = top; y < bottom; ++y) {
        RGBA* p = row(&img, int(y));
        for (int x = 0; x < width; ++x) {
            if (p[x].r == key.r && p[x].g == key.g && p[x].b == key.b)
                p[x].a = 0;
            else if (haloSize)
                shapes.emplace_back(x, int(y));
        }
    }

    // Each noted pixel adds opacity / (2s + 1 - distance) to every pixel
    // within s columns and rows that is not yet opaque.  The additions
    // saturate at 255, so their order does not matter.
    const long long s = haloSize;
    for (const auto& [x, y] : shapes) {
        long long j0 = std::max(0LL, x - s), j1 = std::min(width, x + s + 1);
        long long k0 = std::max(top, y - s), k1 = std::min(bottom, y + s + 1);
        for (long long k = k0; k < k1; ++k) {
            RGBA* p = row(&img, int(k));
            for (long long j = j0; j < j1; ++j) {
                if (p[j].a == 255)
                    continue;
                long long divisor = 2 * s + 1 - std::llabs(x - j) - std::llabs(y - k);
                long long a = p[j].a + haloOpacity / divisor;
                p[j].a = uint8_t(std::min(a, 255LL));
            }
        }
    }
}

void Image::makeColorTransparent(const RGBA& key, unsigned haloSize, unsigned haloOpacity)
{
    performTransparencyHack(key, 1, 0, haloSize, haloOpacity);
}

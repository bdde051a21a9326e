// The canvas of mkvndata's pictures and their writers: see pictures.h.
#include "tools/mkvndata/pictures.h"

#include "tools/mkvndata/encoders.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Draws shapes into a Canvas of one palette index per pixel, stored row by row, and writes it out
// as game data or PNG. Every shape ends in set or rect, which drop pixels off the canvas, so
// callers may draw across its edges. Text takes its letters from pictures_glyph, so
// pictures_loadFont has to run first or the cells stay blank. Game pictures go from pictures_pack4
// through pictures_encode to pictures_writeFile, while pictures_writePng looks each index up in
// this palette.
const uint8_t pictures_ega[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// The start colour is stored unmasked, so it must already be 0 to 15.
Canvas::Canvas(int width, int height, int color)
    : w(width), h(height), px(size_t(width) * height, uint8_t(color))
{
}

void Canvas::set(int x, int y, int c)
{
    if (x >= 0 && y >= 0 && x < w && y < h)
        px[size_t(y) * w + x] = uint8_t(c & 15);
}

int Canvas::get(int x, int y) const
{
    return x >= 0 && y >= 0 && x < w && y < h ? int(px[size_t(y) * w + x]) : int(BLACK);
}

void Canvas::fill(int c)
{
    std::fill(px.begin(), px.end(), uint8_t(c & 15));
}

void Canvas::rect(int x, int y, int rw, int rh, int c)
{
    // Clipping the loop bounds keeps the unchecked writes inside px: x = -3 with rw = 5 fills
    // columns 0 and 1.
    for (int j = std::max(y, 0); j < std::min(y + rh, h); ++j)
        for (int i = std::max(x, 0); i < std::min(x + rw, w); ++i)
            px[size_t(j) * w + i] = uint8_t(c & 15);
}

void Canvas::frame(int x, int y, int rw, int rh, int c)
{
    rect(x, y, rw, 1, c);
    rect(x, y + rh - 1, rw, 1, c);
    rect(x, y, 1, rh, c);
    rect(x + rw - 1, y, 1, rh, c);
}

void Canvas::line(int x0, int y0, int x1, int y1, int c)
{
    // Bresenham's line, with dy kept negative so one error term serves both axes. From (0, 0) to
    // (3, 1), err starts at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x0, y0, c);
        if (x0 == x1 && y0 == y1)
            return;
        // Taken before either step, so both tests see the same error and a diagonal move can pass
        // both.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::disc(int cx, int cy, int r, int c)
{
    ellipse(cx, cy, r, r, c);
}

void Canvas::ring(int cx, int cy, int r, int c)
{
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
            const int d = i * i + j * j;
            // The limits approximate the squares of r + 1/2 and r - 1/2, giving an outline about
            // one pixel thick; r = 3 takes d from 6 to 12.
            if (d <= r * r + r && d >= (r - 1) * (r - 1) + (r - 1))
                set(cx + i, cy + j, c);
        }
}

void Canvas::ellipse(int cx, int cy, int rx, int ry, int c)
{
    if (rx <= 0 || ry <= 0) {
        set(cx, cy, c);
        return;
    }
    for (int j = -ry; j <= ry; ++j)
        for (int i = -rx; i <= rx; ++i)
            // Inside (i / rx)^2 + (j / ry)^2 <= 1, with half a pixel to spare.
            if (4 * (i * i * ry * ry + j * j * rx * rx) <= 4 * rx * rx * ry * ry + rx * ry * 2)
                set(cx + i, cy + j, c);
}

void Canvas::triangle(int x0, int y0, int x1, int y1, int x2, int y2, int c)
{
    auto edge = [](int ax, int ay, int bx, int by, int px_, int py_) {
        return (bx - ax) * (py_ - ay) - (by - ay) * (px_ - ax);
    };
    const int area = edge(x0, y0, x1, y1, x2, y2);
    // The corners lie on one line, where the sign test below has no inside; two strokes through
    // all three cover the whole extent.
    if (area == 0) {
        line(x0, y0, x1, y1, c);
        line(x1, y1, x2, y2, c);
        return;
    }
    for (int y = std::min({y0, y1, y2}); y <= std::max({y0, y1, y2}); ++y)
        for (int x = std::min({x0, x1, x2}); x <= std::max({x0, x1, x2}); ++x) {
            // A pixel is inside when all three values share the sign of area, so the corners may
            // come in either turning order. Zero counts as inside, which draws the edges too.
            const int a = edge(x1, y1, x2, y2, x, y), b = edge(x2, y2, x0, y0, x, y),
                      d = edge(x0, y0, x1, y1, x, y);
            if ((area > 0 && a >= 0 && b >= 0 && d >= 0) ||
                (area < 0 && a <= 0 && b <= 0 && d <= 0))
                set(x, y, c);
        }
}

void Canvas::dither(int x, int y, int rw, int rh, int a, int b)
{
    // Parity comes from canvas coordinates, not from the rectangle's corner, so areas dithered
    // separately, such as the one-row strips of a sky, still mesh.
    for (int j = y; j < y + rh; ++j)
        for (int i = x; i < x + rw; ++i)
            set(i, j, (i + j) % 2 ? b : a);
}

void Canvas::speckle(int x, int y, int rw, int rh, int c, int every, unsigned seed)
{
    for (int j = y; j < y + rh; ++j)
        for (int i = x; i < x + rw; ++i) {
            // The hash uses only position and seed, in wrapping unsigned arithmetic, so redrawing
            // repeats the same dots. The divisor every must not be 0.
            unsigned v = unsigned(i) * 73856093u ^ unsigned(j) * 19349663u ^ seed * 83492791u;
            v ^= v >> 13;
            v *= 0x5bd1e995u;
            v ^= v >> 15;
            if (v % unsigned(every) == 0)
                set(i, j, c);
        }
}

void Canvas::text(int x, int y, const std::string& s, int c, int scale)
{
    for (unsigned char ch : s) {
        const uint8_t* g = pictures_glyph(ch);
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
                if (g[j] & (0x80 >> i))
                    rect(x + i * scale, y + j * scale, scale, scale, c);
        x += 8 * scale;
    }
}

void Canvas::textCentred(int x, int y, const std::string& s, int c, int scale)
{
    // Half of an 8-pixel cell is 4 pixels per character: "INN" centred on 45 starts at 33.
    text(x - int(s.size()) * 4 * scale, y, s, c, scale);
}

void Canvas::blit(const Canvas& src, int x, int y, int transparent)
{
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i) {
            const int c = src.px[size_t(j) * src.w + i];
            // The default of -1 matches no index, so black is copied too.
            if (c != transparent)
                set(x + i, y + j, c);
        }
}

int pictures_textWidth(const std::string& s)
{
    return int(s.size()) * 8;
}

//----------------------------------------------------------------------------
// Writing

Bytes pictures_pack4(const Canvas& c)
{
    Bytes out;
    out.reserve(c.px.size() / 2 + 1);
    // Pairs run on across row ends, so only an even width starts each row on a new byte. Colours 9
    // and 14 become 0x9E; an odd last pixel gets a zero low nibble.
    for (size_t i = 0; i < c.px.size(); i += 2)
        out.push_back(uint8_t(c.px[i] << 4 | (i + 1 < c.px.size() ? c.px[i + 1] : 0)));
    return out;
}

Bytes pictures_encode(const Canvas& c, int type)
{
    const Bytes raw = pictures_pack4(c);
    switch (type) {
    case 3: return encodeRle(raw);
    case 4: return encodeLzw(raw);
    case 5: return encodeVzLzwFile(raw);
    default: return raw;
    }
}

bool pictures_writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "mkvndata: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so the file is closed even after a short write, and its
    // result catches errors in flushing buffered data.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "mkvndata: cannot write %s\n", path.c_str());
    return ok;
}

bool pictures_writePng(const std::string& path, const Canvas& c, int transparent)
{
    Bytes rgba;
    rgba.reserve(c.px.size() * 4);
    for (uint8_t p : c.px)
        rgba.insert(rgba.end(), {pictures_ega[p][0], pictures_ega[p][1], pictures_ega[p][2],
                                 uint8_t(p == transparent ? 0 : 255)});
    // libpng's simplified interface needs the structure zeroed before the version is set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(c.w);
    image.height = png_uint_32(c.h);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "mkvndata: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

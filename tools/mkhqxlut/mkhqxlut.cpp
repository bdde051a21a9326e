// mkhqxlut N OUT.png: writes the look-up table of the HQX filter at scale
// N (2, 3 or 4) that hq2x.glsl reads on texture unit 4.
//
// The filter looks at a source pixel C and its eight neighbours.  Bit k of
// the pattern is set when neighbour k differs from C (YUV thresholds in
// the shader), the neighbours taken in reading order: up-left, up,
// up-right, left, right, down-left, down, down-right.  Each of the N x N
// output pixels of C lies in one quadrant of C, which names three
// neighbours: H beside it horizontally, V vertically and D diagonally
// between them.  Bit 8 of the column is the shader's one run-time test:
// H and V are similar to each other.
//
// Texel (column, row) = (pattern + 256 x bit 8, sy x N + sx) holds the
// blend weights of C, H, V and D in red, green, blue and alpha, out of 255
// and summing to 255.  The rules, for an output pixel at distance r from
// C's centre (|x| + |y| in source pixels):
// - H and V both differ from C and are alike: an edge runs across the
//   corner; the pixel takes H and V in proportion to how far it lies
//   toward the corner.  Where D is like C, a thin diagonal line meets the
//   corner, and only the pixel of the flat side blends;
// - H and V do not both differ, but D does: a slight blend toward D in the
//   outer ring only;
// - otherwise C alone.
// Output pixels on the middle row or column of an odd N keep C.

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Bit of the neighbour at offset (dx, dy), each -1, 0 or 1, not both 0.
int neighbourBit(int dx, int dy)
{
    static const int bits[3][3] = {{0, 1, 2}, {3, -1, 4}, {5, 6, 7}};
    return bits[dy + 1][dx + 1];
}

struct Weights {
    int c, h, v, d;
};

Weights weightsFor(int n, int column, int sx, int sy)
{
    const int pattern = column & 0xFF;
    const bool alike = column & 0x100;
    // Side of the output pixel: -1, 0 (the middle of an odd N) or 1.
    const int dx = (2 * sx + 1 > n) - (2 * sx + 1 < n);
    const int dy = (2 * sy + 1 > n) - (2 * sy + 1 < n);
    if (dx == 0 || dy == 0)
        return {255, 0, 0, 0};
    const bool eh = pattern >> neighbourBit(dx, 0) & 1;
    const bool ev = pattern >> neighbourBit(0, dy) & 1;
    const bool ed = pattern >> neighbourBit(dx, dy) & 1;
    const double x = (sx + 0.5) / n - 0.5, y = (sy + 0.5) / n - 0.5;
    const double r = std::fabs(x) + std::fabs(y);
    if (eh && ev) {
        if (!alike)
            return {255, 0, 0, 0};  // two different neighbours: kept sharp
        // With D like C, H and V meet only at the corner: a thin diagonal
        // line passes there.  Only the side that lies in a flat area (at
        // most one more neighbour differs) fills the corner, so that the
        // line is joined up instead of eaten into.
        const int hvd = 1 << neighbourBit(dx, 0) | 1 << neighbourBit(0, dy) |
                        1 << neighbourBit(dx, dy);
        int others = 0;
        for (int b = pattern & ~hvd; b; b &= b - 1)
            ++others;
        if (!ed && others > 1)
            return {255, 0, 0, 0};
        // Share of the edge colour: none at r = 0.3, three quarters at the
        // corner; 2x gets a third on its four pixels.
        double a = (r - 0.3) / 0.6;
        a = a < 0 ? 0 : a > 0.75 ? 0.75 : a;
        const int each = int(std::lround(a * 255 / 2));
        return {255 - 2 * each, each, each, 0};
    }
    if (ed && r > 0.5)
        return {224, 0, 0, 31};
    return {255, 0, 0, 0};
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc == 3 ? std::atoi(argv[1]) : 0;
    if (n < 2 || n > 4) {
        std::fprintf(stderr, "usage: mkhqxlut N OUT.png   (N: 2, 3 or 4)\n");
        return 2;
    }
    const int width = 512, height = n * n;
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx)
            for (int column = 0; column < width; ++column) {
                const Weights w = weightsFor(n, column, sx, sy);
                unsigned char* p = &pixels[(size_t(sy * n + sx) * width + column) * 4];
                p[0] = (unsigned char)w.c;
                p[1] = (unsigned char)w.h;
                p[2] = (unsigned char)w.v;
                p[3] = (unsigned char)w.d;
            }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[2], 0, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "mkhqxlut: cannot write %s: %s\n", argv[2], image.message);
        return 1;
    }
    return 0;
}

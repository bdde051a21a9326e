// mkgui OUT.png: draws the GUI picture gui.png (256x256 RGBA) that the
// GUI program samples on texture unit 0.
//
// Row 0 is the colour table: entry i is pixel (i, 0).  The entries the GUI
// code names get the colours below; every other entry gets a grey ramp,
// so that a wrong index shows.  Rows 1 and 2 repeat row 0, so that linear
// filtering near an entry's centre cannot pick up art from below.
// The button plate lies from (2, 6) to (90, 70): a rounded, shaded plate
// with a light rim, drawn at run time with its label over it.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int SIZE = 256;

struct Colour {
    int index;
    unsigned char r, g, b, a;
};

// Entries the GUI code uses.
const Colour namedColours[] = {
    {0, 255, 255, 255, 255},    // text before any colour code
    {1, 220, 220, 232, 255},    // list and tip text
    {2, 255, 255, 255, 255},    // selected row
    {4, 16, 16, 40, 230},       // tip background
    {9, 240, 240, 255, 255},    // button text, titles
    {10, 255, 220, 64, 255},    // "Paused"
    {17, 24, 28, 52, 235},      // panel
    {33, 120, 200, 255, 255},   // soundtrack symbol
    {44, 60, 80, 170, 255},     // selection bar
    {63, 150, 150, 175, 255},   // version column
    {128, 0, 0, 0, 160},        // backdrop, text shadow
};

struct Picture {
    std::vector<unsigned char> px = std::vector<unsigned char>(SIZE * SIZE * 4, 0);
    unsigned char* at(int x, int y) { return &px[(size_t(y) * SIZE + x) * 4]; }
    void set(int x, int y, int r, int g, int b, int a)
    {
        unsigned char* p = at(x, y);
        p[0] = (unsigned char)r;
        p[1] = (unsigned char)g;
        p[2] = (unsigned char)b;
        p[3] = (unsigned char)a;
    }
};

void drawColourTable(Picture& pic)
{
    for (int i = 0; i < SIZE; ++i) {
        const int grey = 40 + i * 200 / 255;
        pic.set(i, 0, grey, grey, grey, 255);
    }
    for (const Colour& c : namedColours)
        pic.set(c.index, 0, c.r, c.g, c.b, c.a);
    for (int y = 1; y <= 2; ++y)
        for (int x = 0; x < SIZE; ++x)
            std::copy_n(pic.at(x, 0), 4, pic.at(x, y));
}

// Distance outside a rounded rectangle (negative inside).
double roundedBox(double x, double y, double x0, double y0, double x1, double y1, double radius)
{
    const double cx = std::clamp(x, x0 + radius, x1 - radius);
    const double cy = std::clamp(y, y0 + radius, y1 - radius);
    return std::hypot(x - cx, y - cy) - radius;
}

void drawButton(Picture& pic)
{
    const double x0 = 2, y0 = 6, x1 = 90, y1 = 70, radius = 10;
    for (int y = int(y0); y < int(y1); ++y)
        for (int x = int(x0); x < int(x1); ++x) {
            const double d = roundedBox(x + 0.5, y + 0.5, x0, y0, x1, y1, radius);
            const double coverage = std::clamp(0.5 - d, 0.0, 1.0);
            if (coverage <= 0)
                continue;
            // Lit from above: light at the top, darker toward the bottom,
            // with a bright rim two pixels wide.
            const double t = (y - y0) / (y1 - y0);
            double shade = 150 - 80 * t;
            if (d > -2.0)
                shade = 215;
            const int r = int(shade * 0.55), g = int(shade * 0.6), b = int(shade);
            pic.set(x, y, r, g, b, int(std::lround(coverage * 255)));
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkgui OUT.png\n");
        return 2;
    }
    Picture pic;
    drawColourTable(pic);
    drawButton(pic);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SIZE;
    image.height = SIZE;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[1], 0, pic.px.data(), 0, nullptr)) {
        std::fprintf(stderr, "mkgui: cannot write %s: %s\n", argv[1], image.message);
        return 1;
    }
    return 0;
}

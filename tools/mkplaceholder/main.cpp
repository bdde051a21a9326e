// mkplaceholder: writes placeholder pictures as RGBA PNG files.
//
//   mkplaceholder FOLDER NAME:WIDTH:HEIGHT[:CELLW:CELLH] ...
//
// Each picture is a flat colour made from its name, framed by a lighter
// line; with a cell size, a grid marks the cells (the tiles of a strip, the
// glyphs of a character set), so that each cell can be told apart when it
// is drawn.  The real pictures replace them later.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Spec {
    std::string name;
    int width = 0, height = 0, cellWidth = 0, cellHeight = 0;
};

bool parseSpec(const std::string& text, Spec* s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    if ((parts.size() != 3 && parts.size() != 5) || parts[0].empty())
        return false;
    int* fields[] = {&s->width, &s->height, &s->cellWidth, &s->cellHeight};
    for (size_t i = 1; i < parts.size(); ++i) {
        char* end;
        long v = std::strtol(parts[i].c_str(), &end, 10);
        if (*end || v < 1 || v > 8192)
            return false;
        *fields[i - 1] = int(v);
    }
    s->name = parts[0];
    return true;
}

// A muted colour from the name, so that neighbouring pictures differ.
void nameColour(const std::string& name, uint8_t rgb[3])
{
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ uint8_t(c)) * 16777619u;
    for (int i = 0; i < 3; ++i)
        rgb[i] = uint8_t(48 + ((h >> (8 * i)) & 0x7F));
}

bool write(const std::string& path, const Spec& s)
{
    uint8_t base[3];
    nameColour(s.name, base);
    std::vector<uint8_t> pixels(size_t(s.width) * s.height * 4);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            bool edge = x == 0 || y == 0 || x == s.width - 1 || y == s.height - 1;
            bool grid = s.cellWidth && (x % s.cellWidth == 0 || y % s.cellHeight == 0);
            uint8_t* p = &pixels[(size_t(y) * s.width + x) * 4];
            for (int i = 0; i < 3; ++i)
                p[i] = (edge || grid) ? uint8_t(base[i] + 96) : base[i];
            p[3] = 255;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(s.width);
    image.height = png_uint_32(s.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: mkplaceholder FOLDER NAME:WIDTH:HEIGHT[:CELLW:CELLH] ...\n", stderr);
        return 1;
    }
    std::string folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        Spec s;
        if (!parseSpec(argv[i], &s)) {
            std::fprintf(stderr, "mkplaceholder: bad picture %s\n", argv[i]);
            return 1;
        }
        std::string path = folder + "/" + s.name + ".png";
        if (!write(path, s)) {
            std::fprintf(stderr, "mkplaceholder: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// Integer enlargers and the reducer: see scale.h.
//
// Neighbourhood of source pixel (x, y): the column left is x - 1 (x itself
// at the left edge), the columns right x + 1 and x + 2, held at the last
// column; the row above is y - 1 (y itself in the first row; at a frame's
// first row it is the previous frame's last row), the rows below y + 1 and
// y + 2, held at the last row of y's frame.
#include "display/scale.h"

#include <algorithm>
#include <cstring>

namespace {

inline uint32_t word(RGBA c)
{
    uint32_t v;
    std::memcpy(&v, &c, sizeof v);
    return v;
}

// A new picture of the given size; null when it cannot be made.
Image* makeImage(long long w, long long h)
{
    if (w > 65535 || h > 65535)
        return nullptr;
    Image* out = Image::create(int(w), int(h));
    if (out->width() != w || out->height() != h) {
        delete out;
        return nullptr;
    }
    return out;
}

// The neighbourhood rules over a picture of stacked frames.
struct Neighbours {
    const Image* image;
    int w, h;
    int frameHeight;

    Neighbours(const Image* img, int frames)
        : image(img), w(img->width()), h(img->height())
    {
        frameHeight = std::max(1, h / std::max(frames, 1));
    }

    RGBA at(int x, int y) const { return image->pixels()[size_t(y) * w + x]; }
    int left(int x) const { return x > 0 ? x - 1 : x; }
    int right(int x, int n) const { return std::min(x + n, w - 1); }
    int up(int y) const { return y > 0 ? y - 1 : y; }
    int down(int y, int n) const
    {
        int last = std::min((y / frameHeight + 1) * frameHeight - 1, h - 1);
        return std::min(y + n, last);
    }
};

// The four corners of the 3x edge enlargement (and of Scale2x) for E with
// B above, D left, F right and H below.
struct Corners {
    uint32_t e0, e2, e6, e8;
};

Corners corners(uint32_t B, uint32_t D, uint32_t E, uint32_t F, uint32_t H)
{
    Corners c;
    c.e0 = (D == B && B != F && D != H) ? D : E;
    c.e2 = (B == F && B != D && F != H) ? F : E;
    c.e6 = (D == H && D != B && H != F) ? D : E;
    c.e8 = (H == F && D != H && B != F) ? F : E;
    return c;
}

RGBA fromWord(uint32_t v)
{
    RGBA c;
    std::memcpy(&c, &v, sizeof c);
    return c;
}

// Enlarges k times: each source pixel (x, y) becomes the k x k block that
// block(neighbours, x, y, b, line) writes at b, rows line pixels apart.
template <int K, class Block>
Image* enlarge(const Image* src, int frames, Block block)
{
    Neighbours n(src, frames);
    Image* out = makeImage(1LL * K * n.w, 1LL * K * n.h);
    if (!out)
        return nullptr;
    const size_t stride = size_t(out->width());
    for (int y = 0; y < n.h; ++y)
        for (int x = 0; x < n.w; ++x)
            block(n, x, y, out->pixels() + size_t(K * y) * stride + size_t(K * x), stride);
    return out;
}

Image* edge3x(const Image* src, int frames)
{
    return enlarge<3>(src, frames, [](const Neighbours& n, int x, int y, RGBA* b, size_t line) {
        int u = n.up(y), d = n.down(y, 1), l = n.left(x), r = n.right(x, 1);
        uint32_t A = word(n.at(l, u)), B = word(n.at(x, u)), C = word(n.at(r, u));
        uint32_t D = word(n.at(l, y)), E = word(n.at(x, y)), F = word(n.at(r, y));
        uint32_t G = word(n.at(l, d)), H = word(n.at(x, d)), I = word(n.at(r, d));
        Corners k = corners(B, D, E, F, H);
        uint32_t e1 = k.e0 == C ? k.e0 : k.e2 == A ? k.e2 : E;
        uint32_t e3 = k.e6 == A ? k.e6 : k.e0 == G ? k.e0 : E;
        uint32_t e5 = k.e2 == I ? k.e2 : k.e8 == C ? k.e8 : E;
        uint32_t e7 = k.e8 == G ? k.e8 : k.e6 == I ? k.e6 : E;
        const uint32_t block[9] = {k.e0, e1, k.e2, e3, E, e5, k.e6, e7, k.e8};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                b[size_t(j) * line + size_t(i)] = fromWord(block[3 * j + i]);
    });
}

Image* scale2x(const Image* src, int frames)
{
    return enlarge<2>(src, frames, [](const Neighbours& n, int x, int y, RGBA* b, size_t line) {
        int u = n.up(y), d = n.down(y, 1), l = n.left(x), r = n.right(x, 1);
        Corners k = corners(word(n.at(x, u)), word(n.at(l, y)), word(n.at(x, y)),
                            word(n.at(r, y)), word(n.at(x, d)));
        b[0] = fromWord(k.e0);
        b[1] = fromWord(k.e2);
        b[line] = fromWord(k.e6);
        b[line + 1] = fromWord(k.e8);
    });
}

// (a + b + c + d) >> 2 on red, green and blue; opaque.
RGBA average4(RGBA a, RGBA b, RGBA c, RGBA d)
{
    return RGBA{uint8_t((a.r + b.r + c.r + d.r) >> 2), uint8_t((a.g + b.g + c.g + d.g) >> 2),
                uint8_t((a.b + b.b + c.b + d.b) >> 2), 255};
}

// The three new pixels of 2xSaI for the pixel A.  Neighbours by row:
//   I E F J   (above)
//   G A B K
//   H C D L
//   M N O P   (two below)
struct SaI {
    RGBA right, below, diagonal;
};

SaI sai(const RGBA (&p)[16])
{
    const RGBA &I = p[0], &E = p[1], &F = p[2], &J = p[3];
    const RGBA &G = p[4], &A = p[5], &B = p[6], &K = p[7];
    const RGBA &H = p[8], &C = p[9], &D = p[10], &L = p[11];
    const RGBA &M = p[12], &N = p[13], &O = p[14];   // p[15] is not consulted
    auto eq = [](const RGBA& x, const RGBA& y) { return word(x) == word(y); };
    SaI s;
    if (eq(A, D) && !eq(B, C)) {
        s.right = ((eq(A, E) && eq(B, L)) || (eq(A, C) && eq(A, F) && !eq(B, E) && eq(B, J)))
                      ? A
                      : colorAverage(A, B);
        s.below = ((eq(A, G) && eq(C, O)) || (eq(A, B) && eq(A, H) && !eq(G, C) && eq(C, M)))
                      ? A
                      : colorAverage(A, C);
        s.diagonal = A;
    } else if (eq(B, C) && !eq(A, D)) {
        s.right = ((eq(B, F) && eq(A, H)) || (eq(B, E) && eq(B, D) && !eq(A, F) && eq(A, I)))
                      ? B
                      : colorAverage(A, B);
        s.below = ((eq(C, H) && eq(A, F)) || (eq(C, G) && eq(C, D) && !eq(A, H) && eq(A, I)))
                      ? C
                      : colorAverage(A, C);
        s.diagonal = B;
    } else if (eq(A, D) && eq(B, C)) {
        if (eq(A, B)) {
            s.right = s.below = s.diagonal = A;
        } else {
            s.right = colorAverage(A, B);
            s.below = colorAverage(A, C);
            int r = _2xSaI_GetResult1(word(A), word(B), word(G), word(E)) +
                    _2xSaI_GetResult2(word(B), word(A), word(K), word(F)) +
                    _2xSaI_GetResult2(word(B), word(A), word(H), word(N)) +
                    _2xSaI_GetResult1(word(A), word(B), word(L), word(O));
            s.diagonal = r > 0 ? A : r < 0 ? B : average4(A, B, C, D);
        }
    } else {
        s.diagonal = average4(A, B, C, D);
        if (eq(A, C) && eq(A, F) && !eq(B, E) && eq(B, J))
            s.right = A;
        else if (eq(B, E) && eq(B, D) && !eq(A, F) && eq(A, I))
            s.right = B;
        else
            s.right = colorAverage(A, B);
        if (eq(A, B) && eq(A, H) && !eq(G, C) && eq(C, M))
            s.below = A;
        else if (eq(C, G) && eq(C, D) && !eq(A, H) && eq(A, I))
            s.below = C;
        else
            s.below = colorAverage(A, C);
    }
    return s;
}

// x counts those of C and D that equal A, y those that equal B instead.
int vote(uint32_t A, uint32_t B, uint32_t C, uint32_t D)
{
    int x = 0, y = 0;
    if (A == C)
        ++x;
    else if (B == C)
        ++y;
    if (A == D)
        ++x;
    else if (B == D)
        ++y;
    return (x <= 1 ? 1 : 0) - (y <= 1 ? 1 : 0);
}

} // namespace

bool colorEqual(RGBA a, RGBA b) { return word(a) == word(b); }

RGBA colorAverage(RGBA a, RGBA b)
{
    return RGBA{uint8_t((a.r + b.r) >> 1), uint8_t((a.g + b.g) >> 1), uint8_t((a.b + b.b) >> 1),
                uint8_t((a.a + b.a) >> 1)};
}

int _2xSaI_GetResult1(uint32_t A, uint32_t B, uint32_t C, uint32_t D) { return vote(A, B, C, D); }

int _2xSaI_GetResult2(uint32_t A, uint32_t B, uint32_t C, uint32_t D) { return -vote(A, B, C, D); }

Image* scalePoint(const Image* image, int scale, int /*frames*/)
{
    if (scale < 1)
        return nullptr;
    const int w = image->width(), h = image->height();
    Image* out = makeImage(1LL * w * scale, 1LL * h * scale);
    if (!out)
        return nullptr;
    const size_t stride = size_t(out->width());
    for (int y = 0; y < h; ++y) {
        RGBA* line = out->pixels() + size_t(y) * scale * stride;
        const RGBA* s = image->pixels() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            std::fill_n(line + size_t(x) * scale, scale, s[x]);
        for (int j = 1; j < scale; ++j)
            std::memcpy(line + j * stride, line, stride * sizeof(RGBA));
    }
    return out;
}

Image* scaleDown(const Image* image, int factor)
{
    if (factor < 1)
        return nullptr;
    const int w = image->width() / factor, h = image->height() / factor;
    Image* out = makeImage(w, h);
    if (!out)
        return nullptr;
    const size_t srcStride = size_t(image->width());
    for (int y = 0; y < h; ++y) {
        const RGBA* s = image->pixels() + size_t(y) * factor * srcStride;
        RGBA* o = out->pixels() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            o[x] = s[size_t(x) * factor];
    }
    return out;
}

Image* scale2xSaI(const Image* image, int scale, int frames)
{
    if (scale != 2)
        return nullptr;
    return enlarge<2>(image, frames, [](const Neighbours& n, int x, int y, RGBA* b, size_t line) {
        const int rows[4] = {n.up(y), y, n.down(y, 1), n.down(y, 2)};
        const int cols[4] = {n.left(x), x, n.right(x, 1), n.right(x, 2)};
        RGBA p[16];
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                p[4 * j + i] = n.at(cols[i], rows[j]);
        SaI s = sai(p);
        b[0] = p[5];
        b[1] = s.right;
        b[line] = s.below;
        b[line + 1] = s.diagonal;
    });
}

Image* scaleScale2x(const Image* image, int scale, int frames)
{
    if (scale == 2)
        return scale2x(image, frames);
    if (scale == 3)
        return edge3x(image, frames);
    return nullptr;
}

Image* scaleUp(const Image* image, int scale, int frames, int filter)
{
    if (scale < 1)
        return nullptr;
    const Image* current = image;
    Image* smoothed = nullptr;
    if (filter && scale % 2 == 0) {
        int before;
        do {
            Image* next = scale2xSaI(current, 2, frames);
            delete smoothed;
            if (!next)
                return nullptr;
            current = smoothed = next;
            before = scale;
            scale /= 2;
        } while (before % 4 == 0);
        if (scale == 1)
            return smoothed;
    }
    Image* out;
    if (scale == 1) {
        out = Image::duplicate(current);
        if (out->width() != current->width() || out->height() != current->height()) {
            delete out;
            out = nullptr;
        }
    } else if (scale == 3) {
        out = edge3x(current, frames);
    } else {
        out = scalePoint(current, scale, frames);
    }
    delete smoothed;
    return out;
}

// Frames for the GL tests: a screen image to draw and the view read back.
#ifndef TESTS_DISPLAY_GL_VIEW_FRAMES_H
#define TESTS_DISPLAY_GL_VIEW_FRAMES_H

#include "display/gpu.h"
#include "display/screen_allegro.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

// A 320x200 RGBA screen image whose every pixel differs from its
// neighbours: the point filter must copy it.
inline std::vector<uint8_t> gradientCard()
{
    const int W = GPU_SCREEN_W, H = GPU_SCREEN_H;
    std::vector<uint8_t> px(W * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &px[(y * W + x) * 4];
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 5 + (x >> 3));
            p[2] = uint8_t((x ^ y) * 3);
            p[3] = 255;
        }
    return px;
}

// The view as RGB rows, top first.
inline std::vector<uint8_t> readView(const ScreenGeometry& g)
{
    std::vector<uint8_t> rgba(size_t(g.aspectW) * g.aspectH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(g.aspectX, g.displayH - g.aspectY - g.aspectH, g.aspectW, g.aspectH, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint8_t> rgb(size_t(g.aspectW) * g.aspectH * 3);
    for (int y = 0; y < g.aspectH; ++y)
        for (int x = 0; x < g.aspectW; ++x)
            std::copy_n(&rgba[(size_t(g.aspectH - 1 - y) * g.aspectW + x) * 4], 3,
                        &rgb[(size_t(y) * g.aspectW + x) * 3]);
    return rgb;
}

#endif

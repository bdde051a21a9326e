// Drawing into the screen image: the 16x16 tile copies of a map view redraw
// (121 tiles), plain and blended, and a whole 320x200 picture.

#include "display/image.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Pictures {
    std::unique_ptr<Image> screen{Image::create(320, 200)};
    std::unique_ptr<Image> tile{Image::create(16, 16)};
    std::unique_ptr<Image> full{Image::create(320, 200)};
    Pictures()
    {
        screen->fill(RGBA{20, 40, 60, 255});
        // Two pixels of three are opaque and the third takes its index as alpha (pixel 3 has alpha
        // 3, pixel 4 has 255), so a blended copy meets clear, partial and full alpha in one tile.
        for (int i = 0; i < 256; ++i)
            tile->pixels()[i] = RGBA{uint8_t(i), uint8_t(255 - i), 90, uint8_t(i % 3 ? 255 : i)};
        full->fill(RGBA{200, 100, 50, 128});
    }
};

Pictures& pictures()
{
    // Shared by all runs: each draws over what the one before left on the screen image.
    static Pictures p;
    return p;
}

void tiles(benchmark::State& state)
{
    Pictures& p = pictures();
    const int blend = int(state.range(0));
    for (auto _ : state) {
        // The last tile ends at 8 + 160 + 16 = 184, inside both 320 and 200, so none is clipped.
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x)
                image32_blit(&p.screen->img, 8 + 16 * x, 8 + 16 * y, &p.tile->img, blend);
        // Makes the compiler take the pixels as read, so that the copies can't be dropped.
        benchmark::ClobberMemory();
    }
    // Items are pixels, 256 to a tile, so the rate compares with that of the whole picture.
    state.SetItemsProcessed(state.iterations() * 121 * 256);
}

void picture(benchmark::State& state)
{
    Pictures& p = pictures();
    const int blend = int(state.range(0));
    for (auto _ : state) {
        image32_blit(&p.screen->img, 0, 0, &p.full->img, blend);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 200);
}

} // namespace

BENCHMARK(tiles)->Arg(0)->Arg(1);
BENCHMARK(picture)->Arg(0)->Arg(1);

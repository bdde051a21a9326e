// Each enlarger and the reducer on a 320x200 picture of a few colours in
// blocks with some noise, as the game's pictures look.

#include "display/scale.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

const Image* picture()
{
    // Built once and kept by the static pointer; callers only borrow the image and must not delete
    // it.
    static std::unique_ptr<Image> img = [] {
        std::unique_ptr<Image> p(Image::create(320, 200));
        std::mt19937 rng(7);
        const RGBA colours[4] = {{0, 0, 0, 255}, {200, 40, 40, 255}, {40, 200, 40, 255},
                                 {250, 250, 250, 128}};
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // Blocks of 12x9 pixels: at x 24, y 9 the index is 2 + 1 = 3, the half-transparent
                // colour, so the scalers meet differing alpha as well.
                int c = (x / 12 + y / 9) % 4;
                if (rng() % 16 == 0)
                    c = int(rng() % 4);
                p->pixels()[y * 320 + x] = colours[c];
            }
        return p;
    }();
    return img.get();
}

// The scaler is a template argument, which gives each one its own benchmark. It fits functions of
// three parameters only; scaleUp takes four and has its own below.
template <Image* (*Scale)(const Image*, int, int)>
void enlarge(benchmark::State& state)
{
    const int scale = int(state.range(0));
    for (auto _ : state) {
        // Each call returns a new image which is deleted at the end of the pass, so allocation is
        // part of the time.
        std::unique_ptr<Image> out(Scale(picture(), scale, 1));
        benchmark::DoNotOptimize(out->pixels());
    }
    // Items are source pixels whatever the scale; at scale 4 one item stands for 16 output pixels.
    state.SetItemsProcessed(state.iterations() * 320 * 200);
}

void scaleUpFiltered(benchmark::State& state)
{
    const int scale = int(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<Image> out(scaleUp(picture(), scale, 1, 1));
        benchmark::DoNotOptimize(out->pixels());
    }
    state.SetItemsProcessed(state.iterations() * 320 * 200);
}

void down(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<Image> out(scaleDown(picture(), 2));
        benchmark::DoNotOptimize(out->pixels());
    }
    state.SetItemsProcessed(state.iterations() * 320 * 200);
}

} // namespace

BENCHMARK(enlarge<scalePoint>)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK(enlarge<scale2xSaI>)->Arg(2);
BENCHMARK(enlarge<scaleScale2x>)->Arg(2)->Arg(3);
BENCHMARK(scaleUpFiltered)->Arg(2)->Arg(4);
BENCHMARK(down);

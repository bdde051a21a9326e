// The map view's drawing: the 11x11 cells of the map area, each a stack of
// tiles (ground, an object, a creature) composed in the scratch picture,
// with and without an animated ground.

#include "display/tile.h"
#include "display/tileanim.h"
#include "display/tileset.h"
#include "display/tileview.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Holds pointers to its own members: the animation refers to scroll, and Image::screen to the
// picture owned here.
struct Scene {
    Tileset set{3};
    std::unique_ptr<Image> screen{Image::create(320, 200)};
    TileAnimTransform scroll{TILEANIM_SCROLL, 0, 0, 0, 1, 0, 0, 0, {}, {}};
    TileAnim waves;

    Scene()
    {
        for (uint32_t i = 0; i < 3; ++i) {
            Tile& t = set.tiles[i];
            t.id = uint16_t(i);
            t.frames = 1;
            t.frameWidth = t.frameHeight = 16;
            t.ownImage = Image::create(16, 16);
            // Tile 0 is opaque throughout. In the other two every third pixel is clear, starting
            // with pixel 0, so the tiles beneath show through and the whole stack has to be
            // composed.
            for (int p = 0; p < 256; ++p)
                t.ownImage->pixels()[p] = RGBA{uint8_t(p), uint8_t(i * 80), 40,
                                               uint8_t(i == 0 || p % 3 ? 255 : 0)};
        }
        set.count = 3;
        waves.steps = {&scroll};
        Image::screen = screen.get();
    }
    // This body runs before the members are destroyed, so the global pointer is cleared while the
    // picture still exists.
    ~Scene() { Image::screen = nullptr; }
};

void drawMap(benchmark::State& state, bool animated)
{
    Scene scene;
    // A null animation leaves the ground still; all else is equal, so the two benchmarks differ by
    // the cost of animating.
    scene.set.tiles[0].anim = animated ? &scene.waves : nullptr;
    TileView view(8, 8, 11, 11);
    view.tileset = &scene.set;
    // The opaque ground, tile 0, comes last in the stack.
    std::vector<MapTile> stack = {MapTile(2), MapTile(1), MapTile(0)};
    for (auto _ : state) {
        for (int r = 0; r < 11; ++r)
            for (int c = 0; c < 11; ++c)
                view.drawTile(stack, c, r);
        benchmark::DoNotOptimize(scene.screen->pixels());
    }
    // Items are map cells, not the three tiles in each.
    state.SetItemsProcessed(state.iterations() * 121);
}

void BM_MapOfStacks(benchmark::State& state) { drawMap(state, false); }
void BM_MapOfStacksOverAnimatedGround(benchmark::State& state) { drawMap(state, true); }

BENCHMARK(BM_MapOfStacks);
BENCHMARK(BM_MapOfStacksOverAnimatedGround);

} // namespace

// Cost of the GUI overlays on the CPU, with the render package's fonts: the
// pause and browser layouts at 960x600, 50 browser list rows, and the pick
// tree over the browser's four areas.  No window is needed.
#include "display/gui.h"

#include "data/stringtable.h"
#include "display/gpu.h"
#include "tests/display/package_fonts.h"
#include "tests/display/pak_files.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Overlay {
    // The order of these two matters: members are initialised as declared, and the fonts are read
    // from the package.
    PakFiles pak{QEL_RENDER_PAK};
    PackageFonts fonts{pak};
    GpuState gpu{};
    // Room for 800 quads; the layouts are given an end pointer and so know where to stop.
    std::vector<float> out = std::vector<float>(800 * GPU_QUAD_FLOATS);

    // Only the texture size is set by hand; the rest of the state stays zero, as there is no
    // window to fill it.
    Overlay() { gpu.guiTexW = gpu.guiTexH = 256.0f; }
    bool ready(benchmark::State& state)
    {
        // The package is tested first. On false the caller must return before its timed loop, as
        // the benchmark is already marked as skipped.
        if (pak.error() || !fonts.error().empty()) {
            state.SkipWithError("no render package or fonts");
            return false;
        }
        return true;
    }
    TxfDrawState textState() const
    {
        // A fresh state that points into this object's fonts, so the Overlay must outlive it.
        TxfDrawState ds{};
        ds.fontTable = fonts.table();
        ds.fontCount = PackageFonts::COUNT;
        return ds;
    }
};

void layoutPause(benchmark::State& state)
{
    Overlay o;
    if (!o.ready(state))
        return;
    const GuiView view{&o.gpu, 960, 600};
    const void* const data[] = {"\x13\x0a" "Paused", nullptr};
    for (auto _ : state) {
        // The layout gets the state by pointer and may change it, so each pass begins with a new
        // one.
        TxfDrawState ds = o.textState();
        benchmark::DoNotOptimize(gui_layout(o.out.data(), o.out.data() + o.out.size(), &view,
                                            nullptr, &ds, pauseGui, data));
    }
}
BENCHMARK(layoutPause)->Unit(benchmark::kMicrosecond);

void layoutBrowser(benchmark::State& state)
{
    Overlay o;
    if (!o.ready(state))
        return;
    const GuiView view{&o.gpu, 960, 600};
    GuiArea areas[4];
    GuiAreaList list{areas, 4, 0};
    const void* const data[] = {&list, "qel | ", "Game Modules", "Play", "Quit", "Cancel", nullptr};
    for (auto _ : state) {
        TxfDrawState ds = o.textState();
        // The end passed here allows 100 quads, an eighth of the buffer.
        benchmark::DoNotOptimize(gui_layout(o.out.data(), o.out.data() + 100 * GPU_QUAD_FLOATS,
                                            &view, nullptr, &ds, browserGui, data));
    }
}
BENCHMARK(layoutBrowser)->Unit(benchmark::kMicrosecond);

// Rows as the browser writes them: a name, and after a tab "v" and a version.
void listRows(benchmark::State& state)
{
    Overlay o;
    if (!o.ready(state))
        return;
    StringTable rows;
    sst_init(&rows, 64, 32);
    // Every third row is a game and the others are indented below it: row 0 is "Game-0", a tab and
    // "v1.0", row 1 is "    Add-on-1", a tab and "v1.1".
    for (int i = 0; i < 50; ++i) {
        const std::string row = (i % 3 ? "    Add-on-" : "Game-") + std::to_string(i) + "\tv1." +
                                std::to_string(i);
        sst_append(&rows, row.c_str(), int32_t(row.size()));
    }
    for (auto _ : state) {
        // Rebuilt each pass, so that the rows start at the same pen position and not where the
        // last pass ended.
        ListDrawState ls{};
        ls.ds = o.textState();
        txf_begin(&ls.ds, 0, 25.0f, 0.0f, 0.0f);
        ls.baseSize = 25.0f;
        ls.columnCount = 2;
        ls.columns[0] = ListColumn{0, 1.0f, 1, 2};
        ls.columns[1] = ListColumn{350, 0.66f, 63, 2};
        ls.ds.glyphRoom = 400;
        benchmark::DoNotOptimize(gui_emitListItems(o.out.data(), &ls, &rows, 7));
    }
    sst_free(&rows);
}
BENCHMARK(listRows)->Unit(benchmark::kMicrosecond);

void pickTree(benchmark::State& state)
{
    const GuiArea areas[4] = {{280, 144, 680, 425, 0}, {210, 88, 347, 143, 1},
                              {412, 88, 549, 143, 2}, {614, 88, 751, 143, 3}};
    // Carries on from pass to pass, so the points picked differ each time; being unsigned it may
    // wrap around without harm.
    unsigned x = 0;
    for (auto _ : state) {
        BTree2* tree = gui_areaTree(areas, 4);
        // Steps of 97 scatter the points: the eighth has x = 679 and is tried at (679, 79). One
        // pass is a tree built, sixteen picks and a tree freed.
        for (int i = 0; i < 16; ++i, x += 97)
            benchmark::DoNotOptimize(gui_pick(tree, areas, uint16_t(x % 960), uint16_t(x % 600)));
        // The tree belongs to the caller and is released with free, not delete.
        std::free(tree);
    }
}
BENCHMARK(pickTree)->Unit(benchmark::kMicrosecond);

} // namespace

// Frame cost of the renderer: the 320x200 screen image uploaded and drawn
// through each filter at scales 1 to 4, waited for with glFinish.  On the
// CI machine this measures Mesa's software rasteriser, which is far slower
// than any GPU: the figures compare filters, they are no frame budget.
#define GL_GLEXT_PROTOTYPES 1
#include "display/screen_allegro.h"

#include "data/settings.h"
#include "tests/display/pak_files.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

void drawFrames(benchmark::State& state)
{
    const int filter = int(state.range(0)), scale = int(state.range(1));
    PakFiles pak(QEL_RENDER_PAK);
    SettingsData settings;
    settings.scale = scale;
    settings.filter = uint8_t(filter);
    ScreenGeometry g;
    if (pak.error() ||
        screenInit_sys(settings, &g, screenSys() != nullptr, ScreenSysSetup{"bench", pak.files()})) {
        state.SkipWithError("no window (run under xvfb-run) or no render package");
        screenDelete_sys();
        return;
    }
    std::vector<uint8_t> image(320 * 200 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 2654435761u >> 13);
    for (auto _ : state) {
        screenDrawImage(image.data());
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
    screenDelete_sys();
}

// Filters 0 point, 1 HQX, 2 xBR level 2, 3 xBRZ.
BENCHMARK(drawFrames)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4}})
    ->ArgNames({"filter", "scale"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();     // the drawing runs on the rasteriser's threads

} // namespace

/*
 * Fills the window-layer hooks with working functions during static initialisation; drawGuiList
 * supplies the GPU state that the hook's signature leaves out.
 */
#include "shell/hooks.h"

#include "display/gpu.h"
#include "display/screen_allegro.h"

#include <cstdio>
#include <set>
#include <string>

ShellHooks shellHooks;

static void drawGuiList(int list, int widgetId, int pressed)
{
    if (GpuState* gpu = screenGpu())
        gpu_drawGui(gpu, list, widgetId, pressed);
}

ShellScreenHooks::ShellScreenHooks()
    : swapBuffers(screenSwapBuffers), setMouseCursor(screenSetMouseCursor),
      drawGui(drawGuiList)
{
}

void shellMissing(const char* what)
{
    static std::set<std::string> told;
    if (told.insert(what).second) {
        // Flushing stdout first keeps the message after output already printed.
        std::fflush(stdout);
        std::fprintf(stderr, "qel: %s is not built yet\n", what);
    }
}

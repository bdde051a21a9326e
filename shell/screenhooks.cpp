/*
 * Connects the screen layer to the shell in both directions. The shell calls the renderer through
 * the table shellHooks.screen, and the renderer calls back for its frame work through the hooks
 * set at the end of the installation. The small adapters look up the sound hook, the configuration
 * and the image manager at each call and do nothing while these are absent, so installing needs
 * none of them. It has to come before the services start, which open the window through the init
 * entry.
 */
#include "shell/screenhooks.h"

#include "data/services.h"
#include "display/gpu.h"
#include "display/gui.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/progress_bar.h"
#include "display/screen.h"
#include "display/screen_allegro.h"
#include "display/tile.h"
#include "shell/event.h"
#include "shell/hooks.h"

static void musicStep()
{
    if (shellHooks.sound.musicUpdate)
        shellHooks.sound.musicUpdate();
}

static void sleepSeconds(double seconds)
{
    // A negative double must not reach the cast to unsigned, which is undefined for it. The added
    // half rounds to the nearest millisecond: 0.0166 s gives 17.1 and sleeps 17 ms.
    if (seconds > 0)
        msecSleep(unsigned(seconds * 1000.0 + 0.5));
}

static void layoutPause(const uint8_t* text, unsigned length)
{
    const ScreenState* state = screenState();
    GpuState* gpu = screenGpu();
    if (!state || !gpu)
        return;
    gui_buildPause(gpu, state->aspectW, state->aspectH, state->fonts, SCREEN_FONT_COUNT,
                   reinterpret_cast<const char*>(text), length);
}

static void initTileSymbols()
{
    if (qel.config)
        Tile::initSymbols(qel.config);
}

static void freeImageGroup(uint16_t group)
{
    if (qel.imageMgr)
        qel.imageMgr->freeResourceGroup(group);
}

static const uint8_t* screenPixels()
{
    return Image::screen ? reinterpret_cast<const uint8_t*>(Image::screen->pixels()) : nullptr;
}

void screenhooks_showLoading(const LoadingScreen& ls)
{
    if (!Image::screen)
        return;
    ProgressBar bar(ls.x, ls.y, ls.w, ls.h, 0, ls.max);
    bar.setBorderColor(ls.border[0], ls.border[1], ls.border[2], ls.border[3]);
    bar.setColor(ls.bar[0], ls.bar[1], ls.bar[2], ls.bar[3]);
    bar.setBorderWidth(unsigned(ls.borderWidth));
    screenTextAt(ls.column, ls.row, "%s", ls.text);
    // The bar presents its frame at once: the picture goes with it.
    screenUploadToGPU();
    ++bar;
}

void screenhooks_install()
{
    ShellScreenHooks& h = shellHooks.screen;
    h.init = screenInit;
    h.free = screenDelete;
    h.setLayer = screenSetLayer;
    h.layerUsed = screenLayerUsed;
    h.layoutPause = layoutPause;
    h.pointToMouseArea = screenPointToMouseArea;
    h.pointInMouseArea = pointInMouseArea;
    h.showLoading = screenhooks_showLoading;
    h.initTileSymbols = initTileSymbols;
    h.freeImageGroup = freeImageGroup;
    h.pixels = screenPixels;
    const ScreenFrameHooks frame = {musicStep, screenRender, screenUploadToGPU, sleepSeconds};
    screenSetFrameHooks(&frame);
}

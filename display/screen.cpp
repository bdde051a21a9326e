// The screen layer's life cycle, its frame, the layers, the screen cycle
// and the shaking, the map area, the dungeon view and the mouse areas.
// The text output and the text sink are in screen_text.cpp.
//
// Index: the game's links; life cycle; frame; cycle and shake; map area
// and dungeon view; mouse.

#include "display/screen.h"

#include "data/cdi.h"
#include "data/config.h"
#include "data/config_builders.h"
#include "data/notify.h"
#include "data/screen_names.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/anim.h"
#include "display/gpu.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/input.h"
#include "display/screen_allegro.h"
#include "display/tileanim.h"
#include "display/tileset.h"
#include "display/txf_draw.h"
#include "display/view.h"
#include "platform/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

ScreenGameLink screenGame;
ScreenDungeonOps screenDungeonOps;

const char* const screenFontFiles[SCREEN_FONT_COUNT] = {
    "cfont-comfortaa.txf", "cfont-avatar.txf", "cfont-symbols.txf"};

// The gem view's glyphs for the dungeon's tiles.
static const struct {
    const char* tile;
    int glyph;
} kDungeonTileChars[] = {
    {"brick_floor", 18}, {"up_ladder", 6}, {"down_ladder", 5}, {"up_down_ladder", 4},
    {"chest", 36}, {"ceiling_hole", 84}, {"floor_hole", 84}, {"magic_orb", 15},
    {"fountain", 70}, {"secret_door", 2}, {"brick_wall", 3}, {"dungeon_door", 14},
    {"avatar", 1}, {"dungeon_room", 14}, {"dungeon_altar", 0}, {"energy_field", 94},
    {"fire_field", 94}, {"poison_field", 94}, {"sleep_field", 94},
};

static const float kOpaqueBlack[4] = {0, 0, 0, 1};

//----------------------------------------------------------------------------
// Life cycle

// The renderer's named files, served from the configuration's file index.
static void* loadModuleFile(void*, const char* name, size_t* size)
{
    const CDIEntry* entry = qel.config ? qel.config->fileEntry(name) : nullptr;
    uint8_t* data = entry ? qel.config->loadFile(name) : nullptr;
    if (data)
        *size = entry->size;
    return data;
}

// Draw lists are drawn inside the view, whose GUI coordinates are view
// pixels: they are scaled to the view, which in full screen is smaller
// than the display.
static bool viewSize(int32_t* width, int32_t* height)
{
    if (!qel.screen)
        return false;
    *width = qel.screen->state.aspectW;
    *height = qel.screen->state.aspectH;
    return true;
}

// What the views and tiles read of the screen (display/view.h).
static void showCursorInt(int on)
{
    screenShowCursor(on != 0);
}

static void syncViewScreen(const Screen* s)
{
    viewScreen.tileAnims = s->state.tileAnims;
    viewScreen.currentCycle = s->state.currentCycle;
    viewScreen.aspectX = s->state.aspectX;
    viewScreen.aspectY = s->state.aspectY;
    viewScreen.aspectH = s->state.aspectH;
    viewScreen.setCursorPos = screenSetCursorPos;
    viewScreen.showCursor = showCursorInt;
    viewScreen.noteGlyph = screenNoteGlyph;
}

// The fonts are needed by the pause screen and the module browser, which
// would otherwise find none: a font that is missing or that its reader
// refuses ends the start-up with its name.
static void loadFonts(Screen* s)
{
    for (int i = 0; i < SCREEN_FONT_COUNT; ++i) {
        const char* name = screenFontFiles[i];
        const CDIEntry* entry = qel.config ? qel.config->fileEntry(name) : nullptr;
        uint8_t* data = entry ? qel.config->loadFile(name) : nullptr;
        if (!data)
            errorFatal("Unable to load font \"%s\"", name);
        const char* why = "";
        const TxfHeader* font = txf_font(data, entry->size, &why);
        if (!font) {
            std::free(data);
            errorFatal("Unable to load font \"%s\" (%s)", name, why);
        }
        s->fontFiles[i] = data;
        s->fonts[i] = font;
    }
}

static void freeFonts(Screen* s)
{
    for (int i = 0; i < SCREEN_FONT_COUNT; ++i) {
        std::free(s->fontFiles[i]);
        s->fontFiles[i] = nullptr;
        s->fonts[i] = nullptr;
    }
}

// The window, or the renderer's headless state under QEL_VIDEO=null.
static void openWindow(Screen* s, int reset)
{
    char title[128] = "";
    if (qel.config)
        qel.config->gameTitle(title, sizeof title);
    ScreenSysSetup setup = {title, GpuFiles{loadModuleFile, nullptr}};
    ScreenGeometry g = {};
    if (const char* error = screenInit_sys(*qel.settings, &g, reset, setup))
        errorFatal("%s", error);
    s->state.displayW = g.displayW;
    s->state.displayH = g.displayH;
    s->state.aspectW = g.aspectW;
    s->state.aspectH = g.aspectH;
    s->state.aspectX = g.aspectX;
    s->state.aspectY = g.aspectY;
}

void screenInit(int layerCount)
{
    Screen* s = new Screen();
    s->layerCount = uint8_t(layerCount > 0 ? layerCount : 0);
    s->layers = new ScreenLayer[s->layerCount ? s->layerCount : 1]();
    s->textBuffer = new char[SCREEN_TEXT_BUFFER]();
    s->state.fonts = s->fonts;
    s->needPrompt = 1;
    s->textColor = SCREEN_TEXT_PLAIN;
    loadFonts(s);
    qel.screen = s;
    configBuilders.displaySize = viewSize;
    openWindow(s, 0);
    screenInit_data(s, *qel.settings);
}

// The gem layouts of the module: the kind-1 layout named by the setting
// and the first kind-2 layout.
static void chooseLayouts(Screen* s, const SettingsData& settings)
{
    s->gemLayoutNames.clear();
    s->gemLayout = nullptr;
    s->dungeonGemLayout = nullptr;
    uint32_t count = 0;
    const Layout* layouts = qel.config->layouts(&count);
    for (uint32_t i = 0; i < count; ++i) {
        const Layout* l = &layouts[i];
        if (l->kind == 1) {
            const char* name = qel.config->confString(l->name);
            s->gemLayoutNames.push_back(name);
            if (!s->gemLayout && settings.gemLayout == name)
                s->gemLayout = l;
        } else if (l->kind == 2 && !s->dungeonGemLayout) {
            s->dungeonGemLayout = l;
        }
    }
    if (!s->gemLayout)
        errorFatal("no gem layout named %s found!\n", settings.gemLayout.c_str());
    if (!s->dungeonGemLayout)
        errorFatal("no dungeon gem layout found!\n");
}

void screenInit_data(Screen* s, const SettingsData& settings)
{
    Image* image = Image::create(GPU_SCREEN_W, GPU_SCREEN_H);
    image->fill(Image::black);
    Image::screen = image;

    qel.imageMgr = new ImageMgr();
    const uint16_t charset = ImageMgr::sym[IMG_CHARSET];
    s->charset = qel.imageMgr->get(charset);
    if (!s->charset || !s->charset->image)
        errorFatal("Unable to load image \"%s\"", qel.config->symbolName(charset));
    s->gemTiles = nullptr;

    s->state.tileAnims = qel.config->newTileAnims();
    if (!s->state.tileAnims)
        errorFatal("Unable to find tile animations");

    chooseLayouts(s, settings);

    if (qel.verbose) {
        const char* const* filters = screenGetFilterNames();
        std::printf("using %s scaler\n", settings.filter < 4 ? filters[settings.filter] : "?");
        std::fflush(stdout);
    }
    // Key repeat is the window system's own: there is nothing to set.

    s->dungeonTileChars.clear();
    for (const auto& entry : kDungeonTileChars)
        s->dungeonTileChars[entry.tile] = entry.glyph;
    if (s->dungeonView && screenDungeonOps.cacheGraphicData)
        screenDungeonOps.cacheGraphicData(s->dungeonView);
    syncViewScreen(s);
    Tileset::loadImages();
}

// The images, the animations and the manager that screenInit_data made.
static void freeData(Screen* s)
{
    Tileset::unloadImages();
    delete s->state.tileAnims;
    s->state.tileAnims = nullptr;
    viewScreen.tileAnims = nullptr;
    delete qel.imageMgr;
    qel.imageMgr = nullptr;
    s->charset = nullptr;
    s->gemTiles = nullptr;
    delete Image::screen;
    Image::screen = nullptr;
}

static void announce(void* payload)
{
    if (qel.notifyBus)
        notify_emit(qel.notifyBus, SENDER_SCREEN, payload);
}

void screenReInit()
{
    Screen* s = qel.screen;
    if (!s)
        return;
    announce(nullptr);
    freeData(s);
    openWindow(s, 1);
    if (GpuState* gpu = screenGpu())
        gpu_clear(gpu, kOpaqueBlack);
    screenInit_data(s, *qel.settings);
    announce(&s->state);
}

void screenDelete()
{
    Screen* s = qel.screen;
    if (!s)
        return;
    screenFlushText();
    freeData(s);
    screenDelete_sys();
    freeFonts(s);
    if (s->dungeonView && screenDungeonOps.destroy)
        screenDungeonOps.destroy(s->dungeonView);
    delete[] s->textBuffer;
    delete[] s->layers;
    delete s;
    qel.screen = nullptr;
    configBuilders.displaySize = nullptr;
    viewScreen = ViewScreen();
}

//----------------------------------------------------------------------------
// Frame

void screenUploadToGPU()
{
    if (qel.screen)
        qel.screen->uploadPending = 1;
}

// The blinking cursor glyph (31 down to 28 as the cycle turns) goes into
// the texture only: the screen image keeps no cursor.
static void uploadCursor(const Screen* s, uint32_t texture)
{
    const Image* charset = s->charset ? s->charset->image : nullptr;
    if (!charset)
        return;
    const int w = charset->width();
    const int glyph = 31 - (s->state.currentCycle & 3);
    const int top = glyph * 8;
    if (w <= 0 || w > 64 || top + 8 > charset->height())
        return;
    RGBA cell[64 * 8];
    for (int y = 0; y < 8; ++y)
        std::memcpy(cell + y * w, charset->pixels() + size_t(top + y) * w, size_t(w) * 4);
    gpu_blitTexture(texture, s->cursorX * w, s->cursorY * 8, w, 8, cell);
}

void screenRender()
{
    Screen* s = qel.screen;
    GpuState* gpu = screenGpu();
    if (!s || !gpu)
        return;
    const uint32_t texture = gpu_screenTexture(gpu);
    if (s->uploadPending) {
        s->uploadPending = 0;
        if (Image::screen)
            gpu_blitTexture(texture, 0, 0, Image::screen->width(), Image::screen->height(),
                            Image::screen->pixels());
        if (s->cursorOn)
            uploadCursor(s, texture);
    }
    int y = s->state.aspectY;
    if (s->state.shakeOffset != 0) {
        gpu_clear(gpu, kOpaqueBlack);
        y -= s->state.shakeOffset;
    }
    gpu_viewport(s->state.aspectX, y, s->state.aspectW, s->state.aspectH);
    gpu_drawTextureScaled(gpu, texture);
    for (int i = 0; i < s->layerCount; ++i)
        if (s->layers[i].func)
            s->layers[i].func(&s->state, s->layers[i].data);
}

void screenSetLayer(int n, ScreenLayerFunc func, void* data)
{
    Screen* s = qel.screen;
    if (!s || n < 0 || n >= s->layerCount)
        return;
    s->layers[n].func = func;
    s->layers[n].data = func ? data : nullptr;
}

bool screenLayerUsed(int n)
{
    const Screen* s = qel.screen;
    return s && n >= 0 && n < s->layerCount && s->layers[n].func;
}

ScreenState* screenState()
{
    return qel.screen ? &qel.screen->state : nullptr;
}

const std::vector<std::string>& screenGetGemLayoutNames()
{
    static const std::vector<std::string> none;
    return qel.screen ? qel.screen->gemLayoutNames : none;
}

//----------------------------------------------------------------------------
// Cycle and shake

void screenCycle()
{
    Screen* s = qel.screen;
    if (!s)
        return;
    s->state.currentCycle = s->state.currentCycle >= 15 ? 0 : s->state.currentCycle + 1;
    viewScreen.currentCycle = s->state.currentCycle;
    if (eventLoopHooks.anim)
        anim_advance(eventLoopHooks.anim, float(eventLoopHooks.timerInterval * 0.001));
}

void screenShake(int n)
{
    Screen* s = qel.screen;
    if (!s || !qel.settings || !qel.settings->screenShakes || n <= 0)
        return;
    const unsigned interval = unsigned(qel.settings->shakeInterval > 0 ? qel.settings->shakeInterval : 0);
    // A wait that reports the program quitting ends the shake at once.
    auto wait = [interval] {
        return eventLoopHooks.waitMsecs && eventLoopHooks.waitMsecs(interval);
    };
    for (int i = 0; i < n; ++i) {
        s->state.shakeOffset = s->state.aspectH / 200;
        bool quitting = wait();
        s->state.shakeOffset = 0;
        if (quitting || wait())
            return;
    }
}

//----------------------------------------------------------------------------
// Map area and dungeon view

void screenEraseMapArea()
{
    if (Image::screen)
        Image::screen->fillRect(8, 8, 176, 176, 0, 0, 0, 255);
}

void screenDrawImageInMapArea(uint16_t symbol)
{
    ImageInfo* info = qel.imageMgr ? qel.imageMgr->get(symbol) : nullptr;
    if (!info || !info->image)
        errorFatal("Unable to load image \"%s\"", qel.config ? qel.config->symbolName(symbol) : "");
    info->image->drawSubRect(8, 8, 8, 8, 176, 176);
}

void screenRedrawMapArea()
{
    if (screenGame.mapView)
        screenGame.mapView->update();
}

void screenMakeDungeonView()
{
    Screen* s = qel.screen;
    if (s && !s->dungeonView && screenDungeonOps.create)
        s->dungeonView = screenDungeonOps.create(8, 8, 11, 11);
}

bool screenToggle3DDungeonView()
{
    Screen* s = qel.screen;
    if (!s || !s->dungeonView || !screenDungeonOps.toggle3D)
        return false;
    return screenDungeonOps.toggle3D(s->dungeonView);
}

void screenDetectDungeonTraps()
{
    Screen* s = qel.screen;
    if (s && s->dungeonView && screenDungeonOps.detectTraps)
        screenDungeonOps.detectTraps(s->dungeonView);
}

//----------------------------------------------------------------------------
// Mouse

void screenPointToMouseArea(int* x, int* y)
{
    const Screen* s = qel.screen;
    if (!s)
        return;
    const int scale = s->state.aspectH / 200 > 0 ? s->state.aspectH / 200 : 1;
    *x = (*x - s->state.aspectX) / scale;
    *y = (*y - s->state.aspectY) / scale;
}

// -1, 0 or 1: the side of the line through a and b that p lies on, as
// y = k x + d (or x = a.x for a vertical line).
static int sideOf(const int32_t* a, const int32_t* b, int px, int py)
{
    double offset;
    if (a[0] == b[0]) {
        offset = double(px) - double(a[0]);
    } else {
        const double k = double(b[1] - a[1]) / double(b[0] - a[0]);
        const double d = double(a[1]) - k * double(a[0]);
        offset = k * double(px) + d - double(py);
    }
    return offset > 0 ? 1 : offset < 0 ? -1 : 0;
}

bool pointInMouseArea(int x, int y, const _MouseArea* area)
{
    const int32_t(*p)[2] = area->point;
    if (area->npoints == 2)
        return p[0][0] <= x && x < p[1][0] && p[0][1] <= y && y < p[1][1];
    if (area->npoints != 3)
        return false;
    // Each edge, and the vertex opposite it: the point must lie on the
    // vertex's side of every edge.
    static const int edges[3][3] = {{0, 1, 2}, {1, 2, 0}, {0, 2, 1}};
    for (const auto& e : edges) {
        const int32_t* a = p[e[0]];
        const int32_t* b = p[e[1]];
        const int32_t* c = p[e[2]];
        if (sideOf(a, b, x, y) != sideOf(a, b, c[0], c[1]))
            return false;
    }
    return true;
}

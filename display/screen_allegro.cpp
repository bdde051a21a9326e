// The window, its GL context, the pointers and the presenting of frames.
//
// Index: pointer shapes; geometry; the record; creation and release;
// frames; pointers.

#define GL_GLEXT_PROTOTYPES 1
#include "display/screen_allegro.h"

#include "data/settings.h"
#include "platform/osfile.h"

#include <allegro5/allegro.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Allegro 5.2 declares its core-profile flag only for its unstable
// interface; the value is part of the stable binary interface all the same.
static const int DISPLAY_CORE_PROFILE = 1 << 15;

//----------------------------------------------------------------------------
// Pointer shapes: 32x32 tables of three colours and a hot-spot line, of
// which the arrows use the top-left 24x24 square.

static const char* const w_xpm[] = {
    "32 32 3 1",
    "  c None",
    ". c #FFFFFF",
    "X c #000000",
    "           XX                   ",
    "         XX.X                   ",
    "       XX...X                   ",
    "     XX....X                    ",
    "   XX......X                    ",
    " XX........XXXXXXXX             ",
    "X.................X             ",
    "X.................X             ",
    " XX........XXXXXXXX             ",
    "   XX......X                    ",
    "     XX....X                    ",
    "       XX...X                   ",
    "         XX.X                   ",
    "           XX                   ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "0,6",
};
// The hot spot of this arrow, like the others, sits on its tip: here column 6 of row 0, the left
// of the two topmost black pixels.
static const char* const n_xpm[] = {
    "32 32 3 1",
    "  c None",
    ". c #FFFFFF",
    "X c #000000",
    "      XX                        ",
    "     X..X                       ",
    "     X..X                       ",
    "    X....X                      ",
    "    X....X                      ",
    "   X......X                     ",
    "   X......X                     ",
    "  X........X                    ",
    "  X........X                    ",
    " X..........X                   ",
    " X..........X                   ",
    "X..XXX..XXX..X                  ",
    "XXX  X..X  XXX                  ",
    "     X..X                       ",
    "     X..X                       ",
    "     X..X                       ",
    "     X..X                       ",
    "     X..X                       ",
    "     XXXX                       ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "6,0",
};
// The tip is the black pixel that ends row 6, at column 18, hence the hot spot 18,6.
static const char* const e_xpm[] = {
    "32 32 3 1",
    "  c None",
    ". c #FFFFFF",
    "X c #000000",
    "      XX                        ",
    "      X.XX                      ",
    "      X...XX                    ",
    "       X....XX                  ",
    "       X......XX                ",
    "XXXXXXXX........XX              ",
    "X.................X             ",
    "X.................X             ",
    "XXXXXXXX........XX              ",
    "       X......XX                ",
    "       X....XX                  ",
    "      X...XX                    ",
    "      X.XX                      ",
    "      XX                        ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "18,6",
};
// The lowest row drawn is row 18, with its black pixels at columns 6 and 7, hence the hot spot
// 6,18.
static const char* const s_xpm[] = {
    "32 32 3 1",
    "  c None",
    ". c #FFFFFF",
    "X c #000000",
    "     XXXX                       ",
    "     X..X                       ",
    "     X..X                       ",
    "     X..X                       ",
    "     X..X                       ",
    "     X..X                       ",
    "XXX  X..X  XXX                  ",
    "X..XXX..XXX..X                  ",
    " X..........X                   ",
    " X..........X                   ",
    "  X........X                    ",
    "  X........X                    ",
    "   X......X                     ",
    "   X......X                     ",
    "    X....X                      ",
    "    X....X                      ",
    "     X..X                       ",
    "     X..X                       ",
    "      XX                        ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "6,18",
};

// Indexed by MouseCursor, so the order must follow that enum. Entry 0 is null because the default
// pointer comes from the system.
static const char* const* const cursorTables[MC_COUNT] = {nullptr, w_xpm, n_xpm, e_xpm, s_xpm};

// Turns one table into pixels by matching each character against the three colour keys. The
// caller's buffer must hold 24 x 24 x 4 = 2304 bytes; a cursor number out of range leaves it
// untouched.
bool screenCursorImage(int cursor, uint8_t* rgba, int* hotX, int* hotY)
{
    // MC_DEFAULT is refused together with the numbers out of range, since its table entry is null
    // and would be read below.
    if (cursor <= MC_DEFAULT || cursor >= MC_COUNT)
        return false;
    const char* const* xpm = cursorTables[cursor];
    int w = 0, h = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &w, &h, &colours, &perPixel) != 4 || colours != 3)
        return false;
    // Colour lines: key character, then "c None" or "c #RRGGBB".
    uint8_t keys[3];
    uint32_t values[3];     // 0x00RRGGBB, or 0xFF000000 for none
    for (int i = 0; i < 3; ++i) {
        const char* line = xpm[1 + i];
        keys[i] = uint8_t(line[0]);
        // The search starts after the key character, so a key could itself be '#' without being
        // mistaken for a colour.
        const char* hash = std::strchr(line + 1, '#');
        // Six hex digits never reach the top byte, so the marker for "none" cannot clash with a
        // real colour: "#FFFFFF" gives 0x00FFFFFF.
        values[i] = hash ? uint32_t(std::strtoul(hash + 1, nullptr, 16)) : 0xFF000000u;
    }
    // Only the top-left square is read. The widest arrow spans 19 columns and the tallest 19 rows,
    // so a 24x24 cut loses nothing.
    for (int y = 0; y < SCREEN_CURSOR_SIZE; ++y) {
        const char* row = xpm[4 + y];
        for (int x = 0; x < SCREEN_CURSOR_SIZE; ++x) {
            uint8_t* p = rgba + (y * SCREEN_CURSOR_SIZE + x) * 4;
            // Every pixel starts as four zero bytes, fully transparent; a "none" pixel simply
            // keeps them.
            std::memset(p, 0, 4);
            for (int i = 0; i < 3; ++i) {
                if (uint8_t(row[x]) != keys[i] || values[i] == 0xFF000000u)
                    continue;
                // The bytes go out as red, green, blue, alpha, the memory order makeCursors relies
                // on when it copies whole rows.
                p[0] = uint8_t(values[i] >> 16);
                p[1] = uint8_t(values[i] >> 8);
                p[2] = uint8_t(values[i]);
                p[3] = 255;
            }
        }
    }
    return std::sscanf(xpm[4 + h], "%d,%d", hotX, hotY) == 2;
}

//----------------------------------------------------------------------------
// Geometry

int screenFullScreenScale(int displayW, int displayH, int filter)
{
    // HQX has look-up tables up to 4x only.
    const int most = filter == GPU_FILTER_HQX ? 4 : 6;
    // Tries the largest scale first, and both sides must fit. On 1920x1080 scale 6 needs 1920x1200
    // and is too tall, while 5 needs 1600x1000 and is taken.
    for (int s = most; s >= 2; --s)
        if (GPU_SCREEN_W * s <= displayW && GPU_SCREEN_H * s <= displayH)
            return s;
    // Also the answer for a display smaller than 320x200, where even this view does not fit.
    return 1;
}

int screenViewGeometry(int displayW, int displayH, bool fullscreen, int scale, int filter,
                       ScreenGeometry* g)
{
    // A window scale is used as passed, with no check that it fits the display; only full screen
    // derives its own.
    const int s = fullscreen ? screenFullScreenScale(displayW, displayH, filter) : scale;
    g->displayW = displayW;
    g->displayH = displayH;
    g->aspectW = GPU_SCREEN_W * s;
    g->aspectH = GPU_SCREEN_H * s;
    // Half of the spare space goes on each side: 1920x1080 at scale 5 gives (1920 - 1600) / 2 =
    // 160 here and (1080 - 1000) / 2 = 40 below. A view larger than the display gives negative
    // offsets.
    g->aspectX = (displayW - g->aspectW) / 2;
    g->aspectY = (displayH - g->aspectH) / 2;
    return s;
}

//----------------------------------------------------------------------------
// The record

static ScreenSys* sys = nullptr;
// Kept outside the record, so the hooks survive a re-created window and screenDelete_sys, and may
// be set before screenInit_sys.
static ScreenFrameHooks hooks = {};
static ScreenGeometry shown = {};   // the geometry screenDrawImage draws into

ScreenSys* screenSys() { return sys; }
// The GPU state is embedded in the record, so its address stays the same when the window is
// re-created and changes only with a new record.
GpuState* screenGpu() { return sys ? &sys->gpu : nullptr; }
ALLEGRO_DISPLAY* screenDisplay() { return sys ? sys->display : nullptr; }
ALLEGRO_EVENT_QUEUE* screenEventQueue() { return sys ? sys->queue : nullptr; }

void screenSetFrameHooks(const ScreenFrameHooks* h)
{
    // The entries are copied, so the caller's struct need not outlive the call. Null clears all
    // hooks.
    hooks = h ? *h : ScreenFrameHooks{};
}

//----------------------------------------------------------------------------
// Creation and release

static char message[128];

// Error texts share one static buffer: the caller must not free the result, and the next failure
// overwrites it.
static const char* fail(const char* text)
{
    std::snprintf(message, sizeof message, "%s", text);
    return message;
}

static bool videoIsNull()
{
    std::string value;
    return plat::getEnv("QEL_VIDEO", &value) && value == "null";
}

// Allegro, the keyboard, the mouse and the event queue, once per record.
static bool startAllegro()
{
    // The system must be installed before the two drivers. Passing atexit lets Allegro shut itself
    // down when the process ends.
    if (!al_install_system(ALLEGRO_VERSION_INT, atexit) || !al_install_keyboard() ||
        !al_install_mouse())
        return false;
    sys->queue = al_create_event_queue();
    if (!sys->queue)
        return false;
    // Only the input devices are registered here. The display's events follow in screenInit_sys,
    // once there is a display.
    al_register_event_source(sys->queue, al_get_keyboard_event_source());
    al_register_event_source(sys->queue, al_get_mouse_event_source());
    return true;
}

// Builds the four arrow pointers through one scratch bitmap. A shape that fails is skipped and
// stays null, and screenSetMouseCursor then falls back to the system arrow.
static void makeCursors()
{
    const int oldFlags = al_get_new_bitmap_flags();
    // The new-bitmap flags outlast this function, so they are saved and put back. A memory bitmap
    // keeps the pixels out of the GL context.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(SCREEN_CURSOR_SIZE, SCREEN_CURSOR_SIZE);
    al_set_new_bitmap_flags(oldFlags);
    if (!bitmap)
        return;
    uint8_t pixels[SCREEN_CURSOR_SIZE * SCREEN_CURSOR_SIZE * 4];
    for (int c = MC_WEST; c < MC_COUNT; ++c) {
        int hx = 0, hy = 0;
        if (!screenCursorImage(c, pixels, &hx, &hy))
            continue;
        // This format is red, green, blue, alpha in memory on any machine, matching
        // screenCursorImage. Write-only locking does not preserve the old contents, so the copy
        // below fills every row.
        ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(
            bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
        if (!region)
            continue;
        // Copied row by row because the pitch need not equal 96 bytes and may even be negative.
        for (int y = 0; y < SCREEN_CURSOR_SIZE; ++y)
            std::memcpy(static_cast<uint8_t*>(region->data) + y * region->pitch,
                        pixels + y * SCREEN_CURSOR_SIZE * 4, SCREEN_CURSOR_SIZE * 4);
        al_unlock_bitmap(bitmap);
        sys->cursors[c] = al_create_mouse_cursor(bitmap, hx, hy);
    }
    al_destroy_bitmap(bitmap);
}

// The major, minor and revision numbers of the current context, from its
// version text ("4.5 (Core Profile) Mesa 22.3.6" gives 4, 5, 0).
static bool contextVersion(int* major, int* minor, int* revision)
{
    // Needs a current GL context, which creating the display has just provided.
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!text || !*text)
        return false;
    *major = *minor = *revision = 0;
    // Numbers that do not parse stay 0, so "3.3 text" gives 3, 3, 0, and wholly unreadable text
    // gives 0, 0, 0, which the version check then rejects.
    std::sscanf(text, "%d.%d.%d", major, minor, revision);
    return true;
}

static const char* openDisplay(const SettingsData& settings, int scale)
{
    int flags = ALLEGRO_OPENGL | ALLEGRO_OPENGL_3_0 | ALLEGRO_OPENGL_FORWARD_COMPATIBLE |
                DISPLAY_CORE_PROFILE;
    if (settings.fullscreen)
        flags |= ALLEGRO_FULLSCREEN_WINDOW;
    al_set_new_display_flags(flags);
    // Suggested, not required: an older context then fails the version
    // check below with its own message.
    al_set_new_display_option(ALLEGRO_OPENGL_MAJOR_VERSION, 3, ALLEGRO_SUGGEST);
    al_set_new_display_option(ALLEGRO_OPENGL_MINOR_VERSION, 3, ALLEGRO_SUGGEST);
    // In full-screen window mode Allegro takes the desktop's size instead of this one, so
    // screenInit_sys reads the real size back afterwards.
    sys->display = al_create_display(GPU_SCREEN_W * scale, GPU_SCREEN_H * scale);
    if (!sys->display)
        return fail("Unable to initialize Allegro");
    int major, minor, revision;
    if (!contextVersion(&major, &minor, &revision))
        return fail("Unable to get OpenGL function addresses");
    // Both numbers are compared as one: 3.3 gives 303 and passes, 3.2 gives 302 and fails, 4.0
    // gives 400 and passes. After a failure the display stays in the record, to be released by the
    // next screenInit_sys or screenDelete_sys.
    if (major * 100 + minor < 303) {
        std::snprintf(message, sizeof message, "OpenGL 3.3 is required (version %d.%d.%d)", major,
                      minor, revision);
        return message;
    }
    // Display creation leaves a stale error behind on some drivers.
    while (glGetError() != GL_NO_ERROR) {
    }
    return nullptr;
}

const char* screenInit_sys(const SettingsData& settings, ScreenGeometry* geometry, int reset,
                           const ScreenSysSetup& setup)
{
    // The settings file and the command line may hold any number.
    const int scale = std::clamp<int32_t>(settings.scale, 1, 5);
    // Whether a record exists decides between creating and re-creating; the reset argument has no
    // influence.
    if (!sys) {
        // Zeroed memory matters: null display and pointer entries mean "not made yet" to later
        // tests, and currentCursor starts as MC_DEFAULT.
        sys = static_cast<ScreenSys*>(std::calloc(1, sizeof(ScreenSys)));
        if (!sys)
            return fail("Unable to initialize Allegro");
        // Read once per record, so a re-created window keeps its mode even if the environment has
        // changed.
        sys->headless = videoIsNull();
        if (!sys->headless && !startAllegro())
            return fail("Unable to initialize Allegro");
    } else {
        // reset: a new display and GPU state; the queue and pointers stay.
        (void)reset;
        if (sys->display)
            al_unregister_event_source(sys->queue, al_get_display_event_source(sys->display));
        // The GPU state goes before the display, because destroying the display takes the GL
        // context its objects live in.
        gpu_free(&sys->gpu);
        if (sys->display)
            al_destroy_display(sys->display);
        sys->display = nullptr;
    }
    // The lower bound of 1 prevents a division by zero and a negative duration.
    sys->frameDuration = 1.0 / std::max(settings.framesPerSecond, 1);

    if (sys->headless) {
        // The pretended display is exactly the view, so the offsets are 0: scale 2 gives 640x400
        // for both. Full screen is ignored, as there is no real display to fit.
        sys->scale = screenViewGeometry(GPU_SCREEN_W * scale, GPU_SCREEN_H * scale, false, scale,
                                        settings.filter, geometry);
        shown = *geometry;
        gpu_initHeadless(&sys->gpu);
        return nullptr;
    }

    if (const char* err = openDisplay(settings, scale))
        return err;
    sys->scale = screenViewGeometry(al_get_display_width(sys->display),
                                    al_get_display_height(sys->display), settings.fullscreen,
                                    scale, settings.filter, geometry);
    // screenDrawImage uses this copy for its viewport, so it must follow every change of the
    // display.
    shown = *geometry;
    if (setup.title && *setup.title)
        al_set_window_title(sys->display, setup.title);
    // The west entry stands for the whole set: once it is made, re-creating the window reuses the
    // pointers.
    if (!sys->cursors[MC_WEST])
        makeCursors();
    screenShowMouseCursor(settings.mouseEnabled);

    // Comes after the display and the geometry, since it needs the current context and the view's
    // final size. A non-null result names the resource that failed.
    if (const char* name = gpu_init(&sys->gpu, geometry->aspectW, geometry->aspectH, sys->scale,
                                    settings.filter, &setup.files)) {
        std::snprintf(message, sizeof message, "Unable to obtain OpenGL resource (%s)", name);
        return message;
    }
    al_register_event_source(sys->queue, al_get_display_event_source(sys->display));
    return nullptr;
}

// Does nothing without a record, so calling it twice is harmless. The GPU state is freed first,
// while its context still exists, and the hooks are left set.
void screenDelete_sys()
{
    if (!sys)
        return;
    gpu_free(&sys->gpu);
    for (ALLEGRO_MOUSE_CURSOR*& c : sys->cursors) {
        if (c)
            al_destroy_mouse_cursor(c);
        c = nullptr;
    }
    if (sys->queue)
        al_destroy_event_queue(sys->queue);
    if (sys->display)
        al_destroy_display(sys->display);
    std::free(sys);
    // Clearing the pointer makes the accessors return null and lets a later screenInit_sys start
    // afresh.
    sys = nullptr;
}

//----------------------------------------------------------------------------
// Frames

static void flip()
{
    if (sys && sys->display)
        al_flip_display();
}

// The hooks run even without a window or a record; only the flip depends on a display.
void screenSwapBuffers()
{
    if (hooks.musicUpdate)
        hooks.musicUpdate();
    if (hooks.render)
        hooks.render();
    flip();
}

void screenWait(int n)
{
    if (hooks.uploadToGPU)
        hooks.uploadToGPU();
    screenSwapBuffers();
    // Three frames at 60 a second give 3 / 60 = 0.05 seconds. The time spent on the drawing above
    // is not subtracted, and without a record the result is 0.
    const double seconds = n * (sys ? sys->frameDuration : 0.0);
    // A sleep hook is called in headless mode too, and for zero or negative times. Without one, a
    // headless run does not pause at all.
    if (hooks.sleep)
        hooks.sleep(seconds);
    else if (sys && !sys->headless && seconds > 0)
        al_rest(seconds);
}

float screenFrameDuration()
{
    return sys ? float(sys->frameDuration) : 0.0f;
}

void screenIconify()
{
}

void screenDrawImage(const void* rgba)
{
    if (!sys || sys->headless)
        return;
    static const float black[4] = {0, 0, 0, 1};
    GpuState* gpu = &sys->gpu;
    // Fills the 320x200 screen texture first; scaling happens only when that texture is drawn
    // below.
    gpu_blitTexture(gpu_screenTexture(gpu), 0, 0, GPU_SCREEN_W, GPU_SCREEN_H, rgba);
    // OpenGL cuts a clear to the scissor box, so the scissor is dealt with before the window is
    // cleared.
    gpu_setScissor(nullptr);
    gpu_clear(gpu, black);
    // Set after the clear, which a viewport does not limit, so the margins around the view stay
    // black.
    gpu_viewport(shown.aspectX, shown.aspectY, shown.aspectW, shown.aspectH);
    gpu_drawTextureScaled(gpu, gpu_screenTexture(gpu));
}

void screenPresentImage(const void* rgba)
{
    screenDrawImage(rgba);
    flip();
}

//----------------------------------------------------------------------------
// Pointers

void screenSetMouseCursor(int cursor)
{
    // The range check also guards the array index below.
    if (!sys || cursor == sys->currentCursor || cursor < 0 || cursor >= MC_COUNT)
        return;
    // Noted even when there is no display, so headless callers still see the last shape selected.
    sys->currentCursor = cursor;
    if (!sys->display)
        return;
    // A pointer that could not be made shows the system arrow, though currentCursor keeps the
    // requested number.
    if (cursor == MC_DEFAULT || !sys->cursors[cursor])
        al_set_system_mouse_cursor(sys->display, ALLEGRO_SYSTEM_MOUSE_CURSOR_DEFAULT);
    else
        al_set_mouse_cursor(sys->display, sys->cursors[cursor]);
}

// Changes visibility only and leaves the selected shape alone. screenInit_sys calls it for each
// new display, as visibility is set per display.
void screenShowMouseCursor(bool show)
{
    if (!sys || !sys->display)
        return;
    if (show)
        al_show_mouse_cursor(sys->display);
    else
        al_hide_mouse_cursor(sys->display);
}

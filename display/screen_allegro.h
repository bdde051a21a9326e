// The window: an Allegro display with an OpenGL 3.3 core context, in a
// window at an integer scale of the 320x200 screen or as a full-screen
// window, the event queue of keyboard, mouse and display events, the four
// arrow pointers and the presenting of frames.
//
// With QEL_VIDEO=null in the environment when the window is first made,
// there is no window and no GL context: the renderer runs on its headless
// state (display/gpu.h), frames are "presented" by the frame hooks alone
// and every call is accepted.
//
// Allegro's own drawing does not work on a core context; it serves here
// only for the display, its context, the events, the pointers and the flip.
#ifndef DISPLAY_SCREEN_ALLEGRO_H
#define DISPLAY_SCREEN_ALLEGRO_H

#include "display/gpu.h"

#include <cstdint>

struct ALLEGRO_DISPLAY;
struct ALLEGRO_EVENT_QUEUE;
struct ALLEGRO_MOUSE_CURSOR;
struct SettingsData;

// Pointer shapes, numbered as the directions are.
enum MouseCursor {
    MC_DEFAULT = 0,     // the system arrow
    MC_WEST,
    MC_NORTH,
    MC_EAST,
    MC_SOUTH,
    MC_COUNT
};

// Where the screen is shown: the display's real size and the view (the
// scaled 320x200 screen) centred in it, in window pixels.
struct ScreenGeometry {
    int32_t displayW, displayH;
    int32_t aspectW, aspectH;
    int32_t aspectX, aspectY;
};

struct ScreenSys {
    ALLEGRO_EVENT_QUEUE* queue;
    ALLEGRO_DISPLAY* display;
    ALLEGRO_MOUSE_CURSOR* cursors[MC_COUNT];   // entry 0 stays null
    double frameDuration;       // seconds: 1 / frames a second
    int32_t currentCursor;      // MouseCursor last selected
    GpuState gpu;
    bool headless;              // QEL_VIDEO=null
    int32_t scale;              // the scale the view was made at
};

// What the window needs from the loaded module.
struct ScreenSysSetup {
    const char* title;      // window title (the game's title); may be null
    GpuFiles files;         // the module layers' named files
};

// Work of the layers above that a frame runs.  Any entry may be null.
struct ScreenFrameHooks {
    void (*musicUpdate)();  // the sound layer's music step
    void (*render)();       // the screen layer's frame drawing
    void (*uploadToGPU)();  // marks the screen image for upload (screenWait)
    void (*sleep)(double seconds);  // replaces al_rest in screenWait
};

// Creates (reset 0) or re-creates (reset 1) the window and the GPU state
// from the settings scale, fullscreen, filter, mouseEnabled and
// framesPerSecond, and fills the geometry.  Null on success, else the text
// of the fatal error: "Unable to initialize Allegro", "OpenGL 3.3 is
// required (version %d.%d.%d)", "Unable to get OpenGL function addresses",
// "Unable to obtain OpenGL resource (%s)".  A window scale outside 1..5 is
// taken as the nearest of them.
const char* screenInit_sys(const SettingsData& settings, ScreenGeometry* geometry, int reset,
                           const ScreenSysSetup& setup);
// Frees the GPU state, the pointers, the queue and the display.
void screenDelete_sys();

// The window-system record and its GPU state; null before screenInit_sys
// and after screenDelete_sys.
ScreenSys* screenSys();
GpuState* screenGpu();
// The display (null without a window) and the event queue, for the event
// loop.
ALLEGRO_DISPLAY* screenDisplay();
ALLEGRO_EVENT_QUEUE* screenEventQueue();

void screenSetFrameHooks(const ScreenFrameHooks* hooks);

// Music step, frame drawing, then the flip.
void screenSwapBuffers();
// Marks the screen for upload, music step, frame drawing, flip, then sleeps
// n frame durations.
void screenWait(int n);
float screenFrameDuration();
void screenIconify();

// Nothing when the shape is already current.
void screenSetMouseCursor(int cursor);
void screenShowMouseCursor(bool show);

// Draws a 320x200 RGBA image (4 bytes a pixel, rows top first) into the
// view through the chosen filter over a black window, without presenting
// it; screenPresentImage also flips.  For a caller with no screen layer.
void screenDrawImage(const void* rgba);
void screenPresentImage(const void* rgba);

//----------------------------------------------------------------------------
// Pieces of screenInit_sys, pure and shown to the tests

// The full-screen scale: the largest s from 6 (4 with HQX) down to 2 whose
// s x 320 by s x 200 view fits the display, else 1.
int screenFullScreenScale(int displayW, int displayH, int filter);
// The view for a display: at the window scale, or in full screen at
// screenFullScreenScale; returns the scale chosen.
int screenViewGeometry(int displayW, int displayH, bool fullscreen, int scale, int filter,
                       ScreenGeometry* geometry);

constexpr int SCREEN_CURSOR_SIZE = 24;
// The 24x24 RGBA picture (transparent, opaque white or opaque black
// pixels) and hot spot of arrow cursor 1..4; false for another number.
bool screenCursorImage(int cursor, uint8_t* rgba, int* hotX, int* hotY);

#endif

// What the shell calls of the screen layer, the renderer, the sound
// interface and the stage controllers.
//
// The intro, the game and the module browser live in the libraries above
// the shell, which hand their controllers over through `stages` when the
// program starts.  The screen layer and the sound interface sit below the
// shell; the shell reaches the parts of them that its stage loop and pause
// screen use through these tables too, so that tests can record the calls
// and the program runs without the parts that are not there.  The entries
// of the window layer start out as its functions; every other entry starts
// null, and the shell does without it (saying so where the program cannot
// do its work without it).
#ifndef SHELL_HOOKS_H
#define SHELL_HOOKS_H

#include <cstdint>

class Controller;
struct ScreenState;
struct _MouseArea;

// A screen layer: drawn over each frame with the screen's state.
typedef void (*ScreenLayerFunc)(ScreenState* state, void* data);

// The start-up progress bar and its caption.
struct LoadingScreen {
    int x = 60, y = 100, w = 200, h = 10;       // 320x200 screen coordinates
    int max = 2;                                // the bar runs from 0 to max
    uint8_t border[4] = {240, 240, 240, 255};   // RGBA
    uint8_t bar[4] = {0, 0, 128, 255};
    int borderWidth = 1;
    const char* text = "Loading...";
    int column = 15, row = 11;                  // text cell of the caption
};

struct ShellScreenHooks {
    // screenInit with this many layer slots, and screenDelete.  Under
    // QEL_VIDEO=null (seams_nullVideo) the screen layer starts without a
    // window: the screen image is still drawn, the GPU calls do nothing.
    void (*init)(int layerCount) = nullptr;
    void (*free)() = nullptr;
    // screenSwapBuffers: the music update, the frame drawn and presented.
    void (*swapBuffers)();
    // screenSetLayer (a null function removes the layer), screenLayerUsed.
    void (*setLayer)(int layer, ScreenLayerFunc func, void* data) = nullptr;
    bool (*layerUsed)(int layer) = nullptr;
    // screenSetMouseCursor: 0 the system arrow, 1..4 the direction arrows.
    void (*setMouseCursor)(int shape);
    // Runs the pause screen's layout program over the whole display with
    // the screen's fonts and the one text given, into GUI draw list 0, and
    // closes the list.
    void (*layoutPause)(const uint8_t* text, unsigned length) = nullptr;
    // gpu_drawGui: draws a GUI draw list whole.
    void (*drawGui)(int list, int widgetId, int pressed);
    // screenPointToMouseArea and pointInMouseArea.
    void (*pointToMouseArea)(int* x, int* y) = nullptr;
    bool (*pointInMouseArea)(int x, int y, const _MouseArea* area) = nullptr;
    // Shows the progress bar with its caption, advanced once (to 1 of max),
    // and presents the frame at once.
    void (*showLoading)(const LoadingScreen& screen) = nullptr;
    // Tile::initSymbols: interns the tile names of the configuration.
    void (*initTileSymbols)() = nullptr;
    // ImageMgr::freeResourceGroup.
    void (*freeImageGroup)(uint16_t group) = nullptr;
    // The 320x200 RGBA screen image, or null while there is none.
    const uint8_t* (*pixels)() = nullptr;

    ShellScreenHooks();     // the window layer's functions
};

struct ShellSoundHooks {
    // soundInit and soundDelete (which may be called without soundInit).
    void (*init)() = nullptr;
    void (*free)() = nullptr;
    // soundSuspend: 1 suspends all sound, 0 resumes it.
    void (*suspend)(int on) = nullptr;
    // soundFreeResourceGroup.
    void (*freeGroup)(uint16_t group) = nullptr;
    // soundPlay of a Sound id: the prompts' refusal (4), the menus' choice
    // (31) and cursor (32).
    void (*play)(int sound) = nullptr;
    // musicUpdate: the music step run before each frame is drawn.
    void (*musicUpdate)() = nullptr;
};

struct ShellStageHooks {
    // New controllers of the intro (stage 1), the game (stage 2) and the
    // module browser, owned by the caller.
    Controller* (*newIntro)() = nullptr;
    Controller* (*newGame)() = nullptr;
    Controller* (*newGameBrowser)() = nullptr;
};

struct ShellHooks {
    ShellScreenHooks screen;
    ShellSoundHooks sound;
    ShellStageHooks stages;
};

extern ShellHooks shellHooks;

// Writes "qel: <what> is not built yet" to standard error, once for each
// text, when the program reaches a part that is not there.
void shellMissing(const char* what);

#endif

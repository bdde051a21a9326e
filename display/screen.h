// The screen layer: the 320x200 screen image that all 2-D drawing goes
// into, and the Screen object around it.
//
// The Screen (qel.screen) holds the layer callbacks drawn over each frame,
// the text output (the message area, text at cells, the text cursor and
// the prompt), the text colour, the screen cycle, the shaking, the window
// point to screen point conversion and the mouse-area test, the gem
// layouts, the dungeon view and the three texture fonts.  It renders a
// frame by uploading the screen image when something marked it changed
// (screenUploadToGPU) and drawing it scaled through the renderer's filter,
// then the layers.  It also makes and deletes the image manager
// (qel.imageMgr), the screen image (Image::screen), the tile animations
// and the tiles' pictures.
//
// Text cells are the charset's glyph width wide (8) and 8 pixels high:
// cell (col, row) is at pixel (col x width, row x 8), 40 x 25 cells.  The
// message area is the 16 x 12 cells at column 24, row 12; its write
// position is the game context's (screenGame), and screenMessage writes
// nothing while no game runs.  Colour codes 19..25 in messages select the
// text colours when the enhancements and the text colours are both on.
//
// What the screen shows in letters (the message area, text at cells, the
// text views) can be observed through the text sink, one line for each
// line shown, colour codes left out: the test seam QEL_TRANSCRIPT writes
// it to a file.
//
// Index: types; what the layers above fill in; life cycle; frame; text;
// map area and dungeon view; mouse; the text sink.  Main thread only.
#ifndef DISPLAY_SCREEN_H
#define DISPLAY_SCREEN_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ImageInfo;
class TileAnimSet;
class View;
struct _MouseArea;
struct Layout;
struct SettingsData;
struct TxfHeader;

//----------------------------------------------------------------------------
// Types

// The view state handed to the layer callbacks and the views.
struct ScreenState {
    TileAnimSet* tileAnims;             // owned by the screen
    const TxfHeader* const* fonts;      // the three texture fonts (SCREEN_FONT_COUNT)
    int32_t currentCycle;               // 0..15
    int32_t shakeOffset;                // display pixels the view is lowered by
    int32_t displayW, displayH;         // the window's size
    int32_t aspectW, aspectH;           // the view (the scaled screen image)
    int32_t aspectX, aspectY;           // where the view lies in the window
};

// A screen layer: drawn over each frame with the screen's state.
typedef void (*ScreenLayerFunc)(ScreenState* state, void* data);

struct ScreenLayer {
    ScreenLayerFunc func;
    void* data;
};

constexpr int SCREEN_FONT_COUNT = 3;
// The texture fonts loaded at start, in font-table order.
extern const char* const screenFontFiles[SCREEN_FONT_COUNT];

// The text colour index that draws glyphs as the charset has them.
constexpr uint16_t SCREEN_TEXT_PLAIN = 18;
// The prompt glyph screenPrompt writes.
constexpr int SCREEN_PROMPT_GLYPH = 16;

struct Screen {
    ScreenLayer* layers;                // layerCount slots
    std::vector<std::string> gemLayoutNames;    // kind-1 layouts, in module order
    const Layout* gemLayout;            // the kind-1 layout named by the gemLayout setting
    const Layout* dungeonGemLayout;     // the first kind-2 layout
    View* dungeonView;                  // owned; null until screenMakeDungeonView
    std::map<std::string, int> dungeonTileChars;    // tile name: charset glyph
    ImageInfo* charset;                 // the image manager's "charset"
    ImageInfo* gemTiles;                // "gemtiles", loaded by the gem view on first use
    char* textBuffer;                   // SCREEN_TEXT_BUFFER characters
    ScreenState state;
    int16_t cursorX, cursorY;           // the text cursor's cell
    bool cursorOn;
    uint8_t* fontFiles[SCREEN_FONT_COUNT];      // the loaded files, malloc'd
    const TxfHeader* fonts[SCREEN_FONT_COUNT];  // their glyph tables (state.fonts)
    uint16_t needPrompt;                // 1 at start
    uint16_t textColor;                 // index into fontColor; SCREEN_TEXT_PLAIN
    uint8_t uploadPending;
    uint8_t layerCount;
    uint8_t blockingGrid[11][11];       // the map view's line of sight
    uint8_t visibilityGrid[11][11];
};

// The shared text buffer: 1023 characters and the terminator.
constexpr size_t SCREEN_TEXT_BUFFER = 1024;

//----------------------------------------------------------------------------
// What the layers above fill in

// What the screen layer reads of the running game: the game controller
// points these at the game context's fields while a game runs and sets
// them back to null when the context goes.
struct ScreenGameLink {
    int32_t* line = nullptr;            // message-area line, 0..11 (Context::line)
    int32_t* col = nullptr;             // its column, 0..16 (Context::col)
    const uint8_t* castleTalk = nullptr;    // spaces at column 0 are dropped while set
    View* mapView = nullptr;            // the game controller's map view
};

extern ScreenGameLink screenGame;

// The dungeon view's operations, filled in by the dungeon view: the screen
// owns the view it makes.  An empty entry does nothing (and makes none).
struct ScreenDungeonOps {
    View* (*create)(int x, int y, int columns, int rows) = nullptr;
    void (*destroy)(View* view) = nullptr;
    // Switches between the first-person picture and the tile map; the new
    // first-person flag.
    bool (*toggle3D)(View* view) = nullptr;
    void (*detectTraps)(View* view) = nullptr;
    // Takes the module's wall and object pictures afresh.
    void (*cacheGraphicData)(View* view) = nullptr;
};

extern ScreenDungeonOps screenDungeonOps;

//----------------------------------------------------------------------------
// Life cycle

// Builds the screen with layerCount empty layers into qel.screen, loads the
// three texture fonts, opens the window (or the headless renderer under
// QEL_VIDEO=null) and runs screenInit_data.  A font that is missing or
// refused, a window that cannot be opened, and every fatal condition of
// screenInit_data end the program with a fatal error.
void screenInit(int layerCount);
// The per-module part: the screen image, the image manager and its
// "charset", the tile animations, the gem layouts, the dungeon tile
// characters and the tiles' pictures.  Fatal: "Unable to load image
// \"charset\"", "Unable to find tile animations", "no gem layout named %s
// found!\n", "no dungeon gem layout found!\n".
void screenInit_data(Screen* screen, const SettingsData& settings);
// Rebuilds the window and the images after a change of scale, full screen
// or filter, announced before (no payload) and after (the ScreenState) on
// the notification bus as SENDER_SCREEN.  Layers, the text cursor, the
// fonts, the dungeon view and the text buffer stay.
void screenReInit();
// Frees everything the screen made; nothing without a screen.
void screenDelete();

//----------------------------------------------------------------------------
// Frame

// Marks the screen image for upload at the next frame.
void screenUploadToGPU();
// Draws the frame: the screen image (uploaded when marked, the text cursor
// written into the texture over it), lowered by the shake offset, then the
// layers in order.  The renderer's frame hooks call it.
void screenRender();
// Installs layer n (a null function removes it); nothing past the layers.
void screenSetLayer(int n, ScreenLayerFunc func, void* data);
bool screenLayerUsed(int n);
// Null without a screen.
ScreenState* screenState();
// The cycle steps 0..15 round, and the event loop's animation pool moves
// by one timer interval.
void screenCycle();
// n times: the view lowered by one scale unit for shakeInterval ms, then
// back for as long; only with the screenShakes setting on.  Stops early
// when the program quits.
void screenShake(int n);
// The gem layout names of the module, in module order.
const std::vector<std::string>& screenGetGemLayoutNames();

//----------------------------------------------------------------------------
// Text

// Formats into the text buffer (at most 1023 characters) and writes it
// into the message area; nothing while no game runs.
void screenMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes n characters into the message area with word wrap, scrolling and
// the control characters 8 (back), 9 and 32 (space), 10 (newline), 13
// (column 0), 18 (skip a column) and 19..25 (colours); then the text
// cursor is on at the write position and a prompt is pending.
void screenMessageN(const char* text, int n);
// Column 0 of the next line (the area scrolls at the last line); the text
// cursor on at its start.
void screenCrLf();
// The text's first line centred in the 16 columns, then newlines.
void screenMessageCenter(const char* text, int newlines);
// The prompt glyph, when a prompt is pending, the cursor is on and the
// write position is at column 0.
void screenPrompt();
// Formats into the text buffer and draws each character at the cells from
// (col, row) on, control characters included.
void screenTextAt(int col, int row, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// One glyph at a cell: as the charset has it in the plain colour, else
// recoloured (codes from 32) on black.
void screenShowChar(int ch, int col, int row);
// Selects the colour of code 19..25 when the text colours are on.
void screenTextColor(int code);
void screenShowCursor(bool on);
// Moves the text cursor and turns it on.
void screenSetCursorPos(int col, int row);
bool screenCursorEnabled();
void screenCursorPos(int* col, int* row);
// Opaque black over w x h cells from a cell.
void screenEraseTextArea(int col, int row, int w, int h);

//----------------------------------------------------------------------------
// Map area and dungeon view

// Opaque black over the 176x176 map area at (8, 8).
void screenEraseMapArea();
// The map area of the named picture copied into the map area; a name that
// gives no picture is the fatal error "Unable to load image \"%s\"".
void screenDrawImageInMapArea(uint16_t symbol);
// Shows the game's map view's highlight again (View::update).
void screenRedrawMapArea();
// Makes the dungeon view at (8, 8), 11 x 11 cells, when there is none.
void screenMakeDungeonView();
// The new first-person flag; false without a dungeon view.
bool screenToggle3DDungeonView();
void screenDetectDungeonTraps();

//----------------------------------------------------------------------------
// Mouse

// A window point into screen-image coordinates.
void screenPointToMouseArea(int* x, int* y);
// Whether a screen point lies in a rectangle (two points) or triangle
// (three points) area; never for another point count.
bool pointInMouseArea(int x, int y, const _MouseArea* area);

//----------------------------------------------------------------------------
// The text sink

// Receives each line of text shown, without its colour codes or trailing
// blanks.
typedef void (*ScreenTextSink)(const char* line, size_t length, void* user);
// Installs the sink (null: none); it outlives screens.
void screenSetTextSink(ScreenTextSink sink, void* user);
// Hands the lines still being written to the sink: the message area's
// current line and the last row of text drawn at cells.
void screenFlushText();
// A glyph drawn at a text cell of the screen image, for the sink: codes 32
// to 126 are letters, every other code shows as a blank.  The screen's own
// text and the text views call it.
void screenNoteGlyph(int col, int row, int code);

#endif

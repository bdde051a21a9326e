// Views: rectangles of the 320x200 screen image that one part of the
// program draws into (the map view, the statistics area's text, the intro's
// pictures, the start-up progress bar).  A View knows its rectangle in
// screen-image pixels and in display pixels, and one highlight rectangle
// that is shown inverted; inverting twice restores it, so an owner that
// redraws its view calls update() to show the highlight again.  The kinds
// are TileView (display/tileview.h), TextView (display/textview.h),
// ImageView (display/imageview.h) and ProgressBar (display/progress_bar.h).
//
// Views draw at once into the screen image (Image::screen), which the
// renderer shows at the next frame.  Main thread only.
#ifndef DISPLAY_VIEW_H
#define DISPLAY_VIEW_H

#include "display/image.h"

#include <cstdint>

class TileAnimSet;

// What the tiles and views read of the screen layer: its tile animations,
// its cycle (0..15), where the view lies in the window, its text cursor
// and its text sink.  The screen layer keeps these current; until it fills
// them (and in tests) there are no animations, the cycle is 0, the view is
// shown at scale 1 at (0, 0) and cursor and sink calls are ignored.
struct ViewScreen {
    TileAnimSet* tileAnims = nullptr;
    int32_t currentCycle = 0;
    int32_t aspectX = 0, aspectY = 0;
    int32_t aspectH = 200;
    void (*setCursorPos)(int column, int row) = nullptr;    // screenSetCursorPos
    void (*showCursor)(int on) = nullptr;                   // screenShowCursor
    // Told of every glyph a text view draws, at its text cell of the
    // screen: the screen's text sink (screenNoteGlyph).
    void (*noteGlyph)(int column, int row, int code) = nullptr;
};

extern ViewScreen viewScreen;

// The text colours: seven triplets of shades (light, middle, dark) that
// the colour codes 19..25 select at index (code - 19) x 3, then the text
// background, two transparent entries and the background of a selected
// row.
constexpr int FONT_COLOR_COUNT = 25;
enum FontColorIndex {
    FONT_GREY = 0, FONT_BLUE = 3, FONT_PURPLE = 6, FONT_GREEN = 9, FONT_RED = 12,
    FONT_YELLOW = 15, FONT_WHITE = 18,
    FONT_BACKGROUND = 21, FONT_TRANSPARENT = 22, FONT_SELECTED = 24
};
extern const RGBA fontColor[FONT_COLOR_COUNT];

// The colour control characters of the text.
enum TextColorCode {
    TEXT_GREY = 19, TEXT_BLUE, TEXT_PURPLE, TEXT_GREEN, TEXT_RED, TEXT_YELLOW, TEXT_NORMAL
};

class View {
public:
    View(int x, int y, int width, int height);
    virtual ~View() {}

    // Recomputes the display rectangle after a change of the window's scale.
    virtual void reinit();
    // Removes the highlight and fills the view with opaque black.
    virtual void clear();
    // Inverts the highlight rectangle again, when there is one.
    virtual void update();
    // The same; the arguments are not used.
    virtual void update(int x, int y, int w, int h);
    // Stores the rectangle (view-relative) and inverts it; an earlier
    // highlight is not removed first.
    virtual void highlight(int x, int y, int w, int h);
    // Inverts the stored rectangle back and forgets it.
    virtual void unhighlight();

    // Stores the rectangle without drawing it.
    void setHighlight(int x, int y, int w, int h);
    void drawHighlighted() { update(); }

    // Display pixels, y measured from the bottom of the view area.
    int32_t screenX = 0, screenY = 0, screenWidth = 0, screenHeight = 0;
    // Screen-image pixels.
    int32_t x, y, width, height;
    // Relative to the view; a width of 0 or less is none.
    int16_t highlightX = 0, highlightY = 0, highlightW = 0, highlightH = 0;

    View(const View&) = delete;
    View& operator=(const View&) = delete;
};

// The factor by which the screen image is shown (at least 1).
int view_scale();

#endif

// A view of 8x8 text cells: the statistics area, the intro's menus and
// story, the prompts.  Glyph g of the charset picture is the 8x8 square at
// (0, 8g); codes 32 and up are drawn in the foreground shades of
// fontColor, lower codes are pictures drawn in their own colours.  The
// colour codes 19..25 in a text change the foreground and take no cell.
#ifndef DISPLAY_TEXTVIEW_H
#define DISPLAY_TEXTVIEW_H

#include "display/view.h"

#include <cstdint>
#include <string>

class TextView : public View {
public:
    // The "charset" picture of the image manager; fetched again when the
    // manager's pictures may have been deleted since.
    static Image* charset;

    // columns x rows cells at (x, y); white on black, the cursor off at (0, 0).
    TextView(int x, int y, int columns, int rows);

    // Fetches the charset again as well.
    void reinit() override;

    void drawChar(int code, int column, int row);
    // drawChar, then the pixel rows of the cell whose bits are set in mask
    // (bit n: row n) filled with opaque black.
    void drawCharMasked(int code, int column, int row, int mask);
    // Draws the text from a cell on, one cell a character; the colour codes
    // set the foreground (which stays so afterwards), characters 128..255
    // take a cell and draw nothing.
    void textAt(int column, int row, const char* text);
    // With text colours on: the row from column - 1 on a selected
    // background, the text over it; otherwise textAt.
    void textSelectedAt(int column, int row, const char* text);
    void textAtFmt(int column, int row, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // The text with its character at index shown in yellow (with text
    // colours on).
    void textAtKey(int column, int row, const char* text, int index);
    // Moves the contents up one text row and blanks the last.
    void scroll();

    // Turns the cursor on at the cell (a column past the view wraps to the
    // next rows) and moves the screen's text cursor there.
    void setCursorPos(int column, int row);
    void syncCursorPos();
    void showCursor();
    void hideCursor();
    // The cell of a window point in display pixels; it may lie outside the
    // view.
    void mouseTextPos(int px, int py, int& column, int& row) const;

    // The status letter coloured (poisoned green, sleeping purple, dead
    // red) with text colours on.
    static std::string colorizeStatus(char letter);
    // The text with its character at index yellow, with text colours on.
    static std::string highlightKey(const std::string& text, int index);
    // Both the enhancements and the text colours are on.
    static bool colorsOn();

    uint16_t columns, rows;
    int16_t cursorX = 0, cursorY = 0;
    uint8_t colorBg = FONT_BACKGROUND;
    uint8_t colorFg = FONT_WHITE;
    uint8_t cursorEnabled = 0;
    uint8_t cursorFollowsText = 0;

private:
    static void fetchCharset();
    void moveScreenCursor();
};

#endif

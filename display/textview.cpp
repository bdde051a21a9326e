/*
 * Draws 8x8 glyphs of the shared charset picture into a view's grid of columns and rows, and keeps
 * that view's text cursor. Strings end up in textAt, which turns embedded colour codes into the
 * foreground colour and hands the glyphs to drawChar. Glyph notices and cursor moves leave through
 * the viewScreen hooks, each tested for null before use. Colours set by one string stay in the
 * view for the next.
 */
#include "display/textview.h"

#include "data/services.h"
#include "data/settings.h"
#include "display/imagemgr.h"

#include <cstdarg>
#include <cstdio>

Image* TextView::charset = nullptr;
static uint32_t charsetEpoch = 0;

void TextView::fetchCharset()
{
    ImageInfo* info = qel.imageMgr ? qel.imageMgr->get(ImageMgr::sym[IMG_CHARSET]) : nullptr;
    charset = info ? info->image : nullptr;
    // Recorded even when no picture was found, so drawChar does not ask again for each glyph until
    // the epoch moves.
    charsetEpoch = ImageMgr::pictureEpoch;
}

TextView::TextView(int x_, int y_, int columns_, int rows_)
    : View(x_, y_, columns_ * 8, rows_ * 8), columns(uint16_t(columns_)), rows(uint16_t(rows_))
{
    if (!charset || charsetEpoch != ImageMgr::pictureEpoch)
        fetchCharset();
}

void TextView::reinit()
{
    View::reinit();
    fetchCharset();
}

bool TextView::colorsOn()
{
    static const SettingsData defaults;
    const SettingsData& s = qel.settings ? *qel.settings : defaults;
    return s.enhancements && s.textColorization;
}

void TextView::drawChar(int code, int column, int row)
{
    // The picture may have gone with a resource group or its manager.
    if (charsetEpoch != ImageMgr::pictureEpoch)
        fetchCharset();
    if (!charset)
        return;
    charset->drawLetter(x + column * 8, y + row * 8, 0, code * 8, 8, 8,
                        code >= 32 ? &fontColor[colorFg] : nullptr, &fontColor[colorBg]);
    if (viewScreen.noteGlyph)
        viewScreen.noteGlyph((x + column * 8) / 8, (y + row * 8) / 8, code);
}

// The glyph is drawn first and then cut: bit n of mask blackens pixel row n, so 0x81 blanks the
// top and bottom rows.
void TextView::drawCharMasked(int code, int column, int row, int mask)
{
    drawChar(code, column, row);
    if (!Image::screen)
        return;
    for (int n = 0; n < 8; ++n)
        if (mask & (1 << n))
            Image::screen->fillRect(x + column * 8, y + row * 8 + n, 8, 1, 0, 0, 0, 255);
}

void TextView::textAt(int column, int row, const char* text)
{
    for (const char* p = text; *p; ++p) {
        // Characters are signed: 128..255 select no glyph.
        const int c = int8_t(*p);
        // A colour code takes no column; the foreground index advances by 3 per code, so TEXT_GREY
        // + 2 gives 6.
        if (c >= TEXT_GREY && c <= TEXT_NORMAL) {
            colorFg = uint8_t((c - TEXT_GREY) * 3);
            continue;
        }
        if (c >= 0)
            drawChar(c, column, row);
        ++column;
    }
    if (cursorFollowsText) {
        cursorX = int16_t(column);
        cursorY = int16_t(row);
        if (cursorEnabled)
            moveScreenCursor();
    }
}

void TextView::textSelectedAt(int column, int row, const char* text)
{
    if (!colorsOn()) {
        textAt(column, row, text);
        return;
    }
    // Set before the bar and the text so both share the background. With 15 columns and column 1,
    // the bar covers cells 0 to 13.
    colorBg = FONT_SELECTED;
    // The selected row's bar: columns - 1 cells from column - 1, kept
    // inside the view.
    for (int c = column - 1; c < column - 1 + columns - 1; ++c)
        if (c >= 0 && c < columns)
            drawChar(' ', c, row);
    textAt(column, row, text);
    colorBg = FONT_BACKGROUND;
}

void TextView::textAtFmt(int column, int row, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    textAt(column, row, buffer);
}

void TextView::textAtKey(int column, int row, const char* text, int index)
{
    textAt(column, row, highlightKey(text, index).c_str());
}

void TextView::scroll()
{
    if (Image::screen) {
        Image32* s = &Image::screen->img;
        image32_blitRect(s, x, y, s, x, y + 8, width, height - 8, Image::blending);
        Image::screen->fillRect(x, y + height - 8, width, 8, 0, 0, 0, 255);
    }
    update();
}

void TextView::moveScreenCursor()
{
    if (viewScreen.setCursorPos)
        viewScreen.setCursorPos(x / 8 + cursorX, y / 8 + cursorY);
}

void TextView::setCursorPos(int column, int row)
{
    // Columns past the right edge carry into following rows: with 16 columns, column 35 on row 2
    // becomes column 3 on row 4. The test for zero columns keeps the loop from running forever.
    while (columns && column >= columns) {
        column -= columns;
        ++row;
    }
    cursorEnabled = 1;
    cursorX = int16_t(column);
    cursorY = int16_t(row);
    moveScreenCursor();
}

void TextView::syncCursorPos()
{
    moveScreenCursor();
}

void TextView::showCursor()
{
    cursorEnabled = 1;
    moveScreenCursor();
}

void TextView::hideCursor()
{
    // The position is kept, so showCursor brings the cursor back where it was.
    cursorEnabled = 0;
    if (viewScreen.showCursor)
        viewScreen.showCursor(0);
}

// Undoes the window offset and scale before subtracting the view's origin: at scale 2 with no
// offset and x 8, pixel 100 gives (50 - 8) / 8 = column 5. The result is not limited to the view.
void TextView::mouseTextPos(int px, int py, int& column, int& row) const
{
    const int s = view_scale();
    column = ((px - viewScreen.aspectX) / s - x) / 8;
    row = ((py - viewScreen.aspectY) / s - y) / 8;
}

std::string TextView::colorizeStatus(char letter)
{
    char code = 0;
    if (colorsOn()) {
        switch (letter) {
        case 'P': code = TEXT_GREEN; break;
        case 'S': code = TEXT_PURPLE; break;
        case 'D': code = TEXT_RED; break;
        default: break;
        }
    }
    if (!code)
        return std::string(1, letter);
    return std::string{code, letter, char(TEXT_NORMAL)};
}

std::string TextView::highlightKey(const std::string& text, int index)
{
    if (!colorsOn() || index < 0 || size_t(index) >= text.size())
        return text;
    // The codes add two characters but no columns, so text after the key keeps its place.
    return text.substr(0, size_t(index)) + char(TEXT_YELLOW) + text[size_t(index)] +
           char(TEXT_NORMAL) + text.substr(size_t(index) + 1);
}

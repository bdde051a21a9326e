// The screen layer's text: the message area with its word wrap, scrolling
// and colour codes, text at cells, the text cursor and the prompt, and the
// text sink that observes every line shown.
//
// Index: glyphs; the message area; text at cells and the cursor; the text
// sink.

#include "display/screen.h"

#include "data/services.h"
#include "data/settings.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/textview.h"
#include "display/view.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The message area: 16 columns by 12 lines of cells from column 24, row 12.
static const int kAreaCol = 24, kAreaRow = 12, kAreaCols = 16, kAreaLines = 12;

namespace {

// What the text sink is told, and what it has been shown so far of the
// lines still being written.
struct TextSink {
    ScreenTextSink func = nullptr;
    void* user = nullptr;
    // The message area's current line: its letters, the row they are on
    // (-1 none) and whether anything was drawn there since it began.
    char line[kAreaCols];
    int lineRow = -1;
    bool lineUsed = false;
    // The last row of text drawn at cells elsewhere (-1 none).
    char cells[40];
    int cellRow = -1;
};

TextSink sink;

void deliver(const char* text, size_t n)
{
    while (n > 0 && text[n - 1] == ' ')
        --n;
    if (sink.func)
        sink.func(text, n, sink.user);
}

void flushCells()
{
    if (sink.cellRow < 0)
        return;
    sink.cellRow = -1;
    // A row that shows no letters was cleared, not written.
    size_t n = sizeof sink.cells;
    while (n > 0 && sink.cells[n - 1] == ' ')
        --n;
    if (n > 0)
        deliver(sink.cells, n);
}

void clearLine(int row)
{
    std::memset(sink.line, ' ', sizeof sink.line);
    sink.lineRow = row;
    sink.lineUsed = false;
}

// The message area's line is handed over, blank or not: the earlier rows
// of text first, so that the lines keep the order they were shown in.
void endLine()
{
    flushCells();
    deliver(sink.line, sizeof sink.line);
    clearLine(sink.lineRow);
}

// The line being written moved to another row (the game context moved it,
// or the area scrolled): what the old one showed is handed over.
void followLine(int row)
{
    if (sink.lineRow == row)
        return;
    if (sink.lineUsed)
        endLine();
    clearLine(row);
}

bool gameRuns()
{
    return screenGame.line && screenGame.col;
}

int currentRow()
{
    return kAreaRow + *screenGame.line;
}

} // namespace

//----------------------------------------------------------------------------
// Glyphs

void screenShowChar(int ch, int col, int row)
{
    Screen* s = qel.screen;
    const Image* charset = s && s->charset ? s->charset->image : nullptr;
    if (!charset)
        return;
    const int w = charset->width();
    if (s->textColor == SCREEN_TEXT_PLAIN)
        charset->drawSubRect(col * w, row * 8, 0, ch * 8, w, 8);
    else
        charset->drawLetter(col * w, row * 8, 0, ch * 8, w, 8,
                            ch >= 32 ? &fontColor[s->textColor] : nullptr,
                            &fontColor[FONT_BACKGROUND]);
    screenNoteGlyph(col, row, ch);
}

void screenTextColor(int code)
{
    Screen* s = qel.screen;
    if (s && code >= TEXT_GREY && code <= TEXT_NORMAL && TextView::colorsOn())
        s->textColor = uint16_t((code - TEXT_GREY) * 3);
}

//----------------------------------------------------------------------------
// The message area

// Moves the area's lines up by one and blanks the last; the line stays 11.
static void scrollArea()
{
    *screenGame.line = kAreaLines - 1;
    if (Image* screen = Image::screen) {
        image32_blitRect(&screen->img, kAreaCol * 8, kAreaRow * 8, &screen->img, kAreaCol * 8,
                         kAreaRow * 8 + 8, kAreaCols * 8, (kAreaLines - 1) * 8, Image::blending);
        screen->fillRect(kAreaCol * 8, (kAreaRow + kAreaLines - 1) * 8, kAreaCols * 8, 8, 0, 0,
                         0, 255);
    }
}

static void newLine()
{
    followLine(currentRow());
    endLine();
    *screenGame.col = 0;
    if (*screenGame.line >= kAreaLines - 1)
        scrollArea();
    else
        ++*screenGame.line;
    followLine(currentRow());
}

static bool castleTalk()
{
    return screenGame.castleTalk && *screenGame.castleTalk;
}

static bool isWordEnd(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    return c == 0 || c == 8 || c == 9 || c == 10 || c == 13 || c == 32 ||
           (c >= TEXT_GREY && c <= TEXT_NORMAL);
}

static void drawAt(int ch, int col)
{
    screenShowChar(ch, kAreaCol + col, currentRow());
}

void screenMessageN(const char* text, int n)
{
    if (!gameRuns())
        return;
    int& col = *screenGame.col;
    int& line = *screenGame.line;
    if (line >= kAreaLines)
        scrollArea();
    followLine(currentRow());
    int i = 0;
    while (i < n) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        switch (ch) {
        case 8:
            // Back one column; from column 0 to the last column of the line
            // above, except on the first line, which has none.
            if (col > 0) {
                --col;
            } else if (line > 0) {
                col = kAreaCols - 1;
                --line;
                followLine(currentRow());
            }
            ++i;
            continue;
        case 9:
        case 32:
            if (col >= kAreaCols)
                newLine();
            else if (!(col == 0 && castleTalk()))
                drawAt(' ', col++);
            ++i;
            continue;
        case 10:
            newLine();
            ++i;
            continue;
        case 13:
            col = 0;
            ++i;
            continue;
        case 18:
            // A column skipped; past the last column it is skipped on the
            // next line, so that the write position stays in the area.
            if (col >= kAreaCols)
                newLine();
            ++col;
            ++i;
            continue;
        case 0:
            ++i;        // an empty word
            continue;
        default:
            break;
        }
        if (ch >= TEXT_GREY && ch <= TEXT_NORMAL) {
            screenTextColor(ch);
            ++i;
            continue;
        }
        if (col >= kAreaCols) {
            newLine();
            continue;       // the character again, on the new line
        }
        int len = 0;
        while (i + len < n && !isWordEnd(text[i + len]))
            ++len;
        if (col + len > kAreaCols) {
            if (col > 0) {
                newLine();
                continue;   // the word again, from column 0
            }
            len = kAreaCols;    // the rest follows on the next line
        }
        for (int k = 0; k < len; ++k)
            drawAt(static_cast<unsigned char>(text[i + k]), col++);
        i += len;
    }
    screenSetCursorPos(kAreaCol + col, currentRow());
    if (qel.screen)
        qel.screen->needPrompt = 1;
}

// Formats into the screen's text buffer: the length kept (at most 1023).
static int formatText(Screen* s, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
static int formatText(Screen* s, const char* format, va_list args)
{
    const int n = std::vsnprintf(s->textBuffer, SCREEN_TEXT_BUFFER, format, args);
    return std::min<int>(n, int(SCREEN_TEXT_BUFFER) - 1);
}

void screenMessage(const char* format, ...)
{
    Screen* s = qel.screen;
    if (!gameRuns() || !s)
        return;
    va_list args;
    va_start(args, format);
    const int n = formatText(s, format, args);
    va_end(args);
    if (n > 0)
        screenMessageN(s->textBuffer, n);
}

void screenCrLf()
{
    if (!gameRuns())
        return;
    newLine();
    screenSetCursorPos(kAreaCol, currentRow());
}

void screenMessageCenter(const char* text, int newlines)
{
    Screen* s = qel.screen;
    if (!gameRuns() || !s)
        return;
    char* buf = s->textBuffer;
    const size_t room = SCREEN_TEXT_BUFFER - 1;
    size_t n = 8;
    std::memset(buf, ' ', 8);
    const size_t textLen = std::min(std::strlen(text), room - n);
    std::memcpy(buf + n, text, textLen);
    n += textLen;
    for (int k = 0; k < newlines && n < room; ++k)
        buf[n++] = '\n';
    buf[n] = 0;
    const char* end = static_cast<const char*>(std::memchr(text, '\n', textLen));
    const size_t first = std::min<size_t>(end ? size_t(end - text) : textLen, kAreaCols);
    const size_t start = (first + 1) / 2;
    screenMessageN(buf + start, int(n - start));
}

void screenPrompt()
{
    Screen* s = qel.screen;
    if (!s || !gameRuns())
        return;
    if (s->needPrompt && s->cursorOn && *screenGame.col == 0) {
        screenMessage("%c", SCREEN_PROMPT_GLYPH);
        s->needPrompt = 0;
    }
}

//----------------------------------------------------------------------------
// Text at cells and the cursor

void screenTextAt(int col, int row, const char* format, ...)
{
    Screen* s = qel.screen;
    if (!s)
        return;
    va_list args;
    va_start(args, format);
    const int n = formatText(s, format, args);
    va_end(args);
    for (int i = 0; i < n; ++i)
        screenShowChar(static_cast<unsigned char>(s->textBuffer[i]), col + i, row);
}

void screenShowCursor(bool on)
{
    if (qel.screen)
        qel.screen->cursorOn = on;
}

void screenSetCursorPos(int col, int row)
{
    if (Screen* s = qel.screen) {
        s->cursorX = int16_t(col);
        s->cursorY = int16_t(row);
        s->cursorOn = true;
    }
}

bool screenCursorEnabled()
{
    return qel.screen && qel.screen->cursorOn;
}

void screenCursorPos(int* col, int* row)
{
    const Screen* s = qel.screen;
    *col = s ? s->cursorX : 0;
    *row = s ? s->cursorY : 0;
}

void screenEraseTextArea(int col, int row, int w, int h)
{
    const Screen* s = qel.screen;
    if (!s || !Image::screen || !s->charset || !s->charset->image)
        return;
    const int cw = s->charset->image->width();
    Image::screen->fillRect(col * cw, row * 8, w * cw, h * 8, 0, 0, 0, 255);
}

//----------------------------------------------------------------------------
// The text sink

void screenSetTextSink(ScreenTextSink func, void* user)
{
    sink.func = func;
    sink.user = user;
}

void screenFlushText()
{
    flushCells();
    if (sink.lineRow >= 0 && sink.lineUsed)
        endLine();
}

void screenNoteGlyph(int col, int row, int code)
{
    const char ch = code >= 32 && code < 127 ? char(code) : ' ';
    if (gameRuns() && row == currentRow() && col >= kAreaCol && col < kAreaCol + kAreaCols) {
        followLine(row);
        sink.line[col - kAreaCol] = ch;
        sink.lineUsed = true;
        return;
    }
    if (row != sink.cellRow) {
        flushCells();
        sink.cellRow = row;
        std::memset(sink.cells, ' ', sizeof sink.cells);
    }
    if (col >= 0 && col < int(sizeof sink.cells))
        sink.cells[col] = ch;
}

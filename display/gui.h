// GUI layouts: the overlays drawn over the scaled game screen (the pause
// screen, the module browser) as triangles of the GUI draw lists.
//
// A layout is a small byte-coded program of boxes (columns and rows) and
// widgets (labels, buttons, list areas).  gui_layout runs it twice over a
// rectangle of the view: the first pass measures every box and widget, the
// second places them and writes the quads of fills, buttons and text.  It
// also reports where widgets ended up (pick areas), so that the caller can
// hit-test the mouse against them with a small point-lookup tree
// (gui_areaTree, gui_pick).  The same module emits the browser's list rows
// (gui_emitListItems), text and colour fills.
//
// Coordinates are view pixels, origin at the bottom-left corner of the
// scaled 320x200 view, y growing upward; the view is the screen's
// aspectW x aspectH.  Vertices are the draw lists' seven floats (x, y, 0,
// u, v, p, q); a quad or a glyph is 42 floats.
//
// What a layout is given is checked as it runs: programs that nest boxes
// too deep, hold too many boxes and widgets, take more data items than they
// were given or place widgets outside any box are refused whole (nothing is
// written); output stops at the end of the caller's room and areas at the
// end of the caller's area list; font numbers that name no loaded font are
// ignored, so a layout without fonts still draws its boxes.
//
// Index: layout types and limits; opcodes; the programs; layout; emitters;
// list rows; point-lookup tree; the pause screen.
#ifndef DISPLAY_GUI_H
#define DISPLAY_GUI_H

#include "display/txf_draw.h"

#include <cstdint>

struct GpuState;
struct StringTable;

//----------------------------------------------------------------------------
// Layout types and limits

struct GuiRect {
    int16_t x, y, w, h;
};

// The pick box of a widget; x2 and y2 are exclusive.
struct GuiArea {
    uint16_t x1, y1, x2, y2;
    uint32_t id;
};
typedef GuiArea BTree2Box;

// The area list a program fills (the data item of opcode 30): room for
// capacity areas at areas; count is how many the layout wrote.
struct GuiAreaList {
    GuiArea* areas;
    uint16_t capacity;
    uint16_t count;
};

// What a layout draws for: the GUI texture's colour table (gpu_guiClutUV)
// and the view's size.
struct GuiView {
    const GpuState* gpu;
    int width, height;
};

// Boxes open at once, the outermost included; boxes and widgets in all.
constexpr int GUI_MAX_DEPTH = 6;
constexpr int GUI_MAX_ITEMS = 24;

//----------------------------------------------------------------------------
// Opcodes.  Operands are unsigned bytes.  "Root" is the outermost box;
// percentages of it use its size after its margins.  Data items are taken
// in order by opcodes 30, 31, 32 and 34, in both passes.

enum GuiOp : uint8_t {
    GUI_END = 0,        // end of the program
    GUI_PEN = 1,        // x, y: text pen at x% of the box's width, y% of its height
    GUI_COLUMN = 2,     // open a column (the first box: the outermost, over the rect)
    GUI_ROW = 3,        // open a row
    GUI_MARK = 4,       // n: the box stacks as a column that margins do not rewind
    GUI_CLOSE = 5,      // close the box; closing the outermost ends the program
    GUI_MARGINS = 6,    // v, u: margins of v% top and bottom, u% left and right
    GUI_MARGIN_V = 7,   // v: top and bottom margins (at most 50% each)
    GUI_MARGIN_H = 8,   // u: left and right margins (at most 50% each)
    GUI_SPACING = 9,    // n: spacing n% of the root's width (row) or height (column)
    GUI_SPACING_EM = 10,    // n: spacing n x size / 10
    GUI_FIXED_W = 11,   // n: fixed width n% of the root's width
    GUI_FIXED_H = 12,   // n: fixed height n% of the root's height
    GUI_FIXED_W_EM = 13,    // n: fixed width n x size / 10
    GUI_FIXED_H_EM = 14,    // n: fixed height n x size / 10
    GUI_FROM_BOTTOM = 15,   // stack from the bottom
    GUI_FROM_RIGHT = 16,    // stack from the right
    GUI_ALIGN_LEFT = 17,
    GUI_ALIGN_RIGHT = 18,
    GUI_ALIGN_TOP = 19,
    GUI_ALIGN_BOTTOM = 20,
    GUI_CENTRE_H = 21,
    GUI_CENTRE_V = 22,
    GUI_NO_ALIGN = 23,  // clear every alignment and stacking flag
    GUI_GAP = 24,       // n: a gap of n% of the root's width (row) or height (column)
    GUI_FONT = 25,      // n: font n of the font table
    GUI_SIZE = 26,      // n: n pixels per em
    GUI_SIZE_VIEW = 27, // n: n x view height / 480 pixels per em
    GUI_COLOUR = 28,    // n: text colour n
    GUI_FILL = 29,      // n: fill the open box with colour n
    GUI_AREAS = 30,     // n: the next data item is the GuiAreaList to fill; ids from n
    GUI_BUTTON = 31,    // a button; its text is the next data item
    GUI_LABEL = 32,     // a label; its text is the next data item
    GUI_LIST = 33,      // c, l: a list area of c characters by l lines (not drawn)
    GUI_CORNERS = 34,   // the next data item, a GuiRect, receives the last placed
                        // widget's x, y, x + w, y + h (corners, not a size)
    GUI_AREA = 35,      // append the last placed widget to the area list, next id
    GUI_OP_COUNT        // this and every code above end the program
};

//----------------------------------------------------------------------------
// The programs

// The pause screen: the whole view dimmed with colour 128, and its one text
// as a label at the top of a band in the middle (margins of 42%).
extern const uint8_t pauseGui[];
// The module browser: data items the GuiAreaList (list, Play, Quit,
// Cancel), "qel | ", "Game Modules", "Play", "Quit", "Cancel".
extern const uint8_t browserGui[];

//----------------------------------------------------------------------------
// Layout

// Runs program over rect (null: the whole view) and writes its vertices
// from out, never at or past end; returns the position after the last one.
// ds is the caller's text state with its font table set; both passes begin
// it on font 0 at that font's em size.  data is the program's data items
// (texts, a GuiAreaList, a GuiRect to fill), ended by a null pointer.
// A program ends with 0 after its last operand.
//
// When error is given it receives null when everything was drawn, else why
// not: a refused program (nothing written, out returned), or the output or
// the area list filled up (what fitted is written).
float* gui_layout(float* out, const float* end, const GuiView* view, const GuiRect* rect,
                  TxfDrawState* ds, const uint8_t* program, const void* const* data,
                  const char** error = nullptr);

//----------------------------------------------------------------------------
// Emitters

// txf_genText at the text state's pen, stride 7; returns out + 42 floats a
// glyph written.  The state's glyphRoom bounds the glyphs written.
float* gui_emitText(TxfDrawState* ds, float* out, const char* text, unsigned len);

// A rectangle {x, y, w, h} filled with colour colour of the GUI colour
// table; returns out + 42.
float* gui_emitQuadCi(const GpuState* gpu, float* out, const float rect[4], float colour);

//----------------------------------------------------------------------------
// List rows

struct ListColumn {
    float x;            // view pixels
    float sizeFactor;   // of the base size
    uint8_t colour, selectedColour;
};

constexpr int GUI_LIST_COLUMNS = 4;

struct ListDrawState {
    TxfDrawState ds;    // first: the row's control handler is handed it
    float baseSize;
    uint8_t selected;   // the row being drawn is the selected one
    uint8_t column;     // the current column
    uint8_t columnCount;    // columns in use, 1 to GUI_LIST_COLUMNS (0 is taken as 1)
    ListColumn columns[GUI_LIST_COLUMNS];
};

// Writes every string of rows as one row: the first row's baseline one
// line spacing below the pen's y, each next row one line spacing lower.
// Each row starts in column 0; a tab switches to the next column (a tab
// past the last column is ignored).  A column sets the pen's x, the colour
// (its selected colour in row selected) and the size (base size x its
// factor; the line spacing stays).  The state's glyphRoom bounds the glyphs
// written; the caller's control handler is kept.  Returns the position
// after the last vertex.
float* gui_emitListItems(float* out, ListDrawState* ls, const StringTable* rows, int selected);

//----------------------------------------------------------------------------
// Point-lookup tree over pick areas, in one block that the caller frees
// with free(): this header, nodeCount nodes, then leafCount leaf entries
// (16-bit area indexes).  Node 0 is the root.

struct BTree2Node {
    uint16_t flags;     // BTREE2_*
    uint8_t leftCount, rightCount;  // entries of a leaf side
    uint16_t left, right;   // a leaf side's first entry, else its child node
    uint16_t split;     // the coordinate where the right side starts
};

enum {
    BTREE2_SPLIT_X = 1,     // the node splits on x, else on y
    BTREE2_LEFT_LEAF = 2,
    BTREE2_RIGHT_LEAF = 4,
};

struct BTree2 {
    uint16_t nodeCount, leafCount;
};

inline const BTree2Node* gui_treeNodes(const BTree2* tree)
{
    return reinterpret_cast<const BTree2Node*>(tree + 1);
}

inline const uint16_t* gui_treeLeaves(const BTree2* tree)
{
    return reinterpret_cast<const uint16_t*>(gui_treeNodes(tree) + tree->nodeCount);
}

// The tree over n areas (n below 0 is taken as 0); null when memory runs
// out or the areas need more than its 16-bit tables hold (more than 65535
// areas; far more nodes than any layout's handful of areas makes).
BTree2* gui_areaTree(const GuiArea* areas, int n);

// The first area (in array order) that holds the point, or null; null too
// for a null tree.
const GuiArea* gui_pick(const BTree2* tree, const GuiArea* areas, uint16_t x, uint16_t y);

//----------------------------------------------------------------------------
// The pause screen

// Builds the pause overlay into GUI draw list 0: pauseGui over the whole
// view (viewW x viewH view pixels) with the screen's font table and the
// text of length bytes (the first 255 bytes up to any NUL; the event loop
// hands over byte 19, byte 10 and "Paused", the word in colour 10).  Without a
// loaded font 0 the dimmed view is drawn without the text.  False when the
// list could not be mapped (it is then empty).  The overlay is drawn by
// gpu_drawGui(gpu, 0, -1, 0).
bool gui_buildPause(GpuState* gpu, int viewW, int viewH, const TxfHeader* const* fonts,
                    int fontCount, const char* text, unsigned length);

#endif

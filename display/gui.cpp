// GUI layouts: the two-pass layout interpreter, the emitters of text, fills
// and list rows, the point-lookup tree over pick areas, and the pause
// screen.
//
// Index: the programs; 16-bit arithmetic; the interpreter; emitters; list
// rows; point-lookup tree; the pause screen.
#include "display/gui.h"

#include "data/stringtable.h"
#include "display/gpu.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

static_assert(sizeof(BTree2Node) == 10, "a tree node is 10 bytes");
static_assert(sizeof(BTree2) == 4, "the tree header is 4 bytes");
static_assert(sizeof(GuiArea) == 12, "an area is four 16-bit corners and a 32-bit id");

//----------------------------------------------------------------------------
// The programs

const uint8_t pauseGui[] = {
    GUI_COLUMN,                 // over the whole view
    GUI_FILL, 128,              // dimmed
    GUI_MARGIN_V, 42,           // a band in the middle
    GUI_SIZE_VIEW, 38,
    GUI_LABEL,                  // the text, at the band's top, centred
    GUI_CLOSE,
    GUI_END,
};

const uint8_t browserGui[] = {
    GUI_COLUMN,                 // over the whole view
    GUI_FILL, 128,              // dimmed
    GUI_MARGIN_V, 10, GUI_MARGIN_H, 16,
    GUI_SPACING, 6,
    GUI_FILL, 17,               // the panel
    GUI_AREAS, 0,
    GUI_MARGIN_V, 6,
    GUI_ROW,                    // the title
    GUI_COLOUR, 9,
    GUI_SIZE_VIEW, 38,
    GUI_LABEL,                  // "qel | "
    GUI_FONT, 1,
    GUI_LABEL,                  // "Game Modules"
    GUI_CLOSE,
    GUI_FONT, 0, GUI_SIZE_VIEW, 20,
    GUI_LIST, 32, 9,
    GUI_AREA,                   // area 0: the list
    GUI_FROM_BOTTOM,            // the rest from the bottom up
    GUI_FONT, 1, GUI_SIZE_VIEW, 22,
    GUI_ROW,                    // the buttons
    GUI_SPACING, 10,
    GUI_FIXED_W_EM, 50,
    GUI_BUTTON, GUI_AREA,       // "Play", area 1
    GUI_BUTTON, GUI_AREA,       // "Quit", area 2
    GUI_BUTTON, GUI_AREA,       // "Cancel", area 3
    GUI_CLOSE, GUI_CLOSE,
    GUI_END,
};

//----------------------------------------------------------------------------
// 16-bit arithmetic
//
// Boxes and sizes are 16-bit.  Results are worked out in 32 bits and
// stored saturated, so that a program's extreme operands give extreme
// boxes rather than wrapped ones.

static int16_t s16(long v)
{
    return int16_t(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

static uint16_t u16(long v)
{
    return uint16_t(std::clamp<long>(v, 0, UINT16_MAX));
}

// A measure truncated toward zero; NaN gives 0.
static long trunc32(float v)
{
    if (!(v == v))
        return 0;
    return long(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

// (value x n) / 100 truncated toward zero.
static long percent(long value, long n)
{
    return value * n / 100;
}

//----------------------------------------------------------------------------
// The interpreter

namespace {

// A measured size: minimum and preferred; placement uses the preferred.
struct SizeCon {
    int16_t minW, minH, prefW, prefH;
};

enum BoxKind : uint8_t { KIND_COLUMN = 2, KIND_ROW = 3, KIND_MARKED = 4 };

// Alignment and stacking flags of a box in the placing pass.
enum : uint8_t {
    ALIGN_LEFT = 1,
    ALIGN_RIGHT = 2,
    ALIGN_TOP = 4,
    ALIGN_BOTTOM = 8,
    FROM_FAR_END = 0x10,
};

struct LayoutBox {
    int16_t x, y, w, h;
    int16_t pen;    // measuring: index of the box's SizeCon; placing: where the next widget goes
    uint16_t fixedW, fixedH, spacing;
    uint8_t kind;
    uint8_t flags;  // measuring: widgets added; placing: ALIGN_* and FROM_FAR_END
    uint8_t arg;    // opcode 4's operand

    bool isRow() const { return kind == KIND_ROW; }
};

// Operands of each opcode.
const uint8_t operandCount[GUI_OP_COUNT] = {
    0, 2, 0, 0, 1, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 2, 0, 0,
};

// Opcodes that act on the open box, and are refused before the first.
bool needsBox(uint8_t op)
{
    switch (op) {
    case GUI_END:
    case GUI_COLUMN:
    case GUI_ROW:
    case GUI_FONT:
    case GUI_SIZE:
    case GUI_SIZE_VIEW:
    case GUI_COLOUR:
    case GUI_AREAS:
    case GUI_CORNERS:
    case GUI_AREA:
        return false;
    default:
        return true;
    }
}

// The button picture in the GUI texture {left, top, right, bottom}.
const float buttonUV[4] = {1.0f / 128, 3.0f / 128, 45.0f / 128, 35.0f / 128};

constexpr int QUAD_FLOATS = 6 * TXF_VERTEX_FLOATS;

class Layout {
public:
    Layout(float* out, const float* end, const GuiView* view, const GuiRect* rect,
           TxfDrawState* ds, const void* const* data)
        : out_(out), end_(end), view_(view), rect_(rect), ds_(ds), data_(data)
    {
    }

    // One pass over the program; a refusal's reason, or null.
    const char* run(const uint8_t* program, bool placing);

    float* out() const { return out_; }
    // Why not everything was drawn, or null.
    const char* shortfall() const { return shortfall_; }

private:
    const char* step(uint8_t op, uint8_t a, uint8_t b);
    const char* openBox(BoxKind kind);
    const char* addWidget(const SizeCon& size);
    const char* takeItem(const void** item);
    void margins(int v, int u);
    long rootLength(bool alongRow) const;
    GuiRect align(LayoutBox& box, const SizeCon& size);
    void moveAlong(LayoutBox& box, long amount);

    SizeCon measureText(const char* text, bool button) const;
    SizeCon measureList(int chars, int lines) const;
    void drawButton(const GuiRect& r, const SizeCon& size, const char* text);
    void drawLabel(const GuiRect& r, const char* text);
    void drawText(float x, float y, const char* text);
    void quad(const GuiRect& r, const float uv[4], float p);
    void fill(const GuiRect& r, int colour);
    void appendArea();

    LayoutBox& top() { return boxes_[depth_ - 1]; }

    float* out_;
    const float* end_;
    const GuiView* view_;
    const GuiRect* rect_;
    TxfDrawState* ds_;
    const void* const* data_;
    const char* shortfall_ = nullptr;

    bool placing_ = false;
    LayoutBox boxes_[GUI_MAX_DEPTH];
    int depth_ = 0;
    bool ended_ = false;
    SizeCon sizes_[GUI_MAX_ITEMS];
    int sizeCount_ = 0;     // measuring: SizeCons made; placing: SizeCons used
    int item_ = 0;
    GuiRect last_{};
    bool placed_ = false;
    GuiAreaList* areas_ = nullptr;
    uint32_t nextId_ = 0;
};

const char* Layout::run(const uint8_t* program, bool placing)
{
    placing_ = placing;
    depth_ = 0;
    ended_ = false;
    sizeCount_ = 0;
    item_ = 0;
    placed_ = false;
    areas_ = nullptr;
    nextId_ = 0;
    const TxfHeader* font0 = ds_->fontTable && ds_->fontCount > 0 ? ds_->fontTable[0] : nullptr;
    txf_begin(ds_, 0, font0 ? font0->emSize : 0.0f, 0.0f, 0.0f);

    for (const uint8_t* p = program; !ended_;) {
        const uint8_t op = *p++;
        if (op == GUI_END || op >= GUI_OP_COUNT)
            break;
        uint8_t a = 0, b = 0;
        if (operandCount[op] > 0)
            a = *p++;
        if (operandCount[op] > 1)
            b = *p++;
        if (needsBox(op) && depth_ == 0)
            return "a widget or box setting comes before the first box";
        if (const char* why = step(op, a, b))
            return why;
    }
    return nullptr;
}

const char* Layout::step(uint8_t op, uint8_t a, uint8_t b)
{
    const void* item = nullptr;
    const char* why = nullptr;
    switch (op) {
    case GUI_PEN:
        if (placing_) {
            ds_->penX = float(percent(top().w, a));
            ds_->penY = float(percent(top().h, b));
        }
        return nullptr;
    case GUI_COLUMN:
        return openBox(KIND_COLUMN);
    case GUI_ROW:
        return openBox(KIND_ROW);
    case GUI_MARK:
        if (placing_) {
            top().kind = KIND_MARKED;
            top().arg = a;
        }
        return nullptr;
    case GUI_CLOSE:
        ended_ = --depth_ == 0;
        return nullptr;
    case GUI_MARGINS:
        margins(a, b);
        return nullptr;
    case GUI_MARGIN_V:
        margins(a, -1);
        return nullptr;
    case GUI_MARGIN_H:
        margins(-1, a);
        return nullptr;
    case GUI_SPACING:
        top().spacing = u16(percent(rootLength(top().isRow()), a));
        return nullptr;
    case GUI_SPACING_EM:
        top().spacing = u16(trunc32(float(a) * ds_->size / 10.0f));
        return nullptr;
    case GUI_FIXED_W:
        top().fixedW = u16(percent(boxes_[0].w, a));
        return nullptr;
    case GUI_FIXED_H:
        top().fixedH = u16(percent(boxes_[0].h, a));
        return nullptr;
    case GUI_FIXED_W_EM:
        top().fixedW = u16(trunc32(float(a) * ds_->size / 10.0f));
        return nullptr;
    case GUI_FIXED_H_EM:
        top().fixedH = u16(trunc32(float(a) * ds_->size / 10.0f));
        return nullptr;
    case GUI_GAP: {
        const long gap = percent(rootLength(top().isRow()), a);
        if (placing_) {
            moveAlong(top(), gap);
        } else {
            SizeCon& s = sizes_[top().pen];
            if (top().isRow())
                s.minW = s16(s.minW + gap), s.prefW = s16(s.prefW + gap);
            else
                s.minH = s16(s.minH + gap), s.prefH = s16(s.prefH + gap);
        }
        return nullptr;
    }
    case GUI_FONT:
        if (a < ds_->fontCount && ds_->fontTable && ds_->fontTable[a])
            ds_->font = ds_->fontTable[a];
        return nullptr;
    case GUI_SIZE:
        txf_setFontSize(ds_, float(a));
        return nullptr;
    case GUI_SIZE_VIEW:
        txf_setFontSize(ds_, float(a) * float(view_->height) / 480.0f);
        return nullptr;
    case GUI_COLOUR:
        if (placing_)
            ds_->colour = float(a);
        return nullptr;
    case GUI_AREAS:
        if ((why = takeItem(&item)))
            return why;
        if (placing_) {
            areas_ = static_cast<GuiAreaList*>(const_cast<void*>(item));
            areas_->count = 0;
            nextId_ = a;
        }
        return nullptr;
    case GUI_BUTTON:
    case GUI_LABEL:
    case GUI_LIST: {
        const char* text = "";
        if (op != GUI_LIST) {
            if ((why = takeItem(&item)))
                return why;
            text = static_cast<const char*>(item);
        }
        if (!placing_)
            return addWidget(op == GUI_LIST ? measureList(a, b) : measureText(text, op == GUI_BUTTON));
        if (sizeCount_ >= GUI_MAX_ITEMS)
            return "more boxes and widgets than a layout holds";
        const SizeCon& size = sizes_[sizeCount_++];
        last_ = align(top(), size);
        placed_ = true;
        if (op == GUI_BUTTON)
            drawButton(last_, size, text);
        else if (op == GUI_LABEL)
            drawLabel(last_, text);
        return nullptr;
    }
    case GUI_CORNERS:
        if ((why = takeItem(&item)))
            return why;
        if (placing_ && placed_) {
            GuiRect* r = static_cast<GuiRect*>(const_cast<void*>(item));
            *r = GuiRect{last_.x, last_.y, s16(long(last_.x) + last_.w), s16(long(last_.y) + last_.h)};
        }
        return nullptr;
    case GUI_AREA:
        if (placing_)
            appendArea();
        return nullptr;
    default:
        break;
    }
    if (!placing_)
        return nullptr;     // the rest only place and draw
    LayoutBox& box = top();
    switch (op) {
    case GUI_FROM_BOTTOM:
        box.flags |= FROM_FAR_END;
        box.pen = box.y;
        break;
    case GUI_FROM_RIGHT:
        box.flags |= FROM_FAR_END;
        box.pen = s16(long(box.x) + box.w);
        break;
    case GUI_ALIGN_LEFT:
        box.flags = uint8_t((box.flags & ~ALIGN_RIGHT) | ALIGN_LEFT);
        break;
    case GUI_ALIGN_RIGHT:
        box.flags = uint8_t((box.flags & ~ALIGN_LEFT) | ALIGN_RIGHT);
        break;
    case GUI_ALIGN_TOP:
        box.flags = uint8_t((box.flags & ~ALIGN_BOTTOM) | ALIGN_TOP);
        break;
    case GUI_ALIGN_BOTTOM:
        box.flags = uint8_t((box.flags & ~ALIGN_TOP) | ALIGN_BOTTOM);
        break;
    case GUI_CENTRE_H:
        box.flags &= uint8_t(~(ALIGN_LEFT | ALIGN_RIGHT));
        break;
    case GUI_CENTRE_V:
        box.flags &= uint8_t(~(ALIGN_TOP | ALIGN_BOTTOM));
        break;
    case GUI_NO_ALIGN:
        box.flags = 0;
        break;
    case GUI_FILL:
        fill(GuiRect{box.x, box.y, box.w, box.h}, a);
        break;
    default:
        break;
    }
    return nullptr;
}

const char* Layout::takeItem(const void** item)
{
    if (!data_ || !data_[item_])
        return "the program takes more data items than it was given";
    *item = data_[item_++];
    return nullptr;
}

// The root's width (along a row) or height, after its margins.
long Layout::rootLength(bool alongRow) const
{
    return alongRow ? boxes_[0].w : boxes_[0].h;
}

const char* Layout::openBox(BoxKind kind)
{
    if (depth_ >= GUI_MAX_DEPTH)
        return "boxes nested deeper than a layout holds";
    if (sizeCount_ >= GUI_MAX_ITEMS)
        return "more boxes and widgets than a layout holds";
    LayoutBox box{};
    box.kind = kind;
    GuiRect r{};
    if (depth_ == 0)
        r = rect_ ? *rect_ : GuiRect{0, 0, s16(view_->width), s16(view_->height)};
    if (placing_) {
        const SizeCon& size = sizes_[sizeCount_++];
        if (depth_ > 0)
            r = align(top(), size);
        last_ = r;
        placed_ = true;
    } else {
        sizes_[sizeCount_] = SizeCon{};
        box.pen = int16_t(sizeCount_++);
    }
    box.x = r.x, box.y = r.y, box.w = r.w, box.h = r.h;
    if (placing_)
        box.pen = kind == KIND_ROW ? box.x : s16(long(box.y) + box.h);
    boxes_[depth_++] = box;
    return nullptr;
}

// Adds a measured widget to the open box: lengths add up along the box
// (a fixed length larger than the widget's counts instead), the spacing
// only from the second widget on; across it the largest wins.
const char* Layout::addWidget(const SizeCon& w)
{
    if (sizeCount_ >= GUI_MAX_ITEMS)
        return "more boxes and widgets than a layout holds";
    sizes_[sizeCount_++] = w;
    LayoutBox& box = top();
    SizeCon& s = sizes_[box.pen];
    const long spacing = box.flags ? box.spacing : 0;
    auto along = [&](int16_t& sumMin, int16_t& sumPref, int16_t min, int16_t pref, uint16_t fixed) {
        const bool useFixed = fixed > pref;
        sumMin = s16(sumMin + spacing + (useFixed ? fixed : min));
        sumPref = s16(sumPref + spacing + (useFixed ? fixed : pref));
    };
    if (box.isRow()) {
        along(s.minW, s.prefW, w.minW, w.prefW, box.fixedW);
        s.minH = std::max(s.minH, w.minH);
        s.prefH = std::max(s.prefH, w.prefH);
    } else {
        along(s.minH, s.prefH, w.minH, w.prefH, box.fixedH);
        s.minW = std::max(s.minW, w.minW);
        s.prefW = std::max(s.prefW, w.prefW);
    }
    if (box.flags < UINT8_MAX)
        ++box.flags;
    return nullptr;
}

// Margins of v% at top and bottom and u% at left and right (a negative
// value: none).  Measuring, they change the root only, the one box whose
// size is known then.  More than 50% is taken as 50%, so a box is never
// turned inside out.
void Layout::margins(int v, int u)
{
    if (!placing_ && depth_ != 1)
        return;
    LayoutBox& box = top();
    if (v >= 0) {
        const long d = percent(box.h, std::min(v, 50));
        box.y = s16(box.y + d);
        box.h = s16(box.h - 2 * d);
        if (placing_ && box.kind == KIND_COLUMN)
            box.pen = box.flags & FROM_FAR_END ? box.y : s16(long(box.y) + box.h);
    }
    if (u >= 0) {
        const long e = percent(box.w, std::min(u, 50));
        box.x = s16(box.x + e);
        box.w = s16(box.w - 2 * e);
        if (placing_ && box.kind == KIND_ROW)
            box.pen = box.flags & FROM_FAR_END ? s16(long(box.x) + box.w) : box.x;
    }
}

// Places a widget or box of the given size in the open box and moves the
// box's pen past it.
GuiRect Layout::align(LayoutBox& box, const SizeCon& size)
{
    const long w = s16(std::max<long>(size.prefW, box.fixedW));
    const long h = s16(std::max<long>(size.prefH, box.fixedH));
    long x, y;
    const bool far = box.flags & FROM_FAR_END;
    if (box.isRow()) {
        if (far) {
            x = box.pen - w;
            box.pen = s16(x - box.spacing);
        } else {
            x = box.pen;
            box.pen = s16(box.pen + w + box.spacing);
        }
        if (box.flags & ALIGN_BOTTOM)
            y = box.y;
        else if (box.flags & ALIGN_TOP)
            y = long(box.y) + box.h - h;
        else
            y = box.y + box.h / 2 - h / 2;
    } else {
        if (far) {
            y = box.pen;
            box.pen = s16(box.pen + h + box.spacing);
        } else {
            y = box.pen - h;
            box.pen = s16(y - box.spacing);
        }
        if (box.flags & ALIGN_LEFT)
            x = box.x;
        else if (box.flags & ALIGN_RIGHT)
            x = long(box.x) + box.w - w;
        else
            x = box.x + box.w / 2 - w / 2;
    }
    return GuiRect{s16(x), s16(y), s16(w), s16(h)};
}

// Moves the pen by amount in the box's stacking direction.
void Layout::moveAlong(LayoutBox& box, long amount)
{
    const bool far = box.flags & FROM_FAR_END;
    const bool down = !box.isRow() && !far;
    const bool left = box.isRow() && far;
    box.pen = s16(down || left ? box.pen - amount : box.pen + amount);
}

// A label's size is its text's at the current size; a button is 1.2
// sizes wider than its text and 1.6 times as high.
SizeCon Layout::measureText(const char* text, bool button) const
{
    float em[2];
    txf_emSize(ds_->font, reinterpret_cast<const uint8_t*>(text), unsigned(std::strlen(text)), em);
    const float size = ds_->size;
    int16_t w, h;
    if (button) {
        w = s16(trunc32(em[0] * size + 1.2f * size));
        h = s16(trunc32(size * em[1] * 1.6f));
    } else {
        w = s16(trunc32(em[0] * size));
        h = s16(trunc32(size * em[1]));
    }
    return SizeCon{w, h, w, h};
}

// A list area of chars average characters (half the width of "Aa") by
// lines lines; at least 4 characters by 3 lines.
SizeCon Layout::measureList(int chars, int lines) const
{
    const TxfHeader* font = ds_->font;
    const float size = ds_->size;
    const float cw = txf_emWidth(font, reinterpret_cast<const uint8_t*>("Aa"), 2) * 0.5f * size;
    const float lh = size * (font ? font->lineHeight : 0.0f);
    return SizeCon{s16(trunc32(4.0f * cw)), s16(3 * trunc32(lh)), s16(trunc32(cw * float(chars))),
                   s16(trunc32(float(lines) * lh))};
}

void Layout::quad(const GuiRect& r, const float uv[4], float p)
{
    if (end_ - out_ < QUAD_FLOATS) {
        shortfall_ = "the output is full";
        return;
    }
    const float rect[4] = {float(r.x), float(r.y), float(r.w), float(r.h)};
    out_ = gpu_emitQuadPq(out_, rect, uv, p, 0.0f);
}

void Layout::fill(const GuiRect& r, int colour)
{
    float uv[4];
    gpu_guiClutUV(view_->gpu, uv, colour);
    quad(r, uv, 0.0f);
}

// Text with its pen at (x, y); a newline goes back to x.
void Layout::drawText(float x, float y, const char* text)
{
    const int perGlyph = (ds_->triangles ? 6 : 4) * TXF_VERTEX_FLOATS;
    const long room = std::max<long>(0, (end_ - out_) / perGlyph);
    ds_->penX = ds_->leftMargin = x;
    ds_->penY = y;
    ds_->prevGlyph = nullptr;
    ds_->glyphRoom = unsigned(std::min<long>(room, INT32_MAX));
    out_ = gui_emitText(ds_, out_, text, unsigned(std::strlen(text)));
    if (ds_->glyphRoom == 0)
        shortfall_ = "the output is full";
}

// The button picture, its pressed look tied to the next area id, and its
// text centred with a shadow.
void Layout::drawButton(const GuiRect& r, const SizeCon& size, const char* text)
{
    quad(r, buttonUV, areas_ ? -1.0f - float(nextId_) : 0.0f);
    const float s = ds_->size;
    const long textW = size.prefW - trunc32(1.2f * s);
    const float x = float(r.x + (r.w - textW) / 2);
    const float y = float(r.y + r.h / 2) - 0.3f * ds_->lineSpacing;
    const float colour = ds_->colour;
    ds_->colour = 128.0f;
    drawText(x + 2.0f, y - 2.0f, text);
    ds_->colour = 9.0f;
    drawText(x, y, text);
    ds_->colour = colour;
}

// A label's baseline lies the font's descender above the widget's bottom.
void Layout::drawLabel(const GuiRect& r, const char* text)
{
    const float descent = ds_->font ? ds_->font->descender * ds_->size : 0.0f;
    drawText(float(r.x), float(r.y) - descent, text);
}

void Layout::appendArea()
{
    if (!areas_ || !placed_)
        return;
    const uint32_t id = nextId_++;
    if (areas_->count >= areas_->capacity) {
        shortfall_ = "the area list is full";
        return;
    }
    areas_->areas[areas_->count++] = GuiArea{u16(last_.x), u16(last_.y), u16(long(last_.x) + last_.w),
                                             u16(long(last_.y) + last_.h), id};
}

}  // namespace

float* gui_layout(float* out, const float* end, const GuiView* view, const GuiRect* rect,
                  TxfDrawState* ds, const uint8_t* program, const void* const* data,
                  const char** error)
{
    assert(out && end && view && view->gpu && ds && program);
    Layout layout(out, end, view, rect, ds, data);
    const char* why = layout.run(program, false);
    if (!why)
        why = layout.run(program, true);
    if (!why)
        why = layout.shortfall();
    if (error)
        *error = why;
    return layout.out();
}

//----------------------------------------------------------------------------
// Emitters

float* gui_emitText(TxfDrawState* ds, float* out, const char* text, unsigned len)
{
    const int drawn = txf_genText(ds, out + 3, out, TXF_VERTEX_FLOATS,
                                  reinterpret_cast<const uint8_t*>(text), len);
    return out + drawn * (ds->triangles ? 6 : 4) * TXF_VERTEX_FLOATS;
}

float* gui_emitQuadCi(const GpuState* gpu, float* out, const float rect[4], float colour)
{
    float uv[4];
    gpu_guiClutUV(gpu, uv, int(std::clamp(colour == colour ? colour : 0.0f, 0.0f, 255.0f)));
    return gpu_emitQuadPq(out, rect, uv, 0.0f, 0.0f);
}

//----------------------------------------------------------------------------
// List rows

static int columnsInUse(const ListDrawState* ls)
{
    return std::clamp<int>(ls->columnCount, 1, GUI_LIST_COLUMNS);
}

static void startColumn(ListDrawState* ls, int column)
{
    const ListColumn& c = ls->columns[column];
    ls->column = uint8_t(column);
    ls->ds.penX = c.x;
    ls->ds.colour = float(ls->selected ? c.selectedColour : c.colour);
    ls->ds.size = ls->baseSize * c.sizeFactor;
    ls->ds.prevGlyph = nullptr;
}

// Tab moves to the next column; every other control byte is the default
// handler's.
static const uint8_t* listControl(TxfDrawState* ds, const uint8_t* p, const uint8_t* end)
{
    if (*p != '\t')
        return txf_controlChar(ds, p, end);
    ListDrawState* ls = reinterpret_cast<ListDrawState*>(ds);
    if (ls->column + 1 < columnsInUse(ls))
        startColumn(ls, ls->column + 1);
    return p + 1;
}

float* gui_emitListItems(float* out, ListDrawState* ls, const StringTable* rows, int selected)
{
    TxfDrawState* ds = &ls->ds;
    const TxfControlHandler callers = ds->controlChar;
    ds->controlChar = listControl;
    const float top = ds->penY;
    const uint32_t count = rows ? rows->count : 0;
    for (uint32_t r = 0; r < count; ++r) {
        uint32_t len = 0;
        const char* text = sst_stringL(rows, r, &len);
        ls->selected = selected >= 0 && uint32_t(selected) == r;
        ds->penY = top - float(r + 1) * ds->lineSpacing;
        startColumn(ls, 0);
        out = gui_emitText(ds, out, text, len);
    }
    ds->controlChar = callers;
    return out;
}

//----------------------------------------------------------------------------
// Point-lookup tree
//
// Each node halves its region across its longer side (on y when square);
// a side that overlaps more than 4 areas becomes a child node, otherwise a
// leaf run of those areas.  A side whose areas all cover it whole is a leaf
// however many there are: halving it again would never part them, and the
// first of them is what a pick there finds.

namespace {

struct Region {
    long x1, y1, x2, y2;
};

class TreeBuilder {
public:
    explicit TreeBuilder(const GuiArea* areas, int n) : areas_(areas)
    {
        for (int i = 0; i < n; ++i)
            list_.push_back(uint16_t(i));
    }

    // The node made for region over the areas list_[begin, end), or -1
    // when a table runs past 16 bits.
    long partition(const Region& region, size_t begin, size_t end);
    BTree2* pack() const;

private:
    bool overlaps(const GuiArea& a, const Region& r) const
    {
        return r.x1 < a.x2 && a.x1 < r.x2 && r.y1 < a.y2 && a.y1 < r.y2;
    }
    bool covers(const GuiArea& a, const Region& r) const
    {
        return a.x1 <= r.x1 && r.x2 <= a.x2 && a.y1 <= r.y1 && r.y2 <= a.y2;
    }
    // Appends list_[begin, end) as a leaf run; its first entry, or -1 when
    // the table is full.
    long leaf(size_t begin, size_t end, uint8_t* count);

    const GuiArea* areas_;
    // The area lists of the regions being partitioned, each child's after
    // its parent's, popped as each is done.
    std::vector<uint16_t> list_;
    std::vector<BTree2Node> nodes_;
    std::vector<uint16_t> leaves_;
};

long TreeBuilder::leaf(size_t begin, size_t end, uint8_t* count)
{
    // Past 255 only areas that all cover the leaf are dropped; the first
    // of them still answers every pick there.
    const size_t n = std::min<size_t>(end - begin, UINT8_MAX);
    const size_t first = leaves_.size();
    if (first + n > UINT16_MAX)
        return -1;
    leaves_.insert(leaves_.end(), list_.begin() + long(begin), list_.begin() + long(begin + n));
    *count = uint8_t(n);
    return long(first);
}

long TreeBuilder::partition(const Region& region, size_t begin, size_t end)
{
    if (nodes_.size() >= UINT16_MAX)
        return -1;
    const long index = long(nodes_.size());
    nodes_.push_back(BTree2Node{});
    BTree2Node node{};
    const bool onX = region.x2 - region.x1 > region.y2 - region.y1;
    Region parts[2] = {region, region};
    if (onX) {
        const long mid = region.x1 + (region.x2 - region.x1) / 2;
        parts[0].x2 = parts[1].x1 = mid;
        node.split = uint16_t(mid);
        node.flags = BTREE2_SPLIT_X;
    } else {
        const long mid = region.y1 + (region.y2 - region.y1) / 2;
        parts[0].y2 = parts[1].y1 = mid;
        node.split = uint16_t(mid);
    }
    for (int side = 0; side < 2; ++side) {
        const size_t start = list_.size();
        bool allCover = true;
        for (size_t k = begin; k < end; ++k) {
            const uint16_t i = list_[k];
            if (overlaps(areas_[i], parts[side])) {
                list_.push_back(i);
                allCover = allCover && covers(areas_[i], parts[side]);
            }
        }
        uint8_t count = 0;
        long ref;
        if (list_.size() - start > 4 && !allCover) {
            ref = partition(parts[side], start, list_.size());
        } else {
            ref = leaf(start, list_.size(), &count);
            node.flags |= side ? BTREE2_RIGHT_LEAF : BTREE2_LEFT_LEAF;
        }
        list_.resize(start);
        if (ref < 0)
            return -1;
        (side ? node.right : node.left) = uint16_t(ref);
        (side ? node.rightCount : node.leftCount) = count;
    }
    nodes_[size_t(index)] = node;
    return index;
}

BTree2* TreeBuilder::pack() const
{
    const size_t bytes = sizeof(BTree2) + nodes_.size() * sizeof(BTree2Node) +
                         leaves_.size() * sizeof(uint16_t);
    BTree2* tree = static_cast<BTree2*>(std::malloc(bytes));
    if (!tree)
        return nullptr;
    tree->nodeCount = uint16_t(nodes_.size());
    tree->leafCount = uint16_t(leaves_.size());
    std::copy(nodes_.begin(), nodes_.end(), const_cast<BTree2Node*>(gui_treeNodes(tree)));
    std::copy(leaves_.begin(), leaves_.end(), const_cast<uint16_t*>(gui_treeLeaves(tree)));
    return tree;
}

}  // namespace

BTree2* gui_areaTree(const GuiArea* areas, int n)
{
    n = std::max(n, 0);
    if (n > UINT16_MAX)
        return nullptr;
    try {
        Region bounds{0, 0, 0, 0};
        for (int i = 0; i < n; ++i) {
            const GuiArea& a = areas[i];
            if (i == 0)
                bounds = Region{a.x1, a.y1, a.x2, a.y2};
            bounds.x1 = std::min<long>(bounds.x1, a.x1);
            bounds.y1 = std::min<long>(bounds.y1, a.y1);
            bounds.x2 = std::max<long>(bounds.x2, a.x2);
            bounds.y2 = std::max<long>(bounds.y2, a.y2);
        }
        TreeBuilder builder(areas, n);
        if (builder.partition(bounds, 0, size_t(n)) < 0)
            return nullptr;
        return builder.pack();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const GuiArea* gui_pick(const BTree2* tree, const GuiArea* areas, uint16_t x, uint16_t y)
{
    if (!tree || !areas)
        return nullptr;
    const BTree2Node* nodes = gui_treeNodes(tree);
    const uint16_t* leaves = gui_treeLeaves(tree);
    // Children come after their parent, so a walk ends within nodeCount steps.
    for (unsigned i = 0; i < tree->nodeCount;) {
        const BTree2Node& node = nodes[i];
        const uint16_t c = node.flags & BTREE2_SPLIT_X ? x : y;
        const bool right = c >= node.split;
        const uint16_t ref = right ? node.right : node.left;
        if (!(node.flags & (right ? BTREE2_RIGHT_LEAF : BTREE2_LEFT_LEAF))) {
            if (ref <= i)
                return nullptr;
            i = ref;
            continue;
        }
        const unsigned count = right ? node.rightCount : node.leftCount;
        for (unsigned k = 0; k < count && ref + k < tree->leafCount; ++k) {
            const GuiArea& a = areas[leaves[ref + k]];
            if (a.x1 <= x && x < a.x2 && a.y1 <= y && y < a.y2)
                return &a;
        }
        return nullptr;
    }
    return nullptr;
}

//----------------------------------------------------------------------------
// The pause screen

bool gui_buildPause(GpuState* gpu, int viewW, int viewH, const TxfHeader* const* fonts,
                    int fontCount, const char* text, unsigned length)
{
    float* out = gpu_beginTris(gpu, 0);
    if (!out) {
        gpu_endTris(gpu, 0, nullptr);
        return false;
    }
    const float* end = out + gpu->lists[0].capacity / int(sizeof(float));
    TxfDrawState ds{};
    ds.fontTable = fonts;
    ds.fontCount = fonts ? fontCount : 0;
    // The layout takes texts ending in a NUL.
    char label[256] = {};
    if (text)
        std::memcpy(label, text, std::min<size_t>(length, sizeof label - 1));
    const void* const data[] = {label, nullptr};
    const GuiView view{gpu, viewW, viewH};
    gpu_endTris(gpu, 0, gui_layout(out, end, &view, nullptr, &ds, pauseGui, data));
    return true;
}

// Fuzz target of the GUI layout interpreter and the list rows: random
// programs and texts over random view sizes, rectangles and output room.
//
// Input: view width and height (16-bit little-endian each), a flag byte,
// the output room in quads, the area list's capacity, the program's length
// L, L program bytes, then texts separated by NUL bytes.  Flags: bit 0 a
// rectangle follows the header (four signed 16-bit values), bit 1 no
// fonts, bit 2 the data items stop short of what the program takes, bits
// 4-5 floats of room beyond whole quads (times 11).
//
// The program is followed by three zero bytes, so that an opcode cut short
// reads zero operands and then ends.  Data items are handed in the order
// the program takes them: the area list for opcode 30, a corners record
// for 34, the texts in turn for 31 and 32.  The output and the area list
// are exactly as large as the layout is told, so that a write past either
// is caught.  Checked: the result lies in the room, whole quads, finite
// vertices, the area count within the list; the areas' pick tree against
// a plain scan; the texts as list rows within a glyph budget.
#include "display/gui.h"

#include "data/stringtable.h"
#include "display/gpu.h"
#include "tests/display/txf_builder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static std::vector<uint8_t> fontBytes(float advance, float lineHeight)
{
    TxfBuilder b;
    b.header.lineHeight = lineHeight;
    for (int c = 32; c < 127; ++c)
        b.add(c == ' ' ? 0.25f : advance);
    return b.bytes();
}

static const TxfHeader* const* fonts()
{
    static std::vector<uint8_t> narrow = fontBytes(0.5f, 1.25f), wide = fontBytes(1.5f, 2.0f);
    static const TxfHeader* table[3] = {txf_font(narrow.data(), narrow.size(), nullptr),
                                        txf_font(wide.data(), wide.size(), nullptr), nullptr};
    return table;
}

// Operands of opcodes 0 to 35, as the layout reads them.
static int operands(uint8_t op)
{
    switch (op) {
    case GUI_PEN:
    case GUI_MARGINS:
    case GUI_LIST:
        return 2;
    case GUI_MARK:
    case GUI_MARGIN_V:
    case GUI_MARGIN_H:
    case GUI_SPACING:
    case GUI_SPACING_EM:
    case GUI_FIXED_W:
    case GUI_FIXED_H:
    case GUI_FIXED_W_EM:
    case GUI_FIXED_H_EM:
    case GUI_GAP:
    case GUI_FONT:
    case GUI_SIZE:
    case GUI_SIZE_VIEW:
    case GUI_COLOUR:
    case GUI_FILL:
    case GUI_AREAS:
        return 1;
    default:
        return 0;
    }
}

static uint16_t u16At(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

static void checkTree(const GuiArea* areas, int n)
{
    BTree2* tree = gui_areaTree(areas, n);
    if (!tree)
        return;
    for (int i = 0; i < n; ++i) {
        const GuiArea& a = areas[i];
        const int xs[3] = {a.x1, a.x2 - 1, a.x2}, ys[3] = {a.y1, a.y2 - 1, a.y2};
        for (int x : xs)
            for (int y : ys) {
                if (x < 0 || y < 0 || x > 65535 || y > 65535)
                    continue;
                const GuiArea* want = nullptr;
                for (int k = 0; k < n && !want; ++k)
                    if (areas[k].x1 <= x && x < areas[k].x2 && areas[k].y1 <= y && y < areas[k].y2)
                        want = &areas[k];
                if (gui_pick(tree, areas, uint16_t(x), uint16_t(y)) != want)
                    std::abort();
            }
    }
    std::free(tree);
}

static void checkVertices(const float* out, const float* end)
{
    if ((end - out) % GPU_QUAD_FLOATS)
        std::abort();
    for (const float* f = out; f < end; ++f)
        if (!std::isfinite(*f))
            std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const int viewW = u16At(data), viewH = u16At(data + 2);
    const uint8_t flags = data[4];
    const size_t roomQuads = data[5];
    const uint16_t areaRoom = data[6] % 9;
    size_t pos = 7;
    GuiRect rect{};
    const bool hasRect = flags & 1;
    if (hasRect) {
        if (size < pos + 8)
            return 0;
        rect = GuiRect{int16_t(u16At(data + pos)), int16_t(u16At(data + pos + 2)),
                       int16_t(u16At(data + pos + 4)), int16_t(u16At(data + pos + 6))};
        pos += 8;
    }
    if (size < pos + 1)
        return 0;
    const size_t programLen = std::min<size_t>(data[pos], size - pos - 1);
    ++pos;
    std::vector<uint8_t> program(data + pos, data + pos + programLen);
    program.insert(program.end(), 3, 0);
    pos += programLen;

    std::vector<std::string> texts;
    for (size_t i = pos; i < size;) {
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data + i, 0, size - i));
        const size_t end = nul ? size_t(nul - data) : size;
        texts.emplace_back(reinterpret_cast<const char*>(data + i), end - i);
        i = end + 1;
    }
    if (texts.empty())
        texts.emplace_back();

    // The data items in the order the program takes them.
    std::vector<GuiArea> areaStore(areaRoom);
    GuiAreaList list{areaStore.data(), areaRoom, 0};
    GuiRect corners[8] = {};
    std::vector<const void*> items;
    size_t textIndex = 0, cornerIndex = 0;
    for (size_t i = 0; i < program.size();) {
        const uint8_t op = program[i];
        if (op == GUI_END || op >= GUI_OP_COUNT)
            break;
        if (op == GUI_AREAS)
            items.push_back(&list);
        else if (op == GUI_CORNERS)
            items.push_back(&corners[cornerIndex++ % 8]);
        else if (op == GUI_LABEL || op == GUI_BUTTON)
            items.push_back(texts[textIndex++ % texts.size()].c_str());
        i += 1 + size_t(operands(op));
    }
    if ((flags & 4) && !items.empty())
        items.resize(items.size() - 1);
    items.push_back(nullptr);

    GpuState gpu{};
    gpu.guiTexW = gpu.guiTexH = 256.0f;
    const GuiView view{&gpu, viewW, viewH};
    TxfDrawState ds{};
    if (!(flags & 2)) {
        ds.fontTable = fonts();
        ds.fontCount = 3;
    }
    std::vector<float> out(roomQuads * GPU_QUAD_FLOATS + ((flags >> 4) & 3) * 11 + 1);
    float* room = out.data() + out.size() - 1;  // one float to spare: data() is never null
    const char* error = "unset";
    float* end = gui_layout(out.data(), room, &view, hasRect ? &rect : nullptr, &ds, program.data(),
                            items.data(), &error);
    if (end < out.data() || end > room || list.count > areaRoom)
        std::abort();
    checkVertices(out.data(), end);
    checkTree(areaStore.data(), list.count);

    // The texts as list rows, at a size from the view, within a budget.
    StringTable rows;
    sst_init(&rows, 8, 32);
    for (const std::string& t : texts)
        sst_append(&rows, t.data(), int32_t(t.size()));
    ListDrawState ls{};
    ls.ds.fontTable = fonts();
    ls.ds.fontCount = 3;
    txf_begin(&ls.ds, flags & 1, float(viewH % 97), 0.0f, 0.0f);
    ls.baseSize = ls.ds.size;
    ls.columnCount = uint8_t(data[6] / 9 % 6);
    for (int c = 0; c < GUI_LIST_COLUMNS; ++c)
        ls.columns[c] = ListColumn{float(c * 100), 0.5f + float(c) / 4, uint8_t(c), uint8_t(c + 8)};
    ls.ds.glyphRoom = unsigned(roomQuads);
    std::vector<float> rowsOut(roomQuads * GPU_QUAD_FLOATS + 1);
    float* rowsEnd = gui_emitListItems(rowsOut.data(), &ls, &rows, int(viewW % 5) - 1);
    if (rowsEnd < rowsOut.data() || rowsEnd > rowsOut.data() + roomQuads * GPU_QUAD_FLOATS ||
        ls.ds.controlChar != txf_controlChar)
        std::abort();
    checkVertices(rowsOut.data(), rowsEnd);
    sst_free(&rows);
    return 0;
}

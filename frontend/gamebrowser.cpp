// The module browser: the list of installed modules, its layout and
// drawing on screen layer 3, and its keys and mouse.
#include "frontend/gamebrowser.h"

#include "audio/sound.h"
#include "data/config.h"
#include "data/module.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/event_allegro.h"
#include "display/gpu.h"
#include "display/screen.h"
#include "display/screen_allegro.h"
#include "frontend/intro.h"
#include "platform/osfile.h"
#include "shell/event.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The work buffer's regions in floats: 100, 300 and 400 quads.
const int REGION_FLOATS[3] = {100 * GPU_QUAD_FLOATS, 300 * GPU_QUAD_FLOATS,
                              400 * GPU_QUAD_FLOATS};
// The GUI list the regions are uploaded into and drawn from.
const int BROWSER_LIST = 0;
const int BROWSER_LAYER = 3;
// Frames the pointer rests before the tip shows.
const uint16_t TIP_DELAY_FRAMES = 29;
// The longest description a tip shows.
const uint32_t TIP_TEXT_MAX = 290;

// The row of a soundtrack ends in a symbol of font 2 in colour 33.
const char SOUNDTRACK_MARK[] = " \x12\x02\x13\x21N\x12\x00\x13\x00";

// Null without a screen state. The callers then set a font count of 0, so txf_begin refuses and no
// text is written.
const TxfHeader* const* fontTable()
{
    ScreenState* s = screenState();
    return s ? s->fonts : nullptr;
}

const TxfHeader* font0()
{
    const TxfHeader* const* fonts = fontTable();
    return fonts ? fonts[0] : nullptr;
}

// Whole quads the region can hold; callers use it as a glyph limit, one quad a glyph.
float regionRoom(const WorkBuffer* work, int region)
{
    return float(work->regions[region].capacity / GPU_QUAD_FLOATS);
}

} // namespace

const char* ModuleInfo::info(uint32_t i) const
{
    return i < strings.count ? sst_stringL(&strings, i, nullptr) : "";
}

// Gathers the names first and calls back afterwards. Returns 0 when the directory cannot be
// listed, otherwise 1, even when the callback ended the walk early by returning 0.
int processDir(const char* dir, int (*callback)(const char* name, int type, void* user),
               void* user)
{
    std::vector<std::string> names;
    if (plat::listDirectory(dir, [](void* u, const char* name) {
            static_cast<std::vector<std::string>*>(u)->push_back(name);
        }, &names) != 0)
        return 0;
    for (const std::string& name : names) {
        // Passes over the directory itself and names that begin with two dots.
        if (name == "." || name.compare(0, 2, "..") == 0)
            continue;
        plat::FileStatus status;
        const std::string path = std::string(dir) + "/" + name;
        const bool directory = plat::fileStatus(path.c_str(), &status) &&
                               status.type == plat::FileType::Directory;
        // The callback gets 4 for a directory and 8 for anything else, including a name whose
        // status cannot be read.
        if (!callback(name.c_str(), directory ? 4 : 8, user))
            break;
    }
    return 1;
}

GameBrowser::GameBrowser()
{
    // Gives the destructor tables it can free even when present was never called.
    sst_init(&files, 0, 0);
    sst_init(&rows, 0, 0);
    work = gpu_allocWorkBuffer(REGION_FLOATS, 3);
}

// Also serves a browser destroyed without conclude. After conclude the module list is empty and
// areaTree null, so neither is freed twice.
GameBrowser::~GameBrowser()
{
    gpu_freeWorkBuffer(work);
    for (ModuleInfo& m : modules)
        sst_free(&m.strings);
    sst_free(&files);
    sst_free(&rows);
    std::free(areaTree);
}

const char* GameBrowser::fileName(uint32_t i) const
{
    return i < files.count ? sst_stringL(&files, i, nullptr) : "";
}

//----------------------------------------------------------------------------
// The module list

namespace {

// Reaches listModule through processDir's user pointer; full tells readModuleList to leave out the
// remaining search paths.
struct Listing {
    StringTable* files;
    bool full = false;
};

// Returns 1 to go on with the next name, also after passing one over, and 0 to end the walk.
int listModule(const char* name, int type, void* user)
{
    Listing* l = static_cast<Listing*>(user);
    uint32_t length = 0;
    // A name the settings cannot hold could never be chosen.
    if (type == 4 || !mod_extension(name, &length) || length > SETTINGS_MODULE_NAME_MAX)
        return 1;
    // ModuleInfo keeps the file index in a byte, so this limit must not outgrow one, nor let an
    // index equal MODULE_NO_PARENT.
    if (l->files->count >= GAMEBROWSER_MAX_FILES) {
        l->full = true;
        return 0;
    }
    sst_append(l->files, name, -1);
    return 1;
}

} // namespace

// Collects file names from each search path and queries each file, then links add-ons and
// soundtracks to their games, and last sorts the modules and builds the rows. The links must exist
// before sorting, because the sort key uses them.
void GameBrowser::readModuleList()
{
    Listing listing{&files};
    for (uint32_t root = 0; root < qel.searchPaths.count && !listing.full; ++root) {
        const char* dir = sst_stringL(&qel.searchPaths, root, nullptr);
        // Files from this index on came from the current search path, which gives each module its
        // root.
        const uint32_t first = files.count;
        processDir(dir, listModule, &listing);
        for (uint32_t f = first; f < files.count; ++f) {
            ModuleInfo m;
            sst_init(&m.strings, 4, 80);
            const std::string path = std::string(dir) + "/" + fileName(f);
            const int category = mod_query(path.c_str(), &m.strings);
            // The name stays in files although no module uses it, so a file index and a module
            // index are not interchangeable.
            if (category == MOD_UNREADABLE) {
                sst_free(&m.strings);
                continue;
            }
            m.root = uint8_t(root);
            m.file = uint8_t(f);
            m.category = uint8_t(category);
            m.parent = MODULE_NO_PARENT;
            modules.push_back(m);
        }
    }

    // Add-ons and soundtracks belong to the game their string 2 names.
    for (const ModuleInfo& game : modules) {
        if (game.category != MOD_BASE)
            continue;
        const char* gameName = fileName(game.file);
        for (ModuleInfo& m : modules) {
            const char* based = m.info(2);
            const char* slash = std::strchr(based, '/');
            // Compares just the characters before the slash: string 2 of "Abc/x" finds a game file
            // whose name begins with "Abc". Without a slash the module keeps no parent.
            if (m.category != MOD_BASE && slash &&
                std::strncmp(gameName, based, size_t(slash - based)) == 0)
                m.parent = game.file;
        }
    }
    // Row i is built from modules[i] after sorting; selected, soundtrack and listRowAt use one
    // index for both.
    sortModules();
    buildRows();
}

void GameBrowser::sortModules()
{
    // The main sort key is the name of the game a module belongs to, or its own name when it has
    // no parent. An add-on A of game G therefore lands next to G, ahead of a game H, instead of at
    // the top.
    auto group = [this](const ModuleInfo& m) {
        return fileName(m.parent != MODULE_NO_PARENT ? m.parent : m.file);
    };
    // Stable, so modules of equal name and category from two search paths keep the order of those
    // paths.
    std::stable_sort(modules.begin(), modules.end(),
                     [&](const ModuleInfo& a, const ModuleInfo& b) {
                         if (int c = std::strcmp(group(a), group(b)))
                             return c < 0;
                         const bool ownA = a.parent == MODULE_NO_PARENT && a.category == MOD_BASE;
                         const bool ownB = b.parent == MODULE_NO_PARENT && b.category == MOD_BASE;
                         // Within a group the game itself comes first, with its add-ons and
                         // soundtracks below it.
                         if (ownA != ownB)
                             return ownA;
                         if (a.category != b.category)
                             return a.category < b.category;
                         return std::strcmp(fileName(a.file), fileName(b.file)) < 0;
                     });
}

// A row is the name, indented for anything but a game, then a tab and string 3 for the second of
// the two columns that generateListItems sets up.
void GameBrowser::buildRows()
{
    for (const ModuleInfo& m : modules) {
        const char* name = fileName(m.file);
        uint32_t length = 0;
        const uint32_t bare = mod_extension(name, &length);
        std::string row = m.category == MOD_BASE ? "" : "    ";
        // A non-zero result cuts the name there, which drops the extension; otherwise the whole
        // name is used.
        row.append(name, bare ? bare : length);
        // The mark holds zero bytes as font and colour arguments, so it is appended by size; the
        // minus 1 leaves out the terminator.
        if (m.category == MOD_SOUNDTRACK)
            row.append(SOUNDTRACK_MARK, sizeof SOUNDTRACK_MARK - 1);
        row += "\tv";
        row += m.info(3);
        sst_append(&rows, row.data(), int32_t(row.size()));
    }
}

//----------------------------------------------------------------------------
// Opening and closing

bool GameBrowser::present()
{
    const TxfHeader* font = font0();
    lineHeight = font ? font->lineHeight : 1.0f;
    screenSetMouseCursor(MC_DEFAULT);
    screenShowMouseCursor(true);

    sst_init(&files, 8, 128);
    sst_init(&rows, 8, 50);
    readModuleList();

    // In soundtrack 0 means that none is marked; toggleSoundtrack, choose and generateListItems
    // read it that way.
    selected = soundtrack = 0;
    // Finds the rows of the game and soundtrack in the settings. When a name occurs twice the
    // later row wins, and without a match the first row is selected.
    for (size_t i = 0; i < modules.size(); ++i) {
        const ModuleInfo& m = modules[i];
        const char* name = fileName(m.file);
        if (m.category == MOD_SOUNDTRACK) {
            if (mod_namesEqual(name, qel.settings->soundtrack))
                soundtrack = uint16_t(i);
        } else if (mod_namesEqual(name, qel.settings->game)) {
            selected = uint16_t(i);
        }
    }

    // The order counts: calcScrollTarget needs the row height and list area that layout sets, and
    // layout needs the rows and the selection to write the list.
    layout();
    calcScrollTarget();
    // Starts at the target, so the list opens at the selection without gliding there.
    scrollPos = scrollTarget;
    screenSetLayer(BROWSER_LAYER, renderBrowser, this);
    return true;
}

// Undoes present, but keeps the work buffer for the next opening; the destructor frees that. The
// pointer and tip state is reset so that nothing of it shows when the browser opens again.
void GameBrowser::conclude()
{
    std::free(areaTree);
    areaTree = nullptr;
    screenSetLayer(BROWSER_LAYER, nullptr, nullptr);
    sst_free(&files);
    sst_free(&rows);
    for (ModuleInfo& m : modules)
        sst_free(&m.strings);
    modules.clear();
    pressedWidget = -1;
    tipShown = -1;
    tipDelay = 0;
    // present shows the cursor whatever the setting says, so it is hidden again here.
    if (!qel.settings->mouseEnabled)
        screenShowMouseCursor(false);
}

//----------------------------------------------------------------------------
// Layout and the list's rows

void GameBrowser::layout()
{
    ScreenState* state = screenState();
    GpuState* gpu = screenGpu();
    const int viewW = state ? state->aspectW : 320, viewH = state ? state->aspectH : 200;
    // Scales with the view: 20 pixels at a height of 480, 40 at 960.
    textSize = 20.0f * float(viewH) / 480.0f;
    const TxfHeader* font = font0();
    descent = font ? font->descender * textSize : 0.0f;
    rowHeight = textSize * lineHeight;

    if (work && gpu) {
        float* out = gpu_beginRegion(work, REGION_LAYOUT);
        const float* end = out + work->regions[REGION_LAYOUT].capacity;
        TxfDrawState ds{};
        ds.fontTable = fontTable();
        ds.fontCount = ds.fontTable ? SCREEN_FONT_COUNT : 0;
        // Room for four areas, the list and three buttons. The count left in list.count is what
        // the pick tree is built from.
        GuiAreaList list{areas, 4, 0};
        const void* const data[] = {&list, "qel | ", "Game Modules", "Play", "Quit", "Cancel",
                                    nullptr};
        const GuiView view{gpu, viewW, viewH};
        gpu_endRegion(work, REGION_LAYOUT,
                      gui_layout(out, end, &view, nullptr, &ds, browserGui, data));
        areaCount = list.count;
    }
    // The tree is built from the areas, so a new layout needs a new one; the old tree is owned
    // here and freed first.
    std::free(areaTree);
    areaTree = gui_areaTree(areas, areaCount);
    // Comes last because the bar and the second column take their width from the list area.
    generateListItems();
}

// Writes the list relative to its upper left corner, with rows going down into negative y;
// renderBrowser places it by moving the origin. Scrolling therefore needs no new vertices, but a
// change of selection or soundtrack does.
void GameBrowser::generateListItems()
{
    GpuState* gpu = screenGpu();
    if (!work || !gpu)
        return;
    float* out = gpu_beginRegion(work, REGION_LIST);
    const float listW = float(areas[WIDGET_LIST].x2 - areas[WIDGET_LIST].x1);
    ListDrawState ls{};
    ls.ds.fontTable = fontTable();
    ls.ds.fontCount = ls.ds.fontTable ? SCREEN_FONT_COUNT : 0;
    if (txf_begin(&ls.ds, 0, textSize, 0, 0)) {
        // The list's rows, as many as the region holds after the bar and the
        // soundtrack's mark.
        ls.ds.glyphRoom = unsigned(regionRoom(work, REGION_LIST)) - 2;
        const float spacing = ls.ds.lineSpacing;
        // The baseline of row r is at -(r + 1) x spacing. For row 2, spacing 20 and descent -4
        // that is -60, and the bar reaches from -64 to -44.
        const float bar[4] = {0, -float(selected + 1) * spacing + descent, listW, spacing};
        // Written ahead of the rows, so that the text is drawn over the bar.
        out = gui_emitQuadCi(gpu, out, bar, 44);
        ls.baseSize = textSize;
        ls.columnCount = 2;
        ls.columns[0] = ListColumn{0, 1.0f, 1, 2};
        ls.columns[1] = ListColumn{listW - 2 * textSize, 0.66f, 63, 2};
        out = gui_emitListItems(out, &ls, &rows, selected);
        if (soundtrack != 0) {
            TxfDrawState mark{};
            mark.fontTable = ls.ds.fontTable;
            mark.fontCount = ls.ds.fontCount;
            // Uses the baseline of the marked row, so the mark lines up with its text.
            if (txf_begin(&mark, 2, textSize, 0, -float(soundtrack + 1) * spacing)) {
                mark.colour = 33;
                mark.glyphRoom = 1;
                out = gui_emitText(&mark, out, "c", 1);
            }
        }
    }
    // When txf_begin refused, out is still the start and the region ends up empty.
    gpu_endRegion(work, REGION_LIST, out);
}

// Aims to put the selection in the middle of the list. With rows of 20 and a view of 200, row 8
// gives 160 - 100 = 60; with 12 rows and descent -4 the content is 244 high, so the target is held
// at 44.
void GameBrowser::calcScrollTarget()
{
    const float view = float(areas[WIDGET_LIST].y2 - areas[WIDGET_LIST].y1);
    const float t = float(selected) * rowHeight - 0.5f * view;
    if (t < 0) {
        scrollTarget = 0;
        return;
    }
    const float content = float(rows.count) * rowHeight - descent;
    scrollTarget = view > content ? 0 : std::min(content - view, t);
}

void GameBrowser::animateScroll()
{
    if (scrollPos == scrollTarget)
        return;
    // Covers a fifth of the remaining way each frame: from 0 to 100 it goes 20, 36, 48.8.
    scrollPos += (scrollTarget - scrollPos) / 5;
    // The steps shrink with the distance, so the last half pixel is jumped to finish the movement.
    if (std::fabs(scrollTarget - scrollPos) < 0.5f)
        scrollPos = scrollTarget;
}

int GameBrowser::listRowAt(const GuiArea& area, int y) const
{
    // Reverses the placing of the rows. With y2 300, y 270, scroll 40, descent -4 and rows of 20
    // this is (300 - 234) / 20 = 3.3, so row 3.
    const float row = (float(area.y2) - (float(y) - scrollPos - descent)) / rowHeight;
    // Truncation goes toward zero, so the narrow strip above the first bar, where row is just
    // below 0, still counts as row 0.
    const int r = int(std::trunc(row));
    return r >= 0 && uint32_t(r) < rows.count ? r : -1;
}

// Turns window coordinates, y down, into view coordinates, y up: with displayH 600 and aspectY 60,
// a y of 100 becomes 440. Points outside the view can come out negative.
void GameBrowser::viewPoint(int x, int y, int* vx, int* vy) const
{
    ScreenState* s = screenState();
    *vx = x - (s ? s->aspectX : 0);
    *vy = (s ? s->displayH : 200) - y - (s ? s->aspectY : 0);
}

//----------------------------------------------------------------------------
// The frame

void GameBrowser::updateWidgetTip()
{
    // Cleared first, so that each early return below leaves no tip showing.
    tipShown = -1;
    GpuState* gpu = screenGpu();
    ScreenState* state = screenState();
    if (!work || !gpu || !state)
        return;
    int mx = 0, my = 0;
    viewPoint(mouseX, mouseY, &mx, &my);
    const GuiArea& list = areas[WIDGET_LIST];
    if (mx < list.x1 || mx >= list.x2 || my < list.y1 || my >= list.y2)
        return;
    const int row = listRowAt(list, my);
    if (row < 0)
        return;
    std::string text = modules[size_t(row)].info(0);
    if (text.size() > TIP_TEXT_MAX)
        text.resize(TIP_TEXT_MAX);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();

    float* start = gpu_beginRegion(work, REGION_TIP);
    TxfDrawState ds{};
    ds.fontTable = state->fonts;
    ds.fontCount = SCREEN_FONT_COUNT;
    // Starts no further right than a third of the display width, which leaves long lines room.
    const float penX = float(std::min(mx, state->displayW / 3));
    const float penY = float(my) - 1.3f * rowHeight;
    if (!txf_begin(&ds, 0, 0.66f * textSize, penX, penY)) {
        gpu_endRegion(work, REGION_TIP, start);
        return;
    }
    ds.colour = 1;
    ds.glyphRoom = unsigned(regionRoom(work, REGION_TIP)) - 1;
    // The text starts one quad into the region, leaving the first for the background, whose size
    // is known only after the text is laid out. The glyph room is one less for the same reason.
    float* end = gui_emitText(&ds, start + GPU_QUAD_FLOATS, text.data(), unsigned(text.size()));
    // The background quad goes first, behind the text.
    const float m = 0.3f * textSize;
    const float lastBaseline = ds.penY;
    // Spans the widest line and all lines plus a margin m. With penX 100, widestX 220 and m 4 it
    // starts at 96 and is 128 wide; penY 300, spacing 20 and a last baseline of 260 give 256 to
    // 320.
    const float rect[4] = {penX - m, lastBaseline - m, ds.widestX + m - (penX - m),
                           penY + ds.lineSpacing - (lastBaseline - m)};
    gui_emitQuadCi(gpu, start, rect, 4);
    gpu_endRegion(work, REGION_TIP, end);
    tipShown = 0;
}

void GameBrowser::renderBrowser(ScreenState* state, void* data)
{
    GameBrowser* b = static_cast<GameBrowser*>(data);
    GpuState* gpu = screenGpu();
    if (!gpu || !b->work)
        return;
    // Counts down once a frame after the last motion, and 0 means idle. It runs before the upload
    // below, so a new tip is drawn in the same frame.
    if (b->tipDelay != 0 && --b->tipDelay == 0)
        b->updateWidgetTip();
    gpu_updateWorkBuffer(gpu, BROWSER_LIST, b->work);
    gpu_enableGui(gpu, b->pressedWidget, b->pointerOver);
    gpu_drawTrisRegion(gpu, BROWSER_LIST, &b->work->regions[REGION_LAYOUT]);
    if (b->rows.count != 0) {
        b->animateScroll();
        const GuiArea& list = b->areas[WIDGET_LIST];
        // The scissor gets the view's offset in the window added, while the origin below is given
        // in view coordinates.
        const int clip[4] = {state->aspectX + list.x1, state->aspectY + list.y1,
                             list.x2 - list.x1, list.y2 - list.y1};
        gpu_setScissor(clip);
        // A larger scrollPos lifts the list, bringing later rows into the clipped area.
        gpu_guiSetOrigin(gpu, float(list.x1), float(list.y2) + b->scrollPos);
        gpu_drawTrisRegion(gpu, BROWSER_LIST, &b->work->regions[REGION_LIST]);
        // Origin and scissor are put back, or the tip would be shifted and cut off with the list.
        gpu_guiSetOrigin(gpu, 0, 0);
        gpu_setScissor(nullptr);
    }
    if (b->tipShown == 0)
        gpu_drawTrisRegion(gpu, BROWSER_LIST, &b->work->regions[REGION_TIP]);
}

//----------------------------------------------------------------------------
// Keys and the mouse

void GameBrowser::close()
{
    qel.eventHandler->setControllerDone(true);
}

// Marks the row, or removes the mark when it is already there. The selection does not move.
void GameBrowser::toggleSoundtrack(uint16_t row)
{
    soundtrack = soundtrack == row ? 0 : row;
    soundPlay(SOUND_MENU_CHOOSE);
    generateListItems();
}

// The caller must pass an existing row. Only the target of the scroll changes here; renderBrowser
// moves the list toward it.
void GameBrowser::moveSelection(int row)
{
    selected = uint16_t(row);
    soundPlay(SOUND_MENU_CURSOR);
    calcScrollTarget();
    generateListItems();
}

// Returns true when another game is to be loaded and the program is asked to quit for it. False
// leaves closing to the caller, also when nothing changed or the list is empty.
bool GameBrowser::choose()
{
    if (modules.empty())
        return false;
    const ModuleInfo& m = modules[selected];
    std::string game = fileName(m.file), sound;
    if (m.category == MOD_SOUNDTRACK) {
        // A soundtrack whose game is not installed has no game to load.
        if (m.parent == MODULE_NO_PARENT)
            return false;
        // Choosing a soundtrack means playing its game with it, so the module's own file becomes
        // the sound and its parent the game.
        sound = game;
        game = fileName(m.parent);
    } else if (soundtrack != 0) {
        const ModuleInfo& s = modules[soundtrack];
        if (s.parent == m.file || s.parent == m.parent)
            sound = fileName(s.file);
    }
    Settings* settings = qel.settings;
    if (!mod_namesEqual(game.c_str(), settings->game)) {
        settings->setGame(game.c_str());
        settings->setSoundtrack(sound.c_str());
        settings->write();
        qel.eventHandler->quitGame();
        qel.reloadGame = 1;
        return true;
    }
    // For the same game a new soundtrack is switched to at once, without a reload. The old music
    // stops before the change, and the music that fits the stage starts after it.
    if (!mod_namesEqual(sound.c_str(), settings->soundtrack)) {
        musicStop();
        settings->setSoundtrack(sound.c_str());
        settings->write();
        qel.config->changeSoundtrack(sound.c_str());
        if (qel.stage == QEL_STAGE_GAME) {
            musicPlayLocale();
        } else {
            const IntroController* intro = static_cast<IntroController*>(qel.introController);
            musicPlay(intro ? intro->musicTrack : 2);
        }
    }
    return false;
}

// Returns true for the keys it knows, even when they have no effect, such as Up on the first row.
bool GameBrowser::keyPressed(int key)
{
    switch (key) {
    case KEY_ENTER:
        if (!choose())
            close();
        return true;
    case KEY_ESCAPE:
        close();
        return true;
    case KEY_SPACE:
        if (!modules.empty() && modules[selected].category == MOD_SOUNDTRACK)
            toggleSoundtrack(selected);
        return true;
    case KEY_DOWN:
        // Written as a sum because size() - 1 would wrap round on an empty list.
        if (selected + 1u < modules.size())
            moveSelection(selected + 1);
        return true;
    case KEY_UP:
        if (selected > 0)
            moveSelection(selected - 1);
        return true;
    default:
        return false;
    }
}

// A click on a soundtrack toggles its mark and leaves the selection alone; a click on another
// module selects it. Clicks below the last row do nothing.
void GameBrowser::selectModule(const GuiArea& area, int y)
{
    const int row = listRowAt(area, y);
    if (row < 0)
        return;
    if (modules[size_t(row)].category == MOD_SOUNDTRACK) {
        toggleSoundtrack(uint16_t(row));
        return;
    }
    if (row != selected)
        moveSelection(row);
    else
        generateListItems();
}

bool GameBrowser::inputEvent(const InputEvent* event)
{
    int mx = 0, my = 0;
    viewPoint(event->x, event->y, &mx, &my);
    // Checked before picking, because a negative coordinate would wrap to a large one in the
    // 16-bit arguments.
    const bool inView = mx >= 0 && my >= 0;
    const GuiArea* hit =
        inView ? gui_pick(areaTree, areas, uint16_t(std::min(mx, 65535)),
                          uint16_t(std::min(my, 65535)))
               : nullptr;
    switch (event->type) {
    case INPUT_MOTION:
        // While a button is held, motion just tracks whether the pointer is still on it, for
        // drawing; otherwise it hides the tip and starts the delay again.
        if (pressedWidget >= WIDGET_PLAY && pressedWidget <= WIDGET_CANCEL) {
            pointerOver = hit && int(hit->id) == pressedWidget;
        } else {
            tipShown = -1;
            tipDelay = TIP_DELAY_FRAMES;
            // Kept in window coordinates; updateWidgetTip converts them when the delay has run
            // out.
            mouseX = uint16_t(std::max<int>(event->x, 0));
            mouseY = uint16_t(std::max<int>(event->y, 0));
        }
        break;
    case INPUT_BUTTON_DOWN:
        if (event->button != 1)
            break;
        if (hit) {
            pressedWidget = int16_t(hit->id);
            pointerOver = 1;
            // The list reacts to the press, the buttons to the release.
            if (hit->id == WIDGET_LIST)
                selectModule(*hit, my);
        } else {
            pressedWidget = -1;
        }
        break;
    case INPUT_BUTTON_UP:
        if (event->button != 1)
            break;
        // A button acts only when the release falls on the widget that was pressed, so dragging
        // off it cancels the click.
        if (hit && int(hit->id) == pressedWidget) {
            if (hit->id == WIDGET_PLAY) {
                keyPressed(KEY_ENTER);
            } else if (hit->id == WIDGET_QUIT) {
                qel.eventHandler->quitGame();
            } else if (hit->id == WIDGET_CANCEL) {
                soundPlay(SOUND_MENU_CHOOSE);
                close();
            }
        }
        pressedWidget = -1;
        break;
    // Moves the target by two rows, and the list glides after it. The selection stays, so the
    // wheel can take it out of sight.
    case INPUT_WHEEL: {
        const float view = float(areas[WIDGET_LIST].y2 - areas[WIDGET_LIST].y1);
        const float content = float(rows.count) * rowHeight - descent;
        // The outer maximum matters when the content is shorter than the view: content - view is
        // then negative and the target must stay 0.
        if (event->y < 0)
            scrollTarget = std::max(0.0f, std::min(content - view, scrollTarget + 2 * rowHeight));
        else if (event->y > 0)
            scrollTarget = std::max(0.0f, scrollTarget - 2 * rowHeight);
        break;
    }
    default:
        break;
    }
    // Every event counts as handled, even one that hit nothing.
    return true;
}

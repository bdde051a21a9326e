// The module browser: the game modules, add-ons and soundtracks installed
// in the search roots, listed under their games, to choose another game or
// soundtrack.  Escape opens it over whatever runs (the game, the intro, a
// line being read); it draws itself over the frame on screen layer 3 (a
// dimmed screen, a title, a scrolling list, three buttons and a tip that
// shows a module's description) and takes keys and the mouse.
//
// Choosing another game writes the game and the soundtrack to the settings
// and has the program reload the module, starting again at the intro;
// choosing only another soundtrack swaps the music of the loaded module in
// place.
//
// Made once per module load and kept until the module unloads; each
// opening runs present() and each closing conclude().  Main thread only.
#ifndef FRONTEND_GAMEBROWSER_H
#define FRONTEND_GAMEBROWSER_H

#include "data/stringtable.h"
#include "display/gui.h"
#include "shell/controller.h"

#include <cstdint>
#include <vector>

struct ScreenState;
struct WorkBuffer;

// One entry of the list.
struct ModuleInfo {
    StringTable strings;    // the module's information strings (mod_query)
    uint8_t root;           // index of the search root it was found in
    uint8_t file;           // index of its file name in GameBrowser::files
    uint8_t category;       // ModuleKind: 1 package, 2 game, 3 add-on, 4 soundtrack
    uint8_t parent;         // file index of its game, MODULE_NO_PARENT for none

    // Information string i, "" when the module has none.
    const char* info(uint32_t i) const;
};

constexpr uint8_t MODULE_NO_PARENT = 255;
// File indexes are 8-bit and 255 means none: the most files listed.
constexpr uint32_t GAMEBROWSER_MAX_FILES = 255;

// Lists a directory: callback(name, 4 for a directory or 8 for a file,
// user) for each entry but "." and names beginning with "..", until the
// callback returns 0.  0 when the directory cannot be listed, else 1.
int processDir(const char* dir, int (*callback)(const char* name, int type, void* user),
               void* user);

class GameBrowser : public Controller {
public:
    GameBrowser();
    ~GameBrowser() override;
    GameBrowser(const GameBrowser&) = delete;
    GameBrowser& operator=(const GameBrowser&) = delete;

    bool present() override;
    void conclude() override;
    bool keyPressed(int key) override;
    bool inputEvent(const InputEvent* event) override;

    // Reads the module list of the search roots into files, modules and
    // rows (present does it).
    void readModuleList();
    void layout();
    void generateListItems();
    void selectModule(const GuiArea& area, int y);
    // The row under a view height in the list, -1 outside the rows.
    int listRowAt(const GuiArea& area, int y) const;
    void calcScrollTarget();
    void animateScroll();
    void updateWidgetTip();
    static void renderBrowser(ScreenState* state, void* browser);

    // The name of file index i ("" past the table).
    const char* fileName(uint32_t i) const;

    StringTable files;
    StringTable rows;
    std::vector<ModuleInfo> modules;
    uint16_t selected = 0;
    uint16_t soundtrack = 0;        // the chosen soundtrack's row; 0 for none
    int16_t pointerOver = 0;
    int16_t pressedWidget = -1;     // 0 list, 1 Play, 2 Quit, 3 Cancel, -1 none
    int16_t tipShown = -1;          // 0 while the tip is shown
    uint16_t tipDelay = 0;          // frames until the tip is built
    uint16_t mouseX = 0, mouseY = 0;
    GuiArea areas[4] = {};          // the list and the three buttons
    BTree2* areaTree = nullptr;
    WorkBuffer* work = nullptr;
    float scrollPos = 0, scrollTarget = 0;
    float lineHeight = 1;
    float textSize = 20;
    float descent = 0;
    float rowHeight = 20;

private:
    enum Region { REGION_LAYOUT = 0, REGION_TIP = 1, REGION_LIST = 2 };
    enum Widget { WIDGET_LIST = 0, WIDGET_PLAY = 1, WIDGET_QUIT = 2, WIDGET_CANCEL = 3 };

    // Enter: true when the game changed (every loop then ends).
    bool choose();
    void close();
    void toggleSoundtrack(uint16_t row);
    void moveSelection(int row);
    // The view point of a window point.
    void viewPoint(int x, int y, int* vx, int* vy) const;
    void sortModules();
    void buildRows();
    uint16_t areaCount = 0;
};

#endif

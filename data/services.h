// The services record: what every part of the running program reaches
// through the one instance `qel`.  It is defined down here, in the lowest
// library that uses it; the libraries above add their fields as they come
// (the screen, the event handler, the controllers and the rest), as
// pointers to their own classes.
#ifndef DATA_SERVICES_H
#define DATA_SERVICES_H

#include "data/stringtable.h"
#include "script/lang/zephel.h"

#include <cstdint>

class Settings;
class Config;
struct NotifyList;
struct SaveGame;
class EventHandler;     // shell/event.h
class Controller;       // shell/controller.h
class ImageMgr;         // display/imagemgr.h
struct Screen;          // display/screen.h

struct QELGameServices {
    StringTable searchPaths;    // roots searched for modules and game files
    bool verbose = false;       // trace file searches and the settings read
    NotifyList* notifyBus = nullptr;
    Settings* settings = nullptr;
    Config* config = nullptr;
    SaveGame* saveGame = nullptr;
    const char* introMessage = nullptr;     // shown once by the intro

    // The event loop of the loaded module, owned; and the controllers of
    // the module browser, the intro and the game, owned, each made on first
    // use and kept until the module is unloaded.  They are held as their
    // base class, since the shell that owns them sits below their classes.
    EventHandler* eventHandler = nullptr;
    Controller* gameBrowser = nullptr;
    Controller* introController = nullptr;
    Controller* gameController = nullptr;
    // The picture service and the screen, made and deleted by the screen
    // layer.
    ImageMgr* imageMgr = nullptr;
    Screen* screen = nullptr;

    uint16_t stage = 0;         // QEL_STAGE_LEAVE, QEL_STAGE_INTRO, QEL_STAGE_GAME
    uint16_t resGroup = 0;      // group that images and sounds loaded now join
    uint16_t reloadGame = 0;    // stage 0 reloads the module instead of leaving
    Well512State randomFx = {}; // the effects generator
};

// Program stages: what the stage loop runs next.
enum QelStage : uint16_t {
    QEL_STAGE_LEAVE = 0,        // leave the program, or reload the module
    QEL_STAGE_INTRO = 1,
    QEL_STAGE_GAME = 2
};

extern QELGameServices qel;

// Fills qel.searchPaths with the search roots, in the order searched: "."
// and the local application-data folder's "qel" folder.
void servicesInitSearchPaths();
void servicesFreeSearchPaths();

// Random integers in [0, n): the generator's next unsigned 32-bit value
// modulo n.  Both give 0 without drawing when n is below 2.  qel_random is
// the game-rules generator (the random state of the configuration's script
// thread; 0 while no configuration is loaded): everything that decides game
// play draws from it.  qel_randomFx
// is the effects generator (qel.randomFx): title animations and visual
// effects draw from it, so that they never disturb the game-rules sequence.
extern "C" int qel_random(int n);
extern "C" int qel_randomFx(int n);

#endif

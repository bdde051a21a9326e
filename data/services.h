// The services record: what every part of the running program reaches
// through the one instance `qel`.  It is defined down here, in the lowest
// library that uses it; the libraries above add their fields as they come
// (the screen, the event handler, the controllers and the rest), as
// pointers to their own classes.
#ifndef DATA_SERVICES_H
#define DATA_SERVICES_H

#include "data/stringtable.h"
#include "script/lang/zephel.h"

class Settings;
class Config;
struct NotifyList;
struct SaveGame;

struct QELGameServices {
    StringTable searchPaths;    // roots searched for modules and game files
    bool verbose = false;       // trace file searches and the settings read
    NotifyList* notifyBus = nullptr;
    Settings* settings = nullptr;
    Config* config = nullptr;
    SaveGame* saveGame = nullptr;
    const char* introMessage = nullptr;     // shown once by the intro
};

extern QELGameServices qel;

// Fills qel.searchPaths with the search roots, in the order searched: "."
// and the local application-data folder's "qel" folder.
void servicesInitSearchPaths();
void servicesFreeSearchPaths();

// Random integers in [0, n): the generator's next unsigned 32-bit value
// modulo n, 0 without drawing when n is below 2.  qel_random is the
// game-rules generator (the random state of the configuration's script
// thread; 0 while no configuration is loaded): everything that decides game
// play draws from it.
extern "C" int qel_random(int n);

#endif

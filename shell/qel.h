// The program's spine: the command line, the services record's start-up
// and shut-down, the stage loop with the module unload and reload, the
// module browser's entry and the resource groups.
#ifndef SHELL_QEL_H
#define SHELL_QEL_H

#include "data/services.h"

#include <cstdint>
#include <cstdio>

// The version the help text and the game's version key show.
#define QEL_VERSION "1.4"

// The parsed command line.
struct Options {
    enum Bit : uint16_t {
        FULLSCREEN = 1 << 0,
        SKIP_INTRO = 1 << 1,
        QUIET = 1 << 2,
        VERBOSE = 1 << 3,
        FILTER = 1 << 4         // in `given` only
    };
    uint16_t value = 0;         // the flags' values
    uint16_t given = 0;         // the options given
    int32_t scale = 0;          // 0 when not given
    uint8_t filter = 0;         // index of the renderer's filter names
    const char* module = nullptr;   // points into the argument vector
    const char* profile = nullptr;
};

// Writes the help text.
void qel_printHelp(FILE* out);

// Parses the arguments after the program name (argv[1] to argv[argc - 1]):
// 1 to go on, 0 after printing the help text.  A bad argument is a fatal
// error.  A scale out of the window's range 1 to 5 is taken as the nearest
// end of it.
int parseOptions(Options* options, int argc, char** argv);

// Builds the services record: search roots, the played game's files, the
// notification bus, the settings with the command-line overrides, the
// module, and the first stage.
void servicesInit(QELGameServices* services, const Options* options);

// The module unload: the controllers, the saved game and the event
// handler, then the sound, the screen and the configuration.
void servicesFreeGame();

// Runs the stages until the program leaves: the intro (stage 1), the game
// (stage 2), and the reload of the module at stage 0 with the reload flag.
void qel_runStages();

// Runs the module browser (made on first use) until it ends.
void qel_selectGame();

// Makes group current and returns the previous one.
uint16_t qel_setResourceGroup(uint16_t group);
// Frees the images and then the sounds of a group.
void qel_freeResourceGroup(uint16_t group);

// The whole program: options, services, the loading screen, the stages
// and the shut-down.  Returns the exit status (0 whenever it returns).
int qel_main(int argc, char** argv);

#endif

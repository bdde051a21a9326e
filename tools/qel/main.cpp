// qel: the program.  The libraries above the data layer hand their parts
// over here, before the program starts: the builders the configuration
// makes the display's and the world model's objects with, the world
// model's own rules in the table its parts reach one another through, and
// the screen layer the shell runs, and the game proper (stage 2).
#include "display/tiledata.h"
#include "game/game.h"
#include "game/gamedata.h"
#include "game/worldhooks.h"
#include "shell/hooks.h"
#include "shell/qel.h"
#include "shell/screenhooks.h"

int main(int argc, char** argv)
{
    tiledata_installConfigBuilders();
    gamedata_installConfigBuilders();
    worldhooks_installRules();
    screenhooks_install();
    gameInstallHooks();
    shellHooks.stages.newGame = gameNewController;
    return qel_main(argc, argv);
}

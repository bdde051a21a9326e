// qel: the program.  The libraries above the data layer hand their parts
// over here, before the program starts: the builders the configuration
// makes the display's and the world model's objects with.
#include "display/tiledata.h"
#include "game/gamedata.h"
#include "shell/qel.h"

int main(int argc, char** argv)
{
    tiledata_installConfigBuilders();
    gamedata_installConfigBuilders();
    return qel_main(argc, argv);
}

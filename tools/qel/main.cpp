// qel: the program.  The libraries above the data layer hand their parts
// over here, before the program starts: the builders the configuration
// makes the display's and the world model's objects with, the world
// model's own rules in the table its parts reach one another through, the
// screen layer the shell runs, the sound interface that the shell starts
// and stops and the game plays through, the front end's intro and module
// browser, and the game proper (stage 2).
#include "audio/sound.h"
#include "display/tiledata.h"
#include "frontend/frontend.h"
#include "game/actions_install.h"
#include "game/combat.h"
#include "game/context.h"
#include "game/game.h"
#include "game/gamedata.h"
#include "game/location.h"
#include "game/map.h"
#include "game/screenworld.h"
#include "game/talk.h"
#include "game/worldhooks.h"
#include "shell/event.h"
#include "shell/hooks.h"
#include "shell/qel.h"
#include "shell/screenhooks.h"

int main(int argc, char** argv)
{
    tiledata_installConfigBuilders();
    gamedata_installConfigBuilders();
    worldhooks_installRules();
    screenhooks_install();
    screenworld_install();
    actions_install();
    combat_install();

    shellHooks.sound.init = [] { soundInit(); };
    shellHooks.sound.free = soundDelete;
    shellHooks.sound.suspend = soundSuspend;
    shellHooks.sound.freeGroup = soundFreeResourceGroup;
    shellHooks.sound.play = [](int sound) { soundPlay(sound); };
    shellHooks.sound.musicUpdate = musicUpdate;
    worldHooks.playSound = [](int sound) { soundPlay(sound); };
    worldHooks.soundDuration = soundDuration;
    worldHooks.musicPlayLocale = musicPlayLocale;
    soundHooks.wait = EventHandler::wait_msecs;
    soundHooks.localeMusic = [] {
        return c && c->location && c->location->map ? int(c->location->map->music) : 0;
    };
    frontend_install();

    gameInstallHooks();
    shellHooks.stages.newGame = gameNewController;
    talk_install();
    return qel_main(argc, argv);
}

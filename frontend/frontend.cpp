/*
 * Connects the intro and the module browser to the program by filling function hooks; a controller
 * is made when its hook is called, and questions put to the intro answer false or null while there
 * is none.
 */
#include "frontend/frontend.h"

#include "data/services.h"
#include "display/imagemgr.h"
#include "frontend/gamebrowser.h"
#include "frontend/intro.h"
#include "game/game.h"
#include "shell/hooks.h"

static IntroController* intro()
{
    return static_cast<IntroController*>(qel.introController);
}

bool frontend_hasInitiatedNewGame()
{
    return intro() && intro()->hasInitiatedNewGame();
}

void frontend_install()
{
    shellHooks.stages.newIntro = [] { return static_cast<Controller*>(new IntroController); };
    shellHooks.stages.newGameBrowser = [] {
        return static_cast<Controller*>(new GameBrowser);
    };
    gameParts.hasInitiatedNewGame = frontend_hasInitiatedNewGame;
    ImageMgr::sigData = [] { return intro() ? intro()->getSigData() : nullptr; };
}

/*
 * Fills the two tables, gameParts and worldHooks, through which the rest of the game reaches the
 * world actions, the items, the shrines, the final chamber and death. The assignments do not
 * depend on one another, so their order is free, but all must be made before a caller goes through
 * an entry.
 */
#include "game/actions_install.h"

#include "audio/sound.h"
#include "data/services.h"
#include "game/action.h"
#include "game/codex.h"
#include "game/death.h"
#include "game/game.h"
#include "game/item.h"
#include "game/shrine.h"
#include "game/worldhooks.h"

void actions_install()
{
    GameParts& g = gameParts;
    g.itemUse = itemUse;
    g.itemSetDestroyAllCreaturesCallback = itemSetDestroyAllCreaturesCallback;
    g.spellCastSfx = gameSpellCastSfx;
    g.spellCastVoc = gameSpellCastVoc;
    g.destroyAllCreatures = gameDestroyAllCreatures;
    g.attack = attack;
    g.destroy = destroy;
    g.jimmy = jimmy;
    g.opendoor = opendoor;
    g.openAt = openAt;
    g.board = board;
    g.exitTransport = exitTransport;
    g.getChest = getChest;
    g.fire = fire;
    g.peer = peer;
    g.shrineEnter = [](Shrine* shrine) { shrine->enter(); };
    g.deathStart = deathStart;
    g.codexStart = codexStart;

    WorldHooks& h = worldHooks;
    h.spellEffect = gameSpellEffect;
    h.damageShip = gameDamageShip;
    h.damageParty = gameDamageParty;
    h.actionPath = gameGetDirectionalActionPath;
    h.fireAt = fireAt;
    h.creatureRangeAttack = creatureRangeAttack;
    h.searchItem = itemSearch;
    h.musicFadeOut = musicFadeOut;
    h.musicFadeIn = musicFadeIn;
    h.setViewMode = [](int mode) { gameSetViewMode(ViewMode(mode)); };
    // The controller is read at each call, not when the hook is installed; with none set the
    // answer is false.
    h.spellSounds = [] {
        const GameController* game = static_cast<const GameController*>(qel.gameController);
        return game && game->spellSounds != 0;
    };
    // The item code is handed the same function that gameParts.destroyAllCreatures holds.
    itemSetDestroyAllCreaturesCallback(gameDestroyAllCreatures);
}

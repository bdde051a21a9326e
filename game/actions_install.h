// Installs what the world actions, the items, the shrines, the final
// chamber and death answer for the rest of the game.
#ifndef GAME_ACTIONS_INSTALL_H
#define GAME_ACTIONS_INSTALL_H

// Their entries of gameParts (the commands' actions, the item use, the
// spell-cast effects, the shrines, death and the final chamber) and of
// worldHooks (shots, damage, spell flashes, the action paths, the search
// of a cell, the music's fades, the game controller's view modes and its
// flag of the spell sounds).  The program calls it once at start.
void actions_install();

#endif

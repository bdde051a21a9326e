// The debug menu and the wind command.  With the debug setting on, the
// game's debug key runs the debug menu: a controller that waits for one key
// and performs one command on the running game (moongates, moons,
// collisions, equipment, statistics, virtues, items, companions,
// transports, map levels, the wind).  The wind command sets or locks the
// wind's direction.  Changes go straight into the game context and the
// save record; nothing is written to disk.
#ifndef GAME_DEBUGMENU_H
#define GAME_DEBUGMENU_H

#include "shell/controller.h"

#include <string>

class GameController;

// Waits for one key of its table; a key outside the table (upper-case
// letters among them) is refused and the menu goes on waiting.
class CheatMenuController : public WaitableController<void*> {
public:
    explicit CheatMenuController(GameController* game) : game(game) {}

    bool keyPressed(int key) override;
    // Summons the creature named by the text (a template's number or its
    // name) near the party.
    void summonCreature(const std::string& text);

    GameController* game;       // the one that made it
};

// A cursor key sets the wind's direction, 'l' locks or unlocks it; other
// keys go to the default key handler and the command goes on waiting.
class WindCmdController : public WaitableController<void*> {
public:
    bool keyPressed(int key) override;
};

// The debug menu for one key, run until a command ends it.
void debugmenu_run(GameController* game);
// The wind command, run until it ends.
void debugmenu_wind();

#endif

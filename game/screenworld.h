// The running game as the map views read it (display/screen_mapview.h):
// the game context c, the top of its location stack and that location's
// map, the party and the save record.  While no game runs the views draw
// nothing of the world.
#ifndef GAME_SCREENWORLD_H
#define GAME_SCREENWORLD_H

// Points the views at the running game and gives the screen layer its
// dungeon view.  The program calls it once at start.
void screenworld_install();

#endif

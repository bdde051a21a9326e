// The front end handed to the program: the intro as the controller of
// stage 1, the module browser, the title program's signature for the image
// manager's title fix-up, and the intro's answer to the game controller
// whether a new game has just been written.
#ifndef FRONTEND_FRONTEND_H
#define FRONTEND_FRONTEND_H

// Fills the shell's stage hooks for the intro and the module browser, the
// game's entry hasInitiatedNewGame and the image manager's signature
// source; the program calls it at start.
void frontend_install();

// Whether the intro (when there is one) has just written a new game's save
// files.
bool frontend_hasInitiatedNewGame();

#endif

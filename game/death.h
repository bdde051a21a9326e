// Death: when the whole party has died, a short story of the afterlife is
// told one line every five seconds, and the king pulls the party back into
// his castle, whole again but poorer.
#ifndef GAME_DEATH_H
#define GAME_DEATH_H

#include "shell/controller.h"

#include <cstdint>

// Tells the story on its timer; deleted when popped.
class DeathController : public Controller {
public:
    DeathController();

    // One line of the story; after the last the party rises again.
    void timerFired() override;

    uint16_t timeCount = 0;     // lines shown, 0..8
};

// Starts the story after delaySeconds (none when the program quits
// meanwhile); nothing while the story already runs.
void deathStart(int delaySeconds);

#endif

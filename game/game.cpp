#include "game/game.h"

#include "platform/error.h"

GameParts gameParts;

void gameMissing(const char* entry)
{
    errorFatal("The game's %s is not available yet", entry);
}

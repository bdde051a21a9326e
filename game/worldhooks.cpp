#include "game/worldhooks.h"

#include "platform/error.h"

WorldHooks worldHooks;

void worldhooks_missing(const char* entry)
{
    errorFatal("The game's %s is not available yet", entry);
}

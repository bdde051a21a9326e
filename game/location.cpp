#include "game/location.h"

Location::Location(const Coords& where, Map* onMap, int mode, LocationContext kind,
                   TurnController* completer, Location* below)
    : coords(where), map(onMap), viewMode(mode), context(kind), turnCompleter(completer),
      prev(below)
{
}

void locationFree(Location** top)
{
    Location* old = *top;
    if (!old)
        return;
    *top = old->prev;
    delete old;
}

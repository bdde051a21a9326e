/*
 * Tears a game down: party, then location stack, then statistics area.
 */
#include "game/context.h"

#include "game/location.h"
#include "game/party.h"
#include "game/stats.h"

Context* c = nullptr;

Context::~Context()
{
    delete party;
    while (location)
        locationFree(&location);
    delete stats;
}

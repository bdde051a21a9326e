#include "game/dungeon.h"

#include "data/config.h"
#include "data/services.h"

Dungeon::~Dungeon()
{
    delete[] rawMap;
}

const char* Dungeon::getName() const
{
    return qel.config ? qel.config->confString(name) : "";
}

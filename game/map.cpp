#include "game/map.h"

#include "data/config.h"
#include "data/services.h"
#include "game/portal.h"

Map::~Map()
{
    for (Portal* p : portals)
        delete p;
    delete[] data;
}

const char* Map::getName() const
{
    return qel.config ? qel.config->confString(fname) : "";
}

const char* City::getName() const
{
    return qel.config ? qel.config->confString(name) : "";
}

// The world model kept out of the display's tests: the configuration's
// maps are not built, and its creatures are a token that nothing opens.
#ifndef TESTS_DISPLAY_WORLD_STUBS_H
#define TESTS_DISPLAY_WORLD_STUBS_H

#include "data/config_builders.h"
#include "display/tiledata.h"

// The display's own builders and stand-ins for the world model's.
inline void installDisplayBuilders()
{
    tiledata_installConfigBuilders();
    configBuilders.newMap = [](const ConfMapDef&, Tileset*) -> Map* { return nullptr; };
    configBuilders.deleteMap = [](Map*) {};
    configBuilders.mapLoaded = [](const Map*) { return true; };
    configBuilders.newCreature = [](const ConfCreatureDef&) {
        static char token;
        return reinterpret_cast<Creature*>(&token);
    };
    configBuilders.deleteCreature = [](Creature*) {};
}

#endif

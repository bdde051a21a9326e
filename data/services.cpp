/*
 * Defines the shared services record, manages its search-path table and draws bounded random
 * numbers from two separate generators.
 */
#include "data/services.h"

#include "data/config.h"
#include "platform/appdirs.h"

QELGameServices qel;

void servicesInitSearchPaths()
{
    sst_init(&qel.searchPaths, 4, 32);
    for (const std::string& root : plat::searchRoots())
        sst_append(&qel.searchPaths, root.c_str(), -1);
}

void servicesFreeSearchPaths()
{
    sst_free(&qel.searchPaths);
}

int qel_randomFx(int n)
{
    // Returning early also keeps the modulo from dividing by zero.
    if (n < 2)
        return 0;
    return int(well512_genU32(&qel.randomFx) % unsigned(n));
}

int qel_random(int n)
{
    if (n < 2 || !qel.config)
        return 0;
    return int(zephel_random(qel.config->zephelThread()) % unsigned(n));
}

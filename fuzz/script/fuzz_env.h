// The environments the script fuzz targets share, with room for every atom
// the inputs may name: a data-layer one made once, and language ones made
// afresh when the atoms of earlier inputs fill them.
#ifndef FUZZ_SCRIPT_ENV_H
#define FUZZ_SCRIPT_ENV_H

#include "script/lang/zephel.h"

#include <cstdlib>

inline UThread* fuzzEnv()
{
    static UThread* ut = [] {
        UEnvironmentParams par;
        ur_envParam(&par);
        par.atomLimit = 65535;
        par.atomNameBytes = 65536;
        UThread* t = ur_makeEnv(&par);
        ur_arrReserve(&t->stack, 16);
        ur_push(t, UT_UNSET);
        return t;
    }();
    return ut;
}

// A new language environment in place of *ut (freed first when there is
// one); aborts when none can be made.
inline void fuzzZephelEnv(UThread** ut)
{
    if (*ut)
        zephel_freeEnv(*ut);
    UEnvironmentParams par;
    zephel_envParam(&par);
    par.atomLimit = 65535;
    par.atomNameBytes = 65536;
    *ut = zephel_makeEnv(&par);
    if (!*ut)
        std::abort();
}

// Whether the atoms of earlier inputs have nearly filled the environment.
inline bool fuzzAtomsNearlyFull(const UThread* ut)
{
    return ut->env->atomTable.used > 60000 || ut->env->atomNames.used > 56000;
}

#endif

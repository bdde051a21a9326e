// The data-layer environment the script fuzz targets share: made once, with
// room for every atom the inputs may name.
#ifndef FUZZ_SCRIPT_ENV_H
#define FUZZ_SCRIPT_ENV_H

#include "script/core/ur.h"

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

#endif

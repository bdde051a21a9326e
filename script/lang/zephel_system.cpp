// The natives of the system: environment variables, the clock, the cycle
// counter and sleeping.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_string.h"
#include "platform/osfile.h"

#include <string>

//----------------------------------------------------------------------------
// Environment variables

// getenv name string!
CFUNC(cfunc_getenv)
{
    std::string name, value;
    if (!zephel_nameArg(ut, a1, &name, false))
        return 0;
    if (!plat::getEnv(name.c_str(), &value)) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    return zephel_textCell(ut, value.c_str(), UT_STRING, res);
}

// setenv name string! val: the variable holds the loadable text of val.
CFUNC(cfunc_setenv)
{
    std::string name;
    if (!zephel_nameArg(ut, a1, &name, false))
        return 0;
    UCell val = a1[1];
    int err;
    if (ur_is(&val, UT_NONE)) {
        err = plat::unsetEnv(name.c_str());
    } else {
        UDataBuffer str;
        ur_strInit(&str, UR_ENC_UTF8, 0);
        ur_toStr(ut, &val, &str, 0);
        std::string text(str.ptr.c ? str.ptr.c : "", (size_t) str.used);
        ur_arrFree(&str);
        if (!ur_checkMemory(ut))
            return 0;
        err = plat::setEnv(name.c_str(), text.c_str());
    }
    if (err)
        return zephel_accessError(ut, err);
    *res = val;
    return 1;
}

//----------------------------------------------------------------------------
// Time

// now /date
CFUNC(cfunc_now)
{
    ur_setId(res, (CFUNC_OPTIONS & 1) ? UT_DATE : UT_TIME);
    ur_double(res) = ur_now();
    return 1;
}

// cpu-cycles n int! b block!: the counter difference of the last run.
CFUNC(cfunc_cpu_cycles)
{
    int64_t n = ur_int(a1);
    uint64_t cycles = 0;
    if (n != 0) {
        UCell blk = a1[1];
        if (n < 0)
            n = 1;
        for (int64_t i = 0; i < n; ++i) {
            ZephelWalk walk(ut, &blk);
            uint64_t start = plat::cycleCount();
            while (!walk.atEnd()) {
                if (!walk.step(res)) {
                    walk.trace();
                    return 0;
                }
            }
            cycles = plat::cycleCount() - start;
        }
    }
    ur_setId(res, UT_INT);
    ur_int(res) = (int64_t) cycles;
    return 1;
}

// Seconds as milliseconds, 0 for what is not above 0, and at most about
// 24 days so that the sum stays a plain integer.
static int64_t sleepMs(double seconds)
{
    double ms = seconds * 1000.0;
    if (!(ms > 0.0))
        return 0;
    return (ms >= 2147483647.0) ? 2147483647 : (int64_t) ms;
}

// sleep n
CFUNC(cfunc_sleep)
{
    int64_t ms;
    if (ur_is(a1, UT_INT))
        ms = sleepMs((double) ur_int(a1));
    else if (ur_is(a1, UT_DOUBLE) || ur_is(a1, UT_TIME))
        ms = sleepMs(ur_double(a1));
    else
        return ur_error(ut, UR_ERR_DATATYPE, "sleep expected int!/double!/time!");
    plat::sleepMs(ms);
    ur_setId(res, UT_UNSET);
    return 1;
}

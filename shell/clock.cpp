/*
 * Backs the event loop's ticks and sleeps with the platform's clock, the first now() returning 0.
 */
#include "shell/clock.h"

#include "platform/clock.h"
#include "platform/osfile.h"

uint32_t SystemClock::now()
{
    uint64_t t = plat::monotonicMs();
    if (!started_) {
        started_ = true;
        start_ = t;
    }
    return uint32_t(t - start_);
}

void SystemClock::sleep(unsigned ms)
{
    plat::sleepMs(ms);
}

/*
 * Reads the system's monotonic clock for ticks and its calendar clock for the date.
 */
#include "platform/clock.h"

#include <ctime>

namespace plat {

uint64_t monotonicMs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u;
}

uint32_t calendarSeconds()
{
    return uint32_t(std::time(nullptr));
}

} // namespace plat

// The program's tick clock: milliseconds on a monotonic clock, which never
// jumps when the system time is set, and sleeping in milliseconds.
#ifndef PLATFORM_CLOCK_H
#define PLATFORM_CLOCK_H

#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary fixed point, from a monotonic clock.
uint64_t monotonicMs();

// The calendar time in seconds since 1970, truncated to 32 bits.
uint32_t calendarSeconds();

} // namespace plat

#endif

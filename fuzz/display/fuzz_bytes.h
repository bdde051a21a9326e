// Reading a fuzz input as a stream of small values; past its end every
// value is 0.
#ifndef FUZZ_DISPLAY_FUZZ_BYTES_H
#define FUZZ_DISPLAY_FUZZ_BYTES_H

#include <cstddef>
#include <cstdint>

struct FuzzBytes {
    const uint8_t* p;
    size_t n;

    uint8_t u8()
    {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
    int16_t s16()
    {
        uint8_t lo = u8();
        return int16_t(lo | u8() << 8);
    }
};

#endif

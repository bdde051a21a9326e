// The renderer's PNG decoder on arbitrary bytes: a picture comes back only
// with a size inside the texture limit, and every pixel of it is readable.
#include "display/gpu.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int w = 0, h = 0;
    uint8_t* px = gpu_decodePng(data, size, &w, &h);
    if (!px)
        return 0;
    if (w <= 0 || h <= 0 || w > GPU_TEXTURE_MAX || h > GPU_TEXTURE_MAX)
        std::abort();
    // Touch the last byte so that the sanitizer checks the buffer's size.
    volatile uint8_t last = px[size_t(w) * h * 4 - 1];
    (void)last;
    std::free(px);
    return 0;
}

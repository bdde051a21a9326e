// The run-length decoder on arbitrary bytes: the sized and the bounded
// decoders must agree, and a short destination is filled exactly.
#include "data/rle.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    long n = long(size);
    int length = rleGetDecompressedSize(data, n);
    uint8_t* out = nullptr;
    int got = rleDecompressMemory(data, n, &out);
    if ((length > 0) != (got > 0) || (got > 0 && got != length))
        std::abort();
    if (got > 0) {
        // Exact-size buffers, so that the sanitizer sees any overrun.
        long half = got / 2;
        std::vector<uint8_t> part(static_cast<size_t>(half));
        if (rleDecompress(data, n, part.data(), half) != half ||
            (half > 0 && std::memcmp(part.data(), out, size_t(half)) != 0))
            std::abort();
    }
    std::free(out);
    return 0;
}

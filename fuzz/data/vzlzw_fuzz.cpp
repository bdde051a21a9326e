// The variable-width LZW decoder on arbitrary bytes: the first two bytes
// choose the destination size, the rest is the stream; then the whole
// input as a file.
#include "data/vzlzw.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t capacity = size_t(data[0] | data[1] << 8);
    // An exact-size buffer lets the sanitizer see any write past it.
    std::vector<uint8_t> out(capacity);
    int r = VZDecode::lzw_decompress(data + 2, long(size - 2), out.data(), long(capacity));
    if (r != 0 && r != 1)
        std::abort();

    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!in)
        return 0;
    // Declared sizes run to 16 MiB; large ones only slow the search down.
    if (VZDecode::get_uncompressed_size(in) > (1 << 20)) {
        std::fclose(in);
        return 0;
    }
    char* written = nullptr;
    size_t writtenSize = 0;
    FILE* o = open_memstream(&written, &writtenSize);
    if (o) {
        r = VZDecode::lzw_decompress(in, o);
        std::fclose(o);
        if (r == 0 && VZDecode::get_uncompressed_size(in) != long(writtenSize))
            std::abort();
        std::free(written);
    }
    std::fclose(in);
    return 0;
}

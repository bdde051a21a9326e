// The 12-bit LZW decoder on arbitrary bytes, through every entry point; the
// sizing pass and the output pass must agree.
#include "data/lzw.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The size computed first is the reference: the allocating, caller-buffer, discarding and file
// decodes are each held to it, and a mismatch aborts so that the fuzzer records the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    long n = long(size);
    int length = lzwGetDecompressedSize(data, n);
    uint8_t* out = nullptr;
    int got = decompress_vn_memory(data, n, &out);
    if (length > 0) {
        if (got != length)
            std::abort();
        // Sized exactly, so that a sanitizer catches any write past the computed length.
        std::vector<uint8_t> buf(static_cast<size_t>(length));
        if (lzwDecompress(data, buf.data(), n) != length ||
            std::memcmp(buf.data(), out, size_t(length)) != 0)
            std::abort();
        if (generalizedDecompress(discardRoot, data, nullptr, n) != length)
            std::abort();
    } else if (got != -1) {
        // A length of 0 counts as failure too: the allocating decoder must then return -1, not 0.
        std::abort();
    }
    std::free(out);

    if (size > 0) {
        FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (f) {
            uint8_t* fromFile = nullptr;
            int r = decompress_vn_file(f, n, &fromFile);
            // The file reader may refuse what memory accepts, but may not return another size.
            if (r != -1 && r != length)
                std::abort();
            std::free(fromFile);
            std::fclose(f);
        }
    }
    return 0;
}

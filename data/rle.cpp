/*
 * Expands run-length data in two passes: one sums the decoded length, the other fills a buffer of
 * that size. Both must step through the input alike, cut-off runs included, or the length returned
 * would not match the bytes written.
 */
#include "data/rle.h"
#include "data/decodefile.h"

#include <climits>
#include <cstdlib>
#include <cstring>

int rleGetDecompressedSize(const uint8_t* data, long size)
{
    int64_t total = 0;
    for (long i = 0; i < size;) {
        if (data[i] == RLE_RUN) {
            // For the bytes 41 02 03 42 (hex) the literal adds 1, then the run at i = 1 has
            // exactly 3 bytes left and adds 3, giving 4.
            if (size - i < 3)
                break;
            total += data[i + 1];
            i += 3;
        } else {
            ++total;
            ++i;
        }
    }
    return total > INT_MAX ? -1 : int(total);
}

int rleDecompress(const uint8_t* data, long size, uint8_t* destination,
                  long destinationSize)
{
    long out = 0;
    for (long i = 0; i < size && out < destinationSize;) {
        if (data[i] == RLE_RUN) {
            if (size - i < 3)
                break;
            long n = data[i + 1];
            // Clips a run when the caller's destination is smaller than the decoded length.
            if (n > destinationSize - out)
                n = destinationSize - out;
            std::memset(destination + out, data[i + 2], size_t(n));
            out += n;
            i += 3;
        } else {
            destination[out++] = data[i++];
        }
    }
    return int(out);
}

int rleDecompressMemory(const uint8_t* data, long size, uint8_t** out)
{
    if (size <= 0)
        return -1;
    int length = rleGetDecompressedSize(data, size);
    // Covers both the overflow answer -1 and an empty result, so malloc is never asked for 0
    // bytes.
    if (length <= 0)
        return -1;
    uint8_t* buf = static_cast<uint8_t*>(std::malloc(size_t(length)));
    if (!buf)
        return -1;
    rleDecompress(data, size, buf, length);
    *out = buf;
    return length;
}

int rleDecompressFile(FILE* file, long size, uint8_t** out)
{
    return decodeFileBytes(file, size, out, rleDecompressMemory);
}

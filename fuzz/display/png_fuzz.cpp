// The PNG decoder on arbitrary files: a picture that comes back has a size
// within the decoders' limits.  Before decoding, the checksum of every
// whole chunk is set right, so that mutated headers and palettes reach the
// decoder instead of ending at libpng's checksum test (a second pass keeps
// the file as it came, so damaged checksums are tried too).
#include "display/imageloader.h"

#include "tests/display/picture_files.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void decode(const pictures::Bytes& bytes)
{
    pictures::MemFile file(bytes);
    std::unique_ptr<Image> image(loadImage_png(&file));
    if (image) {
        long n = long(image->width()) * image->height();
        if (n < 1 || n > LOADIMAGE_MAX_PIXELS)
            std::abort();
    }
}

// Chunks after the 8-byte signature: length, type, data, checksum of type
// and data.
void fixChecksums(pictures::Bytes& b)
{
    size_t pos = 8;
    while (pos + 12 <= b.size()) {
        uint32_t length = uint32_t(b[pos]) << 24 | uint32_t(b[pos + 1]) << 16 |
                          uint32_t(b[pos + 2]) << 8 | b[pos + 3];
        if (length > b.size() - pos - 12)
            break;
        uint32_t crc = uint32_t(crc32(0, b.data() + pos + 4, uInt(length + 4)));
        size_t at = pos + 8 + length;
        for (int k = 0; k < 4; ++k)
            b[at + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
        pos = at + 4;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pictures::Bytes bytes(data, data + size);
    decode(bytes);
    fixChecksums(bytes);
    decode(bytes);
    return 0;
}

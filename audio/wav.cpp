// RIFF WAVE headers: the walk over the chunks to "fmt " and on to "data".

#include "audio/wav.h"
#include "platform/fs.h"

#include <cstring>

static uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

static uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

namespace {

// The sound's bytes from its start, read in order and never past the limit.
struct Walk {
    FILE* file;
    uint64_t start;             // where the sound begins in the file
    uint64_t pos;               // bytes of the sound behind the file position
    uint64_t limit;

    bool read(uint8_t* out, size_t n)
    {
        if (n > limit - pos || std::fread(out, 1, n, file) != n)
            return false;
        pos += n;
        return true;
    }

    bool skip(uint64_t n)
    {
        if (n > limit - pos || !plat::seekStream(file, int64_t(start + pos + n)))
            return false;
        pos += n;
        return true;
    }

    // Skips the rest of a chunk of size bytes of which used were read,
    // and its pad byte when the size is odd.
    bool skipChunk(uint32_t size, uint64_t used)
    {
        return skip(uint64_t(size) + (size & 1) - used);
    }

    // Skips chunks until one with the id; its size in *size.
    bool find(const char* id, uint8_t header[8], uint32_t* size)
    {
        while (std::memcmp(header, id, 4) != 0)
            if (!skipChunk(le32(header + 4), 0) || !read(header, 8))
                return false;
        *size = le32(header + 4);
        return true;
    }
};

} // namespace

int wav_readHeader(FILE* file, WavHeader* h, uint64_t start, uint64_t limit)
{
    *h = WavHeader();
    Walk w = {file, start, 0, limit};
    if (!w.read(h->head, sizeof h->head))
        return WAV_SHORT;
    h->riffSize = le32(h->head + 4);
    if (std::memcmp(h->head, "RIFF", 4) != 0 || std::memcmp(h->head + 8, "WAVE", 4) != 0)
        return WAV_NOT_WAVE;

    uint8_t header[8];
    std::memcpy(header, h->head + 12, 8);
    uint32_t size;
    uint8_t fmt[26];
    // A format shorter than its 16 fixed bytes would have them read from
    // what follows it.
    if (!w.find("fmt ", header, &size) || size < 16 || !w.read(fmt, 16))
        return WAV_BROKEN;
    h->formatTag = le16(fmt);
    h->channels = le16(fmt + 2);
    h->rate = le32(fmt + 4);
    h->byteRate = le32(fmt + 8);
    h->blockSize = le16(fmt + 12);
    h->bits = le16(fmt + 14);
    uint64_t used = 16;
    if (h->formatTag == 0xFFFE && size > 25) {
        if (!w.read(fmt + 16, 10))
            return WAV_BROKEN;
        h->extSize = le16(fmt + 16);
        h->validBits = le16(fmt + 18);
        h->channelMask = le32(fmt + 20);
        h->subFormat = le16(fmt + 24);
        used = 26;
    }
    if (!w.skipChunk(size, used) || !w.read(header, 8) || !w.find("data", header, &size))
        return WAV_BROKEN;
    h->dataSize = size;
    h->dataAt = w.pos;
    return WAV_OK;
}

int wav_formatExt(const WavHeader* h)
{
    return h->formatTag == 0xFFFE ? h->subFormat : h->formatTag;
}

uint32_t wav_sampleCount(const WavHeader* h)
{
    if (h->bits < 8 || h->channels == 0)
        return 0;
    return h->dataSize / h->channels / (h->bits / 8u);
}

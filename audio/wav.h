// RIFF WAVE headers: the chunk walk from the file's start to its sample
// data, and the fields of its "fmt " chunk.
//
// A sound may be a chunk inside a larger file (a module package), so the
// walk is bounded by a limit: it never reads or skips beyond it.  Chunks
// of odd size are followed by a pad byte, which the walk skips.
#ifndef AUDIO_WAV_H
#define AUDIO_WAV_H

#include <cstdint>
#include <cstdio>

// The fields read, in the file's little-endian order made host values.
struct WavHeader {
    uint8_t head[20];           // the first 20 bytes as read: "RIFF", size, "WAVE", a chunk header
    uint32_t riffSize;          // not used
    uint16_t formatTag;         // 0xFFFE: extensible, see subFormat
    uint16_t channels;
    uint32_t rate;              // frames a second
    uint32_t byteRate;
    uint16_t blockSize;
    uint16_t bits;              // per sample
    uint16_t extSize;           // read only for the extensible tag with a long
    uint16_t validBits;         //   enough fmt chunk (more than 25 bytes)
    uint32_t channelMask;
    uint16_t subFormat;         // the first 2 bytes of the sub-format
    uint32_t dataSize;          // bytes of the "data" chunk, as the file says
    uint64_t dataAt;            // bytes from the sound's start to the first data byte
};

enum WavResult {
    WAV_OK = 0,                 // the file stands at the first data byte
    WAV_SHORT = 1,              // fewer than 20 bytes could be read
    WAV_NOT_WAVE = 2,           // no "RIFF" and "WAVE"; head holds the 20 bytes all the same
    WAV_BROKEN = 3              // a chunk header could not be read, or a chunk
                                // would run past the limit, before "data"
};

// Reads the header of the sound that begins start bytes into the file, with
// the file standing there; limit is the number of bytes the sound may take
// from there.  Returns a WavResult.
int wav_readHeader(FILE* file, WavHeader* header, uint64_t start, uint64_t limit);

// The format tag, or the sub-format code for the extensible tag.
int wav_formatExt(const WavHeader* header);

// Samples per channel in the data: data size / channels / (bits / 8);
// 0 when bits is below 8 or there are no channels.
uint32_t wav_sampleCount(const WavHeader* header);

#endif

// Run-length decoding of the played game's pictures.
//
// The byte 0x02 starts a run: a length byte (0 to 255) and the value to
// repeat; every other byte stands for itself.  A run cut off by the end of
// the input (0x02 among the last two bytes) is dropped.
#ifndef DATA_RLE_H
#define DATA_RLE_H

#include <cstdint>
#include <cstdio>

constexpr uint8_t RLE_RUN = 0x02;

// Decodes size bytes into a new buffer of exactly the decoded length
// (stored in out, released with free) and returns the length; -1 when size
// is 0 or less, when the data decodes to nothing, or when the length would
// pass INT_MAX.
int rleDecompressMemory(const uint8_t* data, long size, uint8_t** out);

// The same for size bytes read from the file's current position; -1 also
// for a short read.
int rleDecompressFile(FILE* file, long size, uint8_t** out);

// The decoded length; 0 when size is 0 or less, -1 past INT_MAX.
int rleGetDecompressedSize(const uint8_t* data, long size);

// Decodes into destination, writing at most destinationSize bytes; returns
// the number written.
int rleDecompress(const uint8_t* data, long size, uint8_t* destination,
                  long destinationSize);

#endif

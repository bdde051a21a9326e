// Reading a compressed file's bytes for one of the memory decoders, shared
// by the LZW and RLE file readers.
#ifndef DATA_DECODEFILE_H
#define DATA_DECODEFILE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The length of an open file; the position is left at its start.
inline long decodeFileLength(FILE* file)
{
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return size;
}

// A decoder of size bytes at data into a new buffer at *out; its length, or
// -1.
typedef int (*MemoryDecoder)(const uint8_t* data, long size, uint8_t** out);

// Reads size bytes from the file's position and decodes them; the
// decoder's result, or -1 when size is not above 0, memory could not be had
// or the file held fewer bytes.
inline int decodeFileBytes(FILE* file, long size, uint8_t** out, MemoryDecoder decode)
{
    if (size <= 0)
        return -1;
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!data)
        return -1;
    int result = -1;
    if (std::fread(data, 1, size_t(size), file) == size_t(size))
        result = decode(data, size, out);
    std::free(data);
    return result;
}

#endif

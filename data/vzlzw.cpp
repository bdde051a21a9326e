#include "data/vzlzw.h"

#include "data/decodefile.h"

#include <cstdlib>
#include <memory>

namespace VZDecode {

//----------------------------------------------------------------------------
// Codes and output

int get_next_codeword(long* bitPos, const uint8_t* data, long size, int width)
{
    long p = *bitPos;
    long i = p / 8;
    uint32_t window = 0;
    for (int k = 0; k < 3; ++k)
        if (i + k < size)
            window |= uint32_t(data[i + k]) << (8 * k);
    window >>= p % 8;
    *bitPos = p + width;
    if (width < 9 || width > 12) {
        std::printf("Error: weird codeword size!\n");
        return int(window);
    }
    return int(window & ((1u << width) - 1));
}

void output_root(uint8_t byte, uint8_t* destination, long* position)
{
    destination[(*position)++] = byte;
}

//----------------------------------------------------------------------------
// The decoder

namespace {

// Only codes below 0x1000 can be named, so entries past it are not kept.
constexpr int MAX_ENTRIES = 0x1000;

struct Decoder {
    const uint8_t* src;
    long srcSize;
    long bitPos;
    uint8_t* dst;
    long dstSize;
    long outPos;

    int width;
    int dictSize;
    int nextFree;
    int prev;
    uint8_t root[MAX_ENTRIES];
    uint16_t prefix[MAX_ENTRIES];
    uint8_t stack[STACK_SIZE];

    void reset()
    {
        width = 9;
        dictSize = 0x200;
        nextFree = 0x102;
    }

    // False when the stream ends before the code's last bit.
    bool read(int* code)
    {
        if (bitPos + width > srcSize * 8)
            return false;
        *code = get_next_codeword(&bitPos, src, srcSize, width);
        return true;
    }

    bool put(uint8_t b)
    {
        if (outPos >= dstSize)
            return false;
        output_root(b, dst, &outPos);
        return true;
    }

    // Pushes the string of code backwards; its prefixes are always lower
    // codes, so the chain ends.
    bool getString(int code, int* n)
    {
        *n = 0;
        while (code >= 0x102) {
            if (*n >= STACK_SIZE)
                return false;
            stack[(*n)++] = root[code];
            code = prefix[code];
        }
        if (*n >= STACK_SIZE)
            return false;
        stack[(*n)++] = uint8_t(code);
        return true;
    }

    // Writes the string of code; its first byte goes to *first.
    bool putString(int code, uint8_t* first)
    {
        int n;
        if (!getString(code, &n))
            return false;
        *first = stack[n - 1];
        while (n)
            if (!put(stack[--n]))
                return false;
        return true;
    }

    void addEntry(uint8_t r)
    {
        if (nextFree < MAX_ENTRIES) {
            root[nextFree] = r;
            prefix[nextFree] = uint16_t(prev);
        }
        if (++nextFree == dictSize && width < 12) {
            dictSize *= 2;
            ++width;
        }
    }

    // Reads codes up to the next one that is not a reset, handling resets.
    bool readCode(int* code)
    {
        if (!read(code))
            return false;
        while (*code == RESET_CODE) {
            reset();
            int plain;
            // A byte code of 256 or more here would let entries name later
            // ones as prefixes.
            if (!read(&plain) || plain >= 256 || !put(uint8_t(plain)))
                return false;
            prev = plain;
            if (!read(code))
                return false;
        }
        return true;
    }

    int run()
    {
        for (;;) {
            int code;
            if (!readCode(&code))
                return 1;
            if (code == END_CODE)
                return 0;
            uint8_t first;
            if (code < nextFree) {
                if (!putString(code, &first))
                    return 1;
            } else {
                if (!putString(prev, &first) || !put(first))
                    return 1;
                if (code != nextFree) {
                    std::printf("cW != next_free_codeword!\n");
                    return 1;
                }
            }
            addEntry(first);
            prev = code;
        }
    }
};

} // namespace

int lzw_decompress(const uint8_t* source, long sourceSize,
                   uint8_t* destination, long destinationSize)
{
    std::unique_ptr<Decoder> d(new (std::nothrow) Decoder);
    if (!d)
        return 1;
    d->src = source;
    d->srcSize = sourceSize;
    d->bitPos = 0;
    d->dst = destination;
    d->dstSize = destinationSize;
    d->outPos = 0;
    d->reset();
    d->prev = 0;
    return d->run();
}

//----------------------------------------------------------------------------
// Files

long get_filesize(FILE* file)
{
    return decodeFileLength(file);
}

uint8_t read1(FILE* file)
{
    int c = std::fgetc(file);
    return c == EOF ? 0 : uint8_t(c);
}

uint32_t read4(FILE* file)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= uint32_t(read1(file)) << (8 * k);
    return v;
}

bool is_valid_lzw_file(FILE* file)
{
    if (get_filesize(file) < 6)
        return false;
    uint8_t b[6];
    for (uint8_t& c : b)
        c = read1(file);
    std::fseek(file, 0, SEEK_SET);
    return b[3] == 0 && b[4] == 0 && (b[5] & 1);
}

long get_uncompressed_size(FILE* file)
{
    if (!is_valid_lzw_file(file))
        return -1;
    long size = long(read4(file));
    std::fseek(file, 0, SEEK_SET);
    return size;
}

int lzw_decompress(FILE* input, FILE* output)
{
    if (!is_valid_lzw_file(input))
        return 1;
    long streamSize = get_filesize(input) - 4;
    long outSize = long(read4(input));
    uint8_t* src = static_cast<uint8_t*>(std::malloc(size_t(streamSize)));
    uint8_t* dst = static_cast<uint8_t*>(std::calloc(outSize ? outSize : 1, 1));
    int result = 1;
    if (src && dst && std::fread(src, 1, size_t(streamSize), input) == size_t(streamSize))
        result = lzw_decompress(src, streamSize, dst, outSize);
    if (result == 0 && std::fwrite(dst, 1, size_t(outSize), output) != size_t(outSize))
        result = 1;
    std::free(src);
    std::free(dst);
    return result;
}

} // namespace VZDecode

#include "data/vzlzw.h"

#include "data/decodefile.h"

#include <cstdlib>
#include <cstring>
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

    //------------------------------------------------------------------------
    // Decoding by copies
    //
    // An entry's string is the previous code's string and one byte, and
    // after a reset the previous code's string is always the last thing
    // output; so an entry can be kept as where its string already lies in
    // the output and its length, and a code is decoded with one copy.  A
    // stream that does not begin with a reset has a previous code (0)
    // whose string was never output: run() decodes that one.

    uint32_t offset[MAX_ENTRIES];
    uint16_t length[MAX_ENTRIES];
    uint8_t firstByte[MAX_ENTRIES];

    // The code at the bit position, false when the stream ends before it.
    bool readFast(int* code)
    {
        if (bitPos + width > srcSize * 8)
            return false;
        long i = bitPos / 8;
        if (i + 4 > srcSize) {
            *code = get_next_codeword(&bitPos, src, srcSize, width);
            return true;
        }
        uint32_t window;
        std::memcpy(&window, src + i, 4);
        window = le32(window) >> (bitPos % 8);
        bitPos += width;
        *code = int(window & ((1u << width) - 1));
        return true;
    }

    static uint32_t le32(uint32_t v)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return __builtin_bswap32(v);
#else
        return v;
#endif
    }

    // Writes n bytes that lie earlier in the output; false when the
    // destination ends first (the bytes that fit are written).
    bool copy(long from, long n)
    {
        uint8_t* d = dst + outPos;
        const uint8_t* s = dst + from;
        if (n <= 16 && outPos + 16 <= dstSize) {
            // As 16 bytes, read before any is written; the bytes past the
            // string are written over later.
            uint64_t a, b;
            std::memcpy(&a, s, 8);
            std::memcpy(&b, s + 8, 8);
            std::memcpy(d, &a, 8);
            std::memcpy(d + 8, &b, 8);
            outPos += n;
            return true;
        }
        long fit = (outPos + n <= dstSize) ? n : dstSize - outPos;
        std::memmove(d, s, size_t(fit));
        outPos += fit;
        return fit == n;
    }

    int runCopies()
    {
        for (int i = 0; i < 256; ++i)
            firstByte[i] = uint8_t(i);
        long prevLen = 0;
        for (;;) {
            int code;
            if (!readFast(&code))
                return 1;
            while (code == RESET_CODE) {
                reset();
                int plain;
                // A byte code of 256 or more here would let entries name
                // later ones as prefixes.
                if (!readFast(&plain) || plain >= 256 || !put(uint8_t(plain)))
                    return 1;
                prev = plain;
                prevLen = 1;
                if (!readFast(&code))
                    return 1;
            }
            if (code == END_CODE)
                return 0;
            long start = outPos;
            long len;
            if (code < 256) {
                if (!put(uint8_t(code)))
                    return 1;
                len = 1;
            } else if (code < nextFree) {
                len = length[code];
                if (!copy(offset[code], len))
                    return 1;
            } else {
                // The previous string and its own first byte.
                if (!copy(start - prevLen, prevLen) || !put(firstByte[prev]))
                    return 1;
                if (code != nextFree) {
                    std::printf("cW != next_free_codeword!\n");
                    return 1;
                }
                len = prevLen + 1;
            }
            if (nextFree < MAX_ENTRIES) {
                offset[nextFree] = uint32_t(start - prevLen);
                length[nextFree] = uint16_t(prevLen + 1);
                firstByte[nextFree] = firstByte[prev];
            }
            if (++nextFree == dictSize && width < 12) {
                dictSize *= 2;
                ++width;
            }
            prev = code;
            prevLen = len;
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
    long start = 0;
    if (get_next_codeword(&start, source, sourceSize, 9) == RESET_CODE)
        return d->runCopies();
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

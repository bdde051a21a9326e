#include "data/lzw.h"
#include "data/decodefile.h"

#include <climits>
#include <cstdlib>
#include <memory>

//----------------------------------------------------------------------------
// Codes and the probe sequence

int getNextCodeword(long* bitPos, const uint8_t* data)
{
    long p = *bitPos;
    int pair = data[p / 8] << 8 | data[p / 8 + 1];
    *bitPos = p + 12;
    return (pair >> (4 - p % 8)) & 0xFFF;
}

int probe1(uint8_t root, int prefix)
{
    return ((root << 4) ^ prefix) & 0xFFF;
}

int probe2(uint8_t root, int prefix)
{
    uint32_t v = uint32_t(prefix + 2 * root) | 0x800;
    return int((v * v) >> 6) & 0xFFF;
}

int probe3(int hashCode)
{
    // 509 is odd, so the steps visit every slot.
    return (hashCode + 509) & 0xFFF;
}

bool hashPosFound(int slot, uint8_t root, int prefix, const LzwDictionary* dict)
{
    if (slot < 256)
        return false;
    const LzwSlot& s = dict->slot[slot];
    return !s.occupied || (s.root == root && s.prefix == prefix);
}

// A block fills at most 3277 of the 3840 slots above 255, so a free slot is
// always found.
int getNewHashCode(uint8_t root, int prefix, const LzwDictionary* dict)
{
    int h = probe1(root, prefix);
    if (hashPosFound(h, root, prefix, dict))
        return h;
    h = probe2(root, prefix);
    while (!hashPosFound(h, root, prefix, dict))
        h = probe3(h);
    return h;
}

bool getString(int code, const LzwDictionary* dict, uint8_t* stack,
               int* stackCount)
{
    int n = *stackCount;
    while (code >= 256) {
        const LzwSlot& s = dict->slot[code];
        if (!s.occupied || n >= LZW_STACK_SIZE)
            return false;
        stack[n++] = s.root;
        code = s.prefix;
    }
    if (n >= LZW_STACK_SIZE)
        return false;
    stack[n++] = uint8_t(code);
    *stackCount = n;
    return true;
}

//----------------------------------------------------------------------------
// The decoder, over a sink that takes the output bytes

namespace {

struct CountSink {
    void put(uint8_t) {}
};

struct BufferSink {
    uint8_t* out;
    size_t cap;
    size_t pos;
    void put(uint8_t b)
    {
        if (pos < cap)
            out[pos++] = b;
    }
};

struct CallbackSink {
    LzwEmit emit;
    uint8_t* arg;
    int64_t counter;
    void put(uint8_t b) { emit(b, arg, &counter); }
};

struct Work {
    LzwDictionary dict;
    uint8_t stack[LZW_STACK_SIZE];
};

void startBlock(LzwDictionary* dict)
{
    for (int i = 0; i < LZW_SLOTS; ++i)
        dict->slot[i].occupied = i < 256;
}

// Decodes one code after a block's first: its string goes to the sink and
// its pair into the dictionary.  Returns the bytes output, or -1.
template <class Sink>
int decodeCode(int code, int prev, Work* w, Sink& sink)
{
    bool known = w->dict.slot[code].occupied;
    int n = 0;
    // An unknown code is the one the compressor added just before: the
    // previous string followed by its own first byte.
    if (!getString(known ? code : prev, &w->dict, w->stack, &n))
        return -1;
    uint8_t first = w->stack[n - 1];
    int slot = getNewHashCode(first, prev, &w->dict);
    if (!known && slot != code)
        return -1;
    for (int i = n - 1; i >= 0; --i)
        sink.put(w->stack[i]);
    if (!known)
        sink.put(first);
    w->dict.slot[slot] = LzwSlot{first, 1, uint16_t(prev)};
    return n + !known;
}

template <class Sink>
int decode(const uint8_t* data, long size, Sink& sink)
{
    if (size < 2)
        return 0;
    std::unique_ptr<Work> w(new (std::nothrow) Work);
    if (!w)
        return -1;
    const long bits = size * 8;
    long pos = 0;
    int64_t count = 0;
    while (bits - pos >= 12) {
        startBlock(&w->dict);
        int prev = getNextCodeword(&pos, data);
        sink.put(uint8_t(prev));
        ++count;
        for (int k = 0; k < LZW_BLOCK_CODES && bits - pos >= 12; ++k) {
            int code = getNextCodeword(&pos, data);
            int n = decodeCode(code, prev, w.get(), sink);
            if (n < 0)
                return -1;
            count += n;
            if (count > INT_MAX)
                return -1;
            prev = code;
        }
    }
    return int(count);
}

} // namespace

//----------------------------------------------------------------------------
// Entry points

void outputRoot(uint8_t byte, uint8_t* arg, int64_t* counter)
{
    arg[(*counter)++] = byte;
}

void discardRoot(uint8_t, uint8_t*, int64_t* counter)
{
    ++*counter;
}

int generalizedDecompress(LzwEmit emit, const uint8_t* data, uint8_t* arg,
                          long size)
{
    CallbackSink sink{emit, arg, 0};
    return decode(data, size, sink);
}

int lzwGetDecompressedSize(const uint8_t* data, long size)
{
    CountSink sink;
    return decode(data, size, sink);
}

int lzwDecompress(const uint8_t* data, uint8_t* out, long size)
{
    BufferSink sink{out, SIZE_MAX, 0};
    return decode(data, size, sink);
}

int decompress_vn_memory(const uint8_t* data, long size, uint8_t** out)
{
    if (size <= 0)
        return -1;
    int length = lzwGetDecompressedSize(data, size);
    if (length <= 0)
        return -1;
    uint8_t* buf = static_cast<uint8_t*>(std::calloc(size_t(length), 1));
    if (!buf)
        return -1;
    BufferSink sink{buf, size_t(length), 0};
    if (decode(data, size, sink) != length) {
        std::free(buf);
        return -1;
    }
    *out = buf;
    return length;
}

long getFilesize(FILE* file)
{
    return decodeFileLength(file);
}

bool mightBeValidCompressedFile(FILE* file)
{
    long size = getFilesize(file);
    int first = std::fgetc(file);
    std::fseek(file, 0, SEEK_SET);
    return size > 0 && (size % 3 == 0 || size % 3 == 2) && first != EOF &&
           first < 16;
}

int decompress_vn_file(FILE* file, long size, uint8_t** out)
{
    if (size <= 0 || !mightBeValidCompressedFile(file))
        return -1;
    return decodeFileBytes(file, size, out, decompress_vn_memory);
}

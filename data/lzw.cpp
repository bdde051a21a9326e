#include "data/lzw.h"
#include "data/decodefile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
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

// The probe sequence, inlined where the decoder runs it for every code.
static inline int firstProbe(uint8_t root, int prefix)
{
    return ((root << 4) ^ prefix) & 0xFFF;
}

static inline int secondProbe(uint8_t root, int prefix)
{
    uint32_t v = uint32_t(prefix + 2 * root) | 0x800;
    return int((v * v) >> 6) & 0xFFF;
}

static inline int nextProbe(int hashCode)
{
    // 509 is odd, so the steps visit every slot.
    return (hashCode + 509) & 0xFFF;
}

// A slot read as one word: root in the low byte, the occupied flag above
// it, the prefix in the high half.
static inline uint32_t slotWord(const LzwDictionary* dict, int slot)
{
    static_assert(sizeof(LzwSlot) == 4, "a slot is one word");
    uint32_t v;
    std::memcpy(&v, &dict->slot[slot], 4);
    return v;
}

// The fast decoder's dictionary holds occupied flags of 0 or 1 only, and
// in slots 0 to 255 the prefix 0xFFFF, which no pair has: so a slot fits
// when it is free or holds the pair, without looking at its number.
static inline bool slotFits(int slot, uint32_t pair, const LzwDictionary* dict)
{
    uint32_t v = slotWord(dict, slot);
    return ((v & 0xFF00) == 0) | (v == pair);
}

static inline int probeSlot(uint8_t root, int prefix, const LzwDictionary* dict)
{
    uint32_t pair = root | 0x100u | uint32_t(prefix) << 16;
    int h = firstProbe(root, prefix);
    if (slotFits(h, pair, dict))
        return h;
    h = secondProbe(root, prefix);
    while (!slotFits(h, pair, dict))
        h = nextProbe(h);
    return h;
}

int probe1(uint8_t root, int prefix)
{
    return firstProbe(root, prefix);
}

int probe2(uint8_t root, int prefix)
{
    return secondProbe(root, prefix);
}

int probe3(int hashCode)
{
    return nextProbe(hashCode);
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

// A block whose first code (already read and output) is prev, walking the
// prefix chains: the bytes output count, added up from count; -1 for
// corrupt data.
template <class Sink>
int64_t chainBlock(const uint8_t* data, long bits, long* bitPos, int prev,
                   Work* w, Sink& sink, int64_t count)
{
    for (int k = 0; k < LZW_BLOCK_CODES && bits - *bitPos >= 12; ++k) {
        int code = getNextCodeword(bitPos, data);
        int n = decodeCode(code, prev, w, sink);
        if (n < 0)
            return -1;
        count += n;
        if (count > INT_MAX)
            return -1;
        prev = code;
    }
    return count;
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
        count = chainBlock(data, bits, &pos, prev, w.get(), sink, count + 1);
        if (count < 0)
            return -1;
    }
    return int(count);
}

} // namespace

//----------------------------------------------------------------------------
// The one-pass decoder
//
// A dictionary string is the previous code's string and one byte, and the
// previous code's string is always the last thing output; so each slot can
// be kept as where its string already lies in the output and its length,
// and a code is decoded with one copy instead of walking its prefix chain.
// That holds while every prefix is a defined slot.  Only a block whose
// first code is 256 or more can make a slot with an undefined prefix (its
// string then changes when that prefix is defined later); such a block is
// decoded by walking the chains as above.

namespace {

// Where the output goes: a buffer that grows, a caller's buffer that holds
// everything (Fixed), or nowhere, counting only (Count).
struct GrowOut {
    uint8_t* buf = nullptr;
    size_t cap = 0;
    size_t first = 4096;                    // the first capacity
    bool failed = false;
    static constexpr bool writes = true;
    static constexpr size_t slack = 16;     // room kept after every string

    ~GrowOut() { std::free(buf); }
    // Room for n bytes from pos.
    bool room(size_t pos, size_t n)
    {
        if (pos + n <= cap)
            return true;
        size_t want = cap ? cap : first;
        while (want < pos + n)
            want *= 2;
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(buf, want));
        if (!grown) {
            failed = true;
            return false;
        }
        buf = grown;
        cap = want;
        return true;
    }
    uint8_t* take()
    {
        uint8_t* b = buf;
        buf = nullptr;
        return b;
    }
};

struct FixedOut {
    uint8_t* buf;
    static constexpr bool writes = true;
    static constexpr size_t slack = 0;
    bool room(size_t, size_t) { return true; }
};

struct CountOut {
    uint8_t* buf = nullptr;
    static constexpr bool writes = false;
    static constexpr size_t slack = 0;
    bool room(size_t, size_t) { return true; }
};

// The chain-walking sink over the same output.
template <class Out>
struct OutSink {
    Out* out;
    size_t pos;
    bool ok = true;
    void put(uint8_t b)
    {
        if (!ok || !out->room(pos, 1)) {
            ok = false;
            return;
        }
        if (Out::writes)
            out->buf[pos] = b;
        ++pos;
    }
};

struct FastWork {
    LzwDictionary dict;
    uint32_t offset[LZW_SLOTS];     // where a slot's string lies in the output
    uint16_t length[LZW_SLOTS];
    uint8_t first[LZW_SLOTS];       // its first byte
    Work slow;
};

// Copies an earlier string of the output, which ends before dst.  With
// slack after the output, a short one is copied as 16 bytes, read before
// any is written (the bytes past it are written over later).
template <class Out>
inline void copyString(uint8_t* dst, const uint8_t* src, long n)
{
    if (Out::slack >= 16 && n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + 8, &b, 8);
    } else {
        std::memcpy(dst, src, size_t(n));
    }
}

// Decodes the codes of one block after its first by copies; pos is the
// output position, the previous code's string its last prevLen bytes.
// The new position, or -1 for corrupt data or no memory.
template <class Out>
long fastBlock(const uint8_t* data, long bits, long* bitPos, int prev,
               FastWork* w, Out& out, long pos)
{
    LzwDictionary& dict = w->dict;
    long prevLen = 1;
    for (int k = 0; k < LZW_BLOCK_CODES && bits - *bitPos >= 12; ++k) {
        int code = getNextCodeword(bitPos, data);
        bool known = dict.slot[code].occupied;
        long len;
        uint8_t first;
        if (!known) {
            len = prevLen + 1;
            first = w->first[prev];
        } else if (code < 256) {
            len = 1;
            first = uint8_t(code);
        } else {
            len = w->length[code];
            first = w->first[code];
        }
        int slot = probeSlot(first, prev, &dict);
        if (!known && slot != code)
            return -1;
        if (pos + len > INT_MAX ||
            !out.room(size_t(pos), size_t(len) + Out::slack))
            return -1;
        if (Out::writes) {
            uint8_t* p = out.buf + pos;
            if (!known) {
                // The previous string followed by its own first byte.
                copyString<Out>(p, p - prevLen, prevLen);
                p[prevLen] = first;
            } else if (code < 256) {
                *p = first;
            } else {
                copyString<Out>(p, out.buf + w->offset[code], len);
            }
        }
        dict.slot[slot] = LzwSlot{first, 1, uint16_t(prev)};
        w->offset[slot] = uint32_t(pos - prevLen);
        w->length[slot] = uint16_t(prevLen + 1);
        w->first[slot] = w->first[prev];
        pos += len;
        prevLen = len;
        prev = code;
    }
    return pos;
}

// The whole stream in one pass: the decoded length, or -1.
template <class Out>
int decodeOnce(const uint8_t* data, long size, Out& out)
{
    if (size < 2)
        return 0;
    std::unique_ptr<FastWork> w(new (std::nothrow) FastWork);
    if (!w)
        return -1;
    for (int i = 0; i < 256; ++i) {
        w->first[i] = uint8_t(i);
        w->dict.slot[i] = LzwSlot{0, 1, 0xFFFF};
    }
    const long bits = size * 8;
    long bitPos = 0;
    long pos = 0;
    while (bits - bitPos >= 12) {
        startBlock(&w->dict);
        int first = getNextCodeword(&bitPos, data);
        if (first >= 256) {
            // A chain may run through an undefined slot: walk the chains.
            OutSink<Out> sink{&out, size_t(pos)};
            startBlock(&w->slow.dict);
            sink.put(uint8_t(first));
            int64_t count = chainBlock(data, bits, &bitPos, first, &w->slow,
                                       sink, pos + 1);
            if (count < 0 || !sink.ok)
                return -1;
            pos = long(count);
            continue;
        }
        if (pos + 1 > INT_MAX || !out.room(size_t(pos), 1))
            return -1;
        if (Out::writes)
            out.buf[pos] = uint8_t(first);
        pos = fastBlock(data, bits, &bitPos, first, w.get(), out, pos + 1);
        if (pos < 0)
            return -1;
    }
    return int(pos);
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
    CountOut out;
    return decodeOnce(data, size, out);
}

int lzwDecompress(const uint8_t* data, uint8_t* out, long size)
{
    FixedOut fixed{out};
    return decodeOnce(data, size, fixed);
}

int decompress_vn_memory(const uint8_t* data, long size, uint8_t** out)
{
    if (size <= 0)
        return -1;
    GrowOut grown;
    // Pictures shrink to about a fifth; room for eight times the input
    // mostly saves regrowing.
    if (size < (1L << 26))
        grown.first = std::max(grown.first, size_t(size) * 8);
    int length = decodeOnce(data, size, grown);
    if (length <= 0 || grown.failed)
        return -1;
    // Exactly the decoded length.
    uint8_t* buf = static_cast<uint8_t*>(std::realloc(grown.buf, size_t(length)));
    if (!buf)
        return -1;
    grown.buf = buf;
    *out = grown.take();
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

// Checksums and compression: SHA-1 digests and CRCs of binaries, strings
// and files, and zlib compression with a header line that remembers a
// string's encoding.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/lang/zephel_checksum.h"

#include "script/core/ur_zlib.h"
#include "platform/osfile.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

// Takes the pending allocation failure before it throws, so that one failure is reported as one
// error.
static int outOfMemory(UThread* ut)
{
    ur_memTakeFailure();
    return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
}

//----------------------------------------------------------------------------
// SHA-1

static inline uint32_t rol(uint32_t x, int n)
{
    // n must be 1 to 31, since a shift by 32 is undefined; the callers here use 1, 5 and 30.
    return (x << n) | (x >> (32 - n));
}

// Building the word from single bytes works at any alignment and on any host byte order. The casts
// keep a high first byte from being shifted into the sign bit of an int.
static inline uint32_t readBE32(const uint8_t* p)
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) |
           ((uint32_t) p[2] << 8) | p[3];
}

// Mixes exactly 64 bytes into state and leaves the message length alone; counting is up to
// SHA1_Update.
void SHA1_Transform(uint32_t state[5], const uint8_t block[64])
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = readBE32(block + 4 * i);
    // Each further word depends on words up to 16 places back, so the schedule has to be filled in
    // ascending order.
    for (int i = 16; i < 80; ++i)
        w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    // The rounds work on copies because the old state is still needed: it is added to their
    // outcome at the end, modulo 2^32.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3],
             e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        // For each bit, the first 20 rounds choose c or d by b, the third 20 take the majority of
        // b, c and d, and the other two groups take their parity.
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        // t must be formed before the shift below, which overwrites e first and a last so that
        // each value moves on before it is lost.
        uint32_t t = rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// Must run before the first update. The buffer needs no clearing, since the count says how many of
// its bytes are valid.
void SHA1_Init(SHA1_CTX* ctx)
{
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xEFCDAB89;
    ctx->state[2] = 0x98BADCFE;
    ctx->state[3] = 0x10325476;
    ctx->state[4] = 0xC3D2E1F0;
    ctx->count[0] = ctx->count[1] = 0;
}

void SHA1_Update(SHA1_CTX* ctx, const uint8_t* data, size_t len)
{
    // The bytes waiting in the buffer follow from the bit count: after 70 bytes it is 560, and 560
    // >> 3 is 70, of which & 63 leaves 6.
    size_t used = (ctx->count[0] >> 3) & 63;
    // Adding in 64 bits carries an overflow of the low half into the high half.
    uint64_t bits = ((uint64_t) ctx->count[1] << 32 | ctx->count[0]) +
                    ((uint64_t) len << 3);
    ctx->count[0] = (uint32_t) bits;
    ctx->count[1] = (uint32_t) (bits >> 32);

    // Completes a partly filled block first. With 60 bytes waiting and 10 new ones, 4 fill the
    // block and the other 6 go to the start of the buffer. With nothing waiting, whole blocks are
    // hashed straight from data without a copy.
    if (used && used + len >= 64) {
        size_t fill = 64 - used;
        std::memcpy(ctx->buffer + used, data, fill);
        SHA1_Transform(ctx->state, ctx->buffer);
        data += fill;
        len -= fill;
        used = 0;
    }
    for (; len >= 64; data += 64, len -= 64)
        SHA1_Transform(ctx->state, data);
    // What is left always fits, so the buffer never holds a full block between calls. The test
    // also keeps a null data with a zero len away from memcpy.
    if (len)
        std::memcpy(ctx->buffer + used, data, len);
}

void SHA1_Final(SHA1_CTX* ctx, uint8_t digest[SHA1_DIGEST_SIZE])
{
    // The length is saved before padding, because the padding goes through SHA1_Update and changes
    // the count. The high half comes first, each half most significant byte first.
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) {
        uint32_t half = ctx->count[(i < 4) ? 1 : 0];
        length[i] = (uint8_t) (half >> ((3 - (i & 3)) * 8));
    }
    static const uint8_t pad[64] = { 0x80 };
    size_t used = (ctx->count[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, so that the 8 length bytes end a block exactly. A message of 3
    // bytes gets 53 bytes of padding; with 60 waiting there is no room left, so 60 more lead to
    // 120 and the length ends a second block. The padding is 1 to 64 bytes, so pad always
    // suffices.
    SHA1_Update(ctx, pad, (used < 56) ? 56 - used : 120 - used);
    SHA1_Update(ctx, length, 8);
    // Byte 5, for example, is state[1] shifted right by 16.
    for (int i = 0; i < SHA1_DIGEST_SIZE; ++i)
        digest[i] = (uint8_t) (ctx->state[i >> 2] >> ((3 - (i & 3)) * 8));
    // The digest is out; nothing of the message stays behind.
    volatile uint8_t* p = (volatile uint8_t*) ctx;
    // Writing through a volatile pointer keeps these stores from being optimized away as unused.
    // The context needs SHA1_Init before it can be used again.
    for (size_t i = 0; i < sizeof *ctx; ++i)
        p[i] = 0;
}

//----------------------------------------------------------------------------
// CRCs

uint16_t checksum_crc16Update(uint16_t crc, const uint8_t* data, size_t len)
{
    // Works from the low bit up, so a byte enters at the low end and the register shifts right.
    // Starting from 0, the single byte 1 gives 0xC0C1.
    for (size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (uint16_t) ((crc >> 1) ^ 0xA001) : (uint16_t) (crc >> 1);
    }
    return crc;
}

// Feeding the result of one update into the next gives the same CRC as one call over the joined
// data, which is how files are summed by pieces.
uint16_t checksum_crc16(const uint8_t* data, size_t len)
{
    return checksum_crc16Update(0, data, len);
}

uint32_t checksum_crc32Update(uint32_t crc, const uint8_t* data, size_t len)
{
    for (size_t i = 0; i < len; ++i) {
        // Here the high bit goes first, so the byte enters at the top. From the initial 0xFFFFFFFF
        // a byte 0xFF clears the top eight bits, and eight plain shifts leave 0xFFFFFF00.
        crc ^= (uint32_t) data[i] << 24;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

uint32_t checksum_crc32(const uint8_t* data, size_t len)
{
    return checksum_crc32Update(0xFFFFFFFFu, data, len);
}

//----------------------------------------------------------------------------
// checksum

enum ChecksumKind { SUM_SHA1, SUM_CRC16, SUM_CRC32 };

// One running checksum of any kind.
struct Checksum {
    // The SHA-1 state is set up for every kind; the CRCs start from their member initializers.
    explicit Checksum(ChecksumKind k) : kind(k) { SHA1_Init(&sha); }

    void update(const uint8_t* data, size_t len)
    {
        if (kind == SUM_SHA1)
            SHA1_Update(&sha, data, len);
        else if (kind == SUM_CRC16)
            crc16 = checksum_crc16Update(crc16, data, len);
        else
            crc32 = checksum_crc32Update(crc32, data, len);
    }

    // The digest as a new binary!, or the CRC as a hexadecimal int!.
    int result(UThread* ut, UCell* res)
    {
        if (kind != SUM_SHA1) {
            ur_setId(res, UT_INT);
            ur_setFlags(res, UR_FLAG_INT_HEX);
            ur_int(res) = (kind == SUM_CRC16) ? crc16 : crc32;
            return 1;
        }
        uint8_t digest[SHA1_DIGEST_SIZE];
        // This wipes sha, so a SHA-1 result can be taken only once.
        SHA1_Final(&sha, digest);
        UDataBuffer* bin = ur_makeBinaryCell(ut, SHA1_DIGEST_SIZE, res);
        if (!bin)
            return 0;
        return ur_binAppendData(bin, digest, SHA1_DIGEST_SIZE) ? 1 : outOfMemory(ut);
    }

    ChecksumKind kind;
    SHA1_CTX sha;
    uint16_t crc16 = 0;
    uint32_t crc32 = 0xFFFFFFFFu;
};

// Reads a file by pieces into the checksum.
static int checksumFile(UThread* ut, const UCell* fileC, Checksum* sum)
{
    const char* name = zephel_cpath(ut, fileC, nullptr);
    if (!name)
        return outOfMemory(ut);
    // From here on the file has to be closed on every way out, so the read loop below has no early
    // return.
    int fd = plat::openFile(name, plat::kOpenRead);
    if (fd < 0)
        return ur_error(ut, UR_ERR_ACCESS, "could not open file %s", name);
    // Files are read in pieces of this size, so any file can be summed in
    // a fixed amount of memory.
    uint8_t piece[4096];
    int64_t n;
    while ((n = plat::readFile(fd, piece, sizeof piece)) > 0)
        sum->update(piece, (size_t) n);
    // The outcome is noted before closing, so that the file is closed after a read error too. What
    // was summed up to then is dropped, as the caller gives up on 0.
    bool failed = n < 0;
    plat::closeFile(fd);
    if (failed)
        return ur_error(ut, UR_ERR_ACCESS, "could not read file %s", name);
    return 1;
}

// checksum val /sha1 /crc16 /crc32
CFUNC(cfunc_checksum)
{
    int opt = CFUNC_OPTIONS;
    // With several options /crc32 wins over /crc16, and either over /sha1, whose bit needs no test
    // because SHA-1 is the default.
    Checksum sum((opt & 4) ? SUM_CRC32 : (opt & 2) ? SUM_CRC16 : SUM_SHA1);
    int type = ur_type(a1);
    if (type == UT_FILE) {
        if (!checksumFile(ut, a1, &sum))
            return 0;
    } else if (type == UT_BINARY || type == UT_STRING) {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, a1);
        // Below, slice positions are used directly as byte offsets, which would be wrong for
        // two-byte characters.
        if (si.buf->form == UR_ENC_UCS2 && type == UT_STRING)
            return ur_error(ut, UR_ERR_DATATYPE,
                            "checksum does not handle ucs2 strings");
        // An empty slice adds nothing, so the result is the checksum of an empty message and not
        // an error.
        if (si.end > si.it)
            sum.update(si.buf->ptr.b + si.it, (size_t) (si.end - si.it));
    } else {
        return ur_error(ut, UR_ERR_DATATYPE,
                        "checksum expected binary!/string!/file!");
    }
    return sum.result(ut, res);
}

//----------------------------------------------------------------------------
// compress, decompress

// The header lines that give a compressed string's encoding, by encoding.
static const char* const compressHeaders[3] = {
    "latin-1\n", "utf-8\n", "ucs-2le\n"
};

// compress s
CFUNC(cfunc_compress)
{
    // A copy, because src is sliced again after ur_makeBinaryCell has written res.
    const UCell src = *a1;
    int type = ur_type(&src);
    if (type != UT_STRING && type != UT_BINARY)
        return ur_error(ut, UR_ERR_DATATYPE, "compress expected string!/binary!");
    USeriesSlice si;
    ur_seriesSlice(ut, &si, &src);
    // Binaries count bytes with an element size of 0.
    int unit = si.buf->elemSize ? si.buf->elemSize : 1;
    // Slice positions count elements: five UCS-2 characters make n 10.
    int64_t n = (int64_t) (si.end - si.it) * unit;
    const char* header = (type == UT_STRING) ? compressHeaders[si.buf->form] : "";
    // zlib's worst case is a few bytes per 16 KiB above the input; this
    // room holds it with the header line besides.
    int64_t cap = n + n / 99 + 608;
    // The 608 is the 600 granted to zlib below plus 8 for the longest header line. For n = 1000
    // the buffer holds 1618 bytes, of which zlib may fill 1610. The sum is made in 64 bits so that
    // it can be tested before it is narrowed.
    if (cap > INT32_MAX)
        return outOfMemory(ut);
    UDataBuffer* bin = ur_makeBinaryCell(ut, (int32_t) cap, res);
    if (!bin)
        return 0;
    if (!bin->ptr.v)
        return outOfMemory(ut);
    size_t hlen = std::strlen(header);
    std::memcpy(bin->ptr.b, header, hlen);
    bin->used = (int32_t) hlen;

    // An empty input still gets its (empty) stream, so that decompress
    // reads back whatever compress wrote.
    static const uint8_t nothing = 0;
    ur_seriesSlice(ut, &si, &src);      // the store may have moved
    const uint8_t* in = n ? si.buf->ptr.b + (size_t) si.it * unit : &nothing;
    // Holds the room after the header going in, and the length of the stream coming out.
    uLongf outLen = (uLongf) (n + n / 99 + 600);
    int rc = compress(bin->ptr.b + hlen, &outLen, in, (uLong) n);
    if (rc == Z_BUF_ERROR)
        return ur_error(ut, UR_ERR_ACCESS, "compress buffer full");
    if (rc != Z_OK)
        return outOfMemory(ut);
    // used already covers the header, so the stream's length is added to it.
    bin->used += (int32_t) outLen;
    return 1;
}

// Which header line a compressed binary begins with: the string encoding
// it names, 3 for big-endian UCS-2, -1 for none.  A header counts only
// when something follows it.
static int compressedHeader(const uint8_t* p, int32_t n, int32_t* hlen)
{
    // The order matters: the index of a match is returned as the string encoding.
    static const char* const headers[4] = {
        "latin-1\n", "utf-8\n", "ucs-2le\n", "ucs-2be\n"
    };
    for (int i = 0; i < 4; ++i) {
        int32_t len = (int32_t) std::strlen(headers[i]);
        // The length test comes first so that memcmp never reads past the binary. A binary of just
        // the 6 bytes of the utf-8 line has nothing after it and gives -1.
        if (n > len && std::memcmp(p, headers[i], len) == 0) {
            *hlen = len;
            return i;
        }
    }
    *hlen = 0;
    // With hlen 0 the caller takes the whole binary as the compressed stream.
    return -1;
}

// decompress b
CFUNC(cfunc_decompress)
{
    const UCell src = *a1;
    if (!ur_is(&src, UT_BINARY))
        return ur_error(ut, UR_ERR_DATATYPE, "decompress expected binary!");
    // Made before the source is sliced, since making a buffer may move the store and leave the
    // slice's pointers stale.
    UDataBuffer* bin = ur_makeBinaryCell(ut, 0, res);
    if (!bin)
        return 0;
    UBinarySlice bs;
    ur_binSlice(ut, &bs, &src);
    int32_t n = (int32_t) (bs.end - bs.it);
    int32_t hlen;
    int enc = compressedHeader(bs.it, n, &hlen);
    // Covers both byte orders, indexes 2 and 3, and gives up before anything is inflated.
    if (enc >= UR_ENC_UCS2)
        return ur_error(ut, UR_ERR_INTERNAL,
                        "FIXME: decompress ucs-2 not implemented");
    if (!ur_decompress(bs.it + hlen, n - hlen, bin)) {
        // Tells a lack of memory apart from a stream that could not be inflated.
        if (ur_memTakeFailure())
            return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
        return ur_error(ut, UR_ERR_INTERNAL, "decompress failed");
    }
    // Only a header turns the result into a string!. The buffer and the cell's type change
    // together, because they must agree on what the cell refers to.
    if (enc >= 0) {
        ur_binToStr(bin, enc);
        res->id.type = UT_STRING;
    }
    return 1;
}

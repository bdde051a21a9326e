// Decoder of the played game's 12-bit LZW pictures.
//
// Codes are 12 bits, packed most significant bit first, two in three bytes.
// The stream is cut into blocks: one code standing for its own low byte,
// then up to 3277 codes decoded through a dictionary of 4096 slots that
// starts afresh each block.  A new string goes not to the next free code
// but to the slot a fixed probe sequence picks for (root byte, prefix code),
// so the decoder runs the compressor's probe sequence.
//
// Corrupt data gives -1: a code naming a slot that is neither defined nor
// the one the probe sequence gives next, a prefix chain through an
// undefined slot or longer than the work stack, or a decoded length past
// INT_MAX.
#ifndef DATA_LZW_H
#define DATA_LZW_H

#include <cstdint>
#include <cstdio>

constexpr int LZW_SLOTS = 4096;
constexpr int LZW_BLOCK_CODES = 3277;   // dictionary codes after a block's first
constexpr int LZW_STACK_SIZE = 32768;

struct LzwSlot {
    uint8_t root;
    uint8_t occupied;
    uint16_t prefix;
};

struct LzwDictionary {
    LzwSlot slot[LZW_SLOTS];
};

// Receives each output byte; counter counts the bytes.
typedef void (*LzwEmit)(uint8_t byte, uint8_t* arg, int64_t* counter);

// Decodes size bytes into a new zero-filled buffer of exactly the decoded
// length (stored in out, released with free) and returns the length; -1
// for size 0, for data that decodes to nothing and for corrupt data.
int decompress_vn_memory(const uint8_t* data, long size, uint8_t** out);

// The same for a file, read from its start; -1 for size 0, for a file that
// mightBeValidCompressedFile refuses and for a short read.
int decompress_vn_file(FILE* file, long size, uint8_t** out);

// The file's length modulo 3 is 0 or 2 and its first byte is below 16.
// Leaves the file at its start.
bool mightBeValidCompressedFile(FILE* file);

// The decoded length: 0 when size is below 2, -1 for corrupt data.
int lzwGetDecompressedSize(const uint8_t* data, long size);

// Decodes into out, which must hold lzwGetDecompressedSize bytes; returns
// that length or -1.
int lzwDecompress(const uint8_t* data, uint8_t* out, long size);

// The decoder with a callback for every output byte; returns the counter,
// 0 when size is below 2, -1 for corrupt data.
int generalizedDecompress(LzwEmit emit, const uint8_t* data, uint8_t* arg,
                          long size);
void outputRoot(uint8_t byte, uint8_t* arg, int64_t* counter);
void discardRoot(uint8_t byte, uint8_t* arg, int64_t* counter);

// The code at a bit position (12 bits must remain); advances the position.
int getNextCodeword(long* bitPos, const uint8_t* data);

// Pushes the string of code backwards onto stack; false when the chain runs
// through an undefined slot or past LZW_STACK_SIZE bytes.
bool getString(int code, const LzwDictionary* dict, uint8_t* stack,
               int* stackCount);

// The probe sequence: the slot for (root, prefix).
int getNewHashCode(uint8_t root, int prefix, const LzwDictionary* dict);
int probe1(uint8_t root, int prefix);
int probe2(uint8_t root, int prefix);
int probe3(int hashCode);
// False below 256; true for a free slot or one holding exactly this pair.
bool hashPosFound(int slot, uint8_t root, int prefix, const LzwDictionary* dict);

// Length of a file, leaving it at its start.
long getFilesize(FILE* file);

#endif

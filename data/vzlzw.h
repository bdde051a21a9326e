// Decoder of the variable-width LZW pictures of the later title.
//
// File form: the decoded size as a 32-bit little-endian number, then the
// stream.  Codes are 9 to 12 bits wide, packed least significant bit first;
// 0x100 resets the decoder (the code after it is a plain byte), 0x101 ends
// the stream, codes from 0x102 name dictionary entries made in order.
//
// Results: 0 when the end code is reached, 1 for corrupt data: a code past
// the next free one, a byte code after a reset that is not below 256, a
// stream that ends before its end code, or output that would pass the
// destination.
#ifndef DATA_VZLZW_H
#define DATA_VZLZW_H

#include <cstdint>
#include <cstdio>

namespace VZDecode {

constexpr int RESET_CODE = 0x100;
constexpr int END_CODE = 0x101;
constexpr int STACK_SIZE = 10000;

// Decodes a stream from memory into the caller's buffer.
int lzw_decompress(const uint8_t* source, long sourceSize,
                   uint8_t* destination, long destinationSize);

// Decodes a file in the file form and writes the whole decoded buffer to
// output; 1 for a file that is_valid_lzw_file refuses, for corrupt data or
// when the output cannot be written.
int lzw_decompress(FILE* input, FILE* output);

// At least 6 bytes, byte 3 is 0 (the declared size is below 16 MiB), and the
// first code is the reset code.  Leaves the file at its start.
bool is_valid_lzw_file(FILE* file);

// The declared size, or -1 unless the file is valid; leaves the file at its
// start.
long get_uncompressed_size(FILE* file);

long get_filesize(FILE* file);
uint8_t read1(FILE* file);
uint32_t read4(FILE* file);

// The code of width bits at a bit position of a stream of size bytes
// (bytes past the end read as 0); advances the position by the width.
int get_next_codeword(long* bitPos, const uint8_t* data, long size, int width);

void output_root(uint8_t byte, uint8_t* destination, long* position);

} // namespace VZDecode

#endif

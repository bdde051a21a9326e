// Encoders of the played game's three compressed forms: mkvndata writes
// our pictures with them, and the tests and benchmarks make compressed
// inputs.  What they produce decodes back to their input.
#ifndef TOOLS_MKVNDATA_ENCODERS_H
#define TOOLS_MKVNDATA_ENCODERS_H

#include <cstdint>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

// 12-bit hashed-dictionary LZW, in blocks of one plain code and up to 3277
// dictionary codes.
Bytes encodeLzw(const Bytes& data);

// Packs 12-bit codes most significant bit first (a raw LZW stream).
Bytes packCodes12(const std::vector<int>& codes);

// Variable-width LZW stream (without the 4-byte size), starting with a
// reset code and ending with the end code; data must not be empty.  With
// resetWhenFull a reset code is written each time the dictionary reaches
// 0x1000 entries; without it the dictionary stays full to the end.
Bytes encodeVzLzw(const Bytes& data, bool resetWhenFull = true);

// The file form: 4-byte little-endian size, then the stream.
Bytes encodeVzLzwFile(const Bytes& data, bool resetWhenFull = true);

// Packs codes of the given widths least significant bit first.
Bytes packCodesLsb(const std::vector<std::pair<int, int>>& codesAndWidths);

// Run-length form: runs of 4 or more bytes, and every 0x02, as runs.
Bytes encodeRle(const Bytes& data);

#endif

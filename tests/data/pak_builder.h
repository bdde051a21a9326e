// Builds package and string-table bytes for tests, byte by byte as the
// format lays them out, so that the reader is checked against the format
// rather than against itself.
#ifndef TESTS_DATA_PAK_BUILDER_H
#define TESTS_DATA_PAK_BUILDER_H

#include "tests/data/bytes.h"

#include <string>
#include <vector>

inline void putLE32(Bytes& b, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(uint8_t(v >> (8 * k)));
}

inline void setLE32(Bytes& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

struct PakChunk {
    uint32_t id;
    Bytes data;
    uint32_t format = 0;
};

// Header, the chunks back to back, then the TOC.
inline Bytes makePak(const std::vector<PakChunk>& chunks)
{
    Bytes pak = {0xDA, 0x7A, 0x70, 0x00, 'q', 'e', 'l', 2};
    putLE32(pak, 0);
    putLE32(pak, uint32_t(chunks.size() * 16));
    std::vector<uint32_t> offsets;
    for (const PakChunk& c : chunks) {
        offsets.push_back(uint32_t(pak.size()));
        pak.insert(pak.end(), c.data.begin(), c.data.end());
    }
    setLE32(pak, 8, uint32_t(pak.size()));
    for (size_t i = 0; i < chunks.size(); ++i) {
        putLE32(pak, chunks[i].format);
        putLE32(pak, chunks[i].id);
        putLE32(pak, offsets[i]);
        putLE32(pak, uint32_t(chunks[i].data.size()));
    }
    return pak;
}

// A string-table chunk: form, 24-bit big-endian count, offsets of form x 2
// bytes each (little-endian), then the strings with their NULs.
inline Bytes makeStringTable(int form, const std::vector<std::string>& strings)
{
    Bytes b = {uint8_t(form), uint8_t(strings.size() >> 16),
               uint8_t(strings.size() >> 8), uint8_t(strings.size())};
    Bytes area;
    for (const std::string& s : strings) {
        uint32_t off = uint32_t(area.size());
        for (int k = 0; k < form * 2; ++k)
            b.push_back(uint8_t(off >> (8 * k)));
        area.insert(area.end(), s.begin(), s.end());
        area.push_back(0);
    }
    b.insert(b.end(), area.begin(), area.end());
    return b;
}

#endif

// Chunk files: the package format of game modules and of "render.pak".
//
// A package is a 16-byte header, the chunk data and a table of contents
// (TOC) of 16-byte CDIEntry records naming each chunk by a four-byte id.
// Every word is little-endian.  The readers check every offset and size
// against the file before they allocate or read, and report bad data by a
// null result; buffers they return are released with free().
#ifndef DATA_CDI_H
#define DATA_CDI_H

#include <cstdint>
#include <cstdio>

// The first four bytes of every package: DA 7A 70 00.
constexpr uint32_t CDI_MAGIC = 0x00707ADA;

// A chunk id from its four bytes in file order, as the TOC holds it.
constexpr uint32_t cdi_id(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 |
           uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// A numbered chunk id: two letters and a 16-bit number stored big-endian.
constexpr uint32_t cdi_numberedId(char a, char b, uint16_t n)
{
    return cdi_id(a, b, char(n >> 8), char(n & 0xFF));
}

// The file header as four words: magic, application id, TOC offset and TOC
// size in bytes.
struct CDIHeader {
    uint32_t magic;
    uint32_t appId;
    uint32_t tocOffset;
    uint32_t tocSize;
};

// One TOC entry.  The format word is not interpreted here.
struct CDIEntry {
    uint32_t format;
    uint32_t appId;
    uint32_t offset;
    uint32_t size;
};

static_assert(sizeof(CDIHeader) == 16 && sizeof(CDIEntry) == 16,
              "package records are 16 bytes");

// Number of entries a header's TOC holds; a remainder below 16 bytes is
// ignored.
inline uint32_t cdi_entryCount(const CDIHeader* header)
{
    return header->tocSize / 16;
}

// View of a string-table chunk: a form byte (0, 1 or 2), a 24-bit
// big-endian string count, an offset table of form x 2 bytes a string
// (none for form 0), then NUL-terminated strings.  Points into the chunk
// buffer and owns nothing.  stringsSize is the size of the string area.
struct CDIStringTable {
    uint32_t form;
    uint32_t count;
    const uint8_t* offsets;
    const char* strings;
    uint32_t stringsSize;
};

// Opens a package with mode "rb" and reads its header; the file is left
// after the header.  Null when the file cannot be opened, is shorter than
// 16 bytes or has another magic (the file is closed then).
FILE* cdi_openPak(const char* path, CDIHeader* header);

// Reads and checks the header of an open file from its current position.
bool cdi_readPakHeader(FILE* file, CDIHeader* header);

// Loads the TOC; null when it does not lie within the file, or when the
// allocation, the seek or the read fails.
CDIEntry* cdi_loadPakTOC(FILE* file, const CDIHeader* header);

// Loads one chunk; null when it does not lie within the file, or when the
// allocation, the seek or the read fails.  A chunk of size 0 gives a
// valid buffer.
uint8_t* cdi_loadPakChunk(FILE* file, const CDIEntry* entry);

// Fills the view from a string-table chunk of size bytes and returns it.
// Null, with the view untouched, when the form is above 2, the chunk is
// too short for its offset table, an offset lies outside the string area
// or the strings are not all NUL-terminated within it.
CDIStringTable* cdi_initStringTable(CDIStringTable* view, const void* chunk,
                                    uint32_t size);

// String index of a view made by cdi_initStringTable; null when index is
// not below the count.
const char* cdi_string(const CDIStringTable* view, uint32_t index);

// The first entry in TOC order with this chunk id, or null.
const CDIEntry* cdi_findAppId(const CDIEntry* toc, uint32_t count, uint32_t id);

// The first entry whose format word equals format, or null.
const CDIEntry* cdi_findFormat(const CDIEntry* toc, uint32_t count,
                               uint32_t format);

// Reverse the byte order of count 16-bit or 32-bit values in place.
void cdi_swap16(void* array, uint32_t count);
void cdi_swap32(void* array, uint32_t count);

#endif

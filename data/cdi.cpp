/*
 * Reads package files through their table of contents and gives access to the string tables kept
 * in chunks. cdi_openPak checks the 16-byte header, whose offset and size lead cdi_loadPakTOC to
 * the table; an entry found there leads cdi_loadPakChunk to its data. Both load through loadRange,
 * which returns a malloc'ed buffer that the caller frees, or null. cdi_initStringTable checks a
 * whole chunk once, so that cdi_string need only check the index; the view points into the chunk,
 * which must outlive it.
 */
#include "data/cdi.h"
#include "platform/fs.h"

#include <cstdlib>
#include <cstring>

//----------------------------------------------------------------------------
// File access

static uint32_t readLE32(const uint8_t* p)
{
    // Put together byte by byte, so it works at any alignment and on any host; widening before the
    // shift keeps the top byte out of the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
           uint32_t(p[3]) << 24;
}

// True when [offset, offset + size) lies within the file.
static bool withinFile(FILE* file, uint32_t offset, uint32_t size)
{
    // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and seem to
    // fit. A negative length counts as failure.
    int64_t length = plat::streamLength(file);
    return length >= 0 && int64_t(offset) + int64_t(size) <= length;
}

// A new buffer of size bytes read from offset (size 0 gives one byte, so
// that an empty TOC or chunk is told apart from a failure).
static uint8_t* loadRange(FILE* file, uint32_t offset, uint32_t size)
{
    // Tested before the allocation, so a damaged size can't ask for gigabytes.
    if (!withinFile(file, offset, size))
        return nullptr;
    uint8_t* buf = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!buf)
        return nullptr;
    // Seeks each time, so chunks may be loaded in any order.
    if (!plat::seekStream(file, offset) ||
        std::fread(buf, 1, size, file) != size) {
        std::free(buf);
        return nullptr;
    }
    return buf;
}

bool cdi_readPakHeader(FILE* file, CDIHeader* header)
{
    // Reads at the current position; header is left untouched when this fails.
    uint8_t raw[16];
    if (std::fread(raw, 1, sizeof raw, file) != sizeof raw)
        return false;
    if (readLE32(raw) != CDI_MAGIC)
        return false;
    header->magic = readLE32(raw);
    header->appId = readLE32(raw + 4);
    header->tocOffset = readLE32(raw + 8);
    header->tocSize = readLE32(raw + 12);
    return true;
}

FILE* cdi_openPak(const char* path, CDIHeader* header)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    if (!cdi_readPakHeader(file, header)) {
        std::fclose(file);
        return nullptr;
    }
    // The caller now owns the stream and closes it; on a bad header it was closed above.
    return file;
}

CDIEntry* cdi_loadPakTOC(FILE* file, const CDIHeader* header)
{
    uint8_t* buf = loadRange(file, header->tocOffset, header->tocSize);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // Entries are read as 32-bit words, so the table is swapped on big-endian hosts. Chunk data is
    // handed over as stored.
    if (buf)
        cdi_swap32(buf, header->tocSize / 4);
#endif
    return reinterpret_cast<CDIEntry*>(buf);
}

uint8_t* cdi_loadPakChunk(FILE* file, const CDIEntry* entry)
{
    return loadRange(file, entry->offset, entry->size);
}

//----------------------------------------------------------------------------
// String-table chunks

static uint32_t stringOffset(const CDIStringTable* view, uint32_t index)
{
    // The form gives the offset width, 2 bytes for form 1 and 4 for form 2: entry 3 of form 2
    // starts at byte 12.
    const uint8_t* p = view->offsets + index * view->form * 2;
    if (view->form == 1)
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    return readLE32(p);
}

// Every offset must name a byte of the string area; with a NUL as the
// area's last byte every string that starts there also ends there.
static bool checkStrings(const CDIStringTable* view)
{
    if (view->count == 0)
        return true;
    if (view->stringsSize == 0 || view->strings[view->stringsSize - 1] != '\0')
        return false;
    // Form 0 has no offsets, so there must be at least count NULs: an area of "a", NUL, "b", NUL
    // fails for a count of 3.
    if (view->form == 0) {
        uint32_t ends = 0;
        for (uint32_t i = 0; i < view->stringsSize && ends < view->count; ++i)
            ends += view->strings[i] == '\0';
        return ends >= view->count;
    }
    for (uint32_t i = 0; i < view->count; ++i)
        if (stringOffset(view, i) >= view->stringsSize)
            return false;
    return true;
}

CDIStringTable* cdi_initStringTable(CDIStringTable* view, const void* chunk,
                                    uint32_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(chunk);
    if (size < 4 || p[0] > 2)
        return nullptr;
    // Filled in a local copy, so that a refused chunk leaves view as it was.
    CDIStringTable t;
    t.form = p[0];
    // The count is big-endian, unlike the offsets: bytes 0, 1, 2 mean 258.
    t.count = uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    // Where the strings begin: form 2 with 1000 strings gives 4 + 4000 = 4004.
    uint64_t tableEnd = 4 + uint64_t(t.form) * 2 * t.count;
    if (tableEnd > size)
        return nullptr;
    t.offsets = t.form ? p + 4 : nullptr;
    t.strings = reinterpret_cast<const char*>(p + tableEnd);
    t.stringsSize = uint32_t(size - tableEnd);
    if (!checkStrings(&t))
        return nullptr;
    *view = t;
    return view;
}

const char* cdi_string(const CDIStringTable* view, uint32_t index)
{
    if (index >= view->count)
        return nullptr;
    if (view->form)
        return view->strings + stringOffset(view, index);
    // Form 0 keeps its strings back to back.
    const char* s = view->strings;
    // Steps over index strings, so the cost grows with the index. The NULs counted by checkStrings
    // keep the walk inside the area.
    while (index--)
        s += std::strlen(s) + 1;
    return s;
}

//----------------------------------------------------------------------------
// Searches and byte order

const CDIEntry* cdi_findAppId(const CDIEntry* toc, uint32_t count, uint32_t id)
{
    // With duplicate ids the first entry wins. The result points into toc and lasts no longer than
    // it.
    for (uint32_t i = 0; i < count; ++i)
        if (toc[i].appId == id)
            return toc + i;
    return nullptr;
}

const CDIEntry* cdi_findFormat(const CDIEntry* toc, uint32_t count,
                               uint32_t format)
{
    for (uint32_t i = 0; i < count; ++i)
        if (toc[i].format == format)
            return toc + i;
    return nullptr;
}

void cdi_swap16(void* array, uint32_t count)
{
    // Works on bytes, so the array needs no alignment; count is in elements, not bytes.
    uint8_t* p = static_cast<uint8_t*>(array);
    for (uint32_t i = 0; i < count; ++i, p += 2) {
        uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

void cdi_swap32(void* array, uint32_t count)
{
    uint8_t* p = static_cast<uint8_t*>(array);
    for (uint32_t i = 0; i < count; ++i, p += 4) {
        // Both are saved because the next two lines overwrite them: 1 2 3 4 becomes 4 3 2 1, and a
        // second call restores it.
        uint8_t t0 = p[0], t1 = p[1];
        p[0] = p[3];
        p[1] = p[2];
        p[2] = t1;
        p[3] = t0;
    }
}

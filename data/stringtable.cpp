/*
 * Appends strings to one malloc block and finds them again by index or by prefix. sst_append
 * checks the 16-bit limit, asks grownCapacity for a size, lets regrow move the data if that size
 * differs, then writes slot and text. Pointers from sst_stringL lead into the block, so they go
 * stale when an append regrows it.
 */
#include "data/stringtable.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

static uint8_t* characters(const StringTable* t)
{
    return t->block + size_t(t->slotCapacity) * 4;
}

static void readSlot(const StringTable* t, uint32_t i, uint16_t* start,
                     uint16_t* length)
{
    const uint8_t* s = t->block + size_t(i) * 4;
    std::memcpy(start, s, 2);
    std::memcpy(length, s + 2, 2);
}

static void writeSlot(StringTable* t, uint32_t i, uint16_t start, uint16_t length)
{
    uint8_t* s = t->block + size_t(i) * 4;
    std::memcpy(s, &start, 2);
    std::memcpy(s + 2, &length, 2);
}

void sst_init(StringTable* table, uint32_t slots, uint32_t averageLength)
{
    table->averageLength = uint16_t(averageLength < 8 ? 8
                                    : averageLength > 0xFFFF ? 0xFFFF
                                    : averageLength);
    table->block = nullptr;
    table->slotCapacity = 0;
    table->count = 0;
    table->used = 0;
    if (slots) {
        // If this fails, slotCapacity stays 0 and the table is a valid empty one; the next append
        // tries to allocate again.
        table->block = static_cast<uint8_t*>(
            std::malloc((size_t(table->averageLength) + 4) * slots));
        if (table->block)
            table->slotCapacity = slots;
    }
}

void sst_free(StringTable* table)
{
    std::free(table->block);
    table->block = nullptr;
    table->slotCapacity = 0;
    table->count = 0;
}

// Capacity that holds one more string and needed characters.
static uint64_t grownCapacity(const StringTable* t, uint32_t needed)
{
    // Doubling stops once slots and characters both fit. 8 slots of average length 8 give 64
    // bytes, so a needed of 70 yields 16. If nothing is short, the present capacity comes back and
    // sst_append keeps the block.
    uint64_t cap = t->block ? t->slotCapacity : 8;
    while (t->count >= cap || cap * t->averageLength < needed)
        cap *= 2;
    return cap;
}

// Moves the slots and characters into a new block of cap slots.  The old
// block is handed back so that a text inside it stays readable until the
// append has copied it.
static bool regrow(StringTable* t, uint64_t cap, uint8_t** old)
{
    uint8_t* block = static_cast<uint8_t*>(
        std::malloc(size_t((uint64_t(t->averageLength) + 4) * cap)));
    if (!block)
        return false;
    if (t->block) {
        std::memcpy(block, t->block, size_t(t->count) * 4);
        // characters() depends on slotCapacity, so the old area must be copied before block and
        // slotCapacity change below.
        std::memcpy(block + cap * 4, characters(t), t->used);
    }
    *old = t->block;
    t->block = block;
    t->slotCapacity = uint32_t(cap);
    return true;
}

bool sst_append(StringTable* table, const char* text, int32_t length)
{
    size_t n = length < 0 ? std::strlen(text) : size_t(length);
    // used stays within 65535, so the subtraction cannot wrap. With 65530 in use, a text of 4 and
    // its NUL still fits and one of 5 is refused.
    if (n + 1 > SST_MAX_CHARS - table->used)
        return false;
    uint32_t needed = table->used + uint32_t(n) + 1;
    uint64_t cap = grownCapacity(table, needed);
    uint8_t* old = nullptr;
    if ((!table->block || cap != table->slotCapacity) && !regrow(table, cap, &old))
        return false;

    writeSlot(table, table->count, uint16_t(table->used), uint16_t(n));
    uint8_t* dst = characters(table) + table->used;
    std::memmove(dst, text, n);
    dst[n] = '\0';
    ++table->count;
    table->used = needed;
    std::free(old);
    return true;
}

bool sst_appendCon(StringTable* table, const char* first, const char* second)
{
    // Joining in a separate string lets both parts point into the table. The size check keeps the
    // cast to int32_t in range; sst_append accounts for the NUL.
    std::string joined = std::string(first) + second;
    if (joined.size() > SST_MAX_CHARS)
        return false;
    return sst_append(table, joined.data(), int32_t(joined.size()));
}

const char* sst_stringL(const StringTable* table, uint32_t index,
                        uint32_t* length)
{
    assert(index < table->count && "string index out of range");
    uint16_t start, len;
    readSlot(table, index, &start, &len);
    if (length)
        *length = len;
    return reinterpret_cast<const char*>(characters(table)) + start;
}

int32_t sst_find(const StringTable* table, const char* text, int32_t length)
{
    size_t n = length < 0 ? std::strlen(text) : size_t(length);
    for (uint32_t i = 0; i < table->count; ++i) {
        uint32_t len;
        const char* s = sst_stringL(table, i, &len);
        // The length test keeps memcmp inside the stored string. An empty text matches the first
        // string held.
        if (len >= n && std::memcmp(s, text, n) == 0)
            return int32_t(i);
    }
    return -1;
}

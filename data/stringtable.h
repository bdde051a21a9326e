// String tables: compact append-only lists of short texts in one block.
//
// The block holds slot-capacity slots of (16-bit start, 16-bit length),
// then the character area of slot-capacity x average-length bytes, where
// the strings lie back to back, each followed by a NUL.  Since starts and
// lengths are 16-bit, a table holds at most 65535 bytes of characters; an
// append that would pass that is refused.
#ifndef DATA_STRINGTABLE_H
#define DATA_STRINGTABLE_H

#include <cstdint>

struct StringTable {
    uint8_t* block;         // owned
    uint32_t slotCapacity;  // 0 when there is no block
    uint32_t count;         // strings held
    uint32_t used;          // bytes of the character area in use
    uint16_t averageLength; // characters reserved per slot, at least 8
};

// Largest character area a table can address.
constexpr uint32_t SST_MAX_CHARS = 65535;

// Sets up an empty table with room for slots strings of averageLength
// characters (at least 8); with slots 0 there is no block yet.
void sst_init(StringTable* table, uint32_t slots, uint32_t averageLength);

// Releases the block; sst_init must be called before the table is used
// again.
void sst_free(StringTable* table);

// Appends length bytes of text as one string (a negative length means the
// length of the NUL-terminated text).  text may point into the table.
// False, with the table unchanged, when the characters would pass
// SST_MAX_CHARS or memory runs out.
bool sst_append(StringTable* table, const char* text, int32_t length);

// Appends the concatenation of two NUL-terminated texts as one string.
bool sst_appendCon(StringTable* table, const char* first, const char* second);

// String index (below count) and, when length is not null, its length.
const char* sst_stringL(const StringTable* table, uint32_t index,
                        uint32_t* length);

// Index of the first string whose first length characters equal text's (a
// negative length means the length of text, so a stored string that begins
// with text matches), or -1.
int32_t sst_find(const StringTable* table, const char* text, int32_t length);

#endif

// Building binaries and bitsets from plans, for the construct native and
// for hosts.
#ifndef ZEPHEL_CONSTRUCT_H
#define ZEPHEL_CONSTRUCT_H

#include "script/core/ur.h"

// Appends the low 8, 16 or 32 bits of n for the width atoms UR_ATOM_U8,
// UR_ATOM_U16 and UR_ATOM_U32 (any other atom appends nothing), most
// significant byte first when bigEndian is set.  Returns where the bytes
// went, or null when memory could not be had.
uint8_t* ur_binAppendInt(UDataBuffer* bin, uint32_t n, int width, int bigEndian);

// Makes the cell an int! of the value.
void ur_setCellI64(UCell* cell, int64_t n);

// A bitset from a character-set text such as "a-z_": its characters and
// the ranges first-last.  1, or 0 after throwing.
int bitset_construct(UThread*, const UCell* strC, UCell* res);

#endif

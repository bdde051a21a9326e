// Building bitsets from character-set texts, for the construct native and
// for hosts.  (Appending integers to binaries is ur_binAppendInt in ur.h.)
#ifndef ZEPHEL_CONSTRUCT_H
#define ZEPHEL_CONSTRUCT_H

#include "script/core/ur.h"

// A bitset from a character-set text such as "a-z_": its characters and
// the ranges first-last.  1, or 0 after throwing.
int bitset_construct(UThread*, const UCell* strC, UCell* res);

#endif

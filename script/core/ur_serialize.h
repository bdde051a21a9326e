// The serialized "ZEP2" form: a block and everything it refers to as one
// self-contained byte sequence, read back into a thread's store.
#ifndef UR_SERIALIZE_H
#define UR_SERIALIZE_H

#include "script/core/ur.h"

// Writes the block blkN and everything reachable from it; res becomes a
// binary! over the new data.  1, or 0 after throwing (res then names the
// part written).
int ur_serialize(UThread*, UIndex blkN, UCell* res);

// Reads serialized data; res becomes a block! over the root block.  The
// data is checked as it is read: bad data throws a Script error and leaves
// nothing behind but records the next collection reclaims.  1, or 0 after
// throwing.
int ur_unserialize(UThread*, const uint8_t* start, const uint8_t* end,
                   UCell* res);

// 1 when data of this length begins like serialized data.
int ur_serializedHeader(const uint8_t* data, int len);

#endif

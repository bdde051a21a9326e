// zlib inflation into binary buffers, for the decompress native and hosts.
#ifndef UR_ZLIB_H
#define UR_ZLIB_H

#include "script/core/ur.h"

// Inflates one complete zlib stream of length bytes into the binary buffer
// bin (replacing what it held); 1 when the stream ended, else 0 (the
// allocator's failure flag is raised when memory ran out).
int ur_decompress(const uint8_t* data, int32_t length, UDataBuffer* bin);

#endif

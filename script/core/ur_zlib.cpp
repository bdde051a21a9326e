// zlib inflation of a complete stream into a binary buffer.

#include "script/core/ur_zlib.h"

#include <zlib.h>

#include <cstring>

// Output room below which another inflate step first grows the buffer,
// and the growth asked for then (the array growth rule may give more).
static const int32_t inflateLowRoom = 32;
static const int32_t inflateGrowth = 64;

int ur_decompress(const uint8_t* data, int32_t length, UDataBuffer* bin)
{
    bin->used = 0;
    if (!ur_binReserve(bin, (length > inflateLowRoom) ? length : inflateLowRoom))
        return 0;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    zs.next_in = (Bytef*) data;
    zs.avail_in = (uInt) length;
    if (inflateInit(&zs) != Z_OK)
        return 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        int32_t room = ur_avail(bin) - bin->used;
        if (room < inflateLowRoom) {
            if (ur_avail(bin) > INT32_MAX - inflateGrowth ||
                !ur_binReserve(bin, ur_avail(bin) + inflateGrowth))
                break;
            room = ur_avail(bin) - bin->used;
        }
        zs.next_out = bin->ptr.b + bin->used;
        zs.avail_out = (uInt) room;
        rc = inflate(&zs, Z_NO_FLUSH);
        bin->used = (int32_t) (zs.next_out - bin->ptr.b);
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

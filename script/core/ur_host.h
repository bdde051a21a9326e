// What the value layer reads from the host system, through platform/: file
// information, directory listings and creation, and the clock.
#ifndef UR_HOST_H
#define UR_HOST_H

#include "script/core/ur.h"

struct UFileInfo {
    int64_t  size;
    double   accessed;      // seconds since 1970-01-01 UTC
    double   modified;
    uint16_t perm[4];       // 4 4 4 0 read-only, 6 6 6 0 otherwise
    uint8_t  type;          // UFileType
};

enum UFileInfoMask {
    UR_INFO_SIZE = 1,
    UR_INFO_TIME = 2,
    UR_INFO_TYPE = 4        // type and permissions
};

enum UFileType {
    UR_FILE_FILE = 0, UR_FILE_LINK, UR_FILE_DIR, UR_FILE_SOCKET, UR_FILE_OTHER
};

// Fills the members that the mask names; 1 when the name exists, else 0.
int ur_fileInfo(const char* name, UFileInfo*, int mask);

// res becomes a new block! of the directory's entries as file! values, or
// logic! false when it cannot be listed; 0 only after throwing.
int ur_readDir(UThread*, const char* name, UCell* res);

// Creates one directory (an existing one counts as made); 1, or 0 after
// throwing an Access error.
int ur_makeDir(UThread*, const char* name);

// Seconds since 1970-01-01 UTC, in whole milliseconds.
double ur_now();

#endif

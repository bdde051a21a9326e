// Writes zip archives for tests with minizip's writer.
#ifndef TESTS_DATA_ZIP_BUILDER_H
#define TESTS_DATA_ZIP_BUILDER_H

#include "tests/data/bytes.h"

#include <zip.h>

#include <string>
#include <vector>

struct ZipMember {
    std::string name;
    Bytes data;
    bool deflate = true;
};

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// False when minizip refuses any step.
inline bool writeZip(const std::string& path, const std::vector<ZipMember>& members)
{
    // APPEND_STATUS_CREATE starts a new archive in place of an existing file.
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const ZipMember& m : members) {
        // Once a step has failed, ok skips the calls for this member and those after it. Method 0
        // stores the data uncompressed.
        ok = ok && zipOpenNewFileInZip64(zf, m.name.c_str(), nullptr, nullptr, 0, nullptr, 0,
                                         nullptr, m.deflate ? Z_DEFLATED : 0,
                                         Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        // The length is cut to unsigned, so a member must be smaller than 4 GiB.
        ok = ok && zipWriteInFileInZip(zf, m.data.data(), unsigned(m.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose stands before ok so that the handle is released after a failure too.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

#endif

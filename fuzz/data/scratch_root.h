// A scratch folder that a fuzz target makes the only search root.  It is
// made once, and removed with the files named when the run ends, so that
// runs leave nothing behind.
#ifndef FUZZ_DATA_SCRATCH_ROOT_H
#define FUZZ_DATA_SCRATCH_ROOT_H

#include "data/services.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace scratch {

inline std::string& folder()
{
    static std::string f;
    return f;
}

inline std::vector<std::string>& files()
{
    static std::vector<std::string> names;
    return names;
}

inline void removeFolder()
{
    for (const std::string& name : files())
        std::remove((folder() + "/" + name).c_str());
    rmdir(folder().c_str());
}

// The folder, made on the first call under /dev/shm (else /tmp) with the
// given prefix; names are the files the target writes there.
inline const std::string& root(const char* prefix,
                               std::initializer_list<const char*> names)
{
    if (!folder().empty())
        return folder();
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        std::abort();
    folder() = tmpl;
    files().assign(names.begin(), names.end());
    std::atexit(removeFolder);
    sst_init(&qel.searchPaths, 4, 32);
    sst_append(&qel.searchPaths, folder().c_str(), -1);
    return folder();
}

// A folder of its own under /dev/shm (else /tmp) with the given prefix,
// removed with everything in it when the run ends, for targets that lay
// out a tree of files.
inline const std::string& tree(const char* prefix)
{
    static std::string dir;
    if (!dir.empty())
        return dir;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        std::abort();
    dir = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    return dir;
}

} // namespace scratch

#endif

// The played game's file-name checks and lookups on arbitrary names: the
// name check, the searches of data/vnfile.cpp (as given, case-insensitive,
// with an extension, and the full search of vnfopen) and the
// case-insensitive search of platform/fs.cpp.
//
// The search root is a scratch folder holding a few files, next to a file
// outside it; the working directory is the root, so names tried as given
// resolve there too.  Any file found outside the root is a finding: a name
// that passes the check must never reach past the search roots, and the
// case-insensitive search never follows "..".

#include "data/services.h"
#include "data/vnfile.h"
#include "platform/fs.h"
#include "fuzz/data/scratch_root.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static std::string folder;     // holds root/ and outside.txt
static std::string root;        // canonical
static const std::vector<std::string> kDirs = {"game", "sub"};

static void touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

static void setUp()
{
    folder = scratch::tree("qel-search-fuzz");
    touch(folder + "/outside.txt");
    touch(folder + "/root/Intro.TXT");
    touch(folder + "/root/game/Data.dat");
    touch(folder + "/root/sub/Deep/File.bin");
    touch(folder + "/root/sub/outside.txt");
    root = plat::canonicalPath((folder + "/root").c_str());
    if (root.empty() || chdir(root.c_str()) != 0)
        std::abort();
    sst_init(&qel.searchPaths, 4, 32);
    sst_append(&qel.searchPaths, root.c_str(), -1);
}

// Aborts when a found path lies outside the search root.
static void checkInside(const std::string& found)
{
    if (found.empty())
        return;
    std::string real = plat::canonicalPath(found.c_str());
    if (real.empty() || real.compare(0, root.size() + 1, root + "/") != 0)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (root.empty())
        setUp();
    if (size > 512)
        return 0;
    std::string name(reinterpret_cast<const char*>(data), size);
    name.resize(std::strlen(name.c_str()));     // the C-string APIs stop at NUL

    checkInside(plat::findFileNoCase(root, name));
    if (vnf_checkName(name.c_str()))
        return 0;

    checkInside(vnfind_path(name.c_str(), &kDirs));
    checkInside(vnfind_path(name.c_str(), nullptr));
    checkInside(vnfind_pathNoCase(name.c_str(), &kDirs));
    char buffer[256];
    if (vnfind_pathc(name.c_str(), ".txt", buffer, sizeof buffer))
        checkInside(buffer);
    VNLocation where;
    if (vnflocate(name.c_str(), false, &where) && where.kind == VNLocation::File)
        checkInside(where.path);
    return 0;
}

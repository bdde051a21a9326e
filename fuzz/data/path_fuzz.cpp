// Path splitting on arbitrary paths: the directory components, file name
// and extension of data/path.cpp must put the path back together.
//
// The working directory is a scratch folder holding a file and a folder,
// so the paths meet files, directories and missing names alike.

#include "data/path.h"
#include "platform/fs.h"
#include "fuzz/data/scratch_root.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

static std::string folder;

static void setUp()
{
    folder = scratch::tree("qel-path-fuzz");
    fs::create_directories(folder + "/dir/sub");
    std::ofstream(folder + "/dir/file.tar.gz") << "x";
    std::ofstream(folder + "/plain") << "x";
    if (chdir(folder.c_str()) != 0)
        std::abort();
}

// The path with each run of separators as one.
static std::string collapsed(const std::string& path)
{
    std::string out;
    for (char c : path)
        if (c != Path::delim || out.empty() || out.back() != Path::delim)
            out += c;
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (folder.empty())
        setUp();
    if (size > 512)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));
    Path p(text);
    const std::string& path = p.path();
    if (path.find('\\') != std::string::npos)
        std::abort();
    for (const std::string& d : p.dirs())
        if (d.find(Path::delim) != std::string::npos)
            std::abort();
    std::string name = p.getFilename();
    if (name.find(Path::delim) != std::string::npos)
        std::abort();

    // Up to repeated separators, the directory part and the name give back
    // the path.
    std::string dir = collapsed(p.getDir());
    std::string whole = collapsed(path);
    switch (plat::fileKind(path.c_str())) {
    case plat::FileKind::File: {
        size_t last = whole.rfind(Path::delim);
        if (dir + name != whole || dir.size() != (last == std::string::npos ? 0 : last + 1) ||
            p.getExt().find('.') != std::string::npos)
            std::abort();
        return 0;
    }
    case plat::FileKind::Missing: {
        // A missing last name is dropped, a bare missing name is a directory.
        size_t last = whole.rfind(Path::delim);
        if (last != std::string::npos)
            whole.erase(last + 1);
        break;
    }
    case plat::FileKind::Directory:
        break;
    }
    if (!whole.empty() && whole.back() != Path::delim)
        whole += Path::delim;
    if (!name.empty() || dir != whole)
        std::abort();
    return 0;
}

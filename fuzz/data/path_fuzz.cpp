// Path splitting on arbitrary paths: the directory components, file name
// and extension of data/path.cpp must put the path back together.
//
// The working directory is a scratch folder holding a file and a folder,
// so the paths meet files, directories and missing names alike.

#include "data/path.h"
#include "platform/fs.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

static std::string scratch;

static void removeScratch()
{
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

static void setUp()
{
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/qel-path-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        std::abort();
    scratch = tmpl;
    std::atexit(removeScratch);
    fs::create_directories(scratch + "/dir/sub");
    std::ofstream(scratch + "/dir/file.tar.gz") << "x";
    std::ofstream(scratch + "/plain") << "x";
    if (chdir(scratch.c_str()) != 0)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (scratch.empty())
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

    size_t last = path.rfind(Path::delim);
    std::string expect;
    switch (plat::fileKind(path.c_str())) {
    case plat::FileKind::File:
        expect = path.substr(0, last == std::string::npos ? 0 : last + 1) + name;
        if (p.getDir() + name != expect || p.getExt().find('.') != std::string::npos)
            std::abort();
        return 0;
    case plat::FileKind::Directory:
        expect = path;
        break;
    case plat::FileKind::Missing:
        expect = (last == std::string::npos) ? path : path.substr(0, last);
        break;
    }
    if (!expect.empty() && expect.back() != Path::delim)
        expect += Path::delim;
    if (!name.empty() || p.getDir() != expect)
        std::abort();
    return 0;
}

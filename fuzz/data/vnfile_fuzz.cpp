// The played-game file layer on an arbitrary zip archive: set-up's search
// for the game's folder inside it, and every member read, measured, sought
// and read as string tables through VNFILE_zip.
#include "data/services.h"
#include "fuzz/data/scratch_root.h"
#include "data/vnfile.h"

#include <unzip.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static std::string folder;

static void setUp()
{
    folder = scratch::root("qel-vnfile-fuzz", {"vn.zip"});
}

// Names of the archive's first members.
static std::vector<std::string> memberNames(const std::string& path)
{
    std::vector<std::string> names;
    unzFile uf = unzOpen64(path.c_str());
    if (!uf)
        return names;
    for (int r = unzGoToFirstFile(uf); r == UNZ_OK && names.size() < 8;
         r = unzGoToNextFile(uf)) {
        char name[256];
        if (unzGetCurrentFileInfo64(uf, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        names.push_back(name);
    }
    unzClose(uf);
    return names;
}

static void readMember(VNFILE* f)
{
    int32_t length = vnflength(f);
    if (length < 0)
        std::abort();
    // A member may inflate far beyond its archive: read a bounded part.
    uint8_t buf[4096];
    uint32_t total = 0;
    for (size_t n; total < 65536 && (n = vnfread(buf, 3, 100, f)) > 0;)
        total += uint32_t(n * 3);
    if (total > uint32_t(length) || vnftell(f) > length)
        std::abort();
    int32_t targets[] = {0, length / 2, length, length + 1, -1};
    for (int32_t t : targets) {
        if (t > 65536)
            continue;
        int r = vnfseek(f, t, 0);
        if (r == 0 && vnftell(f) != t)
            std::abort();
        vnfgetc(f);
        vnfgetshort(f);
    }
    if (length <= 65536)
        vnread_stringtable(f, 0, 4);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    std::string path = folder + "/vn.zip";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        std::abort();

    // Set-up looks for the game's folder inside the archive.
    vnfsetup();
    vnfcleanup();

    VNZipPackage package(path, "");
    for (const std::string& name : memberNames(path)) {
        if (VNFILE* f = VNFILE_zip::open(name.c_str(), &package)) {
            readMember(f);
            vnfclose(f);
        }
    }
    return 0;
}

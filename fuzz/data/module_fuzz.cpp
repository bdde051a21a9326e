// The module layer on arbitrary packages: module information, bases named
// by it, file-name tables and the merged tables of contents.
//
// The input is up to three packages separated by the bytes "QSEP", written
// as a.mod, b.mod and c.mod into a folder that is the only search root, so
// that modules can name each other (and themselves) as bases.  Each is
// queried as the module browser does, then all are stacked as layers and
// every look-up is checked against the merged table.
#include "data/module.h"
#include "data/services.h"
#include "fuzz/data/scratch_root.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static std::string folder;

static void setUp()
{
    folder = scratch::root("qel-module-fuzz", {"a.mod", "b.mod", "c.mod"});
}

static void writePackage(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
}

static const char* readConf(FILE* file, const CDIEntry* entry, void*)
{
    uint8_t* conf = cdi_loadPakChunk(file, entry);
    std::free(conf);
    return conf ? nullptr : "Read CONF failed";
}

static void query(const std::string& path)
{
    StringTable strings;
    sst_init(&strings, 4, 80);
    int kind = mod_query(path.c_str(), &strings);
    if (kind < MOD_UNREADABLE || kind > MOD_SOUNDTRACK)
        std::abort();
    if (kind >= MOD_BASE && strings.count < 4 && strings.used < SST_MAX_CHARS - 256)
        std::abort();
    for (uint32_t i = 0; i < strings.count; ++i) {
        uint32_t length;
        const char* s = sst_stringL(&strings, i, &length);
        if (std::strlen(s) != length)
            std::abort();
    }
    sst_free(&strings);
}

// Every entry names a layer, every named file leads to an entry of the
// set, and the latest chunk of an id is the one found.
static void checkSet(const ModuleSet& set)
{
    uint32_t layers = mod_layerCount(&set);
    if (layers > MOD_MAX_LAYERS || !set.pending.empty())
        std::abort();
    for (const CDIEntry& e : set.entries) {
        if ((e.format & 0xFF) >= layers || !mod_path(&set, &e))
            std::abort();
        const CDIEntry* found = mod_findAppId(&set, e.appId);
        if (!found || found < &e)
            std::abort();
    }
    for (const ModFileName& f : set.fileIndex) {
        if (f.entry >= set.entries.size())
            std::abort();
        const CDIEntry* e = mod_fileEntry(&set, f.name.c_str());
        if (!e || e < &set.entries[f.entry])
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    static const char* const names[] = {"a.mod", "b.mod", "c.mod"};
    size_t parts = 0;
    const uint8_t* end = data + size;
    for (const uint8_t* p = data; parts < 3;) {
        const uint8_t* sep = static_cast<const uint8_t*>(
            memmem(p, size_t(end - p), "QSEP", 4));
        const uint8_t* stop = sep && parts < 2 ? sep : end;
        writePackage(folder + "/" + names[parts++], p, size_t(stop - p));
        if (stop == end)
            break;
        p = stop + 4;
    }
    for (size_t i = parts; i < 3; ++i)
        std::remove((folder + "/" + names[i]).c_str());

    for (size_t i = 0; i < parts; ++i)
        query(folder + "/" + names[i]);

    ModuleSet set;
    mod_init(&set, 4);
    for (size_t i = 0; i < parts; ++i) {
        std::string path = folder + "/" + names[i];
        // The game module is read with its configuration, the rest without.
        mod_addLayer(&set, path.c_str(), nullptr, i == 0 ? readConf : nullptr, nullptr);
        checkSet(set);
    }
    while (mod_layerCount(&set)) {
        mod_removeLayer(&set);
        checkSet(set);
    }
    if (!set.entries.empty() || !set.fileIndex.empty())
        std::abort();
    mod_free(&set);
    return 0;
}

// qeltool list and extract: reading packages.

#include "tools/qeltool/qeltool.h"

#include "data/cdi.h"
#include "data/module.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

const uint32_t MODI = cdi_id('M', 'O', 'D', 'I');
const uint32_t FNAM = cdi_id('F', 'N', 'A', 'M');

// The buffers from the cdi loaders are released with free, which the default deleter of unique_ptr
// would not do.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// An open package with its table of contents.
struct Package {
    FILE* file = nullptr;
    CDIHeader header{};
    std::unique_ptr<CDIEntry, FreeDeleter> toc;
    uint32_t count = 0;

    // Closes the file on each way out of a command, including a failed load of the table. The
    // pointer is still null if the package never opened.
    ~Package()
    {
        if (file)
            std::fclose(file);
    }

    // Must succeed before find, load or names is used, as they rely on the file, the table and the
    // count set here. On failure the message is already printed and the caller only returns 1.
    int open(const std::string& path)
    {
        file = cdi_openPak(path.c_str(), &header);
        if (!file)
            return refuse("%s: cannot open as a package", path.c_str());
        toc.reset(cdi_loadPakTOC(file, &header));
        if (!toc)
            return refuse("%s: the table of contents does not lie within the file",
                          path.c_str());
        count = cdi_entryCount(&header);
        return 0;
    }

    const CDIEntry* find(uint32_t id) const { return cdi_findAppId(toc.get(), count, id); }

    std::unique_ptr<uint8_t, FreeDeleter> load(const CDIEntry* e) const
    {
        return std::unique_ptr<uint8_t, FreeDeleter>(cdi_loadPakChunk(file, e));
    }

    // Chunk id to file name, from the file-name table as the module layer
    // reads it; empty when there is none or it cannot be read.
    std::map<uint32_t, std::string> names() const
    {
        std::map<uint32_t, std::string> out;
        const CDIEntry* fe = find(FNAM);
        auto fnam = fe ? load(fe) : nullptr;
        CDIStringTable view;
        if (!fnam || !cdi_initStringTable(&view, fnam.get(), fe->size) || view.form != 1)
            return out;
        // The ids of named files depend on this flag, so it has to be found the same way as in
        // packWrite, or the names would be matched to ids that are not in the package.
        bool extension = false;
        if (const CDIEntry* me = find(MODI))
            if (auto modi = load(me))
                extension = modiMarksExtension(modi.get(), me->size);
        // The index is half of what mod_fileId works from, so an empty name is skipped but still
        // uses up its index. The bound keeps the index within two bytes.
        for (uint32_t i = 0; i < view.count && i < 0x10000; ++i) {
            std::string name = cdi_string(&view, i);
            // If two names give the same id, emplace keeps the first.
            if (!name.empty())
                out.emplace(mod_fileId(name.c_str(), i, extension), name);
        }
        return out;
    }
};

} // namespace

int cmdList(const std::string& pkg)
{
    Package p;
    if (p.open(pkg))
        return 1;
    std::map<uint32_t, std::string> names = p.names();
    for (uint32_t i = 0; i < p.count; ++i) {
        const CDIEntry& e = p.toc.get()[i];
        auto it = names.find(e.appId);
        std::printf("%-10s %10u %10u%s%s\n", formatChunkId(e.appId).c_str(), e.offset,
                    e.size, it == names.end() ? "" : " ",
                    it == names.end() ? "" : it->second.c_str());
    }
    return 0;
}

int cmdExtract(const std::string& pkg, const std::string& what, const std::string& out)
{
    Package p;
    if (p.open(pkg))
        return 1;
    uint32_t id;
    // The text is tried as a chunk id first and as a file name only if no such chunk exists. A
    // file named "MODI" is therefore hidden by the MODI chunk.
    const CDIEntry* e = parseChunkId(what, &id) ? p.find(id) : nullptr;
    if (!e)
        for (const auto& [nameId, name] : p.names())
            if (name == what) {
                // Stays null if the table names a file whose chunk is absent, which then gets the
                // same message as an unknown name.
                e = p.find(nameId);
                break;
            }
    if (!e)
        return refuse("%s: no chunk or file named %s", pkg.c_str(), what.c_str());
    auto data = p.load(e);
    if (!data)
        return refuse("%s: chunk %s does not lie within the file", pkg.c_str(),
                      formatChunkId(e->appId).c_str());
    if (!writeWhole(out, data.get(), e->size))
        return refuse("cannot write %s", out.c_str());
    return 0;
}

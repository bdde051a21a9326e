// The renderer's named files for tests: served from a package through the
// module file index, with single files replaced or taken away by a test.
#ifndef TESTS_DISPLAY_PAK_FILES_H
#define TESTS_DISPLAY_PAK_FILES_H

#include "data/module.h"
#include "display/gpu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

class PakFiles {
public:
    explicit PakFiles(const char* path)
    {
        mod_init(&set_, MOD_MAX_LAYERS);
        error_ = mod_addLayer(&set_, path, nullptr, nullptr, nullptr);
    }
    ~PakFiles() { mod_free(&set_); }
    PakFiles(const PakFiles&) = delete;
    PakFiles& operator=(const PakFiles&) = delete;

    // Null when the package opened, else why not.
    const char* error() const { return error_; }

    void replace(const std::string& name, const std::string& bytes) { replaced_[name] = bytes; }
    void remove(const std::string& name) { removed_.insert(name); }

    // The file's bytes as the renderer would get them; false when missing.
    bool read(const std::string& name, std::string* out) const
    {
        if (removed_.count(name))
            return false;
        auto r = replaced_.find(name);
        if (r != replaced_.end()) {
            *out = r->second;
            return true;
        }
        const CDIEntry* entry = mod_fileEntry(&set_, name.c_str());
        if (!entry)
            return false;
        FILE* f = std::fopen(mod_path(&set_, entry), "rb");
        if (!f)
            return false;
        out->assign(entry->size, '\0');
        bool ok = std::fseek(f, long(entry->offset), SEEK_SET) == 0 &&
                  std::fread(&(*out)[0], 1, entry->size, f) == entry->size;
        std::fclose(f);
        return ok;
    }

    GpuFiles files() { return GpuFiles{load, this}; }

private:
    static void* load(void* user, const char* name, size_t* size)
    {
        std::string bytes;
        if (!static_cast<PakFiles*>(user)->read(name, &bytes))
            return nullptr;
        void* data = std::malloc(bytes.size() + 1);
        std::memcpy(data, bytes.data(), bytes.size());
        *size = bytes.size();
        return data;
    }

    ModuleSet set_;
    const char* error_ = nullptr;
    std::map<std::string, std::string> replaced_;
    std::set<std::string> removed_;
};

#endif

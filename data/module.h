// Module layers and the file index.
//
// A loaded game is a stack of at most four packages, the layers: the
// renderer resource package "render.pak", a base game module, an extension
// that builds on a base, and a soundtrack.  Their tables of contents are
// merged into one, in which a later layer's chunk hides an earlier one with
// the same id, and the named files of every layer are indexed by the
// MurmurHash3 of their names.  Errors are returned as message texts; null
// is success.
//
// Module information ("MODI"): a form-1 string table of at least 4 strings:
// 0 the description, 1 unused, 2 the base's name for a base module, or for
// an extension or soundtrack the base's name, '/' and the base version it
// needs, 3 the module's version.
//
// File-name table ("FNAM"): a form-1 string table; string i names the
// layer's named file i, whose chunk id is made by mod_fileId.
#ifndef DATA_MODULE_H
#define DATA_MODULE_H

#include "data/cdi.h"
#include "data/stringtable.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

// Kinds of layers, and the answers of mod_query.
enum ModuleKind {
    MOD_UNREADABLE = 0,     // mod_query only: not a module package
    MOD_PACKAGE = 1,        // no module information
    MOD_BASE = 2,           // a base game module
    MOD_EXTENSION = 3,      // an extension of a base
    MOD_SOUNDTRACK = 4,     // a soundtrack
};

// A set holds at most this many layers.
constexpr uint32_t MOD_MAX_LAYERS = 4;

// One named file of the index.  Names are kept beside their hashes so that
// two names with one hash are told apart.
struct ModFileName {
    uint32_t hash;      // murmurHash3_32 of the name
    uint32_t entry;     // index into ModuleSet::entries
    std::string name;
};

struct ModuleSet {
    // Every layer's TOC, layer after layer, each copy's format low byte
    // replaced by its layer index.
    std::vector<CDIEntry> entries;
    // Named files in the order indexed, layer after layer; the latest one
    // of a name is the one in force.
    std::vector<ModFileName> fileIndex;
    // Positions in fileIndex by name hash, ascending.
    std::unordered_map<uint32_t, std::vector<uint32_t>> byHash;
    StringTable paths;                  // the package path of each layer
    uint8_t kinds[MOD_MAX_LAYERS];      // ModuleKind of each layer, 0 unused
    // Packages being added while their bases are brought in, to tell a
    // module that leads back to itself.
    std::vector<std::string> pending;
};

// Reads a layer's configuration chunk: called with the open package and
// the layer's own "CONF" entry; returns null or a message.
typedef const char* (*ModLoader)(FILE* file, const CDIEntry* entry, void* user);

// An opened module package (mod_openModule).
struct ModOpened {
    FILE* file = nullptr;
    CDIHeader header{};
    CDIEntry* toc = nullptr;        // released with free()
    uint32_t tocCount = 0;
    uint8_t* modi = nullptr;        // released with free()
    CDIStringTable info{};          // count 0 without module information
};

void mod_init(ModuleSet* set, uint32_t layerSlots);
void mod_free(ModuleSet* set);

// Number of layers.
inline uint32_t mod_layerCount(const ModuleSet* set) { return set->paths.count; }

// Opens a package and loads its TOC and module information.  With a
// requiredVersion (may be null) the module information must be there and
// its version must equal it.  On success the file stays open; release it
// with mod_closeModule.  On failure nothing stays open.
const char* mod_openModule(const char* path, const char* requiredVersion, ModOpened* out);
void mod_closeModule(ModOpened* opened);

// Adds the package at path as the next layer, bringing in the base it
// names first.  requiredVersion and loader may be null.
const char* mod_addLayer(ModuleSet* set, const char* path, const char* requiredVersion,
                         ModLoader loader, void* user);

// Removes the last layer.
void mod_removeLayer(ModuleSet* set);

// The entry with this chunk id of the latest layer that has one, or null.
const CDIEntry* mod_findAppId(const ModuleSet* set, uint32_t id);

// The entry of a named file, or null.
const CDIEntry* mod_fileEntry(const ModuleSet* set, const char* name);

// The path of the layer that holds an entry of set->entries.
const char* mod_path(const ModuleSet* set, const CDIEntry* entry);

// Stores strlen(name) in length; the length without ".mod" when the name
// is longer than 4 characters and ends in exactly ".mod", else 0.
uint32_t mod_extension(const char* name, uint32_t* length);

// True when the names are equal once a trailing ".mod" is removed from each
// (only from names longer than 4 characters); case matters.
bool mod_namesEqual(const char* a, const char* b);

// For the module browser: appends the module information strings to
// strings and returns the ModuleKind (MOD_UNREADABLE when the file is no
// module package).
int mod_query(const char* path, StringTable* strings);

// The chunk id of named file index of a layer (extension: a layer whose
// module information names a base).
uint32_t mod_fileId(const char* name, uint32_t index, bool extension);

// MurmurHash3, x86 32-bit variant.  Names are hashed with MOD_NAME_SEED.
uint32_t murmurHash3_32(const void* data, uint32_t length, uint32_t seed);
constexpr uint32_t MOD_NAME_SEED = 0x514E52;

#endif

/*
 * Stacks module files into one set of layers and answers look-ups by chunk id or file name, with
 * later layers hiding earlier ones. Adding a layer opens the module, first adds the base it names
 * through a recursive call, then appends its path, TOC entries and file names. Copied entries
 * carry their layer number in the low byte of format, which path look-up and removal rely on.
 * Layers leave only from the end, so entries, fileIndex and the byHash lists must grow and shrink
 * together.
 */
#include "data/module.h"

#include "data/vnfile.h"
#include "platform/fs.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

static const uint32_t MODI = cdi_id('M', 'O', 'D', 'I');
static const uint32_t CONF = cdi_id('C', 'O', 'N', 'F');
static const uint32_t FNAM = cdi_id('F', 'N', 'A', 'M');
static const uint32_t APP_ID = cdi_id('q', 'e', 'l', 2);

// The search for a base fills a buffer of this size.
static const size_t kBasePathSize = 512;

//----------------------------------------------------------------------------
// MurmurHash3, x86 32-bit

static uint32_t rotl32(uint32_t x, int r)
{
    // r must stay within 1 to 31: with 0 the right shift would be by 32 bits, which is undefined
    // for a 32-bit value.
    return x << r | x >> (32 - r);
}

static uint32_t mixBlock(uint32_t k)
{
    k *= 0xcc9e2d51;
    k = rotl32(k, 15);
    return k * 0x1b873593;
}

uint32_t murmurHash3_32(const void* data, uint32_t length, uint32_t seed)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t h = seed;
    uint32_t blocks = length / 4;
    for (uint32_t i = 0; i < blocks; ++i, p += 4) {
        // Joining the bytes by hand, lowest first, gives the same hash on machines of either byte
        // order and needs no alignment of data.
        uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                     uint32_t(p[3]) << 24;
        h ^= mixBlock(k);
        h = rotl32(h, 13);
        h = h * 5 + 0xe6546b64;
    }
    // Gathers the 1 to 3 bytes after the last whole block. A length of 7 takes one block, then
    // case 3 falls through and puts bytes 6, 5 and 4 at bits 16, 8 and 0. With no remainder h is
    // not mixed again.
    uint32_t k = 0;
    switch (length & 3) {
    case 3: k ^= uint32_t(p[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(p[1]) << 8; [[fallthrough]];
    case 1: k ^= p[0]; h ^= mixBlock(k);
    }
    // Mixing in the length separates inputs whose tails differ only by zero bytes, as those give
    // the same k.
    h ^= length;
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

//----------------------------------------------------------------------------
// Names

uint32_t mod_fileId(const char* name, uint32_t index, bool extension)
{
    // The last letter of the name picks the first two id characters and the index gives the other
    // two, high byte first. Index 0x123 of a name ending in 'm' gives 'I', 'M', 0x01, 0x23; in an
    // extension the third becomes 0x21. An empty name falls to 'I', 'M' as well.
    size_t n = std::strlen(name);
    char last = n ? name[n - 1] : '\0';
    char k0 = last == 'l' ? 'S' : last == 'f' ? 'T' : 'I';
    char k1 = last == 'l' ? 'L' : last == 'f' ? 'F' : 'M';
    uint32_t high = ((index >> 8) | (extension ? 0x20 : 0)) & 0xFF;
    return cdi_id(k0, k1, char(high), char(index & 0xFF));
}

uint32_t mod_extension(const char* name, uint32_t* length)
{
    size_t n = std::strlen(name);
    *length = uint32_t(n);
    // Returns the length without the suffix, 0 meaning no suffix. A name that is just ".mod" has
    // nothing before it and also gives 0.
    if (n > 4 && std::strcmp(name + n - 4, ".mod") == 0)
        return uint32_t(n - 4);
    return 0;
}

bool mod_namesEqual(const char* a, const char* b)
{
    uint32_t la, lb;
    uint32_t sa = mod_extension(a, &la);
    uint32_t sb = mod_extension(b, &lb);
    // "a.mod" and "a" both come to length 1 and so match. Comparing lengths first keeps memcmp
    // inside both strings; case matters.
    la = sa ? sa : la;
    lb = sb ? sb : lb;
    return la == lb && std::memcmp(a, b, la) == 0;
}

// The part of a path after its last '/' or '\'.
static const char* baseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

//----------------------------------------------------------------------------
// Opening a module

void mod_closeModule(ModOpened* m)
{
    // fclose must not be given null, while free accepts it, so a partly opened module can be
    // closed here too.
    if (m->file)
        std::fclose(m->file);
    std::free(m->toc);
    std::free(m->modi);
    *m = ModOpened();
}

static const char* failOpen(ModOpened* m, const char* message)
{
    mod_closeModule(m);
    return message;
}

// On success *out takes over the file and buffers, to be released with mod_closeModule. On an
// error *out is not written and whatever was opened is closed.
const char* mod_openModule(const char* path, const char* requiredVersion, ModOpened* out)
{
    ModOpened m;
    m.file = cdi_openPak(path, &m.header);
    if (!m.file)
        return "Cannot open module";
    if (m.header.appId != APP_ID)
        return failOpen(&m, "Invalid module id");
    m.toc = cdi_loadPakTOC(m.file, &m.header);
    if (!m.toc)
        return failOpen(&m, "No module TOC");
    m.tocCount = cdi_entryCount(&m.header);

    const CDIEntry* modi = cdi_findAppId(m.toc, m.tocCount, MODI);
    // A module without MODI is accepted unless a version is demanded, since there is then nothing
    // to compare it with.
    if (!modi) {
        if (requiredVersion)
            return failOpen(&m, "Missing MODI");
        *out = m;
        return nullptr;
    }
    m.modi = cdi_loadPakChunk(m.file, modi);
    if (!m.modi)
        return failOpen(&m, "Read MODI failed");
    CDIStringTable view;
    // At least four strings are required because string 2 (the base reference) and string 3 (the
    // version) are read later without another count check.
    if (!cdi_initStringTable(&view, m.modi, modi->size) || view.form != 1 || view.count < 4)
        return failOpen(&m, "Invalid MODI");
    m.info = view;
    if (requiredVersion && std::strcmp(requiredVersion, cdi_string(&m.info, 3)) != 0)
        return failOpen(&m, "Base module version mismatch");
    *out = m;
    return nullptr;
}

// Whether the TOC holds only module information, configuration and music
// chunks; music tells whether one of them is music.
static bool onlyConfAndMusic(const ModOpened* m, bool* music)
{
    *music = false;
    for (uint32_t i = 0; i < m->tocCount; ++i) {
        uint32_t id = m->toc[i].appId;
        // Only the low half of the id is compared, so ids that differ just in the high half all
        // count as music.
        bool mu = (id & 0xFFFF) == (cdi_id('M', 'U', 0, 0) & 0xFFFF);
        if (!mu && id != MODI && id != CONF)
            return false;
        *music = *music || mu;
    }
    return true;
}

//----------------------------------------------------------------------------
// Adding layers

void mod_init(ModuleSet* set, uint32_t layerSlots)
{
    set->entries.clear();
    set->entries.reserve(128);
    set->fileIndex.clear();
    set->fileIndex.reserve(64);
    set->byHash.clear();
    set->pending.clear();
    sst_init(&set->paths, layerSlots, 128);
    std::memset(set->kinds, 0, sizeof set->kinds);
}

void mod_free(ModuleSet* set)
{
    // Assigning fresh vectors gives up the storage, which clear() would keep.
    set->entries = std::vector<CDIEntry>();
    set->fileIndex = std::vector<ModFileName>();
    set->byHash.clear();
    set->pending.clear();
    sst_free(&set->paths);
}

// Whether a layer already present has the base's name.
static bool baseLoaded(const ModuleSet* set, const std::string& base)
{
    for (uint32_t i = 0; i < mod_layerCount(set); ++i)
        if (mod_namesEqual(baseName(sst_stringL(&set->paths, i, nullptr)), base.c_str()))
            return true;
    return false;
}

static bool isPending(const ModuleSet* set, const std::string& canonical)
{
    for (const std::string& p : set->pending)
        if (p == canonical)
            return true;
    return false;
}

// Finds the base in the search roots and adds it as a layer first.
static const char* addBase(ModuleSet* set, const char* path, const std::string& base,
                           const char* version, ModLoader loader, void* user)
{
    // The base's name comes out of the module's own data, so it is checked before it is used in a
    // search.
    if (const char* why = vnf_checkName(base.c_str()))
        return why;
    char found[kBasePathSize];
    if (!vnfind_pathc(base.c_str(), ".mod", found, sizeof found))
        return "Base module not found";
    std::string self = plat::canonicalPath(path);
    std::string other = plat::canonicalPath(found);
    // If A needs B and B needs A, A is pending while B is added, and B's search for A ends here.
    // An empty canonical path cannot be compared and skips the test.
    if (!other.empty() && (other == self || isPending(set, other)))
        return "Module dependency loop";
    // The module stays pending just for the recursive call and is popped whether or not that call
    // succeeds.
    set->pending.push_back(self);
    const char* message = mod_addLayer(set, found, version, loader, user);
    set->pending.pop_back();
    return message;
}

static void indexName(ModuleSet* set, const char* name, uint32_t entry)
{
    uint32_t hash = murmurHash3_32(name, uint32_t(std::strlen(name)), MOD_NAME_SEED);
    // The hash maps to positions in fileIndex, in the order added; names with equal hashes share a
    // list.
    set->byHash[hash].push_back(uint32_t(set->fileIndex.size()));
    set->fileIndex.push_back({hash, entry, name});
}

// Indexes the layer's named files; entries of this layer begin at first.
static const char* indexFiles(ModuleSet* set, const ModOpened* m, bool extension,
                              uint32_t first)
{
    const CDIEntry* fe = cdi_findAppId(m->toc, m->tocCount, FNAM);
    if (!fe)
        return nullptr;
    uint8_t* fnam = cdi_loadPakChunk(m->file, fe);
    if (!fnam)
        return "Read FNAM failed";
    // Only a form-1 table names files.
    CDIStringTable view;
    // The size test comes first so that an empty chunk's first byte is not read.
    bool form1 = fe->size > 0 && fnam[0] == 1;
    if (form1 && !cdi_initStringTable(&view, fnam, fe->size)) {
        std::free(fnam);
        return "Read FNAM failed";
    }
    if (form1) {
        // The first entry of each id in this layer's TOC.
        std::unordered_map<uint32_t, uint32_t> firstOf;
        // Walking backwards lets the lowest index overwrite the others: with one id at 3 and 7, 3
        // is stored last and stays.
        for (uint32_t i = m->tocCount; i-- > 0;)
            firstOf[m->toc[i].appId] = i;
        // An id holds 16 bits of the index, 13 in an extension, whose flag
        // takes bit 13: a larger index would name another file's chunk.
        uint32_t limit = extension ? 0x2000 : 0x10000;
        for (uint32_t i = 0; i < view.count && i < limit; ++i) {
            const char* name = cdi_string(&view, i);
            if (!name[0])
                continue;
            // The name's position in the table is part of the id, so empty names are skipped but
            // still counted. Names without a chunk in this layer are not indexed.
            auto it = firstOf.find(mod_fileId(name, i, extension));
            if (it != firstOf.end())
                indexName(set, name, first + it->second);
        }
    }
    std::free(fnam);
    return nullptr;
}

static const char* failAdd(ModOpened* m, const char* message)
{
    mod_closeModule(m);
    return message;
}

const char* mod_addLayer(ModuleSet* set, const char* path, const char* requiredVersion,
                         ModLoader loader, void* user)
{
    // Pending modules are counted as they still need a layer each, which also bounds the depth of
    // the recursion through addBase.
    if (mod_layerCount(set) + set->pending.size() >= MOD_MAX_LAYERS)
        return "Too many module layers";
    ModOpened m;
    if (const char* message = mod_openModule(path, requiredVersion, &m))
        return message;

    uint8_t kind = MOD_PACKAGE;
    bool extension = false;
    if (m.info.count) {
        const char* named = cdi_string(&m.info, 2);
        // "foo/1.2" in string 2 means an extension of base "foo", whose own string 3 must be
        // "1.2"; without a slash the module is itself a base.
        const char* slash = std::strchr(named, '/');
        kind = slash ? MOD_EXTENSION : MOD_BASE;
        extension = slash != nullptr;
        std::string base = slash ? std::string(named, size_t(slash - named)) : std::string();
        if (slash && !baseLoaded(set, base))
            if (const char* message = addBase(set, path, base, slash + 1, loader, user))
                return failAdd(&m, message);
    }
    bool music;
    if (onlyConfAndMusic(&m, &music) && music)
        kind = MOD_SOUNDTRACK;

    // The base may have taken the last free layer.
    uint32_t index = mod_layerCount(set);
    if (index >= MOD_MAX_LAYERS)
        return failAdd(&m, "Too many module layers");
    // The path goes in before the entries, so a failure here leaves nothing of this layer in the
    // set.
    if (!sst_append(&set->paths, path, -1))
        return failAdd(&m, "Module path too long");
    uint32_t first = uint32_t(set->entries.size());
    for (uint32_t i = 0; i < m.tocCount; ++i) {
        CDIEntry e = m.toc[i];
        // The low byte of format is replaced by the layer number: 0x12345603 in layer 2 becomes
        // 0x12345602.
        e.format = (e.format & ~0xFFu) | index;
        set->entries.push_back(e);
    }
    set->kinds[index] = kind;

    // From here on the layer is in the set, and stays there even when a message is returned.
    const char* result = indexFiles(set, &m, extension, first);
    if (!result && loader) {
        const CDIEntry* conf = cdi_findAppId(m.toc, m.tocCount, CONF);
        result = conf ? loader(m.file, conf, user) : "Module CONF not found";
    }
    // Closed only now, because conf points into m.toc and the loader reads from m.file.
    mod_closeModule(&m);
    return result;
}

void mod_removeLayer(ModuleSet* set)
{
    uint32_t count = mod_layerCount(set);
    if (count == 0)
        return;
    uint32_t index = count - 1;
    StringTable* t = &set->paths;
    // String 0 starts the character area; the area is cut back to the start
    // of the last string.
    const char* area = sst_stringL(t, 0, nullptr);
    t->used = uint32_t(sst_stringL(t, index, nullptr) - area);
    t->count = index;
    set->kinds[index] = 0;

    // A layer's entries are appended together, so those of the last layer are exactly the tail
    // with its number.
    while (!set->entries.empty() && (set->entries.back().format & 0xFF) == index)
        set->entries.pop_back();
    // Named files of the removed layer go too, so that none points past the
    // entries and an earlier layer's file of the same name is found again.
    uint32_t kept = uint32_t(set->entries.size());
    while (!set->fileIndex.empty() && set->fileIndex.back().entry >= kept) {
        uint32_t hash = set->fileIndex.back().hash;
        std::vector<uint32_t>& at = set->byHash[hash];
        // The last position in the list is the fileIndex item being dropped, since both were
        // appended together.
        at.pop_back();
        if (at.empty())
            set->byHash.erase(hash);
        set->fileIndex.pop_back();
    }
}

//----------------------------------------------------------------------------
// Look-ups

const CDIEntry* mod_findAppId(const ModuleSet* set, uint32_t id)
{
    // Searching from the end lets the newest layer win. The pointer goes into a vector, so adding
    // or removing layers can invalidate it.
    for (size_t i = set->entries.size(); i-- > 0;)
        if (set->entries[i].appId == id)
            return &set->entries[i];
    return nullptr;
}

const CDIEntry* mod_fileEntry(const ModuleSet* set, const char* name)
{
    uint32_t hash = murmurHash3_32(name, uint32_t(std::strlen(name)), MOD_NAME_SEED);
    auto it = set->byHash.find(hash);
    if (it == set->byHash.end())
        return nullptr;
    // Newest first, comparing the full name because different names can share a hash.
    for (size_t k = it->second.size(); k-- > 0;) {
        const ModFileName& f = set->fileIndex[it->second[k]];
        if (f.name == name)
            return &set->entries[f.entry];
    }
    return nullptr;
}

const char* mod_path(const ModuleSet* set, const CDIEntry* entry)
{
    uint32_t layer = entry->format & 0xFF;
    assert(layer < mod_layerCount(set) && "entry of no layer of this set");
    return sst_stringL(&set->paths, layer, nullptr);
}

//----------------------------------------------------------------------------
// The module browser's question

int mod_query(const char* path, StringTable* strings)
{
    ModOpened m;
    if (mod_openModule(path, nullptr, &m))
        return MOD_UNREADABLE;
    int kind = MOD_PACKAGE;
    if (m.info.count) {
        // Strings are added until one does not fit; that ends the copying but does not change the
        // kind returned.
        for (uint32_t i = 0; i < m.info.count; ++i)
            if (!sst_append(strings, cdi_string(&m.info, i), -1))
                break;
        if (!std::strchr(cdi_string(&m.info, 2), '/')) {
            kind = MOD_BASE;
        } else {
            bool music;
            kind = onlyConfAndMusic(&m, &music) ? MOD_SOUNDTRACK : MOD_EXTENSION;
        }
    }
    mod_closeModule(&m);
    return kind;
}

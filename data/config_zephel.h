// The configuration built on the Zephel script run time: the script
// environment that holds the merged CONF context, the module layers and the
// tables.  The rest of the game sees only Config (data/config.h); this
// header is for the configuration's own files, its tests and its fuzz
// target, which run the building steps one by one.
//
// Every failure while building is a message; the constructor that
// configInit uses turns the first one into a fatal error, the step
// functions return it so that tests and the fuzz target can go on.
#ifndef DATA_CONFIG_ZEPHEL_H
#define DATA_CONFIG_ZEPHEL_H

#include "data/config.h"
#include "data/config_builders.h"

#include <string>

// Symbols interned when the configuration is made, by index.
enum ConfSymbol {
    SYM_HIT_FLASH = 0,
    SYM_MISS_FLASH,
    SYM_RANDOM,
    SYM_SHRINE,
    SYM_ABYSS,
    SYM_IMAGESET,
    SYM_TILEANIMS,
    SYM_CEL,
    SYM_RECT,
    SYM_COUNT
};

class ConfigZephel : public Config {
public:
    // Builds the whole configuration over the packages (render package and
    // soundtrack may be null or ""); every failure is fatal.
    ConfigZephel(const char* renderPath, const char* gamePath, const char* soundtrackPath);

    // Only the script environment and empty tables: the steps below build
    // the rest.  A failure to make the environment is fatal.
    struct Empty {};
    explicit ConfigZephel(Empty);
    // The same on the main thread of an environment that the caller keeps
    // and frees (the fuzz target reuses one): the destructor releases what
    // the configuration held and leaves the environment.
    explicit ConfigZephel(UThread* environment);

    ~ConfigZephel() override;

    // The steps of building; each returns "" or the message of the failure.
    // Adds the layers; a game layer's CONF is read by confLoader.
    std::string addLayers(const char* renderPath, const char* gamePath,
                          const char* soundtrackPath);
    // Reads one layer's serialized CONF and merges it into the context;
    // null or the message.
    const char* readConf(const uint8_t* data, size_t size);
    // The conversation slots and the tables, in their order.
    std::string buildTables();
    // The game's natives, the vendors' script (unless runScript is false),
    // the item-id context and the word voice.
    std::string vendors(bool runScript = true);

    // The value at a position of the merged CONF context, or null before
    // any CONF was read.
    const UCell* confValue(int position) const;
    // The buffer of CONF value position when it has that datatype, else null.
    const UDataBuffer* buffer(int position, int type) const;
    // Sets the iterator over the block of CONF value position; its buffer,
    // or null (iterator empty) when the value is no block.
    const UDataBuffer* blockIt(UBlockIt* it, int position) const;

    // The mod_addLayer loader of the "CONF" chunks; user is the configuration.
    static const char* confLoader(FILE* file, const CDIEntry* entry, void* user);

    // Members named by the Parts, in their order.
    ModuleSet modules;
    UIndex confContext = 0;         // held; 0 until the first CONF is read
    UIndex itemContext = 0;         // held item words of the vendors' script
    int32_t voiceWord = -1;         // index of voice in the thread's context
    UIndex voiceParts = 0;          // block of CONF value 11, 0 if none
    ConfigData configData;
    UDataBuffer evalBuffer;         // 1024-byte text of scriptEvalArg
    uint16_t symbols[SYM_COUNT];
    uint32_t tileCount = 0;         // tiles of the tile set
    std::vector<uint8_t> mapTypes;  // by map id, for the loader's messages
    std::vector<uint32_t> mapFiles; // file-name string ids by map id

    // Internal: table builders (config_tables.cpp).
    std::string buildLayouts();
    std::string buildArmour();
    std::string buildWeapons();
    std::string buildTileRules();
    std::string buildTileset();
    std::string buildSaveIds();
    std::string buildMaps();
    std::string buildCreatures();
    bool makeItemContext();
    // Reads one portal at the iterator and advances past it; false, with
    // the iterator unchanged, when it does not parse (error set on a fatal
    // fault).
    bool makePortal(UBlockIt* it, ConfPortalDef* out, std::string* error);
    // The id of a string buffer, made NUL-terminated in place.
    uint32_t confStringId(const UCell* cell);
    // Display tables (config_display.cpp); null and a message on a fatal
    // fault.
    ImageSet* buildImageSet(std::string* error);

private:
    void init();
    void mergeConf(UIndex newContext);
    void mergeImageSets(UCell* existing, const UCell* added);
    void mergeVoiceParts(UCell* existing, const UCell* added);
    std::string defineNatives();

    int holds_[3] = {-1, -1, -1};   // CONF context, item context, talk block
    bool ownsEnvironment_ = true;
};

// Number i of a coord cell of a record; 0 past the numbers it holds.
inline int16_t confNum(const UCell* c, int i)
{
    return (i < c->coord.len && i < UR_COORD_MAX) ? c->coord.n[i] : 0;
}

// Writes what a failed evaluation left in cell 0 to standard error, when it
// is an error.
void configReportThrown(UThread* ut);

// The ConfigZephel behind a Config.
inline ConfigZephel* configZephel(Config* c) { return static_cast<ConfigZephel*>(c); }
inline const ConfigZephel* configZephel(const Config* c)
{
    return static_cast<const ConfigZephel*>(c);
}

// Guards a script thread that runs module scripts: every change of a file
// (write, save, delete, rename, make-dir, open for writing), of the
// environment (setenv), of the current folder and the start of a script
// thread is refused with the Access error "User denied access"; reading
// files stays allowed.
void configGuard(UThread* ut);

#endif

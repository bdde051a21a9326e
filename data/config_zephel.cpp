// Configuration loading: finding the packages, the script environment, the
// module layers, reading and merging every game layer's CONF context, and
// running the vendors' script with the game's natives.
//
// Index:
//   Start and end
//   Construction
//   Reading and merging the CONF
//   The vendors' script
//   Guarding module scripts

#include "data/config_zephel.h"

#include "data/services.h"
#include "data/vnfile.h"
#include "platform/error.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_string.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

// Finds the packages, builds a script environment, merges the CONF context of the game's layers
// into one, makes the tables from it and runs the vendors' script against the natives. Control
// runs in one direction: init makes and guards the thread, addLayers feeds each CONF chunk through
// confLoader to readConf, buildTables reads the merged values, and vendors comes last. The steps
// share confContext and the thread's stack, whose height they restore after use. Step failures
// travel up as message strings, and the constructor that takes paths makes the first one fatal.
ConfigBuilders configBuilders;

// Module search paths are looked for into buffers of this size.
static const size_t kPathSize = 512;

//----------------------------------------------------------------------------
// Start and end

// Finds a module by name, adding ".mod" unless the name already ends in it.
static bool findModule(const char* name, char* path)
{
    uint32_t length;
    const char* suffix = mod_extension(name, &length) ? "" : ".mod";
    return vnfind_pathc(name, suffix, path, kPathSize) != 0;
}

// The three packages differ in how a failed search is treated: a missing game module is fatal, a
// missing soundtrack gives a warning, and a missing render package is passed on silently as null.
// The result is released with configFree.
Config* configInit(const char* gameModule, const char* soundtrack)
{
    if (!gameModule)
        gameModule = "";
    char render[kPathSize];
    bool haveRender = vnfind_pathc("render.pak", "", render, sizeof render) != 0;
    char game[kPathSize];
    if (!findModule(gameModule, game))
        errorFatal("Cannot find module %s", gameModule);
    char sound[kPathSize];
    bool haveSound = false;
    if (soundtrack && *soundtrack) {
        haveSound = findModule(soundtrack, sound);
        if (!haveSound)
            errorWarning("Cannot find module %s", soundtrack);
    }
    Config* config = new ConfigZephel(haveRender ? render : nullptr, game,
                                      haveSound ? sound : nullptr);
    // Set only once the constructor has returned, so code that runs while the tables are built
    // cannot reach this configuration through qel.
    qel.config = config;
    return config;
}

void configFree(Config* config)
{
    // The global is cleared only when it names this configuration, so freeing a second one leaves
    // the active one in place.
    if (qel.config == config)
        qel.config = nullptr;
    delete config;
}

//----------------------------------------------------------------------------
// Construction

static std::string withPath(const char* message, const char* path)
{
    return std::string(message) + " (" + path + ")";
}

void ConfigZephel::init()
{
    data_ = &configData;
    ur_binInit(&evalBuffer, 1024);
    // A thread set by the constructor before init is used as it is; only a null one leads to a new
    // environment.
    if (!thread_) {
        UEnvironmentParams params;
        thread_ = zephel_makeEnv(zephel_envParam(&params));
    }
    if (!thread_)
        errorFatal("zephel_makeEnv failed");
    // The guard is in place before any module data is read or any script runs.
    configGuard(thread_);
    // The words stand in the order of ConfSymbol, because each symbol is later found by its index:
    // random, the third word, is symbols[SYM_RANDOM], which is 2. A new symbol needs its word at
    // the same place in both lists.
    internSymbols(symbols, SYM_COUNT,
                  "hit_flash miss_flash random shrine abyss imageset tileanims _cel rect");
    mod_init(&modules, MOD_MAX_LAYERS);
}

ConfigZephel::ConfigZephel(Empty)
{
    init();
}

ConfigZephel::ConfigZephel(UThread* environment) : ownsEnvironment_(false)
{
    // Set ahead of init, which would otherwise make an environment of its own.
    thread_ = environment;
    init();
}

ConfigZephel::ConfigZephel(const char* renderPath, const char* gamePath,
                           const char* soundtrackPath)
{
    init();
    // Each stage needs the one before it: the layers fill the CONF context, the tables are built
    // from its values, and the script runs last. A message from one stage skips the rest.
    std::string message = addLayers(renderPath, gamePath, soundtrackPath);
    if (message.empty())
        message = buildTables();
    if (message.empty())
        message = vendors();
    if (!message.empty())
        errorFatal("%s", message.c_str());
}

ConfigZephel::~ConfigZephel()
{
    ConfigData& d = configData;
    for (Map* m : d.maps)
        if (m)
            configBuilders.deleteMap(m);
    for (Creature* c : d.creatures)
        if (c)
            configBuilders.deleteCreature(c);
    for (Weapon* w : d.weaponList)
        delete w;
    if (d.tileset)
        configBuilders.deleteTileset(d.tileset);
    d.saveIds.free();
    ur_binFree(&evalBuffer);
    mod_free(&modules);
    // Freeing an environment of our own takes its buffers with it, so the holds need no release. A
    // borrowed one lives on: each hold is given back, -1 marking one never taken, and the thread
    // is reset for its next user.
    if (ownsEnvironment_) {
        zephel_freeEnv(thread_);
        return;
    }
    for (int slot : holds_)
        if (slot >= 0)
            ur_releaseBuffer(thread_, slot);
    zephel_reset(thread_);
}

std::string ConfigZephel::addLayers(const char* renderPath, const char* gamePath,
                                    const char* soundtrackPath)
{
    if (renderPath && *renderPath)
        if (const char* m = mod_addLayer(&modules, renderPath, nullptr, nullptr, nullptr))
            return withPath(m, renderPath);
    // Only this layer is given confLoader, with this object as its user pointer, so render and
    // soundtrack packages add no CONF values.
    if (const char* m = mod_addLayer(&modules, gamePath, nullptr, confLoader, this))
        return withPath(m, gamePath);
    if (soundtrackPath && *soundtrackPath)
        if (const char* m = mod_addLayer(&modules, soundtrackPath, nullptr, nullptr, nullptr))
            return withPath(m, soundtrackPath);
    return std::string();
}

std::string ConfigZephel::buildTables()
{
    // The two conversation slots.
    UCell* slots = ur_push(thread_, UT_UNSET);
    UDataBuffer* blk = ur_makeBlockCell(thread_, UT_BLOCK, 2, slots);
    if (!blk) {
        zephel_reset(thread_);
        return "Out of memory";
    }
    ur_blkAppendNew(blk, UT_NONE);
    ur_blkAppendNew(blk, UT_NONE);
    configData.talkBlock = slots->series.buf;
    // The hold is taken before the pop. Until then the stack cell is what refers to the block, and
    // the collector could reclaim it once the cell is gone.
    holds_[2] = ur_holdBuffer(thread_, configData.talkBlock);
    ur_pop(thread_);

    struct Step {
        int position;
        std::string (ConfigZephel::*build)();
    };
    // Rules before the tile set, which names them; the tile set before the
    // save ids, maps and creatures, which name tiles.
    static const Step steps[] = {
        {CONF_LAYOUTS, &ConfigZephel::buildLayouts},
        {CONF_ARMOUR, &ConfigZephel::buildArmour},
        {CONF_WEAPONS, &ConfigZephel::buildWeapons},
        {CONF_TILERULES, &ConfigZephel::buildTileRules},
        {CONF_TILESET, &ConfigZephel::buildTileset},
        {CONF_SAVEIDS, &ConfigZephel::buildSaveIds},
        {CONF_MAPS, &ConfigZephel::buildMaps},
        {CONF_CREATURES, &ConfigZephel::buildCreatures},
    };
    // Stops at the first failure, leaving the later tables unbuilt.
    for (const Step& s : steps) {
        std::string message = (this->*s.build)();
        if (!message.empty())
            return message;
    }
    return std::string();
}

//----------------------------------------------------------------------------
// Reading and merging the CONF

const char* ConfigZephel::confLoader(FILE* file, const CDIEntry* entry, void* user)
{
    ConfigZephel* config = static_cast<ConfigZephel*>(user);
    uint8_t* chunk = cdi_loadPakChunk(file, entry);
    if (!chunk)
        return "Read CONF failed";
    const char* message = config->readConf(chunk, entry->size);
    // The chunk can go at once because readConf returns string literals or null, never text inside
    // the chunk.
    std::free(chunk);
    return message;
}

// The pointer leads into the context's own cells, so it should not be kept while the context may
// grow. Once a CONF has been read, each position below CONF_VALUES gives a cell, which may be
// none.
const UCell* ConfigZephel::confValue(int position) const
{
    if (!confContext || position < 0)
        return nullptr;
    const UDataBuffer* ctx = ur_bufferEnvC(thread_, confContext);
    return position < ctx->used ? ctx->ptr.cell + position : nullptr;
}

const UDataBuffer* ConfigZephel::buffer(int position, int type) const
{
    const UCell* c = confValue(position);
    return (c && ur_is(c, type)) ? ur_bufferSeries(thread_, c) : nullptr;
}

const UDataBuffer* ConfigZephel::blockIt(UBlockIt* it, int position) const
{
    const UCell* c = confValue(position);
    if (!c || !ur_is(c, UT_BLOCK)) {
        // An emptied iterator lets a caller's loop run zero times without testing the result
        // first.
        it->it = it->end = nullptr;
        return nullptr;
    }
    return ur_blockIt(thread_, it, c);
}

const char* ConfigZephel::readConf(const uint8_t* data, size_t size)
{
    UThread* ut = thread_;
    int32_t slot = ut->stack.used;
    UCell* root = ur_push(ut, UT_UNSET);
    if (size > 0x7FFFFFFF || !ur_unserialize(ut, data, data + size, root)) {
        // What was read stays for the collector; the thrown error goes.
        ut->stack.used = slot;
        // Cell 0 is where configReportThrown looks for an error, so a stale one left here could be
        // reported for a later failure.
        ur_setId(ut->stack.ptr.cell, UT_UNSET);
        return "Unserialize CONF failed";
    }
    // The cell is found again by its index, since the stack's cells may have moved while the data
    // was read.
    root = ut->stack.ptr.cell + slot;
    UBlockIt it;
    ur_blockIt(ut, &it, root);
    // The first value of the block must be a context in the thread's own store; a shared one is
    // refused because merging writes into it.
    if (it.it == it.end || !ur_is(it.it, UT_CONTEXT) || ur_isShared(it.it->series.buf) ||
        ur_buffer(it.it->series.buf)->type != UT_CONTEXT) {
        ut->stack.used = slot;
        return "Serialized CONF context not found";
    }
    UIndex ctxN = it.it->series.buf;
    // The first CONF becomes the context itself and is held; later ones are merged into it and
    // then left to the collector.
    if (!confContext) {
        // Positions that the module left out read as none.
        UDataBuffer* ctx = ur_buffer(ctxN);
        char name[32];
        // Padding to CONF_VALUES is what lets mergeConf write at any position without a range
        // check. A first module with 10 values gets words for positions 10 and up, all set to
        // none.
        for (int32_t i = ctx->used; i < CONF_VALUES; ++i) {
            // A name with spaces cannot be a word of any source text.
            int n = std::snprintf(name, sizeof name, "conf value %d", int(i));
            UAtom atom = ur_intern(ut, name, n);
            int at = atom == UR_INVALID_ATOM ? -1 : ur_ctxAppendWord(ctx, atom);
            if (at < 0) {
                ut->stack.used = slot;
                return "Serialized CONF context not found";
            }
            ur_setId(ctx->ptr.cell + at, UT_NONE);
        }
        confContext = ctxN;
        holds_[0] = ur_holdBuffer(ut, confContext);
        const UCell* voice = confValue(CONF_VOICEPARTS);
        voiceParts = ur_is(voice, UT_BLOCK) ? voice->series.buf : 0;
    } else {
        mergeConf(ctxN);
    }
    ut->stack.used = slot;
    return nullptr;
}

// Works by position, not by word. A later layer's value replaces the earlier one unless it is
// none; image sets and voice parts are merged piece by piece instead. A shorter context ends the
// loop early and leaves the remaining positions as they were.
void ConfigZephel::mergeConf(UIndex newContext)
{
    for (int p = 0; p < CONF_VALUES; ++p) {
        const UDataBuffer* added = ur_storeBuffer(thread_, newContext);
        if (p >= added->used)
            break;
        UCell value = added->ptr.cell[p];
        UCell* existing = ur_storeBuffer(thread_, confContext)->ptr.cell + p;
        if (p == CONF_IMAGESETS) {
            if (ur_is(existing, UT_BLOCK) && ur_is(&value, UT_BLOCK))
                mergeImageSets(existing, &value);
        } else if (p == CONF_VOICEPARTS) {
            if (ur_is(&value, UT_BLOCK))
                mergeVoiceParts(existing, &value);
        } else if (!ur_is(&value, UT_NONE)) {
            *existing = value;
        }
    }
}

// Inserts cells at the end of a block value's slice and lengthens the slice.
static void appendToSlice(UThread* ut, UCell* blockC, const UCell* cells, int32_t n)
{
    UDataBuffer* buf = ur_bufferSeries(ut, blockC);
    UBlockIt it;
    ur_blockIt(ut, &it, blockC);
    int32_t at = int32_t(it.end - buf->ptr.cell);
    if (ur_blkInsert(buf, at, cells, n) && blockC->series.end >= 0)
        blockC->series.end += n;
}

static bool isWord(const UCell* c) { return ur_is(c, UT_WORD); }

// Image sets are records of 5 cells that start with a name word. A record whose name exists
// overwrites it in place and any other is appended: A B merged with B C gives A, the new B, then
// C. Records without a leading word and an incomplete tail are skipped.
void ConfigZephel::mergeImageSets(UCell* existing, const UCell* added)
{
    UThread* ut = thread_;
    if (ur_isShared(existing->series.buf))
        return;
    UBlockIt nit;
    ur_blockIt(ut, &nit, added);
    // The added block is not the existing one, so its cells stay put while
    // the existing block grows.
    for (; nit.end - nit.it >= 5; nit.it += 5) {
        if (!isWord(nit.it))
            continue;
        UBlockIt eit;
        // The iterator is set afresh for each record, because an append may have moved the
        // existing cells. This also lets a record find one added earlier in the same merge.
        ur_blockIt(ut, &eit, existing);
        UCell* found = nullptr;
        for (; eit.end - eit.it >= 5; eit.it += 5)
            if (isWord(eit.it) && ur_atom(eit.it) == ur_atom(nit.it)) {
                found = const_cast<UCell*>(eit.it);
                break;
            }
        if (found)
            std::memcpy(found, nit.it, 5 * sizeof(UCell));
        else
            appendToSlice(ut, existing, nit.it, 5);
    }
}

void ConfigZephel::mergeVoiceParts(UCell* existing, const UCell* added)
{
    UThread* ut = thread_;
    if (!ur_is(existing, UT_BLOCK)) {
        *existing = *added;
        // voiceParts must follow the cell to the new block, or it would still name the old value.
        voiceParts = added->series.buf;
        return;
    }
    if (ur_isShared(existing->series.buf))
        return;
    UBlockIt eit, nit;
    ur_blockIt(ut, &eit, existing);
    ur_blockIt(ut, &nit, added);
    int32_t held = int32_t(eit.end - eit.it);
    int32_t given = int32_t(nit.end - nit.it);
    UCell* ex = const_cast<UCell*>(eit.it);
    // Parts are matched by index and none keeps the earlier part. With 3 held and 5 given, indexes
    // 0 to 2 are replaced where the new part is not none, and 3 and 4 are appended as they are.
    for (int32_t i = 0; i < held && i < given; ++i)
        if (!ur_is(nit.it + i, UT_NONE))
            ex[i] = nit.it[i];
    if (given > held)
        appendToSlice(ut, existing, nit.it + held, given - held);
}

//----------------------------------------------------------------------------
// The vendors' script

const char configNativeSpecs[] =
    "game-wait n int!\n"
    "music n\n"
    "vo n\n"
    "relocate a coord!\n"
    "damage-pc n int! hp int!\n"
    "karma n int!\n"
    "inn-sleep\n"
    "cursor n logic!\n"
    "view-stats n int!\n"
    ">> text\n"
    "input-choice spec string!/block!\n"
    "input-number limit int!\n"
    "input-text limit int!\n"
    "input-player\n"
    "party a word!\n"
    "pc-attr n int! 'a word!\n"
    "pc-needs? n int! a word!\n"
    "pc-heal n int! a word! /magic\n"
    "pay price int! quant int! a block! b block!\n"
    "add-item item word!\n"
    "add-items item word! n int!\n"
    "remove-items item word! n int!\n";

// Counts the text without its closing NUL, the same length that defineNatives passes on.
static_assert(sizeof configNativeSpecs - 1 == 446, "the natives' spec text");

// The name of native n: the first word of its spec line.
static std::string nativeName(int n)
{
    const char* line = configNativeSpecs;
    for (int i = 0; i < n; ++i)
        line = std::strchr(line, '\n') + 1;
    return std::string(line, std::strcspn(line, " \n"));
}

// Stands for a native whose game code is not installed.
template <int N>
static CFUNC(nativeMissing)
{
    return ur_error(ut, UR_ERR_SCRIPT, "%s is not available", nativeName(N).c_str());
}

// Makes one function for each index. A plain function pointer cannot carry a number, so the index
// is compiled in and the error can name the native that was called.
template <int... N>
static constexpr std::array<UNativeFunc, sizeof...(N)> missingNatives(
    std::integer_sequence<int, N...>)
{
    return {{&nativeMissing<N>...}};
}

std::string ConfigZephel::defineNatives()
{
    static const auto missing =
        missingNatives(std::make_integer_sequence<int, CONFIG_NATIVE_COUNT>());
    // Entry i is paired with line i of the spec text, so the order of configBuilders.natives and
    // that of the lines must change together.
    UNativeFunc funcs[CONFIG_NATIVE_COUNT];
    for (int i = 0; i < CONFIG_NATIVE_COUNT; ++i)
        funcs[i] = configBuilders.natives[i] ? configBuilders.natives[i] : missing[size_t(i)];
    if (!zephel_defineCFunc(thread_, 1, funcs, configNativeSpecs,
                            int(sizeof configNativeSpecs - 1))) {
        zephel_reset(thread_);
        return "Cannot define the game's natives";
    }
    return std::string();
}

void configReportThrown(UThread* ut)
{
    const UCell* thrown = ut->stack.ptr.cell;
    if (!ur_is(thrown, UT_ERROR))
        return;
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UTF8, 0);
    ur_toText(ut, thrown, &str);
    std::fflush(stdout);
    std::fwrite(str.ptr.v ? str.ptr.c : "", 1, size_t(str.used), stderr);
    std::fputc('\n', stderr);
    ur_arrFree(&str);
}

std::string ConfigZephel::vendors(bool runScript)
{
    // The natives, the item words and voice are made whether or not the
    // module has a vendors' script: its conversations use them too.
    std::string message = defineNatives();
    if (!message.empty())
        return message;
    UThread* ut = thread_;
    const UCell* script = confValue(CONF_VENDORS);
    if (script && ur_is(script, UT_BLOCK) && runScript) {
        // A copy of the cell is run, so the evaluation does not depend on a pointer into the
        // context.
        UCell blk = *script;
        if (blk.series.buf >= 0)
            zephel_bindDefault(ut, blk.series.buf);
        int32_t slot = ut->stack.used;
        UCell* res = ur_push(ut, UT_UNSET);
        if (!zephel_doBlock(ut, &blk, res)) {
            configReportThrown(ut);
            zephel_reset(ut);
            return "Vendors script error";
        }
        ut->stack.used = slot;
    }
    if (!makeItemContext())
        return "Out of memory";
    // Cleared only after the script has run and the item context is made. The CONF then no longer
    // keeps the script's block alive, and a second call would find no script to run.
    if (confContext)
        ur_setId(ur_buffer(confContext)->ptr.cell + CONF_VENDORS, UT_NONE);
    UAtom voice = ur_intern(ut, "voice", 5);
    // Kept as an index, which stays good when the context's cells move, unlike a pointer.
    voiceWord = ur_ctxAddWordI(ur_threadContext(ut), voice);
    return std::string();
}

//----------------------------------------------------------------------------
// Guarding module scripts

// Reading is allowed; every other request changes something.
static int refuseChanges(UThread*, const char* message)
{
    // Compares the 10 characters of the prefix, the last being the space, so the file name after
    // it plays no part.
    return std::strncmp(message, "Open file ", 10) == 0 ? ZEPHEL_ACCESS_ALLOW
                                                        : ZEPHEL_ACCESS_DENY;
}

static CFUNC(refused)
{
    return ur_error(ut, UR_ERR_ACCESS, "User denied access");
}

// The open native that was in place before the guard; guardedOpen passes its permitted calls on to
// it.
static UNativeFunc plainOpen;

// open asks for a file in every mode with one message, so the mode is
// checked here: only /read opens a file by name.
static CFUNC(guardedOpen)
{
    if (!ur_is(a1, UT_INT) && !(CFUNC_OPTIONS & ZEPHEL_OPEN_READ))
        return ur_error(ut, UR_ERR_ACCESS, "User denied access");
    return plainOpen(ut, a1, res);
}

void configGuard(UThread* ut)
{
    zephel_setAccessFunc(ut, refuseChanges);
    UDataBuffer* ctx = ur_threadContext(ut);
    int i = ur_ctxLookup(ctx, ur_intern(ut, "open", 4));
    if (i >= 0 && ur_is(ctx->ptr.cell + i, UT_CFUNC)) {
        UNativeFunc f = zephel_cfunc(ctx->ptr.cell + i)->func;
        // An environment can be guarded more than once. Without this test the second call would
        // store guardedOpen as plainOpen, and open would then call itself without end.
        if (f != guardedOpen) {
            plainOpen = f;
            zephel_overrideCFunc(ut, "open", guardedOpen);
        }
    }
    // These change the process without a file request of their own; a
    // script thread would start without this guard's natives.
    for (const char* name : {"setenv", "change-dir", "thread"})
        zephel_overrideCFunc(ut, name, refused);
}

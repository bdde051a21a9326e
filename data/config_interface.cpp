// Configuration interface: what the rest of the game asks of the loaded
// module: its tables, maps loaded on first use, chunks of the layer
// packages, conversation blocks, the script environment, the title and the
// soundtrack swap.
//
// Index:
//   Tables
//   Maps
//   Chunks
//   Conversations
//   Script environment
//   Evaluating script expressions
//   Module

#include "data/config_zephel.h"

#include "data/services.h"
#include "data/settings.h"
#include "data/vnfile.h"
#include "platform/error.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_string.h"
#include "script/core/ur_tokenize.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

//----------------------------------------------------------------------------
// Tables

const char* Armor::getName() const
{
    // The record keeps only a string id, so the text is looked up in the current qel.config at the
    // moment of the call. With no configuration the result is an empty string, not null, and can
    // be printed as it is.
    return qel.config ? qel.config->confString(name) : "";
}

const char* Weapon::getName() const
{
    return qel.config ? qel.config->confString(name) : "";
}

const char* Weapon::getAbbrev() const
{
    return qel.config ? qel.config->confString(abbrev) : "";
}

const Armor* Config::armor(uint32_t index) const
{
    // The result points into the armour vector itself, so it stays good only while that vector is
    // not resized. An index equal to the size is already out of range and gives null.
    return index < data_->armour.size() ? &data_->armour[index] : nullptr;
}

const Weapon* Config::weapon(uint32_t index) const
{
    return index < data_->weaponList.size() ? data_->weaponList[index] : nullptr;
}

Creature* Config::creature(uint32_t id) const
{
    // buildCreatures refuses a table with a gap, so after a successful build null here means an id
    // past the end.
    return id < data_->creatures.size() ? data_->creatures[id] : nullptr;
}

Creature* Config::creatureOfTile(uint32_t tileId) const
{
    if (tileId >= data_->creatureOfTile.size())
        return nullptr;
    uint16_t c = data_->creatureOfTile[tileId];
    // 0xFFFF marks a tile that no creature shows. It has to be tested before the lookup, as it is
    // a marker and not a creature id.
    return c == 0xFFFF ? nullptr : creature(c);
}

Creature* const* Config::creatureTable(uint32_t* count) const
{
    *count = uint32_t(data_->creatures.size());
    return data_->creatures.data();
}

const Layout* Config::layouts(uint32_t* count) const
{
    *count = uint32_t(data_->layouts.size());
    return data_->layouts.data();
}

const Coords* Config::moongateCoords(int32_t n) const
{
    // The sign is tested first because a negative n cast to size_t would turn into a huge index. A
    // gate within the table that no map record set gives default Coords, not null.
    if (n < 0 || size_t(n) >= data_->moongates.size())
        return nullptr;
    return &data_->moongates[size_t(n)];
}

const uint8_t* Config::egaPalette() const
{
    // 16 RGBA entries: a shorter binary would be read past its end.
    const UDataBuffer* b = configZephel(this)->buffer(CONF_EGAPALETTE, UT_BINARY);
    // 16 entries of 4 bytes make the 64 bytes required. A missing or shorter binary gives null, so
    // the caller has to be ready to do without this palette.
    return (b && b->used >= 64) ? b->ptr.b : nullptr;
}

const TileRule* Config::tileRule(uint16_t name) const
{
    const std::vector<TileRule>& rules = data_->tileRules;
    // The search is linear and the first rule of that name wins. An unknown name falls through to
    // rule 0, which makes the first record of the block the default rule; buildTileset asks for it
    // on purpose with 0xFFFF. Null is returned only when there are no rules.
    for (const TileRule& r : rules)
        if (r.name == name)
            return &r;
    return rules.empty() ? nullptr : &rules[0];
}

int Config::armorType(const char* name) const
{
    // Letter case is ignored, and of two equal names the one read first is found. The stored index
    // equals the position in the table, so the result can be handed to armor().
    for (const Armor& a : data_->armour)
        if (strcasecmp(confString(a.name), name) == 0)
            return a.index;
    return -1;
}

int Config::weaponType(const char* name) const
{
    for (const Weapon* w : data_->weaponList)
        if (strcasecmp(confString(w->name), name) == 0)
            return w->index;
    return -1;
}

int Config::scriptItemId(uint16_t symbol) const
{
    const ConfigZephel* z = configZephel(this);
    // The context exists only after makeItemContext has succeeded; until then a lookup gives 0.
    // Zero is also the value of the word food, so it does not by itself mean that the word is
    // unknown.
    if (!z->itemContext)
        return 0;
    const UDataBuffer* ctx = ur_bufferEnvC(thread_, z->itemContext);
    int i = ur_ctxLookup(ctx, symbol);
    return (i >= 0 && ur_is(ctx->ptr.cell + i, UT_INT)) ? int(ur_int(ctx->ptr.cell + i)) : 0;
}

//----------------------------------------------------------------------------
// Maps

Map* Config::loadedMap(uint32_t id, bool restore)
{
    // An id can lie within the table and still have no map, since map ids may leave gaps; both
    // cases give null.
    if (id >= data_->maps.size() || !data_->maps[id])
        return nullptr;
    Map* m = data_->maps[id];
    // This test makes loading happen on first use only. A map already loaded is returned as it is,
    // even when restore is set, so a dungeon's saved levels are read only if it was not loaded
    // before.
    if (configBuilders.mapLoaded(m))
        return m;
    const ConfigZephel* z = configZephel(this);
    // buildMaps resizes mapTypes and mapFiles along with the map table whenever it adds a map, so
    // an id that has a map also has an entry in both.
    int type = z->mapTypes[id];
    if (!configBuilders.loadMap)
        errorFatal("Map #%u cannot be loaded: the map loader is not there yet", id);
    // A dungeon restored from a saved game takes its levels from it.
    FILE* saved = nullptr;
    // Only type 4, the dungeon, has its levels in the save. If the file cannot be opened, saved
    // stays null and the loader is called all the same.
    if (restore && type == 4 && qel.settings) {
        std::string path = qel.settings->userPath + "dngmap.sav";
        saved = std::fopen(path.c_str(), "rb");
    }
    bool ok = configBuilders.loadMap(m, saved);
    // The file is opened and closed here, so the loader must neither close it nor keep it.
    if (saved)
        std::fclose(saved);
    if (!ok && restore)
        errorFatal("loadMap failed to read \"%s\" (type %d)", confString(z->mapFiles[id]), type);
    if (!ok)
        errorFatal("loadMap failed to read map #%d (type %d)", int(id), type);
    return m;
}

Map* Config::map(uint32_t id)
{
    return loadedMap(id, false);
}

Map* Config::restoreMap(uint32_t id)
{
    return loadedMap(id, true);
}

//----------------------------------------------------------------------------
// Chunks

const CDIEntry* Config::fileEntry(const char* name) const
{
    return mod_fileEntry(&configZephel(this)->modules, name);
}

const char* Config::modulePath(const CDIEntry* entry) const
{
    return mod_path(&configZephel(this)->modules, entry);
}

uint8_t* Config::loadFile(const char* name) const
{
    // On success the buffer comes from malloc and belongs to the caller, who releases it with
    // free. Its length is not returned; it is the size in the entry that fileEntry gives for the
    // same name.
    const CDIEntry* e = fileEntry(name);
    if (!e)
        return nullptr;
    FILE* f = std::fopen(modulePath(e), "rb");
    if (!f)
        return nullptr;
    // One byte is asked for when the chunk is empty, because malloc(0) may return null and an
    // empty chunk would then look like a failure.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(e->size ? e->size : 1));
    bool ok = data && std::fseek(f, long(e->offset), SEEK_SET) == 0 &&
              std::fread(data, 1, e->size, f) == e->size;
    std::fclose(f);
    // A short read counts as a failure, so no partly filled buffer gets out. Freeing is right even
    // when malloc failed, since free accepts null.
    if (!ok) {
        std::free(data);
        return nullptr;
    }
    return data;
}

const CDIEntry* Config::imageFile(const char fourcc[4]) const
{
    return mod_findAppId(&configZephel(this)->modules,
                         cdi_id(fourcc[0], fourcc[1], fourcc[2], fourcc[3]));
}

const CDIEntry* Config::mapFile(uint16_t id) const
{
    return mod_findAppId(&configZephel(this)->modules, cdi_numberedId('M', 'A', id));
}

const CDIEntry* Config::musicFile(uint16_t n) const
{
    // Tracks are counted from 1 but chunk ids from 0: track 1 is chunk MU 0 and track 5 is chunk
    // MU 4. Zero is not a track; it would wrap to 65535.
    return mod_findAppId(&configZephel(this)->modules,
                         cdi_numberedId('M', 'U', uint16_t(n - 1)));
}

const CDIEntry* Config::soundFile(uint16_t n) const
{
    return mod_findAppId(&configZephel(this)->modules, cdi_numberedId('S', 'O', n));
}

const float* Config::voiceParts(int32_t n, uint32_t* pairs) const
{
    // The count is cleared before the first test, so the caller sees 0 pairs with each null
    // result.
    if (pairs)
        *pairs = 0;
    const ConfigZephel* z = configZephel(this);
    if (!z->voiceParts || n < 1)
        return nullptr;
    UCell blk;
    ur_initSeries(&blk, UT_BLOCK, z->voiceParts);
    UBlockIt it;
    ur_blockIt(thread_, &it, &blk);
    // Parts are counted from 1, so n = 1 is the first cell of the block. With 3 parts, n = 4 gives
    // 3 >= 3 and is refused.
    if (n - 1 >= it.end - it.it)
        return nullptr;
    const UCell* v = it.it + (n - 1);
    if (!ur_is(v, UT_VECTOR))
        return nullptr;
    // Only a vector of 32-bit floats holds the pairs; another element form
    // would be misread.
    USeriesSlice s;
    ur_seriesSlice(thread_, &s, v);
    if (s.buf->form != UR_ATOM_F32 || s.end <= s.it)
        return nullptr;
    if (pairs)
        *pairs = uint32_t(s.end - s.it) / 2;
    // This points into the script's own vector, not at a copy, so it must not be freed, or kept
    // while scripts may change the vector.
    return s.buf->ptr.f + s.it;
}

//----------------------------------------------------------------------------
// Conversations

UIndex Config::npcTalk(uint32_t chunkId)
{
    ConfigZephel* z = configZephel(this);
    ConfigData& d = *data_;
    UThread* ut = thread_;
    // Two conversations are cached: talkIds holds their chunk ids and the cells of talkBlock their
    // blocks, slot for slot. An id of 0 marks an empty slot, which is why chunk 0 never counts as
    // a match.
    UCell* slots = ur_buffer(d.talkBlock)->ptr.cell;
    for (uint32_t s = 0; s < 2; ++s)
        if (d.talkIds[s] == chunkId && chunkId && ur_is(slots + s, UT_BLOCK)) {
            d.talkCurrent = s;
            return slots[s].series.buf;
        }
    const CDIEntry* e = mod_findAppId(&z->modules, chunkId);
    if (!e)
        return 0;
    FILE* f = std::fopen(modulePath(e), "rb");
    if (!f)
        return 0;
    uint8_t* chunk = cdi_loadPakChunk(f, e);
    std::fclose(f);
    if (!chunk)
        return 0;

    // The slot not used last is the one replaced, so the conversation handed out just before stays
    // loaded. With A current in slot 0, asking for B fills slot 1; asking for C after that
    // replaces A.
    uint32_t other = 1 - d.talkCurrent;
    d.talkCurrent = other;
    // The slot is emptied before the chunk is read. If reading fails, the slot then matches no id
    // and a later call tries again.
    d.talkIds[other] = 0;
    ur_setId(ur_buffer(d.talkBlock)->ptr.cell + other, UT_NONE);
    // The place on the stack is kept as an index, as a pointer may go stale if the stack moves
    // while the chunk is being read. The cell is found again from it afterwards.
    int32_t slot = ut->stack.used;
    UCell* res = ur_push(ut, UT_UNSET);
    bool ok = ur_unserialize(ut, chunk, chunk + e->size, res) != 0;
    std::free(chunk);
    if (!ok) {
        // A failed read leaves its error on the stack. Both the depth and the first cell are put
        // back, so the next script call does not start with an old error.
        ut->stack.used = slot;
        ur_setId(ut->stack.ptr.cell, UT_UNSET);
        return 0;
    }
    res = ut->stack.ptr.cell + slot;
    // The buffer of talkBlock is looked up afresh, because reading the chunk makes new buffers and
    // may move the table they live in.
    ur_buffer(d.talkBlock)->ptr.cell[other] = *res;
    ut->stack.used = slot;
    // The id is set last, once the cell is in place, so that a slot never claims a conversation it
    // does not hold.
    d.talkIds[other] = chunkId;
    return ur_buffer(d.talkBlock)->ptr.cell[other].series.buf;
}

//----------------------------------------------------------------------------
// Script environment

const char* Config::symbolName(uint16_t symbol) const
{
    return ur_atomCStr(thread_, symbol);
}

uint16_t Config::intern(const char* name)
{
    // Interning a name twice gives the same atom, which is why the tables can compare names as
    // numbers.
    UAtom atom = ur_intern(thread_, name, int(std::strlen(name)));
    // A full atom table throws; the table builders go on with the bad symbol.
    if (atom == UR_INVALID_ATOM)
        ur_setId(thread_->stack.ptr.cell, UT_UNSET);
    return atom;
}

void Config::internSymbols(uint16_t* out, uint32_t count, const char* text)
{
    // Words are split at white space, line ends included, and the nth word goes to out[n]. If the
    // text runs out early, the remaining entries are left untouched; words beyond count are
    // ignored. The order of the text must therefore match the order the caller expects.
    const char* p = text;
    for (uint32_t i = 0; i < count; ++i) {
        // The cast is needed because isspace is undefined for a negative char.
        while (*p && std::isspace(uint8_t(*p)))
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && !std::isspace(uint8_t(*p)))
            ++p;
        UAtom atom = ur_intern(thread_, start, int(p - start));
        if (atom == UR_INVALID_ATOM)
            ur_setId(thread_->stack.ptr.cell, UT_UNSET);
        out[i] = atom;
    }
}

const char* Config::confString(uint32_t id) const
{
    UIndex n = UIndex(id);
    // An id is the index of a string buffer, and 0 means no string. An id too large for a signed
    // index turns negative and gets the same empty result.
    if (n <= 0 || n >= thread_->store.used)
        return "";
    UDataBuffer* buf = ur_storeBuffer(thread_, n);
    if (buf->type != UT_STRING || !buf->ptr.v)
        return "";
    // The loader terminated the names; a script that changed one since
    // gets its terminator back.
    if (ur_avail(buf) <= buf->used || buf->ptr.b[buf->used * buf->elemSize] != 0) {
        if (!ur_arrReserve(buf, buf->used + 1))
            return "";
        if (buf->elemSize == 2)
            buf->ptr.u16[buf->used] = 0;
        else
            buf->ptr.b[buf->used] = 0;
    }
    // The text belongs to the script store and is not copied, so it must not be freed, or kept
    // across code that may change that string.
    return buf->ptr.c;
}

//----------------------------------------------------------------------------
// Evaluating script expressions
//
// The expression is made from the format as script source in which each
// conversion is a placeholder word; after tokenizing, each placeholder cell
// becomes a value made from its argument.  So an argument's text is never
// read as source: quotes, brackets and semicolons in a name stay part of
// the name.

namespace {

// The kind decides what cell replaces the placeholder: a bare %s becomes a word, a quoted one a
// string.
enum ArgKind { ARG_WORD, ARG_STRING, ARG_INT, ARG_CHAR };

// Words and strings use text and leave number at 0; integers and characters use number and leave
// text empty.
struct EvalArg {
    ArgKind kind;
    std::string text;
    long long number;
};

// The position of the argument is appended to this prefix. templateOf and fillPlaceholders must
// build the name in the same way, or a placeholder would stay in the script as an unknown word.
const char kPlaceholder[] = "qel-eval-arg-";

// The source with placeholders, and the arguments; false for a conversion
// that is not supported.
bool templateOf(const char* format, va_list args, std::string* source,
                std::vector<EvalArg>* out)
{
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            *source += *p;
            continue;
        }
        // Only the single character after the percent sign is looked at, so widths and lengths
        // such as %2d or %ld end in the default case. So does a percent sign at the end of the
        // format, where conv is the terminator.
        char conv = p[1];
        if (conv == '%') {
            *source += '%';
            ++p;
            continue;
        }
        EvalArg a{ARG_WORD, std::string(), 0};
        switch (conv) {
        case 's': {
            const char* s = va_arg(args, const char*);
            a.text = s ? s : "";
            // "%s" stands for a string: the quotes go with the placeholder.
            if (!source->empty() && source->back() == '"' && p[2] == '"') {
                // For say "%s" the opening quote is already in the source: it is taken off here,
                // and the extra step of p skips the closing one. The source becomes say, then
                // qel-eval-arg-0, with no quotes left.
                source->pop_back();
                a.kind = ARG_STRING;
                ++p;
            }
            break;
        }
        case 'd': case 'i':
            a.kind = ARG_INT;
            // Integers and characters both arrive as int because of the promotion of variable
            // arguments; reading another type here would be undefined.
            a.number = va_arg(args, int);
            break;
        case 'c':
            a.kind = ARG_CHAR;
            a.number = uint8_t(va_arg(args, int));
            break;
        default:
            return false;
        }
        ++p;
        // A lit-word or get-word mark stays on the placeholder; otherwise it
        // stands apart from what precedes it.
        if (!source->empty() && source->back() != '\'' && source->back() != ':')
            *source += ' ';
        *source += kPlaceholder + std::to_string(out->size());
        *source += ' ';
        out->push_back(a);
    }
    return true;
}

// Replaces the placeholder cells of the block tree rootN by their values; a
// message on failure.
std::string fillPlaceholders(UThread* ut, UIndex rootN, const std::vector<EvalArg>& args)
{
    // Interning the placeholder names again gives the atoms the tokenizer used, so cells can be
    // matched by number instead of by text.
    std::vector<UAtom> atoms;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = kPlaceholder + std::to_string(i);
        atoms.push_back(ur_intern(ut, name.c_str(), int(name.size())));
    }
    // Nested blocks are put on a list rather than visited by recursion, so deep nesting does not
    // use up the C stack.
    std::vector<UIndex> pending{rootN};
    while (!pending.empty()) {
        UIndex blkN = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < ur_buffer(blkN)->used; ++i) {
            // The cell is fetched again by index instead of being kept, as making a string below
            // may move the buffers.
            UCell* c = ur_buffer(blkN)->ptr.cell + i;
            int type = ur_type(c);
            if ((type == UT_BLOCK || type == UT_PAREN || ur_isBlockType(type)) &&
                c->series.buf > 0) {
                pending.push_back(c->series.buf);
                continue;
            }
            if (!ur_isWordType(type))
                continue;
            size_t k = 0;
            while (k < atoms.size() && atoms[k] != ur_atom(c))
                ++k;
            if (k == atoms.size())
                continue;
            const EvalArg& a = args[k];
            switch (a.kind) {
            case ARG_WORD: {
                UAtom atom = a.text.empty() ? UR_INVALID_ATOM
                           : ur_intern(ut, a.text.data(), int(a.text.size()));
                if (atom == UR_INVALID_ATOM)
                    return "a word argument is empty or cannot be interned";
                // Only the atom changes and the type of the cell stays, so a lit-word or get-word
                // placeholder becomes a lit-word or get-word of the argument.
                ur_buffer(blkN)->ptr.cell[i].word.atom = atom;
                break;
            }
            case ARG_STRING: {
                UIndex s = ur_makeString(ut, UR_ENC_UTF8, int(a.text.size()));
                if (s < 0)
                    return "out of memory";
                ur_strAppendCStr(ur_buffer(s), a.text.c_str());
                ur_initSeries(ur_buffer(blkN)->ptr.cell + i, UT_STRING, s);
                break;
            }
            case ARG_INT:
                c = ur_buffer(blkN)->ptr.cell + i;
                ur_setId(c, UT_INT);
                ur_int(c) = a.number;
                break;
            case ARG_CHAR:
                c = ur_buffer(blkN)->ptr.cell + i;
                ur_setId(c, UT_CHAR);
                ur_char(c) = a.number;
                break;
            }
        }
    }
    return std::string();
}

void reportError(UThread* ut)
{
    // The report comes before the reset because it works from the error still held by the thread.
    configReportThrown(ut);
    zephel_reset(ut);
}

} // namespace

UCell* Config::scriptEvalArg(const char* format, ...)
{
    // The arguments are walked twice: once to measure the plain text, once to collect the values.
    // The template is then tokenized, filled, bound and run. The result is a cell on the script
    // stack, so the caller should read it before running more script; failures give null.
    UThread* ut = thread_;
    UDataBuffer* text = &configZephel(this)->evalBuffer;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text->ptr.c, size_t(ur_avail(text)), format, args);
    va_end(args);
    // vsnprintf returns the full length without the terminator, so n equal to the room left
    // already means that the text was cut. An empty expression is refused too.
    if (n <= 0 || n >= ur_avail(text))
        return nullptr;
    text->used = n;

    std::string source;
    std::vector<EvalArg> values;
    // The list has to be started afresh, as the first pass has used up the earlier one.
    va_start(args, format);
    bool supported = templateOf(format, args, &source, &values);
    va_end(args);
    if (!supported) {
        std::fprintf(stderr, "scriptEvalArg: unsupported conversion in \"%s\"\n", format);
        return nullptr;
    }

    UCell blkC;
    UIndex blkN = ur_tokenize(ut, source.data(), source.data() + source.size(), &blkC);
    if (!blkN) {
        reportError(ut);
        return nullptr;
    }
    // The hold keeps the block from being collected while strings are made and the script runs.
    // Each return after this point has to release it.
    int hold = ur_holdBuffer(ut, blkN);
    std::string message = fillPlaceholders(ut, blkN, values);
    if (!message.empty()) {
        ur_releaseBuffer(ut, hold);
        std::fprintf(stderr, "scriptEvalArg: %s\n", message.c_str());
        zephel_reset(ut);
        return nullptr;
    }
    ur_ctxSortU(ur_threadContext(ut), 16);
    // Binding comes after filling, so a word from an argument is bound just like a word written in
    // the format.
    zephel_bindDefault(ut, blkN);
    UCell* res = ur_stackTop(ut);
    bool ok = true;
    {
        // Each step is given the same result cell, so the value of the last expression is the one
        // returned. The braces end the walk before the block it reads is released.
        ZephelWalk walk(ut, &blkC);
        while (!walk.atEnd())
            if (!walk.step(res)) {
                walk.trace();
                ok = false;
                break;
            }
    }
    ur_releaseBuffer(ut, hold);
    if (!ok) {
        reportError(ut);
        return nullptr;
    }
    return res;
}

//----------------------------------------------------------------------------
// Module

char* Config::gameTitle(char* buffer, size_t size) const
{
    if (!size)
        return buffer;
    // The title is empty from the start, so a set without a suitable layer still gives a
    // terminated string.
    buffer[0] = '\0';
    const ModuleSet& m = configZephel(this)->modules;
    // The search runs from the top layer down and stops at the first base or extension, so an
    // extension gives its own name rather than that of the base below it. A soundtrack layer is
    // passed over.
    for (uint32_t i = mod_layerCount(&m); i-- > 0;) {
        if (m.kinds[i] != MOD_BASE && m.kinds[i] != MOD_EXTENSION)
            continue;
        const char* path = sst_stringL(&m.paths, i, nullptr);
        const char* name = path;
        for (const char* p = path; *p; ++p)
            if (*p == '/' || *p == '\\')
                name = p + 1;
        size_t n = 0;
        // The name ends at its first dot, and one byte is kept for the terminator. From
        // mods/dark_isle.mod the title is "dark isle"; a size of 5 would give "dark".
        for (; name[n] && name[n] != '.' && n + 1 < size; ++n)
            buffer[n] = (name[n] == '-' || name[n] == '_') ? ' ' : name[n];
        buffer[n] = '\0';
        break;
    }
    return buffer;
}

void Config::changeSoundtrack(const char* name)
{
    ModuleSet* m = &configZephel(this)->modules;
    uint32_t layers = mod_layerCount(m);
    // Only the top layer is looked at, so the old soundtrack goes before a new one is added. A
    // null or empty name therefore just turns the swap off.
    if (layers && m->kinds[layers - 1] == MOD_SOUNDTRACK)
        mod_removeLayer(m);
    if (!name || !*name)
        return;
    uint32_t length;
    // A name that has an extension is searched as given; otherwise .mod is added, so "lute" is
    // looked for as lute.mod.
    const char* suffix = mod_extension(name, &length) ? "" : ".mod";
    char path[512];
    if (!vnfind_pathc(name, suffix, path, sizeof path)) {
        // Not under the roots: the name itself, unless it leaves the
        // current folder.
        if (const char* why = vnf_checkName(name)) {
            std::fprintf(stderr, "%s (%s)\n", why, name);
            return;
        }
        std::snprintf(path, sizeof path, "%s", name);
    }
    // The count taken here is the mark to return to. With 2 layers before, an add that fails after
    // reaching 3 is taken back to 2, and the module's own layers stay untouched.
    uint32_t before = mod_layerCount(m);
    if (const char* message = mod_addLayer(m, path, nullptr, nullptr, nullptr)) {
        std::fprintf(stderr, "%s (%s)\n", message, path);
        // A layer that failed after it was added goes too.
        while (mod_layerCount(m) > before)
            mod_removeLayer(m);
    }
}

// Conversation sets: loading them by their source's name, the readers of
// the ".TLK" records and of the castle's tables in "avatar.exe", the
// speakers' names, and the start of one conversation by the set's kind.
//
// Index: the set; ".TLK" records; the castle's tables; names; running.

#include "game/discourse.h"

#include "data/cdi.h"
#include "data/config.h"
#include "data/services.h"
#include "data/vnfile.h"
#include "game/context.h"
#include "game/location.h"
#include "game/map.h"
#include "game/object.h"
#include "game/person.h"
#include "game/worldhooks.h"
#include "script/core/ur_string.h"
#include "shell/controller.h"
#include "shell/event.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Defined with the script conversations (discourse_talk.cpp).
void talkRunZephel(UIndex block, int n, Person* person);
std::string talkNameZephel(UIndex block, int n);
// Defined with the castle (discourse_castle.cpp).
void talkRunVNCastle(Discourse* d, int n, Person* person);

const char* const vendorGoods[9] = {"weapons", "armor",  "food", "tavern", "reagents",
                                    "healer",  "inn",    "guild", "stable"};

namespace {

const char kUnnamed[] = "(unnamed)";

// A set of the castle: both tables, or null when one could not be read.
CastleTalk* loadCastle()
{
    VNFILE* f = vnfopen("avatar.exe");
    if (!f)
        return nullptr;
    CastleTalk* castle = new CastleTalk{VNLordHalveric_load(f), VNRidoduzo_load(f)};
    vnfclose(f);
    return castle;
}

void freeCastle(CastleTalk* castle)
{
    if (!castle)
        return;
    delete castle->king;
    delete castle->seer;
    delete castle;
}

} // namespace

//----------------------------------------------------------------------------
// The set

void discourse_init(Discourse* d)
{
    d->data = nullptr;
    d->chunkId = 0;
    d->kind = DISCOURSE_NONE;
    d->count = 0;
    d->names.clear();
}

void discourse_free(Discourse* d)
{
    if (d->kind == DISCOURSE_CASTLE)
        freeCastle(static_cast<CastleTalk*>(d->data));
    else if (d->kind == DISCOURSE_TLK)
        delete static_cast<TlkSet*>(d->data);
    discourse_init(d);
}

const char* discourse_load(Discourse* d, const char* name)
{
    discourse_free(d);
    if (std::strlen(name) == 4 && name[0] == 'N') {
        uint32_t id = cdi_id(name[0], name[1], name[2], name[3]);
        UIndex block = qel.config ? qel.config->npcTalk(id) : 0;
        if (!block)
            return "Unable to load NPC talk chunk";
        const UDataBuffer* b = ur_bufferEnvC(qel.config->zephelThread(), block);
        d->kind = DISCOURSE_SCRIPT;
        d->chunkId = id;
        d->count = uint16_t(std::min<int32_t>(b->used / 5, 0xFFFF));
        d->names.resize(d->count);
        return nullptr;
    }
    if (!std::strcmp(name, "vendors")) {
        d->kind = DISCOURSE_VENDORS;
        d->data = const_cast<char**>(vendorGoods);
        d->count = 9;
        return nullptr;
    }
    if (!std::strcmp(name, "castle")) {
        CastleTalk* castle = loadCastle();
        if (!castle)
            return "Unable to load dialogue from avatar.exe";
        d->kind = DISCOURSE_CASTLE;
        d->data = castle;
        d->count = 2;
        return nullptr;
    }
    VNFILE* f = vnfopen(name);
    if (!f)
        return "Unable to open .TLK file";
    TlkSet* set = new TlkSet();
    d->kind = DISCOURSE_TLK;
    d->data = set;
    d->count = uint16_t(discourse_readTlk(f, set));
    vnfclose(f);
    return nullptr;
}

//----------------------------------------------------------------------------
// ".TLK" records

namespace {

// Records the offsets of count texts from start, each ending with a NUL
// inside size bytes; false when one does not.
bool textOffsets(uint16_t* offsets, const uint8_t* data, size_t size, size_t start, int count)
{
    size_t at = start;
    for (int i = 0; i < count; ++i) {
        const void* end = at < size ? std::memchr(data + at, 0, size - at) : nullptr;
        if (!end)
            return false;
        offsets[i] = uint16_t(at);
        at = size_t(static_cast<const uint8_t*>(end) - data) + 1;
    }
    return true;
}

// The four people whose description reads "a ..." in a sentence.
bool namedWithArticle(const char* name)
{
    for (const char* n : {"Rori", "Vedido", "Rudev", "Rovuridar Raz"})
        if (!std::strcmp(name, n))
            return true;
    return false;
}

// Room the buffer keeps free behind a description written anew.
constexpr size_t kDescriptionLimit = 284;

// The description becomes part of "You meet ...": its first letter lower
// case, no line breaks, a period at its end, and for four people an
// article; the new text is written behind the used part of the buffer,
// which grows: the used length.
size_t fixDescription(VNTalk* talk, size_t used)
{
    char* text = reinterpret_cast<char*>(talk->buffer);
    char* desc = text + talk->offsets[TLK_DESCRIPTION];
    size_t n = std::strlen(desc);
    if (n)
        desc[0] = char(std::tolower(uint8_t(desc[0])));
    std::replace(desc, desc + n, '\n', ' ');
    const bool punctuated = n && std::ispunct(uint8_t(desc[n - 1]));
    const bool article = namedWithArticle(talk->text(TLK_NAME));
    if ((!article && punctuated) || n + 1 + used > kDescriptionLimit)
        return used;
    // n + 1 + used <= 284 leaves room for "a ", the text, "." and its NUL.
    std::string fixed = std::string(article ? "a " : "") + std::string(desc, n) +
                        (punctuated ? "" : ".");
    std::memcpy(text + used, fixed.c_str(), fixed.size() + 1);
    talk->offsets[TLK_DESCRIPTION] = uint16_t(used);
    return used + fixed.size();
}

// "A   " stands for no keyword; a keyword loses its trailing spaces, and
// one left empty is none as well (it would answer every line).
void fixKeyword(VNTalk* talk, int which)
{
    char* kw = reinterpret_cast<char*>(talk->buffer) + talk->offsets[which];
    if (!std::strcmp(kw, "A   ")) {
        talk->offsets[which] = 0;
        return;
    }
    size_t n = std::strlen(kw);
    while (n > 0 && kw[n - 1] == ' ')
        kw[--n] = '\0';
    if (!n)
        talk->offsets[which] = 0;
}

bool beginsWith(const char* line, const char* word, size_t n)
{
    return !strncasecmp(line, word, n);
}

} // namespace

int VNTalk_load(VNFILE* file, VNTalk* talk, uint8_t* buffer)
{
    if (file->read(buffer, 1, TLK_RECORD_SIZE) != TLK_RECORD_SIZE)
        return 0;
    talk->buffer = buffer;
    talk->questionTrigger = buffer[0];
    talk->humility = buffer[1];
    talk->turnAway = buffer[2];
    if (!textOffsets(talk->offsets, buffer, TLK_RECORD_SIZE, 3, TLK_TEXTS))
        return 0;
    size_t used = talk->offsets[TLK_KEYWORD2] +
                  std::strlen(talk->text(TLK_KEYWORD2)) + 1;
    used = fixDescription(talk, used);
    fixKeyword(talk, TLK_KEYWORD1);
    fixKeyword(talk, TLK_KEYWORD2);
    return int(used);
}

int discourse_readTlk(VNFILE* file, TlkSet* set)
{
    int n = 0;
    while (n < TLK_RECORDS && VNTalk_load(file, &set->talk[n], set->buffers[n]))
        ++n;
    return n;
}

const char* VNTalk_answer(const VNTalk* talk, const char* line, bool* asks)
{
    struct Try { int keyword, answer, trigger; };
    static const Try tries[] = {{TLK_KEYWORD1, TLK_KEYWORD1_ANSWER, 5},
                                {TLK_KEYWORD2, TLK_KEYWORD2_ANSWER, 6}};
    *asks = false;
    for (const Try& t : tries) {
        if (!talk->offsets[t.keyword])
            continue;
        const char* kw = talk->text(t.keyword);
        if (beginsWith(line, kw, std::strlen(kw))) {
            *asks = talk->questionTrigger == t.trigger;
            return talk->text(t.answer);
        }
    }
    if (beginsWith(line, "job", 3)) {
        *asks = talk->questionTrigger == 3;
        return talk->text(TLK_JOB);
    }
    if (beginsWith(line, "heal", 4)) {
        *asks = talk->questionTrigger == 4;
        return talk->text(TLK_HEALTH);
    }
    return nullptr;
}

//----------------------------------------------------------------------------
// The castle's tables

namespace {

// Reads size bytes at offset; zeros where the file ends, and a NUL behind
// them.
void readBlock(VNFILE* file, int32_t offset, char* bytes, int size)
{
    std::memset(bytes, 0, size_t(size) + 1);
    if (file->seek(offset, 0) == 0)
        file->read(bytes, 1, size_t(size));
}

// The offsets of count texts one after another from the block's start; a
// text that runs to the end of the block ends at the NUL behind it, and the
// texts after it are empty.
void tableOffsets(const char* bytes, int size, uint16_t* offsets, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        offsets[i] = uint16_t(at);
        at = std::min(at + std::strlen(bytes + at) + 1, size_t(size));
    }
}

} // namespace

VNTalkLordHalveric* VNLordHalveric_load(VNFILE* file)
{
    VNTalkLordHalveric* king = new VNTalkLordHalveric();
    king->data = king->bytes;
    readBlock(file, KING_OFFSET, king->bytes, KING_SIZE);
    // Seven bytes of one variant of the table hold a divider where the
    // answers expect line breaks.
    if (uint8_t(king->bytes[2724]) == 0xAB)
        std::memset(king->bytes + 2724, '\n', 7);
    tableOffsets(king->bytes, KING_SIZE, king->offsets, KING_TEXTS);
    return king;
}

VNTalkRidoduzo* VNRidoduzo_load(VNFILE* file)
{
    VNTalkRidoduzo* seer = new VNTalkRidoduzo();
    seer->data = seer->bytes;
    readBlock(file, SEER_OFFSET, seer->bytes, SEER_SIZE);
    tableOffsets(seer->bytes, SEER_SIZE, seer->offsets, SEER_TEXTS);
    return seer;
}

//----------------------------------------------------------------------------
// Names

const char* discourse_name(Discourse* d, int n)
{
    if (n < 0 || n >= d->count)
        return kUnnamed;
    if (d->kind == DISCOURSE_TLK)
        return static_cast<const TlkSet*>(d->data)->talk[n].text(TLK_NAME);
    if (d->kind != DISCOURSE_SCRIPT)
        return kUnnamed;
    UIndex block = qel.config ? qel.config->npcTalk(d->chunkId) : 0;
    if (!block)
        return kUnnamed;
    // The names live as long as the set, each in its own slot, so that a
    // name handed out stays valid while the others are read.
    std::string& name = d->names[size_t(n)];
    std::string now = talkNameZephel(block, n);
    if (name != now)
        name = now;
    return name.c_str();
}

int discourse_findName(const Discourse* d, const char* name)
{
    if (d->kind == DISCOURSE_TLK) {
        const TlkSet* set = static_cast<const TlkSet*>(d->data);
        for (int i = 0; i < d->count; ++i)
            if (!std::strcmp(set->talk[i].text(TLK_NAME), name))
                return i;
    } else if (d->kind == DISCOURSE_CASTLE) {
        const CastleTalk* castle = static_cast<const CastleTalk*>(d->data);
        if (castle->king && !std::strcmp(castle->king->text(2), name))
            return 0;
        if (castle->seer && !std::strcmp(castle->seer->text(2), name))
            return 1;
    }
    return -1;
}

//----------------------------------------------------------------------------
// Running

// Defined with the conversation loop (discourse_talk.cpp).
void talkRunVNTlk(Discourse* d, int n, Person* person);

namespace {

// The vendors' conversations are the module script's: talk-to with the
// goods and the town's name as a word, spaces made dashes.
void runVendor(int n, Person* person)
{
    std::string town = c && c->location && c->location->map ? c->location->map->getName() : "";
    std::replace(town.begin(), town.end(), ' ', '-');
    if (qel.config)
        qel.config->scriptEvalArg("talk-to %s '%s", vendorGoods[n], town.c_str());
    pauseFollow(person);
}

} // namespace

bool discourse_run(Discourse* d, int n, Person* person)
{
    if (n < 0 || n >= d->count)
        return false;
    // While the conversation runs, a controller of its own on top keeps the
    // keys away from the game controller.
    Controller hold;
    EventHandler* events = qel.eventHandler;
    events->pushController(&hold);
    bool ran = true;
    switch (d->kind) {
    case DISCOURSE_CASTLE:
        talkRunVNCastle(d, n, person);
        break;
    case DISCOURSE_TLK:
        talkRunVNTlk(d, n, person);
        break;
    case DISCOURSE_SCRIPT:
        if (UIndex block = qel.config ? qel.config->npcTalk(d->chunkId) : 0)
            talkRunZephel(block, n, person);
        else
            ran = false;
        break;
    case DISCOURSE_VENDORS:
        runVendor(n, person);
        break;
    default:
        ran = false;
        break;
    }
    events->popController();
    return ran;
}

//----------------------------------------------------------------------------
// Installing

void discourse_installWorldHooks()
{
    worldHooks.discourseLoad = [](City* city, uint32_t* count) -> const char* {
        *count = 0;
        Discourse* d = new Discourse();
        if (const char* why = discourse_load(d, qel.config->confString(city->tlk_fname))) {
            delete d;
            return why;
        }
        if (city->discourse)
            worldHooks.discourseFree(city);
        city->discourse = d;
        *count = d->count;
        return nullptr;
    };
    worldHooks.discourseFree = [](City* city) {
        if (!city->discourse)
            return;
        discourse_free(city->discourse);
        delete city->discourse;
        city->discourse = nullptr;
    };
    worldHooks.discourseName = [](const City* city, uint16_t n) -> const char* {
        return city->discourse ? discourse_name(city->discourse, n) : nullptr;
    };
}

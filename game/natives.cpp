// The game's script natives (game/natives.h), one function each, in the
// order of their spec lines.
//
// Index: helpers; waiting, sound and the screen; asking the player; the
// party; paying and the inventory; the table.

#include "game/natives.h"

#include "data/config.h"
#include "data/config_builders.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/screen.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "game/context.h"
#include "game/game.h"
#include "game/location.h"
#include "game/map.h"
#include "game/party.h"
#include "game/stats.h"
#include "game/talk.h"
#include "game/worldhooks.h"
#include "script/core/ur_string.h"
#include "script/lang/zephel.h"
#include "shell/event.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

//----------------------------------------------------------------------------
// Helpers

namespace {

// Short-circuits from c onwards, so it may be called before any context exists. Natives that pass
// it use c->party, c->saveGame and c->location without further tests. c->stats is not covered, so
// users of the stats panel test it themselves.
bool gameRuns()
{
    return c && c->party && c->saveGame && c->location && qel.eventHandler;
}

// Hands back the result of ur_error, so a native can leave with "return noGame(ut)" and the script
// sees the error.
int noGame(UThread* ut)
{
    return ur_error(ut, UR_ERR_SCRIPT, "No game is running");
}

void setNone(UCell* res)
{
    ur_setId(res, UT_NONE);
}

void setLogic(UCell* res, bool value)
{
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = value;
}

void setWord(UThread* ut, UCell* res, const char* name)
{
    ur_setId(res, UT_WORD);
    // The word is interned and left unbound: a script can compare it with 'ship or 'horse, but it
    // has no context to fetch a value from.
    ur_setUnboundWord(res, ur_intern(ut, name, int(std::strlen(name))));
}

// The script's int as a C int, saturated.
int toInt(int64_t n)
{
    // A plain cast would wrap: 3000000000 would turn negative, while here it becomes 2147483647.
    return int(std::clamp<int64_t>(n, INT_MIN, INT_MAX));
}

// Party member n as the scripts count them (from 1); null for none.
PartyMember* member(int64_t n)
{
    // The range is tested on the 64-bit number before the cast, so 4294967297 gives null and does
    // not wrap round to member 1. Script member 1 is index 0.
    return n >= 1 && n <= c->party->size() ? c->party->member(int(n - 1)) : nullptr;
}

// The first letter of a word's name.
int firstLetter(UThread* ut, const UCell* word)
{
    // The attribute, need and remedy natives go by this letter alone, so words that share it mean
    // the same to them. The uint8_t cast keeps bytes above 127 from reaching tolower as negative
    // numbers, which it does not allow.
    return std::tolower(uint8_t(ur_atomCStr(ut, ur_atom(word))[0]));
}

// These numbers are the high byte of the configuration's item ids. Renumbering them here alone
// would send the scripts' words to other counts.
enum ItemGroup { GROUP_PROVISIONS = 0, GROUP_ARMOUR = 1, GROUP_WEAPONS = 2, GROUP_REAGENTS = 3,
                 GROUP_PARTY = 4 };
enum Provision { FOOD = 0, GOLD = 1, TORCHES = 2, GEMS = 3, KEYS = 4, SEXTANTS = 5 };

struct Item {
    int group;
    int index;
};

// A word of the item-id context; a word that is none of them counts as
// food, which is item 0.
Item itemOf(const UCell* word)
{
    int value = qel.config->scriptItemId(ur_atom(word));
    // For example 0x0203 splits into group 2 and index 3, which countOf turns into weapons[3].
    return Item{value >> 8, value & 0xFF};
}

// The save record's count of an armour, weapon or reagent, or of a
// provision counted in units (torches, gems, keys, sextants); null for
// none.
uint16_t* countOf(const Item& item)
{
    SaveGame* s = c->saveGame;
    // As an unsigned number a negative index becomes huge, so the one upper bound in each array
    // case below covers both ends.
    const unsigned i = unsigned(item.index);
    switch (item.group) {
    case GROUP_PROVISIONS:
        switch (item.index) {
        case TORCHES: return &s->torches;
        case GEMS: return &s->gems;
        case KEYS: return &s->keys;
        case SEXTANTS: return &s->sextants;
        }
        // Food and gold end here as well. They are changed through the party's adjustFood and
        // adjustGold, which keep their own limits, so callers handle both before asking for a
        // pointer.
        return nullptr;
    case GROUP_ARMOUR: return i < 8 ? &s->armor[i] : nullptr;
    case GROUP_WEAPONS: return i < 16 ? &s->weapons[i] : nullptr;
    case GROUP_REAGENTS: return i < 8 ? &s->reagents[i] : nullptr;
    }
    return nullptr;
}

} // namespace

//----------------------------------------------------------------------------
// Waiting, sound and the screen

namespace {

CFUNC(cf_gameWait)
{
    screenShowCursor(false);
    // The 64-bit argument is brought into the unsigned range first: a negative wait becomes 0 and
    // does not turn into a very long one. The cursor is shown afterwards whether or not it was
    // visible before.
    EventHandler::wait_msecs(unsigned(std::max<int64_t>(0, std::min<int64_t>(ur_int(a1), UINT_MAX))));
    screenShowCursor(true);
    ur_setId(res, UT_UNSET);
    return 1;
}

CFUNC(cf_music)
{
    // The type of the argument picks the action: an int plays that track, a word asks for the
    // locale's music, and none stops it. Other types, or a hook that is not set, do nothing.
    if (ur_is(a1, UT_INT)) {
        if (worldHooks.musicPlay)
            worldHooks.musicPlay(toInt(ur_int(a1)));
    } else if (ur_is(a1, UT_WORD)) {
        if (worldHooks.musicPlayLocale)
            worldHooks.musicPlayLocale();
    } else if (ur_is(a1, UT_NONE)) {
        if (worldHooks.musicStop)
            worldHooks.musicStop();
    }
    ur_setId(res, UT_UNSET);
    return 1;
}

void speak(int stream, int line)
{
    // Streams count from 1 here while the scripts' coords count from 0, hence the + 1 in the
    // callers. A script stream of -1 becomes 0 and stays silent.
    if (worldHooks.speakLine && stream > 0)
        worldHooks.speakLine(stream, line, false);
}

CFUNC(cf_vo)
{
    if (ur_is(a1, UT_COORD) && a1->coord.len >= 2) {
        speak(a1->coord.n[0] + 1, a1->coord.n[1]);
    } else if (ur_is(a1, UT_INT)) {
        // A line counted from the base line of the running voice.
        const UDataBuffer* ctx = ur_threadContext(ut);
        int i = ur_ctxLookup(ctx, ur_intern(ut, "voice", 5));
        const UCell* voice = i >= 0 ? ctx->ptr.cell + i : nullptr;
        if (voice && ur_is(voice, UT_COORD) && voice->coord.len >= 2)
            speak(voice->coord.n[0] + 1, toInt(voice->coord.n[1] + ur_int(a1)));
    }
    ur_setId(res, UT_UNSET);
    return 1;
}

CFUNC(cf_relocate)
{
    if (!gameRuns())
        return noGame(ut);
    // This is a reference into the live location, so the assignments below move the position
    // itself and the screen has to be updated afterwards.
    Coords& at = c->location->coords;
    if (a1->coord.len >= 2) {
        at.x = a1->coord.n[0];
        at.y = a1->coord.n[1];
    }
    // The level changes only when the coord has a third number; a pair moves within the current
    // level.
    if (a1->coord.len > 2)
        at.z = a1->coord.n[2];
    worldhooks_need(worldHooks.updateScreen, "screen update")();
    ur_setId(res, UT_UNSET);
    return 1;
}

CFUNC(cf_damagePc)
{
    if (!gameRuns())
        return noGame(ut);
    int64_t hp = ur_int(a1 + 1);
    // Damage of 0 or less gives a null member and nothing happens. Passed on, a negative amount
    // would raise the hit points, since applyDamage subtracts it.
    if (PartyMember* m = hp > 0 ? member(ur_int(a1)) : nullptr)
        m->applyDamage(c->location->map, toInt(hp), false);
    ur_setId(res, UT_UNSET);
    return 1;
}

CFUNC(cf_karma)
{
    if (!gameRuns())
        return noGame(ut);
    // The number is one of adjustKarma's action codes, not an amount; a code it does not know
    // changes no virtue.
    c->party->adjustKarma(toInt(ur_int(a1)));
    ur_setId(res, UT_UNSET);
    return 1;
}

CFUNC(cf_innSleep)
{
    if (!gameRuns())
        return noGame(ut);
    gameNeed(gameParts.innBegin, "inn")();
    ur_setId(res, UT_UNSET);
    return 1;
}

CFUNC(cf_cursor)
{
    screenShowCursor(ur_logic(a1) != 0);
    ur_setId(res, UT_UNSET);
    return 1;
}

CFUNC(cf_viewStats)
{
    if (!gameRuns())
        return noGame(ut);
    int64_t view = ur_int(a1);
    // The view is tested before it is narrowed. Numbers outside 0 to 14 show the party overview
    // and raise no error.
    if (c->stats)
        c->stats->setView(view >= 0 && view < 15 ? int(view) : STATS_PARTY_OVERVIEW);
    ur_setId(res, UT_UNSET);
    return 1;
}

CFUNC(cf_screenMessage)
{
    if (worldHooks.message) {
        if (ur_is(a1, UT_STRING)) {
            talk_say(talk_cellText(ut, a1));
        } else if (ur_is(a1, UT_CHAR)) {
            // talk_say takes terminated text, so the single character gets a buffer of its own. A
            // character beyond one byte is cut to its low byte.
            const char text[2] = {char(uint8_t(ur_char(a1))), '\0'};
            talk_say(text);
        }
    }
    ur_setId(res, UT_UNSET);
    return 1;
}

} // namespace

//----------------------------------------------------------------------------
// Asking the player

namespace {

// The value a choice block gives: the value itself, a word's value.
int chosenValue(UThread* ut, const UCell* value, UCell* res)
{
    // A word stands for its variable, so the script receives the variable's value. When the lookup
    // fails, 0 is returned and the native fails with it. A block found here is handed over as it
    // is, not run.
    if (ur_is(value, UT_WORD)) {
        const UCell* v = ur_wordCell(ut, value);
        if (!v)
            return 0;
        *res = *v;
    } else {
        *res = *value;
    }
    return 1;
}

// The block's cells, fetched anew after the read (its loop may have run
// scripts that moved things).
int chooseFromBlock(UThread* ut, const UCell* blockCell, int key, UCell* res)
{
    UBlockIt cells;
    ur_blockIt(ut, &cells, blockCell);
    for (const UCell* it = cells.it; it < cells.end; ++it) {
        if (!ur_is(it, UT_CHAR) || ur_char(it) != key)
            continue;
        // A key in the last cell has no value after it, which is reported as an error in the
        // script's block.
        if (it + 1 == cells.end)
            return ur_error(ut, UR_ERR_SCRIPT, "input-choice expected block after '%c'", key);
        return chosenValue(ut, it + 1, res);
    }
    // An odd number of cells means the last one is a default without a key. In [#"a" 1 #"b" 2 0]
    // Escape gives 0; without the final 0 it gives none. The loop advanced its own pointer, so
    // cells.it still marks the start.
    if ((cells.end - cells.it) & 1)
        return chosenValue(ut, cells.end - 1, res);
    setNone(res);
    return 1;
}

CFUNC(cf_inputChoice)
{
    if (!gameRuns())
        return noGame(ut);
    std::string keys;
    const bool block = ur_is(a1, UT_BLOCK);
    if (block) {
        UBlockIt cells;
        ur_blockIt(ut, &cells, a1);
        // The keys travel as a C string of bytes: a character of 0 would end it early, and one
        // above 255 would not fit.
        for (const UCell* it = cells.it; it < cells.end; ++it)
            if (ur_is(it, UT_CHAR) && ur_char(it) > 0 && ur_char(it) < 256)
                keys += char(uint8_t(ur_char(it)));
    } else {
        // A two-byte string cannot be passed on as byte keys, so the answer is none at once,
        // without waiting for a key.
        if (ur_bufferSeries(ut, a1)->form == UR_ENC_UCS2) {
            setNone(res);
            return 1;
        }
        keys = talk_cellText(ut, a1);
    }
    // Space, Enter and Escape always answer: with none, or the default.
    const UCell spec = *a1;
    // The argument cell was copied before this read because scripts run during it may move the
    // stack that a1 points into; a1 is not used after it.
    int key = EventHandler::readChoice((keys + " \r\33").c_str());
    screenCrLf();
    if (block)
        return chooseFromBlock(ut, &spec, key, res);
    // The search is in the script's own keys, without the three added for the read. With "yn",
    // Escape therefore gives none, while a script that lists the space itself gets it back as an
    // answer.
    if (key > 0 && keys.find(char(key)) != std::string::npos) {
        ur_setId(res, UT_CHAR);
        ur_char(res) = key;
    } else {
        setNone(res);
    }
    return 1;
}

CFUNC(cf_inputNumber)
{
    if (!gameRuns())
        return noGame(ut);
    int64_t limit = ur_int(a1);
    // A limit of 0 or less asks with the default of 7.
    int n = EventHandler::readInt(limit > 0 ? toInt(limit) : 7);
    screenCrLf();
    // A read of 0 is handed over as none, so scripts test for none and do not receive the number
    // 0.
    if (n)
        ur_setCellI64(res, n);
    else
        setNone(res);
    return 1;
}

// The event handler's text read holds at most 39 characters.
constexpr int64_t kLongestText = 39;

CFUNC(cf_inputText)
{
    if (!gameRuns())
        return noGame(ut);
    int64_t limit = ur_int(a1);
    // A limit below 1 becomes 14, and one of 100 is lowered to 39 so that it stays within the
    // event handler's buffer.
    std::string text = EventHandler::readString(limit < 1 ? 14 : int(std::min(limit, kLongestText)));
    screenCrLf();
    if (text.empty()) {
        setNone(res);
        return 1;
    }
    // The answer reaches the script in lower case, so the script has to compare it with lower-case
    // text.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char ch) { return char(std::tolower(uint8_t(ch))); });
    UIndex str = ur_makeStringText(ut, text.c_str());
    if (str < 0)
        return 0;
    ur_initSeries(res, UT_STRING, str);
    return 1;
}

CFUNC(cf_inputPlayer)
{
    if (!gameRuns())
        return noGame(ut);
    int player = EventHandler::choosePlayer();
    screenCrLf();
    // The handler counts from 0 and the scripts from 1; a negative choice means nobody and becomes
    // none.
    if (player >= 0)
        ur_setCellI64(res, player + 1);
    else
        setNone(res);
    return 1;
}

} // namespace

//----------------------------------------------------------------------------
// The party

namespace {

CFUNC(cf_party)
{
    if (!gameRuns())
        return noGame(ut);
    const SaveGame* s = c->saveGame;
    Item item = itemOf(a1);
    int64_t n = 0;
    if (item.group == GROUP_PROVISIONS && item.index == FOOD) {
        // Food is given in the record's hundredths, unlike add-items, which takes whole units:
        // 20099 here is 200 units and a remainder.
        n = s->food;
    } else if (item.group == GROUP_PROVISIONS && item.index == GOLD) {
        n = s->gold;
    } else if (item.group == GROUP_PARTY) {
        if (item.index == 0) {
            n = c->party->size();
        } else if (item.index == 1) {
            // The answer here is a word or none, so each case returns at once; the common ending
            // would overwrite it with a number.
            switch (c->transportContext) {
            case TRANSPORT_HORSE: setWord(ut, res, "horse"); return 1;
            case TRANSPORT_SHIP: setWord(ut, res, "ship"); return 1;
            case TRANSPORT_BALLOON: setWord(ut, res, "balloon"); return 1;
            default: setNone(res); return 1;
            }
        } else {
            return ur_error(ut, UR_ERR_SCRIPT, "Invalid party attribute '%s",
                            ur_atomCStr(ut, ur_atom(a1)));
        }
    } else if (const uint16_t* count = countOf(item)) {
        n = *count;
    }
    // An item that has no count in the record leaves n at 0, so the script gets 0 and no error.
    ur_setCellI64(res, n);
    return 1;
}

CFUNC(cf_pcAttr)
{
    if (!gameRuns())
        return noGame(ut);
    PartyMember* m = member(ur_int(a1));
    // A missing member answers none before the attribute is looked at, so a misspelt attribute
    // raises its error only for members that exist.
    if (!m) {
        setNone(res);
        return 1;
    }
    const SaveGamePlayerRecord* r = m->record;
    switch (firstLetter(ut, a1 + 1)) {
    case 'd': ur_setCellI64(res, r->dex); return 1;
    case 'i': ur_setCellI64(res, r->intel); return 1;
    case 'm': ur_setCellI64(res, r->mp); return 1;
    case 's': ur_setCellI64(res, r->str); return 1;
    case 'x': ur_setCellI64(res, r->xp); return 1;
    case 'h': ur_setCellI64(res, m->getHp()); return 1;
    case 'n': {
        UIndex name = ur_makeStringText(ut, m->getName());
        if (name < 0)
            return 0;
        ur_initSeries(res, UT_STRING, name);
        return 1;
    }
    }
    return ur_error(ut, UR_ERR_SCRIPT, "Invalid PC attribute '%s",
                    ur_atomCStr(ut, ur_atom(a1 + 1)));
}

CFUNC(cf_pcNeedsQ)
{
    if (!gameRuns())
        return noGame(ut);
    PartyMember* m = member(ur_int(a1));
    if (!m) {
        setNone(res);
        return 1;
    }
    switch (firstLetter(ut, a1 + 1)) {
    case 'c': setLogic(res, m->getStatus() == STAT_POISONED); return 1;
    // A full and an ordinary heal are needed under the same condition, hit points below the
    // maximum.
    case 'f':
    case 'h': setLogic(res, m->getHp() < m->record->hpMax); return 1;
    case 'r': setLogic(res, m->isDead()); return 1;
    }
    return ur_error(ut, UR_ERR_SCRIPT, "Invalid PC need '%s", ur_atomCStr(ut, ur_atom(a1 + 1)));
}

CFUNC(cf_pcHeal)
{
    if (!gameRuns())
        return noGame(ut);
    // Set first, so that leaving early for a missing member still gives the script a proper
    // result.
    ur_setId(res, UT_UNSET);
    PartyMember* m = member(ur_int(a1));
    if (!m)
        return 1;
    // The call's first option plays the healing effect, before the remedy takes hold and with the
    // cursor hidden meanwhile.
    if (CFUNC_OPTIONS & 1) {
        screenShowCursor(false);
        worldhooks_need(worldHooks.spellEffect, "spell effect")('r', -1, 25);
        screenShowCursor(true);
    }
    int heal;
    switch (firstLetter(ut, a1 + 1)) {
    case 'c': heal = HT_CURE; break;
    case 'f': heal = HT_FULLHEAL; break;
    case 'h': heal = HT_HEAL; break;
    case 'r': heal = HT_RESURRECT; break;
    default:
        return ur_error(ut, UR_ERR_SCRIPT, "Invalid PC remedy '%s",
                        ur_atomCStr(ut, ur_atom(a1 + 1)));
    }
    // The result is dropped: a remedy the member had no use for looks the same to the script as
    // one that worked. Scripts can ask pc-needs? beforehand.
    m->heal(heal);
    return 1;
}

} // namespace

//----------------------------------------------------------------------------
// Paying and the inventory

namespace {

CFUNC(cf_pay)
{
    if (!gameRuns())
        return noGame(ut);
    int64_t total;
    // A price past all counting is never affordable.
    if (__builtin_mul_overflow(ur_int(a1), ur_int(a1 + 1), &total))
        total = INT64_MAX;
    // With 200 gold, 6 items at 25 cost 150: the gold falls to 50 and the first block runs. With
    // 100 gold nothing is taken and the second block runs.
    const bool afford = c->saveGame->gold >= total;
    // The block is run from a copy: the arguments are stack cells.
    const UCell block = afford ? a1[2] : a1[3];
    if (afford)
        c->party->adjustGold(toInt(-total));
    // The gold is already gone when the block starts, so the block sees the reduced purse. The
    // block's result becomes the native's.
    return zephel_doBlock(ut, &block, res);
}

CFUNC(cf_addItem)
{
    if (!gameRuns())
        return noGame(ut);
    // The horse is the one word that has an effect here, and it becomes the party's transport.
    // Without a tileset, or without a tile of that name, nothing changes.
    if (!std::strcmp(ur_atomCStr(ut, ur_atom(a1)), "horse"))
        if (const Tile* horse = qel.config->tileset()
                                    ? qel.config->tileset()->getByName(qel.config->intern("horse"))
                                    : nullptr)
            c->party->setTransport(MapTile(horse->id, 0));
    ur_setId(res, UT_UNSET);
    return 1;
}

// A count changed by delta, within 0 and 99.
uint16_t addCount(uint16_t count, int64_t delta)
{
    // The sum is made in 64 bits before it is limited: 95 and 10 give 99, 3 and -5 give 0, where a
    // 16-bit sum could wrap.
    return uint16_t(std::clamp<int64_t>(count + delta, 0, 99));
}

CFUNC(cf_addItems)
{
    if (!gameRuns())
        return noGame(ut);
    ur_setId(res, UT_UNSET);
    Item item = itemOf(a1);
    const int64_t n = ur_int(a1 + 1);
    if (item.group == GROUP_PROVISIONS && item.index == FOOD) {
        // The record keeps hundredths, so 25 units add 2500. adjustFood and adjustGold send their
        // own events, which is why both branches return before the common one at the end.
        c->party->adjustFood(toInt(n * 100));
        return 1;
    }
    if (item.group == GROUP_PROVISIONS && item.index == GOLD) {
        c->party->adjustGold(toInt(n));
        return 1;
    }
    if (uint16_t* count = countOf(item)) {
        *count = addCount(*count, n);
        // The reagents menu depends on these counts, so it is rebuilt when one of them changes.
        if (item.group == GROUP_REAGENTS && c->stats)
            c->stats->resetReagentsMenu();
    } else if (item.group != GROUP_PARTY) {
        return 1;
    }
    // Words of the party group come this far too: they change no count but still send the event.
    // The null member means the party as a whole.
    c->party->notifyOfChange(nullptr, PartyEvent::INVENTORY_ADDED);
    return 1;
}

CFUNC(cf_removeItems)
{
    if (!gameRuns())
        return noGame(ut);
    ur_setId(res, UT_UNSET);
    Item item = itemOf(a1);
    const int64_t n = ur_int(a1 + 1);
    // Gold is lowered through the party, which stops at 0 and sends an event. Armour, weapons and
    // reagents are lowered straight in the record, without an event. Other provisions are left as
    // they are.
    if (item.group == GROUP_PROVISIONS && item.index == GOLD) {
        c->party->adjustGold(toInt(-n));
    } else if (item.group >= GROUP_ARMOUR && item.group <= GROUP_REAGENTS) {
        if (uint16_t* count = countOf(item))
            *count = uint16_t(std::clamp<int64_t>(*count - n, 0, UINT16_MAX));
    }
    return 1;
}

} // namespace

//----------------------------------------------------------------------------
// The table

void natives_install()
{
    // The order of the rows is free, since the slots are found by name; the name has to match its
    // spec line exactly.
    static const struct {
        const char* name;
        UNativeFunc func;
    } table[] = {
        {"game-wait", cf_gameWait},       {"music", cf_music},
        {"vo", cf_vo},                    {"relocate", cf_relocate},
        {"damage-pc", cf_damagePc},       {"karma", cf_karma},
        {"inn-sleep", cf_innSleep},       {"cursor", cf_cursor},
        {"view-stats", cf_viewStats},     {">>", cf_screenMessage},
        {"input-choice", cf_inputChoice}, {"input-number", cf_inputNumber},
        {"input-text", cf_inputText},     {"input-player", cf_inputPlayer},
        {"party", cf_party},              {"pc-attr", cf_pcAttr},
        {"pc-needs?", cf_pcNeedsQ},       {"pc-heal", cf_pcHeal},
        {"pay", cf_pay},                  {"add-item", cf_addItem},
        {"add-items", cf_addItems},       {"remove-items", cf_removeItems},
    };
    // Each native goes to the slot of its spec line, found by its name.
    const char* line = configNativeSpecs;
    for (int i = 0; i < CONFIG_NATIVE_COUNT && *line; ++i) {
        // The name ends at the first space or line end. Comparing the lengths as well keeps
        // "add-item" from matching the line of "add-items".
        size_t n = std::strcspn(line, " \n");
        for (const auto& entry : table)
            if (std::strlen(entry.name) == n && !std::strncmp(entry.name, line, n))
                configBuilders.natives[i] = entry.func;
        line += std::strcspn(line, "\n");
        // Steps over the line end but not over the terminator, so after the last line the pointer
        // rests on the zero and the loop stops.
        line += *line == '\n';
    }
}

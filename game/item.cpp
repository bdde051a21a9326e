// The item table and what finding and using its items does, with the altar
// ritual of the stones.
//
// Index: the table; conditions and finding; inventory tests; putting into
// the inventory; using; the stones and the ritual; the abyss.

#include "game/item.h"

#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/tile.h"
#include "game/action.h"
#include "game/codex.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/dungeon.h"
#include "game/location.h"
#include "game/map.h"
#include "game/names.h"
#include "game/party.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"
#include "platform/error.h"
#include "shell/event.h"

#include <strings.h>

#include <cstring>

//----------------------------------------------------------------------------
// The table

namespace {

// Finding matches a row by locationLabel and using matches it by shortname, both from the top, and
// the first fitting row decides. What data means depends on the functions beside it: "red" hands
// useStone the bit 1 << VIRT_VALOR, which places that stone, while "stone" hands it -1, which
// begins the ritual. A row with a null label can't be found, and one with a null shortname can't
// be used by name.
const ItemLocation items[] = {
    {"Mandrake Root", nullptr, "mandrake1", isReagentInInventory, putReagentInInventory,
     nullptr, 7, SC_NEWMOONS | SC_REAGENTDELAY},
    {"Mandrake Root", nullptr, "mandrake2", isReagentInInventory, putReagentInInventory,
     nullptr, 7, SC_NEWMOONS | SC_REAGENTDELAY},
    {"Nightshade", nullptr, "nightshade1", isReagentInInventory, putReagentInInventory,
     nullptr, 6, SC_NEWMOONS | SC_REAGENTDELAY},
    {"Nightshade", nullptr, "nightshade2", isReagentInInventory, putReagentInInventory,
     nullptr, 6, SC_NEWMOONS | SC_REAGENTDELAY},
    {"the Bell of Courage", "bell", "bell", isItemInInventory, putItemInInventory, useBBC,
     ITEM_BELL, 0},
    {"the Book of Truth", "book", "book", isItemInInventory, putItemInInventory, useBBC,
     ITEM_BOOK, 0},
    {"the Candle of Love", "candle", "candle", isItemInInventory, putItemInInventory, useBBC,
     ITEM_CANDLE, 0},
    {"A Silver Horn", "horn", "horn", isItemInInventory, putItemInInventory, useHorn,
     ITEM_HORN, 0},
    {"the Wheel from the H.M.S. Cape", "wheel", "wheel", isItemInInventory,
     putItemInInventory, useWheel, ITEM_WHEEL, 0},
    {"the Skull of Dezure the Wizard", "skull", "skull", isSkullInInventory,
     putItemInInventory, useSkull, ITEM_SKULL, SC_NEWMOONS},
    {"the Red Stone", "red", "redstone", isStoneInInventory, putStoneInInventory, useStone,
     1 << VIRT_VALOR, 0},
    {"the Orange Stone", "orange", "orangestone", isStoneInInventory, putStoneInInventory,
     useStone, 1 << VIRT_SACRIFICE, 0},
    {"the Yellow Stone", "yellow", "yellowstone", isStoneInInventory, putStoneInInventory,
     useStone, 1 << VIRT_COMPASSION, 0},
    {"the Green Stone", "green", "greenstone", isStoneInInventory, putStoneInInventory,
     useStone, 1 << VIRT_JUSTICE, 0},
    {"the Blue Stone", "blue", "bluestone", isStoneInInventory, putStoneInInventory, useStone,
     1 << VIRT_HONESTY, 0},
    {"the Purple Stone", "purple", "purplestone", isStoneInInventory, putStoneInInventory,
     useStone, 1 << VIRT_HONOR, 0},
    {"the Black Stone", "black", "blackstone", isStoneInInventory, putStoneInInventory,
     useStone, 1 << VIRT_HUMILITY, SC_NEWMOONS},
    {"the White Stone", "white", "whitestone", isStoneInInventory, putStoneInInventory,
     useStone, 1 << VIRT_SPIRITUALITY, 0},
    {nullptr, "stone", nullptr, isStoneInInventory, nullptr, useStone, -1, 0},
    {nullptr, "stones", nullptr, isStoneInInventory, nullptr, useStone, -1, 0},
    {nullptr, "key", nullptr, isItemInInventory, nullptr, useKey,
     ITEM_KEY_C | ITEM_KEY_L | ITEM_KEY_T, 0},
    {nullptr, "keys", nullptr, isItemInInventory, nullptr, useKey,
     ITEM_KEY_C | ITEM_KEY_L | ITEM_KEY_T, 0},
    // Finding the telescope is looking through it.
    {nullptr, nullptr, "telescope", nullptr, useTelescope, nullptr, 0, 0},
    {"Mystic Armor", nullptr, "mysticarmor", isMysticInInventory, putMysticInInventory,
     nullptr, 7, SC_FULLAVATAR},
    {"Mystic Swords", nullptr, "mysticswords", isMysticInInventory, putMysticInInventory,
     nullptr, 15, SC_FULLAVATAR},
    {"the sulfury remains of an ancient Verareze Laser Gun. It turns to ash in your fingers",
     nullptr, "lasergun", isWeaponInInventory, putWeaponInInventory, nullptr, 16, 0},
    {"the rune of Honesty", nullptr, "honestyrune", isRuneInInventory, putRuneInInventory,
     nullptr, 1 << VIRT_HONESTY, 0},
    {"the rune of Compassion", nullptr, "compassionrune", isRuneInInventory,
     putRuneInInventory, nullptr, 1 << VIRT_COMPASSION, 0},
    {"the rune of Valor", nullptr, "valorrune", isRuneInInventory, putRuneInInventory, nullptr,
     1 << VIRT_VALOR, 0},
    {"the rune of Justice", nullptr, "justicerune", isRuneInInventory, putRuneInInventory,
     nullptr, 1 << VIRT_JUSTICE, 0},
    {"the rune of Sacrifice", nullptr, "sacrificerune", isRuneInInventory, putRuneInInventory,
     nullptr, 1 << VIRT_SACRIFICE, 0},
    {"the rune of Honor", nullptr, "honorrune", isRuneInInventory, putRuneInInventory, nullptr,
     1 << VIRT_HONOR, 0},
    {"the rune of Spirituality", nullptr, "spiritualityrune", isRuneInInventory,
     putRuneInInventory, nullptr, 1 << VIRT_SPIRITUALITY, 0},
    {"the rune of Humility", nullptr, "humilityrune", isRuneInInventory, putRuneInInventory,
     nullptr, 1 << VIRT_HUMILITY, 0},
};

// Stays null until itemSetDestroyAllCreaturesCallback is called, so useSkull tests it before the
// call.
void (*destroyAllCreaturesCallback)() = nullptr;

// The ritual.  The stone bits of the three altar rooms' combinations.
const uint8_t kTruthStones = 0x69;
// Bit v stands for the stone of virtue v. Each of the three combinations has exactly four bits
// set, one for each hole of an altar room: 0x5A is bits 1, 3, 4 and 6.
const uint8_t kLoveStones = 0x5A;
const uint8_t kCourageStones = 0x74;
// Holds only stones that belong to the room's combination. A wrong stone is not recorded, though
// it still uses up a hole.
uint8_t stoneMask = 0;
// beginRitual sets this to 4 or 1 before it asks for a colour, and each placed stone counts it
// down. useStone turns away a coloured stone while it is 0.
int needStoneNames = 0;
// Points at one of the three constants above, and its address, not just its value, tells
// placeInAltarRoom which key part to give. It keeps pointing there after a ritual ends, until
// itemResetRitual.
const uint8_t* combination = nullptr;

// Reads through the context on each call, so nothing here keeps a pointer to an old record. The
// context and its record must exist before an item function that needs them runs.
SaveGame* save()
{
    return c->saveGame;
}

Party* party()
{
    return c->party;
}

void say(const char* text)
{
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    worldhooks_message("%s", text);
}

void noEffect()
{
    say("\nHmm...No effect!\n");
}

// The lowest 4 bits of the move count dropped: the block of 16 moves.
uint16_t moveBlock()
{
    // Bits 4 to 7 are kept, so the value comes round again every 256 moves: move 37 (0x25) and
    // move 293 (0x125) both give 0x20.
    return uint16_t(save()->moves & 0xF0);
}

void found()
{
    // Any find that goes through here stamps the block, not just a reagent, so a rune found now
    // also holds back mandrake and nightshade until the block changes.
    save()->lastFind = moveBlock();
    party()->adjustKarma(KA_FOUND_ITEM);
}

void awardFirst(int xp)
{
    if (PartyMember* m = party()->member(0))
        m->awardXp(xp);
}

bool atAbyssEntrance(bool anyLevel)
{
    // The skull passes anyLevel as true and so works at this x and y on whatever level; the bell,
    // book and candle need z to be 0 as well.
    const Coords& at = c->location->coords;
    return at.x == 233 && at.y == 233 && (anyLevel || at.z == 0);
}

} // namespace

//----------------------------------------------------------------------------
// Conditions and finding

bool itemConditionsMet(uint8_t conditions)
{
    const SaveGame* s = save();
    if ((conditions & SC_NEWMOONS) && (s->moonPhase1 != 0 || s->moonPhase2 != 0))
        return false;
    // A karma of 0 is how the record marks an elevated virtue, so a single value other than 0
    // fails the test.
    if (conditions & SC_FULLAVATAR)
        for (uint16_t k : s->karma)
            if (k != 0)
                return false;
    // A find at move 37 stamps 0x20, so this fails for moves 38 to 47 and holds again at move 48,
    // whose block is 0x30.
    if ((conditions & SC_REAGENTDELAY) && moveBlock() == s->lastFind)
        return false;
    return true;
}

const ItemLocation* itemAtLocation(const Map* map, const Coords& coords)
{
    // Label 0 means that the cell has no label; a null map is treated the same way.
    uint16_t label = map ? map->labelAt(coords) : 0;
    if (!label)
        return nullptr;
    const char* name = qel.config->symbolName(label);
    // The conditions are tested within the match, so a row whose conditions fail is passed over
    // and the search reports an empty place, with no hint to the player.
    for (const ItemLocation& item : items)
        if (item.locationLabel && !strcasecmp(item.locationLabel, name) &&
            itemConditionsMet(item.conditions))
            return &item;
    return nullptr;
}

int itemSearch(const Coords& where, const char** name)
{
    *name = nullptr;
    const ItemLocation* item = itemAtLocation(c->location->map, where);
    if (!item)
        return 0;
    // A row without a test, as the telescope's, never counts as held, so each search of it goes on
    // to the put function.
    if (item->isItemInInventory && item->isItemInInventory(item->data))
        return 1;
    *name = item->name;
    // The name is stored before this call. For the telescope the call is useTelescope, the name
    // stays null, and the result is still 2.
    if (item->putItemInInventory)
        item->putItemInInventory(item->data);
    return 2;
}

void itemSetDestroyAllCreaturesCallback(void (*callback)())
{
    destroyAllCreaturesCallback = callback;
}

//----------------------------------------------------------------------------
// Inventory tests

bool isReagentInInventory(int)
{
    // Reagents grow again: they are found whenever the conditions allow.
    return false;
}

bool isItemInInventory(int item)
{
    // One shared bit is enough. The key rows pass all three parts as a mask, 0xE0, so an item word
    // of 0x0020 already counts as owning a key.
    return (save()->items & item) != 0;
}

bool isSkullInInventory(int)
{
    // A destroyed skull still counts here, so that a search can't give a second one. itemUse
    // therefore lets it through too, and useSkull has to refuse it itself.
    return (save()->items & (ITEM_SKULL | ITEM_SKULL_DESTROYED)) != 0;
}

bool isStoneInInventory(int virtueBit)
{
    // The value -1 comes from the "stone" and "stones" rows and asks for any stone at all.
    return virtueBit == -1 ? save()->stones != 0 : (save()->stones & virtueBit) != 0;
}

bool isRuneInInventory(int virtueBit)
{
    return (save()->runes & virtueBit) != 0;
}

bool isMysticInInventory(int index)
{
    // The index also selects the kind: 15 looks in the weapon counts and 7 in the armour counts,
    // as putMysticInInventory does. Keep the two functions in step.
    if (index == 15)
        return save()->weapons[15] > 0;
    if (index == 7)
        return save()->armor[7] > 0;
    return false;
}

bool isWeaponInInventory(int weapon)
{
    // The record counts 16 weapons; one past them is held only in a hand.
    if (weapon >= 0 && weapon < 16 && save()->weapons[weapon] > 0)
        return true;
    for (int i = 0; i < party()->size(); ++i)
        if (party()->member(i)->record->weapon == weapon)
            return true;
    return false;
}

//----------------------------------------------------------------------------
// Putting into the inventory

void putReagentInInventory(int reagent)
{
    found();
    // n is the new total, not the gain. With 95 held and 6 grown it is 101, is cut to 99, and the
    // party gains 4.
    int n = party()->getReagent(reagent) + 2 + qel_random(8);
    if (n >= 100) {
        n = 99;
        say("Dropped some!\n");
    }
    // adjustReagent takes a difference, so the present count is taken off the total again.
    party()->adjustReagent(reagent, n - party()->getReagent(reagent));
}

void putItemInInventory(int item)
{
    found();
    awardFirst(400);
    // The bit is or-ed in, so putting the same item twice leaves the word as it was. The notice
    // comes after the change, when the record already shows the item.
    save()->items = uint16_t(save()->items | item);
    party()->notifyOfChange();
}

void putStoneInInventory(int virtueBit)
{
    found();
    awardFirst(200);
    // virtueBit is a mask and not a virtue's number. The rows that carry -1 have no put function,
    // which keeps that value from setting the whole byte.
    save()->stones = uint8_t(save()->stones | virtueBit);
    party()->notifyOfChange();
}

void putRuneInInventory(int virtueBit)
{
    found();
    awardFirst(100);
    save()->runes = uint8_t(save()->runes | virtueBit);
    party()->notifyOfChange();
}

void putMysticInInventory(int index)
{
    found();
    awardFirst(400);
    // Eight are added at once. A count above zero makes isMysticInInventory true, so a further
    // search finds nothing new while any are left.
    if (index == 15)
        save()->weapons[15] = uint16_t(save()->weapons[15] + 8);
    else if (index == 7)
        save()->armor[7] = uint16_t(save()->armor[7] + 8);
    party()->notifyOfChange();
}

// Unlike the other put functions, this one leaves the find stamp, karma and experience alone.
void putWeaponInInventory(int weapon)
{
    // A weapon past the record's 16 counts has no count to grow: the
    // record's next field would take it.
    if (weapon >= 0 && weapon < 16) {
        save()->weapons[weapon] = uint16_t(save()->weapons[weapon] + 1);
        party()->notifyOfChange();
    }
}

//----------------------------------------------------------------------------
// Using

void itemUse(const char* word)
{
    for (const ItemLocation& item : items) {
        if (!item.shortname || strcasecmp(item.shortname, word))
            continue;
        // Ownership is tested before the use function runs, so most use functions don't test it
        // again. Stones named during a ritual pass through here as well.
        if (item.isItemInInventory && !item.isItemInInventory(item.data)) {
            say("\nNone owned!\n");
            return;
        }
        if (item.useItem) {
            item.useItem(item.data);
            return;
        }
        // A row that has the name but no use function ends the search and falls to the message
        // below.
        break;
    }
    say("\nNot a Usable item!\n");
}

void useBBC(int item)
{
    if (!atAbyssEntrance(false)) {
        noEffect();
        return;
    }
    // A reference, so the marks below go straight into the save record and outlast this visit.
    uint16_t& bits = save()->items;
    // Each step asks for the mark of the one before, which forces the order bell, book, candle. An
    // item used too early has no effect and loses no progress, and one used again just sets its
    // mark once more. isAbyssOpened later asks for all three marks.
    if (item == ITEM_BELL) {
        say("\nThe Bell rings on and on!\n");
        bits |= ITEM_BELL_USED;
    } else if (item == ITEM_BOOK && (bits & ITEM_BELL_USED)) {
        say("\nThe words resonate with the ringing!\n");
        bits |= ITEM_BOOK_USED;
    } else if (item == ITEM_CANDLE && (bits & ITEM_BOOK_USED)) {
        say("\nAs you light the Candle the Earth Trembles!\n");
        bits |= ITEM_CANDLE_USED;
    } else {
        noEffect();
    }
}

void useHorn(int)
{
    say("\nThe Horn sounds an eerie tone!\n");
    // The horn's bit is not cleared, so it can be sounded again.
    c->aura.set(Aura::HORN, 10);
}

void useWheel(int)
{
    // The hull must be exactly 50: a ship at 49 gets no effect. Success leaves it at 99, so using
    // the wheel again at once does nothing.
    if (c->transportContext == TRANSPORT_SHIP && save()->shipHull == 50) {
        say("\nOnce mounted, the Wheel glows with a blue light!\n");
        party()->setShipHull(99);
    } else {
        noEffect();
    }
}

void useSkull(int)
{
    uint16_t& bits = save()->items;
    // Needed because isSkullInInventory also says yes to a destroyed skull.
    if (bits & ITEM_SKULL_DESTROYED) {
        say("\nNone owned!\n");
        return;
    }
    if (atAbyssEntrance(true)) {
        say("\n\nYou cast the Skull of Zeduzod into the Abyss!\n");
        // Clears the held bit and sets the destroyed bit in one step, leaving the other items
        // alone: 0x0011 becomes 0x0012.
        bits = uint16_t((bits & ~ITEM_SKULL) | ITEM_SKULL_DESTROYED);
        party()->adjustKarma(KA_DESTROYED_SKULL);
    } else {
        say("\n\nYou hold the evil Skull of Zeduzod the Wizard aloft...\n");
        // The skull is kept after this use, and the karma change below follows even when no
        // callback is set.
        if (destroyAllCreaturesCallback)
            destroyAllCreaturesCallback();
        party()->adjustKarma(KA_USED_SKULL);
    }
}

void useKey(int)
{
    say("\nNo place to Use them!\n");
}

void useTelescope(int)
{
    const char* prompt = "You see a knob\non the telescope\nmarked A-P\nYou Select: ";
    say(prompt);
    // A negative result means that no city was chosen. The quit test keeps the view from opening
    // while the game is closing.
    int city = EventHandler::readAlphaAction('p', prompt);
    if (city >= 0 && !action_quitting())
        gamePeerCity(city);
}

//----------------------------------------------------------------------------
// The stones and the ritual

namespace {

// The stone of a colour name (any case) that the party holds, by its
// virtue; -1 when it has none of that colour.
int ownedStone(const char* colour)
{
    // The name and the ownership are tested together, so a word that is no colour and the colour
    // of a stone not held give the same -1.
    for (int v = 0; v < VIRT_MAX; ++v)
        if (!strcasecmp(getStoneName(v), colour) && (save()->stones & (1 << v)))
            return v;
    return -1;
}

// Reads a colour and uses that stone.  The ritual's next colour is asked
// by the stone's use (useStone), so the colours of an altar room follow
// one another through here.
void readColour()
{
    const char* colour = gameGetInput(30);
    if (action_quitting())
        return;
    itemHandleStones(colour);
}

const CombatMap* altarRoom()
{
    Location* l = c->location;
    // The type test is what makes the cast below valid, so it must stay in front of it.
    if (!(l->context & CTX_ALTAR_ROOM) || l->map->type != MAPTYPE_COMBAT)
        return nullptr;
    return static_cast<const CombatMap*>(l->map);
}

// The stone ritual begun with "stone": at the altar of the abyss, or the
// stone spot of an altar room.
void beginRitual()
{
    Location* l = c->location;
    // The map type is tested before the cast to Dungeon for the same reason. The altar must be at
    // the party's own cell.
    if ((l->context & CTX_DUNGEON) && l->map->type == MAPTYPE_DUNGEON && l->map->id == 24 &&
        static_cast<const Dungeon*>(l->map)->currentToken() == DUNGEON_ALTAR) {
        // The dungeon level doubles as the virtue's number, so level 0 asks about virtue 0. A
        // virtue with no base principles gets the question of its own.
        int virtue = l->coords.z;
        int principles = getBaseVirtues(virtue);
        if (!principles)
            say("\n\nA voice rings out:  What virtue exists independently of Truth, Love, and "
                "Courage?\n\n");
        else
            worldhooks_message("\n\nAs thou doth approach, a voice rings out: What virtue dost "
                               "stem from %s?\n\n",
                               getBaseVirtueName(principles));
        const char* answer = gameGetInput(30);
        if (action_quitting())
            return;
        // At most six letters are compared, in any case, so a longer answer passes if its first
        // six are right. A virtue name shorter than six letters must match to its end.
        if (strncasecmp(answer, getVirtueName(virtue), 6)) {
            noEffect();
            return;
        }
        say("\n\nThe Voice says: Use thy Stone.\n\nColor:\n");
        // Must be set before the colour is read, since useStone refuses stones while the count is
        // 0.
        needStoneNames = 1;
        readColour();
    } else if (altarRoom() && l->coords.x == 5 && l->coords.y == 5) {
        needStoneNames = 4;
        say("\n\nThere are holes for 4 stones.\nWhat colors:\nA:");
        readColour();
    } else {
        say("\nNo place to Use them!\n");
    }
}

// One colour placed in an altar room.
void placeInAltarRoom(const CombatMap* room, int stone)
{
    // Counted before the stone is judged, so a wrong stone fills a hole too.
    --needStoneNames;
    switch (room->altarRoom) {
    case BV_TRUTH: combination = &kTruthStones; break;
    case BV_LOVE: combination = &kLoveStones; break;
    case BV_COURAGE: combination = &kCourageStones; break;
    default: break;
    }
    if (!combination) {
        noEffect();
        stoneMask = 0;
        return;
    }
    // A wrong stone passes without a word. It leaves a bit of the combination missing, so the
    // player learns of the failure only after the fourth colour.
    if (*combination & stone) {
        // Only a right stone can be caught as a repeat, and that ends the whole ritual, not just
        // this hole.
        if (stoneMask & stone) {
            say("\nAlready used!\n");
            stoneMask = 0;
            needStoneNames = 0;
            return;
        }
        stoneMask = uint8_t(stoneMask | stone);
    }
    if (needStoneNames > 0) {
        // The first hole, A, was named by beginRitual. With 3 colours left this prints B, with 2
        // left C and with 1 left D.
        worldhooks_message("\n%c:", 'E' - needStoneNames);
        readColour();
        // The rest of the ritual runs inside readColour, so this call must not go on to judge the
        // result a second time.
        return;
    }
    int part = combination == &kTruthStones  ? ITEM_KEY_T
               : combination == &kLoveStones ? ITEM_KEY_L
                                              : ITEM_KEY_C;
    // All four bits must be there: the love room needs 0x02 + 0x08 + 0x10 + 0x40 = 0x5A. A party
    // that already has this part gets no effect.
    if (stoneMask == *combination && !(save()->items & part)) {
        save()->items = uint16_t(save()->items | part);
        party()->notifyOfChange();
        say("\nThou doth find one third of the Three Part Key!\n");
    } else {
        noEffect();
    }
    stoneMask = 0;
}

// The one colour asked at the altar of a dungeon level.
void placeOnAltar(int stone)
{
    // The count falls from 1 to 0 here, so a wrong stone ends the try and the player must begin
    // again with "stone".
    --needStoneNames;
    Location* l = c->location;
    int level = l->coords.z;
    // The range is tested first, so the shift stays within the eight virtues. Level 3 accepts only
    // the stone whose bit is 8.
    if (level < 0 || level > 7 || stone != 1 << level) {
        noEffect();
        return;
    }
    if (level < 7) {
        say("\n\nThe altar changes before thyne eyes!\n");
        const Tile* ladder = tilenames_find("down_ladder", l->map->tileset);
        if (!ladder)
            errorFatal("Unable to find tile \"down_ladder\"");
        // The ladder is laid as an annotation over the altar, so the map's stored tile is not
        // changed.
        l->map->annotations.add(l->coords, MapTile(ladder->id));
    } else {
        codexStart();
    }
}

} // namespace

void itemHandleStones(const char* colour)
{
    int v = ownedStone(colour);
    if (v < 0) {
        say("\nNone owned!\n");
        stoneMask = 0;
        return;
    }
    // This goes back through the table, so each stone name must equal a row's shortname, or the
    // stone would be reported as not usable.
    itemUse(getStoneName(v));
}

void useStone(int stone)
{
    if (stone == -1) {
        beginRitual();
        return;
    }
    if (needStoneNames == 0) {
        say("\nNot a Usable Item!\n");
        stoneMask = 0;
        return;
    }
    // The place decides what a stone does, not how the ritual was begun: an altar room takes it as
    // one of four, elsewhere it answers the dungeon's altar.
    if (const CombatMap* room = altarRoom())
        placeInAltarRoom(room, stone);
    else
        placeOnAltar(stone);
}

ItemRitual itemRitual()
{
    // Handed out as a copy, with a null combination shown as 0, so a caller can't change the
    // ritual through it.
    return {stoneMask, needStoneNames, uint8_t(combination ? *combination : 0)};
}

void itemResetRitual()
{
    // This state belongs to the program and not to the save record, so it would carry over into
    // the next game if it were not cleared.
    stoneMask = 0;
    needStoneNames = 0;
    combination = nullptr;
}

//----------------------------------------------------------------------------
// The abyss

bool isAbyssOpened(const Portal*)
{
    const uint16_t all = ITEM_BELL_USED | ITEM_BOOK_USED | ITEM_CANDLE_USED;
    // The mask is 0x1C00 and every bit of it must be set; with the bell and book alone the word
    // gives 0x1800 and the portal stays shut.
    if ((save()->items & all) == all)
        return true;
    say("Enter Can't!\n");
    return false;
}

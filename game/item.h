// Items: the special things the party finds by searching at labelled
// places of the maps and uses by name (reagents of the wild, the bell, book
// and candle, the horn, the wheel, the skull, the eight stones, the keys,
// the telescope, the mystic armour and swords, the laser gun and the eight
// runes), in one table; and the altar ritual of the stones in the deepest
// dungeon and the altar rooms, which gives the parts of the three-part key
// and opens the final chamber.
//
// The save record keeps what the party holds: a bit of the item word for
// each quest item (and for each of the bell, book and candle once used), a
// bit of the stone and the rune byte for each virtue, and the counts of
// reagents, weapons and armour.  Finds are limited by conditions: no moon
// in the sky, every virtue elevated, once in each block of 16 moves.
#ifndef GAME_ITEM_H
#define GAME_ITEM_H

#include "data/config_types.h"

#include <cstdint>

class Map;
class Portal;

// What a row's conditions ask (ItemLocation::conditions).
enum ItemCondition {
    SC_NEWMOONS = 0x01,         // both moons in their new phase
    SC_FULLAVATAR = 0x02,       // every virtue elevated
    SC_REAGENTDELAY = 0x04      // not yet searched in this block of 16 moves
};

// One row of the item table.  The functions take the row's data: a
// reagent, a bit of the item word, the stone or rune byte, or a weapon or
// armour index.
struct ItemLocation {
    const char* name;           // shown when found; null: none
    const char* shortname;      // the word typed to use it; null: none
    const char* locationLabel;  // the map label it lies at; null: none
    bool (*isItemInInventory)(int data);    // null: never held
    void (*putItemInInventory)(int data);   // null: nothing to take
    void (*useItem)(int data);  // null: not usable
    int data;
    uint8_t conditions;         // ItemCondition bits
};

// The row whose label the current map has at coords (by name, any case)
// and whose conditions hold; null when none.
const ItemLocation* itemAtLocation(const Map* map, const Coords& coords);
// Uses the item the word names (any case): "None owned!" when the party
// lacks it, "Not a Usable item!" when no item goes by that word.
void itemUse(const char* word);
// Whether every condition bit holds; an empty mask always does.
bool itemConditionsMet(uint8_t conditions);
// What the skull does when raised anywhere but over the abyss (the game
// controller sets gameDestroyAllCreatures).
void itemSetDestroyAllCreaturesCallback(void (*callback)());
// Uses the stone of that colour when the party has it; else "None owned!"
// and the ritual's stones placed so far are forgotten.
void itemHandleStones(const char* colour);

// The search of a cell of the current map, for the search commands: 0
// nothing there, 1 the party has it already, 2 found now (its name, or
// null, in *name) and put into the inventory.
int itemSearch(const Coords& where, const char** name);

// The portal test of the abyss: open once the bell, book and candle have
// all been used; else "Enter Can't!" and false.
bool isAbyssOpened(const Portal* portal);

// The inventory tests, the put and the use functions of the table's rows.
bool isReagentInInventory(int reagent);
bool isItemInInventory(int item);
bool isSkullInInventory(int item);
bool isStoneInInventory(int virtueBit);
bool isRuneInInventory(int virtueBit);
bool isMysticInInventory(int index);
bool isWeaponInInventory(int weapon);
void putReagentInInventory(int reagent);
void putItemInInventory(int item);
void putStoneInInventory(int virtueBit);
void putRuneInInventory(int virtueBit);
void putMysticInInventory(int index);
void putWeaponInInventory(int weapon);
void useBBC(int item);
void useHorn(int item);
void useWheel(int item);
void useSkull(int item);
void useStone(int stone);
void useKey(int item);
void useTelescope(int item);

// The ritual's state (tests look at it): the stones placed so far, the
// colours still to be asked (0 when no ritual runs), and the combination of
// the altar room last used (0 none yet).
struct ItemRitual {
    uint8_t stoneMask;
    int needStoneNames;
    uint8_t combination;
};
ItemRitual itemRitual();
// Forgets a ritual (a new game).
void itemResetRitual();

// The item word's bits (SaveGame::items).
enum ItemBits {
    ITEM_SKULL = 0x0001,
    ITEM_SKULL_DESTROYED = 0x0002,
    ITEM_CANDLE = 0x0004,
    ITEM_BOOK = 0x0008,
    ITEM_BELL = 0x0010,
    ITEM_KEY_C = 0x0020,        // the three parts of the key: courage,
    ITEM_KEY_L = 0x0040,        // love
    ITEM_KEY_T = 0x0080,        // and truth
    ITEM_HORN = 0x0100,
    ITEM_WHEEL = 0x0200,
    ITEM_CANDLE_USED = 0x0400,
    ITEM_BOOK_USED = 0x0800,
    ITEM_BELL_USED = 0x1000
};

#endif

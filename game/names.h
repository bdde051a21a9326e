// The words shown to the player for the game's small enumerations:
// character classes, reagents, virtues and their adjectives, the three
// principles, stone colours, quest items and directions.  Every function
// returns a constant text that lives for the whole run; a value outside
// its table gives "???".
#ifndef GAME_NAMES_H
#define GAME_NAMES_H

// The principles a virtue stands on, as a mask.
enum BaseVirtue {
    BV_NONE = 0,
    BV_TRUTH = 1,
    BV_LOVE = 2,
    BV_COURAGE = 4
};

const char* getClassName(int klass);
const char* getReagentName(int reagent);
const char* getVirtueName(int virtue);
// The name of a principle mask: "Truth", "Love and Courage", ...
const char* getBaseVirtueName(int mask);
// The principle mask of a virtue; 0 outside 0..7.
int getBaseVirtues(int virtue);
const char* getVirtueAdjective(int virtue);
// The colour of a virtue's stone.
const char* getStoneName(int virtue);
// The name of a quest item given by its bit in the saved item word.
const char* getItemName(int item);
const char* getDirectionName(int dir);

#endif

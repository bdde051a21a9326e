// World actions: what the command keys, the fights, the creatures of the
// outer maps, the spells and the items do on the current map of the game
// context: the cells an action reaches in a direction, attacking, opening
// and unlocking doors, boarding and leaving transports, chests and their
// traps, the ship's cannons, shots at the party and its ship, the flashes
// of spells, the destruction of every creature, and peering at a gem or a
// town.  Each prints its own messages and refusals; the command that ran it
// ends the turn.
//
// They reach the game controller, the fight and the sound through
// worldHooks (game/worldhooks.h), and draw into the map area through
// actionScreen, so that tests can run them without either.
#ifndef GAME_ACTION_H
#define GAME_ACTION_H

#include "data/config_types.h"

#include <cstdint>
#include <vector>

class Creature;
class Map;
class Tile;

//----------------------------------------------------------------------------
// Direction paths and prompts

// The cells an action reaches from origin in the direction of dirMask (bit
// d for each direction d; west wins over east, north over south, so a mask
// of two bits is a diagonal): empty when a step's direction is not in
// validDirections.  Cells minDistance .. maxDistance steps out (step 0 is
// origin); it stops at a cell off the map, and with a pass test before the
// first cell whose tile (with ground objects) fails it, or after it with
// includeBlocked.  Steps wrap as the map does.
std::vector<Coords> gameGetDirectionalActionPath(int dirMask, int validDirections,
                                                 const Coords& origin, int minDistance,
                                                 int maxDistance,
                                                 bool (*passTest)(const Tile*),
                                                 bool includeBlocked);
// "Dir?", a direction read and the prompt erased, then the direction's
// name; DIR_NONE (after a blank line) when none was given.
int gameDirectionPrompt();
// A line of at most maxLength characters typed at the message area, with
// the text cursor shown.
const char* gameGetInput(int maxLength);
// The direction prompt alone (no part of the game uses it).
int gameGetDirection();
// Sound 5 and "Bad command".
void gameBadCommand();
// Casts a spell (0 for a) with its effect, printing why when it fails.
void gameCastSpell(unsigned spell, int player, int parameter);

//----------------------------------------------------------------------------
// The commands' actions

void attack();
// The debug command: the object in the adjacent cell of a direction is
// taken off the map.
void destroy();
void jimmy();
void opendoor();
// Opens the door at a cell (a locked one only says "Can't!"): false when
// there is no door.  An opened door is a floor for four turns.
bool openAt(const Coords& cell);
void board();
void exitTransport();
// Opens the chest at the party's cell; player -1 asks who opens it.
void getChest(int player);
void fire();
void peer(bool useGem);
// The town of that number (map city + 1) shown in the gem view until a
// key; false when there is no such map.
bool gamePeerCity(int city, void* data = nullptr);

//----------------------------------------------------------------------------
// Shots and damage

// One cell of a shot fired by the party (fromParty) or by a creature:
// true when the shot stops there.
bool fireAt(const Coords& cell, bool fromParty);
bool creatureRangeAttack(const Coords& cell, Creature* attacker);
// Each member by chance, min..max (max alone when min < 0 or min >= max).
void gameDamageParty(int minDamage, int maxDamage);
// The ship's hull; true when it sank (and the party with it).
bool gameDamageShip(int minDamage, int maxDamage);

//----------------------------------------------------------------------------
// Spell effects

// The flash of a spell over the whole map view while its sound plays;
// member -1 highlights nobody.  Sound 25 with the module's spell sounds
// plays the spell's own.
void gameSpellEffect(int spellLetter, int player, int sound);
// The effects of a cast: the casting sound for a time that grows with the
// magic points, or the caster speaking the spell's name; then the flash.
void gameSpellCastSfx(int spellLetter, int caster, int target, int magicPoints);
void gameSpellCastVoc(int spellLetter, int caster, int target, int magicPoints);
// The skull's and the tremor's end: every creature of the current map but
// the invulnerable one removed, and the guards alerted.
void gameDestroyAllCreatures();

//----------------------------------------------------------------------------
// The map area

// What the actions, the shrines and the final chamber draw into the map
// area; the screen layer by default, recorders in tests.
struct ActionScreen {
    // A picture's map area over the map area, blended or copied.
    void (*picture)(uint16_t symbol, bool blended);
    void (*eraseMapArea)();
    // The whole map view highlighted, or not.
    void (*highlightMapView)(bool on);
    // The final curtain: a picture shown from the middle outward over the
    // map area, 88 steps of 42 ms; true when the program quits meanwhile.
    bool (*openCurtain)(uint16_t symbol);
};

extern ActionScreen actionScreen;

// Whether the program is leaving the game (a quit during a prompt or a
// wait): every sequence stops then.
bool action_quitting();
// A turn finished by the current location's turn completer.
void action_finishTurn();
// The spell-effect time: spellEffectSpeed x 800 / gameCyclesPerSecond ms.
int action_effectTime();
// A map and a creature template that the rules name by number: null when
// the module lacks it, with a warning the first time.
Map* action_moduleMap(int id);
const Creature* action_moduleCreature(int id);

#endif

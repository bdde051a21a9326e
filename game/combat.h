// Fights.  A CombatController is a turn controller pushed over the game
// controller for one fight: it places the party and a group of creatures
// on a combat map (game/combatmap.h), lets each able member act in turn
// (move, attack, cast, use an item, take a chest), moves every creature
// once after the last member's turn, applies the tiles' effects, and ends
// the fight with victory, defeat, flight, or the party's leaving a
// dungeon room.  The camp and the inn controllers derive from it.
//
// A controller is made by engage (an encounter on the outer maps),
// engageDungeon (a dungeon room) or a camp or inn; it pushes the combat
// location with itself as the turn completer, and endCombat pops it from
// the controller stack and deletes it: nothing may touch a controller
// after its endCombat.  Main thread only.
//
// Index:
//   CombatController
//   Installing
#ifndef GAME_COMBAT_H
#define GAME_COMBAT_H

#include "data/config_types.h"
#include "game/game.h"

#include <cstdint>
#include <vector>

class CombatMap;
class Creature;
class Dungeon;
class PartyMember;
struct MoveEvent;
struct Weapon;

//----------------------------------------------------------------------------
// CombatController

class CombatController : public TurnController {
public:
    static constexpr int kCreatureSlots = 16;
    static constexpr int kPartySlots = 8;

    // Timer rate 0, deleted when popped; listens for party events.  With a
    // map, the combat location is pushed with this controller as its turn
    // completer; without one (a camp or an inn) the caller sets map.
    explicit CombatController(CombatMap* map = nullptr);
    // Stops listening.
    ~CombatController() override;

    bool keyPressed(int key) override;
    bool isCombatController() const override { return true; }
    void finishTurn() override;
    // Places what is to be placed, prints the banner, starts the music and
    // gives the first able member its turn; pushes the controller.
    virtual void beginCombat();
    // Ends the fight: the party returns to the map it came from (or dies),
    // with the karma and the loot of a won or lost fight; then the
    // controller is popped and deleted.
    virtual void endCombat(bool adjustKarma);
    // The chest (or the pirates' ship) that the beaten creature leaves on
    // the map the party returned to.
    virtual void awardLoot();

    // A fight of an outer-map encounter on combat map mapId against the
    // group of creature (which stands on the current map); nothing but a
    // message on standard error when the configuration has no such combat
    // map.
    static void engage(unsigned char mapId, const Creature* creature);
    // A fight in a room of the dungeon, entered from side `from` (1 west
    // to 4 south; 0 none).
    static void engageDungeon(Dungeon* dungeon, int room, Direction from);
    // The fight on top of the controller stack, or the one that completes
    // the current location's turns; null when no fight runs.
    static CombatController* current();

    // engage's preparation, without beginning: camps and inns.
    void initCreature(const Creature* creature);
    // A dungeon room's creatures and start squares; the parent location
    // is the dungeon.
    void initDungeonRoom(int room, Direction from);
    // The size of the group that creature brings, by where the fight is.
    int initialNumberOfCreatures(const Creature* creature) const;
    // The group: creature, its leader and its leader's leader in random
    // slots of the creature table (nothing for null).
    void fillCreatureTable(const Creature* creature);
    void placeCreatures();
    void placePartyMembers();
    // Gives member i its turn; false (and no highlight) when it is not on
    // the map or cannot act.
    bool setActivePlayer(int member);
    void announceActivePlayer();

    // Whether attacker hits defender.
    static bool attackHit(const Creature* attacker, const Creature* defender);
    // One square of a member's attack (number counts from 1); true when
    // the shot stops there.
    bool attackAt(const Coords& square, PartyMember* member, int dirMask, int distance,
                  int number);
    // The attack command of the member whose turn it is.
    void attack();
    // The messages and sounds of a member's move (the game controller
    // hands combat-map moves here).
    void movePartyMember(MoveEvent& event);
    void moveCreatures();
    void applyCreatureTileEffects();
    // A creature's shot in the directions of dirMask; true when it found a
    // member.
    bool creatureRangedAttack(Creature* attacker, int dirMask);
    bool returnWeaponToOwner(const Coords& from, int distance, int dirMask,
                             const Weapon* weapon);
    bool isWon() const;
    bool isLost() const;

    // The bus callback: a member killed.
    static void combatNotice(int sender, void* payload, void* self);

    CombatMap* map = nullptr;
    std::vector<PartyMember*> party;        // by member index; null: not on the map
    uint8_t focus = 0;                      // the member whose turn it is
    const Creature* creatureTable[kCreatureSlots] = {};  // not owned
    Creature* creature = nullptr;           // the engaged creature, on the outer map
    bool camping = false;                   // no music, no first turn when none can act
    bool forceStandardEncounterSize = false;
    bool placeParty = false;                // beginCombat places the party
    bool placeCreaturesOnMap = false;       // ... and the creature table
    bool winOrLose = false;                 // victory and karma; off in dungeon rooms
    bool showCombatMessage = true;          // the COMBAT banner
    Direction exitDir = DIR_NONE;           // the side the party left a room by
    int32_t listener = -1;                  // the bus slot

protected:
    // What every way into a fight prepares (engage, initCreature,
    // engageDungeon).
    void prepare(const Creature* engaged);
    // The rest of a turn-ending key: the command clock, and the turn
    // finished while this controller is on top.
    void endTurn();
};

//----------------------------------------------------------------------------
// Installing

// Installs combat's and the spells' entries of gameParts and worldHooks.
void combat_install();

#endif

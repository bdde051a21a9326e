// Creatures: the monsters of the world, the people of the towns (which
// derive from them, game/person.h) and the party's members (game/party.h).
// The configuration builds one template per creature record of the module;
// maps hold copies of them.
//
// A creature has hit points, a condition worked out from them, status bits
// (poisoned, asleep, dead), and rules for fighting on combat maps (act),
// for its special effects and actions on the outer maps, for taking damage,
// dividing and spawning.  Its steps are the movement rules' (game/location.h).
// What the fight, the screen and the world actions must do for it goes
// through worldHooks.
//
// Index:
//   Flags and enumerations
//   Creature
//   Random picks
#ifndef GAME_CREATURE_H
#define GAME_CREATURE_H

#include "data/config_types.h"
#include "game/object.h"

#include <cstdint>

class CombatController;
class Map;
class Tile;

//----------------------------------------------------------------------------
// Flags and enumerations

// Bits of Creature::movementFlags.
enum CreatureMovementFlags {
    MF_STATIONARY = 0x01,
    MF_WANDERS = 0x02,
    MF_SWIMS = 0x04,
    MF_SAILS = 0x08,
    MF_FLIES = 0x10,
    MF_TELEPORTS = 0x20,
    MF_SHARES_CELL = 0x40,      // may share a cell with a creature
    MF_PARTY_CELL = 0x80,       // a creature even at the party's cell, may step onto it and onto ships
    MF_SOLITARY = 0x100         // never shares a cell with another such creature
};

// Bits of Creature::attributes.
enum CreatureAttributes {
    CA_STEALS_FOOD = 0x0001,    // a hit that leaves a member alive takes 25 food
    CA_STEALS_GOLD = 0x0002,    // ... and, one time in four, some gold
    CA_CASTS_SLEEP = 0x0004,
    CA_UNDEAD = 0x0008,
    CA_GOOD = 0x0010,           // fighting it, or it fleeing, touches the party's karma
    CA_NO_CHEST = 0x0020,       // leaves no loot (with CA_NO_CHEST_2)
    CA_UNATTACKABLE = 0x0040,
    CA_NEGATES = 0x0080,        // each combat turn of it sets the negate aura
    CA_CAMOUFLAGED = 0x0100,    // hidden on combat maps while no opponent is near
    CA_PEACEFUL = 0x0200,       // never attacks the party on the outer maps
    CA_AMBUSHES = 0x0400,       // can ambush a camp or an inn
    CA_RANDOM_RANGED = 0x0800,  // each ranged attack is one of the four fields
    CA_INCORPOREAL = 0x1000,    // walks anywhere that is neither water nor a ship
    CA_NO_CHEST_2 = 0x2000,
    CA_DIVIDES = 0x4000,        // divides when wounded
    CA_SPAWNS = 0x8000          // leaves the creature `spawn` where it dies
};

// Bits of Creature::status.
enum CreatureStatusBits {
    STATUS_POISONED = 0x1,
    STATUS_ASLEEP = 0x2,
    STATUS_DEAD = 0x4
};

// A status as a letter, as the save records and the statistics show it.
enum StatusType {
    STAT_GOOD = 'G',
    STAT_POISONED = 'P',
    STAT_SLEEPING = 'S',
    STAT_DEAD = 'D'
};

// The effect of a tile on what stands on it (a tile rule's effect word).
enum TileEffect {
    EFFECT_NONE = 0,
    EFFECT_FIRE = 1,
    EFFECT_SLEEP = 2,
    EFFECT_POISON = 3,
    EFFECT_POISON_FIELD = 4,
    EFFECT_ELECTRICITY = 5,
    EFFECT_LAVA = 6,
    EFFECT_FALLING = 7          // falling rocks, a pit: damage after its own sound
};

// A creature's condition (Creature::getState), from dead to barely hurt.
enum CreatureState {
    STATE_DEAD = 0,
    STATE_FLEEING = 1,
    STATE_CRITICAL = 2,
    STATE_HEAVILY_WOUNDED = 3,
    STATE_LIGHTLY_WOUNDED = 4,
    STATE_BARELY_WOUNDED = 5
};

// The creature ids that the rules name.
enum CreatureId {
    CREATURE_INVULNERABLE = 17, // takes no damage
    CREATURE_PIRATE_SHIP = 18,  // fires broadsides
    CREATURE_WHIRLPOOL = 23,
    CREATURE_TWISTER = 24
};

//----------------------------------------------------------------------------
// Creature

class Creature : public Object {
public:
    Creature() : Object(CREATURE) {}
    // A copy of a template: every field, but no animation and on no map.
    explicit Creature(const Creature* tmpl);

    // The virtual operations in this order; Person and PartyMember
    // override them.
    // The display name: the configuration string name.
    virtual const char* getName() const;
    // Tile name symbols of a ranged attack's hit and miss, and of its
    // ranged attack on the outer maps (0 none).
    virtual uint16_t getHitTile() const { return rangedHitTile; }
    virtual uint16_t getMissTile() const { return rangedMissTile; }
    virtual int getHp() const { return hp; }
    virtual int getXp() const { return xp; }
    virtual uint16_t getWorldrangedtile() const { return worldrangedtile; }
    virtual void setHp(int points) { hp = int16_t(points); }
    // Sets the bit of 'P', 'S' or 'D'; other letters change nothing.
    virtual void addStatus(int status);
    virtual int getAttackBonus() const { return 0; }
    virtual int getDefense() const { return 128; }
    virtual int getState() const;
    // Unless dead: asleep, and its frames stop.
    virtual void putToSleep();
    virtual void removeStatus(int status);
    // Clears every bit, then addStatus.
    virtual void setStatus(int status);
    virtual void wakeUp();
    // Takes the damage (creature 17 takes none), tells its condition and,
    // when it died, leaves its spawn and is removed and deleted: false.
    // A wounded divider splits one time in two.  byParty: the party dealt
    // it (the kill message then tells the experience).
    virtual bool applyDamage(Map* map, int damage, bool byParty);
    // The target's applyDamage, by the party when this is a member.
    virtual bool dealDamage(Map* map, Creature* target, int damage);

    // The status letter: dead, asleep, poisoned, else good.
    StatusType getStatus() const;
    bool isAsleep() const { return (status & STATUS_ASLEEP) != 0; }
    bool isDead() const { return (status & STATUS_DEAD) != 0; }
    bool isDisabled() const { return isAsleep() || isDead(); }
    // False when it cannot be attacked, and for a horse standing still.
    bool isAttackable() const;

    // One blow: a random value of a quarter of the base hit points read as
    // two decimal digits.
    int getDamage() const;
    // Sets the hit points: hp when it is 0 or more, else a random value
    // ORed with half the base; never below 24.  The new value.
    int setInitialHp(int value = -1);
    // Both ranged tiles become one of the four fields.
    void setRandomRanged();

    // A tile's effect on it on a combat map.
    void applyTileEffect(Map* map, int effect);
    // Splits it in two beside itself when dividing is on: true.
    bool divide(Map* map);
    // Leaves its spawn where it stands when spawning is on: true.
    bool spawnOnDeath(Map* map);
    // The nearest creature of the other side (*distance set when one was
    // found), by straight distance for a ranged attack, else by steps; of
    // equal ones a later one wins one time in two.
    Creature* nearestOpponent(Map* map, int* distance, bool ranged);
    // Hides while no opponent is within 4 squares; the new visibility.
    bool hideOrShow(Map* map);
    // One combat turn.
    void act(CombatController* combat);
    // What some creatures do on the outer maps before they move: true when
    // it replaces the move (specialAction) or when something happened
    // (specialEffect).
    bool specialAction();
    bool specialEffect();

    // The template shown by a tile, by name (without regard to case), or
    // picked at random for an encounter; null when none.
    static Creature* getByTile(const MapTile& tile);
    static Creature* getByName(const char* name);
    static Creature* randomForTile(const Tile* tile);
    static Creature* randomForDungeon(int level);
    static Creature* randomAmbushing();

    uint32_t name = 0;              // string id of the display name
    uint16_t rangedHitTile = 0;     // tile name symbols
    uint16_t rangedMissTile = 0;
    uint16_t camouflageTile = 0;    // 0 none
    uint16_t worldrangedtile = 0;   // 0 none
    uint16_t id = 0;                // index of the template
    uint16_t leader = 0;
    uint16_t spawn = 0;
    int16_t basehp = 0;
    int16_t hp = 0;
    int16_t xp = 0;
    int16_t encounterSize = 0;
    bool ranged = false;
    uint8_t resists = 0;            // the TileEffect that does not harm it, 0 none
    uint8_t slowedType = 0;         // 0 never, 1 by the terrain, 2 by the wind
    bool leavesTile = false;
    uint8_t varnelTile = 0;         // its played-game tile byte, 0 none
    uint16_t attributes = 0;
    uint16_t movementFlags = 0;
    uint16_t status = 0;            // CreatureStatusBits

private:
    // The parts of act.
    void teleport(Map* map);
    void castSleep(Map* map);
    void meleeAttack(Map* map, Creature* target);
};

// Run-time type tests; false for null.
bool isCreature(const Object* o);
bool isPerson(const Object* o);

#endif

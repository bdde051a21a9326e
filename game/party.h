// The party: the adventurers, a live view over the save record.  Party
// wraps the whole record (karma, food, gold, torches, the ship, the
// transport, the reagents and the member list) and PartyMember wraps one
// character record as a creature that can stand on combat maps.  Every
// change is written straight into the record, so saving needs no
// conversion, and is announced on the notification bus from SENDER_PARTY
// with a PartyEvent (the game controller, the combat controller and the
// statistics area listen).  The game context owns the one Party.
//
// Values are clamped rather than refused: food 0..999900 hundredths, gold
// 0..9999, reagents 0..99, the hull 0..50 (99 when set directly),
// experience at most 9999, strength, dexterity and intelligence at most
// 50, magic points at most 99.
//
// Index:
//   Enumerations and the event
//   PartyMember
//   Party
#ifndef GAME_PARTY_H
#define GAME_PARTY_H

#include "data/config_types.h"
#include "game/creature.h"

#include <cstdint>
#include <vector>

class Map;
class Party;
struct Armor;
struct SaveGame;
struct SaveGamePlayerRecord;
struct Weapon;

//----------------------------------------------------------------------------
// Enumerations and the event

enum Virtue {
    VIRT_HONESTY, VIRT_COMPASSION, VIRT_VALOR, VIRT_JUSTICE,
    VIRT_SACRIFICE, VIRT_HONOR, VIRT_SPIRITUALITY, VIRT_HUMILITY,
    VIRT_MAX
};

// A character's class; class n stands for virtue n.
enum ClassType {
    CLASS_MAGE, CLASS_BARD, CLASS_FIGHTER, CLASS_DRUID,
    CLASS_TINKER, CLASS_PALADIN, CLASS_RANGER, CLASS_SHEPHERD
};

enum SexType { SEX_MALE = 11, SEX_FEMALE = 12 };

enum HealType {
    HT_NONE = 0,
    HT_CURE = 1,            // poison
    HT_FULLHEAL = 2,
    HT_CUREANDHEAL = 3,
    HT_RESURRECT = 4,
    HT_HEAL = 5,            // 75 and a little
    HT_CAMPHEAL = 6,        // 99 and some
    HT_INNHEAL = 7          // 100 to 198
};

// What changed the party's karma (Party::adjustKarma).
enum KarmaAction {
    KA_FOUND_ITEM = 0,
    KA_STOLE_CHEST = 1,
    KA_GAVE_TO_BEGGAR = 2,
    KA_GAVE_ALL_TO_BEGGAR = 3,
    KA_BRAGGED = 4,
    KA_HUMBLE = 5,
    KA_CONSULTED_SEER = 6,
    KA_MEDITATION = 7,
    KA_BAD_MANTRA = 8,
    KA_ATTACKED_GOOD = 9,
    KA_FLED_EVIL = 10,
    KA_FLED_GOOD = 11,
    KA_HEALTHY_FLED_EVIL = 12,
    KA_KILLED_EVIL = 13,
    KA_SPARED_GOOD = 14,
    KA_SCRIPT_SACRIFICE_UP = 15,
    KA_SCRIPT_SACRIFICE_DOWN = 16,
    KA_SCRIPT_DISHONEST = 17,
    KA_SCRIPT_HONEST = 18,
    KA_USED_SKULL = 19,
    KA_DESTROYED_SKULL = 20
};

// The payload of SENDER_PARTY.
struct PartyEvent {
    enum Type {
        GENERIC = 0,            // something changed: redraw
        LOST_EIGHTH = 1,        // an elevated virtue was lost
        ADVANCED_LEVEL = 2,
        STARVING = 3,
        UNUSED = 4,
        PLAYER_KILLED = 5,      // in combat
        ACTIVE_PLAYER_CHANGED = 6,  // player null for none
        MEMBER_JOINED = 7,
        PARTY_REVIVED = 8,
        INVENTORY_ADDED = 9     // items added by a script
    };

    PartyEvent(Type t, class PartyMember* p) : type(t), player(p) {}

    Type type;
    class PartyMember* player;  // null when the whole party changed
};

//----------------------------------------------------------------------------
// PartyMember

class PartyMember : public Creature {
public:
    // A member over a character record, made from the creature template of
    // its class tile, attacking when on a combat map.  A null party sends
    // no events; a member without a record is only an object to place.
    explicit PartyMember(Party* party = nullptr, SaveGamePlayerRecord* record = nullptr);
    // Leaves every map while a game runs.
    ~PartyMember() override;

    const char* getName() const override;
    uint16_t getHitTile() const override;
    uint16_t getMissTile() const override;
    int getHp() const override;
    void setHp(int points) override;
    void addStatus(int status) override;
    // 255 with a weapon that always hits, else the dexterity below 40.
    int getAttackBonus() const override;
    int getDefense() const override;
    // Dead, fleeing, or never anything between: a member is not "wounded".
    int getState() const override;
    // Unless dead: asleep, shown as a corpse.
    void putToSleep() override;
    void removeStatus(int status) override;
    void wakeUp() override;
    // False for the dead.  Damage below 0 hit points kills; on a combat
    // map a killed member leaves a corpse and the map (event 5): false.
    bool applyDamage(Map* map, int damage, bool byParty) override;
    // Awards the target's experience when it dies.
    bool dealDamage(Map* map, Creature* target, int damage) override;

    int getMaxMp() const;
    void adjustMp(int delta);
    void setMp(int points);
    int getRealLevel() const;
    int getMaxLevel() const;
    // Up to the level the experience allows, with one rise of strength,
    // dexterity and intelligence however many levels it skips.
    void advanceLevel();
    void awardXp(int points);
    // Whether anything changed.
    bool heal(int type);
    // 0 done; 1 the party has none of it; 2 the class may not use it.
    int setArmor(const Armor* armor);
    int setWeapon(const Weapon* weapon);
    // One blow with the weapon.
    int getDamage() const;
    // Uses up one of the weapon: the count held before, or 0 when it was
    // the last and the member is now unarmed.
    int loseWeapon();

    // The weapon and armour records (record 0 when the index is past the
    // configuration's table).
    const Weapon* getWeapon() const;
    const Armor* getArmor() const;
    int getSex() const;
    int getClass() const;
    void notifyOfChange();

    // The tile of a class, frame 0 (tile 0 when the tile set lacks it).
    static MapTile tileForClass(int klass);

    SaveGamePlayerRecord* record;   // not owned
    Party* party;                   // null: no events

private:
    void notify(int type);
};

// Run-time type test; false for null.
bool isPartyMember(const Object* o);

//----------------------------------------------------------------------------
// Party

class Party {
public:
    // Members for the saved ones (at most eight), the torch from the saved
    // dungeon position and the transport from the saved tile byte.  A null
    // record gives an empty party.
    explicit Party(SaveGame* saveGame = nullptr);
    virtual ~Party();
    Party(const Party&) = delete;
    Party& operator=(const Party&) = delete;

    // Sends an event of that type for a member (null: the whole party).
    void notifyOfChange(PartyMember* member = nullptr, int type = PartyEvent::GENERIC);

    // Food in hundredths; an event only when the whole units change.
    void adjustFood(int delta);
    void adjustGold(int delta);
    // Gives gold to a beggar: false when the party has less.
    bool donate(int amount);
    // The gold of a chest, added: the amount.
    int getChest();
    void adjustKarma(int action);
    // Elevates a virtue whose karma is 99.
    bool attemptElevation(int virtue);
    bool canEnterShrine(int virtue) const;
    // A companion of that name among the other records (their class in
    // *virtue when found).
    bool canPersonJoin(const char* name, Virtue* virtue) const;
    bool isPersonJoined(const char* name) const;
    // 0 joined; 1 not possible (no such companion, the party full or
    // larger than the leader's level); 2 the companion's virtue too low.
    int join(const char* name);
    void swapPlayers(int a, int b);
    void syncMembers();

    // The torch, in turns; it shares the saved word with the balloon.
    bool burnTorch(int turns = 1);
    bool lightTorch(int duration = 100, bool useTorch = true);
    void quenchTorch();
    int getTorchDuration() const { return torchDuration; }
    bool isFlying() const;

    // True when the ship is lost.
    bool damageShip(unsigned amount);
    void healShip(unsigned amount);
    void setShipHull(int hull);

    const MapTile& getTransport() const { return transport; }
    // The transport and the context's transport kind, without an event.
    void initTransport(const MapTile& tile);
    // The same, stored in the save record, with an event.
    void setTransport(MapTile tile);
    int getDirection() const;
    void setDirection(int dir);

    void adjustReagent(int reagent, int delta);
    int getReagent(int reagent) const;
    uint16_t* getReagentPtr(int reagent) const;

    void setActivePlayer(int member);
    int getActivePlayer() const { return activePlayer; }
    int size() const { return int(members.size()); }
    // Null for an index that is not a member's.
    PartyMember* member(int index) const;
    int memberIndex(const Creature* creature) const;
    // Every member asleep or dead; every member dead.
    bool isImmobilized() const;
    bool isDead() const;

    bool applyRest(int healType);
    // A tile's effect on one member (always) or, with -1, on each member
    // by chance.
    void applyEffect(int member, Map* map, int effect);
    // The end of a turn: moves counted, food eaten, poison, waking, magic
    // points, starving and the ship's repair.
    void endTurn();
    // After death: every member whole again, the party on foot, poorer.
    void reviveParty();

    std::vector<PartyMember*> members;  // owned, in save-record order
    SaveGame* saveGame = nullptr;       // not owned
    MapTile transport;                  // shown for the party on the outer maps
    int32_t torchDuration = 0;          // turns left
    int32_t activePlayer = -1;          // -1 none

private:
    void notify(int type, PartyMember* member = nullptr);
    void makeMembers();
};

#endif

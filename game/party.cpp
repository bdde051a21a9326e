/*
 * Applies the party's rules directly to the saved game: members and party point into the record,
 * change it in place within fixed limits and announce changes on the notification bus. Members are
 * creatures built from the player records and carry a tile, a status and a ranged flag of their
 * own, so they are rebuilt when records trade places. Torch time and transport exist as a working
 * value here and as a word in the record. endTurn ties the rules together for each move: food,
 * poison, waking, magic points and the hull.
 */
#include "game/party.h"

#include "data/config.h"
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/tileset.h"
#include "game/context.h"
#include "game/location.h"
#include "game/map.h"
#include "game/stats.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The class tiles' names, by ClassType.
const char* const kClassTiles[8] = {"mage", "bard", "fighter", "druid",
                                    "tinker", "paladin", "ranger", "shepherd"};

constexpr int kMaxFood = 999900;    // hundredths
constexpr int kMaxGold = 9999;
constexpr int kMaxXp = 9999;
constexpr int kMaxStat = 50;
constexpr int kMaxMp = 99;
constexpr int kMaxReagent = 99;
// The ceiling for repairs; setShipHull itself accepts values up to 99.
constexpr int kMaxHull = 50;

void emit(PartyEvent::Type type, PartyMember* member)
{
    // The event lives on the stack and is gone when this function returns, so a listener must copy
    // what it wants to keep.
    PartyEvent e(type, member);
    if (qel.notifyBus)
        notify_emit(qel.notifyBus, SENDER_PARTY, &e);
}

// The value is taken as a long long so that callers can add first and limit afterwards without
// overflowing an int.
int clampInt(long long v, int lo, int hi)
{
    return int(v < lo ? lo : v > hi ? hi : v);
}

const Weapon* weaponRecord(int32_t index)
{
    if (!qel.config)
        return nullptr;
    const Weapon* w = index >= 0 ? qel.config->weapon(uint32_t(index)) : nullptr;
    // An index that is negative or unknown falls back to record 0, the entry that equip treats as
    // nothing in use. Null remains possible when there is no configuration or no record 0, so
    // callers test for it.
    return w ? w : qel.config->weapon(0);
}

const Armor* armorRecord(int32_t index)
{
    if (!qel.config)
        return nullptr;
    const Armor* a = index >= 0 ? qel.config->armor(uint32_t(index)) : nullptr;
    return a ? a : qel.config->armor(0);
}

const VarnelSaveIds* saveIds()
{
    return qel.config ? qel.config->usaveIds() : nullptr;
}

} // namespace

//----------------------------------------------------------------------------
// PartyMember

PartyMember::PartyMember(Party* p, SaveGamePlayerRecord* r) : record(r), party(p)
{
    if (!r)
        return;
    MapTile classTile = tileForClass(r->profession);
    if (const Creature* tmpl = getByTile(classTile)) {
        // This copies the whole template, including fields that describe the template's own
        // animation and maps, so those are reset at once. Type, tile and movement have to be set
        // after the copy or it would overwrite them.
        static_cast<Creature&>(*this) = *tmpl;
        animId = -1;
        onMaps = 0;
    }
    objType = CREATURE;
    tile = classTile;
    movement = MOVEMENT_ATTACK;
    const Weapon* w = weaponRecord(r->weapon);
    ranged = w && w->range != 0;
    // The status starts from nothing and is added through the base class by name. The member's own
    // addStatus would write the record back and send an event in the middle of construction.
    status = 0;
    Creature::addStatus(r->status);
}

PartyMember::~PartyMember()
{
    // This has to run here and not in the base destructor: while ~PartyMember runs, isPartyMember
    // still recognises the object. Later it would not, and removeFromMaps would delete the object
    // a second time.
    if (c)
        removeFromMaps();
}

void PartyMember::notify(int type)
{
    // A member that belongs to no party changes silently.
    if (party)
        emit(PartyEvent::Type(type), this);
}

const char* PartyMember::getName() const
{
    return record->name;
}

uint16_t PartyMember::getHitTile() const
{
    const Weapon* w = getWeapon();
    return w ? w->hitTile : 0;
}

uint16_t PartyMember::getMissTile() const
{
    const Weapon* w = getWeapon();
    return w ? w->missTile : 0;
}

int PartyMember::getHp() const
{
    return record->hp;
}

void PartyMember::setHp(int points)
{
    // Only the 16-bit range is kept here. The value may exceed hpMax, and the status stays as it
    // is even at 0.
    record->hp = uint16_t(clampInt(points, 0, 0xFFFF));
    notify(PartyEvent::GENERIC);
}

void PartyMember::addStatus(int s)
{
    Creature::addStatus(s);
    // The base class works out the resulting status; the record takes it from there, so that the
    // saved field follows the live one.
    record->status = getStatus();
    notify(PartyEvent::GENERIC);
}

void PartyMember::removeStatus(int s)
{
    Creature::removeStatus(s);
    record->status = getStatus();
    notify(PartyEvent::GENERIC);
}

int PartyMember::getAttackBonus() const
{
    const Weapon* w = getWeapon();
    if (w && (w->flags & 0x08))
        return 255;
    // Dexterity 39 gives 39, while 40 and above jump to 255, the same as a weapon with the flag
    // tested above.
    return record->dex < 40 ? record->dex : 255;
}

int PartyMember::getDefense() const
{
    const Armor* a = getArmor();
    return a ? a->defense : 0;
}

int PartyMember::getState() const
{
    int points = record->hp;
    if (points <= 0)
        return STATE_DEAD;
    // The state follows the hit points alone: 0 is dead, 1 to 23 fleeing, 24 and more barely
    // wounded.
    return points < 24 ? STATE_FLEEING : STATE_BARELY_WOUNDED;
}

void PartyMember::putToSleep()
{
    if (isDead())
        return;
    addStatus(STAT_SLEEPING);
    // A sleeper is drawn with the corpse tile until wakeUp puts the class tile back. An unknown
    // tile name gives id 0.
    const Tile* corpse = tilenames_find("corpse");
    tile = MapTile(corpse ? corpse->id : 0);
}

void PartyMember::wakeUp()
{
    // There is no test for being asleep, so the call also serves to restore the class tile of a
    // member whose tile was changed.
    removeStatus(STAT_SLEEPING);
    tile = tileForClass(record->profession);
}

bool PartyMember::applyDamage(Map* map, int damage, bool)
{
    if (isDead())
        return false;
    int left = int(record->hp) - damage;
    // STAT_DEAD is set when the result falls below 0: 10 damage to 10 hit points leaves 0 without
    // it, 11 sets it.
    if (left < 0) {
        setStatus(STAT_DEAD);
        record->hp = 0;
    } else {
        record->hp = uint16_t(clampInt(left, 0, 0xFFFF));
    }
    notify(PartyEvent::GENERIC);
    // Only a combat map gets a corpse and loses the member. Elsewhere a member who dies stays in
    // place and the result is true, which endTurn uses to flash poisoned members.
    if (map && map->type == MAPTYPE_COMBAT && isDead()) {
        const Tile* corpse = tilenames_find("corpse");
        Annotation* a = map->annotations.add(coords, MapTile(corpse ? corpse->id : 0));
        // The corpse's lifetime grows with the party: four members give 8.
        a->ttl = int16_t(party ? party->size() * 2 : 2);
        notify(PartyEvent::PLAYER_KILLED);
        // This takes the member off the maps but does not delete it; the party still owns it and
        // keeps it in its list.
        removeFromMaps();
        return false;
    }
    return true;
}

bool PartyMember::dealDamage(Map* map, Creature* target, int damage)
{
    // Read before the blow, because a target that dies may be deleted by the time the call
    // returns. False from the base class means it died, and its worth is then added to the
    // experience.
    int worth = target->getXp();
    if (Creature::dealDamage(map, target, damage))
        return true;
    record->xp = uint16_t(clampInt(int(record->xp) + worth, 0, kMaxXp));
    notify(PartyEvent::GENERIC);
    return false;
}

int PartyMember::getMaxMp() const
{
    int intel = record->intel;
    int mp;
    // With an intelligence of 25 a mage has 50, a druid 37, a tinker 12, and a bard, paladin or
    // ranger 25; the remaining classes have none. The limit of 99 below matters first for the
    // mage, from 50 upwards.
    switch (record->profession) {
    case CLASS_MAGE: mp = intel * 2; break;
    case CLASS_DRUID: mp = intel * 3 / 2; break;
    case CLASS_TINKER: mp = intel / 2; break;
    case CLASS_BARD:
    case CLASS_PALADIN:
    case CLASS_RANGER: mp = intel; break;
    default: mp = 0; break;
    }
    return std::min(mp, kMaxMp);
}

void PartyMember::adjustMp(int delta)
{
    // Callers never take more than the member has; the floor only keeps a
    // stray call from wrapping the 16-bit count.
    int mp = std::min(int(record->mp) + delta, getMaxMp());
    record->mp = uint16_t(std::max(mp, 0));
    notify(PartyEvent::GENERIC);
}

void PartyMember::setMp(int points)
{
    record->mp = uint16_t(clampInt(points, 0, 0xFFFF));
    notify(PartyEvent::GENERIC);
}

int PartyMember::getRealLevel() const
{
    // The level is not stored but read from the maximum hit points: 300 means level 3.
    // advanceLevel therefore raises a level by writing hpMax.
    return record->hpMax / 100;
}

int PartyMember::getMaxLevel() const
{
    int level = 1;
    // The thresholds double from 100 to 6400, the step to level 8. Experience of 450 passes 100,
    // 200 and 400 and gives level 4.
    for (int needed = 100; level < 8 && record->xp >= needed; needed *= 2)
        ++level;
    return level;
}

void PartyMember::advanceLevel()
{
    // A member can gain several levels in one call, since hpMax goes straight to the highest level
    // the experience allows.
    if (getRealLevel() == getMaxLevel())
        return;
    setStatus(STAT_GOOD);
    record->hpMax = uint16_t(100 * getMaxLevel());
    record->hp = record->hpMax;
    // Each of the three attributes rises once per call, however many levels were gained, and stops
    // at 50.
    for (uint16_t SaveGamePlayerRecord::*stat :
         {&SaveGamePlayerRecord::str, &SaveGamePlayerRecord::dex, &SaveGamePlayerRecord::intel})
        record->*stat = uint16_t(std::min(int(record->*stat) + 1 + qel_random(8), kMaxStat));
    notify(PartyEvent::ADVANCED_LEVEL);
}

void PartyMember::awardXp(int points)
{
    record->xp = uint16_t(clampInt(int(record->xp) + points, 0, kMaxXp));
    notify(PartyEvent::GENERIC);
}

bool PartyMember::heal(int type)
{
    // Hit points, death and poison are read before anything changes, so the cases below decide on
    // the state before the remedy. False means the remedy had nothing to act on, and then no event
    // is sent.
    const int hp = record->hp;
    const int hpMax = record->hpMax;
    const bool dead = isDead();
    const bool poisoned = (status & STATUS_POISONED) != 0;
    int gain = 0;
    switch (type) {
    case HT_NONE:
        return true;
    case HT_CURE:
        if (!poisoned)
            return false;
        removeStatus(STAT_POISONED);
        return true;
    case HT_FULLHEAL:
        if (dead || hp >= hpMax)
            return false;
        record->hp = uint16_t(hpMax);
        notify(PartyEvent::GENERIC);
        return true;
    case HT_CUREANDHEAL:
        if (dead || (!poisoned && hp >= hpMax))
            return false;
        if (poisoned)
            removeStatus(STAT_POISONED);
        if (hp < hpMax)
            record->hp = uint16_t(hpMax);
        notify(PartyEvent::GENERIC);
        return true;
    case HT_RESURRECT:
        if (!dead)
            return false;
        // Resurrection gives back the status but no hit points; the minimum below can only lower
        // them to hpMax.
        setStatus(STAT_GOOD);
        record->hp = uint16_t(std::min(hp, hpMax));
        notify(PartyEvent::GENERIC);
        return true;
    case HT_HEAL:
    case HT_CAMPHEAL:
    case HT_INNHEAL:
        if (dead || hp >= hpMax)
            return false;
        // The ordinary heal adds 75 to 99. Camping adds 99 plus the random bits kept by the mask
        // 0x77, so at most 218. The inn adds 100 plus an even number.
        if (type == HT_HEAL)
            gain = 75 + qel_random(256) % 25;
        else if (type == HT_CAMPHEAL)
            gain = 99 + (qel_random(256) & 0x77);
        else
            gain = 100 + 2 * qel_random(50);
        // The gain stops at the maximum: 250 of 300 with a gain of 80 gives 300.
        record->hp = uint16_t(std::min(hp + gain, hpMax));
        notify(PartyEvent::GENERIC);
        return true;
    default:
        return false;
    }
}

namespace {

// setArmor and setWeapon: the inventory counts of a kind of item, the
// record's index of the one in use, the new one's index and class mask.
int equip(uint16_t* counts, int countsSize, int32_t& inUse, int newIndex, uint16_t classMask,
          int klass)
{
    // Index 0 stands for nothing in use: it is available without a count, and none is taken or
    // given back for it.
    bool none = newIndex == 0;
    bool held = newIndex >= 0 && newIndex < countsSize && counts[newIndex] > 0;
    if (!none && !held)
        return 1;
    // Each class has one bit in the mask, so class 2 needs bit 0x4. The result 2 means the wrong
    // class, 1 that the item is not held; in both cases nothing has changed yet.
    if (klass < 0 || klass > 15 || !(classMask & (1u << klass)))
        return 2;
    // The item in use goes back before the new one is taken, as the counts hold only what nobody
    // uses. Changing from weapon 5 to the single weapon 3 raises weapons[5] by one and leaves
    // weapons[3] at 0. A count already at 65535 is not raised, so it cannot wrap.
    if (inUse > 0 && inUse < countsSize && counts[inUse] < 0xFFFF)
        ++counts[inUse];
    if (!none)
        --counts[newIndex];
    inUse = newIndex;
    return 0;
}

} // namespace

int PartyMember::setArmor(const Armor* armor)
{
    if (!armor || !party || !party->saveGame)
        return 1;
    // The size passed along must match the record's array, because equip checks the index against
    // nothing else.
    int r = equip(party->saveGame->armor, 8, record->armor, armor->index, armor->classMask,
                  record->profession);
    if (r == 0)
        notify(PartyEvent::GENERIC);
    return r;
}

int PartyMember::setWeapon(const Weapon* weapon)
{
    if (!weapon || !party || !party->saveGame)
        return 1;
    int r = equip(party->saveGame->weapons, 16, record->weapon, weapon->index, weapon->classMask,
                  record->profession);
    if (r == 0) {
        // ranged is a copy of what the weapon says, so it must be renewed wherever the weapon
        // changes, as the constructor and loseWeapon also do.
        ranged = weapon->range != 0;
        notify(PartyEvent::GENERIC);
    }
    return r;
}

int PartyMember::getDamage() const
{
    const Weapon* w = getWeapon();
    // The limit of the roll is strength plus weapon damage, held at 255: 30 and 40 give a limit of
    // 70.
    return qel_random(std::min(int(record->str) + (w ? w->damage : 0), 255));
}

int PartyMember::loseWeapon()
{
    notify(PartyEvent::GENERIC);
    int w = record->weapon;
    SaveGame* s = party ? party->saveGame : nullptr;
    // A spare of the same kind is used up first and the member keeps the weapon in hand. The
    // result is the count before the loss, so 3 spares return 3 and leave 2; 0 means that was the
    // last one and the hands are now empty.
    if (s && w > 0 && w < 16 && s->weapons[w] > 0)
        return s->weapons[w]--;
    record->weapon = 0;
    ranged = false;
    return 0;
}

const Weapon* PartyMember::getWeapon() const
{
    return weaponRecord(record->weapon);
}

const Armor* PartyMember::getArmor() const
{
    return armorRecord(record->armor);
}

int PartyMember::getSex() const
{
    return record->sex;
}

int PartyMember::getClass() const
{
    return record->profession;
}

void PartyMember::notifyOfChange()
{
    notify(PartyEvent::GENERIC);
}

MapTile PartyMember::tileForClass(int klass)
{
    const Tile* t = klass >= 0 && klass < 8 ? tilenames_find(kClassTiles[klass]) : nullptr;
    return MapTile(t ? t->id : 0);
}

bool isPartyMember(const Object* o)
{
    return dynamic_cast<const PartyMember*>(o) != nullptr;
}

//----------------------------------------------------------------------------
// Party: life, members and events

Party::Party(SaveGame* s) : saveGame(s)
{
    // Without a record the party stays empty. Most of the methods below use saveGame without a
    // test and need a party that has one.
    if (!s)
        return;
    // A dungeon's torch burns in the balloon's word of the record.
    if (s->location >= 17 && s->location <= 24)
        torchDuration = s->balloonState;
    makeMembers();
    // initTransport is used and not setTransport, so loading neither rewrites the saved transport
    // nor sends an event.
    if (const VarnelSaveIds* ids = saveIds())
        initTransport(ids->moduleId(uint8_t(s->transport)));
}

Party::~Party()
{
    for (PartyMember* m : members)
        delete m;
}

void Party::makeMembers()
{
    // A record claiming more members than it holds gets only those it has.
    int n = std::min<int>(saveGame->members, SAVEGAME_PLAYERS);
    // Each member points at the record slot of its own number, so position in the list and slot in
    // the record must stay equal.
    for (int i = 0; i < n; ++i)
        members.push_back(new PartyMember(this, &saveGame->players[i]));
}

void Party::syncMembers()
{
    // Pointers to members obtained earlier are invalid after this call. It is needed when record
    // slots trade places, since a member's tile, status and ranged flag come from the record it
    // was built from.
    for (PartyMember* m : members)
        delete m;
    members.clear();
    if (saveGame)
        makeMembers();
}

void Party::notify(int type, PartyMember* m)
{
    emit(PartyEvent::Type(type), m);
}

void Party::notifyOfChange(PartyMember* m, int type)
{
    notify(type, m);
}

PartyMember* Party::member(int index) const
{
    return index >= 0 && index < size() ? members[size_t(index)] : nullptr;
}

int Party::memberIndex(const Creature* creature) const
{
    for (int i = 0; i < size(); ++i)
        if (members[size_t(i)] == creature)
            return i;
    return -1;
}

void Party::setActivePlayer(int m)
{
    activePlayer = m;
    // The number is stored unchecked. One outside the party, such as -1, is announced with a null
    // member.
    notify(PartyEvent::ACTIVE_PLAYER_CHANGED, member(m));
}

bool Party::isImmobilized() const
{
    // A party without members counts as immobilized, and isDead answers in the same way.
    for (const PartyMember* m : members)
        if (!m->isDisabled())
            return false;
    return true;
}

bool Party::isDead() const
{
    for (const PartyMember* m : members)
        if (!m->isDead())
            return false;
    return true;
}

//----------------------------------------------------------------------------
// Provisions, karma and companions

void Party::adjustFood(int delta)
{
    uint32_t old = saveGame->food;
    saveGame->food = uint32_t(clampInt((long long)old + delta, 0, kMaxFood));
    // The event is sent only when the whole units change: going from 20099 to 20000 is silent, one
    // hundredth more gives 19999 and is announced.
    if (old / 100 != saveGame->food / 100)
        notify(PartyEvent::GENERIC);
}

void Party::adjustGold(int delta)
{
    saveGame->gold = uint16_t(clampInt((long long)saveGame->gold + delta, 0, kMaxGold));
    notify(PartyEvent::GENERIC);
}

bool Party::donate(int amount)
{
    if (saveGame->gold < amount)
        return false;
    saveGame->gold = uint16_t(saveGame->gold - amount);
    notify(PartyEvent::GENERIC);
    adjustKarma(saveGame->gold == 0 ? KA_GAVE_ALL_TO_BEGGAR : KA_GAVE_TO_BEGGAR);
    return true;
}

int Party::getChest()
{
    int amount = qel_random(50) + qel_random(8) + 10;
    adjustGold(amount);
    // The result is what the chest held, even when the gold limit of 9999 kept part of it out of
    // the purse.
    return amount;
}

void Party::adjustKarma(int action)
{
    // The working values: an elevated virtue (stored 0) counts as 100 and
    // may stay there; a stored value outside 1..99 (a damaged save) is
    // brought into that range first.
    int v[VIRT_MAX], cap[VIRT_MAX];
    bool elevated[VIRT_MAX];
    for (int i = 0; i < VIRT_MAX; ++i) {
        elevated[i] = saveGame->karma[i] == 0;
        cap[i] = elevated[i] ? 100 : 99;
        v[i] = elevated[i] ? 100 : clampInt(saveGame->karma[i], 1, 99);
    }
    // A virtue that is not elevated stops at 99; only attemptElevation takes it further.
    auto rise = [&](int i, int n) { v[i] = std::min(v[i] + n, cap[i]); };
    // The floor is 1 and not 0, because a stored 0 means elevated and losing karma would otherwise
    // reward the player.
    auto fall = [&](int i, int n) { v[i] = std::max(v[i] - n, 1); };
    bool limited = false;
    switch (action) {
    case KA_FOUND_ITEM: rise(VIRT_HONOR, 5); break;
    case KA_STOLE_CHEST:
        fall(VIRT_HONESTY, 1); fall(VIRT_JUSTICE, 1); fall(VIRT_HONOR, 1);
        break;
    case KA_GAVE_TO_BEGGAR:
    case KA_GAVE_ALL_TO_BEGGAR: rise(VIRT_COMPASSION, 2); limited = true; break;
    case KA_BRAGGED: fall(VIRT_HUMILITY, 5); break;
    case KA_HUMBLE: rise(VIRT_HUMILITY, 10); limited = true; break;
    case KA_CONSULTED_SEER:
    case KA_MEDITATION: rise(VIRT_SPIRITUALITY, 3); limited = true; break;
    case KA_BAD_MANTRA: fall(VIRT_SPIRITUALITY, 3); break;
    case KA_ATTACKED_GOOD:
        fall(VIRT_COMPASSION, 5); fall(VIRT_JUSTICE, 5); fall(VIRT_HONOR, 5);
        break;
    case KA_FLED_EVIL: fall(VIRT_VALOR, 2); break;
    case KA_FLED_GOOD: rise(VIRT_COMPASSION, 2); rise(VIRT_JUSTICE, 2); break;
    case KA_HEALTHY_FLED_EVIL: fall(VIRT_VALOR, 2); fall(VIRT_SACRIFICE, 2); break;
    case KA_KILLED_EVIL: rise(VIRT_VALOR, qel_random(2)); break;
    case KA_SPARED_GOOD: rise(VIRT_COMPASSION, 1); rise(VIRT_JUSTICE, 1); break;
    case KA_SCRIPT_SACRIFICE_UP: rise(VIRT_SACRIFICE, 5); break;
    case KA_SCRIPT_SACRIFICE_DOWN: fall(VIRT_SACRIFICE, 5); break;
    case KA_SCRIPT_DISHONEST:
        fall(VIRT_HONESTY, 10); fall(VIRT_JUSTICE, 10); fall(VIRT_HONOR, 10);
        break;
    case KA_SCRIPT_HONEST:
        rise(VIRT_HONESTY, 2); rise(VIRT_JUSTICE, 2); rise(VIRT_HONOR, 2);
        limited = true;
        break;
    case KA_USED_SKULL:
        for (int i = 0; i < VIRT_MAX; ++i)
            fall(i, 5);
        break;
    case KA_DESTROYED_SKULL:
        for (int i = 0; i < VIRT_MAX; ++i)
            rise(i, 10);
        break;
    default:
        break;
    }
    if (limited) {
        // One such gain in each block of 16 moves; past the counter's
        // range the limit no longer holds.
        uint32_t block = saveGame->moves / 16;
        // Leaving here drops the whole gain, since the working values have not been written back.
        // After a gift at move 35, in block 2, another at move 47 brings nothing, and at move 48
        // block 3 begins. 0xFFFFF is the last counter whose block still fits the 16-bit field.
        if (saveGame->moves <= 0xFFFFF && saveGame->lastKarmaAction == block)
            return;
        saveGame->lastKarmaAction = uint16_t(block);
    }
    notify(PartyEvent::GENERIC);
    for (int i = 0; i < VIRT_MAX; ++i) {
        if (!elevated[i]) {
            saveGame->karma[i] = uint16_t(v[i]);
        } else if (v[i] != 100) {
            // An elevated virtue that lost nothing keeps its stored 0. A loss of 5 stores 95 and
            // announces the lost eighth.
            saveGame->karma[i] = uint16_t(v[i]);
            notify(PartyEvent::LOST_EIGHTH);
        }
    }
}

bool Party::attemptElevation(int virtue)
{
    // The value has to be exactly 99: an elevated virtue, stored as 0, is turned away like one
    // that is too low.
    if (virtue < 0 || virtue >= VIRT_MAX || saveGame->karma[virtue] != 99)
        return false;
    saveGame->karma[virtue] = 0;
    notify(PartyEvent::GENERIC);
    return true;
}

bool Party::canEnterShrine(int virtue) const
{
    return virtue >= 0 && virtue < VIRT_MAX && (saveGame->runes & (1 << virtue));
}

namespace {

bool sameName(const SaveGamePlayerRecord& r, const char* name)
{
    // The comparison stops at the field's size, so a name that fills the field without a
    // terminator is not read past its end.
    return !std::strncmp(r.name, name, sizeof r.name);
}

} // namespace

bool Party::canPersonJoin(const char* name, Virtue* virtue) const
{
    if (!name)
        return false;
    for (int i = 1; i < SAVEGAME_PLAYERS; ++i)
        if (sameName(saveGame->players[i], name)) {
            // A person's profession number serves directly as the number of the virtue. The search
            // covers those who have already joined too; isPersonJoined tells them apart.
            if (virtue)
                *virtue = Virtue(saveGame->players[i].profession);
            return true;
        }
    return false;
}

bool Party::isPersonJoined(const char* name) const
{
    if (!name)
        return false;
    for (int i = 1; i < saveGame->members && i < SAVEGAME_PLAYERS; ++i)
        if (sameName(saveGame->players[i], name))
            return true;
    return false;
}

int Party::join(const char* name)
{
    int n = saveGame->members;
    if (!name || n > 7)
        return 1;
    int slot = -1;
    // Records from members onwards belong to people who have not joined yet, so only those are
    // searched.
    for (int i = n; i < SAVEGAME_PLAYERS && slot < 0; ++i)
        if (sameName(saveGame->players[i], name))
            slot = i;
    if (slot < 0)
        return 1;
    // The first player's level limits the party's size: with a maximum of 300 hit points, a fourth
    // member is refused.
    if (n >= saveGame->players[0].hpMax / 100)
        return 1;
    int virtue = saveGame->players[slot].profession;
    int karma = virtue >= 0 && virtue < VIRT_MAX ? saveGame->karma[virtue] : 0;
    // Karma 1 to 39 in the person's virtue refuses with 2. An elevated virtue is stored as 0 and
    // passes.
    if (karma >= 1 && karma <= 39)
        return 2;
    // The swap keeps the joined records together at the front. Both slots lie beyond the present
    // members, so their pointers stay right, and the new member is built from slot n afterwards.
    std::swap(saveGame->players[n], saveGame->players[slot]);
    saveGame->members = uint16_t(n + 1);
    PartyMember* joined = new PartyMember(this, &saveGame->players[n]);
    members.push_back(joined);
    notify(PartyEvent::MEMBER_JOINED, joined);
    return 0;
}

void Party::swapPlayers(int a, int b)
{
    // A command that chose nobody passes -1: there is nothing to swap.
    if (a < 0 || b < 0 || a >= size() || b >= size())
        return;
    std::swap(saveGame->players[a], saveGame->players[b]);
    // The list still points at the same slots, which now hold other people, so the members are
    // rebuilt. The active player then follows the person to the new slot, without an event of its
    // own.
    syncMembers();
    if (activePlayer == a)
        activePlayer = b;
    else if (activePlayer == b)
        activePlayer = a;
    notify(PartyEvent::GENERIC);
}

//----------------------------------------------------------------------------
// Torch, ship and transport

bool Party::burnTorch(int turns)
{
    // The record's word is shared with the balloon, so it must not be written when no torch burns:
    // storing 0 then would bring a flying balloon down.
    if (torchDuration != 0) {
        torchDuration = std::max(torchDuration - turns, 0);
        saveGame->balloonState = uint16_t(torchDuration);
        notify(PartyEvent::GENERIC);
    }
    return torchDuration > 0;
}

bool Party::lightTorch(int duration, bool useTorch)
{
    // Without useTorch the light costs nothing from the inventory. In both cases the duration is
    // added to what still burns.
    if (useTorch) {
        if (saveGame->torches == 0)
            return false;
        --saveGame->torches;
    }
    // The saved word holds 16 bits.
    torchDuration = clampInt((long long)torchDuration + duration, 0, 0xFFFF);
    saveGame->balloonState = uint16_t(torchDuration);
    worldhooks_sound(34);
    notify(PartyEvent::GENERIC);
    return true;
}

void Party::quenchTorch()
{
    torchDuration = 0;
    saveGame->balloonState = 0;
    notify(PartyEvent::GENERIC);
}

bool Party::isFlying() const
{
    // The shared word means flight only while no torch burns; otherwise the torch's remaining
    // turns would look like a balloon in the air.
    return saveGame && saveGame->balloonState != 0 && torchDuration <= 0;
}

bool Party::damageShip(unsigned amount)
{
    // Compared before subtracting, as the unsigned difference would wrap. A hull of 10 survives 10
    // damage with 0 left and is lost at 11.
    bool lost = saveGame->shipHull < amount;
    saveGame->shipHull = uint16_t(lost ? 0 : saveGame->shipHull - amount);
    notify(PartyEvent::GENERIC);
    return lost;
}

void Party::healShip(unsigned amount)
{
    saveGame->shipHull = uint16_t(std::min<unsigned long long>(
        (unsigned long long)saveGame->shipHull + amount, kMaxHull));
    notify(PartyEvent::GENERIC);
}

void Party::setShipHull(int hull)
{
    uint16_t v = uint16_t(clampInt(hull, 0, 99));
    if (v == saveGame->shipHull)
        return;
    saveGame->shipHull = v;
    notify(PartyEvent::GENERIC);
}

void Party::initTransport(const MapTile& t)
{
    transport = t;
    const Tile* tileType = Tileset::findTileById(t.id);
    // A tile without a type or rule has no flags and counts as travelling on foot.
    uint16_t flags = tileType && tileType->rule ? tileType->rule->flags : 0;
    int kind = TRANSPORT_FOOT;
    if (flags & RULE_HORSE)
        kind = TRANSPORT_HORSE;
    else if (flags & RULE_SHIP)
        kind = TRANSPORT_SHIP;
    else if (flags & RULE_BALLOON)
        kind = TRANSPORT_BALLOON;
    // The context takes its own copy of the kind, which the scripts' party native reads. It is
    // skipped while there is no context.
    if (c)
        c->transportContext = kind;
}

void Party::setTransport(MapTile t)
{
    // The saved byte is changed only when the configuration has the id table to translate the
    // tile; the working transport changes either way.
    if (const VarnelSaveIds* ids = saveIds())
        saveGame->transport = ids->varnelId(t);
    initTransport(t);
    notify(PartyEvent::GENERIC);
}

int Party::getDirection() const
{
    return tile_getTileType(transport) ? tile_getDirection(transport) : DIR_NONE;
}

void Party::setDirection(int dir)
{
    if (tile_getTileType(transport))
        tile_setDirection(transport, dir);
}

void Party::adjustReagent(int reagent, int delta)
{
    if (reagent < 0 || reagent >= 8)
        return;
    uint16_t& n = saveGame->reagents[reagent];
    uint16_t v = uint16_t(clampInt((long long)n + delta, 0, kMaxReagent));
    // A change that the limits of 0 and 99 swallow completely sends no event.
    if (v == n)
        return;
    n = v;
    notify(PartyEvent::GENERIC);
}

int Party::getReagent(int reagent) const
{
    return reagent >= 0 && reagent < 8 ? saveGame->reagents[reagent] : 0;
}

uint16_t* Party::getReagentPtr(int reagent) const
{
    // Writing through this pointer passes by the limit and the event of adjustReagent, so the
    // caller has to see to both.
    return reagent >= 0 && reagent < 8 ? &saveGame->reagents[reagent] : nullptr;
}

//----------------------------------------------------------------------------
// Rest, tile effects, the end of a turn and revival

bool Party::applyRest(int healType)
{
    bool healed = false;
    for (PartyMember* m : members) {
        // Magic points are refilled for each member, dead or not, while heal refuses the dead. The
        // result is true when at least one member gained hit points.
        m->setMp(m->getMaxMp());
        if (m->record->hp < m->record->hpMax && m->heal(healType))
            healed = true;
    }
    return healed;
}

void Party::applyEffect(int which, Map* map, int effect)
{
    // One member always suffers; the whole party each by chance.
    auto chosen = [&](int i, int odds) {
        // A number of 0 or more picks exactly that member; a negative one lets each member roll,
        // with odds of one in two for damage and sleep and one in five for poison.
        if (which >= 0)
            return i == which;
        return qel_random(odds) == 0;
    };
    int mask = 0;
    switch (effect) {
    case EFFECT_FALLING:
        worldhooks_sound(29);
        // fall through
    case EFFECT_FIRE:
    case EFFECT_LAVA:
        for (int i = 0; i < size(); ++i) {
            PartyMember* m = members[size_t(i)];
            if (m->isDead() || !chosen(i, 2))
                continue;
            m->applyDamage(map, 16 + qel_random(32), false);
            mask |= 1 << i;
        }
        // Damage is heard only when somebody was hit, unlike sleep and poison, whose sound plays
        // in any case.
        if (mask)
            worldhooks_sound(effect == EFFECT_FALLING ? 22 : 12);
        break;
    case EFFECT_SLEEP:
        for (int i = 0; i < size(); ++i) {
            PartyMember* m = members[size_t(i)];
            if (m->isDisabled() || !chosen(i, 2))
                continue;
            // Poison is taken away before the member falls asleep, so the two do not go on
            // together.
            m->removeStatus(STAT_POISONED);
            m->putToSleep();
            mask |= 1 << i;
        }
        worldhooks_sound(11);
        break;
    case EFFECT_POISON:
    case EFFECT_POISON_FIELD:
        for (int i = 0; i < size(); ++i) {
            PartyMember* m = members[size_t(i)];
            if (m->isDead() || (m->status & STATUS_POISONED) || !chosen(i, 5))
                continue;
            m->addStatus(STAT_POISONED);
            mask |= 1 << i;
        }
        worldhooks_sound(12);
        break;
    default:
        return;
    }
    // Bit i of the mask stands for member i, so the flash shows exactly those who were affected.
    if (mask && c && c->stats)
        c->stats->flashPlayers(mask);
}

void Party::endTurn()
{
    ++saveGame->moves;
    // Without a location the turn counts as one in the open world, with no map for the damage.
    int context = c && c->location ? c->location->context : CTX_WORLD;
    Map* map = c && c->location ? c->location->map : nullptr;
    bool combat = (context & CTX_COMBAT) != 0;
    int flash = 0;
    for (int i = 0; i < size(); ++i) {
        PartyMember* m = members[size_t(i)];
        // Food, poison and waking rest during combat, while the magic points below recover there
        // too.
        if (!combat) {
            // Each living member eats one hundredth, so four of them use up a whole unit in 25
            // turns.
            if (!m->isDead())
                adjustFood(-1);
            if ((m->status & STATUS_POISONED) && m->applyDamage(map, 2, false))
                flash |= 1 << i;
            if (m->isAsleep() && qel_random(5) == 0)
                m->wakeUp();
        }
        if (!m->isDisabled() && m->record->mp < m->getMaxMp())
            ++m->record->mp;
    }
    if (flash) {
        worldhooks_sound(13);
        if (c && c->stats)
            c->stats->flashPlayers(flash);
    }
    // Hunger is only announced here; this method takes no hit points for it.
    if (!combat && saveGame->food == 0)
        notify(PartyEvent::STARVING);
    // The context must be the world alone, without another bit. The hull then gains a point on one
    // turn in four until it reaches 50.
    if (context == CTX_WORLD && saveGame->shipHull < kMaxHull && qel_random(4) == 0) {
        ++saveGame->shipHull;
        notify(PartyEvent::GENERIC);
    }
}

void Party::reviveParty()
{
    for (PartyMember* m : members) {
        // Waking comes first because it restores the class tile, which a sleeper has exchanged for
        // the corpse.
        m->wakeUp();
        m->setStatus(STAT_GOOD);
        m->record->hp = m->record->hpMax;
    }
    // Index 0 means no item and is left alone. What the members have in use stands in their own
    // records and is kept.
    for (int i = 1; i < 8; ++i)
        saveGame->armor[i] = 0;
    for (int i = 1; i < 16; ++i)
        saveGame->weapons[i] = 0;
    saveGame->gold = 200;
    // That is 200 units and 99 hundredths, so the display falls to 199 only after 100 hundredths
    // have been eaten.
    saveGame->food = 20099;
    const Tile* avatar = tilenames_find("avatar");
    MapTile walking(avatar ? avatar->id : 0);
    if (const VarnelSaveIds* ids = saveIds())
        saveGame->transport = ids->varnelId(walking);
    // The record was written just above, so this does the rest of setTransport without its extra
    // event.
    initTransport(walking);
    notify(PartyEvent::GENERIC);
    notify(PartyEvent::PARTY_REVIVED);
}

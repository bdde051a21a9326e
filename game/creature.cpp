/*
 * Runs a creature's life: its status and hit points, its combat turn, its effects on the outer
 * map, and the random picks that decide which creature appears. In a fight, act settles on an
 * action, finds a target with nearestOpponent and then hands over to meleeAttack, castSleep,
 * teleport or a world hook. Blows and harmful tiles both go through applyDamage, where a creature
 * may die, spawn another or divide; a false result means it has left its maps. Templates come from
 * the configuration in qel and the running game is reached through c, so the helpers supply
 * fallbacks for when these are null.
 */
#include "game/creature.h"

#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/tileset.h"
#include "display/view.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/direction.h"
#include "game/location.h"
#include "game/map.h"
#include "game/party.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"

#include <strings.h>

//----------------------------------------------------------------------------
// Helpers

namespace {

// Falls back to default-constructed settings when none are loaded. The record is static so that
// the returned reference stays valid after the call.
const SettingsData& settings()
{
    static const SettingsData defaults;
    return qel.settings ? *qel.settings : defaults;
}

uint16_t symbol(const char* name)
{
    return qel.config ? qel.config->intern(name) : 0;
}

Party* party()
{
    return c ? c->party : nullptr;
}

int auraType()
{
    return c ? c->aura.type : Aura::NONE;
}

// The bit of a status letter; 0 for any other letter.
uint16_t statusBit(int status)
{
    switch (status) {
    case STAT_POISONED: return STATUS_POISONED;
    case STAT_SLEEPING: return STATUS_ASLEEP;
    case STAT_DEAD: return STATUS_DEAD;
    default: return 0;
    }
}

// The four field tiles that a random ranged attack chooses from.
const char* const kFieldTiles[4] = {"poison_field", "energy_field", "fire_field", "sleep_field"};

// A teleport draws squares until it finds one it may stand on; a map
// without one must not hold the fight forever, so the search is bounded.
constexpr int kTeleportTries = 1000;

// Takes every other object at the creature's cell off its map and deletes
// it, keeping those that keep(object) spares; whether any went.
template <class Keep>
bool sweepCell(Map* map, const Creature* self, Keep keep)
{
    // The caller uses the result to decide whether a sound plays and whether the creature's effect
    // counts as having happened.
    bool any = false;
    for (auto it = map->objects.begin(); it != map->objects.end();) {
        Object* o = *it;
        // The creature itself and party members are spared before keep is asked, so a keep that
        // always answers false still cannot remove them.
        if (o == self || o->coords != self->coords || isPartyMember(o) || keep(o)) {
            ++it;
            continue;
        }
        // The context remembers the ship last left; it must not outlive it.
        if (c && c->lastShip == o)
            c->lastShip = nullptr;
        // removeObject hands back the iterator to go on from, so only the branch that keeps an
        // object advances it; advancing here as well would skip an object.
        it = map->removeObject(it, true);
        any = true;
    }
    return any;
}

} // namespace

//----------------------------------------------------------------------------
// Construction, names and status

Creature::Creature(const Creature* tmpl) : Creature(*tmpl)
{
    // The copy takes over everything else from the template, but an animation and a count of maps
    // belong to one individual, so it starts with neither.
    animId = -1;
    onMaps = 0;
}

const char* Creature::getName() const
{
    return qel.config ? qel.config->confString(name) : "";
}

void Creature::addStatus(int s)
{
    status |= statusBit(s);
}

// A letter without a bit gives a mask of all ones, so nothing is cleared.
void Creature::removeStatus(int s)
{
    status &= uint16_t(~statusBit(s));
}

// Replaces all earlier statuses. STAT_GOOD has no bit, so setting it simply clears everything. The
// animated flag is untouched; only putToSleep and wakeUp change that together with the sleep bit.
void Creature::setStatus(int s)
{
    status = 0;
    addStatus(s);
}

// Several bits can be set at once, and the gravest is reported. A poisoned creature that falls
// asleep reads as sleeping, and as poisoned again once it wakes.
StatusType Creature::getStatus() const
{
    if (status & STATUS_DEAD)
        return STAT_DEAD;
    if (status & STATUS_ASLEEP)
        return STAT_SLEEPING;
    if (status & STATUS_POISONED)
        return STAT_POISONED;
    return STAT_GOOD;
}

// The dead are left alone, so a corpse never gains the sleep bit. Stopping the animation goes with
// the bit, and wakeUp undoes both.
void Creature::putToSleep()
{
    if (isDead())
        return;
    addStatus(STAT_SLEEPING);
    animated = false;
}

void Creature::wakeUp()
{
    status &= uint16_t(~STATUS_ASLEEP);
    animated = true;
}

bool Creature::isAttackable() const
{
    if (attributes & CA_UNATTACKABLE)
        return false;
    const Tile* t = Tileset::findTileById(tile.id);
    // A horse counts as unattackable only while its movement is fixed; one that moves can be
    // fought. A tile that is not found, or has no rule, leaves the creature attackable.
    if (t && t->rule && (t->rule->flags & RULE_HORSE) && movement == MOVEMENT_FIXED)
        return false;
    return true;
}

// The checks run from worst to best and the first match wins. With a base of 100 the limits are
// 25, 50 and 75, so 24 hit points are critical and 60 lightly wounded. With a base of 48 the
// limits 12 and 24 lie within the fleeing range, so critical and heavily wounded never occur.
int Creature::getState() const
{
    // The thresholds are the base's quarters, taken by shifts.
    int base = basehp;
    if (hp <= 0)
        return STATE_DEAD;
    if (hp < 24)
        return STATE_FLEEING;
    if (hp < (base >> 2))
        return STATE_CRITICAL;
    if (hp < (base >> 1))
        return STATE_HEAVILY_WOUNDED;
    if (hp < (base >> 2) + (base >> 1))
        return STATE_LIGHTLY_WOUNDED;
    return STATE_BARELY_WOUNDED;
}

//----------------------------------------------------------------------------
// Hit points and damage

int Creature::getDamage() const
{
    // The drawn value is read as two decimal digits: its low nibble's
    // value below ten, and its high nibble as the tens.
    int r = qel_random(basehp / 4);
    // A draw of 37 gives 37 % 10 = 7 and 37 / 16 = 2 tens, so 27 points of damage.
    return (r % 10) + (r / 16) * 10;
}

// A negative value asks for a random strength; zero or more is taken as given, subject to the
// minimum. That minimum equals the fleeing limit in getState, so no creature starts out fleeing.
// The OR can exceed the base: with a base of 100, a draw of 77 gives 77 | 50 = 127.
int Creature::setInitialHp(int value)
{
    // A random part ORed with half the base keeps fresh creatures at least
    // half strong; 24 is the least a creature starts with.
    int v = value >= 0 ? value : (qel_random(basehp) | (basehp / 2));
    hp = int16_t(v < 24 ? 24 : v);
    return hp;
}

void Creature::setRandomRanged()
{
    // One draw serves both tiles, so a hit and a miss leave the same kind of field.
    rangedHitTile = rangedMissTile = symbol(kFieldTiles[qel_random(4)]);
}

// Returns whether the creature is still alive. After false it is off its maps, and callers must
// not rely on it any more. byParty only selects the message that shows the experience; no
// experience is credited here.
bool Creature::applyDamage(Map* map, int damage, bool byParty)
{
    // An invulnerable creature keeps its hit points, yet still gets a message for its present
    // state.
    if (id != CREATURE_INVULNERABLE) {
        int left = hp - damage;
        // Clamped at zero: 10 hit points less 25 would be -15, but 0 is stored, which getState
        // reads as dead.
        hp = int16_t(left < 0 ? 0 : left);
    }
    const char* who = getName();
    switch (getState()) {
    case STATE_DEAD: {
        if (byParty)
            worldhooks_message("%c%s Killed!%c\nExp. %d\n", TEXT_RED, who, TEXT_NORMAL, int(xp));
        else
            worldhooks_message("%c%s Killed!%c\n", TEXT_RED, who, TEXT_NORMAL);
        const SettingsData& s = settings();
        if ((attributes & CA_SPAWNS) && s.enhancements && s.gazerSpawnsInsects && map)
            if (const Creature* spawned = qel.config ? qel.config->creature(spawn) : nullptr)
                map->addCreature(spawned, coords);
        // The map it died on lets go of it even when that map is not on the
        // location stack, so that no map keeps a deleted creature.
        if (map && map->removeObject(this, false) && onMaps > 0)
            --onMaps;
        // This comes after the direct removal above, which has already lowered onMaps for that
        // map, so the map is not counted twice.
        removeFromMaps();
        return false;
    }
    case STATE_FLEEING:
        worldhooks_message("%c%s Fleeing!%c\n", TEXT_YELLOW, who, TEXT_NORMAL);
        break;
    case STATE_CRITICAL:
        worldhooks_message("%s Critical!\n", who);
        break;
    case STATE_HEAVILY_WOUNDED:
        worldhooks_message("%s Heavily Wounded!\n", who);
        break;
    case STATE_LIGHTLY_WOUNDED:
        worldhooks_message("%s Lightly Wounded!\n", who);
        break;
    default:
        worldhooks_message("%s Barely Wounded!\n", who);
        break;
    }
    // Only survivors get here, since the dead case has returned. Half of them try to divide, and
    // divide can still refuse.
    if ((attributes & CA_DIVIDES) && qel_random(2) == 0 && map)
        divide(map);
    return true;
}

bool Creature::dealDamage(Map* map, Creature* target, int damage)
{
    return target->applyDamage(map, damage, isPartyMember(this));
}

bool Creature::divide(Map* map)
{
    int dir = dirRandomDir(map->getValidMoves(coords, tile));
    const SettingsData& s = settings();
    // Nothing has changed yet at this point, so a creature with no free direction stays whole.
    if (!s.enhancements || dir == DIR_NONE || !s.slimeDivides)
        return false;
    worldhooks_message("%s Divides!\n", getName());
    Coords at = coords;
    map_move(at, dir, map);
    Creature* copy = map->addCreature(this, at);
    // Rounding up keeps both parts alive: 1 hit point becomes 1 and 1, and 25 becomes 13 and 13.
    // The half is computed once, before either creature's hp is written, so the two end up equal.
    int half = (hp + 1) / 2;
    copy->hp = int16_t(half);
    hp = int16_t(half);
    return true;
}

bool Creature::spawnOnDeath(Map* map)
{
    const SettingsData& s = settings();
    if (!s.enhancements || !s.gazerSpawnsInsects)
        return false;
    if (const Creature* spawned = qel.config ? qel.config->creature(spawn) : nullptr)
        map->addCreature(spawned, coords);
    // True means that the settings allow spawning, even if the configuration has no creature for
    // the spawn id.
    return true;
}

void Creature::applyTileEffect(Map* map, int effect)
{
    if (effect == EFFECT_NONE)
        return;
    worldhooks_need(worldHooks.updateScreen, "screen update")();
    switch (effect) {
    case EFFECT_FIRE:
    case EFFECT_LAVA:
        // Fire and lava count as one danger: resisting either protects from both.
        if (resists != EFFECT_FIRE && resists != EFFECT_LAVA)
            applyDamage(map, qel_random(127), false);
        break;
    case EFFECT_POISON_FIELD:
        if (resists != EFFECT_POISON_FIELD)
            applyDamage(map, qel_random(127), false);
        break;
    case EFFECT_SLEEP:
        // The weaker the creature, the likelier it sleeps. With 51 hit points, 204 of the 255
        // possible draws succeed, or 80 percent; from 255 hit points up none does.
        if (resists != EFFECT_SLEEP && qel_random(255) >= hp)
            putToSleep();
        break;
    default:
        break;
    }
}

//----------------------------------------------------------------------------
// Opponents and hiding

Creature* Creature::nearestOpponent(Map* map, int* distance, bool ranged)
{
    // Returns null when there is no opponent, and then leaves *distance as it was, so callers set
    // it beforehand. The ranged flag selects which distance function ranks the candidates.
    bool member = isPartyMember(this);
    bool jinx = auraType() == Aura::JINX;
    Creature* best = nullptr;
    int bestDistance = 0xFFFF;
    for (Object* o : map->objects) {
        Creature* other = dynamic_cast<Creature*>(o);
        if (!other || other == this)
            continue;
        bool otherMember = isPartyMember(other);
        // Members fight the rest; under a jinx the rest fight each other.
        bool opponent = member != otherMember || (!member && !otherMember && jinx);
        if (!opponent)
            continue;
        int d = ranged ? map_distance(coords, other->coords, map)
                       : map_movementDistance(coords, other->coords, map);
        if (d < 0)
            continue;   // another level
        // A tie replaces the earlier find half the time. Of three equally near opponents the last
        // is chosen with chance 1/2 and the first two with 1/4 each.
        if (d < bestDistance || (d == bestDistance && best && qel_random(2) == 0)) {
            best = other;
            bestDistance = d;
        }
    }
    if (best && distance)
        *distance = bestDistance;
    return best;
}

bool Creature::hideOrShow(Map* map)
{
    int d = 0;
    // Without an opponent the flag keeps its last value instead of being reset.
    if (nearestOpponent(map, &d, false))
        visible = d <= 4;
    return visible;
}

//----------------------------------------------------------------------------
// A combat turn

void Creature::teleport(Map* map)
{
    // In a running game the level is that of the current location, so the jump never leads to
    // another floor.
    int z = c && c->location ? c->location->coords.z : coords.z;
    bool retried = false;
    for (int i = 0; i < kTeleportTries; ++i) {
        Coords at;
        at.y = qel_random(map->height);
        at.x = qel_random(map->width);
        at.z = z;
        const Tile* t = map->tileTypeAt(at, 2);
        const TileRule* r = t ? t->rule : nullptr;
        if (!r || !(r->walkOnDirs & DIR_MASK_ADVANCE) || (r->movementMask & MASK_CREATURE_UNWALKABLE))
            continue;
        // A square that slows is taken only when a second try finds one too.
        if (r->speed != 0 && !retried) {
            // Allows one refusal for the whole search, not one per square: after it, the next
            // walkable square is accepted, slow or not.
            retried = true;
            continue;
        }
        prevCoords = coords;
        coords = at;
        return;
    }
}

void Creature::castSleep(Map* map)
{
    worldhooks_message("\nSleep!\n");
    worldhooks_need(worldHooks.spellEffect, "spell effects")('s', -1, 25);
    // Cast by a party member, this shows the effect but puts nobody to sleep.
    if (isPartyMember(this))
        return;
    for (Object* o : map->objects) {
        if (!isPartyMember(o))
            continue;
        Creature* m = static_cast<Creature*>(o);
        // getStatus must be good, so poisoned members are passed over as well as sleeping and dead
        // ones. Each of the others has an even chance.
        if (m->getStatus() == STAT_GOOD && qel_random(2) == 0)
            m->putToSleep();
    }
}

void Creature::meleeAttack(Map* map, Creature* target)
{
    worldhooks_sound(8);
    Coords at = target->coords;
    // Noted before the blow, because a target that dies leaves its maps and should not be looked
    // at afterwards.
    bool targetIsMember = isPartyMember(target);
    auto flash = worldhooks_need(worldHooks.flashTile, "tile flash");
    if (!worldhooks_need(worldHooks.attackHit, "hit rule")(this, target)) {
        flash(at, symbol("miss_flash"), 1);
        return;
    }
    worldhooks_sound(7);
    flash(at, symbol("hit_flash"), 4);
    bool standing = dealDamage(map, target, getDamage());
    Party* p = party();
    // Theft needs a party member who is still standing after the hit; a miss has already returned.
    if (!targetIsMember || !standing || !p)
        return;
    // Gold goes in one hit out of four, at most 62 pieces, while food is taken on every such hit.
    if ((attributes & CA_STEALS_GOLD) && qel_random(4) == 0) {
        worldhooks_sound(16);
        p->adjustGold(-qel_random(63));
    }
    if (attributes & CA_STEALS_FOOD) {
        worldhooks_sound(16);
        p->adjustFood(-2500);
    }
}

void Creature::act(CombatController* combat)
{
    Map* map = worldhooks_need(worldHooks.combatMap, "combat map")(combat);
    // A sleeper wakes with a chance of 1 in 8 and then acts in the same turn; otherwise the turn
    // ends here.
    if (isAsleep() && !isDead()) {
        if (qel_random(8) != 0)
            return;
        wakeUp();
    }
    // Set before the aura is read below, so the creature's own negation also stops its magic
    // missile and sleep spell. A sleeper has already returned and does not renew it.
    if ((attributes & CA_NEGATES) && c)
        c->aura.set(Aura::NEGATE, 2);

    enum Action { TELEPORT, RANGED, SLEEP, FLEE, ADVANCE, MELEE };
    Action action;
    bool negated = auraType() == Aura::NEGATE;
    // The first that applies; a magic missile that the negate aura stops
    // leaves the creature to flee or close in, without a try at a sleep
    // spell.
    if ((movementFlags & MF_TELEPORTS) && qel_random(8) == 0) {
        action = TELEPORT;
    } else {
        bool shot = ranged && qel_random(4) == 0;
        if (shot && !(rangedHitTile == symbol("magic_flash") && negated))
            action = RANGED;
        else if (!shot && (attributes & CA_CASTS_SLEEP) && !negated && qel_random(4) == 0)
            action = SLEEP;
        else if (getState() == STATE_FLEEING)
            action = FLEE;
        else
            action = ADVANCE;
    }

    int distance = 0;
    // Chosen after the action because a shot ranks opponents by a different distance. Every action
    // needs a target, even a teleport.
    Creature* target = nearestOpponent(map, &distance, action == RANGED);
    if (!target)
        return;
    if (attributes & CA_CAMOUFLAGED) {
        int near = 0;
        // Measured again without the ranged flag, since the distance above may be that of a shot.
        // A creature that stays hidden gives up its turn.
        if (nearestOpponent(map, &near, false)) {
            visible = near <= 4;
            if (!visible)
                return;
        } else if (!visible) {
            return;
        }
    }
    // Only an advance turns into a blow; a fleeing creature does not strike, even at an adjacent
    // opponent.
    if (action == ADVANCE && distance < 2)
        action = MELEE;

    switch (action) {
    case MELEE:
        meleeAttack(map, target);
        break;
    case SLEEP:
        castSleep(map);
        break;
    case RANGED:
        // The field has to be drawn before the hook is called with this creature.
        if (attributes & CA_RANDOM_RANGED)
            setRandomRanged();
        worldhooks_sound(8);
        worldhooks_need(worldHooks.creatureRangedAttack, "ranged attack")(
            combat, this, map_getRelativeDirection(coords, target->coords, map));
        break;
    case TELEPORT:
        teleport(map);
        break;
    case ADVANCE:
    case FLEE:
        if (moveCombatObject(action == FLEE ? CA_FLEE : CA_ADVANCE, map, this, target->coords) &&
            map_outOfBounds(map, coords)) {
            worldhooks_message("\n%c%s Flees!%c\n", TEXT_YELLOW, getName(), TEXT_NORMAL);
            if ((attributes & CA_GOOD) && party())
                party()->adjustKarma(KA_SPARED_GOOD);
            // This deletes the creature, so the name and karma are dealt with first and the
            // function returns at once; going on to animateMovement would use freed memory.
            map->removeObject(this, true);
            return;
        }
        break;
    }
    animateMovement();
}

//----------------------------------------------------------------------------
// The outer maps

bool Creature::specialEffect()
{
    if (!c || !c->location || !c->location->map)
        return false;
    Location* here = c->location;
    Map* map = here->map;
    bool onParty = coords == here->coords;
    switch (id) {
    case CREATURE_WHIRLPOOL:
        if (onParty && c->transportContext == TRANSPORT_SHIP) {
            worldhooks_soundAndWait(26);
            worldhooks_need(worldHooks.damageShip, "ship damage")(-1, 10);
            if (const Coords* lake = map->getLabel(symbol("lockelake")))
                here->coords = *lake;
            if (c->party)
                c->party->setDirection(DIR_WEST);
            // The whirlpool leaves the spot where it struck, so it does not catch the ship there
            // again, even on a map without the label.
            prevCoords = coords;
            coords = Coords(0, 0, 0);
            return true;
        }
        // It swallows what floats: everything but the creatures that
        // neither swim nor sail, and those that fly.
        if (sweepCell(map, this, [](const Object* o) {
                const Creature* k = dynamic_cast<const Creature*>(o);
                return k && (!(k->movementFlags & (MF_SWIMS | MF_SAILS)) ||
                             (k->movementFlags & MF_FLIES));
            })) {
            worldhooks_soundAndWait(26);
            return true;
        }
        return false;
    case CREATURE_TWISTER:
        if (onParty && c->transportContext != TRANSPORT_BALLOON) {
            worldhooks_soundAndWait(27);
            if (c->transportContext == TRANSPORT_SHIP) {
                auto damageShip = worldhooks_need(worldHooks.damageShip, "ship damage");
                // Up to four blows of 10 each, ending early once the hook returns true.
                for (int i = 0; i < 4; ++i)
                    if (damageShip(-1, 10))
                        break;
            } else {
                worldhooks_need(worldHooks.damageParty, "party damage")(0, 75);
            }
            return true;
        }
        // Spares nothing beyond what sweepCell itself protects, so flyers go too.
        if (sweepCell(map, this, [](const Object*) { return false; })) {
            worldhooks_soundAndWait(27);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// True means that the action takes the place of the creature's move; false lets it move as usual.
bool Creature::specialAction()
{
    if (!c || !c->location || !c->location->map)
        return false;
    const Location* here = c->location;
    const Map* map = here->map;
    const Coords& partyAt = here->coords;
    switch (id) {
    case CREATURE_PIRATE_SHIP: {
        // Its guns fire broadside at a party in line within three squares.
        bool inLine = (coords.x == partyAt.x || coords.y == partyAt.y) &&
                      map_movementDistance(coords, partyAt, map) <= 3;
        int toParty = map_getRelativeDirection(coords, partyAt, map);
        int broadsides = dirGetBroadsidesDirs(tile_getTileType(tile) ? tile_getDirection(tile) : 0);
        // Both conditions must hold: a party straight ahead of the bow is in line, but its
        // direction is not in the broadside mask.
        if (!inLine || !(toParty & broadsides))
            return false;
        worldhooks_sound(21);
        auto fire = worldhooks_need(worldHooks.fireAt, "cannon shots");
        // The shot goes along the path square by square and stops at the first where the hook
        // returns true. The turn is spent even if nothing is hit.
        for (const Coords& at : worldhooks_need(worldHooks.actionPath, "shot paths")(
                 toParty, broadsides, coords, 1, 3, nullptr, false))
            if (fire(at, false))
                break;
        return true;
    }
    case 21:
    case 47:
    case 50:
    case 51: {
        // Breath, within three squares, outside towns, half the time; the
        // creature still moves afterwards.
        if (map_distance(coords, partyAt, map) <= 3 && qel_random(2) == 0 &&
            !(here->context & CTX_CITY)) {
            worldhooks_sound(8);
            auto breathe = worldhooks_need(worldHooks.creatureRangeAttack, "ranged attacks");
            // Unlike the ship's guns this accepts all directions, so the creature's facing does
            // not matter.
            for (const Coords& at : worldhooks_need(worldHooks.actionPath, "shot paths")(
                     map_getRelativeDirection(coords, partyAt, map), DIR_MASK_ALL, coords, 1, 3,
                     nullptr, false))
                if (breathe(at, this))
                    break;
        }
        return false;
    }
    default:
        // A pause costs exactly one turn: the first call switches to following and returns true,
        // and later calls return false.
        if (movement == MOVEMENT_PAUSED) {
            movement = MOVEMENT_FOLLOW;
            return true;
        }
        return false;
    }
}

//----------------------------------------------------------------------------
// Picks

Creature* Creature::getByTile(const MapTile& t)
{
    return qel.config ? qel.config->creatureOfTile(t.id) : nullptr;
}

// Ignores case, and the first match in table order wins. The result is the table's own entry, not
// a copy, so changing it would change the template.
Creature* Creature::getByName(const char* text)
{
    if (!qel.config || !text)
        return nullptr;
    uint32_t n = 0;
    Creature* const* table = qel.config->creatureTable(&n);
    for (uint32_t i = 0; i < n; ++i)
        if (!strcasecmp(table[i]->getName(), text))
            return table[i];
    return nullptr;
}

namespace {

// The template shown by the tile that lies `offset` tiles after the tile of
// creature `base`.
Creature* afterTileOf(uint32_t base, int offset)
{
    // Callers must have checked qel.config. The offset counts tiles, not creature ids, and an
    // unknown base gives null.
    const Creature* first = qel.config->creature(base);
    return first ? qel.config->creatureOfTile(uint32_t(first->tile.id + offset)) : nullptr;
}

} // namespace

Creature* Creature::randomForTile(const Tile* t)
{
    if (!qel.config || !t || !t->rule)
        return nullptr;
    const TileRule* r = t->rule;
    // Water is tested before land, and sailable before swimmable, so a tile with both marks draws
    // from the pirate ship's group. Offset 0 is the base creature itself.
    if (r->movementMask & MASK_SAILABLE)
        return afterTileOf(CREATURE_PIRATE_SHIP, qel_random(7));
    if (r->movementMask & MASK_SWIMMABLE)
        return afterTileOf(19, qel_random(5));
    if ((r->walkOnDirs & DIR_MASK_ADVANCE) && !(r->movementMask & MASK_CREATURE_UNWALKABLE)) {
        // Later in the game the land brings out the stronger of the sixteen.
        uint32_t moves = c && c->saveGame ? c->saveGame->moves : 0;
        // The limits are inclusive: move 20000 still gives 3, and move 20001 gives 7. Without a
        // save record the count is 0, the earliest era.
        int era = moves <= 20000 ? 3 : moves <= 30000 ? 7 : 15;
        int a = qel_random(16);
        int b = qel_random(16);
        // ANDing two draws favours low offsets. With a = 13 and b = 7 the result is 5 in the last
        // era but 1 in the first. Offset 15 needs both draws to be 15, a chance of 1 in 256.
        return afterTileOf(37, era & a & b);
    }
    return nullptr;
}

Creature* Creature::randomForDungeon(int level)
{
    if (!qel.config)
        return nullptr;
    int r = level < 4 ? qel_random(3) : qel_random(4);
    // Level 3 gives 28 to 30. Level 4 gives 29 to 32, which the step below turns into 29, 30, 31
    // and 33; higher numbers move up too, so no creature is drawn twice as often.
    int n = 25 + level + r;
    // Creature 32 is never met at random.
    if (n > 31)
        ++n;
    return n >= 0 ? qel.config->creature(uint32_t(n)) : nullptr;
}

Creature* Creature::randomAmbushing()
{
    if (!qel.config)
        return nullptr;
    uint32_t n = 0;
    Creature* const* table = qel.config->creatureTable(&n);
    int count = 0;
    for (uint32_t i = 0; i < n; ++i)
        count += (table[i]->attributes & CA_AMBUSHES) != 0;
    if (count == 0)
        return nullptr;
    // The first pass counted the candidates, and this picks one of them evenly. k goes down only
    // at ambushers, because the flag is tested first: with k = 1 the second ambusher is returned.
    int k = qel_random(count);
    for (uint32_t i = 0; i < n; ++i)
        if ((table[i]->attributes & CA_AMBUSHES) && k-- == 0)
            return table[i];
    return nullptr;
}

// Goes by the object's class, so derived classes count too, and null gives false.
bool isCreature(const Object* o)
{
    return dynamic_cast<const Creature*>(o) != nullptr;
}

/*
 * Defines the spells as one table of reagents, places, transports, costs and effect functions, and
 * casts and mixes from it. A cast checks the row's demands, uses up a mixture, charges the magic
 * points and calls the row's effect with a single int, whose meaning depends on the row's
 * parameter type. The effects change the running game through the context c and, in a fight, the
 * creatures of the combat map, with flashes and sounds going through the world hooks. Mixing moves
 * reagents between the party's stock and an Ingredients object and compares the set chosen with
 * the row. The rest of the game reaches all this through gameParts once spell_install() has filled
 * it.
 */
#include "game/spell.h"

#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "game/combat.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/direction.h"
#include "game/dungeon.h"
#include "game/game.h"
#include "game/location.h"
#include "game/party.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"
#include "shell/event.h"

#include <vector>

//----------------------------------------------------------------------------
// Helpers of the effects

namespace {

// The map the abyss is, where the ladders' spells do not work.
constexpr uint8_t kAbyssMap = 24;
// A field spell's tile by its type (1 to 4).
const char* const kFieldTiles[] = {nullptr, "fire_field", "energy_field", "poison_field",
                                   "sleep_field"};
// A tile rule's flag for a field that Dispell takes away.
constexpr uint16_t RULE_DISPELLABLE = 0x0008;
// How many places Y-up and Z-down try.
constexpr int kTeleportTries = 32;
// The turns an aura cast by a spell lasts.
constexpr int kAuraTurns = 10;

Party* party()
{
    return c ? c->party : nullptr;
}

Map* currentMap()
{
    return c && c->location ? c->location->map : nullptr;
}

uint16_t symbol(const char* name)
{
    return qel.config ? qel.config->intern(name) : 0;
}

void flash(const Coords& where, const char* tileName, int factor)
{
    worldhooks_need(worldHooks.flashTile, "tile flash")(where, symbol(tileName), factor);
}

Coords casterPosition()
{
    Coords at;
    c->location->getCurrentPosition(&at);
    return at;
}

// Where a member stands: on the combat map in a fight, else with the party.
Coords memberPosition(int member)
{
    PartyMember* m = party() ? party()->member(member) : nullptr;
    if (m && getCombatMap() && currentMap()->objectPresent(m))
        return m->coords;
    return c->location->coords;
}

// The member whose turn it is in a fight.
PartyMember* combatMover()
{
    CombatController* fight = CombatController::current();
    // The focus can lie outside the party's list, and then there is no mover; strike() handles
    // that by applying the damage directly.
    return fight && fight->focus < fight->party.size() ? fight->party[fight->focus] : nullptr;
}

// Damage to a creature of the fight from the member whose turn it is.
void strike(Creature* target, int damage)
{
    Map* map = currentMap();
    if (PartyMember* m = combatMover())
        m->dealDamage(map, target, damage);
    else
        target->applyDamage(map, damage, true);
}

// Null when there is no map, when the tile is unknown or when it has no rule, so callers must test
// the result.
const TileRule* ruleOf(uint16_t tileId)
{
    const Tile* t = currentMap() ? currentMap()->tileOf(tileId) : nullptr;
    return t ? t->rule : nullptr;
}

bool dispellable(uint16_t tileId)
{
    const TileRule* r = ruleOf(tileId);
    return r && (r->flags & RULE_DISPELLABLE);
}

// The creatures of the fight as they stand now; each is checked again
// before it is touched, since a spell's damage may kill or divide them.
std::vector<Creature*> combatCreatures()
{
    CombatMap* map = getCombatMap();
    return map ? map->getCreatures() : std::vector<Creature*>();
}

bool stillThere(const Creature* k)
{
    Map* map = currentMap();
    return map && map->objectPresent(k);
}

// Leaves the map the party is on, as the exit spells do.
void leaveMap()
{
    worldhooks_message("Leaving...\n");
    worldhooks_need(worldHooks.exitToParentMap, "map change")();
    worldhooks_need(worldHooks.musicPlayLocale, "music")();
}

// A random place one level up or down in a dungeon that a teleported
// party may land on.
bool teleportLevel(int delta)
{
    // On a map that is not a dungeon the cast gives null and the spell fails without moving
    // anyone.
    Dungeon* dungeon = dynamic_cast<Dungeon*>(currentMap());
    if (!dungeon)
        return false;
    // Column and row are drawn anew for each try, and the party moves only once a valid cell is
    // found. A crowded level can therefore use up the tries and make the spell fail.
    for (int i = 0; i < kTeleportTries; ++i) {
        Coords at;
        at.y = qel_random(8);
        at.x = qel_random(8);
        at.z = c->location->coords.z + delta;
        if (dungeon->validTeleportLocation(at)) {
            c->location->coords = at;
            return true;
        }
    }
    return false;
}

//----------------------------------------------------------------------------
// The effects

bool awaken(int member)
{
    PartyMember* m = party() && member < party()->size() ? party()->member(member) : nullptr;
    if (!m || m->getStatus() != STAT_SLEEPING)
        return false;
    m->wakeUp();
    return true;
}

bool blink(int dir)
{
    Coords at = c->location->coords;
    // Refuses only when both coordinates are above 191: (200, 200) is refused, (200, 100) is not.
    if (at.x > 191 && at.y > 191)
        return false;
    Map* map = currentMap();
    bool across = dir == DIR_WEST || dir == DIR_EAST;
    int p = across ? at.x : at.y;
    // n is how far the party stands past the last multiple of 16 on the axis of travel, and f how
    // far the next multiple lies. The jump ends on such a multiple, sometimes one block further.
    // From x = 37, n is 5 and f is 11: east leads to 48 or 64, west to 32 or 16.
    int n = p % 16;
    int f = 16 - n;
    int distance;
    // The case n == 0 is taken apart because n * n would ask for a random number out of nothing;
    // the jump is then a full 16. In the other branch f is at least 1, so f * f needs no such
    // care.
    if (dir == DIR_EAST || dir == DIR_SOUTH)
        distance = n == 0 ? f : (qel_random(n * n) > f ? f + 16 : f);
    else
        distance = n < qel_random(f * f) ? n + 16 : n;

    Coords to = at;
    for (int i = 0; i < distance; ++i)
        map_move(to, dir, map);
    // Back toward the start over the cells the party cannot stand on.
    int back = dirReverse(dir);
    // At most as many steps back as were made forward, so the search never passes the starting
    // cell.
    for (int i = 0; i < distance; ++i) {
        const Tile* t = map->tileTypeAt(to, 2);
        if (t && t->rule && t->rule->walkOnDirs != 0)
            break;
        map_move(to, back, map);
    }
    // Tested again because the loop can run out after its last step, on a cell it has not looked
    // at.
    const Tile* t = map->tileTypeAt(to, 2);
    if (!t || !t->rule || t->rule->walkOnDirs == 0)
        return false;
    c->location->coords = to;
    // Coming all the way back to the start counts as a failed spell.
    return !(to == at);
}

bool cure(int member)
{
    // The flash comes before the cure is tried, so it shows even when the spell then fails.
    flash(memberPosition(member), "wisp", 1);
    PartyMember* m = party() ? party()->member(member) : nullptr;
    return m && m->heal(HT_CURE);
}

bool dispel(int dir)
{
    Map* map = currentMap();
    Coords target = casterPosition();
    map_move(target, dir, map);
    flash(target, "wisp", 2);
    // Annotations lie over the stored map, so a field among them is taken away first, and only one
    // field goes with each cast.
    for (Annotation* a : map->annotations.ptrsToAllAt(target)) {
        if (!dispellable(a->tile.id))
            continue;
        // The replacement is worked out and the tile copied before the removal, because a points
        // into the list that is about to change. The return right after it keeps the loop from
        // going on with that list.
        uint16_t under = c->location->getReplacementTile(target, map->tileOf(a->tile.id));
        MapTile field = a->tile;
        map->annotations.remove(target, field);
        map->annotations.add(target, MapTile(under), false, true);
        return true;
    }
    // Off the map there is no stored tile to look at or replace.
    if (map_outOfBounds(map, target))
        return false;
    const Tile* stored = map->tileTypeAt(target, 0);
    if (!stored || !dispellable(stored->id))
        return false;
    // A field that is part of the map data itself is overwritten there instead of being covered by
    // an annotation.
    map->setTileAt(target, c->location->getReplacementTile(target, stored));
    return true;
}

bool energyField(int parameter)
{
    // The type sits above the low four bits and the direction within them: 0x23 is type 2, the
    // energy field, in direction 3.
    int type = parameter >> 4;
    int dir = parameter & 0x0F;
    // This range also guards the index into kFieldTiles, whose entry 0 is null.
    if (type < 1 || type > 4)
        return false;
    const Tile* field = tilenames_find(kFieldTiles[type]);
    Map* map = currentMap();
    Coords target = casterPosition();
    map_move(target, dir, map);
    if (!field || map_outOfBounds(map, target))
        return false;
    const Tile* here = map->tileTypeAt(target, 1);
    // A field can be laid only on a cell that can be walked onto from some direction.
    if (!here || !here->rule || here->rule->walkOnDirs == 0)
        return false;
    // Newest first: each removal takes the very annotation looked at.
    for (const Annotation* a : map->annotations.ptrsToAllAt(target)) {
        MapTile there = a->tile;
        if (dispellable(there.id))
            map->annotations.remove(target, there);
    }
    map->annotations.add(target, MapTile(field->id), false, false);
    return true;
}

bool fireball(int dir)
{
    spellMagicAttack("hit_flash", dir, 24, 128);
    return true;
}

bool gate(int phase)
{
    flash(c->location->coords, "moongate", 2);
    // A phase without coordinates leaves the party where it is, and the spell still counts as
    // cast.
    if (const Coords* to = qel.config ? qel.config->moongateCoords(phase) : nullptr)
        c->location->coords = *to;
    return true;
}

bool heal(int member)
{
    flash(memberPosition(member), "wisp", 1);
    // The result of the healing is not passed on, so the cast succeeds even when there was nothing
    // to heal; cure() and resurrect() do report theirs.
    if (PartyMember* m = party() ? party()->member(member) : nullptr)
        m->heal(HT_HEAL);
    return true;
}

bool iceball(int dir)
{
    spellMagicAttack("magic_flash", dir, 32, 224);
    return true;
}

bool aura(Aura::Type type)
{
    c->aura.set(type, kAuraTurns);
    return true;
}

bool jinx(int) { return aura(Aura::JINX); }

bool kill(int dir)
{
    // The negative minimum switches off the random roll in spellMagicAttack(), so the damage is
    // exactly 232.
    spellMagicAttack("whirlpool", dir, -1, 232);
    return true;
}

bool light(int)
{
    party()->lightTorch(100, false);
    return true;
}

bool magicMissile(int dir)
{
    spellMagicAttack("miss_flash", dir, 64, 16);
    return true;
}

bool negate(int) { return aura(Aura::NEGATE); }

bool open(int)
{
    gameNeed(gameParts.getChest, "chests")(-2);
    return true;
}

bool protection(int) { return aura(Aura::PROTECTION); }
bool quickness(int) { return aura(Aura::QUICKNESS); }

bool resurrect(int member)
{
    PartyMember* m = party() ? party()->member(member) : nullptr;
    return m && m->heal(HT_RESURRECT);
}

bool sleep(int)
{
    for (Creature* k : combatCreatures()) {
        if (!stillThere(k))
            continue;
        flash(k->coords, "wisp", 1);
        // Besides those that resist sleep outright, a creature escapes when the draw falls below
        // its hit points, so the stronger it is the less often it sleeps: with 200 points it
        // escapes about 200 times in 255.
        if (k->resists == EFFECT_SLEEP || qel_random(255) < k->getHp()) {
            worldhooks_sound(14);
        } else {
            worldhooks_sound(11);
            k->putToSleep();
            flash(k->coords, "sleep_field", 3);
        }
    }
    return true;
}

bool tremor(int)
{
    for (Creature* k : combatCreatures()) {
        if (!stillThere(k))
            continue;
        // Above 192 hit points a creature is not affected. For the others, half the time the first
        // draw brings 255 damage; of the remaining half, the second draw gives a lesser blow to
        // one part and nothing to the other, a quarter each.
        if (k->getHp() > 192) {
            worldhooks_sound(14);
        } else if (qel_random(2) == 0) {
            worldhooks_sound(9);
            flash(k->coords, "hit_flash", 3);
            strike(k, 255);
        } else if (qel_random(2) == 0) {
            worldhooks_sound(9);
            flash(k->coords, "hit_flash", 2);
            // The lesser blow leaves 23 hit points: a creature with 100 takes 77. One already at
            // 23 or below sees the flash but takes no damage.
            if (k->getHp() > 23)
                strike(k, k->getHp() - 23);
        } else {
            worldhooks_sound(14);
        }
    }
    return true;
}

bool undead(int)
{
    for (Creature* k : combatCreatures())
        if (stillThere(k) && (k->attributes & CA_UNDEAD) && qel_random(2) == 0)
            k->setHp(23);
    return true;
}

bool view(int)
{
    gameNeed(gameParts.peer, "gems")(false);
    return true;
}

bool winds(int dir)
{
    c->windDirection = dir;
    return true;
}

bool xit(int)
{
    if (currentMap()->isWorldMap())
        return false;
    leaveMap();
    return true;
}

bool yup(int)
{
    if (currentMap()->id == kAbyssMap)
        return false;
    // Level 0 is the top, so going up from it means leaving the dungeon, with no search for a
    // landing place.
    if (c->location->coords.z == 0) {
        leaveMap();
        return true;
    }
    return teleportLevel(-1);
}

bool zdown(int)
{
    // The deepest level is z = 7: from 6 the party can still go down, from 7 there is nothing
    // below.
    if (currentMap()->id == kAbyssMap || c->location->coords.z > 6)
        return false;
    return teleportLevel(1);
}

//----------------------------------------------------------------------------
// The table

enum : uint32_t {
    // One bit for each reagent, at the position of its index. Ingredients::mask() builds its value
    // the same way, which lets spellMix() compare the two directly.
    ASH = 1u << REAG_ASH, GINSENG = 1u << REAG_GINSENG, GARLIC = 1u << REAG_GARLIC,
    SILK = 1u << REAG_SILK, MOSS = 1u << REAG_MOSS, PEARL = 1u << REAG_PEARL,
    SHADE = 1u << REAG_NIGHTSHADE, MANDRAKE = 1u << REAG_MANDRAKE
};

constexpr uint32_t kAnywhere = 0xFFFF;
// Leaves out bit 0x0002 alone, so a location whose context has just that bit refuses the spells
// that use this value.
constexpr uint32_t kNotInCombat = 0xFFFD;
constexpr uint32_t kAnyTransport = 0xFFFF;
constexpr uint32_t kFootOrHorse = TRANSPORT_FOOT | TRANSPORT_HORSE;

// A row's position is the spell's index: it selects the count in the save record's mixtures and
// the letter given to the cast effect, 'a' for row 0. The rows must therefore keep this order, or
// saved mixtures would belong to other spells.
const Spell kSpells[SPELL_COUNT] = {
    {"Awaken", GINSENG | GARLIC, kAnywhere, kAnyTransport, awaken, SPELLPRM_PLAYER, 5},
    {"Blink", SILK | MOSS, CTX_WORLD, kFootOrHorse, blink, SPELLPRM_DIR, 15},
    {"Cure", GINSENG | GARLIC, kAnywhere, kAnyTransport, cure, SPELLPRM_PLAYER, 5},
    {"Dispell", ASH | GARLIC | PEARL, kAnywhere, kAnyTransport, dispel, SPELLPRM_DIR, 20},
    {"Energy Field", ASH | SILK | PEARL, CTX_COMBAT | CTX_DUNGEON, kAnyTransport, energyField,
     SPELLPRM_TYPEDIR, 10},
    {"Fireball", ASH | PEARL, CTX_COMBAT, kAnyTransport, fireball, SPELLPRM_DIR, 15},
    {"Gate", ASH | PEARL | MANDRAKE, CTX_WORLD, kFootOrHorse, gate, SPELLPRM_PHASE, 40},
    {"Heal", GINSENG | SILK, kAnywhere, kAnyTransport, heal, SPELLPRM_PLAYER, 10},
    {"Iceball", PEARL | MANDRAKE, CTX_COMBAT, kAnyTransport, iceball, SPELLPRM_DIR, 20},
    {"Jinx", PEARL | SHADE | MANDRAKE, kAnywhere, kAnyTransport, jinx, SPELLPRM_NONE, 30},
    {"Kill", PEARL | SHADE, CTX_COMBAT, kAnyTransport, kill, SPELLPRM_DIR, 25},
    {"Light", ASH, CTX_DUNGEON, kAnyTransport, light, SPELLPRM_NONE, 5},
    {"Magic missile", ASH | PEARL, CTX_COMBAT, kAnyTransport, magicMissile, SPELLPRM_DIR, 5},
    {"Negate", ASH | GARLIC | MANDRAKE, kAnywhere, kAnyTransport, negate, SPELLPRM_NONE, 20},
    {"Open", ASH | MOSS, kAnywhere, kAnyTransport, open, SPELLPRM_NONE, 5},
    {"Protection", ASH | GINSENG | GARLIC, kAnywhere, kAnyTransport, protection, SPELLPRM_NONE, 15},
    {"Quickness", ASH | GINSENG | MOSS, kAnywhere, kAnyTransport, quickness, SPELLPRM_NONE, 20},
    {"Resurrect", ASH | GINSENG | GARLIC | SILK | MOSS | MANDRAKE, kNotInCombat, kAnyTransport,
     resurrect, SPELLPRM_PLAYER, 45},
    {"Sleep", GINSENG | SILK, CTX_COMBAT, kAnyTransport, sleep, SPELLPRM_NONE, 15},
    {"Tremor", ASH | MOSS | MANDRAKE, CTX_COMBAT, kAnyTransport, tremor, SPELLPRM_NONE, 30},
    {"Undead", ASH | GARLIC, CTX_COMBAT, kAnyTransport, undead, SPELLPRM_NONE, 15},
    {"View", SHADE | MANDRAKE, kNotInCombat, kAnyTransport, view, SPELLPRM_NONE, 15},
    {"Winds", ASH | MOSS, CTX_WORLD, kAnyTransport, winds, SPELLPRM_FROMDIR, 10},
    {"X-it", ASH | SILK | MOSS, CTX_DUNGEON, kAnyTransport, xit, SPELLPRM_NONE, 15},
    {"Y-up", SILK | MOSS, CTX_DUNGEON, kAnyTransport, yup, SPELLPRM_NONE, 10},
    {"Z-down", SILK | MOSS, CTX_DUNGEON, kAnyTransport, zdown, SPELLPRM_NONE, 5},
};

} // namespace

//----------------------------------------------------------------------------
// The table's accessors

const Spell* getSpell(int index) { return &kSpells[index]; }
// These accessors read the table directly, so index must lie from 0 to SPELL_COUNT - 1.
const char* spellGetName(int index) { return kSpells[index].name; }
int spellGetRequiredMP(int index) { return int(kSpells[index].mp); }
uint32_t spellGetContext(int index) { return kSpells[index].context; }
uint32_t spellGetTransportContext(int index) { return kSpells[index].transportContext; }
int spellGetParamType(int index) { return int(kSpells[index].paramType); }

const char* spellGetErrorMessage(int index, int error)
{
    // A spell bound to exactly one place gets a message that names it. A row with several, such as
    // Energy Field with combat and dungeon, matches no case and keeps the general "Not here!".
    if (error == CASTERR_WRONGCONTEXT) {
        switch (kSpells[index].context) {
        case CTX_WORLD: error = CASTERR_WORLDONLY; break;
        case CTX_COMBAT: error = CASTERR_COMBATONLY; break;
        case CTX_DUNGEON: error = CASTERR_DUNGEONONLY; break;
        default: break;
        }
    }
    switch (error) {
    case CASTERR_NOMIX: return "None Mixed!\n";
    case CASTERR_MPTOOLOW: return "Not Enough MP!\n";
    case CASTERR_FAILED: return "Failed!\n";
    case CASTERR_WRONGCONTEXT: return "Not here!\n";
    case CASTERR_COMBATONLY: return "Combat only!\nFailed!\n";
    case CASTERR_DUNGEONONLY: return "Dungeon only!\nFailed!\n";
    case CASTERR_WORLDONLY: return "Outdoors only!\nFailed!\n";
    // No error, or a code not listed, has no text; the caller gets null and must test for it.
    default: return nullptr;
    }
}

//----------------------------------------------------------------------------
// Casting

SpellCastError spellCheckPrerequisites(int index, int member)
{
    // The order of the tests decides which error is reported when several apply: a missing mixture
    // comes first, too few magic points last. Nothing is changed here, so it can also be called
    // just to ask.
    const Spell& s = kSpells[index];
    if (c->saveGame->mixtures[index] == 0)
        return CASTERR_NOMIX;
    // Both masks are tested for a shared bit, so one permitted place or transport is enough.
    if (!(c->location->context & s.context))
        return CASTERR_WRONGCONTEXT;
    if (!(c->transportContext & s.transportContext))
        return CASTERR_FAILED;
    if (party()->member(member)->record->mp < s.mp)
        return CASTERR_MPTOOLOW;
    return CASTERR_NOERROR;
}

bool spellCast(int index, int member, int parameter, int* error, bool withEffect)
{
    const Spell& s = kSpells[index];
    // The check must run before the mixture is taken: with one left, taking it first would make
    // the check report none mixed.
    int why = spellCheckPrerequisites(index, member);
    uint16_t& mixtures = c->saveGame->mixtures[index];
    // The mixture is lost even when the cast is refused for place, transport or magic points. The
    // test keeps the unsigned count from wrapping below 0 when there was none.
    if (mixtures > 0)
        --mixtures;

    if (why == CASTERR_NOERROR) {
        // While the negating aura lasts, a cast that passed the check fails here: the mixture is
        // gone, but no magic points are charged.
        if (c->aura.type == Aura::NEGATE) {
            why = CASTERR_FAILED;
        } else {
            // Charged before the effect runs, so the points stay spent when the effect reports
            // failure.
            party()->member(member)->adjustMp(-int(s.mp));
            // The visual effect comes before the spell acts. It gets a target member only for
            // spells aimed at one; for the rest it gets -1, since parameter then means something
            // else.
            if (withEffect)
                if (GameController* game = static_cast<GameController*>(qel.gameController))
                    if (game->castSpellFx)
                        game->castSpellFx('a' + index, member,
                                          s.paramType == SPELLPRM_PLAYER ? parameter : -1,
                                          int(s.mp));
            if (!s.spellFunc(parameter))
                why = CASTERR_FAILED;
        }
    }
    if (error)
        *error = why;
    if (why == CASTERR_NOERROR)
        return true;
    // Having nothing mixed is the one failure that makes no sound.
    if (why != CASTERR_NOMIX)
        worldhooks_sound(14);
    return false;
}

CombatController* spellCombatController()
{
    // Only the controller on top is looked at, so a fight with another controller above it gives
    // null.
    Controller* top = qel.eventHandler ? qel.eventHandler->getController() : nullptr;
    return top && top->isCombatController() ? static_cast<CombatController*>(top) : nullptr;
}

void spellMagicAttack(const char* tileName, int direction, int minDamage, int maxDamage)
{
    // Both ends can be rolled: for 24 to 128 the draw is qel_random(105) added to 24. A negative
    // minimum, or one not below the maximum, gives the maximum itself.
    int damage = minDamage >= 0 && minDamage < maxDamage
                     ? minDamage + qel_random(maxDamage - minDamage + 1)
                     : maxDamage;
    CombatMap* map = getCombatMap();
    if (!map)
        return;
    std::vector<Coords> path = worldhooks_need(worldHooks.actionPath, "action paths")(
        dirMask(direction), DIR_MASK_ALL, casterPosition(), 1, 11, &Tile::canAttackOverTile,
        false);
    // The flash travels cell by cell until it meets a creature, which takes the damage and ends
    // the spell; cells behind it are not reached. With nobody on the path nothing is hurt.
    for (const Coords& at : path) {
        Creature* k = map->creatureAt(at);
        if (!k) {
            flash(at, tileName, 2);
            continue;
        }
        worldhooks_sound(9);
        flash(at, tileName, 3);
        strike(k, damage);
        // Drawn at the cell and not at the creature's coordinates, as the damage may have removed
        // the creature.
        flash(at, tileName, 1);
        return;
    }
}

//----------------------------------------------------------------------------
// Mixing

bool Ingredients::addReagent(int reagent)
{
    // Each unit picked leaves the party's stock at once, so stock and mixture together always hold
    // the same total, and a reagent that has run out cannot be picked.
    if (reagent < 0 || reagent >= REAG_MAX || party()->getReagent(reagent) < 1)
        return false;
    party()->adjustReagent(reagent, -1);
    ++reagents[reagent];
    return true;
}

bool Ingredients::removeReagent(int reagent)
{
    if (reagent < 0 || reagent >= REAG_MAX || reagents[reagent] == 0)
        return false;
    party()->adjustReagent(reagent, 1);
    --reagents[reagent];
    return true;
}

// Gives back everything chosen, for a mixture that is given up. The counts are zeroed as they are
// returned, so a second call adds nothing.
void Ingredients::revert()
{
    for (int i = 0; i < REAG_MAX; ++i) {
        c->saveGame->reagents[i] = uint16_t(c->saveGame->reagents[i] + reagents[i]);
        reagents[i] = 0;
    }
}

int Ingredients::getReagent(int reagent) const
{
    return reagent >= 0 && reagent < REAG_MAX ? reagents[reagent] : 0;
}

bool Ingredients::checkMultiple(int n) const
{
    // The first portion has already left the stock, so n portions need only n - 1 more of each
    // chosen reagent: for 5, the stock must still hold 4.
    for (int i = 0; i < REAG_MAX; ++i)
        if (reagents[i] != 0 && int(c->saveGame->reagents[i]) < n - 1)
            return false;
    return true;
}

// Call only after checkMultiple(n) has agreed: the subtraction is kept in 16 bits and would wrap
// if the stock were too small. From one unit of each, n = 3 takes two more and leaves three in the
// mixture; n = 1 changes nothing.
void Ingredients::multiply(int n)
{
    for (int i = 0; i < REAG_MAX; ++i) {
        if (reagents[i] == 0)
            continue;
        c->saveGame->reagents[i] = uint16_t(c->saveGame->reagents[i] - (n - 1));
        reagents[i] = uint16_t(reagents[i] + (n - 1));
    }
}

// Records which reagents are present and not how many, so a multiplied mixture gives the same mask
// as a single one.
uint32_t Ingredients::mask() const
{
    uint32_t m = 0;
    for (int i = 0; i < REAG_MAX; ++i)
        if (reagents[i] != 0)
            m |= 1u << i;
    return m;
}

bool spellMix(int index, Ingredients* ingredients)
{
    // The set must match exactly: a superfluous reagent fails just as a missing one does.
    if (ingredients->mask() != kSpells[index].components)
        return false;
    // Each call adds one mixture, whatever amounts were picked, and the ingredients are not
    // cleared here; several portions take several calls.
    ++c->saveGame->mixtures[index];
    return true;
}

//----------------------------------------------------------------------------
// Installing

void spell_install()
{
    GameParts& p = gameParts;
    p.spellGetName = spellGetName;
    p.spellGetRequiredMP = spellGetRequiredMP;
    p.spellGetParamType = spellGetParamType;
    // The entry returns a plain int, so the error enumeration is converted here.
    p.spellCheckPrerequisites = [](int index, int member) {
        return int(spellCheckPrerequisites(index, member));
    };
    p.spellCast = spellCast;
    p.spellGetErrorMessage = spellGetErrorMessage;
    p.spellMix = spellMix;
    // The caller owns the new object and gives it back through ingredientsDelete.
    p.ingredientsNew = [] { return new Ingredients(); };
    p.ingredientsDelete = [](Ingredients* i) { delete i; };
    // The same object seen as its base type, so it lives only as long as the Ingredients it came
    // from.
    p.ingredientsPicks = [](Ingredients* i) { return static_cast<ReagentPicks*>(i); };
    p.ingredientsCheckMultiple = [](Ingredients* i, int n) { return i->checkMultiple(n); };
    p.ingredientsMultiply = [](Ingredients* i, int n) { i->multiply(n); };
}

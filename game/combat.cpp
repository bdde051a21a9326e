/*
 * Runs a fight turn by turn on a combat map. engage() or engageDungeon() makes a controller,
 * prepare() resets it, and beginCombat() places both sides and pushes it on the controller stack.
 * keyPressed() then acts for the member at focus, and finishTurn() moves focus on, giving the
 * creatures a round whenever it passes the last member. endCombat() takes the party back to the
 * outer map, settles karma and loot, and deletes the controller, so callers must not touch a
 * member after it. Other modules reach the fight through the tables filled by combat_install().
 */
#include "game/combat.h"

#include "audio/sound.h"
#include "data/config.h"
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/event_allegro.h"
#include "display/screen.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "display/view.h"
#include "game/combat_rest.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/direction.h"
#include "game/dungeon.h"
#include "game/location.h"
#include "game/names.h"
#include "game/party.h"
#include "game/portal.h"
#include "game/spell.h"
#include "game/stats.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"
#include "shell/event.h"
#include "shell/hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Weapon flags the attack reads.
enum WeaponFlags {
    WEAPON_LOSE = 0x0001,               // used up by every attack
    WEAPON_LOSE_WHEN_THROWN = 0x0002,   // used up unless it stops on the next square
    // asks for a digit, refused above the weapon's range
    WEAPON_CHOOSE_DISTANCE = 0x0004,
    WEAPON_MAGIC = 0x0010,              // hits in the fights entered from the abyss
    WEAPON_ATTACK_THROUGH = 0x0040,     // flies over obstacles
    WEAPON_ABSOLUTE_RANGE = 0x0080,     // hits only at the chosen distance
    WEAPON_RETURNS = 0x0100,            // its miss tile flies back to the thrower
    WEAPON_NO_MISS_FLASH = 0x0200       // no flash over empty squares
};

// The map a fight entered from the abyss is told by.
constexpr uint8_t kAbyssMap = 24;

// The most squares a creature's shot flies.
constexpr int kRangedReach = 11;

// The pause after every round of the creatures, in ms.
constexpr unsigned kRoundPause = 50;

// A tile name of 0 means there is nothing to show, so callers can pass a weapon's or creature's
// tile without testing it first.
void flash(const Coords& where, uint16_t tileName, int factor)
{
    if (tileName)
        worldhooks_need(worldHooks.flashTile, "tile flash")(where, tileName, factor);
}

// The path has to begin on the square next to origin: attack() counts path[0] as square 1 when it
// compares distances. Without a passTest no tile is asked whether the shot may cross it.
std::vector<Coords> pathFrom(int dirMask, const Coords& origin, int maxDistance,
                             bool (*passTest)(const Tile*))
{
    return worldhooks_need(worldHooks.actionPath, "action paths")(
        dirMask, DIR_MASK_ALL, origin, 1, maxDistance, passTest, false);
}

// Gives null for symbol 0 or while no tileset is loaded, so each caller tests the result before
// using it.
const Tile* tileNamed(uint16_t symbol)
{
    Tileset* set = qel.config ? qel.config->tileset() : nullptr;
    return set && symbol ? set->getByName(symbol) : nullptr;
}

// Whether a tile can be stood on: its rule lets something walk onto it.
bool walkable(const Tile* t)
{
    return t && t->rule && t->rule->walkOnDirs != 0;
}

// Member -1 takes the highlight away, as is done between turns and when nobody can act.
void highlight(int member)
{
    if (c && c->stats)
        c->stats->highlightPlayer(member);
}

void statsView(int view)
{
    if (c && c->stats)
        c->stats->setView(view);
}

// The effect of a tile on what stands on it; none for no tile.
int effectOf(const Tile* t)
{
    return t && t->rule ? t->rule->effect : int(EFFECT_NONE);
}

// A member without a weapon gives an empty text, never null, since the result goes straight to a
// %s.
const char* weaponName(const PartyMember* m)
{
    const Weapon* w = m->getWeapon();
    return w ? w->getName() : "";
}

// The location the fight was entered from: the one beneath the combat
// location (the current one while no combat location is pushed yet).
const Location* parentLocation()
{
    const Location* here = c ? c->location : nullptr;
    if (here && (here->context & CTX_COMBAT) && here->prev)
        return here->prev;
    return here;
}

// Asked after steps that may have run the event loop, so that a turn stops where it is once the
// program is leaving the game.
bool quitting()
{
    return qel.stage != QEL_STAGE_GAME;
}

} // namespace

//----------------------------------------------------------------------------
// Making a fight

CombatController::CombatController(CombatMap* m) : TurnController(0), map(m)
{
    // Covers a pop from outside. endCombat() switches this off, because it still needs the object
    // after the pop.
    deleteOnPop = true;
    // The vector has kPartySlots entries from the start, null for an empty slot, so it can be
    // indexed by focus before anyone is placed.
    party.assign(kPartySlots, nullptr);
    if (qel.notifyBus)
        listener = notify_listen(qel.notifyBus, 1u << SENDER_PARTY, &CombatController::combatNotice,
                                 this);
    // The controller hands itself over with the map, because current() later looks for the fight
    // as the turnCompleter of the combat location.
    if (map)
        worldhooks_need(worldHooks.setMap, "map change")(map, true, nullptr, this);
}

// The bus was given this object's address, so the listener has to go before the object does. A
// negative listener means none was registered.
CombatController::~CombatController()
{
    if (listener >= 0 && qel.notifyBus)
        notify_unplug(qel.notifyBus, listener);
}

// The location's completer is cast only after it says it is a combat controller. When the location
// leads to no fight, the answer is left to spellCombatController().
CombatController* CombatController::current()
{
    if (c && c->location && (c->location->context & CTX_COMBAT)) {
        TurnController* t = c->location->turnCompleter;
        if (t && t->isCombatController())
            return static_cast<CombatController*>(t);
    }
    return spellCombatController();
}

// Puts back the state of an ordinary encounter: it ends as soon as one side is gone, and it is not
// a dungeon room. Settings particular to a room must therefore be made after this call.
void CombatController::prepare(const Creature* engaged)
{
    // The const is dropped because endCombat() takes this very creature off the outer map when the
    // fight is over.
    creature = const_cast<Creature*>(engaged);
    placeCreaturesOnMap = engaged != nullptr;
    placeParty = true;
    winOrLose = true;
    if (map) {
        map->dungeonRoom = false;
        map->altarRoom = 0;
    }
    // The table has to be empty before fillCreatureTable() runs, since that draws slots at random
    // until it finds a free one.
    std::fill(std::begin(creatureTable), std::end(creatureTable), nullptr);
    party.assign(kPartySlots, nullptr);
    if (engaged)
        fillCreatureTable(engaged);
    focus = 0;
}

void CombatController::engage(unsigned char mapId, const Creature* engaged)
{
    CombatMap* m = getCombatMap(qel.config ? qel.config->map(mapId) : nullptr);
    if (!m) {
        // The module lacks the battlefield: the encounter comes to nothing.
        std::fprintf(stderr, "Error: combat map %d is not a combat map of the module\n", mapId);
        return;
    }
    // Nobody keeps this pointer: beginCombat() puts the controller on the stack and endCombat()
    // deletes it.
    CombatController* fight = new CombatController(m);
    fight->prepare(engaged);
    fight->beginCombat();
}

void CombatController::initCreature(const Creature* engaged)
{
    prepare(engaged);
}

// Both the room's number and its map are checked before anything is made, so a bad room leaves the
// party where it stands.
void CombatController::engageDungeon(Dungeon* dungeon, int room, Direction from)
{
    if (!dungeon || room < 0 || uint32_t(room) >= dungeon->roomCount || !dungeon->roomMaps ||
        !dungeon->roomMaps[room]) {
        // A room cell without a room record: nothing to fight in.
        std::fprintf(stderr, "Error: dungeon room %d does not exist\n", room);
        return;
    }
    // Remembered in the dungeon because the trigger listing in keyPressed() looks the room up
    // again from there.
    dungeon->currentRoom = room;
    CombatController* fight = new CombatController(dungeon->roomMaps[room]);
    // prepare() comes first, as it would wipe the room flag, the altar and the creatures that
    // initDungeonRoom() sets.
    fight->prepare(nullptr);
    fight->initDungeonRoom(room, from);
    fight->beginCombat();
}

void CombatController::initDungeonRoom(int room, Direction from)
{
    // A room is not over when its creatures are dead: the party may walk on in it, and
    // finishTurn() ends it only once no member is left on the map.
    winOrLose = false;
    map->dungeonRoom = true;
    exitDir = DIR_NONE;
    // The constructor has already changed the map, so the dungeon is sought beneath the combat
    // location and not in the current one.
    const Location* parent = parentLocation();
    Dungeon* dungeon = parent ? dynamic_cast<Dungeon*>(parent->map) : nullptr;
    if (!dungeon || !dungeon->rooms || room < 0 || uint32_t(room) >= dungeon->roomCount)
        return;
    const DungeonRoom& r = dungeon->rooms[room];

    // The cell's x tells which altar this is: x = 2 gives 1, x = 3 gives 2, and x = 4 or more
    // gives 4. The value stays 0 in other rooms, and beginCombat() and endCombat() take 0 for no
    // altar.
    if (dungeon->id != kAbyssMap && room == 15) {
        int x = parent->coords.x;
        map->altarRoom = x == 3 ? 2 : x < 3 ? 1 : 4;
    }
    for (int i = 0; i < kCreatureSlots; ++i) {
        // Tile 0 marks an unused slot. One used slot is enough to have creatures placed, which
        // prepare() had switched off for want of an engaged creature.
        if (r.creatureTiles[i] != 0) {
            creatureTable[i] = Creature::getByTile(MapTile(r.creatureTiles[i]));
            placeCreaturesOnMap = true;
        }
        map->creatureStart[i].x = r.creatureStartX[i];
        map->creatureStart[i].y = r.creatureStartY[i];
    }
    // The room record's blocks are north, east, south, west.
    static const int kBlock[] = {-1, ROOM_WEST, ROOM_NORTH, ROOM_EAST, ROOM_SOUTH};
    // The check keeps the -1 at the head of kBlock from being used as an index. Without a proper
    // direction the start squares stay as the map has them.
    if (from < DIR_WEST || from > DIR_SOUTH)
        return;
    int block = kBlock[from];
    for (int i = 0; i < kPartySlots; ++i) {
        map->playerStart[i].x = r.partyStartX[block][i];
        map->playerStart[i].y = r.partyStartY[block][i];
    }
}

//----------------------------------------------------------------------------
// The group

int CombatController::initialNumberOfCreatures(const Creature* k) const
{
    const Location* parent = parentLocation();
    // At least 1, because the redraw loop below could never end with a party size of 0: no draw is
    // below 1, and the limit would be 0.
    int partySize = c && c->party ? std::max(c->party->size(), 1) : 1;
    bool outdoors = parent && parent->map && parent->map->isWorldMap();
    bool dungeon = parent && (parent->context & CTX_DUNGEON);
    // Indoors a creature fights alone unless it is a guard. With 4 members, guards number 8.
    // Fights with forceStandardEncounterSize set skip this and draw a group as if outdoors.
    if (!forceStandardEncounterSize && !outdoors && !dungeon)
        return k->id == 10 ? 2 * partySize : 1;     // guards come two for each member

    // Seven times in eight the group is 2 to 8, straight from the roll. On a roll of 0 the
    // creature's own size decides: an encounterSize of 4 gives 4 + (0..3) + 1, so 5 to 8.
    int r = qel_random(8);
    int n;
    if (r > 0)
        n = r + 1;
    else if (k->encounterSize > 0)
        n = k->encounterSize + qel_random(k->encounterSize) + 1;
    else
        n = 8;
    // A group may be at most twice the party. For a lone member the limit is 2, so a group of 8 is
    // thrown away and 1 to 16 is drawn again until 1 or 2 comes up.
    while (n > 2 * partySize)
        n = qel_random(16) + 1;
    return n;
}

void CombatController::fillCreatureTable(const Creature* k)
{
    if (!k || !qel.config)
        return;
    // Capped at the number of slots, or the search for a free slot below would run forever once
    // the table is full.
    int n = std::min(initialNumberOfCreatures(k), int(kCreatureSlots));
    // The pirates come aboard in place of their ship.
    if (k->id == CREATURE_PIRATE_SHIP)
        if (const Creature* crew = qel.config->creature(39))
            k = crew;
    // Looked up after the crew has replaced the ship, so that the leaders are those of the crew.
    const Creature* leader = qel.config->creature(k->leader);
    const Creature* highLeader = leader ? qel.config->creature(leader->leader) : nullptr;
    for (int i = 0; i < n; ++i) {
        int slot;
        do
            slot = qel_random(kCreatureSlots);
        while (creatureTable[slot]);
        const Creature* pick = k;
        // The last creature is never replaced, so at least one of the engaged kind is there, and a
        // group of one is just that kind. For the others the high leader comes first at 1 in 32,
        // then the leader at 1 in 8. With both known, about 85 in 100 stay ordinary.
        if (i != n - 1 && k != leader) {
            if (qel_random(32) == 0 && highLeader)
                pick = highLeader;
            else if (qel_random(8) == 0 && leader)
                pick = leader;
        }
        creatureTable[slot] = pick;
    }
}

//----------------------------------------------------------------------------
// Placing and beginning

void CombatController::placeCreatures()
{
    // A creature's slot also picks its start square, so the random slots drawn in
    // fillCreatureTable() scatter the group over the map.
    for (int i = 0; i < kCreatureSlots; ++i)
        if (creatureTable[i])
            map->addCreature(creatureTable[i], map->creatureStart[i]);
}

void CombatController::placePartyMembers()
{
    if (!c || !c->party)
        return;
    // A member keeps the same index here as in the party, which lets focus serve for both. The
    // dead are not placed, and their slots stay null, which finishTurn() passes over.
    for (int i = 0; i < c->party->size() && i < kPartySlots; ++i) {
        PartyMember* m = c->party->member(i);
        m->focused = false;
        if (m->isDead())
            continue;
        map->addObject(m, map->playerStart[i]);
        party[size_t(i)] = m;
    }
}

void CombatController::beginCombat()
{
    if (c->horseSpeed == 1)
        c->horseSpeed = 2;      // a gallop is held back by a fight
    if (placeParty)
        placePartyMembers();
    if (placeCreaturesOnMap)
        placeCreatures();
    // Only possible after the map change: the flag must go on the combat location, not on the
    // dungeon beneath it.
    if (map->altarRoom) {
        worldhooks_message("\nThe Altar Room of %s\n", getBaseVirtueName(map->altarRoom));
        c->location->context = LocationContext(c->location->context | CTX_ALTAR_ROOM);
    }
    if (showCombatMessage && placeCreaturesOnMap && winOrLose)
        worldhooks_message("\n%c****%c COMBAT %c****%c\n", TEXT_GREY, TEXT_NORMAL, TEXT_GREY,
                           TEXT_NORMAL);
    // A camp leaves the music as it is.
    if (!camping)
        worldhooks_need(worldHooks.musicPlayLocale, "music")();

    // On the stack before the first turn: a fight that the creatures end
    // at once pops this controller and not the one beneath.
    qel.eventHandler->pushController(this);
    if (shellHooks.screen.setMouseCursor)
        shellHooks.screen.setMouseCursor(0);

    // The first member able to act gets the first turn, and the rest is left to the keys.
    for (int i = 0; i < kPartySlots; ++i) {
        PartyMember* m = party[size_t(i)];
        if (m && !m->isDisabled()) {
            setActivePlayer(i);
            return;
        }
    }
    highlight(-1);
    // Nobody can act, so turns run until someone wakes or the fight ends. That end deletes this
    // object, so nothing may follow here. A camp does not start turns from here.
    if (!camping)
        finishTurn();
}

// Moves focus only to a member who can act. Otherwise it clears the highlight, leaves focus
// unchanged and returns false.
bool CombatController::setActivePlayer(int i)
{
    PartyMember* m = i >= 0 && i < kPartySlots ? party[size_t(i)] : nullptr;
    if (!m || m->isDisabled()) {
        highlight(-1);
        return false;
    }
    // The old mark is cleared before the new one is set. When the same member goes again, as under
    // quickness, the other order would leave nobody marked.
    if (PartyMember* old = focus < kPartySlots ? party[focus] : nullptr)
        old->focused = false;
    focus = uint8_t(i);
    m->focused = true;
    announceActivePlayer();
    highlight(i);
    return true;
}

void CombatController::announceActivePlayer()
{
    if (PartyMember* m = focus < kPartySlots ? party[focus] : nullptr)
        worldhooks_message("\n%s with %s\n\x10", m->getName(), weaponName(m));
}

//----------------------------------------------------------------------------
// Attacks

bool CombatController::attackHit(const Creature* attacker, const Creature* defender)
{
    // A roll of 0 to 255 plus the attacker's bonus must exceed the defense; equal is a miss. With
    // defense 100 and bonus 10, rolls of 91 and up hit, which is 165 of 256.
    return defender->getDefense() < qel_random(256) + attacker->getAttackBonus();
}

// Tries one square of the flight. True means the shot stops here, even if it missed the creature
// standing there; false lets it fly on to the next square.
bool CombatController::attackAt(const Coords& square, PartyMember* member, int, int distance,
                                int number)
{
    const Weapon* weapon = member->getWeapon();
    int flags = weapon ? weapon->flags : 0;
    Creature* target = map->creatureAt(square);
    // With a chosen distance of 5, creatures on squares 1 to 4 are treated as absent and the shot
    // passes over them.
    if ((flags & WEAPON_ABSOLUTE_RANGE) && number != distance)
        target = nullptr;
    if (!target) {
        if (!(flags & WEAPON_NO_MISS_FLASH))
            flash(square, member->getMissTile(), 1);
        return false;
    }
    // The abyss is recognised by the map beneath, as the fight itself has a map of its own. There
    // a weapon without the magic flag misses without any roll.
    const Location* parent = parentLocation();
    bool abyss = parent && parent->map && parent->map->id == kAbyssMap;
    if ((abyss && !(flags & WEAPON_MAGIC)) || !attackHit(member, target)) {
        worldhooks_message("Missed!\n");
        flash(square, member->getMissTile(), 1);
        return true;
    }
    flash(square, member->getMissTile(), 1);
    worldhooks_sound(9);
    flash(square, member->getHitTile(), 3);
    // A false result means the target died, so only the square is used after this call and not the
    // creature.
    if (!member->dealDamage(map, target, member->getDamage()))
        flash(square, member->getHitTile(), 1);     // it died
    return true;
}

void CombatController::attack()
{
    // Giving no direction, or a range that is not allowed, ends the attack early, but keyPressed()
    // still counts it as the member's turn.
    worldhooks_message("Dir: ");
    int dir = EventHandler::readDir();
    if (dir == DIR_NONE)
        return;
    worldhooks_message("%s\n", getDirectionName(dir));
    PartyMember* attacker = focus < kPartySlots ? party[focus] : nullptr;
    if (!attacker)
        return;
    const Weapon* weapon = attacker->getWeapon();
    int flags = weapon ? weapon->flags : 0;
    int range = weapon ? weapon->range : 0;

    // A melee weapon (range 0) reaches the next square.
    int distance = std::max(range, 1);
    if (flags & WEAPON_CHOOSE_DISTANCE) {
        worldhooks_message("Range: ");
        int key = EventHandler::readChoice("123456789");
        if (key < '1' || key > '9' || key - '0' > range)
            return;
        distance = key - '0';
        worldhooks_message("%d\n", distance);
    }

    worldhooks_sound(6);
    int mask = dirMask(dir);
    std::vector<Coords> path =
        pathFrom(mask, attacker->coords, distance,
                 (flags & WEAPON_ATTACK_THROUGH) ? nullptr : &Tile::canAttackOverTile);
    // Number of the square that stopped the shot, counted from 1; 0 means that it met nobody.
    int stop = 0;
    for (size_t i = 0; i < path.size() && !stop; ++i)
        if (attackAt(path[i], attacker, mask, distance, int(i) + 1))
            stop = int(i) + 1;
    // The square where the flight ended: a stop at 3 gives path[2], no stop gives the end of the
    // path, and an empty path gives the attacker's own square.
    int last = stop ? stop : int(path.size());
    Coords target = last ? path[size_t(last - 1)] : attacker->coords;

    // A throwable weapon used on the very next square (stop 1) stays in the hand; a stop at 2 or
    // beyond, or no stop at all, uses one up. The weapon was looked up earlier, so the steps below
    // still deal with the one that was thrown.
    if ((flags & WEAPON_LOSE) || ((flags & WEAPON_LOSE_WHEN_THROWN) && stop != 1))
        if (attacker->loseWeapon() == 0)
            worldhooks_message("Last One!\n");
    // Only ground that can be walked on takes the weapon's tile, so nothing is left lying on a
    // wall.
    if (weapon && weapon->leaveTile)
        if (const Tile* leave = tileNamed(weapon->leaveTile))
            if (walkable(map->tileTypeAt(target, 0)))
                map->annotations.add(target, MapTile(leave->id));
    // Nobody was met, so no miss has been told yet; attackAt() tells its own when a creature was
    // on the square.
    if (!stop) {
        flash(target, attacker->getMissTile(), 1);
        worldhooks_message("Missed!\n");
    }
    if (weapon && (flags & WEAPON_RETURNS))
        returnWeaponToOwner(target, last, mask, weapon);
}

// Flies back from the last square without flashing the owner's own: from distance 4 it shows
// squares 3, 2 and 1. For a distance of 0 or 1 nothing flies and the screen is merely brought up
// to date.
bool CombatController::returnWeaponToOwner(const Coords& from, int distance, int mask,
                                           const Weapon* weapon)
{
    Direction back = dirReverse(dirFromMask(mask));
    Coords at = from;
    for (int i = 1; i < distance; ++i) {
        map_move(at, back, map);
        flash(at, weapon->missTile, 1);
    }
    worldhooks_need(worldHooks.updateScreen, "screen update")();
    return true;
}

// The first member on the path is struck without any roll, and the result is true. What the blow
// does depends on the effect of the hit tile. Without a target the result is false, and the shot
// may leave its tile behind.
bool CombatController::creatureRangedAttack(Creature* attacker, int mask)
{
    uint16_t hitName = attacker->getHitTile();
    uint16_t missName = attacker->getMissTile();
    const Tile* hit = tileNamed(hitName);
    std::vector<Coords> path = pathFrom(mask, attacker->coords, kRangedReach,
                                        &Tile::canAttackOverTile);
    for (const Coords& at : path) {
        PartyMember* target = map->partyMemberAt(at);
        flash(at, missName, 1);
        if (!target)
            continue;
        flash(at, hitName, 3);
        bool damage = true;
        // No hit tile counts as no effect and lands in the default case. The fire and lava case
        // can therefore read the tile's rule without testing it.
        switch (effectOf(hit)) {
        case EFFECT_FIRE:
        case EFFECT_LAVA:
            worldhooks_sound(7);
            worldhooks_message("\n%s %c%s Hit%c!\n", target->getName(), TEXT_RED,
                               hit->rule->effect == EFFECT_LAVA ? "Lava" : "Fiery", TEXT_NORMAL);
            break;
        case EFFECT_SLEEP:
            worldhooks_sound(11);
            // Only a member in good state can be put to sleep or poisoned, and then one time in
            // two. These shots do no damage whether or not they take effect.
            if (target->getStatus() == STAT_GOOD && qel_random(2) == 0) {
                target->putToSleep();
                worldhooks_message("\n%s %cSlept%c!\n", target->getName(), TEXT_PURPLE,
                                   TEXT_NORMAL);
            }
            damage = false;
            break;
        case EFFECT_POISON:
        case EFFECT_POISON_FIELD:
            worldhooks_sound(12);
            if (target->getStatus() == STAT_GOOD && qel_random(2) == 0) {
                target->addStatus(STAT_POISONED);
                worldhooks_message("\n%s %cPoisoned%c!\n", target->getName(), TEXT_GREEN,
                                   TEXT_NORMAL);
            }
            damage = false;
            break;
        case EFFECT_ELECTRICITY:
            worldhooks_sound(7);
            worldhooks_message("\n%s %cElectrified%c!\n", target->getName(), TEXT_BLUE,
                               TEXT_NORMAL);
            break;
        default:
            worldhooks_sound(7);
            if (tilenames_is(hit, "magic_flash"))
                worldhooks_message("\n%s %cMagical Hit%c!\n", target->getName(), TEXT_BLUE,
                                   TEXT_NORMAL);
            else
                worldhooks_message("\n%s Hit!\n", target->getName());
            break;
        }
        if (damage)
            attacker->dealDamage(map, target, attacker->getDamage());
        // The stats window takes a mask of members: index 2 becomes 1 << 2, which is 4. A target
        // outside the party has index -1 and must not be shifted.
        int index = c && c->party ? c->party->memberIndex(target) : -1;
        if (c && c->stats && index >= 0)
            c->stats->flashPlayers(1 << index);
        flash(at, hitName, 1);
        return true;
    }
    // Reached only when no member was struck: the hit tile stays on the last square of the flight,
    // provided that square can be walked on.
    if (attacker->leavesTile && !path.empty() && hit && walkable(map->tileTypeAt(path.back(), 0)))
        map->annotations.add(path.back(), MapTile(hit->id));
    return false;
}

//----------------------------------------------------------------------------
// Moves

void CombatController::movePartyMember(MoveEvent& event)
{
    // When the member who walked off was the active player, the part passes to the first able
    // member still here, or to nobody (-1) if there is none.
    if ((event.result & MOVE_EXIT_TO_PARENT) && c->party->getActivePlayer() == focus) {
        c->party->setActivePlayer(-1);
        for (int i = 0; i < kPartySlots; ++i)
            if (party[size_t(i)] && !party[size_t(i)]->isDisabled()) {
                c->party->setActivePlayer(i);
                break;
            }
    }
    worldhooks_message("%s\n", getDirectionName(event.dir));
    // With no engaged creature, the foe counts as evil.
    bool evilFoe = !(creature && (creature->attributes & CA_GOOD));
    if (event.result & MOVE_MUST_USE_SAME_EXIT) {
        worldhooks_sound(5);
        worldhooks_message("All must use same exit!\n");
    } else if (event.result & MOVE_BLOCKED) {
        worldhooks_sound(4);
        worldhooks_message("%cBlocked!%c\n", TEXT_GREY, TEXT_NORMAL);
    } else if (event.result & MOVE_SLOWED) {
        worldhooks_sound(2);
        worldhooks_message("%cSlow progress!%c\n", TEXT_GREY, TEXT_NORMAL);
    } else if (winOrLose && evilFoe && (event.result & (MOVE_EXIT_TO_PARENT | MOVE_MAP_CHANGE))) {
        // Sound for running from an evil foe; leaving a good one, or a dungeon room, sounds like a
        // common step.
        worldhooks_sound(15);
    } else {
        worldhooks_sound(3);
    }
}

void CombatController::moveCreatures()
{
    // The list is read afresh after every action: a creature may die, flee,
    // divide or leave its spawn.
    size_t n = 0;
    for (;;) {
        std::vector<Creature*> list = map->getCreatures();
        if (n >= list.size() || quitting())
            break;
        Creature* k = list[n];
        k->act(this);
        list = map->getCreatures();
        // The index moves on only if the same creature still stands there. If B dies in A, B, C,
        // then C slides to index 1 and must act next, so n stays at 1. The pointer is just
        // compared, since the creature itself may be gone.
        if (list.size() <= n || list[n] == k)
            ++n;
    }
}

void CombatController::applyCreatureTileEffects()
{
    for (Creature* k : map->getCreatures()) {
        // An effect before it may have killed this one (or made others).
        if (!map->objectPresent(k))
            continue;
        const Tile* t = map->tileTypeAt(k->coords, 1);
        k->applyTileEffect(map, effectOf(t));
    }
}

// A dungeon room without creatures counts as won from the start, which is why callers pair this
// with winOrLose.
bool CombatController::isWon() const
{
    return map->getCreatures().empty();
}

// Also true when the members have walked off alive. endCombat() asks the party itself whether it
// is dead.
bool CombatController::isLost() const
{
    return map->getPartyMembers().empty();
}

//----------------------------------------------------------------------------
// Turns

void CombatController::finishTurn()
{
    statsView(STATS_PARTY_OVERVIEW);
    highlight(-1);
    // Checked before the mover's square takes effect, so a winning blow ends the fight at once.
    // endCombat() has deleted this object, hence the immediate return, here and below.
    if (winOrLose && isWon()) {
        endCombat(true);
        return;
    }
    // The slot is null when the member has just left the map. The tile's effect comes before the
    // quickness check because it may leave the member unable to act.
    if (PartyMember* m = party[focus]) {
        const Tile* t = map->tileTypeAt(m->coords, 1);
        c->party->applyEffect(focus, map, effectOf(t));
        // Under quickness the same member goes again one time in two, with focus, food and the
        // creatures' round left alone.
        if (c->aura.type == Aura::QUICKNESS && qel_random(2) == 0 && !m->isDisabled()) {
            map->annotations.passTurn();
            setActivePlayer(focus);
            return;
        }
    }
    // Looks for the next member who can act. While the whole party sleeps this runs through
    // several rounds of the creatures without a key being pressed.
    for (;;) {
        map->annotations.passTurn();
        if (PartyMember* m = party[focus]) {
            // A sleeper has a 1 in 8 chance to wake each time its slot is passed, and it may act
            // when its turn next comes round.
            if (m->isAsleep() && qel_random(8) == 0)
                m->wakeUp();
            m->focused = false;
            c->party->adjustFood(-1);
        }
        if (++focus >= c->party->size()) {
            // Every member had its turn: the creatures' round.
            focus = 0;
            worldhooks_need(worldHooks.updateScreen, "screen update")();
            // Waiting runs the event loop, so the player may have quit meanwhile; the round is
            // then dropped.
            if (EventHandler::wait_msecs(kRoundPause) || quitting())
                return;
            c->party->endTurn();
            c->aura.passTurn();
            moveCreatures();
            // Tile effects follow the creatures' moves, so they strike where a creature has ended
            // up, and deaths from them count in the check below.
            applyCreatureTileEffects();
            if (quitting())
                return;
            if (isLost() || (winOrLose && isWon())) {
                endCombat(true);
                return;
            }
        }
        PartyMember* m = party[focus];
        // Empty slots belong to members who were dead at the start or have left. They still let
        // the annotations age by a turn.
        if (!m) {
            map->annotations.passTurn();
            continue;
        }
        if (m->isDisabled())
            continue;
        // An able active player takes every turn.
        int active = c->party->getActivePlayer();
        // If the active player is slot 2 and able, slots 0, 1 and 3 onward are skipped, yet they
        // still pay food. If that member sleeps or has left, the turns go round as usual.
        PartyMember* chosen = active >= 0 && active < kPartySlots ? party[size_t(active)] : nullptr;
        if (chosen && !chosen->isDisabled() && active != focus)
            continue;
        setActivePlayer(focus);
        return;
    }
}

void CombatController::endTurn()
{
    c->lastCommandTime = c->commandClock;
    // The command may have put another controller on top or taken this one off the stack. Then no
    // turn is finished here.
    if (qel.eventHandler->getController() == this && c->location->turnCompleter)
        c->location->turnCompleter->finishTurn();
}

//----------------------------------------------------------------------------
// The end of a fight

void CombatController::endCombat(bool adjustKarma)
{
    EventHandler* eh = qel.eventHandler;
    // Popping must not delete the object while the rest of this function still uses it; each way
    // out deletes it instead.
    deleteOnPop = false;
    if (eh->getController() == this) {
        eh->popController();
    } else {
        // When another controller is on top, this one is taken out from beneath it and the one
        // above keeps running.
        auto at = std::find(eh->controllers.begin(), eh->controllers.end(), this);
        if (at != eh->controllers.end())
            eh->controllers.erase(at);
    }

    // A dead party gets no loot, karma or return to the outer map: the death sequence takes over
    // from here.
    if (c->party->isDead()) {
        if (creature)
            creature->removeFromMaps();
        creature = nullptr;
        gameNeed(gameParts.deathStart, "death")(5);
        delete this;
        return;
    }

    // Counted before the party leaves, while the battlefield is still the current map.
    bool won = isWon();
    worldhooks_need(worldHooks.exitToParentMap, "map change")();
    worldhooks_need(worldHooks.musicPlayLocale, "music")();
    if (winOrLose) {
        // Killing a good creature changes no karma here, and fleeing from one brings KA_FLED_GOOD
        // without the message of defeat. Ctrl-E passes adjustKarma as false to leave without a
        // flight being counted.
        bool good = creature && (creature->attributes & CA_GOOD);
        if (won) {
            if (creature) {
                if (!good)
                    c->party->adjustKarma(KA_KILLED_EVIL);
                // Needs the outer map to be current again and the creature still on it, so it
                // stands after the map change and before the removal below.
                awardLoot();
            }
            worldhooks_message("\nVictory!\n\n");
        } else if (adjustKarma && creature) {
            if (good) {
                c->party->adjustKarma(KA_FLED_GOOD);
            } else {
                worldhooks_message("\nBattle is lost!\n\n");
                c->party->adjustKarma(KA_FLED_EVIL);
            }
        }
    }

    if (map->dungeonRoom) {
        worldhooks_message("Leave Room!\n");
        if (map->altarRoom) {
            static const int kTrigger[] = {ACTION_NONE, ACTION_EXIT_WEST, ACTION_EXIT_NORTH,
                                           ACTION_EXIT_EAST, ACTION_EXIT_SOUTH};
            // In an altar room the side the party left by picks the portal to use, such as
            // ACTION_EXIT_WEST for west.
            if (exitDir >= DIR_WEST && exitDir <= DIR_SOUTH)
                usePortalAt(c->location, c->location->coords, kTrigger[exitDir]);
        } else {
            worldhooks_message("\n");
        }
        if (exitDir != DIR_NONE) {
            // The new facing is set before the step, because the step ahead is taken relative to
            // it.
            c->saveGame->orientation = uint16_t(exitDir);
            c->location->move(DIR_NORTH, false);    // one step ahead, the way it left
        }
    }

    if (creature && c->location && c->location->map)
        c->location->map->removeObject(creature, true);
    creature = nullptr;

    // Back among the game's turns, unless the step out led into another
    // room's fight.
    Controller* top = eh->getController();
    // The portal or the step above may have begun another fight. Finishing the outer turn now
    // would then interfere with it.
    if (!top || !top->isCombatController()) {
        TurnController* game = c->location && c->location->turnCompleter
                                   ? c->location->turnCompleter
                                   : static_cast<TurnController*>(qel.gameController);
        if (game)
            game->finishTurn();
    }
    delete this;
}

void CombatController::awardLoot()
{
    if (!creature || !c || !c->location)
        return;
    Map* outer = c->location->map;
    const Coords at = creature->coords;
    const Tile* ground = outer->tileTypeAt(at, 0);
    // A chest needs ground that can be walked onto and is not barred to creatures, so nothing is
    // left where it could not be reached on foot.
    bool creaturesWalk = ground && ground->rule && (ground->rule->walkOnDirs & DIR_MASK_ADVANCE) &&
                         !(ground->rule->movementMask & MASK_CREATURE_UNWALKABLE);
    bool dungeon = c->location->context & CTX_DUNGEON;
    // In a dungeon only the bare brick floor takes a chest, which keeps other features of a cell
    // from being covered.
    if (!(creature->attributes & (CA_NO_CHEST | CA_NO_CHEST_2)) && creaturesWalk &&
        (!dungeon || tilenames_is(ground, "brick_floor"))) {
        if (const Tile* chest = tilenames_find("chest"))
            outer->addObject(MapTile(chest->id), MapTile(chest->id), at);
    } else if (tilenames_is(tile_getTileType(creature->tile), "pirate_ship")) {
        // A beaten pirate ship leaves a ship for the party, facing the way the pirates were.
        if (const Tile* ship = tilenames_find("ship")) {
            MapTile t(ship->id);
            tile_setDirection(t, tile_getDirection(creature->tile));
            outer->addObject(t, t, at);
        }
    }
}

//----------------------------------------------------------------------------
// Notices

void CombatController::combatNotice(int, void* payload, void*)
{
    // The bus hands over each party notice; only a member's death is told, and other types are
    // passed over.
    const PartyEvent* e = static_cast<const PartyEvent*>(payload);
    if (e && e->type == PartyEvent::PLAYER_KILLED && e->player)
        worldhooks_message("\n%c%s is Killed!%c\n", TEXT_RED, e->player->getName(), TEXT_NORMAL);
}

//----------------------------------------------------------------------------
// Keys

namespace {

// The keys of the outer maps' commands that mean nothing in a fight.
bool notHere(int key)
{
    static const char kLetters[] = "bdefhijkmnopqswxy";
    // Key 0 is kept out because strchr would find the closing zero of the string. Keys from 128 up
    // are kept out because strchr narrows to a char: 354 would pass for 'b'.
    return key > 0 && key < 128 && std::strchr(kLetters, key);
}

// The volume, music and version keys, which take no turn: true when the
// key was one of them.
bool volumeKey(int key)
{
    // Called after notHere(), so no letter used here may also stand in that list.
    switch (key) {
    case ',':
    case '.':
        worldhooks_message("Music: %d%s\n", key == ',' ? musicVolumeDec() : musicVolumeInc(), "%");
        return true;
    case '<':
    case '>':
        worldhooks_message("Sound: %d%s\n", key == '<' ? soundVolumeDec() : soundVolumeInc(), "%");
        worldhooks_sound(15);
        return true;
    case 'v':
        worldhooks_message(musicToggle() ? "Volume On!\n" : "Volume Off!\n");
        return true;
    case 246:   // Alt-v
        worldhooks_message("QEL %s\n", "1.4");
        return true;
    default:
        return false;
    }
}

// The defaults serve for reading only. Code that changes a setting must test qel.settings itself,
// as the battle speed keys do.
const SettingsData& settings()
{
    static const SettingsData defaults;
    return qel.settings ? *qel.settings : defaults;
}

} // namespace

bool CombatController::keyPressed(int key)
{
    PartyMember* mover = focus < kPartySlots ? party[focus] : nullptr;
    Direction dir = keyToDirection(key);
    if (dir != DIR_NONE) {
        // A blocked step costs the turn as much as a real one.
        c->location->move(dir, true);
        endTurn();
        return true;
    }
    // Breaking out of the switch ends the member's turn, as does the jump to notHere. A direct
    // return leaves the turn with the same member.
    switch (key) {
    case 'a':
        attack();
        break;
    case 'c':
        worldhooks_message("Cast Spell!\n");
        if (GameController* game = static_cast<GameController*>(qel.gameController))
            game->castSpell(focus);
        break;
    case 'g':
        gameNeed(gameParts.getChest, "chests")(focus);
        break;
    case 'r':
        if (GameController* game = static_cast<GameController*>(qel.gameController))
            game->readyWeapon(focus);
        break;
    case 'u': {
        worldhooks_message("Use which item:\n");
        statsView(STATS_ITEMS);
        screenShowCursor(true);
        // A null text becomes an empty one before it is passed on.
        const char* word = EventHandler::readString(30);
        gameNeed(gameParts.itemUse, "items")(word ? word : "");
        break;
    }
    case ' ':
        worldhooks_message("Pass\n");
        break;
    case 'z':
        // The members' pages follow one another from STATS_CHAR1, so focus 2 opens the third.
        statsView(STATS_CHAR1 + focus);
        if (c->stats) {
            c->stats->resetReagentsMenu();
            worldhooks_message("Ztats\n");
            // The pager lives on this stack frame, so waitFor() has to come back before the block
            // ends.
            ZtatsController pager;
            qel.eventHandler->pushController(&pager);
            pager.waitFor();
        }
        break;
    case 'l':
        // Without debug the key is one of those that mean nothing here and costs the turn; with
        // it, looking is free.
        if (!settings().debug)
            goto notHere;
        if (mover)
            worldhooks_message("\nLocation:\nx:%d\ny:%d\nz:%d\n", mover->coords.x, mover->coords.y,
                               mover->coords.z);
        screenPrompt();
        return true;
    case 't': {
        const Location* parent = parentLocation();
        Dungeon* dungeon = parent ? dynamic_cast<Dungeon*>(parent->map) : nullptr;
        // The listing needs a dungeon room whose record can be found; otherwise the key counts as
        // meaningless, as it does without debug.
        if (!settings().debug || !map->dungeonRoom || !dungeon || !dungeon->rooms ||
            dungeon->currentRoom < 0 || uint32_t(dungeon->currentRoom) >= dungeon->roomCount)
            goto notHere;
        worldhooks_message("Triggers!\n");
        const DungeonRoom& room = dungeon->rooms[dungeon->currentRoom];
        for (int i = 0; i < DungeonRoom::kTriggers; ++i) {
            const DungeonRoomTrigger& t = room.triggers[i];
            worldhooks_message("%.1d)xy tile xy xy\n", i + 1);
            worldhooks_message("  %.1X%.1X  %.3d %.1X%.1X %.1X%.1X\n", t.x, t.y, t.tile,
                               t.changeX1, t.changeY1, t.changeX2, t.changeY2);
        }
        screenPrompt();
        return true;
    }
    case '+':
    case '-': {
        int speed = settings().battlespeed;
        int next = key == '+' ? speed + 1 : speed - 1;
        // Speeds run from 1 to 10. At 10 a '+' would give 11, so the key is reported as not
        // handled and the speed stays.
        if (next < 1 || next > 10 || !qel.settings)
            return false;
        qel.settings->battlespeed = next;
        if (next == 5)
            worldhooks_message("Battle Speed:\nNormal\n");
        else
            worldhooks_message(key == '+' ? "Battle Speed:\nUp (%d)\n" : "Battle Speed:\nDown (%d)\n",
                               next);
        screenPrompt();
        return true;
    }
    case 5:     // Ctrl-E
        if (settings().debug) {
            // Noted here because endTurn() is not reached: endCombat() deletes this object, and
            // the return must follow at once.
            c->lastCommandTime = c->commandClock;
            endCombat(false);
            return true;
        }
        break;
    case 314:   // F1
        if (!settings().debug)
            return false;
        gameNeed(gameParts.destroyAllCreatures, "destroying the creatures")();
        break;
    default:
        if (key >= '0' && key <= '9') {
            // Key '1' is slot 0 and '0' becomes -1, nobody. Choosing costs a turn, whereas the
            // refusal below, given when the feature is off, does not.
            if (settings().enhancements && settings().activePlayer) {
                gameSetActivePlayer(key - '1');
                break;
            }
            worldhooks_sound(5);
            worldhooks_message("%cBad command%c\n", TEXT_GREY, TEXT_NORMAL);
            announceActivePlayer();
            return true;
        }
        if (notHere(key))
            goto notHere;
        if (volumeKey(key)) {
            screenPrompt();
            return true;
        }
        return EventHandler::defaultKeyHandler(key);
    }
    endTurn();
    return true;

notHere:
    worldhooks_message("Not here!\n");
    endTurn();
    return true;
}

//----------------------------------------------------------------------------
// Installing

void combat_install()
{
    // Other modules start fights and ask about them through these two tables. The entries find the
    // running fight when they are called, so they can be filled in before any fight exists.
    GameParts& p = gameParts;
    p.engage = &CombatController::engage;
    p.engageDungeon = [](Dungeon* dungeon, int room, int from) {
        CombatController::engageDungeon(dungeon, room, Direction(from));
    };
    p.movePartyMember = [](Controller* top, MoveEvent& event) {
        // The controller on top need not be a fight, so it is asked before the cast.
        if (top && top->isCombatController())
            static_cast<CombatController*>(top)->movePartyMember(event);
    };
    p.combatMapForTile = [](const Tile* partyTile, Object* opponent) {
        GameController* game = static_cast<GameController*>(qel.gameController);
        // The caches belong to the game controller, and this struct merely points to them during
        // the call. Without a game controller the map is sought with no cache.
        CombatMapCaches caches{game ? &game->combatMapCache : nullptr,
                               game ? &game->dungeonCombatMapCache : nullptr};
        return combatmap_forTile(partyTile, opponent, game ? &caches : nullptr);
    };

    WorldHooks& h = worldHooks;
    h.combatMover = [] {
        CombatController* fight = CombatController::current();
        // Gives null outside a fight and also when the member at focus has already left.
        return fight && fight->focus < fight->party.size() ? fight->party[fight->focus]
                                                           : static_cast<PartyMember*>(nullptr);
    };
    h.combatExitDir = [] {
        CombatController* fight = CombatController::current();
        return fight ? int(fight->exitDir) : int(DIR_NONE);
    };
    // Stored in the fight so that endCombat() can still turn the party that way after the map
    // change.
    h.setCombatExitDir = [](int dir) {
        if (CombatController* fight = CombatController::current())
            fight->exitDir = Direction(dir);
    };
    h.combatMoverLeft = [] {
        CombatController* fight = CombatController::current();
        // Clearing the slot is what makes finishTurn() skip the member from now on; focus itself
        // stays put until the turn is finished.
        if (fight && fight->focus < fight->party.size())
            fight->party[fight->focus] = nullptr;
    };
    h.combatOpponent = [] {
        // Camps and inns are ambushed: no encounter to flee from.
        CombatController* fight = CombatController::current();
        return fight && !fight->camping && !fight->forceStandardEncounterSize
                   ? static_cast<const Creature*>(fight->creature)
                   : nullptr;
    };
    h.combatMap = [](CombatController* fight) { return fight ? fight->map : nullptr; };
    h.attackHit = &CombatController::attackHit;
    h.creatureRangedAttack = [](CombatController* fight, Creature* attacker, int mask) {
        return fight && fight->creatureRangedAttack(attacker, mask);
    };
    // As in engage(), the new controller is not kept here; it stays reachable through the
    // controller stack once begun.
    p.campBegin = [] { (new CampController())->beginCombat(); };
    p.innBegin = [] { (new InnController())->beginCombat(); };
    spell_install();
}

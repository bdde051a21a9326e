/*
 * Works out each step of the party and of creatures on the current map, and lists the tiles that
 * show at a cell. Location::move picks the rules by the kind of map, combat, dungeon or outside,
 * then announces the result bits on the notify bus and returns them. Each of the three party steps
 * finds the target cell, tests for leaving the map and for obstacles, and changes coordinates only
 * after that. Creatures have their own two functions, which answer 1 or 0. getTilesAt gathers
 * tiles from the top down and takes a missing background from getReplacementTile.
 */
#include "game/location.h"

#include "data/config.h"
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/anim.h"
#include "display/tileset.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/direction.h"
#include "game/dungeon.h"
#include "game/map.h"
#include "game/party.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"

#include <deque>
#include <map>

// While set, steps outside and in dungeons skip the tests for obstacles and slowing. The map's
// edge still counts, and combat steps don't look at it.
bool collisionOverride = false;

namespace {

// The bits of a tile rule's flag word that the background search reads.
constexpr uint16_t RULE_LAND_BACKGROUND = 0x0400;   // a land background for others
constexpr uint16_t RULE_WATER_BACKGROUND = 0x0800;  // a water background for others
constexpr uint16_t RULE_NEEDS_BACKGROUND = 0x2000;  // drawn over a land background

} // namespace

//----------------------------------------------------------------------------
// The stack

Location::Location(const Coords& where, Map* onMap, int mode, LocationContext kind,
                   TurnController* completer, Location* below)
    : coords(where), map(onMap), viewMode(mode), context(kind), turnCompleter(completer),
      prev(below)
{
}

void locationFree(Location** top)
{
    // The stack's top is moved down before the delete, so it doesn't point at a location that is
    // being destroyed. An empty stack is left alone.
    Location* old = *top;
    if (!old)
        return;
    *top = old->prev;
    delete old;
}

bool Location::getCurrentPosition(Coords* out) const
{
    *out = coords;
    // In combat the active member's place stands in for the party's. Without a hook or a member
    // the location's own coordinates remain.
    if ((context & CTX_COMBAT) && worldHooks.combatMover)
        if (const PartyMember* m = worldHooks.combatMover())
            *out = m->coords;
    return true;
}

//----------------------------------------------------------------------------
// Slowing

namespace {

// The speed of the tile a mover enters gives the odds of being held back:
// 1 one time in eight, 2 in four, 3 in two; other values never.
bool slowedByTerrain(const Tile* t)
{
    // A missing tile or rule reads as speed 0, which never slows.
    switch (t && t->rule ? t->rule->speed : 0) {
    case 1: return qel_random(8) == 0;
    case 2: return qel_random(4) == 0;
    case 3: return qel_random(2) == 0;
    default: return false;
    }
}

// Sailing into the wind is held back three turns in four, sailing with
// it one turn in four.
bool slowedByWind(int dir)
{
    if (!c || !c->saveGame)
        return false;
    // The move count decides, not chance. Against the wind a ship sails at move 8 and is held at
    // 9, 10 and 11; with the wind it is held only at 11. Across the wind it is not held.
    uint32_t phase = c->saveGame->moves % 4;
    if (dir == c->windDirection)
        return phase != 0;
    if (dir == dirReverse(c->windDirection))
        return phase == 3;
    return false;
}

// The slowing of a creature's step into next.
bool creatureHeldBack(const Map* map, const Creature* creature, int dir, const Coords& next)
{
    // Anything that is not a plain creature is slowed by terrain whatever its slowedType. For
    // creatures, 1 means terrain, 2 means wind, and other values mean no slowing.
    if (creature->objType != Object::CREATURE || creature->slowedType == 1)
        return slowedByTerrain(map->tileTypeAt(next, 0));
    if (creature->slowedType == 2)
        return slowedByWind(dir);
    return false;
}

constexpr int kMoved = MOVE_SUCCEEDED | MOVE_END_TURN;                         // 3
constexpr int kBlocked = MOVE_BLOCKED | MOVE_END_TURN;                         // 6
constexpr int kSlowed = MOVE_SLOWED | MOVE_END_TURN;                           // 130
// The end-turn bit, 2, is not part of this. moveInCombat adds it and returns 75, while the other
// two steps return 73.
constexpr int kOffMap = MOVE_EXIT_TO_PARENT | MOVE_MAP_CHANGE | MOVE_SUCCEEDED; // 73

} // namespace

//----------------------------------------------------------------------------
// The party's steps

int Location::move(int dir, bool userEvent)
{
    // The step goes to the top of the stack even when called on a location further down; this
    // object serves only when there is no current location.
    Location* top = c && c->location ? c->location : this;
    int result = 0;
    switch (top->map->type) {
    case MAPTYPE_COMBAT: result = top->moveInCombat(dir); break;
    case MAPTYPE_DUNGEON: result = top->moveInDungeon(dir); break;
    default: result = top->moveOutside(dir, userEvent); break;
    }
    // Sent for blocked, slowed and turning steps too, and after the step, so a listener finds the
    // new coordinates already in place.
    MoveEvent event{top, dir, userEvent, result};
    if (qel.notifyBus)
        notify_emit(qel.notifyBus, SENDER_LOCATION, &event);
    return result;
}

int Location::moveInCombat(int dir)
{
    PartyMember* mover = worldhooks_need(worldHooks.combatMover, "combat")();
    // No active member gives 0, a result with no bits, so the turn does not end.
    if (!mover)
        return 0;
    const CombatMap* room = dynamic_cast<const CombatMap*>(map);
    Coords next = mover->coords;
    map_move(next, dir, map);

    if (map_outOfBounds(map, next)) {
        int exitDir = worldhooks_need(worldHooks.combatExitDir, "combat")();
        // The first member to leave a dungeon room fixes the side, and the others must follow
        // through it. With north stored, a step off the east edge is refused but still ends the
        // turn.
        if (room && room->dungeonRoom && exitDir != DIR_NONE && exitDir != dir)
            return MOVE_MUST_USE_SAME_EXIT | MOVE_END_TURN;
        // Leaving a whole member behind costs karma against an evil foe.
        const Creature* foe = worldhooks_need(worldHooks.combatOpponent, "combat")();
        if (foe && !(foe->attributes & CA_GOOD) && mover->record &&
            mover->getHp() >= mover->record->hpMax && c && c->party)
            c->party->adjustKarma(KA_HEALTHY_FLED_EVIL);
        worldhooks_need(worldHooks.setCombatExitDir, "combat")(dir);
        // The count goes down only when the member really was on the map, and never below zero.
        if (map->removeObject(mover, false) && mover->onMaps > 0)
            --mover->onMaps;
        // Called last, when the exit side is stored and the member is off the map.
        worldhooks_need(worldHooks.combatMoverLeft, "combat")();
        return kOffMap | MOVE_END_TURN;
    }
    // The mask is worked out from the cell the member stands on, before anything has moved, so a
    // refused step changes no coordinates.
    if (!(map->getValidMoves(mover->coords, mover->tile) & dirMask(dir)))
        return kBlocked;
    if (slowedByTerrain(map->tileTypeAt(next, 0)))
        return kSlowed;
    // The old cell must be saved before the next line overwrites it.
    mover->prevCoords = mover->coords;
    mover->coords = next;

    // A room's triggers lay their tile over their targets.
    Dungeon* below = prev && prev->map ? dynamic_cast<Dungeon*>(prev->map) : nullptr;
    // A room's triggers belong to the dungeon one place below on the stack. These tests keep
    // currentRoom within the room array before it is used as an index.
    if (room && room->dungeonRoom && below && below->rooms && below->currentRoom >= 0 &&
        uint32_t(below->currentRoom) < below->roomCount) {
        for (const DungeonRoomTrigger& t : below->rooms[below->currentRoom].triggers) {
            if (t.x != next.x || t.y != next.y || next.z != coords.z)
                continue;
            Coords targets[2] = {Coords(t.changeX1, t.changeY1, coords.z),
                                 Coords(t.changeX2, t.changeY2, coords.z)};
            // Both targets lose their old annotations before either new tile is laid, so clearing
            // one can't wipe out a tile just placed.
            for (const Coords& at : targets)
                map->annotations.removeAllAt(at);
            // A target at 0, 0 means none, so a trigger with a single change leaves its second
            // pair at zero and lays only one tile.
            for (const Coords& at : targets)
                if (at.x != 0 || at.y != 0)
                    map->annotations.add(at, MapTile(t.tile), false, true);
        }
    }
    return MOVE_SUCCEEDED;
}

int Location::moveInDungeon(int dir)
{
    // The keys mean forward, back, left and right of the party's facing.
    int facing = c && c->saveGame ? int(c->saveGame->orientation) : int(DIR_NONE);
    int d = dirNormalize(facing, dir);
    // A sideways key only turns the party: coordinates stay, and the result has no end-turn bit.
    // Facing north, the key for right turns east, and the next forward key steps east.
    if (d != facing && d != dirReverse(facing)) {
        if (c && c->saveGame)
            c->saveGame->orientation = uint16_t(d);
        return MOVE_TURNED;
    }
    Coords next = coords;
    map_move(next, d, map);
    // Tested before the obstacles, since there is no target tile to ask about beyond the edge.
    if (map_outOfBounds(map, next))
        return kOffMap;
    if (!collisionOverride) {
        MapTile carrier = c && c->party ? c->party->transport : MapTile();
        const Tile* dest = map->tileTypeAt(next, 2);
        // Backing out is judged by the retreat bit and going forward by the advance bit, so a tile
        // can allow one and refuse the other.
        int step = d == facing ? DIR_MASK_ADVANCE : DIR_MASK_RETREAT;
        // Both the map's valid moves and the target's own rule must agree. A target without a tile
        // or a rule blocks.
        if (!(map->getValidMoves(coords, carrier) & dirMask(d)) || !dest || !dest->rule ||
            !(dest->rule->walkOnDirs & step))
            return kBlocked;
    }
    // Only the cell changes here, so a party that steps back keeps its facing.
    coords = next;
    return kMoved;
}

int Location::moveOutside(int dir, bool userEvent)
{
    Party* party = c ? c->party : nullptr;
    int transport = c ? c->transportContext : TRANSPORT_FOOT;
    switch (transport) {
    case TRANSPORT_BALLOON:
        // The player can't steer a balloon. A step that doesn't come from the player goes on
        // below.
        if (userEvent)
            return MOVE_DRIFT_ONLY | MOVE_END_TURN;
        break;
    case TRANSPORT_SHIP:
        // A ship first turns to face the way it is to sail.
        if (party && party->getDirection() != dir) {
            // The turn takes the whole move, but only if the new direction was taken on. A ship
            // facing north turns at the first east key and sails at the second; a tile that can't
            // face that way sails at once.
            party->setDirection(dir);
            if (party->getDirection() == dir)
                return MOVE_TURNED | MOVE_END_TURN;
        }
        break;
    case TRANSPORT_HORSE:
        // A horse turns and steps in the same move, and only west and east change its tile.
        if (party && (dir == DIR_WEST || dir == DIR_EAST))
            party->setDirection(dir);
        break;
    default:
        break;
    }
    Coords next = coords;
    map_move(next, dir, map);
    if (map_outOfBounds(map, next))
        return kOffMap;
    // A flying party skips both obstacles and slowing, but has already been tested against the
    // map's edge.
    if (!collisionOverride && !(party && party->isFlying())) {
        MapTile carrier = party ? party->transport : MapTile();
        if (!(map->getValidMoves(coords, carrier) & dirMask(dir)))
            return kBlocked;
        // Obstacles come first, so a blocked step is never reported as slowed. Ships answer to the
        // wind, balloons to nothing, and the rest to the ground they enter.
        bool held = transport == TRANSPORT_SHIP      ? slowedByWind(dir)
                    : transport == TRANSPORT_BALLOON ? false
                                                     : slowedByTerrain(map->tileTypeAt(next, 2));
        if (held)
            return kSlowed;
    }
    coords = next;
    return kMoved;
}

//----------------------------------------------------------------------------
// Creatures' steps

int moveObject(Map* map, Creature* creature, const Coords& avatar)
{
    int dir = DIR_NONE;
    switch (creature->movement) {
    case MOVEMENT_WANDER:
        // Away from the world map a wanderer rests on about half of its turns. Followers do the
        // same below, but attackers don't.
        if (!map->isWorldMap() && qel_random(2) != 0)
            return 0;
        dir = dirRandomDir(map->getValidMoves(creature->coords, creature->tile));
        break;
    case MOVEMENT_FOLLOW:
    case MOVEMENT_ATTACK: {
        if (creature->movement == MOVEMENT_FOLLOW && !map->isWorldMap() && qel_random(2) != 0)
            return 0;
        int valid = map->getValidMoves(creature->coords, creature->tile);
        // A pirate keeps its course while that still closes in.
        if (tilenames_is(map->tileOf(creature->tile.id), "pirate_ship"))
            dir = map_pathForward(creature->coords, avatar, valid,
                                  tile_getTileType(creature->tile) ? tile_getDirection(creature->tile)
                                                                   : DIR_NONE,
                                  map);
        else
            dir = map_pathTo(creature->coords, avatar, valid, true, map);
        break;
    }
    default:
        return 0;
    }
    if (dir == DIR_NONE)
        return 0;
    Coords next = creature->coords;
    map_move(next, dir, map);
    // Settled before the creature turns, so the odds of slowing are drawn even on a turn that only
    // changes its facing.
    bool held = creatureHeldBack(map, creature, dir, next);
    // Written even if the creature then stays, which makes the previous and present cells equal.
    creature->prevCoords = creature->coords;
    // A creature that only turned to face its way stays this turn.
    if (creature->setDirection(dir) || held)
        return 0;
    // The creature keeps its cell at the map's edge, though the answer is still 1.
    if (map_outOfBounds(map, next))
        return 1;
    creature->coords = next;
    return 1;
}

int moveCombatObject(int action, Map* map, Creature* creature, const Coords& target)
{
    if (creature->movement == MOVEMENT_FIXED)
        return 0;
    // A reference to the creature's own coordinates, so it follows them once they change; the next
    // cell is therefore built in a copy.
    const Coords& at = creature->coords;
    int valid = map->getValidMoves(at, creature->tile);
    int dir = DIR_NONE;
    // Fleeing keeps the directions that lead over the edge, while advancing has them taken out
    // below.
    if (action == CA_FLEE) {
        dir = map_pathAway(at, target, valid);
    } else if (action == CA_ADVANCE) {
        // Closing in never leads off the field.
        if (at.x <= 0)
            valid &= ~dirMask(DIR_WEST);
        // On a field 11 wide, x = 10 is the last column, so east is removed from the mask there.
        if (at.x >= map->width - 1)
            valid &= ~dirMask(DIR_EAST);
        if (at.y <= 0)
            valid &= ~dirMask(DIR_NORTH);
        if (at.y >= map->height - 1)
            valid &= ~dirMask(DIR_SOUTH);
        dir = map_pathTo(at, target, valid, true, nullptr);
    }
    // Also the way out for actions other than fleeing and advancing, which leave dir as it was.
    if (dir == DIR_NONE)
        return 0;
    Coords next = at;
    map_move(next, dir, c && c->location ? c->location->map : map);
    if (creatureHeldBack(map, creature, dir, next))
        return 0;
    // Unlike moveObject, this saves the old cell only when the step is really made.
    creature->prevCoords = creature->coords;
    creature->coords = next;
    return 1;
}

//----------------------------------------------------------------------------
// The tiles of a cell

namespace {

bool peerShowsAll()
{
    static const SettingsData defaults;
    const SettingsData& s = qel.settings ? *qel.settings : defaults;
    // Both settings must be on. Without loaded settings the built-in defaults decide.
    return s.enhancements && s.peerShowsObjects;
}

// Appends the annotations at a cell of one kind (visual-only or not),
// newest first; false after a cover-up one, below which nothing shows.
bool addAnnotations(std::vector<MapTile>& tiles, const Map* map, const Coords& at,
                    bool visualOnly)
{
    for (const Annotation& a : map->annotations.entries()) {
        if (a.coords != at || a.visualOnly != visualOnly)
            continue;
        tiles.push_back(a.tile);
        if (a.coverUp)
            return false;
    }
    return true;
}

} // namespace

// The vector is filled from the topmost tile down, so the order of these blocks is the order of
// drawing. A cover-up annotation ends the list early.
void Location::getTilesAt(std::vector<MapTile>& tiles, const Coords& where, bool& focus) const
{
    // Cleared first because several ways out below never set it.
    focus = false;
    const bool partyCell = where == coords;
    const MapTile carrier = c && c->party ? c->party->transport : MapTile();
    const bool onShip = c && c->transportContext == TRANSPORT_SHIP;
    const bool showsParty = (map->flags & SHOW_AVATAR) != 0;

    if (viewMode == 1) {
        // The gem view: the party, and the stored tiles unless objects are
        // to show through.
        if (partyCell) {
            tiles.push_back(carrier);
            if (!peerShowsAll())
                tiles.push_back(carrier);
        } else if (!peerShowsAll()) {
            // Put in front of everything else at the cell, so the objects there come after the
            // stored tile.
            tiles.push_back(MapTile(map->getTileFromData(where)));
        }
    }
    if (!addAnnotations(tiles, map, where, true))
        return;
    if (showsParty && partyCell && !onShip)
        tiles.push_back(carrier);

    if (const Object* o = map->objectAt(where)) {
        const Creature* k = dynamic_cast<const Creature*>(o);
        if (o->visible) {
            // A copy, so the sleep flag and the animation frame set below don't alter the object's
            // own tile.
            MapTile t = o->tile;
            if (k && k->isAsleep())
                t.flags = 1;
            else if (o->animId != -1 && Tile::framePool)
                t.frame = uint8_t(anim_valueI(Tile::framePool, unsigned(uint16_t(o->animId))));
            tiles.push_back(t);
            focus = o->focused;
        } else if (k && k->camouflageTile) {
            // A hidden creature shows as its disguise. If the tileset lacks that name no tile is
            // added, but the focus is still passed on.
            const Tile* disguise = map->tileset ? map->tileset->getByName(k->camouflageTile) : nullptr;
            if (disguise)
                tiles.push_back(MapTile(disguise->id));
            focus = o->focused;
        }
    }
    // The ship lies under the objects.
    if (showsParty && partyCell && onShip)
        tiles.push_back(carrier);
    if (!addAnnotations(tiles, map, where, false))
        return;
    const uint16_t stored = map->getTileFromData(where);
    tiles.push_back(MapTile(stored));
    const Tile* base = map->tileOf(stored);
    // Such a tile doesn't fill its cell by itself, so a background borrowed from the neighbourhood
    // goes in last, beneath it.
    if (base && (base->replacementBg || base->waterReplacementBg ||
                 (base->rule && (base->rule->flags & RULE_NEEDS_BACKGROUND))))
        tiles.push_back(MapTile(getReplacementTile(where, base)));
}

uint16_t Location::getReplacementTile(const Coords& where, const Tile* base) const
{
    const bool wantsLand =
        base && (base->replacementBg || (base->rule && (base->rule->flags & RULE_NEEDS_BACKGROUND)));
    const bool wantsWater = base && base->waterReplacementBg;
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // Cells are not remembered, so one may be queued again; the budget and
    // the queue's bound keep the search short.
    std::deque<Coords> queue{where};
    std::map<uint16_t, int> seen;
    // Searches outward from the cell, nearest first, looking at the four neighbours of each cell
    // taken from the queue, for at most 128 cells.
    for (int budget = 128;;) {
        Coords cell = queue.front();
        queue.pop_front();
        for (const auto& step : kSteps) {
            Coords n = cell;
            map_move(n, step[0], step[1], map);
            const Tile* t = map->tileTypeAt(n, 0);
            if (!t)
                continue;
            // Only see-through tiles lead further. An opaque one can still be counted below, but
            // the search doesn't pass beyond it.
            if (!t->isOpaque())
                queue.push_back(n);
            uint16_t flags = t->rule ? t->rule->flags : 0;
            if (((flags & RULE_LAND_BACKGROUND) && wantsLand) ||
                ((flags & RULE_WATER_BACKGROUND) && wantsWater))
                ++seen[t->id];
        }
        // Judged once all four neighbours are counted, so the first cell with a fitting neighbour
        // decides. Two of tile 4 and one of tile 6 give 4, and one of each gives 4 as well.
        if (!seen.empty()) {
            // The most counted; of equal counts the smallest id (the map's
            // order).
            auto best = seen.begin();
            for (auto it = seen.begin(); it != seen.end(); ++it)
                if (it->second > best->second)
                    best = it;
            return best->first;
        }
        // In open see-through ground each cell takes one from the queue and adds four, so the
        // queue grows from 1 to 64 after 21 cells and ends the search long before the budget does.
        if (--budget == 0 || queue.empty() || queue.size() > 63)
            break;
    }
    // Used when no background was near enough; a tileset without this tile gives 0.
    const Tile* floor = tilenames_find("brick_floor", map->tileset);
    return floor ? floor->id : 0;
}

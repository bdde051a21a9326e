/*
 * Answers questions about a map's cells: where a step leads across its edges, how far apart two
 * cells are, what tile and object a cell holds, and which directions a mover may take. The Map
 * also owns the queue of objects on it; those still queued are deleted with the map, party members
 * excepted. getValidMoves yields a direction mask in the form the path functions narrow to a
 * single direction. moveObjects walks the queue and passes creatures to the world hooks, which
 * must be installed before any creature moves. The queue is finally written out as fixed-size
 * monster tables for the saved game.
 */
#include "game/map.h"

#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/tileset.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/direction.h"
#include "game/location.h"
#include "game/party.h"
#include "game/portal.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

//----------------------------------------------------------------------------
// Coordinate functions

namespace {

// A null map counts as one that does not wrap, so callers may pass nullptr to get plain
// arithmetic.
bool wraps(const Map* map)
{
    return map && map->border_behavior == 0;
}

// v brought into 0..size-1; a size of 0 leaves it.
int32_t wrapped(int32_t v, int32_t size)
{
    // The remainder below would divide by zero for a size of 0.
    if (size <= 0)
        return v;
    // The remainder keeps the sign of v: with size 256, -1 stays -1 and the next line makes it
    // 255, while 256 becomes 0.
    v %= size;
    return v < 0 ? v + size : v;
}

// from - to, replaced on a wrapping map by the other way round when that
// is strictly shorter.
int32_t wrappedDelta(int32_t from, int32_t to, int32_t size, bool wrap)
{
    int32_t d = from - to;
    if (!wrap)
        return d;
    // With size 256, from 2 to 250 gives d = -248, and d + 256 = 8 is shorter, so the way leads
    // over the edge. At exactly half the size neither way is shorter and the plain difference
    // stays.
    if (std::abs(d + size) < std::abs(d))
        return d + size;
    if (std::abs(d - size) < std::abs(d))
        return d - size;
    return d;
}

} // namespace

// Changes x and y only. On a map that does not wrap, a position past the edge stays there, which
// lets map_outOfBounds notice it afterwards.
void map_wrap(Coords& coords, const Map* map)
{
    if (!wraps(map))
        return;
    coords.x = wrapped(coords.x, map->width);
    coords.y = wrapped(coords.y, map->height);
}

// Any value other than the four directions leaves the cell as it is, apart from the wrapping. y
// grows towards the south.
void map_move(Coords& coords, int dir, const Map* map)
{
    switch (dir) {
    case DIR_WEST: --coords.x; break;
    case DIR_NORTH: --coords.y; break;
    case DIR_EAST: ++coords.x; break;
    case DIR_SOUTH: ++coords.y; break;
    default: break;
    }
    map_wrap(coords, map);
}

void map_move(Coords& coords, int dx, int dy, const Map* map)
{
    coords.x += dx;
    coords.y += dy;
    map_wrap(coords, map);
}

// Gives the directions that lead from one cell to the other, at most one per axis; 0 means the
// same cell or different levels. The differences are from minus to, so a positive one points west
// or north: from (5,5) to (3,9) gives dx = 2 and dy = -4, hence west and south.
int map_getRelativeDirection(const Coords& from, const Coords& to, const Map* map)
{
    if (from.z != to.z)
        return 0;
    bool wrap = wraps(map);
    // The map may be null when wrap is false, so its size is read only when it wraps.
    int32_t dx = wrappedDelta(from.x, to.x, wrap ? map->width : 0, wrap);
    int32_t dy = wrappedDelta(from.y, to.y, wrap ? map->height : 0, wrap);
    int mask = 0;
    if (dy > 0)
        mask |= dirMask(DIR_NORTH);
    if (dy < 0)
        mask |= dirMask(DIR_SOUTH);
    if (dx > 0)
        mask |= dirMask(DIR_WEST);
    if (dx < 0)
        mask |= dirMask(DIR_EAST);
    return mask;
}

int map_pathTo(const Coords& from, const Coords& to, int validMask, bool towards,
               const Map* map)
{
    if (from.z != to.z)
        return dirRandomDir(validMask);
    int rel = map_getRelativeDirection(from, to, map);
    // Away means not towards, so sideways steps count too: with the target due west, north, east
    // and south all remain if valid.
    int m = towards ? (validMask & rel) : (validMask & ~rel);
    // When no valid direction serves the aim, the choice falls back to the whole valid mask, so a
    // blocked mover sidesteps instead of waiting.
    return dirRandomDir(m ? m : validMask);
}

int map_pathAway(const Coords& from, const Coords& to, int validMask)
{
    // Without a map the differences are plain ones, so no shorter way over an edge is considered.
    return map_pathTo(from, to, validMask, false, nullptr);
}

// Like map_pathTo towards the target, but keeps the current direction as long as it is valid and
// still brings the mover nearer, which gives straighter paths.
int map_pathForward(const Coords& from, const Coords& to, int validMask, int current,
                    const Map* map)
{
    if (from.z != to.z)
        return dirRandomDir(validMask);
    int m = validMask & map_getRelativeDirection(from, to, map);
    // The range test comes first, so dirMask is never asked about a number that cannot be a bit
    // position in the mask.
    if (current >= 0 && current < 31 && (m & dirMask(current)))
        return current;
    return dirRandomDir(m ? m : validMask);
}

// Counts steps without diagonals, so a diagonal neighbour is 2 away. The -1 for different levels
// is smaller than any real distance: rule it out before testing for nearness.
int map_movementDistance(const Coords& a, const Coords& b, const Map* map)
{
    if (a.z != b.z)
        return -1;
    bool wrap = wraps(map);
    int32_t dx = wrappedDelta(a.x, b.x, wrap ? map->width : 0, wrap);
    int32_t dy = wrappedDelta(a.y, b.y, wrap ? map->height : 0, wrap);
    return std::abs(dx) + std::abs(dy);
}

int map_distance(const Coords& a, const Coords& b, const Map* map)
{
    int d = map_movementDistance(a, b, map);
    // Both 0 for the same cell and -1 for another level are final answers.
    if (d <= 0)
        return d;
    // A diagonal step counts one: take off the smaller of the two wrapped
    // differences (the plain ones would give nonsense across a seam).
    bool wrap = wraps(map);
    int32_t dx = std::abs(wrappedDelta(a.x, b.x, wrap ? map->width : 0, wrap));
    int32_t dy = std::abs(wrappedDelta(a.y, b.y, wrap ? map->height : 0, wrap));
    // With differences of 3 and 5 the sum is 8, and 8 - 3 = 5: three diagonal steps and two
    // straight ones.
    return d - std::min(dx, dy);
}

// The limits are boundWidth and boundHeight, whereas wrapping and the index into data go by width
// and height. Wrap the position first where the map wraps.
bool map_outOfBounds(const Map* map, const Coords& coords)
{
    return coords.x < 0 || coords.x >= map->boundWidth || coords.y < 0 ||
           coords.y >= map->boundHeight || coords.z < 0 || coords.z >= map->levels;
}

//----------------------------------------------------------------------------
// Map: life and names

Map::~Map()
{
    for (Portal* p : portals)
        delete p;
    clearObjects();
    delete[] data;
}

const char* Map::getName() const
{
    return qel.config ? qel.config->confString(fname) : "";
}

//----------------------------------------------------------------------------
// Tiles

uint16_t Map::getTileFromData(const Coords& coords) const
{
    // A cell off the map, or a map with no data, reads as tile 0, so neighbours of an edge cell
    // can be looked up without a test.
    if (!data || map_outOfBounds(this, coords))
        return 0;
    // Cells lie row by row, then level by level: on an 8 by 8 map, (3,2) on level 1 is at 3 + 8 *
    // (2 + 1 * 8) = 83.
    return data[coords.x + size_t(width) * (coords.y + size_t(coords.z) * height)];
}

// The caller must make sure that data exists and that the cell lies on the map; the index is used
// as it comes.
void Map::setTileAt(const Coords& coords, uint16_t tile)
{
    data[coords.x + size_t(width) * (coords.y + size_t(coords.z) * height)] = tile;
}

// An unknown id is treated as tile 0. The result can still be null, without a tileset for
// instance, and ruleOf below allows for that.
const Tile* Map::tileOf(uint16_t tileId) const
{
    if (!tileset)
        return nullptr;
    const Tile* t = tileset->get(tileId);
    return t ? t : tileset->get(0);
}

// An annotation that is not merely visual hides both object and map data. withObjects 0 ignores
// objects, 2 lets the object's tile decide, and any other value does so only if that tile can be
// entered from some direction; otherwise the ground counts.
const Tile* Map::tileTypeAt(const Coords& coords, int withObjects) const
{
    for (const Annotation& a : annotations.entries())
        if (a.coords == coords && !a.visualOnly)
            return tileOf(a.tile.id);
    if (withObjects) {
        const Object* o = objectAt(coords);
        if (o && o->tile.id != 0) {
            const Tile* t = tileOf(o->tile.id);
            if (withObjects == 2 || (t && t->rule && t->rule->walkOnDirs != 0))
                return t;
        }
    }
    return tileOf(getTileFromData(coords));
}

//----------------------------------------------------------------------------
// Objects, portals and labels

Object* Map::objectAt(const Coords& coords) const
{
    Object* found = nullptr;
    for (Object* o : objects) {
        if (o->coords != coords)
            continue;
        // The earlier object in the queue keeps the cell unless a later one has a known type where
        // it has none, or has focus where it has not.
        if (!found || (found->objType == Object::UNKNOWN && o->objType != Object::UNKNOWN) ||
            (!found->focused && o->focused))
            found = o;
    }
    return found;
}

// Sharing one bit with actionMask is enough, and the first such portal in the list is taken.
const Portal* Map::portalAt(const Coords& coords, int actionMask) const
{
    for (const Portal* p : portals)
        if (p->coords == coords && (p->triggerAction & uint32_t(actionMask)))
            return p;
    return nullptr;
}

// The labels are keyed by symbol, so finding one by place means walking through them; 0 says that
// the cell has none.
uint16_t Map::labelAt(const Coords& coords) const
{
    for (const auto& l : labels)
        if (l.second == coords)
            return l.first;
    return 0;
}

// The result points into the labels themselves and is good only while that entry exists.
const Coords* Map::getLabel(uint16_t symbol) const
{
    auto it = labels.find(symbol);
    return it == labels.end() ? nullptr : &it->second;
}

void Map::putInBounds(Coords& coords) const
{
    // The lower limit is applied last, so even a size of 0 yields 0 and not -1.
    coords.x = std::max(0, std::min(coords.x, int32_t(width) - 1));
    coords.y = std::max(0, std::min(coords.y, int32_t(height) - 1));
    coords.z = std::max(0, std::min(coords.z, int32_t(levels) - 1));
}

Creature* Map::addCreature(const Creature* tmpl, const Coords& coords)
{
    Creature* m = new Creature(tmpl);
    m->setInitialHp(-1);
    m->status = 0;
    // The wandering flag wins over the stationary one, and a creature with neither attacks.
    if (m->movementFlags & MF_WANDERS)
        m->movement = MOVEMENT_WANDER;
    else if (m->movementFlags & MF_STATIONARY)
        m->movement = MOVEMENT_FIXED;
    else
        m->movement = MOVEMENT_ATTACK;
    if ((m->attributes & CA_CAMOUFLAGED) && type == MAPTYPE_COMBAT)
        m->visible = false;
    m->placeOnMap(this, coords);
    objects.push_back(m);
    return m;
}

Object* Map::addObject(const MapTile& tile, const MapTile& prevTile, const Coords& coords)
{
    Object* o = new Object();
    o->tile = tile;
    o->prevTile = prevTile;
    o->placeOnMap(this, coords);
    objects.push_back(o);
    return o;
}

// The map takes the object over and will delete it unless it is a party member. It must not be in
// the queue already, or clearObjects would delete it twice.
Object* Map::addObject(Object* object, const Coords& coords)
{
    object->placeOnMap(this, coords);
    objects.push_back(object);
    return object;
}

// An object not in the queue is left alone even with del set, so it still belongs to the caller
// when the result is false.
bool Map::removeObject(const Object* object, bool del)
{
    auto it = std::find(objects.begin(), objects.end(), object);
    if (it == objects.end())
        return false;
    removeObject(it, del);
    return true;
}

// Returns the place after the removed object, since erasing from a deque invalidates iterators; a
// loop that removes must go on from the result.
std::deque<Object*>::iterator Map::removeObject(std::deque<Object*>::iterator at, bool del)
{
    Object* o = *at;
    auto next = objects.erase(at);
    // The object has left the queue by now, so its destructor cannot find itself there. A party
    // member is only taken off the map.
    if (del && !isPartyMember(o))
        delete o;
    return next;
}

void Map::clearObjects()
{
    // The queue is emptied first: a destructor must never find itself in it.
    std::deque<Object*> old;
    old.swap(objects);
    for (Object* o : old)
        if (!isPartyMember(o))
            delete o;
}

bool Map::objectPresent(const Object* object) const
{
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

int Map::getNumberOfCreatures() const
{
    int n = 0;
    for (const Object* o : objects)
        n += o->objType == Object::CREATURE;
    return n;
}

// Moves without wrapping or any test of the terrain, so the object may end up past the edge.
// prevCoords must be stored before the step changes coords.
bool Map::move(Object* object, int dir)
{
    if (dir < DIR_WEST || dir > DIR_SOUTH)
        return false;
    object->prevCoords = object->coords;
    map_move(object->coords, dir, nullptr);
    return true;
}

void Map::queryAnnotations(const Coords& coords, int (*callback)(const Annotation*, void*),
                           void* user) const
{
    // A callback result of 0 ends the search. Purely visual annotations are reported too, unlike
    // in tileTypeAt.
    for (const Annotation& a : annotations.entries())
        if (a.coords == coords && !callback(&a, user))
            return;
}

//----------------------------------------------------------------------------
// Valid moves

namespace {

bool hasDir(uint16_t mask, int dir)
{
    return (mask & dirMask(dir)) != 0;
}

const TileRule* ruleOf(const Tile* t)
{
    return t ? t->rule : nullptr;
}

// Whether the party, carried by transport, may step dir onto dest from
// a cell whose tile is here.
bool partyMayStep(const Tile* transport, const Tile* dest, const Tile* here, int dir)
{
    const TileRule* t = ruleOf(transport);
    const TileRule* d = ruleOf(dest);
    const TileRule* h = ruleOf(here);
    if (!t || !d || !h)
        return false;
    // A ship needs nothing but sailable water ahead; the walking directions of the tiles are not
    // asked. A balloon likewise only needs a tile that can be flown over.
    if ((t->flags & RULE_SHIP) && (d->movementMask & MASK_SAILABLE))
        return true;
    if ((t->flags & RULE_BALLOON) && !(d->movementMask & MASK_UNFLYABLE))
        return true;
    // On foot, the tile ahead must admit a step in this direction and the tile underfoot must let
    // the party leave by it.
    if (tilenames_is(transport, "avatar"))
        return hasDir(d->walkOnDirs, dir) && hasDir(h->walkOffDirs, dir);
    if (t->flags & RULE_HORSE)
        return hasDir(d->walkOnDirs, dir) && (d->walkOnDirs & DIR_MASK_ADVANCE) &&
               !(d->movementMask & MASK_CREATURE_UNWALKABLE) && hasDir(h->walkOffDirs, dir);
    return false;
}

// Whether a creature (its template) may step dir onto dest from here.
bool creatureMayStep(const Creature* mover, const Tile* dest, const Tile* here, int dir,
                     bool world)
{
    const TileRule* d = ruleOf(dest);
    const TileRule* h = ruleOf(here);
    if (!d || !h)
        return false;
    uint16_t f = mover->movementFlags;
    uint16_t m = d->movementMask;
    bool shipTile = (d->flags & RULE_SHIP) != 0;
    // On a world map a flier crosses anything flyable; elsewhere the tile must be water or
    // enterable from some side, so walls still stop it.
    if ((f & MF_FLIES) && !(m & MASK_UNFLYABLE))
        return world || (m & (MASK_SWIMMABLE | MASK_SAILABLE)) || d->walkOnDirs != 0;
    if (m & MASK_SWIMMABLE)
        return (f & MF_SWIMS) || ((f & MF_SAILS) && (m & MASK_SAILABLE)) ||
               ((f & MF_PARTY_CELL) && shipTile);
    // Water and ships are settled before the land rules, so being incorporeal below lets a
    // creature through walls but not across water.
    if ((m & MASK_SAILABLE) || shipTile)
        return ((f & MF_SAILS) && (m & MASK_SAILABLE)) || ((f & MF_PARTY_CELL) && shipTile);
    if (mover->attributes & CA_INCORPOREAL)
        return true;
    // Swimmers and sailors do not come ashore. A flier gets this far only when the tile cannot be
    // flown over.
    if (f & (MF_SWIMS | MF_SAILS | MF_FLIES))
        return false;
    return hasDir(d->walkOnDirs, dir) && (d->walkOnDirs & DIR_MASK_ADVANCE) &&
           hasDir(h->walkOffDirs, dir) && !(m & MASK_CREATURE_UNWALKABLE);
}

} // namespace

int Map::getValidMoves(const Coords& coords, const MapTile& tile) const
{
    const Coords* party = c && c->location ? &c->location->coords : nullptr;
    const Creature* creature = qel.config ? qel.config->creatureOfTile(tile.id) : nullptr;
    // Outside combat, whoever stands on the party's cell is taken for the party, except a creature
    // that may share that cell: its own rules then apply.
    bool partyMover = type != MAPTYPE_COMBAT && party && coords == *party;
    if (creature && (creature->movementFlags & MF_PARTY_CELL))
        partyMover = false;
    const Tile* moverTile = tileOf(tile.id);
    const Tile* here = tileTypeAt(coords, 0);
    bool world = isWorldMap();

    int valid = 0;
    for (int dir = DIR_WEST; dir <= DIR_SOUTH; ++dir) {
        Coords dest = coords;
        map_move(dest, dir, this);
        // A step off the map counts as valid, so that the mover can leave. On a wrapping map
        // map_move has already brought the cell round.
        if (map_outOfBounds(this, dest)) {
            valid |= dirMask(dir);
            continue;
        }
        if (!partyMover && !creature)
            continue;
        bool ok = false;
        const Object* occupant = objectAt(dest);
        const Creature* other = dynamic_cast<const Creature*>(occupant);
        // A creature enters the party's cell only with MF_PARTY_CELL, and then the ground there is
        // tested, not the party's tile.
        if ((flags & SHOW_AVATAR) && party && dest == *party) {
            if (!partyMover)
                ok = (creature->movementFlags & MF_PARTY_CELL) &&
                     creatureMayStep(creature, tileTypeAt(dest, 0), here, dir, world);
            else
                ok = partyMayStep(moverTile, tileOf(c->party ? c->party->transport.id : 0),
                                  here, dir);
        } else if (other && other->objType != Object::UNKNOWN) {
            if (partyMover) {
                ok = partyMayStep(moverTile, tileOf(other->tile.id), here, dir);
            } else {
                // Two solitary creatures never share a cell. Otherwise a mover that shares cells
                // is judged by the ground, and one that does not may enter only if the occupant
                // shares, judged by the occupant's tile. If neither shares, the step is refused.
                bool solitary = (creature->movementFlags & MF_SOLITARY) &&
                                (other->movementFlags & MF_SOLITARY);
                if (solitary)
                    ok = false;
                else if (creature->movementFlags & MF_SHARES_CELL)
                    ok = creatureMayStep(creature, tileTypeAt(dest, 0), here, dir, world);
                else if (other->movementFlags & MF_SHARES_CELL)
                    ok = creatureMayStep(creature, tileOf(other->tile.id), here, dir, world);
            }
        } else {
            // No creature is in the way here, but another object's tile replaces the ground in the
            // test.
            const Tile* d = tileTypeAt(dest, 2);
            ok = partyMover ? partyMayStep(moverTile, d, here, dir)
                            : creatureMayStep(creature, d, here, dir, world);
        }
        if (ok)
            valid |= dirMask(dir);
    }
    return valid;
}

//----------------------------------------------------------------------------
// Creature movement and the saved monster table

Creature* Map::moveObjects(const Coords& avatar)
{
    // With several attackers the last in the queue is returned; null means that none is near
    // enough.
    Creature* attacker = nullptr;
    // By position, reading the queue afresh for each object: objects may
    // leave it or join it while others move.
    for (size_t i = 0; i < objects.size(); ++i) {
        Creature* cr = dynamic_cast<Creature*>(objects[i]);
        if (!cr)
            continue;
        bool hostile = (cr->objType == Object::PERSON && cr->movement == MOVEMENT_ATTACK) ||
                       (cr->objType == Object::CREATURE && !(cr->attributes & CA_PEACEFUL));
        if (hostile) {
            // A hostile creature on another level stays idle, while a peaceful one there still
            // moves.
            if (cr->coords.z != avatar.z)
                continue;
            // Diagonal neighbours are 2 apart and so do not attack; they go on to move. An
            // attacker gives up its step.
            if (map_movementDistance(cr->coords, avatar, this) <= 1) {
                attacker = cr;
                continue;
            }
        }
        if (!worldHooks.specialEffect || !worldHooks.specialAction || !worldHooks.moveObject ||
            !worldHooks.animateMovement)
            worldhooks_missing("creature movement");
        worldHooks.specialEffect(cr);
        // A special action takes the place of the step. After a real step the effect runs a second
        // time, for the creature's new position.
        if (!worldHooks.specialAction(cr) && worldHooks.moveObject(this, cr, avatar)) {
            worldHooks.animateMovement(cr);
            worldHooks.specialEffect(cr);
        }
    }
    return attacker;
}

void Map::alertGuards()
{
    if (!qel.config)
        return;
    for (uint32_t id : {10u, 17u}) {
        const Creature* guard = qel.config->creature(id);
        if (!guard)
            continue;
        // Guards are recognised by tile id alone, so any object showing a guard's tile is alerted,
        // whatever its type or animation frame.
        for (Object* o : objects)
            if (o->tile.id == guard->tile.id)
                o->movement = MOVEMENT_ATTACK;
    }
}

namespace {

const VarnelSaveIds* saveIds()
{
    static const VarnelSaveIds none;
    return qel.config ? qel.config->usaveIds() : &none;
}

// The record of an object; a creature records its own tile (frame 0) as
// the previous one.
SaveGameMonsterRecord recordOf(const Object* o)
{
    const VarnelSaveIds* ids = saveIds();
    // Cleared first, so fields not set below, such as the level, are 0. Coordinates are stored in
    // one byte each and keep their value only from 0 to 255.
    SaveGameMonsterRecord r = {};
    r.tile = ids->varnelId(o->tile);
    r.x = uint8_t(o->coords.x);
    r.y = uint8_t(o->coords.y);
    r.prevTile = ids->varnelId(o->objType == Object::CREATURE ? MapTile(o->tile.id) : o->prevTile);
    r.prevX = uint8_t(o->prevCoords.x);
    r.prevY = uint8_t(o->prevCoords.y);
    return r;
}

} // namespace

// Writes exactly MONSTERTABLE_SIZE records, for which the caller must have room. Three moving
// creatures and two other objects fill records 0 to 2 and 8 to 9, with blanks elsewhere; with ten
// moving creatures the others start at record 10. What exceeds the table is dropped from the end,
// so the other objects go first.
void Map::fillMonsterTable(SaveGameMonsterRecord* records) const
{
    std::vector<const Object*> first, moving, rest;
    for (const Object* o : objects) {
        // A creature that stands fixed is filed with the ordinary objects.
        bool creatureMoving = o->objType == Object::CREATURE && o->movement != MOVEMENT_FIXED;
        uint16_t cid = creatureMoving ? static_cast<const Creature*>(o)->id : 0;
        if (creatureMoving && (cid == 23 || cid == 24))
            first.push_back(o);
        else if (creatureMoving)
            moving.push_back(o);
        else
            rest.push_back(o);
    }
    // Creatures fill the first 8 records at least; everything else follows.
    std::vector<const Object*> table(first);
    table.insert(table.end(), moving.begin(), moving.end());
    // Taking the larger size keeps resize from cutting off creatures when there are more than the
    // reserved part holds.
    table.resize(std::max<size_t>(table.size(), MONSTERTABLE_SIZE / 4), nullptr);
    table.insert(table.end(), rest.begin(), rest.end());
    table.resize(std::max<size_t>(table.size(), MONSTERTABLE_SIZE), nullptr);
    Object blank;
    for (int i = 0; i < MONSTERTABLE_SIZE; ++i)
        records[i] = recordOf(table[size_t(i)] ? table[size_t(i)] : &blank);
}

// Only creatures are stored here, in queue order and packed from the start; those beyond the
// table's size are left out. Their tile goes into prevTile while the tile field stays 0, and the
// level is kept as well.
void Map::fillMonsterTableDungeon(SaveGameMonsterRecord* records) const
{
    std::memset(records, 0, sizeof(SaveGameMonsterRecord) * MONSTERTABLE_SIZE);
    int n = 0;
    const VarnelSaveIds* ids = saveIds();
    for (const Object* o : objects) {
        if (o->objType != Object::CREATURE || n == MONSTERTABLE_SIZE)
            continue;
        SaveGameMonsterRecord& r = records[n++];
        r.x = uint8_t(o->coords.x);
        r.y = uint8_t(o->coords.y);
        r.prevTile = ids->varnelId(MapTile(o->tile.id));
        r.prevX = uint8_t(o->prevCoords.x);
        r.prevY = uint8_t(o->prevCoords.y);
        r.level = uint8_t(o->coords.z);
    }
}

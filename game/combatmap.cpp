/*
 * Answers who stands where on a combat map and chooses the battlefield for a fight. The queries
 * walk the map's objects and test for party members as well, so that none of them is listed as a
 * creature. The choice goes through combatmap_forTile: a dungeon has its own table, a foe met at
 * sea or from the shore may call for one of five special maps, and otherwise the party's tile is
 * looked up in the outer table, with a default for unknown tiles.
 */
#include "game/combatmap.h"

#include "data/config.h"
#include "display/tile.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/location.h"
#include "game/party.h"
#include "game/tilenames.h"

//----------------------------------------------------------------------------
// What stands on a combat map

std::vector<Creature*> CombatMap::getCreatures() const
{
    std::vector<Creature*> out;
    for (Object* o : objects)
        if (isCreature(o) && !isPartyMember(o))
            out.push_back(static_cast<Creature*>(o));
    return out;
}

std::vector<PartyMember*> CombatMap::getPartyMembers() const
{
    std::vector<PartyMember*> out;
    for (Object* o : objects)
        if (isPartyMember(o))
            out.push_back(static_cast<PartyMember*>(o));
    return out;
}

Creature* CombatMap::creatureAt(const Coords& at) const
{
    for (Object* o : objects)
        if (o->coords == at && isCreature(o) && !isPartyMember(o))
            return static_cast<Creature*>(o);
    return nullptr;
}

PartyMember* CombatMap::partyMemberAt(const Coords& at) const
{
    for (Object* o : objects)
        if (o->coords == at && isPartyMember(o))
            return static_cast<PartyMember*>(o);
    return nullptr;
}

CombatMap* getCombatMap(Map* map)
{
    // With no map given and no current location the result is null too. The type is tested as well
    // as the cast, so a map of another kind gives null.
    if (!map)
        map = c && c->location ? c->location->map : nullptr;
    return map && map->type == MAPTYPE_COMBAT ? dynamic_cast<CombatMap*>(map) : nullptr;
}

//----------------------------------------------------------------------------
// The battlefields

namespace {

struct Battlefield {
    const char* tile;
    uint8_t map;
};

// By the tile under the party on the outer maps; of two names that give
// the same tile the first row counts.
const Battlefield kOuter[] = {
    {"horse", 46},        {"swamp", 49},          {"grass", 46},          {"brush", 35},
    {"forest", 45},       {"hills", 47},          {"dungeon", 44},        {"city", 46},
    {"castle", 46},       {"town", 46},           {"lcb_entrance", 46},   {"bridge", 34},
    {"balloon", 46},      {"bridge_n", 34},       {"bridge_s", 34},       {"shrine", 46},
    {"chest", 46},        {"brick_floor", 33},    {"moongate", 46},       {"moongate_opening", 46},
    {"dungeon_floor", 46},
};

// By the tile under the party in a dungeon.
const Battlefield kDungeon[] = {
    {"brick_floor", 37}, {"up_ladder", 38},   {"down_ladder", 39},
    {"up_down_ladder", 40}, {"dungeon_door", 42}, {"secret_door", 43},
};

// The battlefields that the fights at sea and on the shore take place on.
enum : uint8_t {
    SHIP_VS_SEA = 50,       // the party sails, the foe swims or sails
    SHIP_VS_PIRATE = 51,
    SHIP_VS_LAND = 52,
    SHORE_VS_SEA = 53,      // the party stands ashore, the foe is in the water
    SHORE_VS_PIRATE = 54
};

// Finds the battlefield for a tile and fills the cache when it is empty. Names that give no tile
// are skipped. With a null cache a local table is built for this call and dropped.
template <size_t N>
uint8_t lookUp(const Battlefield (&table)[N], std::map<uint16_t, uint8_t>* cache,
               const Tile* tile, uint8_t fallback)
{
    std::map<uint16_t, uint8_t> local;
    if (!cache)
        cache = &local;
    if (cache->empty())
        for (const Battlefield& b : table)
            if (const Tile* t = tilenames_find(b.tile))
                cache->emplace(t->id, b.map);   // keeps the first row's
    if (!tile)
        return fallback;
    auto it = cache->find(tile->id);
    return it == cache->end() ? fallback : it->second;
}

bool onWater(const Map* map, const Object* o)
{
    const Tile* t = map->tileTypeAt(o->coords, 0);
    return t && t->rule && (t->rule->movementMask & (MASK_SWIMMABLE | MASK_SAILABLE));
}

} // namespace

uint8_t combatmap_forTile(const Tile* partyTile, const Object* opponent,
                          const CombatMapCaches* caches)
{
    const Location* here = c ? c->location : nullptr;
    // The test is a mask, so a dungeon location with other flags set still uses the dungeon table.
    if (here && (here->context & CTX_DUNGEON))
        return lookUp(kDungeon, caches ? caches->dungeon : nullptr, partyTile,
                      COMBATMAP_DUNGEON_DEFAULT);

    if (here && opponent) {
        const Map* map = here->map;
        bool water = onWater(map, opponent);
        bool pirate = tilenames_is(tile_getTileType(opponent->tile), "pirate_ship");
        bool creature = opponent->objType != Object::UNKNOWN;
        // For a party at sea a pirate ship gives 51, another creature 50 in the water or 52 on
        // land. A foe that is neither gives -1, which leaves the choice to the outer table.
        auto atSea = [&]() -> int {
            if (pirate)
                return SHIP_VS_PIRATE;
            if (creature)
                return water ? SHIP_VS_SEA : SHIP_VS_LAND;
            return -1;
        };
        // Ashore, a creature on dry land gives -1 as well, so a party on grass meets it on map 46
        // from the outer table.
        auto ashore = [&]() -> int {
            if (pirate && creature)
                return SHORE_VS_PIRATE;
            if (creature && water)
                return SHORE_VS_SEA;
            return -1;
        };
        int id = -1;
        if (c->transportContext == TRANSPORT_SHIP) {
            id = atSea();
        } else if (const Object* under = map->objectAt(here->coords)) {
            // A ship under the party counts as being at sea even if the transport is not the ship;
            // another object there counts as ashore.
            const Tile* t = tile_getTileType(under->tile);
            id = t && t->rule && (t->rule->flags & RULE_SHIP) ? atSea() : ashore();
        } else {
            id = ashore();
        }
        if (id >= 0)
            return uint8_t(id);
    }
    return lookUp(kOuter, caches ? caches->outer : nullptr, partyTile, COMBATMAP_OUTER_DEFAULT);
}

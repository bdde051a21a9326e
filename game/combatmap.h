// A combat map: the small map of a fight, with fixed start squares for up
// to 16 creatures and 8 party members.  Every dungeon room is one too.
//
// Here too is the choice of the battlefield: which of the configuration's
// combat maps a fight takes place on, from the tile under the party and
// what it fights.
#ifndef GAME_COMBATMAP_H
#define GAME_COMBATMAP_H

#include "game/map.h"

#include <cstdint>
#include <map>
#include <vector>

class Creature;
class Object;
class PartyMember;
class Tile;

class CombatMap : public Map {
public:
    static constexpr int kCreatureStarts = 16;
    static constexpr int kPlayerStarts = 8;

    CombatMap() = default;

    // The creatures standing on the map that are not party members, and
    // the party members, in object order.
    std::vector<Creature*> getCreatures() const;
    std::vector<PartyMember*> getPartyMembers() const;
    // The first of those standing on the cell (x, y and z equal); null
    // when none.
    Creature* creatureAt(const Coords& coords) const;
    PartyMember* partyMemberAt(const Coords& coords) const;

    bool dungeonRoom = false;
    int32_t altarRoom = 0;          // 0, or the principle of an altar room: 1, 2 or 4
    Coords creatureStart[kCreatureStarts];
    Coords playerStart[kPlayerStarts];
};

// The map as a combat map (the current location's map when null); null
// when it is of another kind.
CombatMap* getCombatMap(Map* map = nullptr);

// The battlefields by the tile under the party: tile id -> combat map id,
// one table for the outer maps and one for dungeons.  Empty until first
// asked; they belong to the game controller, which keeps them while it
// lives (a reloaded module makes a new game controller).
struct CombatMapCaches {
    std::map<uint16_t, uint8_t>* outer;
    std::map<uint16_t, uint8_t>* dungeon;
};

// The combat map id for a fight on partyTile (the tile at the party's
// square, objects included) against opponent (the creature or object
// that started it), by the current location and transport.  The tables
// go into the caches given; with none they are built for this call only.
uint8_t combatmap_forTile(const Tile* partyTile, const Object* opponent,
                          const CombatMapCaches* caches);

// The ids the tables fall back to for a tile they do not name.
constexpr uint8_t COMBATMAP_OUTER_DEFAULT = 33;
constexpr uint8_t COMBATMAP_DUNGEON_DEFAULT = 37;

#endif

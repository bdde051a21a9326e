// The party: the adventurers, a live view over the save record.  Only what
// the maps need is here yet: the members as the objects they are on maps,
// and the transport the party shows on the outer maps.  The party's
// operations come with the party rules.
#ifndef GAME_PARTY_H
#define GAME_PARTY_H

#include "data/config_types.h"
#include "game/creature.h"

#include <cstdint>
#include <vector>

class Party;
struct SaveGame;
struct SaveGamePlayerRecord;

class PartyMember : public Creature {
public:
    PartyMember() = default;

    SaveGamePlayerRecord* record = nullptr;     // not owned
    Party* party = nullptr;                     // null: no events
};

// Run-time type test; false for null.
bool isPartyMember(const Object* o);

class Party {
public:
    Party() = default;
    virtual ~Party();
    Party(const Party&) = delete;
    Party& operator=(const Party&) = delete;

    std::vector<PartyMember*> members;  // owned, in save-record order
    SaveGame* saveGame = nullptr;       // not owned
    MapTile transport;                  // shown for the party on the outer maps
    int32_t torchDuration = 0;          // turns left
    int32_t activePlayer = -1;          // -1 none
};

#endif

/*
 * Ties the two kinds of rest to the fight machinery. Each controller's beginCombat hands itself to
 * a rest routine, which asks for a fight, an ambush or the end of the camp through the
 * RestingFight methods. The camp has its map pushed from construction on, while the inn gets one
 * only when an ambush names it. Callbacks that do not apply to a controller are left empty.
 */
#include "game/combat_rest.h"

#include "data/config.h"
#include "data/services.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/location.h"
#include "game/party.h"
#include "game/worldhooks.h"
#include "shell/event.h"

#include <cstdio>

namespace {

// The camp maps of the dungeons and of the surface.
constexpr uint8_t kDungeonCamp = 55;
constexpr uint8_t kOutdoorCamp = 36;

CombatMap* moduleCombatMap(int id)
{
    return getCombatMap(qel.config ? qel.config->map(uint32_t(id)) : nullptr);
}

} // namespace

//----------------------------------------------------------------------------
// The camp

CampController::CampController()
{
    bool below = c->location && (c->location->context & CTX_DUNGEON);
    map = moduleCombatMap(below ? kDungeonCamp : kOutdoorCamp);
    if (map)
        worldhooks_need(worldHooks.setMap, "map change")(map, true, nullptr, this);
    camping = true;
    initCreature(nullptr);
}

void CampController::beginCombat()
{
    if (!map) {
        std::fprintf(stderr, "Error: the module has no camp map\n");
        // Without a map the constructor pushed no location, so the controller just deletes itself;
        // it must not be touched afterwards.
        delete this;
        return;
    }
    camp_rest(this);
}

void CampController::endCombat(bool adjustKarma)
{
    for (PartyMember* m : c->party->members)
        m->wakeUp();
    CombatController::endCombat(adjustKarma);
}

void CampController::beginFight()
{
    // The base version is named because this class's own beginCombat would start the rest over
    // again.
    CombatController::beginCombat();
}

void CampController::campAmbush(Creature* ambusher)
{
    creature = ambusher;
    fillCreatureTable(ambusher);
    placeCreatures();
    finishTurn();       // the creatures act first
}

void CampController::innAmbush(Creature*, int, bool) {}

void CampController::leaveCamp()
{
    // The controller goes with the pop; the caller leaves the camp map.
    qel.eventHandler->popController();
}

//----------------------------------------------------------------------------
// The inn

InnController::InnController()
{
    forceStandardEncounterSize = true;
}

void InnController::beginCombat()
{
    // A false result means that no fight took over, so the controller's life ends with the night.
    if (!camp_innNight(this))
        delete this;
}

void InnController::beginFight()
{
    CombatController::beginCombat();
}

void InnController::campAmbush(Creature*) {}

void InnController::innAmbush(Creature* ambusher, int combatMap, bool banner)
{
    map = moduleCombatMap(combatMap);
    if (!map)
        return;
    worldhooks_need(worldHooks.setMap, "map change")(map, true, nullptr, this);
    showCombatMessage = banner;
    initCreature(ambusher);
    CombatController::beginCombat();
}

void InnController::leaveCamp() {}

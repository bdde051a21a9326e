// The fights that rests rest on: a camp (the "hole up" command of the world
// and the dungeons) puts the party to sleep on its camp map, and a night
// at an inn (bought in a town's inn) may end in an ambush on a battlefield
// of its own.  The rests themselves are game/camp.h's; these controllers
// are the fights they ask for.  Both are made by their gameParts entries
// and begin at once; each is deleted when its fight (or its quiet night)
// is over.
#ifndef GAME_COMBAT_REST_H
#define GAME_COMBAT_REST_H

#include "game/camp.h"
#include "game/combat.h"

class CampController : public CombatController, public RestingFight {
public:
    // The camp map (55 in a dungeon, else 36) pushed as the current
    // location with this controller completing its turns; an empty group.
    CampController();

    // The rest, from sleep to waking healed or ambushed.
    void beginCombat() override;
    // Everyone wakes before the fight ends.
    void endCombat(bool adjustKarma) override;

    void beginFight() override;
    void campAmbush(Creature* ambusher) override;
    void innAmbush(Creature* ambusher, int combatMap, bool banner) override;
    void leaveCamp() override;
};

class InnController : public CombatController, public RestingFight {
public:
    // No battlefield until an ambush chooses one; a group sized as on the
    // outer maps.
    InnController();

    // The night; a quiet one deletes the controller at its end.
    void beginCombat() override;
    // An inn's ambush leaves nothing.
    void awardLoot() override {}

    void beginFight() override;
    void campAmbush(Creature* ambusher) override;
    void innAmbush(Creature* ambusher, int combatMap, bool banner) override;
    void leaveCamp() override;
};

#endif

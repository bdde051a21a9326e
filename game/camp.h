// Camping and inns: resting on a combat map, so that an attack in the
// night turns straight into a battle.  A camp is the "hole up" command of
// the world and the dungeons; a night at an inn is bought in the vendors'
// conversation.  Both rest on a fight of the combat controller: the camp
// pushes its camp map at once and ambushers wake into battle there; the
// inn pushes a battlefield only when the night brings an ambush.
//
// The sequences of a rest are written over RestingFight, the few things a
// rest asks of its fight, which the camp and inn controllers answer.
#ifndef GAME_CAMP_H
#define GAME_CAMP_H

class Creature;

// What a rest asks of the combat controller it runs on.
class RestingFight {
public:
    virtual ~RestingFight() {}
    // The fight begun as any fight begins: the party placed on its map,
    // the controller pushed.
    virtual void beginFight() = 0;
    // A camp's ambusher, standing on the map beneath the camp, becomes the
    // fight's creature: the group filled from it and placed, and the
    // creatures act first.
    virtual void campAmbush(Creature* ambusher) = 0;
    // An inn's ambusher, standing by the party in the town: the battle on
    // that combat map, with or without its banner.
    virtual void innAmbush(Creature* ambusher, int combatMap, bool banner) = 0;
    // The quiet end of a camp: the controller popped and deleted.
    virtual void leaveCamp() = 0;
};

// The camp's rest, from the party falling asleep to waking healed (once
// per 100 moves) or ambushed.
void camp_rest(RestingFight* fight);
// The inn's night; true when an ambush was set up (the fight then goes
// on), false for a quiet night (the inn's controller is done).
bool camp_innNight(RestingFight* fight);
// The night's ghost in the town of map 11, and the night's ambush (true
// when one was set up).
void camp_innMaybeMeetVedod();
bool camp_innMaybeAmbush(RestingFight* fight);

#endif

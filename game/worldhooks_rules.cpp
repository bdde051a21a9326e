// The entries of worldHooks that the world model's own rules answer.
#include "game/worldhooks.h"

#include "display/anim.h"
#include "display/tile.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/location.h"
#include "game/party.h"
#include "game/stats.h"

namespace {

PartyMember* member(int index)
{
    // Null without a context or party, so healMember then reports false and damageMember does
    // nothing.
    return c && c->party ? c->party->member(index) : nullptr;
}

Map* currentMap()
{
    return c && c->location ? c->location->map : nullptr;
}

bool healMember(int index, int type)
{
    PartyMember* m = member(index);
    return m && m->heal(type);
}

void damageMember(int index, int damage)
{
    if (PartyMember* m = member(index))
        m->applyDamage(currentMap(), damage, false);
}

void applyEffect(int index, int effect)
{
    if (c && c->party)
        c->party->applyEffect(index, currentMap(), effect);
}

void flashMember(int index)
{
    // The index becomes one bit of a mask: member 3 gives 1 << 3 = 8. An index such as -1 is
    // dropped first, since shifting by a negative count is undefined.
    if (c && c->stats && index >= 0 && index < 16)
        c->stats->flashPlayers(1 << index);
}

void quenchTorch()
{
    if (c && c->party)
        c->party->quenchTorch();
}

uint16_t replacementTile(const Coords& where, const Tile* base)
{
    return c && c->location ? c->location->getReplacementTile(where, base) : 0;
}

int16_t startFrameAnim(const Tile* tile)
{
    return int16_t(tile->startFrameAnim());
}

void stopFrameAnim(int16_t entry)
{
    // The cast through uint16_t undoes the narrowing in startFrameAnim without extending the sign:
    // entry 40000 is held as -25536 and becomes 40000 again.
    if (Tile::framePool)
        anim_setState(Tile::framePool, unsigned(uint16_t(entry)), ANIM_FREE);
}

} // namespace

// Overwrites just the entries assigned here and leaves the rest as they were, so a fake for one of
// these must be installed afterwards. Lambdas without captures convert to the plain function
// pointers that the table holds.
void worldhooks_installRules()
{
    worldHooks.healMember = healMember;
    worldHooks.damageMember = damageMember;
    worldHooks.applyEffect = applyEffect;
    worldHooks.flashMember = flashMember;
    worldHooks.quenchTorch = quenchTorch;
    worldHooks.replacementTile = replacementTile;
    worldHooks.moveObject = moveObject;
    worldHooks.specialEffect = [](Creature* k) { return k->specialEffect(); };
    worldHooks.specialAction = [](Creature* k) { return k->specialAction(); };
    worldHooks.animateMovement = [](Object* o) { o->animateMovement(); };
    worldHooks.startFrameAnim = startFrameAnim;
    worldHooks.stopFrameAnim = stopFrameAnim;
}

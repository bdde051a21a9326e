#include "game/creature.h"

#include "data/config.h"
#include "data/services.h"
#include "display/tileset.h"
#include "game/context.h"
#include "game/location.h"
#include "game/map.h"
#include "game/party.h"
#include "game/worldhooks.h"

Object::~Object()
{
    if (animId != -1 && worldHooks.stopFrameAnim)
        worldHooks.stopFrameAnim(animId);
}

void Object::placeOnMap(Map* map, const Coords& where)
{
    if (onMaps == 0)
        onMaps = 1;
    else if (!map->objectPresent(this))
        ++onMaps;
    coords = where;
    prevCoords = where;
    if (animId == -1 && map->tileset && worldHooks.startFrameAnim)
        if (const Tile* t = map->tileset->get(tile.id))
            animId = worldHooks.startFrameAnim(t);
}

void Object::removeFromMaps()
{
    for (Location* l = c ? c->location : nullptr; l && onMaps > 0; l = l->prev)
        if (l->map && l->map->removeObject(this, false))
            --onMaps;
    if (!isPartyMember(this))
        delete this;
}

Creature::Creature(const Creature* tmpl) : Creature(*tmpl)
{
    animId = -1;
    onMaps = 0;
}

const char* Creature::getName() const
{
    return qel.config ? qel.config->confString(name) : "";
}

int Creature::setInitialHp(int value)
{
    // A random part ORed with half the base keeps fresh creatures at least
    // half strong; 24 is the least a creature starts with.
    int v = value >= 0 ? value : (qel_random(basehp) | (basehp / 2));
    hp = int16_t(v < 24 ? 24 : v);
    return hp;
}

bool isCreature(const Object* o)
{
    return dynamic_cast<const Creature*>(o) != nullptr;
}

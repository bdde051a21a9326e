/*
 * Keeps an object's place on its maps, its frame animation and its lifetime in step. Placing
 * counts the map in onMaps and takes an animation entry once; removal walks down the location
 * stack until that count is spent, and the destructor gives the entry back. Party members go
 * through the same steps but outlive their removal.
 */
#include "game/object.h"

#include "data/services.h"
#include "display/anim.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "game/context.h"
#include "game/location.h"
#include "game/map.h"
#include "game/party.h"
#include "game/worldhooks.h"

Object::~Object()
{
    // At stage 0 the program is unloading the module, and the animation
    // pool may already have gone with the event loop.
    if (animId != -1 && qel.stage != QEL_STAGE_LEAVE && worldHooks.stopFrameAnim)
        worldHooks.stopFrameAnim(animId);
}

bool Object::setDirection(int dir)
{
    if (!tile_getTileType(tile))
        return false;
    return tile_setDirection(tile, dir);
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
    // Deleting comes last because it ends the object: a caller must not touch a plain object after
    // this call.
    if (!isPartyMember(this))
        delete this;
}

void Object::animateMovement()
{
    auto redraw = worldhooks_need(worldHooks.redrawCell, "map view");
    redraw(prevCoords);
    if (redraw(coords))
        worldhooks_need(worldHooks.screenWait, "screen")(1);
}

void Object::animControl(int state)
{
    if (animId != -1 && Tile::framePool)
        anim_setState(Tile::framePool, unsigned(uint16_t(animId)), state);
}

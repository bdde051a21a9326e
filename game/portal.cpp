/*
 * Carries out an action on the portal at a cell: it finds the map's own portal or builds one from
 * a dungeon ladder, checks conditions and transport, announces the move and then makes it. The
 * move is an exit to the parent map, a change of coordinates within the map, or a switch to
 * another map. A result of false means there was nothing to use here; true means the action was
 * dealt with, even when the party was refused.
 */
#include "game/portal.h"

#include "data/config.h"
#include "data/services.h"
#include "game/context.h"
#include "game/dungeon.h"
#include "game/location.h"
#include "game/map.h"
#include "game/shrine.h"
#include "game/worldhooks.h"

//----------------------------------------------------------------------------
// Using a portal

namespace {

// A dungeon's ladder as a portal: up a level (out of the dungeon from the
// top level) or down one, on foot or horseback, from where the party stands.
bool ladderPortal(const Location* location, const Coords& at, int action, Portal* out)
{
    const Dungeon* d = dynamic_cast<const Dungeon*>(location->map);
    if (!d)
        return false;
    int level;
    if ((action & ACTION_KLIMB) && d->ladderUpAt(at))
        level = at.z - 1;
    else if ((action & ACTION_DESCEND) && d->ladderDownAt(at))
        level = at.z + 1;
    else
        return false;
    out->coords = at;
    out->startX = location->coords.x;
    out->startY = location->coords.y;
    out->startLevel = level;
    out->triggerAction = uint32_t(action);
    out->portalTransportRequirements = TRANSPORT_FOOT | TRANSPORT_HORSE;
    // The dungeon's own id makes usePortalAt treat the ladder as a move within the map, so only
    // the coordinates change.
    out->destid = d->id;
    out->saveLocation = false;
    // Levels count from 0 at the top: climbing from z 0 gives -1 and leaves the dungeon, while
    // climbing from z 2 gives 1 and stays inside.
    if (level < 0) {
        out->exitPortal = true;
        out->destid = 1;
    }
    return true;
}

void say(const char* text)
{
    worldhooks_need(worldHooks.message, "message area")(text);
}

} // namespace

bool usePortalAt(Location* location, const Coords& at, int action)
{
    Map* map = location->map;
    const Portal* portal = map->portalAt(at, action);
    // Declared at function scope because portal may point to it until the function returns.
    Portal ladder;
    if (!portal) {
        if (location->context != CTX_DUNGEON || !ladderPortal(location, at, action, &ladder))
            return false;
        portal = &ladder;
    }
    // A portal without a condition callback is open to use.
    if (portal->portalConditionsMet && !portal->portalConditionsMet(portal))
        return false;
    const int transport = c ? c->transportContext : TRANSPORT_FOOT;
    if (transport != TRANSPORT_FOOT && (action == ACTION_KLIMB || action == ACTION_DESCEND)) {
        worldhooks_message("%sOnly on foot!\n", action == ACTION_KLIMB ? "Klimb\n" : "");
        return true;
    }
    // A portal within the map leads to the map itself; one to a map the
    // configuration lacks leads nowhere.
    const bool sameMap = portal->destid == map->id;
    Map* dest = nullptr;
    // An exit portal keeps dest null, so code before the exit branch has to test dest before using
    // it.
    if (!portal->exitPortal) {
        dest = sameMap ? map : qel.config ? qel.config->map(portal->destid) : nullptr;
        if (!dest)
            return false;
    }
    // Transport kinds are bits, so one shared bit with the portal's requirements is enough.
    const bool allowed = (portal->portalTransportRequirements & uint32_t(transport)) != 0;
    // A portal's own message replaces the built-in texts and is shown only if the transport is
    // allowed; the built-in entry text below comes before the refusal.
    if (portal->message) {
        if (!allowed) {
            say("Only on foot!\n");
            return true;
        }
        say(qel.config ? qel.config->confString(portal->message) : "");
    } else {
        if (action == ACTION_ENTER && dest) {
            auto center = worldhooks_need(worldHooks.messageCenter, "message area");
            switch (dest->type) {
            case MAPTYPE_SHRINE:
                worldhooks_message("Enter the %s!\n\n", dest->getName());
                break;
            case MAPTYPE_DUNGEON:
                say("Enter dungeon!\n\n");
                center(dest->getName(), 2);
                break;
            case MAPTYPE_CITY:
                worldhooks_message("Enter %s!\n\n", static_cast<City*>(dest)->cityTypeStr());
                center(dest->getName(), 2);
                break;
            default:
                break;
            }
        }
        if (!allowed) {
            say("Only on foot!\n");
            return true;
        }
        if (action == ACTION_KLIMB) {
            // startLevel counts from 0 but is shown from 1: climbing from z 2 sets startLevel 1
            // and prints level 2.
            if (portal->exitPortal)
                say("Klimb up!\nLeaving...\n");
            else
                worldhooks_message("Klimb up!\nTo level %d\n", portal->startLevel + 1);
        } else if (action == ACTION_DESCEND) {
            worldhooks_message("Descend down to level %d\n", portal->startLevel + 1);
        }
    }

    auto music = worldhooks_need(worldHooks.musicPlayLocale, "music");
    // Returning here keeps the null dest of an exit portal away from the code below.
    if (portal->exitPortal) {
        worldhooks_need(worldHooks.exitToParentMap, "map change")();
        music();
        return true;
    }
    if (sameMap) {
        location->coords = Coords(portal->startX, portal->startY, portal->startLevel);
    } else {
        worldhooks_need(worldHooks.setMap, "map change")(dest, portal->saveLocation, portal,
                                                          nullptr);
        music();
    }
    // Leaving the map later lands where the portal says.
    if (portal->retroActiveDest && c && c->location && c->location->prev) {
        Location* below = c->location->prev;
        below->coords = portal->retroActiveDest->coords;
        if (Map* back = qel.config->map(portal->retroActiveDest->mapid))
            below->map = back;
    }
    if (dest->type == MAPTYPE_SHRINE)
        worldhooks_need(worldHooks.enterShrine, "shrines")(static_cast<Shrine*>(dest));
    return true;
}

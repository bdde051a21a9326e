/*
 * Turns parsed configuration records into the game's own map, portal and creature objects, and
 * hands those builders to the configuration code through the configBuilders table. A map is built
 * in two stages: the record's type picks the class and fills what only that class has, then the
 * fields common to all maps, the labels and the portals are added. Nothing here calls the builders
 * directly; they are reached through the table once it is installed.
 */
#include "game/gamedata.h"

#include "data/config_builders.h"
#include "game/combatmap.h"
#include "game/creature.h"
#include "game/dungeon.h"
#include "game/map.h"
#include "game/maploader.h"
#include "game/portal.h"
#include "game/shrine.h"

namespace {

// Fills only the fields special to the class; newMap sets the rest. A type without a case of its
// own becomes a plain Map.
Map* makeOfType(const ConfMapDef& d)
{
    switch (d.type) {
    case MAPTYPE_CITY: {
        City* c = new City();
        c->name = d.cityName;
        c->cityType = d.citySymbol;
        c->tlk_fname = d.cityTalk;
        // Roles keep their order and any duplicates, unlike the labels in newMap, where a repeated
        // name is dropped.
        for (const auto& r : d.roles)
            c->personroles.push_back({r.first, r.second});
        return c;
    }
    case MAPTYPE_SHRINE: {
        Shrine* s = new Shrine();
        s->mantra = d.shrineSymbol;
        s->virtue = int32_t(d.shrineValue);
        return s;
    }
    case MAPTYPE_COMBAT:
        return new CombatMap();
    case MAPTYPE_DUNGEON: {
        Dungeon* g = new Dungeon();
        g->name = d.dungeonName;
        g->roomCount = d.dungeonRooms;
        return g;
    }
    default:
        return new Map();
    }
}

// The portal is allocated here and passes to the map that newMap puts it in. A condition other
// than the shrine or abyss one leaves portalConditionsMet as the constructor set it.
Portal* makePortal(const ConfPortalDef& d)
{
    Portal* p = new Portal();
    switch (d.condition) {
    case CONF_PORTAL_SHRINE: p->portalConditionsMet = shrineCanEnter; break;
    case CONF_PORTAL_ABYSS: p->portalConditionsMet = isAbyssOpened; break;
    default: break;
    }
    // The second destination is allocated only when the record has one, so test the pointer before
    // using it.
    if (d.hasRetroactive) {
        p->retroActiveDest = new PortalDestination();
        p->retroActiveDest->coords = d.retroCoords;
        p->retroActiveDest->mapid = d.retroMap;
    }
    p->coords = d.coords;
    p->startX = d.startX;
    p->startY = d.startY;
    p->startLevel = d.startLevel;
    p->message = d.message;
    p->triggerAction = d.triggers;
    p->portalTransportRequirements = d.transports;
    p->destid = d.destination;
    p->saveLocation = d.saveLocation;
    p->exitPortal = false;
    return p;
}

Map* newMap(const ConfMapDef& d, Tileset* tileset)
{
    Map* m = makeOfType(d);
    m->fname = d.fname;
    m->id = d.id;
    // The same value chose the class in makeOfType, so a map marked MAPTYPE_CITY really is a City
    // and can be cast to one. Keep the two in step.
    m->type = d.type;
    m->border_behavior = d.border;
    m->width = d.width;
    m->height = d.height;
    m->levels = d.levels;
    m->chunk_width = d.chunkWidth;
    m->chunk_height = d.chunkHeight;
    m->flags = d.flags;
    m->music = int16_t(d.music);
    // Only the pointer is stored, so maps given the same tileset share it.
    m->tileset = tileset;
    // The first label of a name counts.
    for (const auto& label : d.labels)
        m->labels.emplace(label.first, label.second);
    for (const ConfPortalDef& p : d.portals)
        m->portals.push_back(makePortal(p));
    return m;
}

// Also receives the derived maps from makeOfType, so Map's destructor has to be virtual.
void deleteMap(Map* m)
{
    delete m;
}

// A map counts as loaded once its data pointer is set, whatever its other fields hold.
bool mapLoaded(const Map* m)
{
    return m->data != nullptr;
}

Creature* newCreature(const ConfCreatureDef& d)
{
    Creature* c = new Creature();
    c->name = d.name;
    c->tile = MapTile(d.tile);
    c->rangedHitTile = d.rangedHitTile;
    c->rangedMissTile = d.rangedMissTile;
    c->camouflageTile = d.camouflageTile;
    c->worldrangedtile = d.worldRangedTile;
    c->id = d.id;
    c->leader = d.leader;
    c->spawn = d.spawn;
    c->basehp = d.basehp;
    c->xp = d.xp;
    c->encounterSize = d.encounterSize;
    c->attributes = d.attributes;
    c->movementFlags = d.movementFlags;
    c->resists = d.resists;
    c->ranged = d.ranged;
    c->leavesTile = d.leavesTile;
    c->varnelTile = d.varnelTile;
    c->slowedType = d.slowedType;
    return c;
}

void deleteCreature(Creature* c)
{
    delete c;
}

} // namespace

void gamedata_installConfigBuilders()
{
    configBuilders.newMap = newMap;
    configBuilders.deleteMap = deleteMap;
    configBuilders.mapLoaded = mapLoaded;
    configBuilders.newCreature = newCreature;
    configBuilders.deleteCreature = deleteCreature;
    configBuilders.loadMap = loadMap;
}

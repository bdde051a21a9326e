// The game's side of what the map views read (screenworld.h).
#include "game/screenworld.h"

#include "data/savegame.h"
#include "display/dungeonview.h"
#include "display/screen_mapview.h"
#include "game/context.h"
#include "game/dungeon.h"
#include "game/location.h"
#include "game/map.h"
#include "game/names.h"
#include "game/party.h"
#include "game/stats.h"

namespace {

// Holds no state of its own: each answer is read through c at the moment of the call, so a change
// of location or map needs no notice here. The queries that go through c->location do not test it
// and rely on map() having returned true first. The save record, the party and the stats panel are
// tested separately, with a plain default or no action when absent.
class GameScreenWorld : public ScreenWorld {
public:
    bool map(ScreenMap* out) override
    {
        const Map* m = currentMap();
        // On false, out is left as the caller passed it.
        if (!m)
            return false;
        out->width = m->width;
        out->height = m->height;
        out->firstPerson = (m->flags & FIRST_PERSON) != 0;
        out->noLineOfSight = (m->flags & NO_LINE_OF_SIGHT) != 0;
        out->dungeon = m->type == MAPTYPE_DUNGEON;
        return true;
    }

    // The views ask for the rest only while map() says a game runs.
    Coords partyPosition() override { return c->location->coords; }

    ScreenPlace place() override
    {
        const int context = c->location->context;
        // The context is a set of bits and the dungeon bit is tested first, so a context holding
        // both bits answers dungeon.
        if (context & CTX_DUNGEON)
            return SCREEN_PLACE_DUNGEON;
        return context & CTX_COMBAT ? SCREEN_PLACE_COMBAT : SCREEN_PLACE_OUTSIDE;
    }

    void wrap(Coords& where) override { map_wrap(where, c->location->map); }
    bool outOfBounds(const Coords& where) override
    {
        return map_outOfBounds(c->location->map, where);
    }
    void tilesAt(std::vector<MapTile>& tiles, const Coords& where, bool& focus) override
    {
        c->location->getTilesAt(tiles, where, focus);
    }
    uint16_t storedTile(const Coords& where) override
    {
        return c->location->map->getTileFromData(where);
    }

    int dungeonToken(uint16_t tile) override
    {
        // Any other kind of map gives a null dungeon here, and the answer is 0.
        const Dungeon* d = dungeon();
        return d ? d->tokenForTile(tile) : 0;
    }
    int dungeonVariant(const Coords& where) override
    {
        const Dungeon* d = dungeon();
        return d ? d->subTokenAt(where) : 0;
    }

    void moonPhases(int* first, int* second) override
    {
        *first = c->saveGame ? c->saveGame->moonPhase1 : 0;
        *second = c->saveGame ? c->saveGame->moonPhase2 : 0;
    }
    int windDirection() override { return c->windDirection; }
    int dungeonFacing() override { return c->saveGame ? int(c->saveGame->orientation) : int(DIR_NONE); }
    const char* directionName(int dir) override { return getDirectionName(dir); }
    int torchDuration() override { return c->party ? c->party->getTorchDuration() : 0; }
    int32_t commandClock() override { return c->commandClock; }
    void redrawStats() override
    {
        if (c->stats)
            c->stats->redraw();
    }

private:
    static const Map* currentMap()
    {
        return c && c->location ? c->location->map : nullptr;
    }
    // A dynamic_cast of null yields null, so this one test covers both no running game and a map
    // that is not a dungeon.
    static const Dungeon* dungeon() { return dynamic_cast<const Dungeon*>(currentMap()); }
};

GameScreenWorld gameWorld;

} // namespace

void screenworld_install()
{
    // The views keep a plain pointer; gameWorld has static storage, so it stays valid while the
    // program runs.
    screenWorld = &gameWorld;
    dungeonview_install();
}

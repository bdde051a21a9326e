// The map area of the game screen: the 176x176 pixels at (8, 8), 11 x 11
// tiles of 16x16 around the party at cell (5, 5), drawn with line of sight
// (display/los.h); the gem view, a small-scale map of the surroundings;
// the two moon characters at the top of the map frame and the wind line at
// its bottom.  On first-person maps the dungeon view (display/dungeonview.h)
// draws the map area instead.
//
// The views read the running game through ScreenWorld, which the world
// model fills in (game/screenworld.cpp): the display knows nothing of
// locations, maps or the party beyond it.  While no world is installed, or
// no game runs, they draw nothing of the world.
//
// The blocking and visibility grids live in the Screen (display/screen.h);
// the visibility grid holds from one full redraw of the map view to the
// next, and screenTileUpdate reads it in between.  Main thread only.
#ifndef DISPLAY_SCREEN_MAPVIEW_H
#define DISPLAY_SCREEN_MAPVIEW_H

#include "data/config_types.h"
#include "data/screen_names.h"      // screenGetLineOfSightStyles

#include <cstdint>
#include <vector>

class TileView;
struct Layout;

//----------------------------------------------------------------------------
// What the views read of the running game

// The top location's map.
struct ScreenMap {
    int width = 0, height = 0;
    bool firstPerson = false;       // drawn by the dungeon view
    bool noLineOfSight = false;     // every cell of the view is seen
    bool dungeon = false;           // a dungeon map (the gem view floods it)
};

// What kind of place the top location is, for the status characters.
enum ScreenPlace {
    SCREEN_PLACE_OUTSIDE = 0,       // moons and wind
    SCREEN_PLACE_DUNGEON = 1,       // level and facing
    SCREEN_PLACE_COMBAT = 2         // neither
};

class ScreenWorld {
public:
    virtual ~ScreenWorld() = default;

    // The top location's map; false while no game runs (nothing else is
    // asked then).
    virtual bool map(ScreenMap* out) = 0;
    // The party's position on it (the top location's coordinates).
    virtual Coords partyPosition() = 0;
    virtual ScreenPlace place() = 0;
    // Coordinates brought onto a map that wraps; whether they lie outside
    // its tiles or levels.
    virtual void wrap(Coords& where) = 0;
    virtual bool outOfBounds(const Coords& where) = 0;
    // The tiles drawn at a cell, topmost first, and whether what stands
    // there has focus.
    virtual void tilesAt(std::vector<MapTile>& tiles, const Coords& where, bool& focus) = 0;
    // The map's own tile id at a cell (0 outside it).
    virtual uint16_t storedTile(const Coords& where) = 0;
    // A dungeon's token of a tile id (0x00 corridor .. 0xF0 wall), and the
    // variant of a cell (the low four bits of its dungeon byte).
    virtual int dungeonToken(uint16_t tile) = 0;
    virtual int dungeonVariant(const Coords& where) = 0;
    // The two moons' phases, 0..7.
    virtual void moonPhases(int* first, int* second) = 0;
    virtual int windDirection() = 0;
    // The party's facing in a dungeon (a Direction).
    virtual int dungeonFacing() = 0;
    // The display name of a direction.
    virtual const char* directionName(int dir) = 0;
    // Turns of torch light left.
    virtual int torchDuration() = 0;
    // Milliseconds of game time, by which traps show.
    virtual int32_t commandClock() = 0;
    // Draws what changed in the statistics area.
    virtual void redrawStats() = 0;
};

// The world the views read; null: none.
extern ScreenWorld* screenWorld;

//----------------------------------------------------------------------------
// The map view

// Redraws the statistics area and the map area (black with blackout; the
// dungeon view on first-person maps; else, with showMap, the tiles around
// the party with line of sight and the focus frame), then the moons and
// the wind line, and marks the screen image for upload.  The map area is
// drawn into `view`, the game's map view.
void screenUpdate(TileView* view, bool showMap, bool blackout);
// Redraws the one cell that shows map position `where` and returns true;
// false, drawing nothing, on first-person maps, when the position lies
// outside the view or the cell was not seen at the last redraw.
bool screenTileUpdate(TileView* view, const Coords& where);
// The tiles, topmost first, shown at cell (x, y) of a width x height
// viewport centred on the party (on the map's middle when the whole map
// fits); focus tells whether what stands there has focus.  A cell off the
// map shows grass.
std::vector<MapTile> screenViewportTile(int width, int height, int x, int y, bool& focus);

// The moon phases (or, in a dungeon, the level) at cells (11, 0) and
// (12, 0); nothing in a fight.
void screenUpdateMoons();
// "Wind %5s" (or, in a dungeon, "Dir: %5s") at cell (7, 23); nothing in a
// fight.
void screenUpdateWind();

//----------------------------------------------------------------------------
// The gem view

// The gem view in the map area: the cells of the gem layout around the
// party; in a dungeon only those reached from the party through cells
// that can be walked or seen through.  Then the moons, the wind line and
// the upload mark.
void screenGemUpdate();
// One gem cell (column x, row y of the layout): in a dungeon the charset's
// glyph for the tile, else the "gemtiles" cell of the tile's played-game
// byte (black for bytes from 128).
void screenShowGemTile(const Layout* layout, bool dungeon, const MapTile& tile, int x, int y);

#endif

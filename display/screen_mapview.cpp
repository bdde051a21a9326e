// The map view, the gem view, the moons and the wind line
// (screen_mapview.h).
//
// Index: the world and the viewport; the map view; the status characters;
// the gem view.

#include "display/screen_mapview.h"

#include "data/config.h"
#include "data/saveids.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/dungeonview.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/los.h"
#include "display/screen.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "display/tileview.h"
#include "platform/error.h"

#include <climits>

ScreenWorld* screenWorld = nullptr;

//----------------------------------------------------------------------------
// The world and the viewport

namespace {

constexpr int kView = 11;       // cells of the map view on a side
constexpr int kCentre = 5;      // the party's cell

bool currentMap(ScreenMap* map)
{
    return screenWorld && screenWorld->map(map);
}

// A tile of the module's set by its Tile::sym index; null when the module
// has none of that name.
const Tile* namedTile(int name)
{
    return Tile::sym[name] ? Tileset::findTileByName(Tile::sym[name]) : nullptr;
}

// The map position shown at cell (x, y) of a width x height viewport.
Coords viewportPosition(const ScreenMap& map, int width, int height, int x, int y)
{
    Coords centre = screenWorld->partyPosition();
    if (map.width <= width && map.height <= height) {
        centre.x = map.width / 2;
        centre.y = map.height / 2;
    }
    Coords where(centre.x + x - width / 2, centre.y + y - height / 2, centre.z);
    screenWorld->wrap(where);
    return where;
}

std::vector<MapTile> tilesShownAt(const ScreenMap& map, int width, int height, int x, int y,
                                  bool& focus)
{
    std::vector<MapTile> tiles;
    focus = false;
    const Coords where = viewportPosition(map, width, height, x, y);
    if (screenWorld->outOfBounds(where)) {
        // Off the map lies grass; a module without it shows the cell black.
        if (const Tile* grass = namedTile(TILE_GRASS))
            tiles.push_back(MapTile(grass->id));
        return tiles;
    }
    screenWorld->tilesAt(tiles, where, focus);
    return tiles;
}

} // namespace

std::vector<MapTile> screenViewportTile(int width, int height, int x, int y, bool& focus)
{
    focus = false;
    ScreenMap map;
    if (!currentMap(&map))
        return {};
    return tilesShownAt(map, width, height, x, y, focus);
}

//----------------------------------------------------------------------------
// The map view

namespace {

// A hidden cell shows the "black" tile; a module without one shows black
// all the same, so that nothing of the cell's last picture stays.
void drawHidden(TileView* view, const Tile* black, int x, int y)
{
    if (black)
        view->drawTile(MapTile(black->id), x, y);
    else if (Image::screen)
        Image::screen->fillRect(view->x + x * view->tileWidth, view->y + y * view->tileHeight,
                                view->tileWidth, view->tileHeight, 0, 0, 0, 255);
}

void drawMapView(Screen* s, TileView* view, const ScreenMap& map)
{
    std::vector<MapTile> stacks[kView][kView];
    int focusX = -1, focusY = -1;
    for (int y = 0; y < kView; ++y)
        for (int x = 0; x < kView; ++x) {
            bool focus = false;
            stacks[y][x] = tilesShownAt(map, kView, kView, x, y, focus);
            const Tile* top = stacks[y][x].empty() ? nullptr : view->loadTile(stacks[y][x][0]);
            s->blockingGrid[y][x] = top && top->isOpaque();
            if (focus) {
                focusX = x;
                focusY = y;
            }
        }

    if (map.noLineOfSight) {
        for (auto& row : s->visibilityGrid)
            for (uint8_t& cell : row)
                cell = 1;
    } else {
        los_compute(qel.settings ? int(qel.settings->lineOfSight) : int(LOS_DOS), s->blockingGrid,
                    s->visibilityGrid);
    }

    const Tile* black = namedTile(TILE_BLACK);
    for (int y = 0; y < kView; ++y)
        for (int x = 0; x < kView; ++x) {
            if (s->visibilityGrid[y][x] && !stacks[y][x].empty())
                view->drawTile(stacks[y][x], x, y);
            else
                drawHidden(view, black, x, y);
        }
    if (focusX >= 0)
        view->drawFocus(focusX, focusY);
}

// The dungeon view, made here when a first-person map is shown before
// anyone made it.
DungeonView* dungeonView(Screen* s)
{
    if (!s->dungeonView)
        screenMakeDungeonView();
    return dynamic_cast<DungeonView*>(s->dungeonView);
}

void updateMapView()
{
    if (screenGame.mapView)
        screenGame.mapView->update();
}

} // namespace

void screenUpdate(TileView* view, bool showMap, bool blackout)
{
    Screen* s = qel.screen;
    if (!s)
        return;
    ScreenMap map;
    const bool game = currentMap(&map);
    if (game)
        screenWorld->redrawStats();
    if (blackout) {
        screenEraseMapArea();
    } else if (game && map.firstPerson) {
        if (DungeonView* dungeon = dungeonView(s))
            dungeon->display();
        updateMapView();
    } else if (game && showMap && view) {
        drawMapView(s, view, map);
        updateMapView();
    }
    screenUpdateMoons();
    screenUpdateWind();
    screenUploadToGPU();
}

bool screenTileUpdate(TileView* view, const Coords& where)
{
    const Screen* s = qel.screen;
    ScreenMap map;
    if (!s || !view || !currentMap(&map) || map.firstPerson)
        return false;
    int x = where.x, y = where.y;
    if (map.width > kView || map.height > kView) {
        const Coords party = screenWorld->partyPosition();
        x += kCentre - party.x;
        y += kCentre - party.y;
    }
    if (x < 0 || x >= kView || y < 0 || y >= kView || !s->visibilityGrid[y][x])
        return false;
    Coords cell = where;
    screenWorld->wrap(cell);
    std::vector<MapTile> tiles;
    bool focus = false;
    screenWorld->tilesAt(tiles, cell, focus);
    view->drawTile(tiles, x, y);
    if (focus)
        view->drawFocus(x, y);
    return true;
}

//----------------------------------------------------------------------------
// The status characters

namespace {

constexpr int kLevelGlyph = 76;     // 'L'
constexpr int kFirstDigit = 49;     // '1': level 0
constexpr int kNewMoonGlyph = 27;   // phase 0; phases 1..7 are glyphs 20..26

int moonGlyph(int phase)
{
    return phase == 0 ? kNewMoonGlyph : 19 + phase;
}

} // namespace

void screenUpdateMoons()
{
    ScreenMap map;
    if (!qel.screen || !currentMap(&map))
        return;
    switch (screenWorld->place()) {
    case SCREEN_PLACE_DUNGEON:
        screenShowChar(kLevelGlyph, 11, 0);
        screenShowChar(kFirstDigit + screenWorld->partyPosition().z, 12, 0);
        break;
    case SCREEN_PLACE_COMBAT:
        break;
    case SCREEN_PLACE_OUTSIDE: {
        int first = 0, second = 0;
        screenWorld->moonPhases(&first, &second);
        screenShowChar(moonGlyph(first), 11, 0);
        screenShowChar(moonGlyph(second), 12, 0);
        break;
    }
    }
}

void screenUpdateWind()
{
    ScreenMap map;
    if (!qel.screen || !Image::screen || !currentMap(&map))
        return;
    const ScreenPlace place = screenWorld->place();
    if (place == SCREEN_PLACE_COMBAT)
        return;
    const bool dungeon = place == SCREEN_PLACE_DUNGEON;
    const char* name = screenWorld->directionName(dungeon ? screenWorld->dungeonFacing()
                                                          : screenWorld->windDirection());
    Image::screen->fillRect(56, 184, 80, 8, 0, 0, 0, 255);
    screenTextAt(7, 23, dungeon ? "Dir: %5s" : "Wind %5s", name ? name : "");
}

//----------------------------------------------------------------------------
// The gem view

namespace {

void gemOutside(const ScreenMap& map, const Layout* layout)
{
    const int w = layout->width, h = layout->height;
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j) {
            bool focus;
            const std::vector<MapTile> tiles = tilesShownAt(map, w, h, i, j, focus);
            if (!tiles.empty())
                screenShowGemTile(layout, false, tiles[0], i, j);
        }
}

// The cell of the dungeon gem view that shows the party: of the cells
// whose position is the party's, the one nearest the flood's usual start
// (w / 2 - 1, h / 2 - 1); that start itself when none is.
int partyGemCell(const ScreenMap& map, int w, int h, const Coords& party)
{
    const int startI = w / 2 - 1, startJ = h / 2 - 1;
    int best = -1, bestDistance = INT_MAX;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const Coords at =
                viewportPosition(map, w, h, i + party.x - w / 2, j + party.y - h / 2);
            const int distance = (i - startI) * (i - startI) + (j - startJ) * (j - startJ);
            if (at == party && distance < bestDistance) {
                best = j * w + i;
                bestDistance = distance;
            }
        }
    if (best >= 0)
        return best;
    return startI >= 0 && startJ >= 0 ? startJ * w + startI : 0;
}

// A flood over the layout's cells from the party's cell: each cell shows
// the first tile of its position and lets the flood on to its eight
// neighbours unless that tile blocks sight and cannot be walked onto.
// Where the map repeats inside the layout the party shows once: its other
// cells show the map's own tile.
void gemDungeon(const ScreenMap& map, const Layout* layout)
{
    const int w = layout->width, h = layout->height;
    if (w <= 0 || h <= 0)
        return;
    const Coords party = screenWorld->partyPosition();
    const Tile* avatar = namedTile(TILE_AVATAR);
    std::vector<uint8_t> visited(size_t(w) * h, 0);
    std::vector<int> todo = {partyGemCell(map, w, h, party)};
    visited[size_t(todo[0])] = 1;
    bool first = true;
    while (!todo.empty()) {
        const int cell = todo.back();
        todo.pop_back();
        const int i = cell % w, j = cell / w;
        bool focus;
        const std::vector<MapTile> tiles =
            tilesShownAt(map, w, h, i + party.x - w / 2, j + party.y - h / 2, focus);
        const Tile* tile = nullptr;
        if (!tiles.empty()) {
            MapTile shown = tiles[0];
            if (!first && avatar && shown.id == avatar->id)
                shown = MapTile(screenWorld->storedTile(party));
            screenShowGemTile(layout, true, shown, i, j);
            tile = Tileset::findTileById(shown.id);
        }
        const bool walled = tile && tile->isOpaque() && tile->rule && tile->rule->walkOnDirs == 0;
        if (walled && !first)
            continue;
        first = false;
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                const int ni = i + di, nj = j + dj;
                if (ni < 0 || ni >= w || nj < 0 || nj >= h || visited[size_t(nj) * w + ni])
                    continue;
                visited[size_t(nj) * w + ni] = 1;
                todo.push_back(nj * w + ni);
            }
    }
}

} // namespace

void screenShowGemTile(const Layout* layout, bool dungeon, const MapTile& tile, int x, int y)
{
    Screen* s = qel.screen;
    if (!s || !layout || !Image::screen)
        return;
    const int tw = layout->tileWidth, th = layout->tileHeight;
    const int cx = layout->x + x * tw, cy = layout->y + y * th;
    if (dungeon) {
        const Tile* t = Tileset::findTileById(tile.id);
        if (!t || !s->charset || !s->charset->image)
            return;
        auto glyph = s->dungeonTileChars.find(t->nameStr());
        if (glyph != s->dungeonTileChars.end())
            s->charset->image->drawSubRect(cx, cy, 0, glyph->second * th, tw, th);
        return;
    }
    const uint8_t byte = qel.config ? qel.config->usaveIds()->varnelId(tile) : 0;
    if (byte >= 128) {
        Image::screen->fillRect(cx, cy, tw, th, 0, 0, 0, 255);
        return;
    }
    if (!s->gemTiles || !s->gemTiles->image) {
        const uint16_t name = ImageMgr::sym[IMG_GEMTILES];
        s->gemTiles = qel.imageMgr ? qel.imageMgr->get(name) : nullptr;
        if (!s->gemTiles || !s->gemTiles->image)
            errorFatal("Unable to load image \"%s\"",
                       qel.config ? qel.config->symbolName(name) : "gemtiles");
    }
    s->gemTiles->image->drawSubRect(cx, cy, 0, byte * th, tw, th);
}

void screenGemUpdate()
{
    Screen* s = qel.screen;
    if (!s)
        return;
    screenEraseMapArea();
    ScreenMap map;
    if (currentMap(&map)) {
        if (map.dungeon && s->dungeonGemLayout)
            gemDungeon(map, s->dungeonGemLayout);
        else if (!map.dungeon && s->gemLayout)
            gemOutside(map, s->gemLayout);
    }
    updateMapView();
    screenUpdateMoons();
    screenUpdateWind();
    screenUploadToGPU();
}

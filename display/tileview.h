// A view of tile cells: the map view, the intro's map and, through
// DungeonView, the dungeon.  It draws one tile or a stack of tiles (ground
// under objects under creatures) into a cell, through a scratch picture of
// one tile that animations draw into, and the blinking focus frame.
#ifndef DISPLAY_TILEVIEW_H
#define DISPLAY_TILEVIEW_H

#include "data/config_types.h"
#include "display/view.h"

#include <vector>

class Tile;
class Tileset;

class TileView : public View {
public:
    // columns x rows cells of 16x16 at (x, y), over the configuration's
    // tile set.
    TileView(int x, int y, int columns, int rows);
    ~TileView() override;

    // Makes the scratch picture anew as well.
    void reinit() override;

    // The tile of a MapTile in the view's set; null when none.
    Tile* loadTile(const MapTile& mapTile) const;
    // One tile at a cell; a tile not in the set, or with neither a picture
    // nor an animation, draws nothing.
    void drawTile(const MapTile& mapTile, int column, int row);
    // The tiles of a cell, the top layer first: the bottom layer is copied
    // as Image::blending stands (normally off, so it replaces the cell),
    // every layer above is blended over it.  A tile that cannot be drawn
    // leaves the cell as it was.  Blending is off afterwards.
    void drawTile(std::vector<MapTile>& stack, int column, int row);
    // On odd screen cycles a white frame two pixels thick inside the cell.
    void drawFocus(int column, int row);

    int32_t columns, rows;
    int32_t tileWidth = 16, tileHeight = 16;
    Tileset* tileset;
    Image* scratch;     // one tile, owned
};

#endif

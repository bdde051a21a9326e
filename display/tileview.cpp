/*
 * Draws map tiles into cells of the screen image. A MapTile's id is looked up in the tile set. A
 * still picture is copied straight to its cell, while animations and stacks are first composed in
 * the scratch picture, which then goes to the cell in one copy.
 */
#include "display/tileview.h"

#include "data/config.h"
#include "data/services.h"
#include "display/tile.h"
#include "display/tileanim.h"
#include "display/tileset.h"

#include <algorithm>

// scratch is declared after tileWidth and tileHeight, so both already hold 16 when it is created.
// Without a configuration tileset is null and loadTile finds nothing.
TileView::TileView(int x_, int y_, int columns_, int rows_)
    : View(x_, y_, columns_ * 16, rows_ * 16), columns(columns_), rows(rows_),
      tileset(qel.config ? qel.config->tileset() : nullptr),
      scratch(Image::create(tileWidth, tileHeight))
{
}

TileView::~TileView()
{
    delete scratch;
}

void TileView::reinit()
{
    View::reinit();
    delete scratch;
    scratch = Image::create(tileWidth, tileHeight);
}

Tile* TileView::loadTile(const MapTile& mapTile) const
{
    return tileset ? tileset->get(mapTile.id) : nullptr;
}

void TileView::drawTile(const MapTile& mapTile, int column, int row)
{
    const Tile* tile = loadTile(mapTile);
    if (!tile || !Image::screen)
        return;
    const int cx = x + column * tileWidth, cy = y + row * tileHeight;
    if (tile->anim) {
        tile->anim->draw(scratch, tile, mapTile, DIR_NONE);
        scratch->drawSubRect(cx, cy, 0, 0, tileWidth, tileHeight);
    } else if (tile->ownImage) {
        // Frames lie one below the other: frame 2 of a tile 16 high starts at y 32. The cap keeps
        // a larger picture out of the neighbouring cells.
        tile->ownImage->drawSubRect(cx, cy, 0, mapTile.frame * tile->frameHeight,
                                    std::min<int>(tile->frameWidth, tileWidth),
                                    std::min<int>(tile->frameHeight, tileHeight));
    }
}

void TileView::drawTile(std::vector<MapTile>& stack, int column, int row)
{
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const Tile* tile = loadTile(*it);
        if (!tile || (!tile->anim && !tile->ownImage)) {
            // A lower layer may have turned blending on already.
            Image::enableBlend(0);
            return;
        }
        if (tile->anim)
            tile->anim->draw(scratch, tile, *it, DIR_NONE);
        else
            tileanim_drawPlainFrame(scratch, tile, *it);
        Image::enableBlend(1);
    }
    Image::enableBlend(0);
    scratch->drawSubRect(x + column * tileWidth, y + row * tileHeight, 0, 0, tileWidth,
                         tileHeight);
}

void TileView::drawFocus(int column, int row)
{
    // Nothing here erases the frame, so the cell has to be redrawn for it to blink.
    if (!(viewScreen.currentCycle & 1) || !Image::screen)
        return;
    const int cx = x + column * tileWidth, cy = y + row * tileHeight;
    Image* s = Image::screen;
    s->fillRect(cx, cy, 2, tileHeight, 255, 255, 255, 255);
    s->fillRect(cx + tileWidth - 2, cy, 2, tileHeight, 255, 255, 255, 255);
    s->fillRect(cx, cy, tileWidth, 2, 255, 255, 255, 255);
    s->fillRect(cx, cy + tileHeight - 2, tileWidth, 2, 255, 255, 255, 255);
}

/*
 * Draws one tile frame into a target picture, either plain or changed by the steps of its
 * animation. TileAnim::draw decides whether to animate at all, then offers the MapTile's frame to
 * each step in order, and each step that applies draws over the results of those before it. Scroll
 * offsets and frame counters live in the step records, so a draw for one tile moves them for every
 * tile with the same animation. The source pixels come from the tile's ownImage, which must be
 * loaded for anything to appear.
 */
#include "display/tileanim.h"

#include "data/services.h"
#include "display/image.h"
#include "display/tile.h"
#include "display/view.h"

#include <algorithm>

TileAnimSet::~TileAnimSet()
{
    for (auto& entry : anims)
        delete entry.second;
}

TileAnim* TileAnimSet::getByName(uint16_t name) const
{
    auto it = anims.find(name);
    return it == anims.end() ? nullptr : it->second;
}

void tileanim_drawPlainFrame(Image* target, const Tile* tile, const MapTile& mapTile)
{
    if (tile->ownImage)
        image32_blitRect(&target->img, 0, 0, &tile->ownImage->img, 0,
                         mapTile.frame * tile->frameHeight, tile->frameWidth,
                         tile->frameHeight, Image::blending);
}

void TileAnim::draw(Image* target, const Tile* tile, const MapTile& mapTile, int direction)
{
    // No number is drawn when flags is set or random is 0. Reordering these tests would shift the
    // game-rules generator's later results. A roll equal to the chance still animates here,
    // whereas a step's roll must be below its chance.
    if (mapTile.flags || (random && qel_random(100) > random)) {
        tileanim_drawPlainFrame(target, tile, mapTile);
        return;
    }
    bool drawn = false;
    for (TileAnimTransform* step : steps) {
        // An unknown context counts as always.
        bool applies = step->context == TILEANIM_ON_FRAME ? mapTile.frame == step->contextValue
                       : step->context == TILEANIM_FACING ? direction == step->contextValue
                                                          : true;
        // The context is tested first, so a step that doesn't apply uses up no random number.
        if (!applies || (step->random && qel_random(100) >= step->random))
            continue;
        // The steps that change part of the frame work on the plain frame.
        if (!drawn && (step->kind == TILEANIM_INVERT || step->kind == TILEANIM_PIXEL_COLOR))
            tileanim_drawPlainFrame(target, tile, mapTile);
        step->draw(target, tile, mapTile);
        drawn = true;
    }
}

namespace {

// The step's rectangle cut to the tile's frame and to the target; false
// when nothing is left.
bool frameRect(const TileAnimTransform& s, const Tile* tile, const Image* target, int& x,
               int& y, int& w, int& h)
{
    x = s.x, y = s.y;
    // A rectangle at x 12 and 8 wide, in a 16 wide frame, is cut to 20 - 12 limited to 16 - 12 =
    // 4. One that starts at 20 gets -4 and is refused.
    w = std::min<int>(s.x + s.width, std::min<int>(tile->frameWidth, target->width())) - x;
    h = std::min<int>(s.y + s.height, std::min<int>(tile->frameHeight, target->height())) - y;
    return w > 0 && h > 0;
}

} // namespace

void TileAnimTransform::draw(Image* target, const Tile* tile, const MapTile& mapTile)
{
    const Image* own = tile->ownImage;
    if (!own)
        return;
    const int fw = tile->frameWidth, fh = tile->frameHeight;
    // Frames are stacked, so frame 2 of a tile 16 high starts at row 32.
    const int frameTop = mapTile.frame * fh;
    // A frame past the tile's (from map or save data) has no pixels to
    // change.
    const bool frameShown = mapTile.frame < tile->frames;
    int rx, ry, rw, rh;
    switch (kind) {
    case TILEANIM_INVERT:
        // The source row includes frameTop while the target row does not, as the target holds a
        // single frame.
        if (frameShown && frameRect(*this, tile, target, rx, ry, rw, rh))
            own->drawSubRectInvertedOn(target, rx, ry, rx, frameTop + ry, rw, rh);
        break;
    case TILEANIM_SCROLL:
        // A step of 0 would never move; the 1 is stored in the record for later draws too.
        if (x == 0)
            x = 1;
        // The offset moves at most once per screen cycle, however many tiles share the record.
        if (viewScreen.currentCycle != width) {
            width = uint16_t(viewScreen.currentCycle);
            y = uint16_t(y + x);
        }
        // Tiles of other heights share the offset.
        if (y >= fh)
            y = 0;
        // The frame wraps around in two copies. With a height of 16 and y 3, source rows 0..12 go
        // to rows 3..15, and source rows 13..15 go to rows 0..2.
        image32_blitRect(&target->img, 0, y, &own->img, 0, frameTop, fw, fh - y, Image::blending);
        if (y)
            image32_blitRect(&target->img, 0, 0, &own->img, 0, frameTop + fh - y, fw, y,
                             Image::blending);
        break;
    case TILEANIM_FRAME: {
        int frame = mapTile.frame;
        // In the game stage the MapTile decides the frame. In other stages each draw advances the
        // shared counter: with 4 frames it runs 1, 2, 3, 0.
        if (qel.stage != QEL_STAGE_GAME) {
            x = uint16_t(x + 1);
            if (x >= tile->frames)
                x = 0;
            frame = x;
        }
        image32_blitRect(&target->img, 0, 0, &own->img, 0, frame * fh, fw, fh, Image::blending);
        break;
    }
    case TILEANIM_PIXEL_COLOR:
        if (!frameShown || !frameRect(*this, tile, target, rx, ry, rw, rh))
            break;
        for (int j = ry; j < ry + rh; ++j)
            for (int i = rx; i < rx + rw; ++i) {
                RGBA p;
                own->getPixel(i, frameTop + j, p);
                // The range includes both ends and is tested on the tile's own pixel, so colours
                // put into the target by earlier draws don't affect the choice.
                if (p.r < minColor[0] || p.r > maxColor[0] || p.g < minColor[1] ||
                    p.g > maxColor[1] || p.b < minColor[2] || p.b > maxColor[2])
                    continue;
                // Blue is drawn first, then green, then red.
                int b = minColor[2] + qel_randomFx(uint8_t(maxColor[2] - minColor[2]));
                // A pixel that passed the test proves that each minimum is no greater than its
                // maximum, so these differences can't wrap in a byte.
                int g = minColor[1] + qel_randomFx(uint8_t(maxColor[1] - minColor[1]));
                int r = minColor[0] + qel_randomFx(uint8_t(maxColor[0] - minColor[0]));
                target->putPixel(i, j, r, g, b, p.a);
            }
        break;
    default:
        break;
    }
}

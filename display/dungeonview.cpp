// The dungeon view (dungeonview.h).
//
// Index: the graphics; the view; the cells ahead; 3-D mode; tile-map
// mode; the screen's operations.

#include "display/dungeonview.h"

#include "data/config.h"
#include "data/services.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/scale.h"
#include "display/screen.h"
#include "display/screen_mapview.h"
#include "display/tile.h"
#include "display/tileanim.h"
#include "display/tileset.h"

#include <algorithm>

//----------------------------------------------------------------------------
// The graphics

const DungeonGraphic dngGraphicInfo[DUNGEON_GRAPHICS] = {
    // Walls.  The sides of distances 1 to 3 draw the front face of the
    // block beside the corridor at the places given.
    {"dung0_lft_ew", 0, 0, 0, 0, 0},
    {"dung0_lft_ns", 0, 0, 0, 0, 0},
    {"dung0_mid_ew", 0, 0, 0, 0, 0},
    {"dung0_mid_ns", 0, 0, 0, 0, 0},
    {"dung0_rgt_ew", 0, 0, 0, 0, 0},
    {"dung0_rgt_ns", 0, 0, 0, 0, 0},
    {"dung1_lft_ew", 0, 32, 0, 8, 72},
    {"dung1_lft_ns", 0, 32, 0, 8, 73},
    {"dung1_mid_ew", 0, 0, 0, 0, 0},
    {"dung1_mid_ns", 0, 0, 0, 0, 0},
    {"dung1_rgt_ew", 144, 32, 160, 8, 72},
    {"dung1_rgt_ns", 144, 32, 160, 8, 73},
    {"dung2_lft_ew", 0, 64, 0, 48, 74},
    {"dung2_lft_ns", 0, 64, 0, 48, 75},
    {"dung2_mid_ew", 0, 0, 0, 0, 0},
    {"dung2_mid_ns", 0, 0, 0, 0, 0},
    {"dung2_rgt_ew", 112, 64, 128, 48, 74},
    {"dung2_rgt_ns", 112, 64, 128, 48, 75},
    {"dung3_lft_ew", 0, 80, 48, 72, 76},
    {"dung3_lft_ns", 0, 80, 48, 72, 77},
    {"dung3_mid_ew", 0, 0, 0, 0, 0},
    {"dung3_mid_ns", 0, 0, 0, 0, 0},
    {"dung3_rgt_ew", 96, 80, 104, 72, 76},
    {"dung3_rgt_ns", 96, 80, 104, 72, 77},
    // Doors, placed as their walls.
    {"dung0_lft_ew_door", 0, 0, 0, 0, 0},
    {"dung0_lft_ns_door", 0, 0, 0, 0, 0},
    {"dung0_mid_ew_door", 0, 0, 0, 0, 0},
    {"dung0_mid_ns_door", 0, 0, 0, 0, 0},
    {"dung0_rgt_ew_door", 0, 0, 0, 0, 0},
    {"dung0_rgt_ns_door", 0, 0, 0, 0, 0},
    {"dung1_lft_ew_door", 0, 32, 0, 8, 72},
    {"dung1_lft_ns_door", 0, 32, 0, 8, 73},
    {"dung1_mid_ew_door", 0, 0, 0, 0, 0},
    {"dung1_mid_ns_door", 0, 0, 0, 0, 0},
    {"dung1_rgt_ew_door", 144, 32, 160, 8, 72},
    {"dung1_rgt_ns_door", 144, 32, 160, 8, 73},
    {"dung2_lft_ew_door", 0, 64, 0, 48, 74},
    {"dung2_lft_ns_door", 0, 64, 0, 48, 75},
    {"dung2_mid_ew_door", 0, 0, 0, 0, 0},
    {"dung2_mid_ns_door", 0, 0, 0, 0, 0},
    {"dung2_rgt_ew_door", 112, 64, 128, 48, 74},
    {"dung2_rgt_ns_door", 112, 64, 128, 48, 75},
    {"dung3_lft_ew_door", 0, 80, 48, 72, 76},
    {"dung3_lft_ns_door", 0, 80, 48, 72, 77},
    {"dung3_mid_ew_door", 0, 0, 0, 0, 0},
    {"dung3_mid_ns_door", 0, 0, 0, 0, 0},
    {"dung3_rgt_ew_door", 96, 80, 104, 72, 76},
    {"dung3_rgt_ns_door", 96, 80, 104, 72, 77},
    // Ladders, seen from the front and (facing north or south) from the side.
    {"dung0_ladderup", 0, 0, 0, 0, 0},
    {"dung0_ladderup_side", 0, 0, 0, 0, 0},
    {"dung1_ladderup", 0, 0, 0, 0, 0},
    {"dung1_ladderup_side", 0, 0, 0, 0, 0},
    {"dung2_ladderup", 0, 0, 0, 0, 0},
    {"dung2_ladderup_side", 0, 0, 0, 0, 0},
    {"dung3_ladderup", 0, 0, 0, 0, 0},
    {"dung3_ladderup_side", 0, 0, 0, 0, 0},
    {"dung0_ladderdown", 0, 0, 0, 0, 0},
    {"dung0_ladderdown_side", 0, 0, 0, 0, 0},
    {"dung1_ladderdown", 0, 0, 0, 0, 0},
    {"dung1_ladderdown_side", 0, 0, 0, 0, 0},
    {"dung2_ladderdown", 0, 0, 0, 0, 0},
    {"dung2_ladderdown_side", 0, 0, 0, 0, 0},
    {"dung3_ladderdown", 0, 0, 0, 0, 0},
    {"dung3_ladderdown_side", 0, 0, 0, 0, 0},
    {"dung0_ladderupdown", 0, 0, 0, 0, 0},
    {"dung0_ladderupdown_side", 0, 0, 0, 0, 0},
    {"dung1_ladderupdown", 0, 0, 0, 0, 0},
    {"dung1_ladderupdown_side", 0, 0, 0, 0, 0},
    {"dung2_ladderupdown", 0, 0, 0, 0, 0},
    {"dung2_ladderupdown_side", 0, 0, 0, 0, 0},
    {"dung3_ladderupdown", 0, 0, 0, 0, 0},
    {"dung3_ladderupdown_side", 0, 0, 0, 0, 0},
    // The side pieces.
    {"dung1_xxx_ew", 0, 0, 0, 0, 0},
    {"dung1_xxx_ns", 0, 0, 0, 0, 0},
    {"dung2_xxx_ew", 0, 0, 0, 0, 0},
    {"dung2_xxx_ns", 0, 0, 0, 0, 0},
    {"dung3_xxx_ew", 0, 0, 0, 0, 0},
    {"dung3_xxx_ns", 0, 0, 0, 0, 0},
    // Traps: holes in the ceiling and pits in the floor.
    {"dung0_hole", 0, 0, 0, 0, 0},
    {"dung1_hole", 0, 0, 0, 0, 0},
    {"dung2_hole", 0, 0, 0, 0, 0},
    {"dung0_pit", 0, 0, 0, 0, 0},
    {"dung1_pit", 0, 0, 0, 0, 0},
    {"dung2_pit", 0, 0, 0, 0, 0},
};

namespace {

// The bases follow the order of dngGraphicInfo and must move with it: walls take 0 to 23 (4
// distances, 3 sides, 2 directions), doors 24 to 47, ladders 48 to 71, side pieces 72 to 77, holes
// 78 to 80 and pits 81 to 83.
constexpr int kDoors = 24;
constexpr int kLadders = 48;        // up, then down, then up and down: 8 each
constexpr int kHoles = 78;
constexpr int kPits = 81;

// The trap variants that show: a hole (falling rocks) and a pit.
constexpr int kHoleVariant = 1;
constexpr int kPitVariant = 14;

// The scale of an object by distance 0 to 4: 0 not drawn, 1 half size,
// else s / 2 times.  Tiles that cover the corridor (fields) are repeated
// over an area of their own table's size.
const uint8_t nscale_ega[5] = {8, 4, 2, 1, 0};
// At distance 0 the 12 means 6 times the tile's size, at distance 3 the 2 means its own size, and
// at distance 4 the 1 means half.
const uint8_t nscale_vga[5] = {12, 8, 4, 2, 1};
const uint8_t tiledScaleEga[5] = {22, 14, 6, 3, 1};
const uint8_t tiledScaleVga[5] = {22, 18, 10, 4, 1};

// The order the three cells of a distance are drawn in.
const int wallSides[3] = {-1, 1, 0};

// Ids of tiles the module lacks: never met, and drawn as nothing.
constexpr uint16_t kNoTile = 0xFFFF;

} // namespace

//----------------------------------------------------------------------------
// The view

static uint16_t tileIdOf(const Tileset* tileset, int name)
{
    // A missing tileset, a null symbol and a name the set lacks all end as kNoTile, so the
    // constructor needs no error path.
    const Tile* t = tileset && Tile::sym[name] ? tileset->getByName(Tile::sym[name]) : nullptr;
    return t ? t->id : kNoTile;
}

// The tile ids are looked up once here, after the TileView base is built; cacheGraphicData renews
// only the graphics and the ega flag. bottomLimit is the first pixel row below the view, where
// drawInDungeon cuts off near objects.
DungeonView::DungeonView(int x_, int y_, int columns_, int rows_)
    : TileView(x_, y_, columns_, rows_),
      blackTile(tileIdOf(tileset, TILE_BLACK)),
      avatarTile(tileIdOf(tileset, TILE_AVATAR)),
      floorTile(tileIdOf(tileset, TILE_BRICK_FLOOR)),
      upLadderTile(tileIdOf(tileset, TILE_DUNGEON_TOKENS + 1)),
      downLadderTile(tileIdOf(tileset, TILE_DUNGEON_TOKENS + 2)),
      upDownLadderTile(tileIdOf(tileset, TILE_DUNGEON_TOKENS + 3)),
      bottomLimit(y_ + height)
{
    cacheGraphicData();
}

DungeonView::~DungeonView() = default;

// Can be run again at any time: each slot is emptied before its lookup, so a name that is no
// longer found leaves nulls, which draws() rejects, and not a pointer from the previous run.
void DungeonView::cacheGraphicData()
{
    for (int n = 0; n < DUNGEON_GRAPHICS; ++n) {
        graphics[n] = Graphic{nullptr, nullptr};
        // Goes on to the next slot instead of returning, so that all slots are emptied even
        // without the services.
        if (!qel.config || !qel.imageMgr)
            continue;
        // Stays null unless the lookup sets it; drawGraphic then draws the whole picture.
        const SubImage* sub = nullptr;
        ImageInfo* info = qel.imageMgr->imageInfo(qel.config->intern(dngGraphicInfo[n].name), &sub);
        if (info)
            graphics[n] = Graphic{info, sub};
    }
    // The EGA walls are the ones whose blue and green are swapped on load.
    const ImageInfo* probe = graphics[1].info;
    // Slot 1 is a north-south wall and stands for the whole set. The flag selects the scale
    // tables, the places of the side pieces and how low objects stand; without that graphic the
    // VGA numbers are used.
    ega = probe && probe->fixup == FIXUP_DUNGNS;
}

// Rolls the one distance at which a trap may show and the clock time from which it shows;
// graphicIndex applies both. With the clock at 1000 and a second roll of 500, the trap appears
// once the clock reaches 1700 and stays eligible until the next call.
void DungeonView::detectTraps()
{
    ScreenMap map;
    const int32_t now = screenWorld && screenWorld->map(&map) ? screenWorld->commandClock() : 0;
    trapDistance = qel_random(4);
    // Holes and pits have graphics for distances 0 to 2 only. Any other roll stores -1, which
    // matches no distance, so no trap shows.
    if (trapDistance < 3)
        trapTime = now + 200 + qel_random(3000);
    else
        trapDistance = -1;
}

bool DungeonView::toggle3D()
{
    mode3D = !mode3D;
    return mode3D;
}

void DungeonView::display()
{
    ScreenMap map;
    // display3D and displayTileMap use screenWorld without testing it and rely on this check.
    if (!screenWorld || !screenWorld->map(&map))
        return;
    const int facing = screenWorld->dungeonFacing();
    if (mode3D)
        display3D(facing);
    else
        displayTileMap(facing);
}

//----------------------------------------------------------------------------
// The cells ahead

void dungeonGetTiles(Coords& where, std::vector<MapTile>& tiles, int distance, int side,
                     int facing)
{
    // Cleared before the world is tested, so without a world the caller gets an empty list, which
    // counts as nothing to draw, and where keeps its old value.
    tiles.clear();
    if (!screenWorld)
        return;
    where = screenWorld->partyPosition();
    // Turns view directions into map directions: side is positive to the viewer's right, and a
    // negative distance lies behind. Facing west from (5, 5), distance 2 and side 1 give (3, 4),
    // the cell two west and one north. An unknown facing leaves the party's own cell.
    switch (facing) {
    case DIR_WEST: where.x -= distance; where.y -= side; break;
    case DIR_NORTH: where.x += side; where.y -= distance; break;
    case DIR_EAST: where.x += distance; where.y += side; break;
    case DIR_SOUTH: where.x -= side; where.y += distance; break;
    default: break;
    }
    // Wrapping must come before the lookup, and the caller gets the wrapped position back, which
    // graphicIndex uses to ask for a trap's variant.
    screenWorld->wrap(where);
    bool focus = false;
    screenWorld->tilesAt(tiles, where, focus);
}

// Two rules apply: with two or more tiles in the cell the first is judged by its id, while a lone
// tile is judged by its dungeon token. The result is DNGGRAPHIC_NONE for an empty list, so any
// other result guarantees that tiles[0] exists.
DungeonGraphicType DungeonView::tilesToGraphic(const std::vector<MapTile>& tiles) const
{
    if (tiles.empty())
        return DNGGRAPHIC_NONE;
    if (tiles.size() >= 2) {
        const uint16_t id = tiles[0].id;
        if (id == upLadderTile)
            return DNGGRAPHIC_LADDERUP;
        if (id == downLadderTile)
            return DNGGRAPHIC_LADDERDOWN;
        if (id == upDownLadderTile)
            return DNGGRAPHIC_LADDERUPDOWN;
        if (id == floorTile)
            return DNGGRAPHIC_NONE;
        // Anything else lying on the cell is drawn as a scaled object, the same way display3D
        // treats DNGGRAPHIC_DNGTILE.
        return DNGGRAPHIC_BASETILE;
    }
    switch (screenWorld ? screenWorld->dungeonToken(tiles[0].id) : 0) {
    case 0x00: return DNGGRAPHIC_NONE;
    case 0x10: return DNGGRAPHIC_LADDERUP;
    case 0x20: return DNGGRAPHIC_LADDERDOWN;
    case 0x30: return DNGGRAPHIC_LADDERUPDOWN;
    case 0x80: return DNGGRAPHIC_TRAP;
    case 0xC0:
    case 0xD0: return DNGGRAPHIC_DOOR;
    case 0xE0:
    case 0xF0: return DNGGRAPHIC_WALL;
    default: return DNGGRAPHIC_DNGTILE;
    }
}

// Turns a cell's type and place into an index of dngGraphicInfo, or -1 when no fixed picture
// applies. A wall at distance 2 on the right (side 1) facing north gives 6 * 2 + 2 * 2 + 1 = 17,
// dung2_rgt_ns; a door there gives 24 more, 41. Distances must be 0 to 3, as the table has no rows
// beyond them.
int DungeonView::graphicIndex(const Coords& where, int side, int distance, int facing,
                              int type) const
{
    const int ns = facing == DIR_NORTH || facing == DIR_SOUTH;
    switch (type) {
    case DNGGRAPHIC_LADDERUP:
    case DNGGRAPHIC_LADDERDOWN:
    case DNGGRAPHIC_LADDERUPDOWN:
        if (side != 0)
            return -1;
        // Needs the three ladder types to be consecutive in the enum, in the order up, down, up
        // and down. A ladder down at distance 1 facing east gives 48 + 8 + 2 + 0 = 58,
        // dung1_ladderdown.
        return kLadders + 8 * (type - DNGGRAPHIC_LADDERUP) + 2 * distance + ns;
    case DNGGRAPHIC_WALL:
        return 6 * distance + 2 * (side + 1) + ns;
    case DNGGRAPHIC_DOOR:
        return kDoors + 6 * distance + 2 * (side + 1) + ns;
    case DNGGRAPHIC_TRAP: {
        // Matching trapDistance also keeps the distance within the three pictures that holes and
        // pits each have.
        if (side != 0 || distance != trapDistance || !screenWorld ||
            screenWorld->commandClock() < trapTime)
            return -1;
        const int variant = screenWorld->dungeonVariant(where);
        if (variant == kHoleVariant)
            return kHoles + distance;
        if (variant == kPitVariant)
            return kPits + distance;
        return -1;
    }
    default:
        return -1;
    }
}

//----------------------------------------------------------------------------
// 3-D mode

bool DungeonView::draws(int n) const
{
    // Accepts -1, so drawWall can be handed the result of graphicIndex unchecked. The image is
    // tested apart from its info, because the info can be there without it.
    return n >= 0 && n < DUNGEON_GRAPHICS && graphics[n].info && graphics[n].info->image;
}

// Graphic n at (x, y); atSubImage places a sub-image where it lies in its
// picture, so that it keeps its place in the view's frame.
void DungeonView::drawGraphic(int n, int gx, int gy, bool atSubImage)
{
    // The caller must have checked draws(n), since nothing is tested here.
    const Image* image = graphics[n].info->image;
    if (const SubImage* sub = graphics[n].sub) {
        if (atSubImage) {
            gx += sub->x;
            gy += sub->y;
        }
        image->drawSubRect(gx, gy, sub->x, sub->y, sub->width, sub->height);
    } else {
        image->draw(gx, gy);
    }
}

void DungeonView::drawWall(int n)
{
    if (!draws(n))
        return;
    drawGraphic(n, x, y, true);
    const DungeonGraphic& g = dngGraphicInfo[n];
    // Piece 0 means none, which is unambiguous because index 0 is a wall. Slot 10, dung1_rgt_ew,
    // is followed by piece 72, dung1_xxx_ew. The table's offsets are the piece's final place in
    // the view, so its position within its own picture is not added.
    if (g.piece && draws(g.piece))
        drawGraphic(g.piece, x + (ega ? g.egaX : g.vgaX), y + (ega ? g.egaY : g.vgaY), false);
}

// Draws the tile at its normal size into scratch, then puts it on the screen enlarged, halved or
// repeated around the middle of the view. The distance is checked because it indexes the
// five-entry scale tables.
void DungeonView::drawInDungeon(const MapTile& mapTile, int distance, int facing)
{
    const Tile* tile = loadTile(mapTile);
    if (!tile || (!tile->anim && !tile->ownImage) || distance < 0 || distance > 4)
        return;
    if (tile->anim) {
        tile->anim->draw(scratch, tile, mapTile, facing);
    } else {
        MapTile firstFrame = mapTile;
        // A tile without an animation is shown in its first frame whatever frame the map tile
        // carries.
        firstFrame.frame = 0;
        tileanim_drawPlainFrame(scratch, tile, firstFrame);
    }

    const uint8_t* table = tile->dungeonTiling ? (ega ? tiledScaleEga : tiledScaleVga)
                                               : (ega ? nscale_ega : nscale_vga);
    const int s = table[distance];
    // Only the EGA object table holds a 0, at distance 4; fields are still drawn there.
    if (s == 0)
        return;
    const int cx = x + tileWidth * columns / 2, cy = y + tileHeight * rows / 2;

    if (tile->dungeonTiling) {
        // Copies of the tile itself fill the area the scaled tile would.
        const int w = s == 1 ? tileWidth / 2 : tileWidth * (s / 2);
        const int h = s == 1 ? tileHeight / 2 : tileHeight * (s / 2);
        // The area is centred, and copies at its right and bottom edges are cut to fit. A scale of
        // 22 covers 11 by 11 tiles; a scale of 1 covers half a tile each way and so shows just the
        // top left quarter of the tile, not a shrunken one.
        const int left = cx - w / 2, top = cy - h / 2;
        for (int dx = 0; dx < w; dx += tileWidth)
            for (int dy = 0; dy < h; dy += tileHeight)
                scratch->drawSubRect(left + dx, top + dy, 0, 0, std::min(tileWidth, w - dx),
                                     std::min(tileHeight, h - dy));
        return;
    }

    // The scaled image belongs to this function and is deleted below; scratch is kept for the next
    // tile.
    Image* scaled = s == 1 ? scaleDown(scratch, 2) : scaleUp(scratch, s / 2, 1, 0);
    if (!scaled)
        return;
    const int w = scaled->width(), h = scaled->height();
    // Objects stand lower the nearer they are.
    const int k = ega ? 4 : 1, b = ega ? 1 : 2;
    const int left = cx - w / 2;
    // With 16-pixel tiles, an EGA object at distance 0 (s = 8, h = 64) starts at cy + 4 * 7 - 8 =
    // cy + 20, and at distance 3 (s = 1, h = 8) at cy - 1. The max stops the VGA formula from
    // going negative when s is 1.
    const int top = cy + std::max(0, k * (s - b)) - h / 8;
    // Near objects can reach below the view, so only the rows above bottomLimit are drawn; the
    // count is zero or less when the object starts below it.
    const int shown = std::min(h, bottomLimit - top);
    if (shown > 0) {
        // display3D has blending off by the time it draws objects, so it is turned on just for
        // this draw and off again after it.
        Image::enableBlend(1);
        scaled->drawSubRect(left, top, 0, 0, w, shown);
        Image::enableBlend(0);
    }
    delete scaled;
}

// Works from the farthest cells to the nearest, so that nearer walls and objects paint over what
// lies behind them. Within one distance the walls, doors, ladders and traps come first and the
// object in the corridor last.
void DungeonView::display3D(int facing)
{
    // Erasing comes before the torch test, so a party without light sees an empty view and not the
    // previous picture.
    screenEraseMapArea();
    if (screenWorld->torchDuration() <= 0)
        return;
    Coords where;
    std::vector<MapTile> tiles;
    for (int d = 3; d >= 0; --d) {
        Image::enableBlend(1);
        for (int side : wallSides) {
            dungeonGetTiles(where, tiles, d, side, facing);
            // Objects and open floor give index -1 here, which drawWall ignores; objects are
            // handled after the loop.
            drawWall(graphicIndex(where, side, d, facing, tilesToGraphic(tiles)));
        }
        Image::enableBlend(0);

        dungeonGetTiles(where, tiles, d, 0, facing);
        const int type = tilesToGraphic(tiles);
        const bool object = type == DNGGRAPHIC_DNGTILE || type == DNGGRAPHIC_BASETILE;
        if (d == 3) {
            // What stands beyond the far cell shows through it when the
            // far cell does not block sight.
            const Tile* ahead = tiles.empty() ? nullptr : loadTile(tiles[0]);
            // A tile that cannot be loaded counts as see-through. Only objects are drawn from
            // distance 4, as there are no wall pictures for it, and this happens before the object
            // at distance 3, which may cover them.
            if (!ahead || !ahead->isOpaque()) {
                Coords beyond;
                std::vector<MapTile> far;
                dungeonGetTiles(beyond, far, 4, 0, facing);
                const int farType = tilesToGraphic(far);
                if (farType == DNGGRAPHIC_DNGTILE || farType == DNGGRAPHIC_BASETILE)
                    drawInDungeon(far[0], 4, facing);
            }
        }
        // Both object types imply a list that is not empty, so tiles[0] is valid.
        if (object)
            drawInDungeon(tiles[0], d, facing);
    }
}

//----------------------------------------------------------------------------
// Tile-map mode

void DungeonView::drawBlack(int column, int row)
{
    // Falls back to a plain black rectangle of one cell when the module's black tile cannot be
    // loaded.
    if (loadTile(blackTile))
        drawTile(blackTile, column, row);
    else if (Image::screen)
        Image::screen->fillRect(x + column * tileWidth, y + row * tileHeight, tileWidth,
                                tileHeight, 0, 0, 0, 255);
}

// Draws the map turned so that the party's facing points up, with the avatar in the middle cell.
void DungeonView::displayTileMap(int facing)
{
    const bool dark = screenWorld->torchDuration() <= 0;
    const int cx = columns / 2, cy = rows / 2;
    Coords where;
    std::vector<MapTile> tiles;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // The light is tested first, so in the dark the avatar's cell is black too.
            if (dark) {
                drawBlack(column, row);
            } else if (row == cy && column == cx) {
                drawTile(avatarTile, column, row);
            } else {
                // In an 11 by 11 view row 0 is distance 5 ahead and row 10 is distance -5, behind
                // the party; column 10 is side 5, to the right.
                dungeonGetTiles(where, tiles, cy - row, column - cx, facing);
                if (tiles.empty())
                    drawBlack(column, row);
                else
                    drawTile(tiles, column, row);
            }
        }
}

//----------------------------------------------------------------------------
// The screen's operations

static View* opsCreate(int x, int y, int columns, int rows)
{
    return new DungeonView(x, y, columns, rows);
}

static void opsDestroy(View* view)
{
    // Deletes through the base type, which relies on View having a virtual destructor.
    delete view;
}

static bool opsToggle3D(View* view)
{
    // The result is false both for a view of another class and when a dungeon view has just
    // switched to tile-map mode.
    DungeonView* d = dynamic_cast<DungeonView*>(view);
    return d && d->toggle3D();
}

static void opsDetectTraps(View* view)
{
    if (DungeonView* d = dynamic_cast<DungeonView*>(view))
        d->detectTraps();
}

static void opsCacheGraphicData(View* view)
{
    if (DungeonView* d = dynamic_cast<DungeonView*>(view))
        d->cacheGraphicData();
}

// Connects this view to the screen, which reaches it through the function table; it has to run
// before a dungeon view is created through that table.
void dungeonview_install()
{
    screenDungeonOps.create = opsCreate;
    screenDungeonOps.destroy = opsDestroy;
    screenDungeonOps.toggle3D = opsToggle3D;
    screenDungeonOps.detectTraps = opsDetectTraps;
    screenDungeonOps.cacheGraphicData = opsCacheGraphicData;
}

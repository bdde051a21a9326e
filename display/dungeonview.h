// The dungeon view: the map area while the party walks a first-person map.
// In 3-D mode it builds the picture ahead of the party from the module's
// 84 dungeon graphics (walls, doors, ladders, holes and pits at distances
// 0 to 3, far to near) and draws the objects it sees scaled by their
// distance; in tile-map mode it draws the 11 x 11 cells around the party
// turned so that its facing points up.  It also decides when a trap ahead
// shows.  With the torch out both modes show black.
//
// The screen layer makes the one instance (screenMakeDungeonView) through
// the operations dungeonview_install gives it; the map view calls display
// on first-person maps.  It reads the game through screenWorld
// (display/screen_mapview.h).  Main thread only.
#ifndef DISPLAY_DUNGEONVIEW_H
#define DISPLAY_DUNGEONVIEW_H

#include "display/tileview.h"

#include <cstdint>
#include <vector>

class ImageInfo;
struct SubImage;

// The number of dungeon graphics; see dngGraphicInfo.
constexpr int DUNGEON_GRAPHICS = 84;

// One dungeon graphic: its name and, for the walls and doors at the sides
// of distances 1 to 3, the front face of the block beside the corridor
// (its side piece) with the places it is drawn at for EGA and VGA
// graphics.
struct DungeonGraphic {
    const char* name;
    uint8_t egaX, egaY, vgaX, vgaY;
    uint8_t piece;          // graphic number, 0 none
};

// By graphic number: 0-23 walls (6 x distance + 2 x side + ns, side 0 left,
// 1 middle, 2 right; ns facing north or south), 24-47 the same as doors,
// 48-71 ladders up, down, up and down (48 + 16 x kind + 2 x distance + the
// side form), 72-77 the side pieces, 78-80 holes and 81-83 pits at
// distances 0 to 2.
extern const DungeonGraphic dngGraphicInfo[DUNGEON_GRAPHICS];

// What a cell holds for drawing.
enum DungeonGraphicType {
    DNGGRAPHIC_NONE = 0,        // open floor
    DNGGRAPHIC_WALL = 1,
    DNGGRAPHIC_LADDERUP = 2,
    DNGGRAPHIC_LADDERDOWN = 3,
    DNGGRAPHIC_LADDERUPDOWN = 4,
    DNGGRAPHIC_DOOR = 5,
    DNGGRAPHIC_DNGTILE = 6,     // any other dungeon feature
    DNGGRAPHIC_BASETILE = 7,    // some other tile on top of the cell
    DNGGRAPHIC_TRAP = 8
};

class DungeonView : public TileView {
public:
    // A tile view of columns x rows at (x, y) over the module's tile set,
    // with its tiles and graphics looked up, in 3-D mode.
    DungeonView(int x, int y, int columns, int rows);
    ~DungeonView() override;

    // Takes the graphics afresh from the image manager (the screen calls
    // it when it makes a new manager).
    void cacheGraphicData();
    // Draws the map area.
    void display();
    // Decides the trap distance ahead (0 to 2, or none) and when it shows.
    void detectTraps();
    // Switches between 3-D and tile-map mode: the new 3-D flag.
    bool toggle3D();

    // The graphic of a cell `distance` steps ahead and `side` to the right
    // (-1, 0, 1), facing `facing`, holding `type`; -1 for none.
    int graphicIndex(const Coords& where, int side, int distance, int facing, int type) const;
    // The type of a cell from its tiles, topmost first.
    DungeonGraphicType tilesToGraphic(const std::vector<MapTile>& tiles) const;
    // Graphic n with its side piece; nothing for n < 0 or a graphic the
    // module lacks.
    void drawWall(int n);
    // One tile scaled for its distance (0 to 4), standing in the corridor.
    void drawInDungeon(const MapTile& tile, int distance, int facing);

    MapTile blackTile;
    MapTile avatarTile;
    uint16_t floorTile, upLadderTile, downLadderTile, upDownLadderTile;
    int32_t bottomLimit;            // scaled objects are cut off here
    int32_t trapDistance = -1;      // the distance a detected trap shows at; -1 none
    int32_t trapTime = 0;           // the command clock from which it shows
    bool mode3D = true;
    bool ega = false;               // the graphics are the EGA set
    struct Graphic {
        ImageInfo* info;            // null: the module lacks it
        const SubImage* sub;        // null: the whole picture
    } graphics[DUNGEON_GRAPHICS] = {};

private:
    void display3D(int facing);
    void displayTileMap(int facing);
    // The black tile over a cell, black also when the module lacks it.
    void drawBlack(int column, int row);
    bool draws(int n) const;
    void drawGraphic(int n, int x, int y, bool atSubImage);
};

// The cell `distance` steps ahead of the party and `side` steps to its
// right (negative: left) when it faces `facing`, wrapped as the map
// wraps, into `where`, and its tiles into `tiles`.  A facing other than
// the four compass directions leaves the party's position unturned.
void dungeonGetTiles(Coords& where, std::vector<MapTile>& tiles, int distance, int side,
                     int facing);

// Fills the screen layer's dungeon-view operations (screenDungeonOps).
void dungeonview_install();

#endif

// The tile strip of our tile set, one 16x16 frame after the other in tile
// id order, and the gem view's cells.  Terrain tiles (the first sixteen)
// are opaque; every other tile is drawn on black, which the tile-shadow
// fix-up turns transparent, so that the ground shows around it.
#include "tools/mkvndata/pictures.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

namespace {

using Draw = std::function<void(Canvas&, int frame)>;

// One named tile and the recipe for its pixels. frames says how many consecutive 16x16 cells it
// takes in the strip, and draw is called once for each with a frame number from 0 to frames - 1.
// name is a plain pointer that owns nothing, so it has to point at text that outlives the list, as
// the string literals used here do.
struct TileArt {
    const char* name;
    int frames;
    Draw draw;
};

//----------------------------------------------------------------------------
// Terrain

void waves(Canvas& t, int ground, int crest, unsigned seed)
{
    t.fill(ground);
    for (int k = 0; k < 6; ++k) {
        // The remainders keep each wave inside the cell: x is 0 to 12, so the crest pixel at x + 3
        // is at most 15, and y is 1 to 14, so y - 1 is at least 0. With seed 1 and k 1, x is 12 %
        // 13 = 12 and y is 1 + 6 = 7, which puts the crest at (15, 6).
        const int x = int((seed * 7 + k * 5) % 13), y = 1 + (k * 5 + int(seed)) % 14;
        t.rect(x, y, 3, 1, crest);
        t.set(x + 3, y - 1, crest);
    }
}

// Fills the whole cell, then sets seven tufts of three pixels in a V. Other terrain tiles use it
// as their first layer, so it must run before anything else is drawn on them; the seed only moves
// the tufts.
void grass(Canvas& t, unsigned seed)
{
    t.fill(GREEN);
    for (int k = 0; k < 7; ++k) {
        // x stays in 1 to 14 and y in 2 to 14, so the neighbours at x - 1, x + 1 and y - 1 never
        // leave the cell. Seed 5 with k 0 gives x = 15 % 14 + 1 = 2 and y = 5 + 2 = 7.
        const int x = int((seed * 3 + k * 7) % 14) + 1, y = int((k * 9 + seed) % 13) + 2;
        t.set(x, y, LGREEN);
        t.set(x - 1, y - 1, LGREEN);
        t.set(x + 1, y - 1, LGREEN);
    }
}

void tree(Canvas& t, int x, int y, int r)
{
    // The trunk goes first because its upper end lies under the crown; drawn later, it would cut
    // into the leaves.
    t.rect(x - 1, y + r - 1, 2, 4, BROWN);
    t.disc(x, y, r, LGREEN);
    // The inner disc is two smaller than the crown and moved up and left, which leaves a lighter
    // rim below and to the right. The lower limit of 1 keeps a radius for crowns of 2 or less.
    t.disc(x - 1, y - 1, r - 2 > 0 ? r - 2 : 1, GREEN);
    t.set(x + 1, y - r + 1, WHITE);
}

// x is the left column of the walls and y the row of the roof's peak. The house is seven rows
// high, and the roof sticks out one column to the left of the walls and ends at x + 6, so with x 9
// it just reaches column 15.
void house(Canvas& t, int x, int y, int roof)
{
    t.rect(x, y + 3, 6, 4, LGREY);
    t.triangle(x - 1, y + 3, x + 3, y, x + 6, y + 3, roof);
    t.rect(x + 2, y + 5, 2, 2, BROWN);
}

// The order here is a contract: pictures_gemtiles looks up its colours by the same sixteen
// positions, and the tiles appended after these get their place in the strip from this count. Each
// recipe first covers the full cell, since terrain must not let the black backing through.
void terrainTiles(std::vector<TileArt>& v)
{
    v.push_back({"deep_water", 1, [](Canvas& t, int) { waves(t, BLUE, LBLUE, 1); t.speckle(0, 0, 16, 16, BLACK, 23, 3); }});
    v.push_back({"water", 1, [](Canvas& t, int) { waves(t, BLUE, LCYAN, 2); }});
    v.push_back({"shallows", 1, [](Canvas& t, int) { waves(t, LBLUE, LCYAN, 3); t.speckle(0, 0, 16, 16, CYAN, 9, 4); }});
    v.push_back({"swamp", 1, [](Canvas& t, int) {
        t.dither(0, 0, 16, 16, GREEN, BROWN);
        t.speckle(0, 0, 16, 16, DGREY, 5, 9);
        t.rect(3, 5, 4, 1, CYAN);
        t.rect(9, 11, 4, 1, CYAN); }});
    v.push_back({"grass", 1, [](Canvas& t, int) { grass(t, 5); }});
    v.push_back({"brush", 1, [](Canvas& t, int) {
        grass(t, 6);
        for (int k = 0; k < 3; ++k) {
            const int x = 3 + k * 5, y = 4 + (k % 2) * 6;
            t.disc(x, y, 2, LGREEN);
            t.set(x, y + 2, BROWN);
        } }});
    v.push_back({"forest", 1, [](Canvas& t, int) {
        t.fill(GREEN);
        // The trees overlap, and the lowest one is drawn last so that it stands in front.
        tree(t, 4, 4, 3);
        tree(t, 11, 5, 3);
        tree(t, 7, 10, 4); }});
    v.push_back({"hills", 1, [](Canvas& t, int) {
        grass(t, 7);
        t.ellipse(5, 12, 5, 4, BROWN);
        t.ellipse(11, 9, 5, 5, BROWN);
        t.ellipse(11, 8, 3, 3, YELLOW);
        // Covers the lower edges of the ellipses, so that the hills rise from level ground.
        t.rect(0, 14, 16, 2, GREEN); }});
    v.push_back({"mountains", 1, [](Canvas& t, int) {
        t.fill(GREEN);
        t.triangle(0, 15, 6, 2, 12, 15, DGREY);
        t.triangle(5, 15, 11, 4, 16, 15, LGREY);
        // The snow caps share their top points with the two mountains, (6, 2) and (11, 4). Moving
        // a mountain means moving its cap, and both caps must come after both mountains.
        t.triangle(5, 4, 6, 2, 7, 4, WHITE);
        t.triangle(10, 6, 11, 4, 12, 6, WHITE); }});
    v.push_back({"dungeon", 1, [](Canvas& t, int) {
        grass(t, 8);
        t.triangle(1, 14, 8, 3, 15, 14, DGREY);
        // The ellipse gives the round top of the entrance and the rectangle below squares off its
        // foot, together an arch.
        t.ellipse(8, 12, 3, 3, BLACK);
        t.rect(5, 12, 7, 3, BLACK); }});
    v.push_back({"town", 1, [](Canvas& t, int) {
        grass(t, 9);
        house(t, 1, 2, RED);
        house(t, 9, 7, BROWN); }});
    v.push_back({"castle", 1, [](Canvas& t, int) {
        grass(t, 10);
        t.rect(2, 6, 12, 8, LGREY);
        t.rect(1, 3, 3, 11, DGREY);
        t.rect(12, 3, 3, 11, DGREY);
        // Battlements on columns 4, 6, 8 and 10, one row above the wall and between the two
        // towers.
        for (int x = 4; x < 12; x += 2)
            t.set(x, 5, LGREY);
        t.rect(7, 10, 2, 4, BROWN);
        t.rect(2, 0, 1, 3, BROWN);
        t.rect(3, 0, 2, 1, LBLUE); }});
    v.push_back({"city", 1, [](Canvas& t, int) {
        grass(t, 11);
        house(t, 0, 1, RED);
        house(t, 9, 1, BLUE);
        house(t, 0, 8, BROWN);
        house(t, 9, 8, RED); }});
    v.push_back({"lcb_entrance", 1, [](Canvas& t, int) {
        grass(t, 12);
        t.rect(3, 4, 10, 10, LGREY);
        t.rect(6, 8, 4, 6, BLACK);
        t.rect(3, 2, 2, 2, LGREY);
        t.rect(11, 2, 2, 2, LGREY);
        t.rect(7, 0, 1, 4, BROWN);
        t.rect(8, 0, 3, 2, YELLOW); }});
    v.push_back({"lava", 1, [](Canvas& t, int) {
        t.fill(RED);
        t.speckle(0, 0, 16, 16, LRED, 4, 13);
        t.speckle(0, 0, 16, 16, YELLOW, 11, 14); }});
    v.push_back({"shrine", 1, [](Canvas& t, int) {
        grass(t, 13);
        t.rect(2, 12, 12, 2, LGREY);
        t.rect(3, 4, 2, 8, WHITE);
        t.rect(11, 4, 2, 8, WHITE);
        t.rect(2, 3, 12, 2, LGREY);
        t.disc(8, 8, 2, LCYAN); }});
}

//----------------------------------------------------------------------------
// Objects and transports

// A ship with its bow toward direction d (0 west, 1 north, 2 east,
// 3 south): from the side going west or east, from behind or ahead going
// north or south.
void ship(Canvas& t, int d, int sail, bool flag)
{
    // The side view is drawn once, bow to the west, on a canvas of its own, and mirrored for east.
    // That way both directions keep the same shape, and a change to the ship is made in one place.
    if (d == 0 || d == 2) {
        Canvas s(16, 16);
        s.rect(3, 10, 11, 3, BROWN);
        s.triangle(0, 10, 3, 10, 3, 13, BROWN);     // the bow, toward the west
        s.rect(3, 13, 10, 1, BROWN);
        s.rect(2, 10, 13, 1, YELLOW);
        s.rect(8, 1, 1, 9, BROWN);
        s.triangle(9, 2, 9, 9, 14, 9, sail);
        s.triangle(7, 3, 7, 9, 3, 9, sail);
        if (flag)
            s.rect(8, 0, 3, 2, RED);
        // Only pixels with a colour other than 0 are copied, so the empty part of the scratch
        // canvas leaves t as it was. For east, column x lands in 15 - x: the bow's tip moves from
        // column 0 to column 15.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (int c = s.get(x, y))
                    t.set(d == 0 ? x : 15 - x, y, c);
        return;
    }
    // North and south share this view. The sail is drawn after the mast and hides its middle part.
    t.ellipse(8, 12, 6, 2, BROWN);
    t.rect(2, 10, 13, 1, YELLOW);
    t.rect(7, 1, 2, 10, BROWN);
    t.rect(3, 3, 10, 6, sail);
    t.rect(3, 3, 10, 1, LGREY);
    // This row is the only difference between directions 1 and 3.
    if (d == 3)
        t.rect(6, 12, 4, 1, YELLOW);            // the stern's windows, seen going south
    if (flag)
        t.rect(8, 0, 3, 2, RED);
}

// Drawn facing west on a scratch canvas and mirrored for east in the same way as ship. The tile
// list passes east for frame 1, so frame 0 is the horse facing west.
void horse(Canvas& t, bool east)
{
    Canvas s(16, 16);
    s.ellipse(8, 8, 5, 3, BROWN);
    s.rect(3, 4, 3, 5, BROWN);
    s.ellipse(3, 4, 2, 2, BROWN);
    s.set(2, 3, BLACK);
    s.rect(4, 2, 2, 3, DGREY);
    for (int x : {4, 6, 10, 12})
        s.rect(x, 10, 1, 5, BROWN);
    s.rect(13, 6, 2, 1, DGREY);
    s.rect(14, 7, 1, 4, DGREY);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (int c = s.get(x, y))
                t.set(east ? 15 - x : x, y, c);
}

void bricks(Canvas& t, int brick, int mortar)
{
    // The pattern repeats every 8 pixels both ways: courses are four rows high, three of brick and
    // one of mortar, in rows 3, 7, 11 and 15. As 16 is a multiple of 8, neighbouring tiles join
    // without a seam.
    t.fill(brick);
    for (int y = 3; y < 16; y += 4)
        t.rect(0, y, 16, 1, mortar);
    // Odd courses start their joints four pixels further right: row 0 has them at columns 0 and 8,
    // row 1 at 4 and 12. A joint is three pixels high because the course's fourth row is mortar
    // already.
    for (int row = 0; row < 4; ++row)
        for (int x = (row % 2) * 4; x < 16; x += 8)
            t.rect(x, row * 4, 1, 3, mortar);
}

// The locked door is the plain door with a lock plate and keyhole laid on top, so both stay alike
// elsewhere. Columns 0, 1, 14 and 15 are left untouched.
void door(Canvas& t, bool locked)
{
    t.rect(2, 0, 12, 16, DGREY);
    t.rect(3, 1, 10, 15, BROWN);
    for (int x = 5; x < 13; x += 3)
        t.rect(x, 1, 1, 15, RED);
    t.rect(10, 8, 2, 2, YELLOW);
    if (locked) {
        t.rect(6, 6, 4, 5, YELLOW);
        t.rect(7, 8, 2, 2, BLACK);
    }
}

// The rungs fill columns 5 to 10, exactly between the uprights. The arrows come last and cover the
// rungs at the top or bottom; the two flags are independent, and the ladder that goes both ways
// sets both.
void ladder(Canvas& t, bool up, bool down)
{
    t.rect(3, 0, 2, 16, BROWN);
    t.rect(11, 0, 2, 16, BROWN);
    for (int y = 2; y < 16; y += 4)
        t.rect(5, y, 6, 1, BROWN);
    if (up)
        t.triangle(8, 0, 5, 4, 11, 4, YELLOW);
    if (down)
        t.triangle(8, 15, 5, 11, 11, 11, YELLOW);
}

void burst(Canvas& t, int outer, int inner)
{
    for (int k = 0; k < 8; ++k) {
        // Ends of the eight rays, relative to the centre. The diagonal ones use 5 rather than 7,
        // since 5 across and 5 down is about 7.07 long, which makes all rays nearly equal. From
        // (8, 8) they reach 1 to 15 and so stay in the cell.
        static const int dx[8] = {0, 5, 7, 5, 0, -5, -7, -5}, dy[8] = {-7, -5, 0, 5, 7, 5, 0, -5};
        t.line(8, 8, 8 + dx[k], 8 + dy[k], outer);
    }
    t.disc(8, 8, 3, outer);
    t.disc(8, 8, 1, inner);
}

// Paints a sparse pattern and leaves the other pixels alone, so the ground can show between them.
// kind picks the formula: 0, 1 and 2 have their own, and any other value takes the last one.
void field(Canvas& t, int a, int b, int kind)
{
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool on = kind == 0 ? (x + 2 * y) % 5 == 0 : kind == 1 ? (x + y / 2) % 4 == 0
                            : kind == 2 ? (x * x + y * 3) % 7 < 2 : (x * 3 + y * y) % 6 == 0;
            // Colour b is used where x + y is a multiple of 3, a elsewhere. With kind 0, pixel (5,
            // 0) is on because 5 % 5 is 0, and gets a because 5 % 3 is 2; pixel (0, 0) gets b.
            if (on)
                t.set(x, y, (x + y) % 3 ? a : b);
        }
}

// Nested ellipses, the largest first so that the smaller ones stay visible. Size 0 is the barely
// open gate; the callers go up to 4, where the radii are 5 by 10 and the upper and lower ends run
// past the cell.
void moongate(Canvas& t, int size)
{
    t.ellipse(8, 9, 1 + size, 2 + 2 * size, LBLUE);
    t.ellipse(8, 9, size, 1 + 2 * size, BLUE);
    // The bright core starts at size 2, with radii 1 and 3; at size 1 its width radius would be 0.
    if (size > 1)
        t.ellipse(8, 9, size - 1, 2 * size - 1, LCYAN);
}

//----------------------------------------------------------------------------
// People: a figure with a robe, a head and what it holds.

enum Holds { NOTHING, STAFF, LUTE, SWORD, LEAF, HAMMER, SHIELD, BOW, CROOK, SPEAR, BAG, CUP, KEY, CROWN };

void person(Canvas& t, int robe, int trim, Holds holds, bool small = false)
{
    // Only the head, hands and upper robe move down for a small figure. The hem and feet stay in
    // rows 14 and 15, so a child is shorter yet stands on the same line as the others.
    const int top = small ? 4 : 1;
    t.disc(7, top + 2, 2, YELLOW);                              // head
    t.set(6, top + 2, BLACK);
    t.set(8, top + 2, BLACK);
    t.triangle(7, top + 4, 3, 14, 11, 14, robe);                // robe
    t.rect(5, top + 5, 5, 3, robe);
    t.rect(3, top + 6, 2, 2, YELLOW);                           // hands
    t.rect(10, top + 6, 2, 2, YELLOW);
    t.rect(4, 14, 7, 1, trim);
    t.rect(5, 15, 2, 1, DGREY);                                 // feet
    t.rect(8, 15, 2, 1, DGREY);
    // What is held is drawn last and lies over the robe and hands. Apart from the crown, its place
    // is fixed and does not follow top, so a small figure given something to hold would need its
    // own offsets. NOTHING ends in the default case.
    switch (holds) {
    case STAFF: t.rect(12, 1, 1, 15, BROWN); t.disc(12, 1, 1, LCYAN); break;
    case LUTE: t.ellipse(12, 10, 2, 3, BROWN); t.rect(12, 3, 1, 5, BROWN); break;
    case SWORD: t.rect(12, 1, 1, 9, WHITE); t.rect(11, 9, 3, 1, YELLOW); break;
    case LEAF: t.ellipse(12, 5, 2, 3, LGREEN); break;
    case HAMMER: t.rect(12, 3, 1, 9, BROWN); t.rect(10, 2, 5, 2, LGREY); break;
    case SHIELD: t.ellipse(3, 9, 3, 4, WHITE); t.rect(3, 6, 1, 7, RED); t.rect(1, 8, 5, 1, RED); break;
    case BOW: t.line(13, 1, 14, 8, BROWN); t.line(14, 8, 13, 15, BROWN); t.rect(13, 1, 1, 15, LGREY); break;
    case CROOK: t.rect(12, 3, 1, 13, BROWN); t.ring(11, 2, 2, BROWN); break;
    case SPEAR: t.rect(12, 0, 1, 16, BROWN); t.triangle(11, 2, 12, 0, 13, 2, WHITE); break;
    case BAG: t.ellipse(12, 11, 2, 3, BROWN); t.set(12, 9, YELLOW); break;
    case CUP: t.rect(11, 5, 3, 3, LGREY); break;
    case KEY: t.ring(12, 7, 1, YELLOW); t.rect(12, 9, 1, 4, YELLOW); t.rect(13, 11, 1, 1, YELLOW); break;
    case CROWN: t.rect(5, top - 1, 5, 1, YELLOW); t.set(5, top - 2, YELLOW); t.set(7, top - 2, YELLOW); t.set(9, top - 2, YELLOW); break;
    default: break;
    }
}

void people(std::vector<TileArt>& v)
{
    // The table is local and gone when people returns, while the drawings run later. Each lambda
    // therefore captures its row p by value; a reference would dangle.
    struct P { const char* name; int robe, trim; Holds holds; bool small; } list[] = {
        {"avatar", LBLUE, YELLOW, NOTHING, false},
        {"mage", BLUE, LCYAN, STAFF, false}, {"bard", GREEN, YELLOW, LUTE, false},
        {"fighter", RED, LGREY, SWORD, false}, {"druid", LGREEN, BROWN, LEAF, false},
        {"tinker", BROWN, YELLOW, HAMMER, false}, {"paladin", WHITE, RED, SHIELD, false},
        {"ranger", GREEN, BROWN, BOW, false}, {"shepherd", LGREY, BROWN, CROOK, false},
        {"villager", BROWN, LGREY, NOTHING, false}, {"beggar", DGREY, BROWN, CUP, false},
        {"guard", LGREY, RED, SPEAR, false}, {"merchant", MAGENTA, YELLOW, BAG, false},
        {"jester", LMAGENTA, YELLOW, NOTHING, false}, {"child", LCYAN, BLUE, NOTHING, true},
        {"monk", BROWN, DGREY, NOTHING, false}, {"warden", DGREY, YELLOW, KEY, false},
    };
    for (const P& p : list)
        v.push_back({p.name, 1, [p](Canvas& t, int) {
            person(t, p.robe, p.trim, p.holds, p.small);
            // The extra headgear is chosen by the tile's name, so renaming the jester or the
            // avatar in the table without changing these comparisons drops it without any error.
            if (!std::strcmp(p.name, "jester")) {
                t.triangle(4, 2, 7, 0, 7, 3, YELLOW);
                t.triangle(7, 0, 10, 2, 7, 3, LGREEN);
            }
            if (!std::strcmp(p.name, "avatar"))
                t.rect(5, 1, 5, 1, YELLOW);
        }});
}

//----------------------------------------------------------------------------
// Creatures, by their shape

enum Shape { BIPED, QUADRUPED, SERPENT, WINGED, BLOB, CRAWLER, EYE, TENTACLES, WHIRL, FUNNEL, BOX, HOODED, IMP };

// size runs from 0 to 2 in our list. Where it is halved, integer division makes 0 and 1 look
// alike: rat (0) and wolf (1) have the same body with a half-width of 5, bear (2) has 6. EYE,
// TENTACLES, WHIRL, FUNNEL, BOX, HOODED and IMP do not use size at all.
void creature(Canvas& t, Shape shape, int body, int accent, int size)
{
    switch (shape) {
    case BIPED:
        t.disc(8, 3, size > 1 ? 3 : 2, body);
        t.set(7, 3, accent);
        t.set(9, 3, accent);
        t.rect(5, 6, 7, 5, body);
        t.rect(3, 6, 2, 6, body);
        t.rect(12, 6, 2, 6, body);
        t.rect(5, 11, 3, 5, body);
        t.rect(9, 11, 3, 5, body);
        if (size > 1) {
            t.set(5, 0, accent);
            t.set(11, 0, accent);
        }
        break;
    case QUADRUPED:
        t.ellipse(8, 9, 5 + size / 2, 3, body);
        t.ellipse(2 + (size > 1 ? 0 : 1), 6, 2 + size / 2, 2, body);
        t.set(1, 5, accent);
        for (int x : {4, 6, 10, 12})
            t.rect(x, 11, 1, 4, body);
        t.line(13, 8, 15, 5, body);
        break;
    case SERPENT:
        for (int k = 0; k < 10; ++k) {
            // The body snakes in steps of four: y runs 6, 7, 10, 11 and then starts over, while x
            // goes from 2 to 11. The discs overlap enough to read as one winding body that leads
            // up to the head at (13, 5).
            const int x = 2 + k, y = 8 + (k % 4 < 2 ? -2 : 2) + (k % 2);
            t.disc(x, y, 1 + size / 2, body);
        }
        t.disc(13, 5, 2, body);
        t.set(14, 4, accent);
        t.line(15, 5, 15, 7, RED);
        break;
    case WINGED:
        // The wings are drawn before the body, which covers the point at (8, 7) where they meet.
        t.triangle(8, 7, 0, 2 + size, 2, 11, accent);
        t.triangle(8, 7, 15, 2 + size, 13, 11, accent);
        t.ellipse(8, 9, 2 + size / 2, 4, body);
        t.disc(8, 4, 2, body);
        t.set(7, 4, YELLOW);
        t.set(9, 4, YELLOW);
        if (size > 1)
            t.line(8, 13, 11, 15, body);
        break;
    case BLOB:
        // Centre and radius change together, so the lower edge stays put: 10 - size plus 5 + size
        // is always 15. A larger blob only grows upward, from a top at row 5 for size 0 to row 1
        // for size 2, and the eyes rise with it.
        t.ellipse(8, 10 - size, 6, 5 + size, body);
        t.rect(2, 13, 12, 2, body);
        for (int x = 2; x < 14; x += 3)
            t.set(x, 15, body);
        t.disc(6, 8 - size, 1, accent);
        t.disc(10, 8 - size, 1, accent);
        break;
    case CRAWLER:
        t.ellipse(8, 9, 3 + size / 2, 3, body);
        t.disc(8, 5, 2, body);
        // Four legs a side, fanning out: they leave the body one row apart, at 8 to 11, and end
        // two rows apart, at 6, 8, 10 and 12.
        for (int k = 0; k < 4; ++k) {
            t.line(5, 8 + k, 1, 6 + 2 * k, accent);
            t.line(11, 8 + k, 15, 6 + 2 * k, accent);
        }
        t.set(7, 4, RED);
        t.set(9, 4, RED);
        break;
    case EYE:
        t.disc(8, 8, 6, body);
        t.ellipse(8, 8, 4, 2, WHITE);
        t.disc(8, 8, 1, accent);
        for (int x : {3, 8, 13})
            t.line(x, 2, x, 0, body);
        break;
    case TENTACLES:
        t.ellipse(8, 5, 5, 4, body);
        t.set(6, 5, accent);
        t.set(10, 5, accent);
        // The arms start two columns apart, at 4 to 12, and end three apart, at 2 to 14, so they
        // spread toward the bottom.
        for (int k = 0; k < 5; ++k)
            t.line(4 + 2 * k, 8, 2 + 3 * k, 15, body);
        break;
    case WHIRL:
        for (int r = 1; r < 8; ++r)
            for (int k = 0; k < 12; ++k) {
                // Twelve steps of 0.5236 make one full turn of about 6.283 radians. Each ring is
                // turned 0.7 further than the one inside it, which bends the accent pixels, every
                // third k, into four spiral arms. With r at most 7 the coordinates stay within 1
                // to 15.
                const double a = k * 0.5236 + r * 0.7;
                t.set(8 + int(r * std::cos(a)), 8 + int(r * std::sin(a)), k % 3 ? body : accent);
            }
        break;
    case FUNNEL:
        // The accent bands follow the taper: at y 3, 6, 9 and 12 they start at column 4, 5, 6 and
        // 7 and are 10, 8, 6 and 4 wide. A change to the triangle needs the same change in that
        // formula.
        t.triangle(1, 1, 15, 1, 8, 15, body);
        for (int y = 3; y < 14; y += 3)
            t.rect(3 + y / 3, y, 10 - 2 * (y / 3) + 2, 1, accent);
        break;
    case BOX:
        // The same rectangle as the body of the chest tile, so the two have one outline; keep them
        // in step.
        t.rect(2, 5, 12, 9, body);
        t.rect(2, 5, 12, 2, accent);
        for (int x = 3; x < 14; x += 2)
            t.triangle(x, 7, x + 1, 10, x + 2, 7, WHITE);
        t.set(5, 4, RED);
        t.set(10, 4, RED);
        break;
    case HOODED:
        // The dark face must follow the robe, and the eyes must follow the face, or they would be
        // painted over.
        t.triangle(8, 1, 2, 15, 14, 15, body);
        t.disc(8, 5, 2, BLACK);
        t.set(7, 5, accent);
        t.set(9, 5, accent);
        t.rect(13, 1, 1, 15, BROWN);
        t.triangle(6, 1, 13, 1, 13, 4, WHITE);
        break;
    case IMP:
        t.disc(8, 6, 3, body);
        t.set(5, 2, body);
        t.set(11, 2, body);
        t.set(7, 6, accent);
        t.set(9, 6, accent);
        t.rect(6, 9, 5, 4, body);
        t.rect(6, 13, 1, 3, body);
        t.rect(10, 13, 1, 3, body);
        t.line(11, 12, 14, 14, body);
        break;
    }
}

// Appends one single-frame tile per row, in the order given: name, shape, body colour, accent
// colour, size.
void creatures(std::vector<TileArt>& v, std::initializer_list<std::tuple<const char*, Shape, int, int, int>> list)
{
    for (const auto& [name, shape, body, accent, size] : list) {
        // The values are copied into plain variables because a lambda cannot capture structured
        // bindings before C++20, and because the drawing runs after the list is gone.
        const Shape s = shape;
        const int b = body, a = accent, z = size;
        v.push_back({name, 1, [s, b, a, z](Canvas& t, int) { creature(t, s, b, a, z); }});
    }
}

// The one source of the tile order, used for both the picture and the table of names. A tile's
// place is the sum of the frames before it: ship starts at 16, horse at 20 and brick_floor at 22.
// Inserting, removing or reordering an entry, or changing its frames, shifts everything behind it.
std::vector<TileArt> allTiles()
{
    std::vector<TileArt> v;
    terrainTiles(v);
    // The frame number is used directly as the direction, so the four cells are west, north, east
    // and south. The pirate ship further down does the same.
    v.push_back({"ship", 4, [](Canvas& t, int f) { ship(t, f, WHITE, false); }});
    v.push_back({"horse", 2, [](Canvas& t, int f) { horse(t, f == 1); }});
    v.push_back({"brick_floor", 1, [](Canvas& t, int) { bricks(t, RED, BROWN); }});
    v.push_back({"bridge", 1, [](Canvas& t, int) {
        t.fill(BLUE);
        t.rect(0, 3, 16, 10, BROWN);
        for (int x = 1; x < 16; x += 3)
            t.rect(x, 3, 1, 10, DGREY);
        t.rect(0, 3, 16, 1, YELLOW);
        t.rect(0, 12, 16, 1, YELLOW); }});
    v.push_back({"balloon", 1, [](Canvas& t, int) {
        t.disc(8, 6, 6, RED);
        t.rect(2, 6, 12, 1, YELLOW);
        t.line(4, 10, 6, 13, LGREY);
        t.line(12, 10, 10, 13, LGREY);
        t.rect(6, 13, 5, 3, BROWN); }});
    for (const char* name : {"bridge_n", "bridge_s"}) {
        // Index 7 is the letter after "bridge_". It decides whether the green bank lies in rows 0
        // to 3 or 12 to 15; both names must keep that prefix length.
        const bool north = name[7] == 'n';
        v.push_back({name, 1, [north](Canvas& t, int) {
            t.fill(BLUE);
            t.rect(3, 0, 10, 16, BROWN);
            for (int y = 1; y < 16; y += 3)
                t.rect(3, y, 10, 1, DGREY);
            t.rect(2, north ? 0 : 12, 12, 4, GREEN); }});
    }
    v.push_back({"chest", 1, [](Canvas& t, int) {
        t.rect(2, 5, 12, 9, BROWN);
        t.rect(2, 5, 12, 3, RED);
        t.frame(2, 5, 12, 9, YELLOW);
        t.rect(7, 7, 2, 3, YELLOW); }});
    v.push_back({"door", 1, [](Canvas& t, int) { door(t, false); }});
    v.push_back({"locked_door", 1, [](Canvas& t, int) { door(t, true); }});
    v.push_back({"brick_wall", 1, [](Canvas& t, int) { bricks(t, LGREY, DGREY); }});
    people(v);
    v.push_back({"corpse", 1, [](Canvas& t, int) {
        t.rect(2, 8, 11, 4, DGREY);
        t.disc(13, 9, 2, LGREY);
        t.rect(5, 10, 4, 1, RED); }});
    v.push_back({"hit_flash", 1, [](Canvas& t, int) { burst(t, RED, YELLOW); }});
    v.push_back({"miss_flash", 1, [](Canvas& t, int) { burst(t, LGREY, WHITE); }});
    v.push_back({"magic_flash", 1, [](Canvas& t, int) { burst(t, LMAGENTA, LCYAN); }});
    v.push_back({"wisp", 1, [](Canvas& t, int) { t.disc(8, 8, 4, LBLUE); t.disc(8, 8, 2, LCYAN); t.disc(8, 8, 1, WHITE); }});
    v.push_back({"poison_field", 1, [](Canvas& t, int) { field(t, LGREEN, GREEN, 0); }});
    v.push_back({"energy_field", 1, [](Canvas& t, int) { field(t, LCYAN, LBLUE, 1); }});
    v.push_back({"fire_field", 1, [](Canvas& t, int) { field(t, LRED, YELLOW, 2); }});
    v.push_back({"sleep_field", 1, [](Canvas& t, int) { field(t, LMAGENTA, MAGENTA, 3); }});
    v.push_back({"up_ladder", 1, [](Canvas& t, int) { ladder(t, true, false); }});
    v.push_back({"down_ladder", 1, [](Canvas& t, int) { ladder(t, false, true); }});
    v.push_back({"up_down_ladder", 1, [](Canvas& t, int) { ladder(t, true, true); }});
    v.push_back({"counter", 1, [](Canvas& t, int) {
        t.rect(0, 4, 16, 9, BROWN);
        t.rect(0, 4, 16, 2, YELLOW);
        t.rect(0, 12, 16, 1, DGREY); }});
    v.push_back({"dungeon_floor", 1, [](Canvas& t, int) {
        t.fill(DGREY);
        t.speckle(0, 0, 16, 16, LGREY, 6, 21); }});
    v.push_back({"sign", 1, [](Canvas& t, int) {
        t.rect(7, 9, 2, 7, BROWN);
        t.rect(1, 2, 14, 8, BROWN);
        t.frame(1, 2, 14, 8, YELLOW);
        for (int y = 4; y < 9; y += 2)
            t.rect(3, y, 10, 1, BLACK); }});
    v.push_back({"moongate_opening", 1, [](Canvas& t, int) { moongate(t, 0); }});
    // Frames 0 to 3 become sizes 1 to 4, carrying on from moongate_opening, which is size 0 and
    // stands just before it.
    v.push_back({"moongate", 4, [](Canvas& t, int f) { moongate(t, f + 1); }});
    v.push_back({"pirate_ship", 4, [](Canvas& t, int f) { ship(t, f, DGREY, true); }});
    creatures(v, {
        {"sea_serpent", SERPENT, GREEN, YELLOW, 2}, {"kraken", TENTACLES, MAGENTA, YELLOW, 2},
        {"sea_dragon", WINGED, CYAN, BLUE, 2}, {"sea_eel", SERPENT, LBLUE, WHITE, 1},
        {"whirlpool", WHIRL, LCYAN, WHITE, 2}, {"twister", FUNNEL, LGREY, WHITE, 2},
        {"rat", QUADRUPED, DGREY, RED, 0}, {"bat", WINGED, DGREY, BROWN, 0},
        {"spider", CRAWLER, DGREY, LGREY, 1}, {"ghost", BLOB, WHITE, BLUE, 1},
        {"slime", BLOB, LGREEN, GREEN, 0}, {"troll", BIPED, GREEN, RED, 2},
        {"gremlin", IMP, LGREEN, RED, 0}, {"mimic", BOX, BROWN, YELLOW, 0},
        {"reaper", HOODED, DGREY, RED, 1}, {"insect", CRAWLER, RED, BROWN, 0},
        {"gazer", EYE, MAGENTA, RED, 1}, {"phantom", BLOB, LBLUE, WHITE, 2},
        {"orc", BIPED, LGREEN, RED, 1}, {"goblin", IMP, GREEN, YELLOW, 1},
        {"wolf", QUADRUPED, LGREY, YELLOW, 1}, {"bear", QUADRUPED, BROWN, BLACK, 2},
        {"viper", SERPENT, LGREEN, RED, 0}, {"skeleton", BIPED, WHITE, BLACK, 1},
        {"zombie", BIPED, GREEN, BROWN, 1}, {"lich", HOODED, MAGENTA, LCYAN, 2},
        {"ogre", BIPED, BROWN, RED, 2}, {"giant", BIPED, LGREY, BLUE, 2},
        {"hydra", SERPENT, GREEN, RED, 2}, {"wyvern", WINGED, BROWN, GREEN, 1},
        {"drake", WINGED, RED, YELLOW, 1}, {"manticore", QUADRUPED, YELLOW, RED, 2},
        {"golem", BIPED, DGREY, LCYAN, 2}, {"dragon", WINGED, LRED, RED, 2}});
    v.push_back({"wizard", 1, [](Canvas& t, int) {
        person(t, MAGENTA, YELLOW, STAFF);
        // The hat's point lies four rows above the cell, so only the broad lower part of the
        // triangle, in rows 0 and 1, falls inside it.
        t.triangle(4, 1, 7, -4, 10, 1, MAGENTA); }});
    v.push_back({"lord", 1, [](Canvas& t, int) { person(t, RED, YELLOW, CROWN); }});
    v.push_back({"ceiling_hole", 1, [](Canvas& t, int) { t.ellipse(8, 3, 6, 3, DGREY); t.ellipse(8, 3, 4, 2, BLACK); t.rect(7, 6, 2, 6, LGREY); }});
    v.push_back({"floor_hole", 1, [](Canvas& t, int) { t.fill(DGREY); t.ellipse(8, 9, 6, 4, BLACK); t.frame(0, 0, 16, 16, LGREY); }});
    v.push_back({"magic_orb", 1, [](Canvas& t, int) { t.disc(8, 8, 6, BLUE); t.disc(8, 8, 4, LBLUE); t.disc(6, 6, 1, WHITE); }});
    v.push_back({"fountain", 1, [](Canvas& t, int) {
        t.ellipse(8, 12, 7, 3, LGREY);
        t.ellipse(8, 12, 5, 2, LBLUE);
        t.rect(7, 3, 2, 9, LGREY);
        t.line(8, 2, 4, 8, LCYAN);
        t.line(8, 2, 12, 8, LCYAN); }});
    v.push_back({"dungeon_altar", 1, [](Canvas& t, int) {
        t.rect(2, 6, 12, 3, LGREY);
        t.rect(4, 9, 8, 6, DGREY);
        t.disc(8, 4, 1, YELLOW); }});
    v.push_back({"dungeon_door", 1, [](Canvas& t, int) { door(t, false); t.rect(2, 0, 12, 1, LGREY); }});
    v.push_back({"dungeon_room", 1, [](Canvas& t, int) { t.fill(DGREY); t.frame(1, 1, 14, 14, YELLOW); t.rect(6, 6, 4, 4, BROWN); }});
    // Starts from the very call that draws brick_wall, so the two match except for the brown
    // strip; change the colours in both places together.
    v.push_back({"secret_door", 1, [](Canvas& t, int) { bricks(t, LGREY, DGREY); t.rect(7, 4, 2, 8, BROWN); }});
    v.push_back({"unimpl_ceiling_hole", 1, [](Canvas& t, int) { t.ellipse(8, 3, 6, 3, BROWN); t.ellipse(8, 3, 4, 2, BLACK); }});
    v.push_back({"unimpl_floor_hole", 1, [](Canvas& t, int) { t.fill(BROWN); t.ellipse(8, 9, 6, 4, BLACK); }});
    v.push_back({"black", 1, [](Canvas& t, int) { t.fill(BLACK); }});
    return v;
}

} // namespace

// Names and frame counts in strip order, without drawing anything. Adding up the counts gives the
// cell where each tile starts in the picture from pictures_tiles, as both read the same list.
std::vector<std::pair<std::string, int>> pictures_tileFrames()
{
    std::vector<std::pair<std::string, int>> out;
    for (const TileArt& t : allTiles())
        out.emplace_back(t.name, t.frames);
    return out;
}

Canvas pictures_tiles()
{
    const std::vector<TileArt> tiles = allTiles();
    // A first pass adds up the frames, since the strip's height has to be known before anything is
    // copied into it.
    int frames = 0;
    for (const TileArt& t : tiles)
        frames += t.frames;
    Canvas strip(16, 16 * frames, BLACK);
    int at = 0;
    // at counts cells across all tiles and is not reset between them, so a tile with several
    // frames pushes the next ones down by as many cells.
    for (const TileArt& t : tiles)
        for (int f = 0; f < t.frames; ++f, ++at) {
            // Each frame gets a fresh black cell. Nothing of the previous frame or tile can
            // remain, and whatever a recipe leaves undrawn stays black.
            Canvas cell(16, 16, BLACK);
            t.draw(cell, f);
            strip.blit(cell, 0, 16 * at);
        }
    return strip;
}

// The gem view's cells by played-game tile byte: terrain in its main
// colour, people and creatures as a dot of theirs.
Canvas pictures_gemtiles()
{
    // Bytes 0 to 15 are the terrain tiles, in their order.
    static const int terrain[16] = {BLUE, BLUE, LBLUE, BROWN, GREEN, LGREEN, GREEN, BROWN,
                                    LGREY, DGREY, RED, LGREY, YELLOW, WHITE, LRED, LCYAN};
    // One column of 128 cells of 4x4 pixels, hence 512 rows; byte b starts at row 4 * b.
    Canvas c(4, 512, BLACK);
    for (int b = 0; b < 128; ++b) {
        const int y = 4 * b;
        if (b < 16) {
            c.rect(0, y, 4, 4, terrain[b]);
            if (b == 6)
                c.dither(0, y, 4, 4, GREEN, LGREEN);
            // Forest (6) and mountains (8) get a two-colour mix over their flat colour, which sets
            // them apart from plain cells of the same main colour, such as grass (4).
            if (b == 8)
                c.dither(0, y, 4, 4, LGREY, DGREY);
        } else if (b < 31) {
            // Three groups: 16 to 21 brown, 22 to 26 light grey, 27 to 30 red.
            c.rect(0, y, 4, 4, b < 22 ? BROWN : b < 27 ? LGREY : RED);
        } else {
            // A 2x2 dot in the middle of a green cell, with one pixel of ground on each side. Byte
            // 31 alone is white, 32 to 47 are yellow and 48 to 127 red.
            c.rect(0, y, 4, 4, GREEN);
            c.rect(1, y + 1, 2, 2, b == 31 ? WHITE : b < 48 ? YELLOW : RED);
        }
    }
    return c;
}

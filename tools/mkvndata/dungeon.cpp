// mkvndata dungeon: the pictures of the first-person dungeon view, our own
// drawings of stone walls, doors, ladders, holes and pits.
//
//   mkvndata dungeon --out DIR --manifest FILE
//
// Writes one RGBA PNG for each of the view's 84 graphics, named after it,
// into DIR, and into FILE the module manifest's chunk lines: graphic n is
// chunk "IM" followed by n in two digits, in the view's numbering (walls
// 0-23, doors 24-47, ladders 48-71, side pieces 72-77, holes 78-80, pits
// 81-83), as conf.zep's image set names them.
//
// The pictures are 176x176, the size of the map area they are drawn over at
// (8, 8), transparent but for their shape.  The view is a corridor seen
// through five planes, the near faces of the cells 0 to 3 steps ahead and
// the far face of the last; a wall of distance d lies between planes d and
// d + 1.  The side pieces, the faces of the blocks beside the corridor that
// look at the party, are drawn at fixed places for the graphics that use
// this layout (left at the view's edge, right at the corridor's edge of
// their plane), so each is a picture of its face's size.
//
// Faces across the x axis are light grey and those across y dark grey, so
// that turning shows which way a wall runs: facing north or south (the
// "_ns" graphics) the side walls are across x and the walls ahead across
// y; facing east or west the other way round.

#include "tools/mkvndata/mkvndata.h"
#include "tools/mkvndata/pictures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kSize = 176;
constexpr int kClear = MAGENTA;     // the colour written transparent; drawn nowhere

struct Plane {
    int left, top, right, bottom;
};

// The near faces of the cells 0 to 3 ahead and the far face of cell 3.
const Plane planes[5] = {
    {0, 0, 176, 176}, {16, 8, 160, 168}, {48, 48, 128, 128}, {72, 72, 104, 104},
    {80, 80, 96, 96},
};

// Where the left side piece of distance 1 to 3 begins: the view's edge, and
// at distance 3 the far edge of the side walls of distance 2.
const int pieceLeft[4] = {0, 0, 0, 48};

int lerp(int a, int b, double t)
{
    return a + int((b - a) * t + (b > a ? 0.5 : -0.5));
}

Plane between(const Plane& a, const Plane& b, double t)
{
    return Plane{lerp(a.left, b.left, t), lerp(a.top, b.top, t), lerp(a.right, b.right, t),
                 lerp(a.bottom, b.bottom, t)};
}

int faceColor(bool acrossX)
{
    return acrossX ? LGREY : DGREY;
}

//----------------------------------------------------------------------------
// Walls and doors

// A face looking at the party: stone in courses of bricks.
void frontFace(Canvas& c, int x, int y, int w, int h, int color)
{
    c.rect(x, y, w, h, color);
    const int courses = std::max(2, h / 12);
    for (int i = 1; i < courses; ++i) {
        const int cy = y + h * i / courses;
        c.line(x, cy, x + w - 1, cy, BLACK);
        // The joints of each course, staggered.
        const int brick = std::max(6, w / 4);
        for (int bx = x + (i % 2 ? brick / 2 : 0); bx < x + w; bx += brick)
            c.line(bx, cy, bx, y + h * (i + 1) / courses - 1, BLACK);
    }
    c.frame(x, y, w, h, BLACK);
}

// The columns of the side wall between planes d and d + 1 and, for each
// column, how far along (0 at the near plane, 1 at the far one).
template <class F>
void sideColumns(int d, bool right, F&& column)
{
    const Plane& a = planes[d];
    const Plane& b = planes[d + 1];
    const int nearX = right ? a.right - 1 : a.left, farX = right ? b.right : b.left - 1;
    const int step = right ? -1 : 1;
    for (int x = nearX; x != farX + step; x += step) {
        const double t = nearX == farX ? 0.0 : double(x - nearX) / double(farX - nearX);
        column(x, t, lerp(a.top, b.top, t), lerp(a.bottom, b.bottom, t));
    }
}

// A side wall: the face running away from the party, its courses
// converging on the far plane.
void sideWall(Canvas& c, int d, bool right, int color, bool door)
{
    const int courses = std::max(2, (planes[d].bottom - planes[d].top) / 12);
    sideColumns(d, right, [&](int x, double t, int top, int bottom) {
        c.line(x, top, x, bottom - 1, color);
        for (int i = 1; i < courses; ++i)
            c.set(x, top + (bottom - top) * i / courses, BLACK);
        c.set(x, top, BLACK);
        c.set(x, bottom - 1, BLACK);
        if (door && t >= 0.3 && t <= 0.7) {
            const int doorTop = bottom - (bottom - top) * 3 / 4;
            const bool edge = t < 0.34 || t > 0.66;
            c.line(x, doorTop, x, bottom - 1, edge ? BLACK : BROWN);
            c.set(x, doorTop, BLACK);
        }
    });
    const Plane& a = planes[d];
    const Plane& b = planes[d + 1];
    const int nearX = right ? a.right - 1 : a.left, farX = right ? b.right : b.left - 1;
    c.line(nearX, a.top, nearX, a.bottom - 1, BLACK);
    c.line(farX, b.top, farX, b.bottom - 1, BLACK);
}

// A closed door in the middle of a front face.
void frontDoor(Canvas& c, const Plane& p)
{
    const int w = p.right - p.left, h = p.bottom - p.top;
    const int dw = std::max(3, w * 2 / 5), dh = std::max(4, h * 3 / 4);
    const int x = p.left + (w - dw) / 2, y = p.bottom - dh;
    c.rect(x, y, dw, dh, BROWN);
    for (int i = 1; i < 4; ++i)
        c.line(x + dw * i / 4, y + 1, x + dw * i / 4, p.bottom - 2, BLACK);
    c.frame(x, y, dw, dh, BLACK);
    c.set(x + dw - std::max(2, dw / 6), y + dh / 2, YELLOW);
}

Canvas wall(int d, int side, bool ns, bool door)
{
    Canvas c(kSize, kSize, kClear);
    if (side == 1) {
        const Plane& p = planes[d];
        // Ahead: across y when facing north or south.
        frontFace(c, p.left, p.top, p.right - p.left, p.bottom - p.top, faceColor(!ns));
        if (door && d == 0) {
            // Standing in the doorway: its frame round an open door.
            c.rect(24, 16, 128, 160, kClear);
            c.frame(23, 15, 130, 161, BROWN);
            c.frame(24, 16, 128, 160, BLACK);
        } else if (door) {
            frontDoor(c, p);
        }
    } else {
        sideWall(c, d, side == 2, faceColor(ns), door);
    }
    return c;
}

// The face of the block beside the corridor at distance d (1 to 3), as
// wide as from where the piece begins to the corridor's edge.
Canvas sidePiece(int d, bool ns)
{
    const Plane& p = planes[d];
    Canvas c(p.left - pieceLeft[d], p.bottom - p.top, kClear);
    frontFace(c, 0, 0, c.w, c.h, faceColor(!ns));
    return c;
}

//----------------------------------------------------------------------------
// Ladders, holes and pits

enum LadderKind { LADDER_UP, LADDER_DOWN, LADDER_UPDOWN };

// A round opening in the ceiling or the floor of the cell at distance d.
void opening(Canvas& c, int d, bool ceiling, int rim)
{
    const Plane& a = planes[d];
    const Plane& b = planes[d + 1];
    const int cy = ceiling ? (a.top + b.top) / 2 : (a.bottom + b.bottom) / 2;
    const int rx = std::max(2, (b.right - b.left) / 3);
    const int ry = std::max(1, (b.top - a.top) / 3);
    c.ellipse(kSize / 2, cy, rx + 1, ry + 1, rim);
    c.ellipse(kSize / 2, cy, rx, ry, BLACK);
}

// A ladder standing in the middle of the cell at distance d, seen from the
// front (two rails and rungs) or from the side (one rail, rung ends).
Canvas ladder(int d, LadderKind kind, bool side)
{
    Canvas c(kSize, kSize, kClear);
    const Plane m = between(planes[d], planes[d + 1], 0.5);
    if (kind != LADDER_DOWN)
        opening(c, d, true, DGREY);
    if (kind != LADDER_UP)
        opening(c, d, false, DGREY);
    const int height = m.bottom - m.top;
    const int top = kind == LADDER_DOWN ? m.bottom - height * 2 / 5 : m.top;
    const int bottom = m.bottom - 1;
    const int half = std::max(2, (m.right - m.left) / 8);
    const int cx = kSize / 2;
    const int rungs = std::max(3, (bottom - top) / std::max(3, height / 10));
    if (side) {
        c.rect(cx - 1, top, 2, bottom - top + 1, BROWN);
        for (int i = 1; i < rungs; ++i)
            c.line(cx - half / 2, top + (bottom - top) * i / rungs, cx + half / 2,
                   top + (bottom - top) * i / rungs, BROWN);
    } else {
        c.rect(cx - half - 1, top, 2, bottom - top + 1, BROWN);
        c.rect(cx + half - 1, top, 2, bottom - top + 1, BROWN);
        for (int i = 1; i < rungs; ++i)
            c.line(cx - half, top + (bottom - top) * i / rungs, cx + half,
                   top + (bottom - top) * i / rungs, YELLOW);
    }
    return c;
}

// A hole in the ceiling with rocks falling from it, or a pit in the floor.
Canvas trap(int d, bool pit)
{
    Canvas c(kSize, kSize, kClear);
    opening(c, d, !pit, pit ? BROWN : DGREY);
    if (!pit) {
        const Plane m = between(planes[d], planes[d + 1], 0.5);
        const int fall = m.bottom - m.top;
        const int size = std::max(1, (m.right - m.left) / 24);
        for (int i = 0; i < 5; ++i)
            c.disc(kSize / 2 - 2 * size * (i - 2), m.top + fall * (1 + 2 * i) / 12, size, LGREY);
    }
    return c;
}

//----------------------------------------------------------------------------
// The graphics in the view's numbering

struct Graphic {
    std::string name;
    Canvas picture;
};

std::vector<Graphic> graphics()
{
    static const char* const sides[3] = {"lft", "mid", "rgt"};
    static const char* const ladders[3] = {"ladderup", "ladderdown", "ladderupdown"};
    std::vector<Graphic> out;
    for (int door = 0; door < 2; ++door)
        for (int d = 0; d < 4; ++d)
            for (int side = 0; side < 3; ++side)
                for (int ns = 0; ns < 2; ++ns)
                    out.push_back({"dung" + std::to_string(d) + "_" + sides[side] +
                                       (ns ? "_ns" : "_ew") + (door ? "_door" : ""),
                                   wall(d, side, ns, door)});
    for (int kind = 0; kind < 3; ++kind)
        for (int d = 0; d < 4; ++d)
            for (int view = 0; view < 2; ++view)
                out.push_back({"dung" + std::to_string(d) + "_" + ladders[kind] +
                                   (view ? "_side" : ""),
                               ladder(d, LadderKind(kind), view)});
    for (int d = 1; d < 4; ++d)
        for (int ns = 0; ns < 2; ++ns)
            out.push_back({"dung" + std::to_string(d) + (ns ? "_xxx_ns" : "_xxx_ew"),
                           sidePiece(d, ns)});
    for (int pit = 0; pit < 2; ++pit)
        for (int d = 0; d < 3; ++d)
            out.push_back({"dung" + std::to_string(d) + (pit ? "_pit" : "_hole"), trap(d, pit)});
    return out;
}

const char kUsage[] =
    "usage: mkvndata dungeon --out DIR --manifest FILE\n"
    "Writes the 84 pictures of the first-person dungeon view as NAME.png into\n"
    "DIR, and the module manifest's lines for them (chunks IM00 to IM83) into\n"
    "FILE.\n";

} // namespace

int mkvndata_dungeon(int argc, char** argv)
{
    std::string out, manifest;
    int status = mkvndata_options("dungeon", kUsage, argc, argv,
                                  {{"--out", &out}, {"--manifest", &manifest}}, nullptr);
    if (status >= 0)
        return status;
    if (out.empty() || manifest.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    std::string lines;
    const std::vector<Graphic> all = graphics();
    for (size_t n = 0; n < all.size(); ++n) {
        const std::string path = out + "/" + all[n].name + ".png";
        if (!pictures_writePng(path, all[n].picture, kClear))
            return 1;
        char id[8];
        std::snprintf(id, sizeof id, "IM%02u", unsigned(n));
        lines += std::string("chunk ") + id + " " + path + "\n";
    }
    std::ofstream file(manifest);
    file << lines;
    if (!file) {
        std::fprintf(stderr, "mkvndata dungeon: cannot write %s\n", manifest.c_str());
        return 1;
    }
    return 0;
}

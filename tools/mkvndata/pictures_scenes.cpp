// The interface and story pictures: the title and the menus' frames, the
// game screen's borders, the story's scenes, the virtue cards, the final
// chamber's visions and the shrines' runes.  Where the program draws
// parts of a picture into given places (the title's pieces, the map area,
// the story's text rows), the drawing keeps to those places.
#include "tools/mkvndata/pictures.h"

#include <cmath>
#include <map>

namespace {

const double kPi = 3.14159265358979;

// The virtues' colours and names, in virtue order.
const int virtueColor[8] = {LBLUE, YELLOW, LRED, LGREEN, BROWN, LMAGENTA, WHITE, LGREY};
const char* const virtueName[8] = {"HONESTY", "COMPASSION", "VALOR", "JUSTICE",
                                   "SACRIFICE", "HONOR", "SPIRIT", "HUMILITY"};

// A sky of horizontal bands from dark to light, down to row y1.
void sky(Canvas& c, int y1, bool night = false)
{
    const int bands[4] = {night ? BLACK : BLUE, night ? BLUE : LBLUE, night ? BLUE : LBLUE,
                          night ? LBLUE : LCYAN};
    for (int y = 0; y < y1; ++y) {
        const int b = y * 4 / y1;
        if (y % (y1 / 4) < 2 && b > 0)
            c.dither(0, y, c.w, 1, bands[b - 1], bands[b]);
        else
            c.rect(0, y, c.w, 1, bands[b]);
    }
    if (night)
        c.speckle(0, 0, c.w, y1 / 2, WHITE, 97, 5);
}

void ground(Canvas& c, int y0, int y1, unsigned seed)
{
    c.rect(0, y0, c.w, y1 - y0, GREEN);
    c.speckle(0, y0, c.w, y1 - y0, LGREEN, 9, seed);
    c.speckle(0, y0, c.w, y1 - y0, BROWN, 31, seed + 1);
}

void hills(Canvas& c, int base, int color)
{
    for (int x = 0; x < c.w; ++x) {
        const int h = int(12 + 8 * std::sin(x * 0.03) + 5 * std::sin(x * 0.011 + 1));
        c.rect(x, base - h, 1, h, color);
    }
}

void bigTree(Canvas& c, int x, int y)
{
    c.rect(x - 6, y - 10, 12, 60, BROWN);
    c.line(x - 6, y + 49, x - 16, y + 54, BROWN);
    c.line(x + 5, y + 49, x + 16, y + 54, BROWN);
    c.ellipse(x, y - 22, 40, 28, GREEN);
    c.ellipse(x - 18, y - 30, 20, 14, LGREEN);
    c.ellipse(x + 20, y - 14, 18, 12, LGREEN);
    c.speckle(x - 40, y - 50, 80, 56, GREEN, 5, 3);
    c.disc(x + 10, y - 34, 2, LRED);
    c.disc(x - 22, y - 12, 2, LRED);
}

// A gate of blue light, w wide, standing on (cx, bottom).
void gate(Canvas& c, int cx, int bottom, int w, int h)
{
    c.ellipse(cx, bottom - h / 2, w / 2, h / 2, LBLUE);
    c.ellipse(cx, bottom - h / 2, w / 2 - 3, h / 2 - 3, BLUE);
    c.ellipse(cx, bottom - h / 2, w / 2 - 7, h / 2 - 7, LCYAN);
    c.rect(cx - w / 2, bottom - 2, w, 2, LGREY);
}

// A frame of stones along the edge of a rectangle, `width` pixels thick.
void stoneFrame(Canvas& c, int x, int y, int w, int h, int width)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            const bool edge = i < x + width || i >= x + w - width || j < y + width ||
                              j >= y + h - width;
            if (!edge)
                continue;
            const int block = ((i - x) / 8 + (j - y) / 4) % 2;
            const bool mortar = (j - y) % 4 == 3 || (i - x + ((j - y) / 4 % 2) * 4) % 8 == 7;
            c.set(i, j, mortar ? BLACK : block ? LGREY : DGREY);
        }
}

// A framed panel of one colour with a caption at its top.
void panel(Canvas& c, int x, int y, int w, int h, int color, const std::string& caption)
{
    c.rect(x, y, w, h, color);
    c.frame(x, y, w, h, YELLOW);
    c.frame(x + 2, y + 2, w - 4, h - 4, BROWN);
    if (!caption.empty())
        c.textCentred(x + w / 2, y + 4, caption, WHITE);
}

// A sign of a virtue in its colour, r pixels across from its centre.
void virtueSign(Canvas& c, int virtue, int cx, int cy, int r, int color)
{
    switch (virtue) {
    case 0: // honesty: an eye
        c.ellipse(cx, cy, r, r / 2, color);
        c.disc(cx, cy, r / 3, BLACK);
        c.disc(cx, cy, r / 6, color);
        break;
    case 1: // compassion: a heart
        c.disc(cx - r / 3, cy - r / 4, r / 3 + 1, color);
        c.disc(cx + r / 3, cy - r / 4, r / 3 + 1, color);
        c.triangle(cx - r + 2, cy - r / 8, cx + r - 2, cy - r / 8, cx, cy + r - 2, color);
        break;
    case 2: // valor: a sword
        c.rect(cx - 1, cy - r, 3, r + r / 2, color);
        c.rect(cx - r / 2, cy + r / 3, r, 2, color);
        c.rect(cx - 1, cy + r / 3, 3, r / 2, BROWN);
        break;
    case 3: // justice: scales
        c.rect(cx - 1, cy - r, 2, 2 * r, color);
        c.rect(cx - r, cy - r + 2, 2 * r, 2, color);
        c.ellipse(cx - r + 2, cy, r / 3, r / 6 + 1, color);
        c.ellipse(cx + r - 2, cy, r / 3, r / 6 + 1, color);
        break;
    case 4: // sacrifice: a flame
        c.ellipse(cx, cy + r / 4, r / 2, 3 * r / 4, color);
        c.triangle(cx - r / 2, cy, cx, cy - r, cx + r / 2, cy, color);
        c.ellipse(cx, cy + r / 3, r / 4, r / 3, YELLOW);
        break;
    case 5: // honor: a crown
        c.rect(cx - r, cy, 2 * r, r / 2, color);
        for (int k = -1; k <= 1; ++k)
            c.triangle(cx + k * r * 2 / 3 - r / 3, cy, cx + k * r * 2 / 3, cy - r,
                       cx + k * r * 2 / 3 + r / 3, cy, color);
        break;
    case 6: // spirituality: a star
        for (int k = 0; k < 5; ++k) {
            const double a = -kPi / 2 + k * 2 * kPi / 5;
            c.triangle(cx, cy, cx + int(r * std::cos(a)), cy + int(r * std::sin(a)),
                       cx + int(r / 3 * std::cos(a + 0.63)), cy + int(r / 3 * std::sin(a + 0.63)),
                       color);
            c.triangle(cx, cy, cx + int(r * std::cos(a)), cy + int(r * std::sin(a)),
                       cx + int(r / 3 * std::cos(a - 0.63)), cy + int(r / 3 * std::sin(a - 0.63)),
                       color);
        }
        break;
    default: // humility: a bowed head
        c.disc(cx, cy - r / 3, r / 3, color);
        c.ellipse(cx, cy + r / 2, r, r / 2, color);
        c.rect(cx - r, cy + r / 2, 2 * r, r / 2 + 1, BLACK);
        break;
    }
}

// The map area (8, 8, 176 x 176) on black, for the pictures the game draws
// there.
Canvas mapAreaPicture(int background)
{
    Canvas c(320, 200, BLACK);
    c.rect(8, 8, 176, 176, background);
    return c;
}

//----------------------------------------------------------------------------
// The pictures

Canvas title()
{
    Canvas c(320, 200, BLACK);
    // The small piece above the lettering, and its smaller line.
    c.rect(150, 18, 20, 2, YELLOW);
    c.set(148, 18, YELLOW);
    c.set(171, 18, YELLOW);
    c.textCentred(160, 21, "THE CHRONICLE OF", LCYAN);
    // The piece that drops onto the top of the name.
    for (int x = 136; x < 184; x += 8)
        c.triangle(x, 35, x + 3, 33, x + 6, 35, YELLOW);
    // The name in large letters, with a shadow.
    c.textCentred(161, 42, "VARNEL", BLUE, 4);
    c.textCentred(160, 41, "VARNEL", LBLUE, 4);
    c.rect(62, 74, 196, 2, LCYAN);
    c.textCentred(160, 82, "BOOK IV: THE SEEKER", YELLOW);
    // The frame around the little map of the realm.
    stoneFrame(c, 0, 96, 320, 96, 8);
    return c;
}

Canvas optionsTop()
{
    Canvas c(320, 120, BLACK);
    c.textCentred(161, 17, "VARNEL", BLUE, 3);
    c.textCentred(160, 16, "VARNEL", LBLUE, 3);
    c.textCentred(160, 48, "SETTINGS OF THE REALM", YELLOW);
    stoneFrame(c, 0, 72, 320, 56, 8);
    c.rect(8, 80, 304, 40, BLACK);
    return c;
}

Canvas optionsBottom()
{
    Canvas c(320, 80, BLACK);
    stoneFrame(c, 0, -8, 320, 80, 8);
    return c;
}

Canvas borders()
{
    Canvas c(320, 200, BLACK);
    stoneFrame(c, 0, 0, 320, 200, 200);
    c.rect(8, 8, 176, 176, BLACK);      // the map
    c.rect(192, 0, 120, 72, BLACK);     // the statistics
    c.rect(192, 80, 120, 8, BLACK);     // their summary
    c.rect(192, 96, 128, 96, BLACK);    // the messages
    c.frame(7, 7, 178, 178, YELLOW);
    return c;
}

// The story's scenes are drawn above its text rows (152 to 199).
Canvas tree()
{
    Canvas c(320, 200, BLACK);
    sky(c, 96);
    hills(c, 96, DGREY);
    ground(c, 96, 152, 7);
    bigTree(c, 70, 80);
    c.disc(280, 20, 10, YELLOW);
    // The gate that rises at (136, 96), kept in the text rows, which the
    // story clears before anyone sees them.
    ground(c, 152, 200, 7);
    gate(c, 296, 198, 36, 46);
    return c;
}

Canvas items()
{
    Canvas c(48, 48, BLACK);
    ground(c, 0, 48, 7);
    c.rect(6, 34, 12, 8, BROWN);            // a book
    c.rect(7, 35, 10, 1, WHITE);
    c.disc(30, 38, 4, LGREY);               // a stone
    c.rect(36, 26, 3, 14, YELLOW);          // a candle
    c.disc(37, 24, 1, LRED);
    return c;
}

Canvas portal()
{
    Canvas c(320, 200, BLACK);
    sky(c, 100, true);
    ground(c, 100, 152, 11);
    for (int x = 10; x < 320; x += 46)
        c.ellipse(x, 92, 18, 26, GREEN);
    gate(c, 160, 140, 60, 80);
    c.disc(250, 30, 9, LGREY);
    return c;
}

Canvas outside()
{
    Canvas c(320, 200, BLACK);
    sky(c, 90);
    ground(c, 90, 152, 13);
    c.rect(90, 40, 140, 60, LGREY);          // an inn by the road
    c.triangle(80, 42, 160, 6, 240, 42, RED);
    c.rect(145, 70, 30, 30, BROWN);
    for (int x : {105, 195})
        c.rect(x, 55, 20, 16, YELLOW);
    c.rect(150, 100, 20, 52, BROWN);
    c.rect(40, 30, 6, 40, BROWN);            // its sign
    c.rect(30, 30, 30, 16, BROWN);
    c.textCentred(45, 35, "INN", YELLOW);
    return c;
}

Canvas inside()
{
    Canvas c(320, 200, BLACK);
    c.rect(0, 0, 320, 152, BROWN);
    for (int x = 0; x < 320; x += 40)
        c.rect(x, 0, 3, 100, RED);
    c.rect(0, 100, 320, 52, DGREY);
    c.rect(40, 90, 240, 14, BROWN);          // a long table
    c.rect(40, 90, 240, 3, YELLOW);
    for (int x = 60; x < 280; x += 50) {
        c.rect(x, 84, 6, 6, LGREY);          // cups
        c.disc(x + 12, 70, 6, YELLOW);       // faces
        c.rect(x + 6, 76, 12, 14, virtueColor[(x / 50) % 8]);
    }
    c.rect(260, 20, 40, 40, DGREY);          // a fire
    c.ellipse(280, 50, 12, 8, LRED);
    c.ellipse(280, 48, 6, 5, YELLOW);
    return c;
}

Canvas wagon()
{
    Canvas c(320, 200, BLACK);
    sky(c, 90, true);
    ground(c, 90, 152, 17);
    c.rect(100, 60, 120, 60, MAGENTA);       // the wagon
    c.ellipse(160, 60, 60, 24, LMAGENTA);
    c.rect(100, 60, 120, 4, YELLOW);
    c.rect(150, 80, 20, 40, BROWN);
    c.disc(150, 80, 1, YELLOW);
    for (int x : {115, 205}) {
        c.ring(x, 126, 14, BROWN);
        c.line(x - 14, 126, x + 14, 126, BROWN);
        c.line(x, 112, x, 140, BROWN);
    }
    c.rect(240, 120, 30, 4, DGREY);          // a camp fire
    c.ellipse(255, 114, 8, 8, LRED);
    c.ellipse(255, 116, 4, 5, YELLOW);
    return c;
}

Canvas gypsy()
{
    Canvas c(320, 200, BLACK);
    c.rect(0, 0, 320, 152, MAGENTA);
    c.dither(0, 0, 320, 30, MAGENTA, LMAGENTA);
    c.disc(160, 60, 18, YELLOW);             // the teller
    c.rect(140, 40, 40, 10, RED);
    c.ellipse(160, 110, 50, 30, RED);
    c.disc(152, 58, 2, BLACK);
    c.disc(168, 58, 2, BLACK);
    c.rect(60, 110, 200, 42, BROWN);         // her table
    c.rect(60, 110, 200, 4, YELLOW);
    c.disc(160, 104, 10, LCYAN);             // the crystal ball
    c.disc(156, 100, 2, WHITE);
    return c;
}

// The questions' board: a grid of 8 x 7 bead places from (40, 40) in
// cells of 12, the two cards' places from (200, 40), and the two beads.
Canvas abacus()
{
    Canvas c(320, 200, BLACK);
    c.rect(0, 0, 320, 152, BROWN);
    c.rect(30, 30, 116, 104, DGREY);
    c.frame(30, 30, 116, 104, YELLOW);
    for (int col = 0; col < 8; ++col)
        c.rect(40 + col * 12 + 5, 36, 2, 92, LGREY);
    for (int row = 0; row < 7; ++row)
        c.rect(36, 40 + row * 12 + 5, 104, 1, BLACK);
    c.rect(196, 36, 104, 72, DGREY);
    c.frame(196, 36, 104, 72, YELLOW);
    c.disc(300, 4, 3, WHITE);
    c.disc(310, 4, 3, DGREY);
    c.ring(310, 4, 3, BLACK);
    return c;
}

Canvas card(int virtue)
{
    Canvas c(48, 64, BLACK);
    panel(c, 0, 0, 48, 64, BLUE, "");
    virtueSign(c, virtue, 24, 26, 14, virtueColor[virtue]);
    c.textCentred(24, 48, std::string(1, virtueName[virtue][0]), virtueColor[virtue], 1);
    return c;
}

// The final chamber: the key, the virtues' and principles' signs that
// gather in the map area one by one (their black stays transparent), the
// stone circle and the last vision.
Canvas key()
{
    Canvas c = mapAreaPicture(BLACK);
    for (int k = 0; k < 3; ++k) {
        const int x = 40 + k * 40, col = k == 0 ? LRED : k == 1 ? LBLUE : YELLOW;
        c.ring(x + 16, 60, 10, col);
        c.rect(x + 14, 70, 4, 60, col);
        c.rect(x + 18, 110, 8, 4, col);
        c.rect(x + 18, 120, 6, 4, col);
    }
    c.textCentred(96, 160, "THE KEY", YELLOW);
    return c;
}

Canvas virtueVision(int virtue)
{
    Canvas c(320, 200, BLACK);
    const double a = -kPi / 2 + virtue * kPi / 4;
    virtueSign(c, virtue, 96 + int(62 * std::cos(a)), 96 + int(62 * std::sin(a)), 14,
               virtueColor[virtue]);
    return c;
}

Canvas principleVision(int principle)
{
    Canvas c(320, 200, BLACK);
    const double a = -kPi / 2 + principle * 2 * kPi / 3;
    const int cx = 96 + int(26 * std::cos(a)), cy = 96 + int(26 * std::sin(a));
    const int col = principle == 0 ? WHITE : principle == 1 ? YELLOW : LRED;
    c.ring(cx, cy, 12, col);
    c.ring(cx, cy, 11, col);
    c.disc(cx, cy, 4, col);
    return c;
}

Canvas stoneCircle()
{
    Canvas c = mapAreaPicture(BLACK);
    sky(c, 100, true);
    c.rect(0, 100, 320, 100, BLACK);
    ground(c, 100, 184, 23);
    for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4;
        const int x = 96 + int(70 * std::cos(a)), y = 130 + int(30 * std::sin(a));
        c.rect(x - 5, y - 24, 10, 24, LGREY);
        c.rect(x - 5, y - 24, 10, 2, WHITE);
    }
    c.rect(0, 0, 8, 200, BLACK);
    c.rect(184, 0, 136, 200, BLACK);
    c.rect(0, 184, 320, 16, BLACK);
    c.rect(0, 0, 320, 8, BLACK);
    return c;
}

Canvas finalVision()
{
    Canvas c = mapAreaPicture(BLUE);
    c.dither(8, 8, 176, 176, BLUE, BLACK);
    c.disc(96, 96, 60, LBLUE);
    c.disc(96, 96, 48, LCYAN);
    c.disc(96, 96, 34, WHITE);
    c.rect(72, 86, 48, 26, BROWN);           // the book
    c.rect(95, 86, 2, 26, YELLOW);
    c.textCentred(96, 150, "THE WHOLE", YELLOW);
    return c;
}

Canvas rune(int virtue)
{
    Canvas c = mapAreaPicture(DGREY);
    c.speckle(8, 8, 176, 176, BLACK, 7, 30 + unsigned(virtue));
    const int col = virtueColor[virtue];
    // A rune of three strokes, different for each virtue.
    const int x = 96, y = 96;
    c.rect(x - 3, y - 60, 6, 120, col);
    const int a = 20 + virtue * 5, b = virtue % 2 ? 1 : -1;
    for (int k = 0; k < 3; ++k)
        for (int t = 0; t < 5; ++t)
            c.line(x + t - 2, y - 50 + k * a / 2, x + b * (30 + k * 6) + t - 2,
                   y - 30 + k * a / 2 + (k == 1 ? b * 10 : 0), col);
    c.textCentred(96, 168, virtueName[virtue], col);
    return c;
}

} // namespace

Canvas pictures_scene(const std::string& name)
{
    static const std::map<std::string, Canvas (*)()> plain = {
        {"title", title}, {"options_top", optionsTop}, {"options_btm", optionsBottom},
        {"borders", borders}, {"tree", tree}, {"items", items}, {"portal", portal},
        {"outside", outside}, {"inside", inside}, {"wagon", wagon}, {"gypsy", gypsy},
        {"abacus", abacus}, {"key", key}, {"stoncrcl", stoneCircle}, {"cuovvtfb", finalVision}};
    auto it = plain.find(name);
    if (it != plain.end())
        return it->second();
    static const char* const cards[8] = {"honestycard", "compassioncard", "valorcard",
                                         "justicecard", "sacrificecard", "honorcard",
                                         "spiritualitycard", "humilitycard"};
    static const char* const visions[8] = {"honesty", "compassn", "valor", "justice",
                                           "sacrific", "honor", "spirit", "humility"};
    static const char* const principles[3] = {"truth", "love", "courage"};
    for (int v = 0; v < 8; ++v) {
        if (name == cards[v])
            return card(v);
        if (name == visions[v])
            return virtueVision(v);
        if (name == "rune" + std::to_string(v + 1))
            return rune(v);
    }
    for (int p = 0; p < 3; ++p)
        if (name == principles[p])
            return principleVision(p);
    return Canvas(0, 0);
}

Canvas pictures_beasties()
{
    // Left, a winged beast beating its wings; right, a sea serpent
    // rising and falling; four frames each, 48x32.
    Canvas c(96, 128, BLACK);
    for (int f = 0; f < 4; ++f) {
        // The wing's tip: up, level, down, level.
        const int y = 32 * f, tip = f == 0 ? 1 : f == 2 ? 30 : 12;
        c.ellipse(22, y + 20, 11, 5, RED);
        c.line(30, y + 18, 36, y + 11, RED);
        c.line(31, y + 18, 37, y + 11, RED);
        c.disc(38, y + 10, 3, RED);
        c.set(39, y + 9, YELLOW);
        c.triangle(41, y + 10, 46, y + 11, 41, y + 12, YELLOW);
        c.triangle(14, y + 18, 28, y + 18, 16, y + tip, LRED);
        c.line(11, y + 21, 2, y + 28, RED);
        c.rect(18, y + 24, 2, 5, RED);
        c.rect(25, y + 24, 2, 5, RED);
        for (int k = 0; k < 5; ++k)
            c.disc(56 + 7 * k, y + 20 + int(5 * std::sin(k + f * 1.5)), 4, GREEN);
        c.disc(88, y + 12 + (f % 2) * 3, 5, GREEN);
        c.set(90, y + 11 + (f % 2) * 3, YELLOW);
        c.rect(52, y + 26, 44, 6, BLUE);
        c.speckle(52, y + 26, 44, 6, LBLUE, 3, unsigned(f));
    }
    return c;
}

// Map recipes: the text form our maps are drawn in.
//
// A recipe is read line by line; '#' starts a comment line (outside art).
// Its first line names the kind of map and where it goes:
//   world FILE WIDTH HEIGHT CHUNK     the world, in chunks of CHUNK x CHUNK
//   town FILE [WIDTH HEIGHT]          32 x 32 unless given
//   shrine FILE [WIDTH HEIGHT]        11 x 11 unless given
//   combat FILE [WIDTH HEIGHT]        11 x 11 unless given
//   dungeon FILE LEVELS ROOMS         8 x 8 cells a level
// FILE is the played game's file name, or MA:ID for the module's map
// chunk of map ID.  Then, in any order:
//   chunk N                  the chunk size a module chunk's header gives
//   legend C TILE            C stands for TILE in this recipe
//   fill C                   every cell, before the art
//   art X Y [SCALE]          rows of characters (each SCALE x SCALE cells)
//     ...                    down to a line "end"
//   walkable X Y             a cell the party must be able to stand on
//   person TILE X Y fixed|wander|follow|attack [talk N] [prev TILE] [npc N]
//                            a town's person, in slot order
//   creature X Y             a combat screen's creature start, in order
//   party X Y                a combat screen's party start, in order
//   level Z                  8 rows of dungeon characters, then "end"
//   room                     a dungeon room, up to "end":
//     art                    11 rows of tiles, then "end"
//     creature TILE X Y      one of up to 16 creatures
//     trigger TILE X Y X1 Y1 X2 Y2   one of up to 4 triggers
//     start north|east|south|west X,Y ...   the 8 party starts of a side

#include "tools/mkvndata/maps.h"

#include <fstream>
#include <sstream>

namespace {

// Reads a text file line by line and keeps the number of the last line read, from 1, for the
// "path:line: " prefix of messages. The parser moves number back while it works on rows it has
// already read.
struct Lines {
    std::ifstream in;
    std::string path;
    int number = 0;

    bool next(std::string* line)
    {
        if (!std::getline(in, *line))
            return false;
        ++number;
        // Drops the carriage return of files with CRLF ends, and trailing blanks. A comparison
        // with "end" therefore holds despite blanks after it, and blanks at the end of an art row
        // draw nothing.
        while (!line->empty() && (line->back() == '\r' || line->back() == ' ' ||
                                  line->back() == '\t'))
            line->pop_back();
        return true;
    }
    std::string at() const { return path + ":" + std::to_string(number) + ": "; }
};

// Splits at white space, so no word is ever empty or holds a blank. That is why callers may look
// at w[0][0] once they know the list is not empty, and why a legend line can never define the
// blank character.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream s(line);
    std::vector<std::string> out;
    for (std::string w; s >> w;)
        out.push_back(w);
    return out;
}

// Takes the whole word as one number from -100000 to 100000, and leaves *out alone otherwise. Base
// 0 follows the C prefixes: "0x1F" is 31 and "010" is 8. stol throws for text that is no number or
// is too large, and the catch turns that into false.
bool number(const std::string& text, int* out)
{
    try {
        size_t used = 0;
        long v = std::stol(text, &used, 0);
        if (used != text.size() || v < -100000 || v > 100000)
            return false;
        *out = int(v);
        return true;
    } catch (...) {
        return false;
    }
}

// Fills one Recipe from one file. run reads the lines and hands the longer ones to the other
// methods, which read on from the same Lines until their own "end". The shared legend is held by
// reference and must outlive the parser. Members are set by position in mapsrecipe_read, so their
// order matters.
struct Parser {
    Lines lines;
    const Legend& shared;
    std::map<char, std::string> local;
    Recipe* r;
    std::string* why;

    bool fail(const std::string& text)
    {
        *why = lines.at() + text;
        return false;
    }
    // Reads count numbers starting at word from; out must have room for them. Further words are
    // not looked at, so callers that mind them must check the size themselves.
    bool nums(const std::vector<std::string>& w, size_t from, size_t count, int* out)
    {
        if (w.size() < from + count)
            return fail("'" + w[0] + "' wants " + std::to_string(count) + " numbers");
        for (size_t i = 0; i < count; ++i)
            if (!number(w[from + i], &out[i]))
                return fail("'" + w[from + i] + "' is no number");
        return true;
    }
    // The recipe's own legend goes before the shared one. Names are looked up while the art is
    // read, so a legend line affects only the art and fills below it.
    bool tileOf(char ch, std::string* name)
    {
        auto l = local.find(ch);
        if (l != local.end()) {
            *name = l->second;
            return true;
        }
        auto s = shared.tiles.find(ch);
        if (s == shared.tiles.end())
            return fail(std::string("the character '") + ch + "' is in no legend");
        *name = s->second;
        return true;
    }
    // Rows of art up to "end".
    bool rows(std::vector<std::string>* out)
    {
        std::string line;
        // Neither comments nor empty lines are skipped here: '#' is a map character like others,
        // and an empty line is a row. The whole line must equal "end", so an indented "end" would
        // be taken as art.
        while (lines.next(&line)) {
            if (line == "end")
                return true;
            out->push_back(line);
        }
        return fail("the art has no 'end'");
    }

    bool header(const std::vector<std::string>& w);
    bool art(const std::vector<std::string>& w);
    bool person(const std::vector<std::string>& w);
    bool level(const std::vector<std::string>& w);
    bool room();
    bool run();
};

// Sets the map's size and storage, on which the other lines depend; run therefore calls it for the
// first line that is neither empty nor a comment.
bool Parser::header(const std::vector<std::string>& w)
{
    static const char* const kinds[] = {"world", "town", "shrine", "combat", "dungeon"};
    int k = -1;
    for (int i = 0; i < 5; ++i)
        if (w[0] == kinds[i])
            k = i;
    if (k < 0 || w.size() < 2)
        return fail("a recipe begins with world, town, shrine, combat or dungeon and a file");
    r->kind = RecipeKind(k);
    // "MA:5" sets chunkId to 5 and leaves file empty; any other word sets file and leaves chunkId
    // at -1.
    if (w[1].compare(0, 3, "MA:") == 0) {
        if (!number(w[1].substr(3), &r->chunkId) || r->chunkId < 0 || r->chunkId > 0xFFFF)
            return fail("'" + w[1] + "' is no map chunk");
    } else {
        r->file = w[1];
    }
    int n[3] = {0, 0, 0};
    switch (r->kind) {
    case RECIPE_WORLD:
        if (!nums(w, 2, 3, n))
            return false;
        r->width = n[0];
        r->height = n[1];
        r->chunk = n[2];
        break;
    case RECIPE_DUNGEON:
        if (!nums(w, 2, 2, n))
            return false;
        r->width = r->height = 8;
        r->levels = n[0];
        r->rooms = n[1];
        if (r->levels < 1 || r->levels > 255 || r->rooms < 0 || r->rooms > 255)
            return fail("a dungeon has 1 to 255 levels and up to 255 rooms");
        // Levels that the recipe never draws keep the byte 0 in all their cells.
        r->dungeon.assign(size_t(r->levels) * 64, 0);
        break;
    default:
        r->width = r->height = r->kind == RECIPE_TOWN ? 32 : 11;
        // Width and height come together: a width alone makes nums fail, as it wants two numbers.
        if (w.size() > 2 && !nums(w, 2, 2, n))
            return false;
        if (w.size() > 2) {
            r->width = n[0];
            r->height = n[1];
        }
    }
    if (r->width < 1 || r->height < 1 || r->width > 4096 || r->height > 4096)
        return fail("the map's size is out of range");
    // Cells start with an empty tile name, which stays wherever neither a fill nor art covers
    // them.
    r->cells.assign(size_t(r->width) * r->height, std::string());
    return true;
}

// Draws a rectangle of characters with its top left at X, Y over whatever the cells held, so later
// art covers earlier art. An empty row moves down without drawing.
bool Parser::art(const std::vector<std::string>& w)
{
    // The third number is preset to a scale of 1 and is only overwritten when a fourth word is
    // there.
    int n[3] = {0, 0, 1};
    if (!nums(w, 1, 2, n) || (w.size() > 3 && !nums(w, 3, 1, n + 2)))
        return false;
    int scale = n[2];
    if (scale < 1)
        return fail("a scale is 1 or more");
    std::vector<std::string> art;
    // The line after "art" is the first row. rows reads the whole block ahead, so this is kept to
    // find each row's line again.
    int first = lines.number + 1;
    if (!rows(&art))
        return false;
    for (size_t row = 0; row < art.size(); ++row)
        for (size_t col = 0; col < art[row].size(); ++col) {
            std::string name;
            // Puts the number back to the row at hand, so that a fault names that row and not the
            // "end" line.
            lines.number = first + int(row);
            if (!tileOf(art[row][col], &name))
                return false;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    // With "art 4 6 2" the character in column 3 of row 1 covers x 10 to 11 and y
                    // 8 to 9.
                    long x = n[0] + long(col) * scale + dx, y = n[1] + long(row) * scale + dy;
                    // Art outside the map is a fault and is not clipped, which also keeps the
                    // index below within cells.
                    if (x < 0 || y < 0 || x >= r->width || y >= r->height)
                        return fail("the art runs off the map at (" + std::to_string(x) + ", " +
                                    std::to_string(y) + ")");
                    r->cells[size_t(y) * r->width + size_t(x)] = name;
                }
        }
    lines.number = first + int(art.size());
    return true;
}

bool Parser::person(const std::vector<std::string>& w)
{
    static const char* const moves[] = {"fixed", "wander", "follow", "attack"};
    RecipePerson p;
    int n[2];
    if (w.size() < 5 || !nums(w, 2, 2, n))
        return fail("person TILE X Y MOVEMENT ...");
    p.tile = w[1];
    // Without a prev word the person's previous tile is the same as its tile.
    p.prev = w[1];
    p.x = n[0];
    p.y = n[1];
    p.movement = -1;
    for (int i = 0; i < 4; ++i)
        if (w[4] == moves[i])
            p.movement = i;
    if (p.movement < 0)
        return fail("a person is fixed, wander, follow or attack, not '" + w[4] + "'");
    // The rest is pairs of a name and a value in any order; a name given twice keeps its last
    // value.
    for (size_t i = 5; i < w.size(); i += 2) {
        if (i + 1 >= w.size())
            return fail("'" + w[i] + "' wants a value");
        if (w[i] == "prev") {
            p.prev = w[i + 1];
        } else if (w[i] == "talk" || w[i] == "npc") {
            if (!nums(w, i + 1, 1, w[i] == "talk" ? &p.talk : &p.npcType))
                return false;
        } else {
            return fail("a person has no '" + w[i] + "'");
        }
    }
    // Kept because the parser has moved on by the time the people are looked at as a whole.
    p.line = lines.number;
    r->people.push_back(p);
    return true;
}

bool Parser::level(const std::vector<std::string>& w)
{
    int z;
    if (!nums(w, 1, 1, &z))
        return false;
    if (z < 0 || z >= r->levels)
        return fail("the dungeon has no level " + w[1]);
    std::vector<std::string> art;
    int first = lines.number + 1;
    if (!rows(&art))
        return false;
    if (art.size() != 8)
        return fail("a level is 8 rows");
    // Each row must be exactly 8 long. Trailing blanks were already cut, so a row cannot be padded
    // with them.
    for (int y = 0; y < 8; ++y) {
        lines.number = first + y;
        if (art[size_t(y)].size() != 8)
            return fail("a level's row is 8 characters");
        for (int x = 0; x < 8; ++x) {
            auto b = shared.dungeon.find(art[size_t(y)][size_t(x)]);
            if (b == shared.dungeon.end())
                return fail(std::string("the dungeon character '") + art[size_t(y)][size_t(x)] +
                            "' is in no legend");
            // Levels follow each other, 64 bytes each, row by row: x 3, y 2 on level 1 is byte 3 +
            // 8 * (2 + 8) = 83.
            r->dungeon[size_t(x + 8 * (y + 8 * z))] = uint8_t(b->second);
        }
    }
    lines.number = first + 8;
    return true;
}

// Called with the "room" line just read, and consumes the lines up to the room's own "end". The
// art inside has an "end" of its own, taken by rows, so the two do not mix. The room joins the
// recipe only when complete, in file order.
bool Parser::room()
{
    static const char* const sides[] = {"north", "east", "south", "west"};
    RecipeRoom room;
    room.line = lines.number;
    std::string line;
    while (lines.next(&line)) {
        std::vector<std::string> w = words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        int n[6];
        if (w[0] == "end") {
            // 11 x 11 tiles make 121, so a room without art is refused here, and so is one with
            // two art blocks, which would hold 242.
            if (room.tiles.size() != 121)
                return fail("a room has 11 rows of art");
            r->roomList.push_back(room);
            return true;
        }
        if (w[0] == "art") {
            std::vector<std::string> art;
            int first = lines.number + 1;
            if (!rows(&art))
                return false;
            if (art.size() != 11)
                return fail("a room is 11 rows");
            for (size_t y = 0; y < 11; ++y) {
                lines.number = first + int(y);
                if (art[y].size() != 11)
                    return fail("a room's row is 11 characters");
                for (char ch : art[y]) {
                    std::string name;
                    if (!tileOf(ch, &name))
                        return false;
                    room.tiles.push_back(name);
                }
            }
            lines.number = first + 11;
        } else if (w[0] == "creature") {
            if (w.size() < 2 || !nums(w, 2, 2, n))
                return fail("creature TILE X Y");
            // Checked before adding, so the seventeenth creature is the one refused; the triggers
            // below work alike with the fifth.
            if (room.creatures.size() == 16)
                return fail("a room holds 16 creatures");
            room.creatures.push_back({w[1], n[0], n[1]});
        } else if (w[0] == "trigger") {
            if (w.size() < 2 || !nums(w, 2, 6, n))
                return fail("trigger TILE X Y X1 Y1 X2 Y2");
            if (room.triggers.size() == 4)
                return fail("a room has 4 triggers");
            room.triggers.push_back({w[1], n[0], n[1], n[2], n[3], n[4], n[5]});
        } else if (w[0] == "start") {
            int side = -1;
            for (int i = 0; i < 4; ++i)
                if (w.size() > 1 && w[1] == sides[i])
                    side = i;
            // Ten words are "start", the side and the 8 cells; fewer or more are refused, so the
            // loop can index without further checks.
            if (side < 0 || w.size() != 10)
                return fail("start north|east|south|west and 8 cells X,Y");
            for (int k = 0; k < 8; ++k) {
                std::string cell = w[size_t(2 + k)];
                // "3,4" gives x 3 and y 4. A blank after the comma would split the cell into two
                // words and fail the count above.
                size_t comma = cell.find(',');
                if (comma == std::string::npos ||
                    !number(cell.substr(0, comma), &room.startX[side][k]) ||
                    !number(cell.substr(comma + 1), &room.startY[side][k]))
                    return fail("'" + cell + "' is no cell X,Y");
            }
            // Tells a side whose starts were given from one whose arrays merely hold their initial
            // zeros.
            room.sides[side] = true;
        } else {
            return fail("a room has no '" + w[0] + "'");
        }
    }
    return fail("the room has no 'end'");
}

// Reads the recipe from the header to the end of the file and stops at the first fault. Apart from
// the header, order matters only where lines build on each other, such as legend before art.
bool Parser::run()
{
    std::string line;
    bool started = false;
    while (lines.next(&line)) {
        std::vector<std::string> w = words(line);
        // Only the first word is tested for '#', so "legend # TILE" is still a legend line.
        if (w.empty() || w[0][0] == '#')
            continue;
        if (!started) {
            if (!header(w))
                return false;
            started = true;
            continue;
        }
        int n[2];
        if (w[0] == "legend") {
            if (w.size() != 3 || w[1].size() != 1)
                return fail("legend C TILE");
            local[w[1][0]] = w[2];
        } else if (w[0] == "fill") {
            std::string name;
            if (w.size() != 2 || w[1].size() != 1)
                return fail("fill C");
            if (!tileOf(w[1][0], &name))
                return false;
            // Replaces every cell, including art drawn so far, so a fill has to stand before the
            // art it is meant to lie under.
            for (std::string& cell : r->cells)
                cell = name;
        } else if (w[0] == "chunk") {
            if (!nums(w, 1, 1, n) || n[0] < 0 || n[0] > 255)
                return fail("chunk N (0 to 255)");
            // Replaces the chunk size that a world's header gave, if there was one.
            r->chunk = n[0];
        } else if (w[0] == "art") {
            if (!art(w))
                return false;
        } else if (w[0] == "walkable") {
            if (!nums(w, 1, 2, n))
                return false;
            r->walkable.push_back({n[0], n[1]});
        } else if (w[0] == "person") {
            if (!person(w))
                return false;
        } else if (w[0] == "creature" || w[0] == "party") {
            if (!nums(w, 1, 2, n))
                return false;
            (w[0] == "party" ? r->partyStarts : r->creatureStarts).push_back({n[0], n[1]});
        } else if (w[0] == "level") {
            if (!level(w))
                return false;
        } else if (w[0] == "room") {
            if (!room())
                return false;
        } else {
            return fail("unknown line '" + w[0] + "'");
        }
    }
    if (!started)
        return fail("the recipe is empty");
    return true;
}

} // namespace

// Adds to what *out already holds; a character defined twice keeps its last meaning. Tiles and
// dungeon characters are separate maps, so one character may stand in both. Dungeon bytes go
// through number and may be written in hexadecimal.
bool mapsrecipe_readLegend(const std::string& path, Legend* out, std::string* why)
{
    Lines lines;
    lines.in.open(path);
    lines.path = path;
    if (!lines.in) {
        *why = "cannot read " + path;
        return false;
    }
    std::string line;
    while (lines.next(&line)) {
        std::vector<std::string> w = words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        int b;
        if (w.size() == 3 && w[1].size() == 1 && w[0] == "tile") {
            out->tiles[w[1][0]] = w[2];
        } else if (w.size() == 3 && w[1].size() == 1 && w[0] == "dungeon" && number(w[2], &b) &&
                   b >= 0 && b <= 255) {
            out->dungeon[w[1][0]] = b;
        } else {
            *why = lines.at() + "a legend line is 'tile C TILE' or 'dungeon C BYTE'";
            return false;
        }
    }
    return true;
}

// *out should be a fresh Recipe, as people, rooms and starts are appended to its lists. After a
// false result it may hold the part read before the fault.
bool mapsrecipe_read(const std::string& path, const Legend& legend, Recipe* out,
                     std::string* why)
{
    Parser p{Lines(), legend, {}, out, why};
    p.lines.in.open(path);
    p.lines.path = path;
    out->source = path;
    if (!p.lines.in) {
        *why = "cannot read " + path;
        return false;
    }
    return p.run();
}

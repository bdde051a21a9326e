// Map recipes into the played game's map files and the module's map
// chunks, and the checks that keep recipes and configuration in step.
//
// File layouts (all tile bytes are save ids):
//   world, shrine  the tile data: chunks row by row, rows inside a chunk
//   town           the tile data, then the people table: 32 slots, one
//                  column of 32 bytes per field (tile, x, y, previous tile,
//                  64 unread bytes, movement code, conversation number)
//   combat         a 64-byte start table (creature x[16], y[16], party
//                  x[8], y[8], 16 unread), then the tile data
//   dungeon        levels x 64 dungeon bytes, then a 256-byte record a room
// A module chunk is a 16-byte header (magic 0x016D, width, height, the
// chunk size at byte 7, a town's person count at byte 10) followed by the
// same layout, except that a town's people are 12-byte person records.

#include "tools/mkvndata/maps.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

// A dungeon room is 11 cells a side, so room coordinates run from 0 to 10 and each fits the four
// bits that a trigger byte gives it.
const int kRoomSize = 11;

std::string lower(std::string s)
{
    // The cast to uint8_t matters: std::tolower is undefined for a negative char other than EOF,
    // which bytes above 0x7F become where char is signed.
    for (char& ch : s)
        ch = char(std::tolower(uint8_t(ch)));
    return s;
}

// The save byte of a cell's tile ("name" or "name/frame").
bool byteOf(const ConfWorld& conf, const std::string& cell, uint8_t* out, std::string* why)
{
    // A name without a slash is taken whole, as substr with npos runs to the end, and means frame
    // 0.
    size_t slash = cell.find('/');
    std::string name = cell.substr(0, slash);
    int frame = slash == std::string::npos ? 0 : std::atoi(cell.c_str() + slash + 1);
    auto id = conf.saveIds.find(name);
    if (id == conf.saveIds.end()) {
        *why = "the tile " + name + " has no save id";
        return false;
    }
    // The save-id entry pairs the first byte with the number of frames that follow on from it.
    // With an entry of (0x20, 4), "name/2" gives 0x22, while "name/4" is refused because 0x24
    // would belong to some other tile.
    if (frame < 0 || frame >= id->second.second) {
        *why = "the tile " + name + " has no frame " + std::to_string(frame) + " among its save ids";
        return false;
    }
    *out = uint8_t(id->second.first + frame);
    return true;
}

// Turns one recipe into the bytes of its file or chunk. Each method appends to the same vector, so
// the order of the calls in run() is the file layout. A method that returns false has left its
// reason in *why, and the caller stops at once. The struct holds references and pointers only, so
// it must not outlive the recipe and the configuration.
struct Encoder {
    const Recipe& r;
    const ConfWorld& conf;
    std::vector<uint8_t>* out;
    std::string* why;

    // The result is always false, so that a check can report and leave in one return statement.
    bool fail(const std::string& text)
    {
        *why = r.source + ": " + text;
        return false;
    }
    bool byte(const std::string& cell, uint8_t* b)
    {
        std::string reason;
        // fail() runs only when the lookup fails, and puts the recipe's source in front of the
        // reason that byteOf gave.
        return byteOf(conf, cell, b, &reason) || fail(reason);
    }
    // Low byte first, whatever the host's byte order: 0x016D goes out as 6D 01.
    void put16(unsigned v)
    {
        out->push_back(uint8_t(v));
        out->push_back(uint8_t(v >> 8));
    }

    bool tiles(int chunk)
    {
        // A chunk size of 0 makes the whole map one chunk, which gives plain row order.
        int cw = chunk ? chunk : r.width, ch = chunk ? chunk : r.height;
        if (r.width % cw || r.height % ch)
            return fail("the size is no whole number of chunks");
        // The outer two loops pick the chunk and the inner two the cell in it, while r.cells stays
        // in rows of the full map. On a map 64 wide with chunks of 32, cell (33, 1) is column 1,
        // row 1 of the second chunk, so it is written at 1024 + 32 + 1 = 1057 and read from 1 * 64
        // + 33 = 97.
        for (int j = 0; j < r.height / ch; ++j)
            for (int i = 0; i < r.width / cw; ++i)
                for (int y = 0; y < ch; ++y)
                    for (int x = 0; x < cw; ++x) {
                        uint8_t b;
                        if (!byte(r.cells[size_t(j * ch + y) * r.width + size_t(i * cw + x)], &b))
                            return false;
                        out->push_back(b);
                    }
        return true;
    }

    bool peopleTable()
    {
        // A recipe's movement is an index from 0 to 3 into these file codes. The module's person
        // records store the index itself instead.
        static const uint8_t codes[4] = {0x00, 0x01, 0x80, 0xFF};
        if (r.people.size() > 32)
            return fail("a town file holds 32 people");
        // Slots without a person stay zero in every column, and so do the 64 bytes from 128 that
        // no field uses.
        std::vector<uint8_t> t(256, 0);
        for (size_t s = 0; s < r.people.size(); ++s) {
            const RecipePerson& p = r.people[s];
            uint8_t tile, prev;
            if (!byte(p.tile, &tile) || !byte(p.prev, &prev))
                return false;
            if (p.talk < 0 || p.talk > 255)
                return fail("a conversation number is 0 to 255");
            // Person s has one byte in each 32-byte column, so the person in slot 3 has its tile
            // at 3, its x at 35 and its conversation number at 227.
            t[s] = tile;
            t[32 + s] = uint8_t(p.x);
            t[64 + s] = uint8_t(p.y);
            t[96 + s] = prev;
            t[192 + s] = codes[p.movement];
            t[224 + s] = uint8_t(p.talk);
        }
        out->insert(out->end(), t.begin(), t.end());
        return true;
    }

    bool personRecords()
    {
        // A record is 2 + 2 + 1 + 1 + 2 + 2 + 2 = 12 bytes. The number of records stands in the
        // chunk header, so there is no padding to 32 slots here, and the previous tile is not
        // stored.
        for (const RecipePerson& p : r.people) {
            uint8_t tile;
            if (!byte(p.tile, &tile))
                return false;
            put16(unsigned(p.npcType));
            put16(unsigned(p.talk));
            out->push_back(tile);
            out->push_back(0);
            put16(unsigned(p.x));
            put16(unsigned(p.y));
            put16(unsigned(p.movement));
        }
        return true;
    }

    bool starts()
    {
        if (r.creatureStarts.size() > 16 || r.partyStarts.size() > 8)
            return fail("a combat screen has 16 creature and 8 party starts");
        // Unused starts stay (0, 0), and the last 16 bytes stay zero. The table has a fixed size,
        // so the tiles after it begin at byte 64 however few starts are given.
        std::vector<uint8_t> t(64, 0);
        for (size_t i = 0; i < r.creatureStarts.size(); ++i) {
            t[i] = uint8_t(r.creatureStarts[i].first);
            t[16 + i] = uint8_t(r.creatureStarts[i].second);
        }
        for (size_t i = 0; i < r.partyStarts.size(); ++i) {
            t[32 + i] = uint8_t(r.partyStarts[i].first);
            t[40 + i] = uint8_t(r.partyStarts[i].second);
        }
        out->insert(out->end(), t.begin(), t.end());
        return true;
    }

    bool room(const RecipeRoom& room)
    {
        // The record has fixed places: triggers from 0, creature tiles, x and y from 16, 32 and
        // 48, party starts from 64, and tiles from 128. An 11 x 11 room ends at byte 248, and the
        // bytes not written stay zero.
        std::vector<uint8_t> b(256, 0);
        for (size_t k = 0; k < room.triggers.size(); ++k) {
            const RecipeTrigger& t = room.triggers[k];
            if (!byte(t.tile, &b[4 * k]))
                return false;
            // Each cell is packed with x in the high four bits and y in the low four, so (3, 10)
            // becomes 0x3A. A coordinate above 15 would spill out of its half.
            b[4 * k + 1] = uint8_t(t.x << 4 | t.y);
            b[4 * k + 2] = uint8_t(t.x1 << 4 | t.y1);
            b[4 * k + 3] = uint8_t(t.x2 << 4 | t.y2);
        }
        for (size_t k = 0; k < room.creatures.size(); ++k) {
            if (!byte(room.creatures[k].tile, &b[16 + k]))
                return false;
            b[32 + k] = uint8_t(room.creatures[k].x);
            b[48 + k] = uint8_t(room.creatures[k].y);
        }
        for (int side = 0; side < 4; ++side)
            for (int k = 0; k < 8; ++k) {
                // Each side takes 16 bytes, eight x and then eight y: side 2 has its x from 96 and
                // its y from 104.
                b[size_t(64 + 16 * side + k)] = uint8_t(room.startX[side][k]);
                b[size_t(72 + 16 * side + k)] = uint8_t(room.startY[side][k]);
            }
        for (size_t i = 0; i < room.tiles.size(); ++i)
            if (!byte(room.tiles[i], &b[128 + i]))
                return false;
        out->insert(out->end(), b.begin(), b.end());
        return true;
    }

    bool run()
    {
        // The vector is emptied first, so the caller's old bytes are lost even when encoding
        // fails. After a failure it may hold the part written so far, which is no usable file.
        out->clear();
        // A chunk id of 0 or more marks a recipe for the module, and a negative one a recipe for a
        // file, which gets no header.
        bool chunk = r.chunkId >= 0;
        if (chunk) {
            // These pushes must add up to 16 bytes. The zero byte before the chunk size is what
            // puts that size at byte 7, and the put16 after it puts the person count at byte 10.
            put16(0x016D);
            put16(unsigned(r.width));
            put16(unsigned(r.height));
            out->push_back(0);
            out->push_back(uint8_t(r.chunk));
            put16(0);
            put16(r.kind == RECIPE_TOWN ? unsigned(r.people.size()) : 0);
            put16(0);
            put16(0);
        }
        switch (r.kind) {
        case RECIPE_WORLD:
        case RECIPE_SHRINE:
            return tiles(r.chunk);
        case RECIPE_TOWN:
            // Only the people differ between the two town forms. The && keeps people from being
            // written after tiles that failed, so *why keeps the first reason.
            return tiles(r.chunk) && (chunk ? personRecords() : peopleTable());
        case RECIPE_COMBAT:
            return starts() && tiles(r.chunk);
        case RECIPE_DUNGEON:
            out->insert(out->end(), r.dungeon.begin(), r.dungeon.end());
            for (const RecipeRoom& room : r.roomList)
                if (!this->room(room))
                    return false;
            return true;
        }
        // Reached only when the kind matches no case, since each case returns.
        return fail("unknown kind");
    }
};

//----------------------------------------------------------------------------
// Checks

struct Checker {
    // Both are borrowed from the caller of mapswrite_check and must outlive the checker.
    const std::vector<Recipe>& recipes;
    const ConfWorld& conf;
    // Faults pile up one to a line, so a single run shows them all; an empty text means that the
    // checks found nothing.
    std::ostringstream faults;

    void fault(const std::string& where, const std::string& text)
    {
        faults << where << ": " << text << "\n";
    }
    // The name of what a recipe makes, used to find two recipes for one target. The "MA:" form
    // keeps chunk ids apart from plain file names.
    static std::string name(const Recipe& r)
    {
        return r.chunkId >= 0 ? "MA:" + std::to_string(r.chunkId) : r.file;
    }
    const Recipe* recipeOf(const ConfMap& m) const
    {
        // A map without a file is made from the chunk with the map's own id; a map with one is
        // matched by file name, whatever the case of its letters. The first match wins.
        for (const Recipe& r : recipes)
            if (m.file.empty() ? r.chunkId == m.id : lower(r.file) == lower(m.file))
                return &r;
        return nullptr;
    }
    const ConfMap* mapOf(int id) const
    {
        for (const ConfMap& m : conf.maps)
            if (m.id == id)
                return &m;
        return nullptr;
    }
    const std::string& cell(const Recipe& r, int x, int y) const
    {
        // Row by row and without a range check, so callers test x and y first.
        return r.cells[size_t(y) * r.width + size_t(x)];
    }
    bool creatureTile(const std::string& cellName) const
    {
        return conf.creatureTiles.count(cellName.substr(0, cellName.find('/'))) != 0;
    }
    // Whether the party on foot can stand on a cell.
    bool walkable(const Recipe& r, int x, int y) const
    {
        // The range test comes before cell() is called. It also lets callers pass positions from
        // the configuration unchecked and get false for those off the map.
        if (x < 0 || y < 0 || x >= r.width || y >= r.height)
            return false;
        std::string t = cell(r, x, y).substr(0, cell(r, x, y).find('/'));
        auto on = conf.walkOn.find(t);
        // One set bit under the mask 0x1E is enough. A tile missing from walkOn is refused, and so
        // is a creature's tile, even where its mask would allow it.
        return on != conf.walkOn.end() && (on->second & 0x1E) && !creatureTile(t);
    }

    void recipe(const Recipe& r);
    void record(const ConfMap& m);
    void portals(const ConfMap& from);
};

void Checker::recipe(const Recipe& r)
{
    const std::string where = r.source;
    // Dungeons are left out because their levels are in r.dungeon. Only the first empty cell is
    // told, so that an undrawn map gives one fault and not hundreds. Index 25 at width 11 is told
    // as (3, 2).
    for (size_t i = 0; i < r.cells.size() && r.kind != RECIPE_DUNGEON; ++i)
        if (r.cells[i].empty()) {
            fault(where, "the cell (" + std::to_string(i % size_t(r.width)) + ", " +
                             std::to_string(i / size_t(r.width)) + ") has no tile");
            break;
        }
    for (const RecipePerson& p : r.people) {
        std::string at = where + ":" + std::to_string(p.line);
        if (r.kind != RECIPE_TOWN)
            fault(at, "only towns have people");
        if (p.x < 0 || p.y < 0 || p.x >= r.width || p.y >= r.height)
            fault(at, "the person stands outside the town");
        if (!creatureTile(p.tile))
            fault(at, "no creature shows the tile " + p.tile);
    }
    auto inside = [&](int x, int y, int w, int h) { return x >= 0 && y >= 0 && x < w && y < h; };
    for (const auto& s : r.creatureStarts)
        if (!inside(s.first, s.second, r.width, r.height))
            fault(where, "a creature start lies outside the screen");
    for (const auto& s : r.partyStarts)
        if (!walkable(r, s.first, s.second))
            fault(where, "a party start (" + std::to_string(s.first) + ", " +
                             std::to_string(s.second) + ") cannot be walked on");
    if ((!r.creatureStarts.empty() || !r.partyStarts.empty()) && r.kind != RECIPE_COMBAT)
        fault(where, "only combat screens have starts");
    for (const auto& w : r.walkable)
        if (!walkable(r, w.first, w.second))
            fault(where, "the cell (" + std::to_string(w.first) + ", " + std::to_string(w.second) +
                             ") cannot be walked on");
    // Ladders join levels: a way down on one level is a way up on the next.
    for (int z = 0; z < r.levels && r.kind == RECIPE_DUNGEON; ++z)
        for (int i = 0; i < 64; ++i) {
            // The high four bits give the kind of cell: 0x10 a ladder up, 0x20 one down, 0x30
            // both. The low bits play no part here.
            int kind = r.dungeon[size_t(z * 64 + i)] & 0xF0;
            bool down = kind == 0x20 || kind == 0x30, up = kind == 0x10 || kind == 0x30;
            // Below the last level counts as 0, so a ladder down there is a fault. Above level 0
            // counts as a ladder down, so a ladder up from the first level, which leaves the
            // dungeon, passes.
            int below = z + 1 < r.levels ? r.dungeon[size_t((z + 1) * 64 + i)] & 0xF0 : 0;
            int above = z > 0 ? r.dungeon[size_t((z - 1) * 64 + i)] & 0xF0 : 0x20;
            std::string cellName = "(" + std::to_string(i % 8) + ", " + std::to_string(i / 8) +
                                   ", " + std::to_string(z) + ")";
            if (down && below != 0x10 && below != 0x30)
                fault(where, "the ladder down at " + cellName + " meets no ladder up");
            if (up && above != 0x20 && above != 0x30)
                fault(where, "the ladder up at " + cellName + " meets no ladder down");
        }
    if (r.kind == RECIPE_DUNGEON && int(r.roomList.size()) != r.rooms)
        fault(where, "the dungeon says " + std::to_string(r.rooms) + " rooms and draws " +
                         std::to_string(r.roomList.size()));
    for (const RecipeRoom& room : r.roomList) {
        std::string at = where + ":" + std::to_string(room.line);
        for (const RecipeRoomCreature& k : room.creatures) {
            if (!inside(k.x, k.y, kRoomSize, kRoomSize))
                fault(at, "a creature starts outside the room");
            if (!creatureTile(k.tile))
                fault(at, "no creature shows the tile " + k.tile);
        }
        for (const RecipeTrigger& t : room.triggers)
            if (!inside(t.x, t.y, kRoomSize, kRoomSize) || !inside(t.x1, t.y1, kRoomSize, kRoomSize) ||
                !inside(t.x2, t.y2, kRoomSize, kRoomSize))
                fault(at, "a trigger names a cell outside the room");
        for (int side = 0; side < 4; ++side) {
            if (!room.sides[side])
                fault(at, "the party's starts of every side are given");
            // A side that was not given is skipped here, so it yields the one fault above and none
            // for its eight positions.
            for (int k = 0; k < 8 && room.sides[side]; ++k)
                if (!inside(room.startX[side][k], room.startY[side][k], kRoomSize, kRoomSize))
                    fault(at, "a party start lies outside the room");
        }
    }
}

void Checker::record(const ConfMap& m)
{
    std::string where = "map " + std::to_string(m.id);
    const Recipe* r = recipeOf(m);
    if (!r) {
        fault(where, m.file.empty() ? "no recipe makes its module chunk"
                                    : "no recipe makes its file " + m.file);
        // All the checks below read the recipe, so there is nothing more to compare without one.
        return;
    }
    if (int(r->kind) != m.type)
        fault(where, "its recipe " + r->source + " draws another kind of map");
    if (m.levels != 1 && m.type != RECIPE_DUNGEON)
        fault(where, "only dungeons have more than one level");
    if (m.type == RECIPE_DUNGEON) {
        if (m.width != 8 || m.height != 8)
            fault(where, "a dungeon is 8 x 8");
        if (m.levels != r->levels || m.rooms != r->rooms)
            fault(where, "its levels and rooms differ from those of " + r->source);
        // Room cells pick a room by their low four bits; in the abyss each
        // pair of levels has rooms of its own.
        for (int z = 0; z < r->levels; ++z)
            for (int i = 0; i < 64; ++i) {
                uint8_t b = r->dungeon[size_t(z * 64 + i)];
                // On map 24 a byte of 0xD3 on level 5 means room 3 + 16 * (5 / 2) = 35, so the map
                // needs at least 36 rooms. In another dungeon the same byte is room 3.
                int index = (b & 0x0F) + (m.id == 24 ? 16 * (z / 2) : 0);
                if ((b & 0xF0) == 0xD0 && index >= m.rooms)
                    fault(where, "level " + std::to_string(z) + " enters room " +
                                     std::to_string(index) + " of " + std::to_string(m.rooms));
            }
    } else if (!m.file.empty()) {
        if (m.width != r->width || m.height != r->height)
            fault(where, "its size differs from that of " + r->source);
        // A chunk size of 0 stands for the whole map on both sides. Putting the full size in its
        // place lets a map that says 0 agree with a recipe that spells the size out.
        int cw = m.chunkWidth ? m.chunkWidth : m.width, ch = m.chunkHeight ? m.chunkHeight : m.height;
        int rc = r->chunk ? r->chunk : r->width;
        if (cw != rc || ch != (r->chunk ? r->chunk : r->height))
            fault(where, "its chunk size differs from that of " + r->source);
    }
    for (const auto& l : m.labels) {
        int x = l.second[0], y = l.second[1];
        if (m.type == RECIPE_DUNGEON)
            continue;
        // This one label is tested against bit 0x02 of the tile's movement mask; the others must
        // lie where the party can walk.
        bool sea = l.first == "lockelake";
        std::string t = x >= 0 && y >= 0 && x < r->width && y < r->height ? cell(*r, x, y) : "";
        auto mask = conf.movement.find(t.substr(0, t.find('/')));
        bool ok = sea ? mask != conf.movement.end() && (mask->second & 0x02) : walkable(*r, x, y);
        if (!ok)
            fault(where, "the label " + l.first + " lies on " + (t.empty() ? "no cell" : t));
    }
}

void Checker::portals(const ConfMap& from)
{
    const Recipe* here = recipeOf(from);
    for (const ConfPortal& p : from.portals) {
        std::string where = "map " + std::to_string(from.id) + " portal at (" +
                            std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        // A map without a recipe is passed over, since record() already tells of it. Portals
        // inside dungeons have no cell in r.cells to test.
        if (here && from.type != RECIPE_DUNGEON && !walkable(*here, p.x, p.y))
            fault(where, "the party cannot stand on the portal");
        const ConfMap* to = mapOf(p.destination);
        const Recipe* there = to ? recipeOf(*to) : nullptr;
        if (!to) {
            fault(where, "it leads to no map");
        } else if (there && to->type == RECIPE_DUNGEON) {
            int x = p.startX, y = p.startY, z = p.startLevel;
            // The range tests must come first, as they guard the index. Cell (3, 2) on level 1 is
            // byte 3 + 8 * (2 + 8) = 83, and a high half of 0xF0 is a wall.
            if (x < 0 || y < 0 || x > 7 || y > 7 || z < 0 || z >= there->levels ||
                (there->dungeon[size_t(x + 8 * (y + 8 * z))] & 0xF0) == 0xF0)
                fault(where, "it puts the party into a wall of " + there->source);
        } else if (there && !walkable(*there, p.startX, p.startY)) {
            fault(where, "its start cannot be walked on in " + there->source);
        }
    }
}

} // namespace

// Returns false with the reason in *why when the recipe cannot be written. The people's and
// starts' positions are cut to bytes without a check here; mapswrite_check is what compares them
// with the map's size.
bool mapswrite_encode(const Recipe& r, const ConfWorld& conf, std::vector<uint8_t>* out,
                      std::string* why)
{
    Encoder e{r, conf, out, why};
    return e.run();
}

std::string mapswrite_check(const std::vector<Recipe>& recipes, const ConfWorld& conf)
{
    Checker k{recipes, conf, {}};
    std::set<std::string> names;
    for (const Recipe& r : recipes) {
        // Names are compared in lower case, as recipeOf does, because it would never reach the
        // second of two recipes for one target. The duplicate still gets its own checks.
        if (!names.insert(lower(Checker::name(r))).second)
            k.fault(r.source, "another recipe makes " + Checker::name(r) + " too");
        k.recipe(r);
    }
    // Each map goes through record() as well as portals(), which is why portals() can stay silent
    // about a missing recipe at either end.
    for (const ConfMap& m : conf.maps) {
        k.record(m);
        k.portals(m);
    }
    return k.faults.str();
}

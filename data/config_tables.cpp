// Configuration tables: the blocks of the merged CONF context turned into
// the game's layouts, armour, weapons, tile rules, tile set, save ids, maps
// with their labels, portals and moongates, creature templates, and the
// item words of the vendors' script.
//
// Records are read in block order; a record whose values have the wrong
// types ends its block's walk, and what was read before stays.  Ids that
// index the tables are checked here: a map id must fit its byte, and
// creature ids must run from 0 without a gap, since every slot below the
// table's length is promised to hold a template.
//
// Index:
//   Cells
//   Layouts, armour, weapons
//   Tile rules and the tile set
//   Save ids
//   Maps and portals
//   Creatures
//   Item words

#include "data/config_zephel.h"

#include "data/services.h"
#include "data/settings.h"
#include "platform/error.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

//----------------------------------------------------------------------------
// Cells

namespace {

bool isWord(const UCell* c) { return ur_is(c, UT_WORD); }
bool isCoord(const UCell* c) { return ur_is(c, UT_COORD); }
bool isString(const UCell* c) { return ur_is(c, UT_STRING); }
bool isFile(const UCell* c) { return ur_is(c, UT_FILE); }
bool isNone(const UCell* c) { return ur_is(c, UT_NONE); }
bool isBlock(const UCell* c) { return ur_is(c, UT_BLOCK); }
bool isInt(const UCell* c) { return ur_is(c, UT_INT); }
bool isWordOrNone(const UCell* c) { return isWord(c) || isNone(c); }

int coordLength(const UCell* c)
{
    // The length is capped at UR_COORD_MAX, so a test such as "more than 3 elements" never
    // promises more than a coord cell can hold.
    return c->coord.len < UR_COORD_MAX ? c->coord.len : UR_COORD_MAX;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* fmt, ...)
{
    char buf[1000];
    va_list args;
    va_start(args, fmt);
    // A message longer than 999 characters is cut, not overrun, as vsnprintf keeps the terminator
    // within the buffer.
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// This counts the cells still to be read, not the whole block: it shrinks as a walk moves its
// iterator on.
int32_t blockLength(const UBlockIt& it) { return int32_t(it.end - it.it); }

} // namespace

uint32_t ConfigZephel::confStringId(const UCell* cell)
{
    // The id is the index of the string's buffer, which confString later turns back into text. The
    // caller must already have checked that the cell is a string or file.
    UIndex n = cell->series.buf;
    // The names of the tables are read as C text: give each a terminator
    // of its own element size.
    if (n > 0) {
        UDataBuffer* buf = ur_storeBuffer(thread_, n);
        // One more element is reserved and zeroed, but used is not raised, so the script still
        // sees the string at its old length. If the reserve fails the id is returned anyway, and
        // confString tries again when the name is read.
        if (ur_arrReserve(buf, buf->used + 1)) {
            if (buf->elemSize == 2)
                buf->ptr.u16[buf->used] = 0;
            else
                buf->ptr.b[buf->used] = 0;
        }
    }
    return uint32_t(n);
}

static std::string tileNotFound(UThread* ut, uint16_t name)
{
    return format("Error: tile '%s' was not found in tileset", ur_atomCStr(ut, name));
}

//----------------------------------------------------------------------------
// Layouts, armour, weapons

std::string ConfigZephel::buildLayouts()
{
    UBlockIt it;
    // A missing block is not an error here. An empty string means success for all the table
    // builders, and any other text is the message of the failure.
    if (!blockIt(&it, CONF_LAYOUTS))
        return std::string();
    for (; blockLength(it) >= 6; it.it += 6) {
        const UCell* r = it.it;
        // A record is six cells. The words at positions 2 and 4 must be present, but their values
        // are not used.
        if (!isWord(r) || !isString(r + 1) || !isWord(r + 2) || !isCoord(r + 3) ||
            !isWord(r + 4) || !isCoord(r + 5))
            break;
        const char* kind = symbolName(ur_atom(r));
        Layout l;
        l.name = confStringId(r + 1);
        // The kind is told by its word, in any letter case: gem gives 1, dungeon_gem gives 2, and
        // any other word gives 0.
        l.kind = strcasecmp(kind, "gem") == 0 ? 1 : strcasecmp(kind, "dungeon_gem") == 0 ? 2 : 0;
        l.tileWidth = confNum(r + 3, 0);
        l.tileHeight = confNum(r + 3, 1);
        l.x = confNum(r + 5, 0);
        l.y = confNum(r + 5, 1);
        l.width = confNum(r + 5, 2);
        l.height = confNum(r + 5, 3);
        configData.layouts.push_back(l);
    }
    return std::string();
}

std::string ConfigZephel::buildArmour()
{
    UBlockIt it;
    if (!blockIt(&it, CONF_ARMOUR))
        return std::string();
    std::vector<Armor>& table = configData.armour;
    table.reserve(size_t(blockLength(it) / 2));
    for (; blockLength(it) >= 2; it.it += 2) {
        if (!isString(it.it) || !isCoord(it.it + 1))
            break;
        Armor a;
        a.name = confStringId(it.it);
        // The index is taken before the push, so it equals the record's place in the table. The
        // first armour gets 0, and armorType returns this number.
        a.index = uint16_t(table.size());
        a.defense = uint16_t(confNum(it.it + 1, 0));
        a.classMask = uint16_t(confNum(it.it + 1, 1));
        table.push_back(a);
    }
    return std::string();
}

std::string ConfigZephel::buildWeapons()
{
    UBlockIt it;
    if (!blockIt(&it, CONF_WEAPONS))
        return std::string();
    std::vector<Weapon*>& table = configData.weaponList;
    // A weapon needs at least three cells; with one or two left the walk ends.
    while (blockLength(it) > 2) {
        const UCell* r = it.it;
        if (!isString(r) || !isString(r + 1) || !isCoord(r + 2))
            break;
        // The table holds pointers, so a weapon keeps its address while the vector grows.
        Weapon* w = new Weapon();
        w->abbrev = confStringId(r);
        w->name = confStringId(r + 1);
        w->range = uint16_t(confNum(r + 2, 0));
        w->damage = uint16_t(confNum(r + 2, 1));
        w->flags = uint16_t(confNum(r + 2, 2));
        w->classMask = uint16_t(confNum(r + 2, 3));
        // These are the tiles of a record that names none of its own: the two flash symbols, and 0
        // for no tile left behind.
        w->hitTile = symbols[SYM_HIT_FLASH];
        w->missTile = symbols[SYM_MISS_FLASH];
        w->leaveTile = 0;
        w->index = uint16_t(table.size());
        it.it += 3;
        // The tiles follow when the next value is not the next record's
        // abbreviation; each is taken only when it is a word.
        if (blockLength(it) >= 3 && !isString(it.it)) {
            if (isWord(it.it))
                w->hitTile = ur_atom(it.it);
            if (isWord(it.it + 1))
                w->missTile = ur_atom(it.it + 1);
            if (isWord(it.it + 2))
                w->leaveTile = ur_atom(it.it + 2);
            it.it += 3;
        }
        table.push_back(w);
    }
    return std::string();
}

//----------------------------------------------------------------------------
// Tile rules and the tile set

std::string ConfigZephel::buildTileRules()
{
    UBlockIt it;
    if (!blockIt(&it, CONF_TILERULES))
        return std::string();
    std::vector<TileRule>& rules = configData.tileRules;
    rules.reserve(size_t(blockLength(it) / 2));
    // Only the rules read count: a rule that was not read has no values.
    for (; blockLength(it) >= 2; it.it += 2) {
        const UCell* c = it.it + 1;
        if (!isWord(it.it) || !isCoord(c))
            break;
        TileRule r;
        r.name = ur_atom(it.it);
        r.speed = uint16_t(confNum(c, 0));
        r.effect = uint16_t(confNum(c, 1));
        // The length of the coord tells which parts are given. With 2 or 3 elements both direction
        // masks allow every direction; with 4 or 5 the masks are read but flags and movementMask
        // stay 0; from 6 on everything is read.
        bool dirs = coordLength(c) > 3;
        r.walkOnDirs = dirs ? uint16_t(confNum(c, 2)) : uint16_t(DIR_MASK_ALL);
        r.walkOffDirs = dirs ? uint16_t(confNum(c, 3)) : uint16_t(DIR_MASK_ALL);
        bool flags = coordLength(c) > 5;
        r.flags = flags ? uint16_t(confNum(c, 4)) : 0;
        r.movementMask = flags ? uint16_t(confNum(c, 5)) : 0;
        // Order matters here: the first rule pushed is the one tileRule falls back to.
        rules.push_back(r);
    }
    return std::string();
}

std::string ConfigZephel::buildTileset()
{
    UBlockIt it;
    // The result is not tested, since a missing tile set is not a success as in the other
    // builders. The walk counts on an empty range in that case, and the check for an empty list
    // below gives the message.
    blockIt(&it, CONF_TILESET);
    std::vector<ConfTileDef> tiles;
    tiles.reserve(size_t(blockLength(it) / 6));
    for (; blockLength(it) >= 6; it.it += 6) {
        const UCell* r = it.it;
        if (!isWord(r) || !isWordOrNone(r + 1) || !isWordOrNone(r + 2) ||
            !isWordOrNone(r + 3) || !isWordOrNone(r + 4) || !isCoord(r + 5))
            break;
        ConfTileDef t;
        t.name = ur_atom(r);
        // No rule bears the name 0xFFFF, so a tile without a rule word gets the first rule. The
        // pointer leads into configData.tileRules, which must therefore be built before the tiles
        // and not grow afterwards.
        t.rule = isWord(r + 1) ? tileRule(ur_atom(r + 1)) : tileRule(0xFFFF);
        if (isWord(r + 2)) {
            t.image = ur_atom(r + 2);
        } else {
            // A tile without an image word takes its own name with a prefix: the tile grass uses
            // the image tile_grass.
            std::string image = std::string("tile_") + symbolName(t.name);
            t.image = intern(image.c_str());
        }
        t.animation = isWord(r + 3) ? ur_atom(r + 3) : 0;
        t.frames = confNum(r + 5, 0);
        // Zero frames is read as a still tile with one frame, but a negative number fails the
        // whole build.
        if (t.frames == 0)
            t.frames = 1;
        else if (t.frames < 0)
            return format("Error: tile '%s' has %d frames", symbolName(t.name), t.frames);
        if (isWord(r + 4)) {
            t.hasDirections = true;
            t.directions = symbolName(ur_atom(r + 4));
        }
        // Bits 1, 2 and 3 are read and bit 0 is ignored. A value of 10, binary 1010, sets
        // replacement and dungeonTiling and leaves waterReplacement at 0.
        int flags = confNum(r + 5, 2);
        t.opacity = uint8_t(confNum(r + 5, 1));
        t.replacement = uint8_t((flags >> 1) & 1);
        t.waterReplacement = uint8_t((flags >> 2) & 1);
        t.dungeonTiling = uint8_t((flags >> 3) & 1);
        tiles.push_back(t);
    }
    // Every map, creature and save id names tiles, and every tile its rule.
    if (tiles.empty())
        return "The module defines no tile set";
    if (configData.tileRules.empty())
        return "The module defines no tile rules";
    if (!configBuilders.newTileset)
        return "The tile set cannot be built: the display has not installed its builders";
    std::string error;
    configData.tileset = configBuilders.newTileset(tiles.data(), uint32_t(tiles.size()), &error);
    // The builder may fail without a message. A general one is put in, because an empty string
    // would be taken for success.
    if (!configData.tileset)
        return error.empty() ? std::string("The tile set cannot be built") : error;
    // The count is set only once the tile set exists; buildCreatures uses it to size its table of
    // creatures by tile.
    tileCount = uint32_t(tiles.size());
    return std::string();
}

// The id of a tile of the tile set by name, or -1.
static int32_t tileByName(const Tileset* tileset, uint16_t name)
{
    // An unknown name, a missing tile set and a missing builder are not told apart, so the callers
    // report all three as a tile that was not found.
    return (tileset && configBuilders.tileId) ? configBuilders.tileId(tileset, name) : -1;
}

//----------------------------------------------------------------------------
// Save ids

std::string ConfigZephel::buildSaveIds()
{
    UBlockIt it;
    if (!blockIt(&it, CONF_SAVEIDS))
        return std::string();
    // A first pass counts the words, so that the table can be allocated at one go before ids are
    // added.
    uint32_t words = 0;
    for (const UCell* c = it.it; c != it.end; ++c)
        words += isWord(c) ? 1 : 0;
    VarnelSaveIds& ids = configData.saveIds;
    if (!ids.alloc(VarnelSaveIds::kBytes, words, this, configData.tileset))
        return "Out of memory";
    int64_t next = 0;       // the next played-game byte
    int32_t count = 1;
    bool overflowWarned = false;
    for (; it.it != it.end; ++it.it) {
        const UCell* c = it.it;
        // A number is the count for the next word only. In 4 grass water, grass takes bytes 0 to 3
        // and water takes byte 4, since the count falls back to 1 after each word.
        if (isInt(c)) {
            // A count outside 1 to kBytes is replaced by 1 after a warning, so the next word still
            // gets a byte. The limit also keeps the running sum small.
            if (ur_int(c) < 1 || ur_int(c) > int64_t(VarnelSaveIds::kBytes)) {
                errorWarning("vn-save-ids count %lld out of range", (long long) ur_int(c));
                count = 1;
            } else {
                count = int32_t(ur_int(c));
            }
        } else if (isWord(c)) {
            int32_t tile = tileByName(configData.tileset, ur_atom(c));
            if (tile < 0)
                return tileNotFound(thread_, ur_atom(c));
            // Once the bytes are used up, the position passed on stays at kBytes. The walk goes
            // on, so later words are still checked against the tile set, but the warning about the
            // overflow is given once.
            int32_t byte = next < VarnelSaveIds::kBytes ? int32_t(next) : int32_t(VarnelSaveIds::kBytes);
            if (!ids.addId(byte, count, uint16_t(tile)) && next + count > VarnelSaveIds::kBytes &&
                !overflowWarned) {
                errorWarning("vn-save-ids name more than %u bytes; the rest is dropped",
                             VarnelSaveIds::kBytes);
                overflowWarned = true;
            }
            next += count;
            count = 1;
        } else {
            errorWarning("vn-save-ids expected word!");
        }
    }
    return std::string();
}

//----------------------------------------------------------------------------
// Maps and portals

bool ConfigZephel::makePortal(UBlockIt* it, ConfPortalDef* out, std::string* error)
{
    // False has two meanings. With error empty, the list has ended or the next cells are no
    // portal; with error set, the portal names an unknown condition. The caller has to look at
    // error to tell them apart.
    if (blockLength(*it) < 5)
        return false;
    const UCell* r = it->it;
    if (!(isString(r) || isNone(r)) || !isWordOrNone(r + 1) || !isCoord(r + 2) ||
        !isCoord(r + 3) || !(isCoord(r + 4) || isNone(r + 4)))
        return false;
    // A fresh record is filled and copied out only at the end. The caller uses the same variable
    // for each portal, so a condition or retroactive place must not linger from the one before.
    ConfPortalDef p;
    if (isWord(r + 1)) {
        uint16_t cond = ur_atom(r + 1);
        if (cond == symbols[SYM_SHRINE]) {
            p.condition = CONF_PORTAL_SHRINE;
        } else if (cond == symbols[SYM_ABYSS]) {
            p.condition = CONF_PORTAL_ABYSS;
        } else {
            *error = format("Unknown portal condition %s", symbolName(cond));
            return false;
        }
    }
    // Id 0 stands for no message; confString turns it into an empty string.
    p.message = isString(r) ? confStringId(r) : 0;
    p.coords = Coords(confNum(r + 2, 0), confNum(r + 2, 1), confNum(r + 2, 2));
    p.startX = confNum(r + 2, 3);
    p.startY = confNum(r + 2, 4);
    p.startLevel = confNum(r + 2, 5);
    p.destination = uint8_t(confNum(r + 3, 0));
    // The cast through 16 bits stops the sign from spreading: -1 becomes 65535 and not 0xFFFFFFFF.
    p.triggers = uint32_t(uint16_t(confNum(r + 3, 1)));
    p.saveLocation = confNum(r + 3, 2) != 0;
    p.transports = uint32_t(uint16_t(confNum(r + 3, 3)));
    if (isCoord(r + 4)) {
        p.hasRetroactive = true;
        p.retroCoords = Coords(confNum(r + 4, 0), confNum(r + 4, 1), confNum(r + 4, 2));
        p.retroMap = uint8_t(confNum(r + 4, 3));
    }
    *out = p;
    // The iterator moves only when a portal was read, so after a failure it still stands on the
    // cells that were refused.
    it->it += 5;
    return true;
}

namespace {

void readLabels(const UThread* ut, const UCell* labels, ConfMapDef* m)
{
    UBlockIt it;
    ur_blockIt(const_cast<UThread*>(ut), &it, labels);
    // Labels are pairs of a word and a coord, and the first pair of other types ends the list
    // without an error.
    for (; blockLength(it) >= 2; it.it += 2) {
        const UCell* c = it.it + 1;
        if (!isWord(it.it) || !isCoord(c))
            break;
        // A coord of two elements gives a place on level 0; a third element names the level.
        Coords at(confNum(c, 0), confNum(c, 1), coordLength(c) > 2 ? confNum(c, 2) : 0);
        m->labels.emplace_back(ur_atom(it.it), at);
    }
}

} // namespace

std::string ConfigZephel::buildMaps()
{
    UBlockIt it;
    if (!blockIt(&it, CONF_MAPS))
        return std::string();
    ConfigData& d = configData;
    // A record takes at least three cells, so this is a first size and not a count of the maps.
    // The table grows for higher ids, and a slot without a record stays null, which loadedMap
    // answers with null.
    d.maps.assign(size_t(blockLength(it) / 3), nullptr);
    if (!configBuilders.newMap)
        return "The maps cannot be built: the world model has not installed its builders";

    while (blockLength(it) > 2) {
        const UCell* r = it.it;
        if (!(isFile(r) || isNone(r)) || !isCoord(r + 1) || !isCoord(r + 2))
            break;
        const UCell* a = r + 1;
        const UCell* b = r + 2;
        int32_t id = confNum(a, 0);
        int32_t type = confNum(a, 1);
        if (type < 0 || type > 4)
            return "Invalid map type used";
        // Map ids are bytes: portals and save files name maps by one.
        if (id < 0 || id > 255)
            return format("Invalid map id %d", id);
        ConfMapDef m;
        m.fname = isFile(r) ? confStringId(r) : 0;
        m.id = uint8_t(id);
        m.type = uint8_t(type);
        m.border = uint8_t(confNum(a, 2));
        m.width = uint16_t(confNum(a, 3));
        m.height = uint16_t(confNum(a, 4));
        m.levels = uint16_t(confNum(a, 5));
        m.chunkWidth = uint16_t(confNum(b, 0));
        m.chunkHeight = uint16_t(confNum(b, 1));
        // Types 0 and 1 get bit 0 whatever the record says; for the other types the flags are
        // taken as written.
        m.flags = uint16_t(confNum(b, 2) | (type <= 1 ? 1 : 0));
        m.music = uint16_t(confNum(b, 3));
        it.it += 3;

        const UCell* v = it.it;
        int32_t left = blockLength(it);
        // A break inside the switch leaves only the switch, so this flag carries the wish to end
        // the walk past it. The map being read is then dropped and the earlier ones stay.
        bool stop = false;
        switch (type) {
        case 1:
            // Wrong city cells fail the whole build with a message, unlike those of a shrine or
            // dungeon, which only end the walk.
            if (left < 4 || !isString(v) || !isWord(v + 1) || !(isString(v + 2) || isFile(v + 2)) ||
                !(isBlock(v + 3) || isNone(v + 3)))
                return "Invalid city parameters";
            m.cityName = confStringId(v);
            m.citySymbol = ur_atom(v + 1);
            m.cityTalk = confStringId(v + 2);
            if (isBlock(v + 3)) {
                UBlockIt roles;
                ur_blockIt(thread_, &roles, v + 3);
                for (; roles.it != roles.end; ++roles.it) {
                    if (!isCoord(roles.it))
                        return "Invalid city parameters";
                    // The first number is stored with 4 added: a role written as 2,7 is kept as 6
                    // and 7.
                    m.roles.emplace_back(uint16_t(confNum(roles.it, 0) + 4),
                                         uint16_t(confNum(roles.it, 1)));
                }
            }
            it.it += 4;
            break;
        case 2:
            if (left < 2 || !isWord(v) || !isInt(v + 1)) {
                stop = true;
                break;
            }
            m.shrineSymbol = ur_atom(v);
            m.shrineValue = uint32_t(ur_int(v + 1));
            it.it += 2;
            break;
        case 4:
            if (left < 2 || !isString(v) || !isInt(v + 1)) {
                stop = true;
                break;
            }
            m.dungeonName = confStringId(v);
            m.dungeonRooms = uint32_t(ur_int(v + 1));
            it.it += 2;
            break;
        default:
            break;
        }
        if (stop)
            break;

        // This is worked out after the cells of the type have been passed. Fewer than three cells
        // can hold neither the optional part nor another record, so this map is still stored and
        // then the loop ends.
        bool last = blockLength(it) < 3;
        // A file here is the start of the next record; anything else is this map's own three cells
        // for labels, portals and moongates. So when the next record begins with none instead of a
        // file, this map must write out its three cells.
        if (!last && !isFile(it.it)) {
            const UCell* t = it.it;
            if (isBlock(t))
                readLabels(thread_, t, &m);
            if (isBlock(t + 1)) {
                UBlockIt portals;
                ur_blockIt(thread_, &portals, t + 1);
                ConfPortalDef p;
                std::string error;
                // The loop ends both at the last portal and at a bad one; the error text checked
                // after it tells which.
                while (makePortal(&portals, &p, &error))
                    m.portals.push_back(p);
                if (!error.empty())
                    return error;
            }
            if (isBlock(t + 2)) {
                UBlockIt gates;
                ur_blockIt(thread_, &gates, t + 2);
                for (; gates.it != gates.end; ++gates.it) {
                    if (!isCoord(gates.it))
                        continue;
                    int32_t n = confNum(gates.it, 0);
                    if (n < 0) {
                        errorWarning("Moongate %d of map %d ignored", n, id);
                        continue;
                    }
                    // The gate table is shared by all maps and has at least 8 places once a gate
                    // is read. Gate 2 makes it 8 long, gate 9 makes it 10. A gate number given
                    // twice keeps the later place.
                    if (d.moongates.size() < size_t(std::max(n + 1, 8)))
                        d.moongates.resize(size_t(std::max(n + 1, 8)));
                    d.moongates[size_t(n)] = Coords(confNum(gates.it, 1), confNum(gates.it, 2), 0);
                }
            }
            it.it += 3;
        }

        // A second map with the same id fails the build instead of replacing the first. Slots made
        // by the first sizing hold null and do not count as taken.
        if (size_t(id) < d.maps.size() && d.maps[size_t(id)])
            return format("A map with id '%d' already exists", id);
        if (size_t(id) >= d.maps.size())
            d.maps.resize(size_t(id) + 1, nullptr);
        // Both lists follow the length of the map table, since loadedMap uses one id for all
        // three.
        mapTypes.resize(d.maps.size());
        mapFiles.resize(d.maps.size());
        mapTypes[size_t(id)] = m.type;
        mapFiles[size_t(id)] = m.fname;
        d.maps[size_t(id)] = configBuilders.newMap(m, d.tileset);
        if (last)
            break;
    }
    return std::string();
}

//----------------------------------------------------------------------------
// Creatures

std::string ConfigZephel::buildCreatures()
{
    UBlockIt it;
    if (!blockIt(&it, CONF_CREATURES))
        return std::string();
    ConfigData& d = configData;
    if (!configBuilders.newCreature)
        return "The creatures cannot be built: the world model has not installed its builders";
    // Without settings the difficulty counts as 0, which leaves the hit points as written.
    int difficulty = qel.settings ? qel.settings->battleDiff : 0;
    // defs runs in step with the creature table. It keeps the plain records, which are needed at
    // the end to find the creature of each tile.
    std::vector<ConfCreatureDef> defs(size_t(blockLength(it) / 4));
    d.creatures.assign(defs.size(), nullptr);
    int32_t highest = -1;

    while (blockLength(it) >= 4) {
        const UCell* a = it.it;
        const UCell* b = it.it + 3;
        if (!isCoord(a) || !isString(it.it + 1) || !isWord(it.it + 2) || !isCoord(b))
            break;
        ConfCreatureDef c;
        int32_t id = confNum(a, 0);
        if (id < 0)
            return format("Invalid creature id %d", id);
        int32_t tile = tileByName(d.tileset, ur_atom(it.it + 2));
        // The tile has to exist by now, so the tile set must be built before the creatures.
        if (tile < 0)
            return tileNotFound(thread_, ur_atom(it.it + 2));
        c.name = confStringId(it.it + 1);
        c.tile = uint16_t(tile);
        c.id = uint16_t(id);
        // A leader of 0 means that the creature leads its own kind, so its own id is stored.
        c.leader = confNum(a, 1) ? uint16_t(confNum(a, 1)) : uint16_t(id);
        c.spawn = uint16_t(confNum(a, 2));
        int32_t hp = confNum(a, 3);
        // Difficulty 1 doubles the hit points and 2 multiplies them by four: 20 becomes 40 or 80.
        // Other values leave them alone.
        c.basehp = int16_t(difficulty == 1 ? hp * 2 : difficulty == 2 ? hp * 4 : hp);
        c.xp = confNum(a, 4);
        c.encounterSize = confNum(a, 5);
        c.attributes = uint16_t(confNum(b, 0));
        c.movementFlags = uint16_t(confNum(b, 1));
        c.resists = uint8_t(confNum(b, 2));
        // One element holds both marks: bit 0 is ranged and bit 1 is leavesTile, so a value of 3
        // sets both.
        c.ranged = (confNum(b, 3) & 1) != 0;
        c.leavesTile = (confNum(b, 3) & 2) != 0;
        c.varnelTile = uint8_t(confNum(b, 4));
        c.rangedHitTile = symbols[SYM_HIT_FLASH];
        c.rangedMissTile = symbols[SYM_MISS_FLASH];
        it.it += 4;
        // A record begins with a coord, so four cells that start with something else are the
        // optional tiles of this creature. A record is thus four cells or eight.
        if (blockLength(it) >= 4 && !isCoord(it.it)) {
            const UCell* o = it.it;
            for (int k = 0; k < 2; ++k) {
                if (!isWord(o + k))
                    continue;
                // The random word is not a tile. In either of the first two places it sets the
                // attribute 0x0800, and the flash set above stays in that place.
                if (ur_atom(o + k) == symbols[SYM_RANDOM])
                    c.attributes |= 0x0800;
                else if (k == 0)
                    c.rangedHitTile = ur_atom(o);
                else
                    c.rangedMissTile = ur_atom(o + 1);
            }
            c.camouflageTile = isWord(o + 2) ? ur_atom(o + 2) : 0;
            c.worldRangedTile = isWord(o + 3) ? ur_atom(o + 3) : 0;
            it.it += 4;
        }
        if (c.spawn)
            c.attributes |= 0x8000;
        // The order of the tests decides. Movement flags of 0x18 give 2, because 0x08 is looked at
        // first; 0x10 alone or the attribute 0x1000 gives 0, and with none of these the result is
        // 1.
        if (c.movementFlags & 0x08)
            c.slowedType = 2;
        else if (!(c.movementFlags & 0x10) && !(c.attributes & 0x1000))
            c.slowedType = 1;
        else
            c.slowedType = 0;

        size_t slot = size_t(id);
        // Both tables must grow together, as defs is later read with the index of d.creatures.
        if (slot >= d.creatures.size()) {
            d.creatures.resize(slot + 1, nullptr);
            defs.resize(slot + 1);
        }
        // A later record with the same id replaces the earlier one, whose template is deleted
        // first because the slot held the table's pointer to it.
        if (d.creatures[slot])
            configBuilders.deleteCreature(d.creatures[slot]);
        d.creatures[slot] = configBuilders.newCreature(c);
        defs[slot] = c;
        highest = std::max(highest, id);
    }

    for (size_t i = size_t(highest + 1); i < d.creatures.size(); ++i)
        if (d.creatures[i])
            configBuilders.deleteCreature(d.creatures[i]);
    // The first size was a quarter of the cells, which is too large when records carry optional
    // tiles: one record of 8 cells made 2 slots. Cutting to the highest id leaves 1. With no
    // records, highest is -1 and the table becomes empty.
    d.creatures.resize(size_t(highest + 1));
    // Ids 0 and 2 without 1 fail here, at slot 1. Code that walks the table relies on finding a
    // template in every slot.
    for (size_t i = 0; i < d.creatures.size(); ++i)
        if (!d.creatures[i])
            return format("Creature id %zu has no record", i);

    // The template of each tile: the first creature showing it, directly or
    // through its played-game tile.
    size_t tiles = d.tileset ? tileCount : 0;
    // The table starts with no creature for any tile. Without a tile set it has no entries, and
    // creatureOfTile gives null for every tile.
    d.creatureOfTile.assign(tiles, 0xFFFF);
    for (size_t i = 0; i < d.creatures.size(); ++i) {
        const ConfCreatureDef& c = defs[i];
        // Creatures are taken in order of id and a tile already claimed is left alone, so the
        // lowest id wins. Both tiles of one creature are handled before the next, so its
        // played-game tile can come before a later creature's own tile.
        if (c.tile < tiles && d.creatureOfTile[c.tile] == 0xFFFF)
            d.creatureOfTile[c.tile] = uint16_t(i);
        // Zero means no played-game tile. Other values go through the save ids, so those must be
        // built before this step.
        if (c.varnelTile) {
            uint16_t t = d.saveIds.moduleId(c.varnelTile).id;
            if (t < tiles && d.creatureOfTile[t] == 0xFFFF)
                d.creatureOfTile[t] = uint16_t(i);
        }
    }
    return std::string();
}

//----------------------------------------------------------------------------
// Item words

// The words of the vendors' script that name the party's things: the high
// byte of a value is the group (0 provisions, 1 armour, 2 weapons, 3
// reagents, 4 the party), the low byte the index of its count in the save
// record.
static const char kItemWords[] =
    "food gold torch gem key\nsextant\ncloth leather chain plate magic-chain\n"
    "magic-plate mystic-robe\nstaff dagger sling mace axe\nsword bow crossbow oil halberd\n"
    "magic-axe magic-sword magic-bow magic-wand mystic-sword\nash ginseng garlic silk moss\n"
    "pearl nightshade mandrake\nmembers transport\n";

// The values pair with kItemWords by position, so a word added or moved there needs the same
// change here. For example cloth, the seventh word, pairs with 0x101: group 1, index 1.
static const uint16_t kItemValues[] = {
    0x000, 0x001, 0x002, 0x003, 0x004, 0x005,
    0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107,
    0x201, 0x202, 0x203, 0x204, 0x205, 0x206, 0x207, 0x208, 0x209, 0x20A,
    0x20B, 0x20C, 0x20D, 0x20E, 0x20F,
    0x300, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307,
    0x400, 0x401,
};
constexpr uint32_t kItemCount = sizeof kItemValues / sizeof kItemValues[0];
// Only the values are counted here; a word missing from the text would not be noticed by the
// compiler.
static_assert(kItemCount == 38, "38 item words");

bool ConfigZephel::makeItemContext()
{
    // The context is made once, and later calls succeed without doing anything.
    if (itemContext)
        return true;
    uint16_t atoms[kItemCount];
    // The array is not cleared and internSymbols fills only as many entries as it finds words, so
    // the text has to hold all 38.
    internSymbols(atoms, kItemCount, kItemWords);
    UIndex n = ur_makeContext(thread_, kItemCount);
    if (n < 0) {
        // The error of the failed call is cleared, so that it is not taken for one of the next
        // script run.
        zephel_reset(thread_);
        return false;
    }
    UDataBuffer* ctx = ur_storeBuffer(thread_, n);
    for (uint32_t i = 0; i < kItemCount; ++i) {
        UCell* value = ur_ctxAddWord(ctx, atoms[i]);
        if (!value)
            return false;
        ur_setId(value, UT_INT);
        ur_int(value) = kItemValues[i];
    }
    // Sorting waits until all words are in, and comes before scriptItemId can look one up.
    ur_ctxSort(ctx);
    // The index is stored only when the context is complete. After a failure above it stays 0, and
    // scriptItemId goes on answering 0.
    itemContext = n;
    // The context is held so that the collector does not take it while only C++ code knows its
    // index.
    holds_[1] = ur_holdBuffer(thread_, n);
    return true;
}

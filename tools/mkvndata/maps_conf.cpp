// What the maps need of our module's configuration, read from its source:
// the save-id block (tile names to the played game's bytes), the tile set
// and tile rules (which tiles can be walked, sailed, swum), the creature
// templates' tiles, and the map records with their portals and labels.
// The source is evaluated as qelmod evaluates it, in a script environment
// that may read files but change nothing.

#include "data/config_zephel.h"
#include "script/core/ur.h"
#include "script/lang/zephel.h"
#include "tools/mkvndata/maps.h"

#include <fstream>
#include <iterator>

namespace {

// Positions of the configuration context.
enum { POS_CREATURES = 2, POS_MAPS = 7, POS_TILERULES = 8, POS_TILESET = 9, POS_SAVEIDS = 10 };

// Walks the evaluated configuration for one thread. The cells belong to that thread's environment,
// so what is kept must be copied into the ConfWorld. Methods that return bool put their reason in
// *why through fail.
struct Reader {
    UThread* ut;
    std::string* why;

    // Always returns false, so that a caller can set the reason and give up in one statement.
    bool fail(const std::string& text)
    {
        *why = text;
        return false;
    }
    std::string word(const UCell* c) const { return ur_atomCStr(ut, ur_atom(c)); }
    std::string text(const UCell* c) const
    {
        const char* s = zephel_cstr(ut, c, nullptr);
        return s ? s : "";
    }
    bool isWord(const UCell* c, const char* w) const
    {
        return ur_is(c, UT_WORD) && word(c) == w;
    }
    bool isNone(const UCell* c) const { return ur_is(c, UT_NONE) || isWord(c, "none"); }
    // A coord shorter than asked for yields 0 for its absent numbers, which lets the readers below
    // take optional trailing numbers without checking the length each time.
    static int num(const UCell* c, int i)
    {
        return i < c->coord.len && i < UR_COORD_MAX ? c->coord.n[i] : 0;
    }
    // When the cell is no block the iterator is left unset, so callers must not touch it after a
    // false result.
    bool block(const UCell* c, UBlockIt* it) const
    {
        if (!ur_is(c, UT_BLOCK))
            return false;
        ur_blockIt(ut, it, c);
        return true;
    }

    bool saveIds(const UCell* c, ConfWorld* out);
    bool rules(const UCell* rulesC, const UCell* setC, ConfWorld* out);
    bool creatures(const UCell* c, ConfWorld* out);
    bool maps(const UCell* c, ConfWorld* out);
    void portals(const UCell* c, ConfMap* m);
    void labels(const UCell* c, ConfMap* m);
    void moongates(const UCell* c, ConfMap* m);
};

// Hands out byte numbers in the order of the words. An integer sets how many bytes the next word
// takes, then the count falls back to 1: [a 4 b c] gives a byte 0, b bytes 1 to 4 and c byte 5.
// Values of other types are passed over and use no byte.
bool Reader::saveIds(const UCell* c, ConfWorld* out)
{
    UBlockIt it;
    if (!block(c, &it))
        return fail("the save-id value is no block");
    int next = 0, count = 1;
    for (; it.it != it.end; ++it.it) {
        if (ur_is(it.it, UT_INT)) {
            count = ur_int(it.it);
        } else if (ur_is(it.it, UT_WORD)) {
            // The engine keeps, for a tile named twice, the first byte of
            // the last word.
            out->saveIds[word(it.it)] = {next, count};
            next += count;
            count = 1;
        }
    }
    return true;
}

// Joins two tables: the rules, as pairs of a name and a coord, and the tile set, as records of six
// values whose first is the tile and whose second is its rule. The rules must be read first, since
// each tile is given the masks of its rule at once.
bool Reader::rules(const UCell* rulesC, const UCell* setC, ConfWorld* out)
{
    std::map<std::string, std::pair<int, int>> rule;    // name -> walk-on, movement mask
    std::string first;
    UBlockIt it;
    if (!block(rulesC, &it))
        return fail("the tile rules are no block");
    for (; it.end - it.it >= 2; it.it += 2) {
        if (!ur_is(it.it, UT_WORD) || !ur_is(it.it + 1, UT_COORD))
            break;
        const UCell* k = it.it + 1;
        std::string name = word(it.it);
        // The first rule serves as the default for tiles without a rule of their own.
        if (first.empty())
            first = name;
        // The walk-on mask is the third number, used only if the coord has at least four; the
        // movement mask is the sixth. A coord of four numbers thus has its own walk-on mask and
        // movement 0, and one of three gets 0x7E and 0.
        rule[name] = {k->coord.len > 3 ? num(k, 2) : 0x7E, k->coord.len > 5 ? num(k, 5) : 0};
    }
    if (!block(setC, &it))
        return fail("the tile set is no block");
    for (; it.end - it.it >= 6; it.it += 6) {
        if (!ur_is(it.it, UT_WORD))
            break;
        std::string r = ur_is(it.it + 1, UT_WORD) ? word(it.it + 1) : first;
        // A tile that names an unknown rule also falls back to the first one, so the lookup fails
        // only when no rule was read at all.
        auto found = rule.count(r) ? rule.find(r) : rule.find(first);
        if (found == rule.end())
            return fail("the tile set names rules but there are none");
        out->walkOn[word(it.it)] = found->second.first;
        out->movement[word(it.it)] = found->second.second;
    }
    return true;
}

// A record is four values with the tile word in third place, perhaps followed by four more.
// Reading ends without a fault at the first record of another shape.
bool Reader::creatures(const UCell* c, ConfWorld* out)
{
    UBlockIt it;
    if (!block(c, &it))
        return fail("the creatures are no block");
    while (it.end - it.it >= 4) {
        if (!ur_is(it.it, UT_COORD) || !ur_is(it.it + 2, UT_WORD) || !ur_is(it.it + 3, UT_COORD))
            break;
        out->creatureTiles.insert(word(it.it + 2));
        it.it += 4;
        // Four optional tile words follow when the next value is no coord.
        if (it.end - it.it >= 4 && !ur_is(it.it, UT_COORD))
            it.it += 4;
    }
    return true;
}

// Labels are optional: a value that is no block leaves the map without any, and is no fault.
void Reader::labels(const UCell* c, ConfMap* m)
{
    UBlockIt it;
    if (!block(c, &it))
        return;
    for (; it.end - it.it >= 2 && ur_is(it.it, UT_WORD) && ur_is(it.it + 1, UT_COORD); it.it += 2) {
        const UCell* k = it.it + 1;
        std::vector<int>& xyz = m->labels[word(it.it)];
        // A label named twice keeps its first position; a coord of two numbers gets z 0.
        if (xyz.empty())
            xyz = {num(k, 0), num(k, 1), k->coord.len > 2 ? num(k, 2) : 0};
    }
}

// Moongates are kept with the labels, as "moongate N".
void Reader::moongates(const UCell* c, ConfMap* m)
{
    UBlockIt it;
    if (!block(c, &it))
        return;
    // The coord holds the gate's number, x and y: 3,20,40 becomes "moongate 3" at 20, 40 with z 0.
    // Unlike a label, a later gate of the same number replaces the earlier one.
    for (; it.it != it.end && ur_is(it.it, UT_COORD); ++it.it)
        m->labels["moongate " + std::to_string(num(it.it, 0))] = {num(it.it, 1), num(it.it, 2), 0};
}

// A portal takes five values, of which only the third and fourth are used: the coord with its
// place and the party's start, and the coord that begins with the destination map's id.
void Reader::portals(const UCell* c, ConfMap* m)
{
    UBlockIt it;
    if (!block(c, &it))
        return;
    for (; it.end - it.it >= 5; it.it += 5) {
        const UCell* at = it.it + 2;
        const UCell* to = it.it + 3;
        if (!ur_is(at, UT_COORD) || !ur_is(to, UT_COORD))
            break;
        ConfPortal p;
        p.x = num(at, 0);
        p.y = num(at, 1);
        p.z = num(at, 2);
        p.startX = num(at, 3);
        p.startY = num(at, 4);
        p.startLevel = num(at, 5);
        p.destination = num(to, 0);
        m->portals.push_back(p);
    }
}

// Records vary in length, so each step must move the iterator by just what the record holds; a
// wrong step would make the next record begin in the middle of this one.
bool Reader::maps(const UCell* c, ConfWorld* out)
{
    UBlockIt it;
    if (!block(c, &it))
        return fail("the maps are no block");
    while (it.end - it.it > 2) {
        const UCell* file = it.it;
        if (!ur_is(file, UT_FILE) && !isNone(file))
            break;
        if (!ur_is(it.it + 1, UT_COORD) || !ur_is(it.it + 2, UT_COORD))
            return fail("a map record lacks its two coords");
        const UCell* a = it.it + 1;
        const UCell* b = it.it + 2;
        ConfMap m;
        m.file = ur_is(file, UT_FILE) ? text(file) : "";
        m.id = num(a, 0);
        m.type = num(a, 1);
        m.width = num(a, 3);
        m.height = num(a, 4);
        m.levels = num(a, 5);
        m.chunkWidth = num(b, 0);
        m.chunkHeight = num(b, 1);
        it.it += 3;
        // Values that depend on the map's type follow the two coords: four for type 1, two for
        // types 2 and 4, none for the rest. They are skipped, save for the room count of type 4.
        int extra = m.type == 1 ? 4 : m.type == 2 || m.type == 4 ? 2 : 0;
        if (it.end - it.it < extra)
            return fail("map " + std::to_string(m.id) + " lacks the values of its type");
        if (m.type == 4 && ur_is(it.it + 1, UT_INT))
            m.rooms = int(ur_int(it.it + 1));
        it.it += extra;
        // Anything but a file here is taken as the start of labels, portals and moongates, in that
        // order. All three places are stepped over together, and a place without a block adds
        // nothing.
        if (it.end - it.it >= 3 && !ur_is(it.it, UT_FILE)) {
            labels(it.it, &m);
            portals(it.it + 1, &m);
            moongates(it.it + 2, &m);
            it.it += 3;
        }
        out->maps.push_back(m);
    }
    return true;
}

} // namespace

bool mapsconf_read(const std::string& path, ConfWorld* out, std::string* why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = "cannot read " + path;
        return false;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    UEnvironmentParams params;
    UThread* ut = zephel_makeEnv(zephel_envParam(&params));
    if (!ut) {
        *why = "no script environment";
        return false;
    }
    // Must come before the evaluation below, because evaluating the source runs it as a script.
    configGuard(ut);
    Reader r{ut, why};
    bool ok = false;
    const UCell* res = zephel_evalUtf8(ut, source.data(), int(source.size()));
    if (!res) {
        *why = path + ": the configuration source does not evaluate";
    } else if (!ur_is(res, UT_CONTEXT)) {
        *why = path + ": its last value is not the configuration context";
    } else {
        const UDataBuffer* ctx = ur_bufferSeries(ut, res);
        const UCell* v = ctx->ptr.cell;
        // The highest position read is 10, so the context needs 11 values; this check guards all
        // the offsets used below.
        if (ctx->used <= POS_SAVEIDS)
            *why = path + ": the context holds fewer than 11 values";
        else
            ok = r.saveIds(v + POS_SAVEIDS, out) && r.rules(v + POS_TILERULES, v + POS_TILESET, out) &&
                 r.creatures(v + POS_CREATURES, out) && r.maps(v + POS_MAPS, out);
    }
    // Names and numbers were copied into *out, so nothing there points into the environment once
    // it is freed. After a failure *out may be partly filled.
    zephel_freeEnv(ut);
    return ok;
}

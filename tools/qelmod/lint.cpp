// The checks of a module's CONF context.
//
// Index:
//   Walking the values
//   The whole context (T1, T4, T5, T7, T8)
//   Tile rules, the tile set and the save ids (T10, T12, T13, T19, T20)
//   Creatures and maps (T2, T9, T17, T21)
//   Layouts, image sets, tile animations, voice parts (T3, T11, T14, T15, T16)
//   Chunks (T6)

#include "tools/qelmod/lint.h"

#include "data/cdi.h"
#include "data/config.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <map>
#include <set>

//----------------------------------------------------------------------------
// Walking the values

namespace {

// Indexed by the position in the context, so the order must follow the CONF_ positions. Entry 13
// is the vendors' script and entry 14 the palette.
const char* const kPositionNames[CONF_VALUES] = {
    "armour", "weapons", "creatures", "image sets", "draw lists", "tile animations",
    "layouts", "maps", "tile rules", "tile set", "save ids", "voice parts", "unused",
    "vendors' script", "EGA palette"};

// Calls fn for every cell of the value and of the blocks, parens and paths
// it holds, each once, with the block and index of the cell (or blk -1 for
// the value itself).
template <typename Fn>
void walkDeep(UThread* ut, const UCell* value, Fn fn)
{
    fn(value, UIndex(-1), int32_t(-1));
    std::set<UIndex> seen;
    std::vector<UIndex> pending;
    auto enqueue = [&](const UCell* c) {
        // The seen set lets a buffer in once, so a block reached from two cells is walked once and
        // a block that holds itself cannot loop for ever.
        if (ur_isBlockType(ur_type(c)) && c->series.buf > 0 && seen.insert(c->series.buf).second)
            pending.push_back(c->series.buf);
    };
    enqueue(value);
    while (!pending.empty()) {
        // Taking from the back means that the last nested block found is walked first. When a
        // value breaks several rules, the refusal reported is therefore not always the earliest in
        // the source.
        UIndex blk = pending.back();
        pending.pop_back();
        // The whole buffer is walked from cell 0, whatever slice the cell that led here names.
        for (int32_t i = 0; i < ur_storeBuffer(ut, blk)->used; ++i) {
            const UCell* c = ur_storeBuffer(ut, blk)->ptr.cell + i;
            fn(c, blk, i);
            enqueue(c);
        }
    }
}

// Record ids that must run from 0 without a gap or a repeat.
class DenseIds {
public:
    // False for a negative id or one given before.
    bool add(int id)
    {
        // A negative id leaves highest_ as it was and is not stored. A repeated id fails on the
        // insert.
        highest_ = std::max(highest_, id);
        return id >= 0 && ids_.insert(id).second;
    }
    // The first id below the highest that is missing, or -1.
    int missing() const
    {
        // With ids 0, 1 and 3 the highest is 3 and the answer is 2. With no ids the highest is
        // still -1, the loop does not run, and an empty list has no gap.
        for (int id = 0; id <= highest_; ++id)
            if (!ids_.count(id))
                return id;
        return -1;
    }

private:
    std::set<int> ids_;
    int highest_ = -1;
};

class Linter {
public:
    explicit Linter(const LintInput& in) : in_(in), ut_(in.ut) {}
    std::string run();

private:
    // Held by reference: the input must outlive the Linter, as it does in confLint, which builds
    // and runs one within a single call.
    const LintInput& in_;
    UThread* ut_;
    std::string error_;

    // A block value of the context as buffer id and slice.
    struct Block {
        // start and end are indexes into the buffer, while at() counts from the start of the
        // slice. cells is a raw pointer to the buffer's first cell.
        UIndex buf = 0;
        int32_t start = 0, end = 0;
        const UCell* cells = nullptr;
        int32_t size() const { return end - start; }
        const UCell* at(int32_t i) const { return cells + start + i; }
    };

    // No range check: context() must have found all the positions present before this is used.
    const UCell* value(int p) const { return ur_storeBuffer(ut_, in_.ctxN)->ptr.cell + p; }
    bool block(int p, Block* b) const { return blockOf(value(p), b); }
    bool blockOf(const UCell* c, Block* b) const
    {
        // On false b is left unfilled. The checks that get false from block() pass the position,
        // since context() has already refused a wrong type and what remains is none or a shared
        // block.
        if (!ur_is(c, UT_BLOCK) || ur_isShared(c->series.buf))
            return false;
        UBlockIt it;
        const UDataBuffer* buf = ur_blockIt(ut_, &it, c);
        b->buf = c->series.buf;
        b->cells = buf->ptr.cell;
        b->start = int32_t(it.it - buf->ptr.cell);
        b->end = int32_t(it.end - buf->ptr.cell);
        return true;
    }

    // Records the first refusal, at cell index of block blk; always false.
    bool fail(const char* trap, UIndex blk, int32_t index, const char* fmt, ...)
        __attribute__((format(printf, 5, 6)));
    // The index here counts within the slice, and failAt adds b.start to get the buffer index that
    // SourceLines knows. The format attribute counts the hidden this as argument 1, which makes
    // fmt the fifth.
    bool failAt(const char* trap, const Block& b, int32_t i, const char* fmt, ...)
        __attribute__((format(printf, 5, 6)));
    bool failV(const char* trap, UIndex blk, int32_t index, const char* fmt, va_list args);
    std::string where(UIndex blk, int32_t index) const;

    const char* name(UAtom a) const { return ur_atomCStr(ut_, a); }
    static bool isWord(const UCell* c) { return ur_is(c, UT_WORD); }
    static bool isCoord(const UCell* c) { return ur_is(c, UT_COORD); }
    static bool isNone(const UCell* c) { return ur_is(c, UT_NONE); }
    static bool isBlockOrNone(const UCell* c) { return ur_is(c, UT_BLOCK) || isNone(c); }
    static int num(const UCell* c, int i)
    {
        // A number that the coord does not hold reads as 0, so callers that need it present must
        // test the length themselves.
        return (i < c->coord.len && i < UR_COORD_MAX) ? c->coord.n[i] : 0;
    }

    bool context();
    bool deep();
    bool tileRules();
    bool tileset();
    bool saveIds();
    bool creatures();
    bool maps();
    bool layouts();
    bool imageSets();
    bool tileAnims();
    bool voiceParts();

    // id is the position of the record in the tile set, from 0. frames is at least 1 unless the
    // coord holds a negative number.
    struct TileInfo {
        int id;
        int frames;
    };
    // Filled by tileset() and read by saveIds() and creatures(), which must run after it.
    // tileOrder_ leads back from an id to the name.
    std::map<UAtom, TileInfo> tiles_;
    std::vector<UAtom> tileOrder_;
};

std::string Linter::where(UIndex blk, int32_t index) const
{
    // A refusal without a block (blk -1), without a line table or on an unknown line carries the
    // source name alone.
    int line = (blk >= 0 && in_.lines) ? in_.lines->line(blk, index) : 0;
    return line ? in_.source + ":" + std::to_string(line) : in_.source;
}

bool Linter::failV(const char* trap, UIndex blk, int32_t index, const char* fmt, va_list args)
{
    // Later refusals are dropped, so a check may go on after its first one, as the walk in deep()
    // does. A message longer than the buffer is cut off at 511 characters.
    if (error_.empty()) {
        char msg[512];
        std::vsnprintf(msg, sizeof msg, fmt, args);
        error_ = where(blk, index) + ": " + trap + ": " + msg;
    }
    return false;
}

bool Linter::fail(const char* trap, UIndex blk, int32_t index, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    failV(trap, blk, index, fmt, args);
    va_end(args);
    return false;
}

bool Linter::failAt(const char* trap, const Block& b, int32_t i, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    failV(trap, b.buf, b.start + i, fmt, args);
    va_end(args);
    return false;
}

//----------------------------------------------------------------------------
// The whole context (T1, T4, T5, T7, T8)

bool Linter::context()
{
    const UDataBuffer* ctx = ur_storeBuffer(ut_, in_.ctxN);
    // This test must come first, since value() reads the cells by position without looking at the
    // count.
    if (ctx->used < CONF_VALUES)
        return fail("T7", -1, 0, "the context holds %d values; positions 0 to 14 all need one "
                    "(a helper word set before the 15th moves every later one)", int(ctx->used));
    for (int p = 0; p < CONF_VALUES; ++p) {
        const UCell* v = value(p);
        // none passes at every position here, and the unused position takes a value of any type.
        // What a base module must have is tested below.
        bool ok = p == CONF_UNUSED || isNone(v) ||
                  (p == CONF_EGAPALETTE ? ur_is(v, UT_BINARY) : ur_is(v, UT_BLOCK));
        if (!ok)
            return fail("T7", -1, 0, "position %d (%s) holds a %s value, not a %s", p,
                        kPositionNames[p], name(UAtom(ur_type(v))),
                        p == CONF_EGAPALETTE ? "binary" : "block");
    }
    // An extension may leave these positions none. For a base module the none that passed the loop
    // above is refused.
    if (in_.base) {
        for (int p : {CONF_TILERULES, CONF_TILESET, CONF_SAVEIDS})
            if (!ur_is(value(p), UT_BLOCK))
                return fail("T7", -1, 0, "a base module needs position %d (%s) as a block", p,
                            kPositionNames[p]);
        if (!ur_is(value(CONF_VENDORS), UT_BLOCK))
            return fail("T5", -1, 0, "position 13 (vendors' script) must be a block, at least "
                        "[]: without it the game has no natives, item words or voice word");
    }
    return true;
}

bool Linter::deep()
{
    for (int p = 0; p < CONF_VALUES && error_.empty(); ++p) {
        if (p == CONF_VENDORS)
            continue;
        // walkDeep cannot be stopped by its callback, so the rest of this value is still visited
        // after a refusal. The outer loop then ends on error_.
        walkDeep(ut_, value(p), [&](const UCell* c, UIndex blk, int32_t i) {
            int t = ur_type(c);
            // confNoneFixup is meant to have run before, turning the plain words into none!
            // values. What is left to find here are forms such as 'none and none: with a mark of
            // their own.
            if (ur_isWordType(t) && ur_atom(c) == UR_ATOM_NONE)
                fail("T1", blk, i, "%s: the %s none is no none! value; write the plain word "
                     "none", kPositionNames[p], name(UAtom(t)));
            else if (t == UT_VEC3)
                fail("T8", blk, i, "%s: a vec3! value (a number with a point?); coords hold "
                     "integers only, flags in decimal", kPositionNames[p]);
            else if (ur_isStringType(t) && c->series.buf >= 0) {
                const UDataBuffer* s = ur_storeBuffer(ut_, c->series.buf);
                // A string counts as whole when it starts at 0 and its end is either negative,
                // meaning no end is set, or equal to the buffer's length.
                bool sliced = c->series.it > 0 || (c->series.end >= 0 && c->series.end != s->used);
                bool plain = s->elemSize == 1;
                // plain is tested before each read, so a buffer whose elements are not single
                // bytes is refused without its bytes being looked at.
                for (int32_t k = 0; plain && k < s->used; ++k)
                    plain = s->ptr.b[k] < 0x80;
                if (sliced || !plain)
                    fail("T4", blk, i, "%s: strings must be plain ASCII literals (%s)",
                         kPositionNames[p], sliced ? "a slice is read whole" : "not ASCII");
            }
        });
    }
    return error_.empty();
}

//----------------------------------------------------------------------------
// Tile rules, the tile set and the save ids (T10, T12, T13, T19, T20)

bool Linter::tileRules()
{
    Block b;
    if (!block(CONF_TILERULES, &b))
        return true;
    // The loop below reads i + 1 without a test of its own and relies on the even count.
    if (b.size() % 2)
        return failAt("T10", b, 0, "the tile rules hold %d values: a rule is a word and a coord",
                      int(b.size()));
    for (int32_t i = 0; i < b.size(); i += 2)
        if (!isWord(b.at(i)) || !isCoord(b.at(i + 1)))
            return failAt("T10", b, i, "tile rule %d is not a word and a coord", int(i / 2));
    return true;
}

bool Linter::tileset()
{
    Block b;
    if (!block(CONF_TILESET, &b))
        return true;
    // The walk ends without a refusal at the first group of six that does not begin with a word
    // and end with a coord. Tiles from there on are not registered, so save ids and creatures that
    // name them are refused.
    for (int32_t i = 0; b.size() - i >= 6; i += 6) {
        const UCell* r = b.at(i);
        if (!isWord(r) || !isCoord(r + 5))
            break;
        const char* tile = name(ur_atom(r));
        for (const char* p = tile; *p; ++p)
            if (std::isupper(uint8_t(*p)))
                return failAt("T12", b, i, "tile name %s: write tile names in lower case", tile);
        // A frame count of 0 is taken as 1.
        int frames = num(r + 5, 0) ? num(r + 5, 0) : 1;
        if (isWord(r + 4)) {
            const char* dirs = name(ur_atom(r + 4));
            size_t n = std::strlen(dirs);
            // strspn gives the length of the leading part made of these letters, so it equals n
            // only when there is no other letter. A tile of 4 frames passes with wnes, while we
            // fails on the count.
            if (std::strspn(dirs, "wnes") != n || n > 7 || int(n) != frames)
                return failAt("T13", b, i, "tile %s: directions %s must be the letters w, n, e "
                              "and s, one a frame (%d), at most 7", tile, dirs, frames);
        } else if (!isNone(r + 4)) {
            return failAt("T13", b, i, "tile %s: the directions are a word or none", tile);
        }
        int id = int(tileOrder_.size());
        // emplace keeps the first record of a repeated name. The repeat still takes an id through
        // tileOrder_, so the ids of later tiles match their positions.
        tiles_.emplace(ur_atom(r), TileInfo{id, frames});
        tileOrder_.push_back(ur_atom(r));
    }
    return true;
}

bool Linter::saveIds()
{
    Block b;
    if (!block(CONF_SAVEIDS, &b))
        return true;
    // next is the first byte not yet given out, count the bytes the next word takes, and byteTile
    // the tile id of each byte, -1 where none is named. The ids a 2 b give byte 0 to a, and bytes
    // 1 and 2 to b.
    int64_t next = 0;
    int count = 1;
    int previous = -1;
    std::vector<int> byteTile(256, -1);
    for (int32_t i = 0; i < b.size(); ++i) {
        const UCell* c = b.at(i);
        if (ur_is(c, UT_INT)) {
            if (ur_int(c) < 1 || ur_int(c) > 256)
                return failAt("T19", b, i, "save-id count %lld out of range 1 to 256",
                              (long long) ur_int(c));
            count = int(ur_int(c));
            continue;
        }
        if (!isWord(c))
            return failAt("T19", b, i, "the save ids hold only tile words, each maybe after "
                          "its count");
        auto t = tiles_.find(ur_atom(c));
        if (t == tiles_.end())
            return failAt("T19", b, i, "save-id word %s names no tile of the tile set",
                          name(ur_atom(c)));
        // From byte 16 on, a word with a count above 1 must cover exactly the tile's frames: a
        // 4-frame tile may take 1 byte or 4, not 2. The first 16 bytes are free of this rule and
        // of the next.
        if (next >= 16 && count > 1 && count != t->second.frames)
            return failAt("T20", b, i, "%s takes %d bytes but has %d frames", name(ur_atom(c)),
                          count, t->second.frames);
        // Only the position of the second word matters: a tile that ends at byte 15 and is named
        // again at byte 16 is refused.
        if (next >= 16 && previous == t->second.id)
            return failAt("T20", b, i, "%s is named twice in a row: its frames would run on",
                          name(ur_atom(c)));
        // This keeps the writes below inside byteTile. At byte 254 a count of 2 still fits and a
        // count of 3 does not.
        if (next + count > 256)
            return failAt("T19", b, i, "the save ids name more than 256 bytes");
        for (int k = 0; k < count; ++k)
            byteTile[size_t(next + k)] = t->second.id;
        previous = t->second.id;
        next += count;
        // A count holds for one word, and the next word takes a single byte unless it has its own.
        count = 1;
    }
    // The bytes with a fixed meaning are required of a base module alone.
    if (!in_.base)
        return true;
    // An unnamed byte holds -1, so an empty list of save ids is refused here too.
    if (byteTile[0] != 0)
        return failAt("T19", b, 0, "byte 0 must be the tile of id 0 (%s), or blank monster "
                      "records are not empty", tileOrder_.empty() ? "none" : name(tileOrder_[0]));
    auto avatar = tiles_.find(ur_intern(ut_, "avatar", 6));
    if (avatar == tiles_.end() || byteTile[31] != avatar->second.id)
        return failAt("T19", b, 0, "byte 31 must be the tile avatar, the new game's transport");
    int gate = byteTile[64];
    // The neighbours 63 and 68 must differ, so that the run is exactly four bytes long and byte 64
    // is its first frame. A run from 63 to 66 or from 64 to 68 fails.
    bool run = gate >= 0 && byteTile[63] != gate && byteTile[65] == gate &&
               byteTile[66] == gate && byteTile[67] == gate && byteTile[68] != gate;
    // run is tested first: it is false when gate is -1, which keeps the lookup in tileOrder_ in
    // range.
    if (!run || tiles_[tileOrder_[size_t(gate)]].frames != 4)
        return failAt("T19", b, 0, "bytes 64 to 67 must be the four frames of one 4-frame tile "
                      "(the moongate stages)");
    return true;
}

//----------------------------------------------------------------------------
// Creatures and maps (T2, T9, T17, T21)

bool Linter::creatures()
{
    Block b;
    if (!block(CONF_CREATURES, &b))
        return true;
    DenseIds ids;
    int32_t i = 0;
    while (b.size() - i >= 4) {
        const UCell* r = b.at(i);
        if (!isCoord(r) || !ur_is(r + 1, UT_STRING) || !isWord(r + 2) || !isCoord(r + 3))
            return failAt("T9", b, i, "a creature is coord, name string, tile word, coord");
        int id = num(r, 0);
        if (!ids.add(id))
            return failAt("T9", b, i, "creature id %d is %s", id, id < 0 ? "negative" : "given twice");
        if (!tiles_.count(ur_atom(r + 2)))
            return failAt("T9", b, i, "creature %d: tile %s is not in the tile set", id,
                          name(ur_atom(r + 2)));
        i += 4;
        // A record may have a second group of four values, known by its first value not being a
        // coord. It is stepped over unchecked, so such a record takes 8 values and the next must
        // begin with a coord.
        if (b.size() - i >= 4 && !isCoord(b.at(i)))
            i += 4;
    }
    // One to three values left over belong to no whole record.
    if (i != b.size())
        return failAt("T9", b, i, "the creatures end in a part of a record");
    if (ids.missing() >= 0)
        return failAt("T9", b, 0, "creature id %d is missing: ids run from 0 without a gap",
                      ids.missing());
    return true;
}

bool Linter::maps()
{
    Block b;
    if (!block(CONF_MAPS, &b))
        return true;
    DenseIds ids;
    int32_t i = 0;
    while (i < b.size()) {
        const UCell* r = b.at(i);
        // i moves on through the record while at keeps its first value, so that later refusals
        // name the line where the record begins.
        int32_t at = i;
        // Records have no stored length; their size follows from the type. One value too many or
        // too few in a record therefore tends to show up here, at the start of the next.
        if (!ur_is(r, UT_FILE) && !isNone(r))
            return failAt("T2", b, i, "a map record begins with a file or none; the one before "
                          "must end with exactly 3 values (labels, portals, moongates)");
        // The count is tested first because r + 1 and r + 2 may lie past the end. The coord
        // lengths make sure that the id and the type below are really given.
        if (b.size() - i < 3 || !isCoord(r + 1) || !isCoord(r + 2) || r[1].coord.len < 6 ||
            r[2].coord.len < 4)
            return failAt("T2", b, i, "a map record's file is followed by a coord of 6 numbers "
                          "and one of 4");
        int id = num(r + 1, 0), type = num(r + 1, 1);
        // add() refuses a negative or repeated id, and the message tells the two apart.
        if (id > 255 || !ids.add(id))
            return failAt("T9", b, i, "map id %d is %s", id,
                          (id < 0 || id > 255) ? "out of range 0 to 255" : "given twice");
        i += 3;
        const UCell* v = b.at(i);
        // v may point just past the last cell when the record is cut short, so each case tests
        // left before it reads through v.
        int32_t left = b.size() - i;
        switch (type) {
        case 0: case 3:
            // These types have nothing between the coords and the closing three values.
            break;
        case 1: {
            if (left < 4 || !ur_is(v, UT_STRING) || !isWord(v + 1) ||
                !(ur_is(v + 2, UT_STRING) || ur_is(v + 2, UT_FILE)) || !isBlockOrNone(v + 3))
                return failAt("T21", b, at, "city %d needs a name string, a word, a conversation "
                              "string or file, and a role block or none", id);
            const UDataBuffer* s = ur_storeBuffer(ut_, v->series.buf);
            // The length is tested before the first byte is read, so an empty name is refused. The
            // loop then allows spaces after that first letter.
            bool ok = s->elemSize == 1 && s->used > 0 && std::isalpha(s->ptr.b[0]);
            for (int32_t k = 0; ok && k < s->used; ++k)
                ok = std::isalpha(s->ptr.b[k]) || s->ptr.b[k] == ' ';
            if (!ok)
                return failAt("T17", b, at, "city %d: a town name is letters and spaces, "
                              "beginning with a letter", id);
            i += 4;
            break;
        }
        case 2:
            if (left < 2 || !isWord(v) || !ur_is(v + 1, UT_INT))
                return failAt("T21", b, at, "shrine %d needs a word and an integer", id);
            i += 2;
            break;
        case 4:
            if (left < 2 || !ur_is(v, UT_STRING) || !ur_is(v + 1, UT_INT))
                return failAt("T21", b, at, "dungeon %d needs a name string and an integer", id);
            i += 2;
            break;
        default:
            return failAt("T21", b, at, "map %d has type %d; types run from 0 to 4", id, type);
        }
        // All types meet here. With the file, the two coords and these three, a record takes 6
        // values for types 0 and 3, 10 for a city, and 8 for a shrine or dungeon.
        if (b.size() - i < 3 || !isBlockOrNone(b.at(i)) || !isBlockOrNone(b.at(i + 1)) ||
            !isBlockOrNone(b.at(i + 2)))
            return failAt("T2", b, at, "map %d must end with exactly 3 values: labels, portals "
                          "and moongates, a block or none each", id);
        i += 3;
    }
    if (ids.missing() >= 0)
        return failAt("T9", b, 0, "map id %d is missing: ids run from 0 without a gap",
                      ids.missing());
    return true;
}

//----------------------------------------------------------------------------
// Layouts, image sets, tile animations, voice parts (T3, T11, T14, T15, T16)

bool Linter::layouts()
{
    Block b;
    if (!block(CONF_LAYOUTS, &b))
        return true;
    bool standard = false, dungeon = false;
    if (b.size() % 6)
        return failAt("T14", b, 0, "a layout is 6 values: kind, name, word, coord, word, coord");
    for (int32_t i = 0; i < b.size(); i += 6) {
        const UCell* r = b.at(i);
        if (!isWord(r) || !ur_is(r + 1, UT_STRING) || !isWord(r + 2) || !isCoord(r + 3) ||
            !isWord(r + 4) || !isCoord(r + 5))
            return failAt("T14", b, i, "a layout is kind word, name string, word, coord, word, coord");
        const char* kind = name(ur_atom(r));
        bool gem = std::strcmp(kind, "gem") == 0;
        bool dgem = std::strcmp(kind, "dungeon_gem") == 0;
        if (!gem && !dgem)
            return failAt("T14", b, i, "layout kind %s: the kinds are gem and dungeon_gem", kind);
        const UDataBuffer* s = ur_storeBuffer(ut_, r[1].series.buf);
        // The length is compared first, so memcmp reads 8 bytes only from a string of 8. The match
        // is exact, including the capital letter.
        standard = standard || (gem && s->used == 8 && std::memcmp(s->ptr.b, "Standard", 8) == 0);
        dungeon = dungeon || dgem;
    }
    // The two needed layouts may stand anywhere in the list, so this waits for the whole loop. It
    // also refuses an empty block in a base module.
    if (in_.base && (!standard || !dungeon))
        return failAt("T14", b, 0, "a base module needs a gem layout named \"Standard\" and a "
                      "dungeon_gem layout");
    return true;
}

bool Linter::imageSets()
{
    Block b;
    if (!block(CONF_IMAGESETS, &b))
        return true;
    if (b.size() % 5)
        return failAt("T11", b, 0, "the image sets hold %d values, no whole number of 5-value "
                      "records", int(b.size()));
    for (int32_t i = 0; i < b.size(); i += 5) {
        const UCell* r = b.at(i);
        // The second value tells the two forms apart: a string for an image file, a word for an
        // atlas. No record can match both.
        bool file = isWord(r) && ur_is(r + 1, UT_STRING) && isCoord(r + 2) && isCoord(r + 3) &&
                    isBlockOrNone(r + 4);
        bool atlas = isWord(r) && isWord(r + 1) && isCoord(r + 2) && ur_is(r + 3, UT_BLOCK) &&
                     isNone(r + 4);
        if (!file && !atlas)
            return failAt("T11", b, i, "an image is name, file string, coord, coord, sub-images "
                          "(or an atlas: name, word, coord, block, none)");
    }
    return true;
}

bool Linter::tileAnims()
{
    Block b;
    // An empty block passes, and the test also keeps the read of the last value below from going
    // before the first cell.
    if (!block(CONF_TILEANIMS, &b) || b.size() == 0)
        return true;
    const UCell* last = b.at(b.size() - 1);
    if (b.size() < 3 || !ur_is(last, UT_BINARY))
        return failAt("T15", b, 0, "tile animations are name and coord pairs, then a binary of "
                      "the transforms");
    const UDataBuffer* bin = ur_bufferSeries(ut_, last);
    if (bin->used % 20)
        return failAt("T15", b, b.size() - 1, "the transforms binary holds %d bytes; a "
                      "transform is 20", int(bin->used));
    // A binary of 60 bytes holds 3 transforms.
    int records = bin->used / 20;
    int previous = 0;
    for (int32_t i = 0; i + 1 < b.size(); i += 2) {
        // The last cell is the binary and cannot be half of a pair. With 4 values, the pair at
        // index 2 would take it in, so an even count is refused here.
        if (i + 2 > b.size() - 1 || !isWord(b.at(i)) || !isCoord(b.at(i + 1)))
            return failAt("T15", b, i, "a tile animation is a name word and a coord");
        int first = num(b.at(i + 1), 0);
        // With 3 transforms the starts 0, 2, 3 pass, while 0, 2, 1 fails for going back and 4 for
        // lying beyond the end. Equal starts are allowed, as is a start right after the last
        // transform.
        if (first < previous || first > records)
            return failAt("T15", b, i, "animation %s starts at transform %d; the starts ascend "
                          "within the %d transforms", name(ur_atom(b.at(i))), first, records);
        previous = first;
    }
    return true;
}

bool Linter::voiceParts()
{
    Block b;
    if (!block(CONF_VOICEPARTS, &b))
        return true;
    // Lines the game speaks of its dialogue streams 10, 11, 12 and 31.
    static const std::map<int, int> lines = {{9, 49}, {10, 53}, {11, 5}, {30, 52}};
    // The position in the block is the stream number less one, and the table above uses the same
    // count: key 9 is stream 10.
    for (int32_t i = 0; i < b.size(); ++i) {
        const UCell* v = b.at(i);
        if (isNone(v))
            continue;
        if (!ur_is(v, UT_VECTOR))
            return failAt("T3", b, i, "voice parts of stream %d: a vector of 32-bit floats or "
                          "none", int(i + 1));
        USeriesSlice s;
        ur_seriesSlice(ut_, &s, v);
        // n counts floats and a line takes two of them, so the 53 lines of stream 11 need a vector
        // of at least 106.
        int n = s.end - s.it;
        if (s.buf->form != UR_ATOM_F32 || n % 2)
            return failAt("T3", b, i, "voice parts of stream %d must be an f32 vector of "
                          "(duration, start) pairs: write f32#[...] or begin with a real",
                          int(i + 1));
        // A stream that is not in the table has no least number of lines. A none was passed
        // earlier, so it is accepted even for a stream that is in it.
        auto need = lines.find(int(i));
        if (need != lines.end() && n / 2 < need->second)
            return failAt("T16", b, i, "dialogue stream %d has %d lines; the game speaks %d",
                          int(i + 1), n / 2, need->second);
    }
    return true;
}

std::string Linter::run()
{
    // The order matters: context() proves that the positions exist and have the right types, and
    // tileset() fills the tables that saveIds() and creatures() look up. The chain stops at the
    // first check that fails, with its message in error_.
    if (context() && deep() && tileRules() && tileset() && saveIds() && creatures() &&
        maps() && layouts() && imageSets() && tileAnims())
        voiceParts();
    return error_;
}

} // namespace

void confNoneFixup(UThread* ut, UIndex ctxN)
{
    // This may run on a context that is not yet checked, so the loop is bounded by what the
    // context holds as well as by CONF_VALUES.
    int32_t used = ur_storeBuffer(ut, ctxN)->used;
    for (int32_t p = 0; p < used && p < CONF_VALUES; ++p) {
        if (p == CONF_VENDORS)
            continue;
        // A copy serves as the root of the walk, and changes are written to the stored cells
        // instead.
        UCell value = ur_storeBuffer(ut, ctxN)->ptr.cell[p];
        if (ur_is(&value, UT_WORD) && ur_atom(&value) == UR_ATOM_NONE) {
            // A value that is itself the word none must be replaced here, because walkDeep reports
            // the root with blk -1 and the callback leaves that one alone.
            ur_setId(ur_storeBuffer(ut, ctxN)->ptr.cell + p, UT_NONE);
            continue;
        }
        walkDeep(ut, &value, [&](const UCell* c, UIndex blk, int32_t i) {
            // The cell is rewritten in place and no block changes its length, so the walk can go
            // on through the same buffers.
            if (blk >= 0 && ur_is(c, UT_WORD) && ur_atom(c) == UR_ATOM_NONE)
                ur_setId(ur_storeBuffer(ut, blk)->ptr.cell + i, UT_NONE);
        });
    }
}

std::string confLint(const LintInput& in)
{
    return Linter(in).run();
}

//----------------------------------------------------------------------------
// Chunks (T6)

std::string confLintChunks(const std::vector<uint32_t>& ids, bool soundtrack)
{
    // For a package that is meant to be a soundtrack this mix of chunks is no mistake.
    if (soundtrack)
        return std::string();
    for (uint32_t id : ids) {
        // The mask leaves the low 16 bits on both sides, so MU chunks that differ in the upper
        // half all count as music.
        bool music = (id & 0xFFFF) == (cdi_id('M', 'U', 0, 0) & 0xFFFF);
        // One chunk of another kind is enough to pass. An empty list has none and gets the
        // refusal.
        if (!music && id != cdi_id('M', 'O', 'D', 'I') && id != cdi_id('C', 'O', 'N', 'F'))
            return std::string();
    }
    return "T6: a module of only MODI, CONF and MU chunks is taken for a soundtrack; "
           "add at least one other chunk (a picture, sound or map)";
}

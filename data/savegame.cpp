/*
 * Stores and loads the party record and the monster tables in fixed binary layouts. The party
 * record goes through one field walk, run with a Writer or a Reader, so the order of calls in
 * walkPlayer and walkGame is the file format. Reads fill a temporary first and copy it over only
 * on success. saveGameLoad reads the party file, has check look at its ranges, and only then
 * replaces the record in qel.saveGame.
 */
#include "data/savegame.h"

#include "data/services.h"
#include "data/settings.h"
#include "platform/atomicfile.h"
#include "platform/error.h"

#include <cassert>
#include <cstring>

// ---- Little-endian numbers ---------------------------------------------------

bool writeShort(uint16_t value, FILE* file)
{
    return std::fputc(value & 0xFF, file) != EOF && std::fputc(value >> 8, file) != EOF;
}

bool readShort(uint16_t* value, FILE* file)
{
    // Both bytes are held as int so that the byte 0xFF stays distinct from EOF. The bytes 34 12
    // (hex) give 0x1234; on failure value is left alone.
    int lo = std::fgetc(file);
    int hi = lo == EOF ? EOF : std::fgetc(file);
    if (hi == EOF)
        return false;
    *value = uint16_t(lo | hi << 8);
    return true;
}

// ---- The file layout ---------------------------------------------------------
//
// One walk over the fields in file order serves both directions: a Writer
// puts each field's file form, a Reader fills it.  Each stops at its first
// failure.

namespace {

// Has the same method names as Reader, which lets one template drive either. Once ok_ is false the
// && chains skip every later write, so callers test ok() once at the end.
class Writer {
public:
    explicit Writer(FILE* f) : f_(f) {}
    bool ok() const { return ok_; }

    void u8(uint8_t v) { put(v); }
    void u16(uint16_t v) { ok_ = ok_ && writeShort(v, f_); }
    // Low half first, which makes all four bytes little-endian: 0x00012345 is written as 45 23 01
    // 00.
    void u32(uint32_t v) { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
    void low8(int32_t v) { put(uint8_t(v)); }
    void low16(int32_t v) { u16(uint16_t(v)); }
    void chars(const char* s, size_t n) { ok_ = ok_ && std::fwrite(s, 1, n, f_) == n; }

private:
    void put(uint8_t v) { ok_ = ok_ && std::fputc(v, f_) != EOF; }
    FILE* f_;
    bool ok_ = true;
};

class Reader {
public:
    explicit Reader(FILE* f) : f_(f) {}
    bool ok() const { return ok_; }

    void u8(uint8_t& v) { v = get(); }
    void u16(uint16_t& v) { ok_ = ok_ && readShort(&v, f_); }
    void u32(uint32_t& v)
    {
        uint16_t lo = 0, hi = 0;
        u16(lo);
        u16(hi);
        v = uint32_t(lo) | uint32_t(hi) << 16;
    }
    void low8(int32_t& v) { v = get(); }
    // A weapon of -1 is written as FF FF and comes back as 65535, which check then refuses as 16
    // or more.
    void low16(int32_t& v)
    {
        uint16_t s = 0;
        u16(s);
        v = s;      // without sign
    }
    void chars(char* s, size_t n) { ok_ = ok_ && std::fread(s, 1, n, f_) == n; }

private:
    uint8_t get()
    {
        // After a failure c is EOF without touching the file, so ok_ cannot become true again. The
        // value returned is then meaningless, and the caller has to discard what it filled.
        int c = ok_ ? std::fgetc(f_) : EOF;
        ok_ = c != EOF;
        return uint8_t(c);
    }
    FILE* f_;
    bool ok_ = true;
};

// Player is deduced as const for the Writer and as non-const for the Reader, whose methods take
// references. The sizes add up to 39 bytes: eight numbers (16), weapon and armor (4), the name
// (16) and three single bytes.
template <class IO, class Player>
void walkPlayer(IO& io, Player& p)
{
    io.u16(p.hp);
    io.u16(p.hpMax);
    io.u16(p.xp);
    io.u16(p.str);
    io.u16(p.dex);
    io.u16(p.intel);
    io.u16(p.mp);
    io.u16(p.reserved);
    io.low16(p.weapon);
    io.low16(p.armor);
    io.chars(p.name, sizeof p.name);
    io.low8(p.sex);
    io.low8(p.profession);
    io.low8(p.status);
}

template <class IO, class Array>
void walkShorts(IO& io, Array& a)
{
    for (auto& v : a)
        io.u16(v);
}

// Adding, dropping or reordering a call here changes the file form in both directions and makes
// existing files unreadable. The eight characters take 8 * 39 = 312 of the 502 bytes.
template <class IO, class Game>
void walkGame(IO& io, Game& g)
{
    io.u32(g.reserved);
    io.u32(g.moves);
    for (auto& p : g.players)
        walkPlayer(io, p);
    io.u32(g.food);
    io.u16(g.gold);
    walkShorts(io, g.karma);
    io.u16(g.torches);
    io.u16(g.gems);
    io.u16(g.keys);
    io.u16(g.sextants);
    walkShorts(io, g.armor);
    walkShorts(io, g.weapons);
    walkShorts(io, g.reagents);
    walkShorts(io, g.mixtures);
    io.u16(g.items);
    io.u8(g.x);
    io.u8(g.y);
    io.u8(g.stones);
    io.u8(g.runes);
    io.u16(g.members);
    io.u16(g.transport);
    io.u16(g.balloonState);
    io.u16(g.moonPhase1);
    io.u16(g.moonPhase2);
    io.u16(g.shipHull);
    io.u16(g.kingIntro);
    io.u16(g.lastCamp);
    io.u16(g.lastFind);
    io.u16(g.lastMeditation);
    io.u16(g.lastKarmaAction);
    io.u8(g.dngX);
    io.u8(g.dngY);
    io.u16(g.orientation);
    io.u16(g.dngLevel);
    io.u16(g.location);
}

} // namespace

// ---- Characters ----------------------------------------------------------------

void SaveGamePlayerRecord::init()
{
    *this = SaveGamePlayerRecord();
    sex = 11;
    status = 'G';
}

bool SaveGamePlayerRecord::write(FILE* file) const
{
    Writer w(file);
    walkPlayer(w, *this);
    return w.ok();
}

bool SaveGamePlayerRecord::read(FILE* file)
{
    // Starts as a copy of the record, so a read that fails halfway changes only the copy.
    SaveGamePlayerRecord p = *this;
    Reader r(file);
    walkPlayer(r, p);
    if (r.ok())
        *this = p;
    return r.ok();
}

// ---- The party record ------------------------------------------------------------

void SaveGame::init(const SaveGamePlayerRecord& player)
{
    *this = SaveGame();
    players[0] = player;
    // The empty places need init as well, since zeroing alone would leave their sex and status at
    // 0 instead of 11 and 'G'.
    for (int i = 1; i < SAVEGAME_PLAYERS; ++i)
        players[i].init();
    for (uint16_t& k : karma)
        k = 20;
    members = 1;
    transport = 31;     // on foot
    shipHull = 50;
    dngLevel = 0xFFFF;
}

bool SaveGame::write(FILE* file) const
{
    Writer w(file);
    walkGame(w, *this);
    return w.ok();
}

bool SaveGame::read(FILE* file)
{
    SaveGame g = *this;
    Reader r(file);
    walkGame(r, g);
    if (!r.ok())
        return false;
    // Done on the copy before it is stored, so a later write puts 0xFFFF in the file where 0 was
    // read.
    if (g.location == 0 && g.dngLevel == 0)
        g.dngLevel = 0xFFFF;
    *this = g;
    return true;
}

bool SaveGame::writeFile(const std::string& path) const
{
    plat::AtomicFile out(path);
    // The order matters: commit is reached only when the stream opened and every field was
    // written.
    return out.stream() && write(out.stream()) && out.commit();
}

std::string SaveGame::check() const
{
    char why[128];
    // An empty text doubles as the "no fault so far" flag: the loop below stops at the first
    // message, and a faulty member count skips it altogether.
    why[0] = '\0';
    if (members > SAVEGAME_PLAYERS)
        std::snprintf(why, sizeof why, "it holds %u party members (at most 8)", unsigned(members));
    // All eight records are tested, not just the first `members`, so a bad value in an unused
    // place also refuses the file. A name needs a NUL among its 16 bytes, which leaves at most 15
    // characters.
    for (int i = 0; i < SAVEGAME_PLAYERS && !why[0]; ++i) {
        const SaveGamePlayerRecord& p = players[i];
        const int n = i + 1;
        if (p.profession < 0 || p.profession > 7)
            std::snprintf(why, sizeof why, "character %d has the unknown class %d", n,
                          int(p.profession));
        else if (p.weapon < 0 || p.weapon >= 16)
            std::snprintf(why, sizeof why, "character %d readies the unknown weapon %d", n,
                          int(p.weapon));
        else if (p.armor < 0 || p.armor >= 8)
            std::snprintf(why, sizeof why, "character %d wears the unknown armour %d", n,
                          int(p.armor));
        else if (!std::memchr(p.name, '\0', sizeof p.name))
            std::snprintf(why, sizeof why, "the name of character %d has no end", n);
    }
    if (why[0])
        return why;
    if (transport > 0xFF)
        std::snprintf(why, sizeof why, "the transport %u is not a tile byte", unsigned(transport));
    else if (orientation > 3)
        std::snprintf(why, sizeof why, "the dungeon facing %u is not 0 to 3", unsigned(orientation));
    else if (moonPhase1 > 7 || moonPhase2 > 7)
        std::snprintf(why, sizeof why, "the moon phases %u and %u are not 0 to 7",
                      unsigned(moonPhase1), unsigned(moonPhase2));
    return why;
}

// ---- Monster tables ---------------------------------------------------------------

namespace {

using M = SaveGameMonsterRecord;
// The field of each plane, in file order.
uint8_t M::* const planes[8] = {&M::tile, &M::x, &M::y, &M::prevTile,
                                &M::prevX, &M::prevY, &M::level, &M::unused};

} // namespace

bool saveGameMonstersWrite(const SaveGameMonsterRecord* table, FILE* file)
{
    // Byte p * 32 + i holds field p of record i; the x (plane 1) of record 5 is byte 37. The zero
    // fill is what a null table writes.
    uint8_t bytes[MONSTERTABLE_FILE_SIZE] = {};
    if (table)
        for (int p = 0; p < 8; ++p)
            for (int i = 0; i < MONSTERTABLE_SIZE; ++i)
                bytes[p * MONSTERTABLE_SIZE + i] = table[i].*planes[p];
    for (uint8_t b : bytes)
        if (std::fputc(b, file) == EOF)
            return false;
    return true;
}

bool saveGameMonstersRead(SaveGameMonsterRecord* table, FILE* file)
{
    uint8_t bytes[MONSTERTABLE_FILE_SIZE];
    // The whole table is read into the buffer before any record is touched, which keeps the
    // caller's table intact on a short file.
    if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    for (int p = 0; p < 8; ++p)
        for (int i = 0; i < MONSTERTABLE_SIZE; ++i)
            table[i].*planes[p] = bytes[p * MONSTERTABLE_SIZE + i];
    return true;
}

bool saveGameMonstersWriteFile(const SaveGameMonsterRecord* table, const std::string& path)
{
    plat::AtomicFile out(path);
    return out.stream() && saveGameMonstersWrite(table, out.stream()) && out.commit();
}

// ---- Loading a game -----------------------------------------------------------------

SaveGame* saveGameLoad()
{
    assert(qel.settings);
    // The name is appended directly, so userPath has to end with a separator.
    const std::string path = qel.settings->userPath + "party.sav";
    FILE* f = std::fopen(path.c_str(), "rb");
    SaveGame* game = nullptr;
    if (f) {
        game = new SaveGame();
        std::string why;
        // The range check runs only for a record with members. A complete file with 0 members
        // means there is no game yet, so it is dropped below without a warning.
        if (!game->read(f))
            why = "it is shorter than 502 bytes";
        else if (game->members)
            why = game->check();
        std::fclose(f);
        if (!why.empty())
            errorWarning("Cannot load the saved game %s: %s", path.c_str(), why.c_str());
        if (!why.empty() || !game->members) {
            delete game;
            game = nullptr;
        }
    }
    // Reached with null when the file did not open, was damaged or had no members; qel.saveGame
    // has not been touched up to here.
    if (!game) {
        qel.introMessage = "Initiate a new game first!";
        return nullptr;
    }
    // The old record is freed only now that its successor has passed, and pointers into it are
    // invalid from here on. From then on qel.saveGame owns the new one, and the returned pointer
    // is the same object.
    delete qel.saveGame;
    qel.saveGame = game;
    return game;
}

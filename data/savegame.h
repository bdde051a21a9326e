// Save records: the party file "party.sav" (the SaveGame record: the
// characters, inventory, position and progress) and the monster tables
// ("monsters.sav", "outmonst.sav": 32 objects of a map), in the played
// game's own file forms.  All numbers are little-endian on file; tiles are
// the played game's tile bytes.  The files live in the settings' userPath.
//
// Readers fail on a short file; saveGameLoad also refuses a party file
// whose counts or indexes are out of range, so that the loaded record never
// leads anything past its tables.  The file writers replace a file whole or
// not at all.
#ifndef DATA_SAVEGAME_H
#define DATA_SAVEGAME_H

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int SAVEGAME_PLAYERS = 8;             // character records, and the largest party
constexpr size_t SAVEGAME_PLAYER_FILE_SIZE = 39;
constexpr size_t SAVEGAME_FILE_SIZE = 502;      // "party.sav"
constexpr int MONSTERTABLE_SIZE = 32;           // records of a monster table
constexpr size_t MONSTERTABLE_FILE_SIZE = 256;  // 8 planes of 32 bytes

// One character.  On file 39 bytes: the eight 16-bit numbers, weapon and
// armor as 16 bits (read back without sign), the name, then sex, profession
// and status as one byte each.
struct SaveGamePlayerRecord {
    uint16_t hp;
    uint16_t hpMax;         // the level is hpMax / 100
    uint16_t xp;            // at most 9999
    uint16_t str;
    uint16_t dex;
    uint16_t intel;
    uint16_t mp;
    uint16_t reserved;      // kept unchanged, 0 for a new character
    int32_t weapon;         // readied weapon, an index of the weapons table
    int32_t armor;          // worn armour, an index of the armour table
    char name[16];          // NUL-terminated
    int32_t sex;            // 11 male, 12 female
    int32_t profession;     // class 0 to 7
    int32_t status;         // status letter: 'G', 'P', 'S' or 'D'

    // A cleared character: numbers 0, name zero, male, class 0, status 'G'.
    void init();
    // The 39-byte form; false at the first byte that cannot be written or
    // read (a failed read leaves the record unchanged).
    bool write(FILE* file) const;
    bool read(FILE* file);
};

// The party file's record, in file order.
struct SaveGame {
    uint32_t reserved;      // kept unchanged, 0 for a new game
    uint32_t moves;         // turns played
    SaveGamePlayerRecord players[SAVEGAME_PLAYERS];    // the first `members` in the party
    uint32_t food;          // hundredths of a ration
    uint16_t gold;
    uint16_t karma[8];      // by virtue, 1 to 99; 0 once elevated
    uint16_t torches;
    uint16_t gems;
    uint16_t keys;
    uint16_t sextants;
    uint16_t armor[8];      // count held of each armour kind
    uint16_t weapons[16];   // count held of each weapon kind
    uint16_t reagents[8];   // each at most 99
    uint16_t mixtures[26];  // mixed spells, by letter a to z
    uint16_t items;         // bit set of special items found or used
    uint8_t x;              // position on the current map
    uint8_t y;
    uint8_t stones;         // one bit a stone
    uint8_t runes;          // one bit a virtue
    uint16_t members;       // party size, 1 to 8; 0 means no game
    uint16_t transport;     // tile byte of the transport on the surface
    uint16_t balloonState;  // 1 while the balloon flies; in a dungeon the torch's time
    uint16_t moonPhase1;    // 0 to 7, also selects the moongate
    uint16_t moonPhase2;    // 0 to 7
    uint16_t shipHull;
    uint16_t kingIntro;     // 1 once the king has given his introduction
    uint16_t lastCamp;      // moves / 100 at the end of the last camp
    uint16_t lastFind;      // moves, low 4 bits cleared, at the last find
    uint16_t lastMeditation;    // moves / 100 at the last meditation
    uint16_t lastKarmaAction;   // moves / 16 at the last once-per-16-moves virtue change
    uint8_t dngX;           // position on the map that encloses the current one
    uint8_t dngY;
    uint16_t orientation;   // dungeon facing; on file 0 west to 3 south
    uint16_t dngLevel;      // z of the position; 0xFFFF on the world map
    uint16_t location;      // id of the current map; 0 the world

    // A new game with the given character as its only member.
    void init(const SaveGamePlayerRecord& player);

    // The 502-byte form.  write fails at the first byte that cannot be
    // written.  read fails on a short file, leaving the record unchanged;
    // a dngLevel of 0 on the world map (location 0) is read as 0xFFFF.
    bool write(FILE* file) const;
    bool read(FILE* file);

    // Writes the record to path, replacing the file whole or not at all.
    bool writeFile(const std::string& path) const;

    // Empty when every count and index the game takes from the record is
    // in range, else what is wrong.
    std::string check() const;
};

// One object of a map.  A record whose prevTile is 0 is empty.
struct SaveGameMonsterRecord {
    uint8_t tile;           // tile byte of the object
    uint8_t x;
    uint8_t y;
    uint8_t prevTile;       // tile byte of its previous tile
    uint8_t prevX;
    uint8_t prevY;
    uint8_t level;          // dungeon level; 0 elsewhere
    uint8_t unused;         // written as 0
};

// The 256-byte plane form: tile of records 0 to 31, then their x, and so
// on through the eight bytes.  A null table writes an empty one (256 zero
// bytes).  False at the first failed write, or on a short read (the table
// is then unchanged).
bool saveGameMonstersWrite(const SaveGameMonsterRecord* table, FILE* file);
bool saveGameMonstersRead(SaveGameMonsterRecord* table, FILE* file);
// Writes the table to path, replacing the file whole or not at all.
bool saveGameMonstersWriteFile(const SaveGameMonsterRecord* table, const std::string& path);

// Loads userPath's "party.sav" into qel.saveGame, freeing the record held
// before, and returns it.  Null when there is no game to load (the file
// cannot be opened or has no members) or the file is damaged (a warning
// names the fault); qel.introMessage is then "Initiate a new game first!"
// and qel.saveGame keeps what it held.
SaveGame* saveGameLoad();

// 16-bit numbers, low byte first; false when a byte cannot be written or
// read.
bool writeShort(uint16_t value, FILE* file);
bool readShort(uint16_t* value, FILE* file);

#endif

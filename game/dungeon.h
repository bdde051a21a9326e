// A dungeon: a map of 8 x 8 cells on several levels, walked in first
// person, with the played game's raw dungeon bytes and the rooms entered
// from its room cells.  The game knows each cell by a token worked out from
// the name of its tile (corridor, ladder, chest, hole, orb, trap, fountain,
// field, altar, door, room, secret door, wall); the low four bits of the
// raw byte are the cell's variant (which fountain, which trap, which room).
// The map loader fills the levels and the rooms (game/maploader.h).
#ifndef GAME_DUNGEON_H
#define GAME_DUNGEON_H

#include "game/map.h"

class CombatMap;

// Tokens of dungeon cells: 16 times the row of the tile's name in the
// table of dungeon features.
enum DungeonToken {
    DUNGEON_CORRIDOR = 0x00,
    DUNGEON_LADDER_UP = 0x10,
    DUNGEON_LADDER_DOWN = 0x20,
    DUNGEON_LADDER_UPDOWN = 0x30,
    DUNGEON_CHEST = 0x40,
    DUNGEON_CEILING_HOLE = 0x50,
    DUNGEON_FLOOR_HOLE = 0x60,
    DUNGEON_ORB = 0x70,
    DUNGEON_TRAP = 0x80,
    DUNGEON_FOUNTAIN = 0x90,
    DUNGEON_FIELD = 0xA0,
    DUNGEON_ALTAR = 0xB0,
    DUNGEON_DOOR = 0xC0,
    DUNGEON_ROOM = 0xD0,
    DUNGEON_SECRET_DOOR = 0xE0,
    DUNGEON_WALL = 0xF0
};

// One trigger of a room: stepping on its cell lays its tile over both
// target cells.
struct DungeonRoomTrigger {
    uint16_t tile;              // module tile id
    uint8_t x, y;               // the trigger cell
    uint8_t changeX1, changeY1; // first target
    uint8_t changeX2, changeY2; // second target
};

// The sides a party enters a room from, in the order of the room record.
enum DungeonRoomSide { ROOM_NORTH = 0, ROOM_EAST = 1, ROOM_SOUTH = 2, ROOM_WEST = 3 };

// A room: a small combat screen entered from a room cell.  Tile ids are
// kept whole (16 bits) so that a tile set of more than 256 tiles works.
struct DungeonRoom {
    static constexpr int kTriggers = 4;
    static constexpr int kCreatures = 16;
    static constexpr int kPartyStarts = 8;
    static constexpr int kSize = 11;

    DungeonRoomTrigger triggers[kTriggers];
    uint16_t creatureTiles[kCreatures];     // module tile ids, 0 none
    uint8_t creatureStartX[kCreatures];
    uint8_t creatureStartY[kCreatures];
    uint8_t partyStartX[4][kPartyStarts];   // by DungeonRoomSide
    uint8_t partyStartY[4][kPartyStarts];
    uint16_t tiles[kSize * kSize];          // module tile ids, row by row
    uint8_t trailing[7];                    // kept with the room unchanged
};

class Dungeon : public Map {
public:
    Dungeon() = default;
    ~Dungeon() override;
    const char* getName() const override;

    // The token of a tile id.
    int tokenForTile(uint16_t tile) const;
    // The token and the variant of the stored tile at the party's position
    // (the top location) or at coords.
    int currentToken() const;
    int tokenAt(const Coords& coords) const;
    int currentSubToken() const;
    int subTokenAt(const Coords& coords) const;
    // A ladder up (or down) at coords: by the stored tile's token, or by an
    // annotation showing the ladder tile.
    bool ladderUpAt(const Coords& coords) const;
    bool ladderDownAt(const Coords& coords) const;
    // Whether a teleported party may land at coords: the tile seen there,
    // annotations and objects included, is a corridor (or no feature).
    bool validTeleportLocation(const Coords& coords) const;
    // Brings rawMap up to date for saving: each cell's byte from its stored
    // tile (room, ceiling-hole and fountain bytes kept), with the number of
    // a dungeon creature standing there in the low four bits.  Returns it.
    uint8_t* fillRawMap();
    // Frees the tile data, the raw bytes, the room maps and the rooms, so
    // that the dungeon is read again on the next entry.
    void unloadRooms();

    uint32_t name = 0;              // string id of the dungeon's name
    uint8_t* rawMap = nullptr;      // levels x 64 bytes, owned; null until loaded
    DungeonRoom* rooms = nullptr;   // roomCount, owned; null until loaded
    CombatMap** roomMaps = nullptr; // roomCount 11 x 11 combat maps, owned
    uint32_t roomCount = 0;
    int32_t currentRoom = 0;
};

// The party's encounters in the dungeon cell it stands on (the top
// location's map).  They speak, ask and act through worldHooks.
// A fountain: the variant decides what drinking does.
void dungeonDrinkFountain();
// A magic orb: gifts of strength, dexterity and intelligence paid in hit
// points, by the dungeon; then the orb is gone.
void dungeonTouchOrb();
// The search command: an orb or a fountain, else the item hidden there.
void dungeonSearch();
// A trap springs at the end of a turn: the variant decides which.  The
// argument is not used.  Always true.
bool dungeonHandleTrap(int trap);

#endif

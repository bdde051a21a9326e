// A dungeon: a map of 8 x 8 cells on several levels, walked in first
// person, with the played game's raw dungeon bytes and the rooms entered
// from its room cells.  The map loader fills the levels and the rooms.
#ifndef GAME_DUNGEON_H
#define GAME_DUNGEON_H

#include "game/map.h"

class CombatMap;
struct DungeonRoom;

class Dungeon : public Map {
public:
    Dungeon() = default;
    ~Dungeon() override;
    const char* getName() const override;

    uint32_t name = 0;              // string id of the dungeon's name
    uint8_t* rawMap = nullptr;      // levels x 64 bytes, owned; null until loaded
    // The rooms and their combat maps, roomCount of each, owned; the room
    // code that loads them also frees them (their classes come with it).
    DungeonRoom* rooms = nullptr;
    CombatMap** roomMaps = nullptr;
    uint32_t roomCount = 0;
    int32_t currentRoom = 0;
};

#endif

// The running game: the one game context c, which ties together the party,
// the save record, the location stack, the message cursor, the statistics
// area, the moons, the wind, the aura, the transport and the command
// timing.  The game controller makes it when a game starts and deletes it
// with itself; c is null while no game runs.
#ifndef GAME_CONTEXT_H
#define GAME_CONTEXT_H

#include "game/aura.h"

#include <cstdint>
#include <string>
#include <vector>

class Location;
class Object;
class Party;
class StatsArea;
struct SaveGame;

// What carries the party (Context::transportContext); portals name the
// transports they allow as a mask of these.
enum TransportContext {
    TRANSPORT_FOOT = 0x1,
    TRANSPORT_HORSE = 0x2,
    TRANSPORT_SHIP = 0x4,
    TRANSPORT_BALLOON = 0x8
};

class Context {
public:
    // The pointers null, the aura none, the texts empty; the game
    // controller sets the rest when it starts a game.
    Context() = default;
    // Deletes the party, every entry of the location stack and the
    // statistics area; the save record is not the context's.
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Party* party = nullptr;             // owned
    SaveGame* saveGame = nullptr;       // the services record's, not owned
    Location* location = nullptr;       // top of the location stack, owned
    int32_t line = 0;                   // message-area line of the text cursor (11 at start)
    int32_t col = 0;                    // its column, 0..16
    StatsArea* stats = nullptr;         // owned
    int32_t moonPhase = 0;              // 0..383
    int32_t windDirection = 0;          // Direction; north at start
    int32_t windCounter = 0;            // timer ticks since the wind last changed
    uint8_t windLock = 0;               // 1: the wind keeps its direction
    uint8_t castleTalk = 0;             // 1 while the king or the seer talks
    Aura aura;
    int32_t horseSpeed = 0;             // 0 walking, 1 galloping, 2 held back by a combat
    int32_t opacity = 1;                // 0 while nothing blocks sight
    int32_t transportContext = TRANSPORT_FOOT;
    int32_t lastCommandTime = 0;        // commandClock when the last turn ended (ms)
    int32_t commandClock = 0;           // ms of game time
    Object* lastShip = nullptr;         // the ship last left, not owned
    int32_t shrineCycles = 0;           // meditation cycles chosen (0..3)
    int32_t shrineCycleCount = 0;       // mantras spoken so far
    std::vector<std::string> shrineVisions;
    std::string nameBuffer;             // a shrine's display name
};

// The running game, or null.
extern Context* c;

#endif

// Portals: the entrances and exits of a map.  Each names a cell, the map it
// leads to and where the party starts there, what the party must do to use
// it (enter, klimb, descend, leave a room by a side) and on what transports,
// and may have a test that can refuse it.  The configuration builds them;
// each belongs to its map.  A dungeon's ladders act as portals made for the
// one use.
#ifndef GAME_PORTAL_H
#define GAME_PORTAL_H

#include "data/config_types.h"

#include <cstdint>

class Portal;

// A test run before a portal is used; false refuses it.
typedef bool (*PortalCondition)(const Portal*);

// The actions that use a portal.
enum PortalTriggerAction {
    ACTION_NONE = 0x0,
    ACTION_ENTER = 0x1,
    ACTION_KLIMB = 0x2,
    ACTION_DESCEND = 0x4,
    ACTION_EXIT_NORTH = 0x8,
    ACTION_EXIT_EAST = 0x10,
    ACTION_EXIT_SOUTH = 0x20,
    ACTION_EXIT_WEST = 0x40
};

// Where using the portal puts the party when it later leaves the map it
// leads to.
struct PortalDestination {
    Coords coords;
    uint8_t mapid = 0;
};

class Portal {
public:
    Portal() = default;
    ~Portal() { delete retroActiveDest; }
    Portal(const Portal&) = delete;
    Portal& operator=(const Portal&) = delete;

    PortalCondition portalConditionsMet = nullptr;  // null: always usable
    PortalDestination* retroActiveDest = nullptr;   // owned, or null
    Coords coords;
    int32_t startX = 0, startY = 0;     // on the destination map
    int32_t startLevel = 0;
    uint32_t message = 0;               // configuration string id, 0 none
    uint32_t triggerAction = 0;         // PortalTriggerAction bits
    uint32_t portalTransportRequirements = 0;   // transport contexts allowed
    uint8_t destid = 0;                 // map id
    bool saveLocation = false;
    bool exitPortal = false;            // leads back to the map below in the stack
};

class Location;

// Uses the portal at coords of a location's map for an action (a single
// PortalTriggerAction), or in a dungeon the ladder there: true when the
// action was handled there (the portal used, or refused with a message),
// false when there is nothing to use (or its condition refused it).
bool usePortalAt(Location* location, const Coords& coords, int action);

// The conditions that the configuration's words shrine and abyss select:
// whether a shrine may be entered, and whether the abyss is open.  The
// game's shrine and item rules answer them.
bool shrineCanEnter(const Portal* portal);
bool isAbyssOpened(const Portal* portal);

#endif

// What the world model's rules ask of the parts of the game that are built
// above them or beside them later: the message area, sounds and the screen
// shake, the choice of a party member and the members' healing and damage,
// the statistics area, the item table, the movement rules and the
// creatures' own behaviour, the towns' conversations and the tiles' frame
// animations.  Those parts fill in the table when they are built (the game
// controller installs the screen and party entries, the creature rules
// theirs); tests install fakes.
//
// A rule that needs an entry nobody installed stops the program with a
// fatal error naming it: a game without it cannot go on correctly.  The
// entries marked optional are the exception: without them a town has no
// conversations and objects show the first frame of their tile.
#ifndef GAME_WORLDHOOKS_H
#define GAME_WORLDHOOKS_H

#include "data/config_types.h"

#include <cstdint>

class City;
class Creature;
class Map;
class Object;
class Tile;

struct WorldHooks {
    // Screen and sound.
    void (*message)(const char* text);          // shown as it stands, never a format
    void (*playSound)(int sound);               // a Sound id
    void (*shakeScreen)(int count);

    // The party, by member index (the save record's order).
    int (*choosePlayer)();                      // the member who acts; -1 none chosen
    bool (*healMember)(int member, int healType);   // whether anything changed
    void (*damageMember)(int member, int damage);   // by the place, not by a creature
    void (*applyEffect)(int member, int effect);    // a TileEffect; member -1: everyone
    void (*flashMember)(int member);            // the member's row of the statistics area
    void (*quenchTorch)();

    // The item hidden at a cell of the current map: 0 none, 1 the party
    // has it already, 2 found now (its name in *name, null when it has
    // none) and put into the inventory.
    int (*searchItem)(const Coords& where, const char** name);
    // The background tile id that shows under base at a cell of the current
    // location.
    uint16_t (*replacementTile)(const Coords& where, const Tile* base);

    // Creatures on the outer maps: one step (1 when it moved or counts as
    // moved), the effects and actions that come before a step, and the
    // redraw of a step.
    int (*moveObject)(Map* map, Creature* creature, const Coords& avatar);
    bool (*specialEffect)(Creature* creature);
    bool (*specialAction)(Creature* creature);
    void (*animateMovement)(Object* object);

    // Optional: a town's conversation set, loaded into the town (null, or
    // the message of a fatal fault; *conversations gets their count),
    // freed, and the name of one conversation's speaker.
    const char* (*discourseLoad)(City* city, uint32_t* conversations);
    void (*discourseFree)(City* city);
    const char* (*discourseName)(const City* city, uint16_t conversation);
    // Optional: the frame animation of an object's tile (an entry of the
    // animation pool, -1 none) and its release.
    int16_t (*startFrameAnim)(const Tile* tile);
    void (*stopFrameAnim)(int16_t entry);
};

// The one table; zero until the game's parts install their entries.
extern WorldHooks worldHooks;

// The fatal error for an entry that is needed and missing.
[[noreturn]] void worldhooks_missing(const char* entry);

#endif

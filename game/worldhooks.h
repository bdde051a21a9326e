// What the world model's rules ask of the parts of the game that are built
// above them or beside them later: the message area, sounds, music and the
// screen shake, the map view's redraws and flashes, the choice of a party
// member and the members' healing and damage, the statistics area, the item
// table, the movement rules and the creatures' own behaviour, the game
// controller's map changes, the world actions (shots, ship and party
// damage, spell flashes), the fight on top of the controller stack, the
// towns' conversations and the tiles' frame animations.  Those parts fill
// in the table when they are built (the game controller installs the
// screen and map entries, combat its own); the world model's own rules
// install theirs with worldhooks_installRules; tests install fakes.
//
// A rule that needs an entry nobody installed stops the program with a
// fatal error naming it: a game without it cannot go on correctly.  The
// entries marked optional are the exception: without them a town has no
// conversations and objects show the first frame of their tile.
#ifndef GAME_WORLDHOOKS_H
#define GAME_WORLDHOOKS_H

#include "data/config_types.h"

#include <cstdint>
#include <vector>

class City;
class CombatController;
class CombatMap;
class Creature;
class Map;
class Object;
class PartyMember;
class Portal;
class Shrine;
class Tile;
class TurnController;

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

    // Sound and music: a Sound id's length in ms (0 when it has none), and
    // the music of the current location.
    int (*soundDuration)(int sound);
    void (*musicPlayLocale)();

    // The game screen: the first line of a text centred in the message
    // area followed by that many newlines; the map view and statistics
    // redrawn; one map-view cell redrawn (false when it is not shown); the
    // frame shown and that many frames waited; a tile (by name symbol)
    // flashed at a cell for timeFactor frames.
    void (*messageCenter)(const char* text, int newlines);
    void (*updateScreen)();
    bool (*redrawCell)(const Coords& where);
    void (*screenWait)(int frames);
    void (*flashTile)(const Coords& where, uint16_t tileName, int timeFactor);

    // The game controller's map changes: a location pushed for a map
    // (keepLocation false leaves the current one first; the portal gives
    // the start, null the middle; a null completer is the game controller),
    // the top location left (false when there is none beneath), and a
    // shrine entered.
    void (*setMap)(Map* map, bool keepLocation, const Portal* portal,
                   TurnController* completer);
    bool (*exitToParentMap)();
    void (*enterShrine)(Shrine* shrine);

    // World actions: a spell's effect flash (member -1: none highlighted);
    // damage to the ship (true: it sank) and to the party; the cells a
    // shot or breath passes, from origin outward; one cell of a shot
    // fired by the party or by a creature (true: the shot stops there).
    void (*spellEffect)(int spell, int member, int sound);
    bool (*damageShip)(int minDamage, int maxDamage);
    void (*damageParty)(int minDamage, int maxDamage);
    std::vector<Coords> (*actionPath)(int dirMask, int validDirections, const Coords& origin,
                                      int minDistance, int maxDistance,
                                      bool (*passTest)(const Tile*), bool includeBlocked);
    bool (*fireAt)(const Coords& where, bool fromParty);
    bool (*creatureRangeAttack)(const Coords& where, Creature* attacker);

    // The fight on top of the controller stack: the member whose turn it
    // is (null: none), the side the party leaves a dungeon room by (0 none
    // yet) and its change, the mover's place emptied once it left the
    // map, and the creature of an encounter (null in dungeon rooms and for
    // camp and inn ambushes).
    PartyMember* (*combatMover)();
    int (*combatExitDir)();
    void (*setCombatExitDir)(int dir);
    void (*combatMoverLeft)();
    const Creature* (*combatOpponent)();
    // A fight's own parts that the creatures' turns use: its map, the hit
    // rule, and a creature's ranged attack in the directions of dirMask.
    CombatMap* (*combatMap)(CombatController* combat);
    bool (*attackHit)(const Creature* attacker, const Creature* defender);
    bool (*creatureRangedAttack)(CombatController* combat, Creature* attacker, int dirMask);

    // World actions, items, camping and inns, shrines, the final chamber
    // and death (actions).
    // The game controller: the view mode of the current location (with the
    // freeze of its per-tick work), and whether the module has the sounds
    // of each spell.  The music faded out, and the current location's music
    // faded in (force: even while a track plays).
    void (*setViewMode)(int mode);
    bool (*spellSounds)();
    void (*musicFadeOut)(int ms);
    void (*musicFadeIn)(int ms, bool force);

    // Conversation and the game's script natives: a line of a dialogue
    // stream spoken (with wait the caller waits while it is spoken), a
    // music track played, the music stopped, and a sound effect played for
    // at most ms milliseconds.
    void (*speakLine)(int stream, int line, bool wait);
    void (*musicPlay)(int track);
    void (*musicStop)();
    void (*playSoundFor)(int sound, int ms);
};

// The one table; zero until the game's parts install their entries.
extern WorldHooks worldHooks;

// The fatal error for an entry that is needed and missing.
[[noreturn]] void worldhooks_missing(const char* entry);

// An entry that is needed, or the fatal error naming what it is:
// worldhooks_need(worldHooks.updateScreen, "screen update")().
template <class F>
F worldhooks_need(F entry, const char* what)
{
    if (!entry)
        worldhooks_missing(what);
    return entry;
}

// The message area with a text made by a printf format of the game's own
// (never one from data); the text is at most 1023 characters.
void worldhooks_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A sound effect; and one played whole, the caller waiting for its length.
void worldhooks_sound(int sound);
void worldhooks_soundAndWait(int sound);

// Installs the entries that the world model's own rules answer: the
// party's healing, damage, tile effects, torch and statistics flash, the
// background tiles, the creatures' steps, special effects and actions and
// the redraw of a step, and the objects' frame animations.  The program
// calls it once at start; tests that want the real rules call it after
// clearing the table.
void worldhooks_installRules();

#endif

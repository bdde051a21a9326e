// The game proper: the controller that runs a game on the outer maps (the
// world, towns, castles, shrines and dungeons) and ends its turns, and the
// table through which it and its commands reach the parts of the game that
// sit beside it (combat, conversation, items, spells, camping and inns,
// shrines, death and the final chamber, the debug menu, the world actions
// and the intro).
//
// GameController builds the running game's context c from the loaded save
// record, keeps the 11x11 map view, listens on the notification bus for
// the party's moves and changes, ends every game turn (the party and the
// aura age, tiles strike, creatures move, attack, vanish and appear),
// drives the per-tick clock (wind, moons, the balloon's drift, the idle
// pass), moves the party between maps, runs the moongates and writes the
// save files.  Its keyPressed turns a key into a game command.
//
// Main thread only.
#ifndef GAME_GAME_H
#define GAME_GAME_H

#include "data/config_types.h"
#include "shell/controller.h"

#include <cstdint>
#include <map>

class City;
class Controller;
class Creature;
class Dungeon;
class GameController;
class Ingredients;
class Map;
class Object;
class Person;
class Portal;
class ReagentPicks;
class Shrine;
class Tile;
class TileView;
class Discourse;
struct InputEvent;
struct MoveEvent;
struct SaveGame;
struct SaveGameMonsterRecord;
struct ScreenState;

//----------------------------------------------------------------------------
// Controllers that complete turns

// The base of every controller that can end a game turn: the game
// controller and the combat controller.  Each location of the location
// stack names the one that completes the turns taken there.
class TurnController : public Controller {
public:
    explicit TurnController(short timerRate = 0) : Controller(timerRate) {}
    virtual void finishTurn() = 0;
};

// How the map area shows the current location (Location::viewMode).
enum ViewMode {
    VIEW_NORMAL = 0,    // the map view
    VIEW_GEM = 1,       // the gem view
    VIEW_DUNGEON = 2,   // the first-person dungeon view
    VIEW_CUTSCENE = 3,  // left to a running sequence that draws into it
    VIEW_SHRINE = 4,
    VIEW_BLANK = 5      // left untouched
};

// A spell-cast effect routine: the spell's letter, the caster, the target
// member (-1 none) and the spell's magic points.
typedef void (*GameSpellCastFx)(int spellLetter, int caster, int target, int magicPoints);

class GameController : public TurnController {
public:
    // Timer rate 1; the map view at (8, 8); listens on the bus for the
    // party's moves and changes; loads the vendors' conversations.
    GameController();
    // Stops listening, frees the conversations and the border list, and
    // deletes the game context (c becomes null).
    ~GameController() override;

    bool present() override;
    void conclude() override;
    bool keyPressed(int key) override;
    bool inputEvent(const InputEvent* event) override;
    void timerFired() override;
    void finishTurn() override;

    // Screen layer 2: the border's triangle list.
    static void renderHud(ScreenState* state, void* data);

    // A tile shown at a map position for timeFactor frames, then taken
    // away again; the second form takes the tile set's tile of an
    // interned name.
    void flashTile(const Coords& where, const MapTile& tile, int timeFactor);
    void flashTile(const Coords& where, unsigned short tileName, int timeFactor);

    // A new game context from the save record; false when no save game can
    // be loaded (the stage goes back to the intro).
    bool initContext();
    // The music, the border, the statistics area, the prompt, the mouse
    // areas and the screen-update callback of a running game.
    void initScreenWithoutReloadingState();

    // Pushes a location for a map; keepLocation false leaves the current
    // one first.  The portal gives the start position (none: the middle);
    // a null turnCompleter is the game controller.
    void setMap(Map* map, bool keepLocation, const Portal* portal,
                TurnController* turnCompleter = nullptr);
    // Pops the top location; false when there is none or none beneath it.
    bool exitToParentMap();

    void initMoons();
    // Nothing off the world map.
    void updateMoons(bool showMoongates);
    // True when the party stood on the open moongate.
    bool checkMoongates();

    void checkSpecialCreatures(int direction);
    void creatureCleanup();
    void checkBridgeTrolls();
    void checkRandomCreatures();
    bool createBalloon(Map* map);

    void avatarMoved(MoveEvent& event);
    void avatarMovedInDungeon(MoveEvent& event);

    // The combat map for a fight on the tile under the party against an
    // opponent (cached per tile type).
    uint8_t combatMapForTile(const Tile* partyTile, Object* opponent);

    // Commands that others call as well; player -1 asks for one first.
    void castSpell(int player);
    void readyWeapon(int player);
    void holeUp();
    void talk();

    TileView* mapArea;                  // owned
    Discourse* vendorDiscourse;         // owned
    Discourse* castleDiscourse;         // owned; loaded on first use
    uint8_t freezeView;                 // timer ticks only advance the screen cycle
    uint8_t spellSounds;                // the module has the per-spell sounds
    std::map<uint16_t, uint8_t> combatMapCache;         // tile type: combat map id
    std::map<uint16_t, uint8_t> dungeonCombatMapCache;
    GameSpellCastFx castSpellFx;
    float* hudTris;                     // owned, malloc'd; null without a border list
    int32_t hudTriCount;
    int32_t listenerSlot;
};

// The screen-update callback of a running game: the map area by the
// current location's view mode.
void gameUpdateScreen();
// Sets the view mode of the current location; modes 1, 3 and 4 freeze the
// view.
void gameSetViewMode(ViewMode mode);
// The notification callback of the game controller (senders 0 and 1).
void gameNotice(int sender, void* data, void* user);
// Writes the save files into a directory that ends in a separator; true on
// success.  A file that cannot be written leaves the one before it intact.
bool gameSave(const char* directory);
// Places the saved creatures and objects of a monster table (32 records)
// on a map.
void gameFixupObjects(Map* map, const SaveGameMonsterRecord* table);
// A creature (a random one for none) placed near the party; true when one
// was placed, or for none when a place was found.
bool gameSpawnCreature(const Creature* creature);

// The tile that decides the battlefield of a fight at the party's cell: a
// chest there, else the ground, or a ship standing on it.
const Tile* gameBattleTile(Map* map, const Coords& at);

// Pages the statistics area (the Ztats command, and the same key in a
// fight): the cursor keys step through the views, the digits pick a member
// or the weapons, and Enter, Escape or Space return to the party and end
// the wait.  Made on the stack of the command for one look.
class ZtatsController : public WaitableController<void*> {
public:
    bool keyPressed(int key) override;
};

// Asks for a party member; the member index or -1.
int gameGetPlayer(bool canBeDisabled, bool canBeActivePlayer);
// Sets (-1: clears) the active player.
void gameSetActivePlayer(int player);
// Mixes count of a spell from the reagents chosen in the reagent menu;
// true when the reagents sufficed.
bool gameSpellMixHowMany(int spell, int count, Ingredients* ingredients);

//----------------------------------------------------------------------------
// The other parts of the game

// What the game controller and its commands call in the parts of the game
// built beside it.  Each part installs its entries from its own file at
// start; tests install fakes.  An entry that is needed and missing is a
// fatal error naming it (gameNeed).  The search of a cell is
// worldHooks.searchItem, and a shrine's map pushed by a portal goes
// through worldHooks.enterShrine, which the game controller points at
// shrineEnter.
struct GameParts {
    // Combat: a fight of an outer-map encounter on a combat map; a fight in
    // a dungeon room (the room number and the side the party enters from);
    // a party member's move in the fight on top of the controller stack
    // (top: that fight's controller); the combat map for the tile under
    // the party (GameController::combatMapForTile).
    void (*engage)(unsigned char mapId, const Creature* creature);
    void (*engageDungeon)(Dungeon* dungeon, int room, int from);
    void (*movePartyMember)(Controller* top, MoveEvent& event);
    uint8_t (*combatMapForTile)(const Tile* partyTile, Object* opponent);

    // Conversation: a conversation set (empty when made); its loading by
    // name (null, or the message of a fatal fault); its number of
    // conversations; one conversation run with a person (true when one
    // ran); and its release.
    Discourse* (*discourseNew)();
    const char* (*discourseLoad)(Discourse* discourse, const char* name);
    uint32_t (*discourseCount)(const Discourse* discourse);
    bool (*discourseRun)(Discourse* discourse, uint16_t conversation, Person* person);
    void (*discourseDelete)(Discourse* discourse);

    // Items: an item used by its keyword; the routine the items call to
    // destroy every creature.
    void (*itemUse)(const char* word);
    void (*itemSetDestroyAllCreaturesCallback)(void (*callback)());

    // Spells (index 0..25 for the letters a..z): the table, the casting
    // rules and the cast (error: a SpellCastError), the message of an
    // error (null for none), and mixing from ingredients.
    const char* (*spellGetName)(int index);
    int (*spellGetRequiredMP)(int index);
    int (*spellGetParamType)(int index);
    int (*spellCheckPrerequisites)(int index, int member);
    bool (*spellCast)(int index, int member, int parameter, int* error, bool withEffect);
    const char* (*spellGetErrorMessage)(int index, int error);
    bool (*spellMix)(int index, Ingredients* ingredients);
    // The reagents of one mixing: made empty, deleted, seen as the picks of
    // the reagent menu (which add and give back one at a time and revert),
    // and taken several times.
    Ingredients* (*ingredientsNew)();
    void (*ingredientsDelete)(Ingredients* ingredients);
    ReagentPicks* (*ingredientsPicks)(Ingredients* ingredients);
    bool (*ingredientsCheckMultiple)(Ingredients* ingredients, int n);
    void (*ingredientsMultiply)(Ingredients* ingredients, int n);

    // World actions: the spell-cast effects (by sound, or by the caster's
    // voice), every creature destroyed, and the commands.
    GameSpellCastFx spellCastSfx;
    GameSpellCastFx spellCastVoc;
    void (*destroyAllCreatures)();
    void (*attack)();
    void (*destroy)();
    void (*jimmy)();
    void (*opendoor)();
    bool (*openAt)(const Coords& where);
    void (*board)();
    void (*exitTransport)();
    void (*getChest)(int player);
    void (*fire)();
    void (*peer)(bool useGem);

    // Camping: a camp's combat begun; inns: a night at the inn begun.
    void (*campBegin)();
    void (*innBegin)();
    // Shrines: a shrine entered once its map is the current location.
    void (*shrineEnter)(Shrine* shrine);
    // Death: the death sequence started after a delay in seconds.  The
    // final chamber: its sequence run.
    void (*deathStart)(int delaySeconds);
    void (*codexStart)();

    // The debug menu, run until it ends; the wind command.
    void (*cheatMenu)(GameController* game);
    void (*windCommand)();

    // The intro: whether it has just written a new game's save files.
    bool (*hasInitiatedNewGame)();

};

// The one table; zero until the parts install their entries.
extern GameParts gameParts;

// Installs what the game controller answers of worldHooks (the message
// area, the screen updates and flashes, the map changes, the shrines and
// the choice of a member); the program calls it once at start.
void gameInstallHooks();
// A new game controller, for the stage loop (shellHooks.stages.newGame).
Controller* gameNewController();

// The fatal error for an entry that is needed and missing.
[[noreturn]] void gameMissing(const char* entry);

// An entry that is needed, or the fatal error naming what it is:
// gameNeed(gameParts.deathStart, "death")(0).
template <class F>
F gameNeed(F entry, const char* what)
{
    if (!entry)
        gameMissing(what);
    return entry;
}

#endif

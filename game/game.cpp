// The game controller: the running game's context, its screen, the map
// changes, the turn cycle, the clock with the wind and the moons, the
// creatures that come and go, the party's moves, and the save files.  The
// commands are in game/commands.cpp.
#include "game/game.h"

#include "audio/sound.h"
#include "data/config.h"
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/gpu.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/input.h"
#include "display/progress_bar.h"
#include "display/screen.h"
#include "display/screen_allegro.h"
#include "display/screen_mapview.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "display/tileview.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/direction.h"
#include "game/dungeon.h"
#include "game/location.h"
#include "game/map.h"
#include "game/names.h"
#include "game/party.h"
#include "game/portal.h"
#include "game/shrine.h"
#include "game/stats.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"
#include "platform/atomicfile.h"
#include "platform/error.h"
#include "shell/event.h"
#include "shell/hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Functions through which the controller reaches conversations, doors, combat, shrines and death.
// Some slots may stay null and are tested before use, as discourseNew is; others are fetched with
// gameNeed, which also takes a name for the part.
GameParts gameParts;

void gameMissing(const char* entry)
{
    errorFatal("The game's %s is not available yet", entry);
}

namespace {

// The map view's mouse areas: four triangles meeting at the view's centre,
// each pointing its way; a left click is Enter, a right click a step.
const _MouseArea kMapAreas[] = {
    {3, {{8, 8}, {8, 184}, {96, 96}}, 1, {13, 0, ';'}},
    {3, {{8, 8}, {184, 8}, {96, 96}}, 2, {13, 0, '['}},
    {3, {{184, 8}, {184, 184}, {96, 96}}, 3, {13, 0, '\''}},
    {3, {{8, 184}, {184, 184}, {96, 96}}, 4, {13, 0, '/'}},
    {0, {}, 0, {}},
};

// Where the pirates' ships lie in wait, and the way each faces.
struct PirateShip {
    int x, y, dir;
};
// checkSpecialCreatures places this whole group at once, on level 0, when the party heads east at
// cell (221, 224).
const PirateShip kPirates[8] = {
    {224, 220, DIR_EAST}, {224, 228, DIR_EAST}, {226, 220, DIR_EAST}, {227, 228, DIR_EAST},
    {228, 227, DIR_SOUTH}, {229, 225, DIR_SOUTH}, {229, 223, DIR_NORTH}, {228, 222, DIR_NORTH},
};

// The stage tiles of a moongate, from closed (64) to wide open (67), as the
// played game numbers them.
constexpr uint8_t kGateStage = 64;

// The first moon has 8 phases of 48 ticks, which makes 384. The second changes every 16 ticks and
// so runs through its 8 phases three times in the same cycle. The divisors in updateMoons depend
// on this length.
constexpr int kCycleLength = 384;       // moon counter values
// With 4 cycles per second the command clock gains 250 ms a tick: 83 ticks give 20750, and the
// 84th gives 21000, the first value above this limit.
constexpr int kIdlePassMs = 20999;      // game time without a command before a pass
constexpr unsigned kGallopMs = 166;     // also the pause between sleeping turns
// The letters are 17 places apart, so this is the spell sound 17 after SOUND_SPELL_A.
constexpr int kLevelUpSound = SOUND_SPELL_A + ('r' - 'a');

// The tile rule flags of doors and chests.
constexpr int kRuleDoor = 0x0020, kRuleLockedDoor = 0x0040, kRuleChest = 0x0080;

// The cast is unchecked, so qel.gameController must hold a GameController or null. Null passes
// through, which is why the callers test the result.
GameController* theGame()
{
    return static_cast<GameController*>(qel.gameController);
}

// Null until the context has its first location; callers that can run earlier must test for it.
Map* currentMap()
{
    return c && c->location ? c->location->map : nullptr;
}

// The result is used as a divisor in effectMs and timerFired, so a setting of 0 is raised to 1.
// Without settings the rate is 4.
int cyclesPerSecond()
{
    return qel.settings ? std::max(1, int(qel.settings->gameCyclesPerSecond)) : 4;
}

// The time of a spell's and a moongate's effect.
int effectMs()
{
    int speed = qel.settings ? std::max(1, int(qel.settings->spellEffectSpeed)) : 10;
    // With both fallback values this is 10 * 800 / 4 = 2000 ms. A faster game cycle shortens the
    // effect in proportion.
    return speed * 800 / cyclesPerSecond();
}

const TileRule* ruleOf(const Tile* tile)
{
    return tile ? tile->rule : nullptr;
}

// A null tile and a tile without a rule both count as having no flags, so a lookup result can be
// passed in untested. When several bits are given, one match is enough.
bool hasFlag(const Tile* tile, int flag)
{
    const TileRule* r = ruleOf(tile);
    return r && (r->flags & flag);
}

const Tile* tileByName(const char* name)
{
    return tilenames_find(name);
}

void say(const char* text)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    screenMessage("%s", text);
}

void playSound(int sound)
{
    worldhooks_sound(sound);
}

void playSoundFor(int sound, int ms)
{
    soundPlay(sound, ms);
}

int soundLength(int sound)
{
    return worldhooks_need(worldHooks.soundDuration, "sound length")(sound);
}

void musicLocale()
{
    worldhooks_need(worldHooks.musicPlayLocale, "music")();
}

void deathStart(int delay)
{
    gameNeed(gameParts.deathStart, "death")(delay);
}

// The running game's fields that the screen layer and the tiles read.
void linkContext()
{
    // These are addresses inside the context object itself. They must be set again whenever c is
    // replaced, and dropped through unlinkContext once it is deleted.
    screenGame.line = &c->line;
    screenGame.col = &c->col;
    screenGame.castleTalk = &c->castleTalk;
    Tile::contextOpacity = &c->opacity;
}

void unlinkContext()
{
    screenGame = ScreenGameLink();
    Tile::contextOpacity = nullptr;
}

// The map view highlighted whole for ms, then shown plain again.
void flashMapView(GameController* game, int ms)
{
    gameUpdateScreen();
    // 176 pixels is the full width of the view: 11 cells of 16 pixels.
    game->mapArea->highlight(0, 0, 176, 176);
    screenUploadToGPU();
    // A negative time is raised to 0 before the conversion to unsigned, which would otherwise turn
    // it into a very long wait.
    EventHandler::wait_msecs(unsigned(std::max(0, ms)));
    game->mapArea->unhighlight();
    screenUploadToGPU();
}

// A moongate's flash.
void gateEffect(GameController* game)
{
    int ms = effectMs();
    playSoundFor(SOUND_MOONGATE, ms);
    flashMapView(game, ms);
}

} // namespace

// ---- The controller ----------------------------------------------------------------

GameController::GameController()
    : TurnController(1), mapArea(new TileView(8, 8, 11, 11)), vendorDiscourse(nullptr),
      castleDiscourse(nullptr), freezeView(0), spellSounds(0), castSpellFx(nullptr),
      hudTris(nullptr), hudTriCount(0), listenerSlot(-1)
{
    // The bus is given this object's address, which gameNotice gets back as its user argument. The
    // slot number is kept so that the destructor can end the subscription.
    if (qel.notifyBus)
        listenerSlot = notify_listen(qel.notifyBus, (1u << SENDER_LOCATION) | (1u << SENDER_PARTY),
                                     gameNotice, this);
    // Conversation sets are the conversations' own; without them a game
    // runs and its talk finds no answer.
    if (gameParts.discourseNew) {
        vendorDiscourse = gameParts.discourseNew();
        castleDiscourse = gameParts.discourseNew();
        if (gameParts.discourseLoad && vendorDiscourse)
            gameParts.discourseLoad(vendorDiscourse, "vendors");
    }
}

GameController::~GameController()
{
    // Unplugged before anything is freed: a notice arriving later would hand gameNotice the
    // address of a dead controller.
    if (qel.notifyBus && listenerSlot >= 0)
        notify_unplug(qel.notifyBus, listenerSlot);
    if (gameParts.discourseDelete) {
        gameParts.discourseDelete(vendorDiscourse);
        gameParts.discourseDelete(castleDiscourse);
    }
    std::free(hudTris);
    delete c;
    c = nullptr;
    // The screen layer and the tiles still hold addresses inside the context just deleted; this
    // clears them.
    unlinkContext();
    delete mapArea;
}

Controller* gameNewController()
{
    return new GameController();
}

// True when the game can go on, either over the context that was kept or over one built by
// initContext. False when no saved game could be loaded.
bool GameController::present()
{
    if (Image::screen)
        Image::screen->fill(RGBA{0, 0, 0, 255});
    // A context stays while the intro runs; it is built afresh when the
    // intro has just begun a new game, or when the saved game it was built
    // over is no longer the one held.
    bool newGame = qel.introController && gameParts.hasInitiatedNewGame &&
                   gameParts.hasInitiatedNewGame();
    // The two save games are compared by address, not by content. A kept context still needs its
    // screen set up again, because conclude removes the border layer and the mouse areas.
    if (c && !newGame && c->saveGame == qel.saveGame) {
        initScreenWithoutReloadingState();
        mapArea->reinit();
        return true;
    }
    return initContext();
}

void GameController::conclude()
{
    // Layer 2 is registered only when a draw list exists, so it is removed under the same
    // condition.
    if (hudTris)
        screenSetLayer(2, nullptr, nullptr);
    mapArea->clear();
    if (qel.eventHandler)
        qel.eventHandler->popMouseAreaSet();
    if (shellHooks.screen.setMouseCursor)
        shellHooks.screen.setMouseCursor(0);
}

// The callback of layer 2. It draws GPU list 1, which initScreenWithoutReloadingState filled
// beforehand, so nothing is uploaded here.
void GameController::renderHud(ScreenState*, void*)
{
    if (GpuState* gpu = screenGpu())
        gpu_drawGui(gpu, 1, -1, 0);
}

bool GameController::inputEvent(const InputEvent* event)
{
    if (!qel.settings || !qel.settings->mouseEnabled || !qel.eventHandler)
        return false;
    // May be null when the pointer is outside the areas; motion then restores cursor 0 and a click
    // does nothing.
    const _MouseArea* area = qel.eventHandler->mouseAreaForPoint(event->x, event->y);
    if (event->type == INPUT_MOTION) {
        if (shellHooks.screen.setMouseCursor)
            shellHooks.screen.setMouseCursor(area ? area->cursor : 0);
    } else if (event->type == INPUT_BUTTON_DOWN && area && event->button >= 1 &&
               event->button <= 3) {
        // Buttons 1 to 3 index the area's three commands. A command of 0, as the middle button has
        // in kMapAreas, is ignored; the others are handled just like a key press.
        int command = area->command[event->button - 1];
        if (command)
            keyPressed(command);
    }
    return true;
}

// Redraws according to the view mode of the top location. Modes without a case here, such as a
// cutscene, are left alone, so that whatever drew them keeps the screen.
void gameUpdateScreen()
{
    if (!c || !c->location)
        return;
    GameController* game = theGame();
    switch (c->location->viewMode) {
    case VIEW_NORMAL:
    case VIEW_DUNGEON:
    case VIEW_SHRINE:
        if (game)
            screenUpdate(game->mapArea, true, false);
        break;
    case VIEW_GEM:
        screenGemUpdate();
        break;
    default:
        break;
    }
}

void gameSetViewMode(ViewMode mode)
{
    // While freezeView is set, timerFired only cycles and uploads the screen: wind, moons, balloon
    // drift and the idle pass stand still. Leaving such a view must therefore go through this
    // function too.
    if (GameController* game = theGame())
        game->freezeView = mode == VIEW_GEM || mode == VIEW_CUTSCENE || mode == VIEW_SHRINE;
    if (c && c->location)
        c->location->viewMode = mode;
}

void GameController::flashTile(const Coords& where, const MapTile& tile, int timeFactor)
{
    Map* map = currentMap();
    if (!map)
        return;
    auto redraw = [&] {
        screenTileUpdate(mapArea, where);
        screenUploadToGPU();
    };
    // The tile is shown as a temporary annotation and taken off again after the wait, so the map's
    // stored tile is not touched. The cell is redrawn after both steps.
    map->annotations.add(where, tile, true);
    redraw();
    int fps = qel.settings ? std::max(1, int(qel.settings->framesPerSecond)) : 24;
    // timeFactor counts frames: 4 at 24 frames per second waits 4 * 1000 / 24 = 166 ms.
    EventHandler::wait_msecs(unsigned(std::max(0, timeFactor) * 1000 / fps));
    map->annotations.remove(where, tile);
    redraw();
}

void GameController::flashTile(const Coords& where, unsigned short tileName, int timeFactor)
{
    // A name the tile set lacks shows nothing.
    Map* map = currentMap();
    // The current map's own tile set is asked first; the module's set serves when there is no map
    // or the map has none.
    const Tileset* set = map && map->tileset ? map->tileset : qel.config ? qel.config->tileset()
                                                                          : nullptr;
    const Tile* tile = set ? set->getByName(tileName) : nullptr;
    if (tile)
        flashTile(where, MapTile(tile->id), timeFactor);
}

// ---- The context ------------------------------------------------------------------

bool GameController::initContext()
{
    // The range of 0 to 4 matches the four steps of the bar below; a further loading stage needs a
    // larger maximum.
    ProgressBar bar(60, 100, 200, 10, 0, 4);
    bar.setBorderColor(240, 240, 240, 255);
    bar.setBorderWidth(1);
    bar.setColor(0, 0, 128, 255);
    screenTextAt(13, 11, "%s", "Loading Game...");

    // A saved game already in memory is used as it is, and otherwise it is read. On failure the
    // stage goes back to the intro, and the old context is still untouched.
    if (!qel.saveGame && !saveGameLoad()) {
        qel.stage = QEL_STAGE_INTRO;
        return false;
    }
    ++bar;

    // The old context is dropped only now that a saved game is certain to be there.
    delete c;
    c = new Context();
    SaveGame* save = qel.saveGame;
    c->saveGame = save;
    c->line = 11;
    c->col = 0;
    c->moonPhase = 0;
    c->windDirection = DIR_NORTH;
    c->windCounter = 0;
    c->windLock = 0;
    c->castleTalk = 0;
    c->horseSpeed = 0;
    c->opacity = 1;
    c->lastCommandTime = 0;
    c->commandClock = 0;
    c->lastShip = nullptr;
    c->party = new Party(save);
    c->stats = new StatsArea();
    linkContext();
    screenGame.mapView = mapArea;

    Map* world = qel.config->map(0);
    if (!world)
        errorFatal("The module has no world map");
    // The new context has no location to leave yet, so the world becomes the bottom of the
    // location stack.
    setMap(world, false, nullptr, nullptr);
    // Objects still on the world from an earlier game would otherwise mix with those read from the
    // monster files below.
    world->clearObjects();
    ++bar;

    // A map the module does not have puts the party back on the world.
    Map* restored = qel.config->restoreMap(save->location);
    if (!restored) {
        errorWarning("The saved game is on map %u, which the module does not have",
                     unsigned(save->location));
        restored = world;
    }
    // The restored map is pushed on top of the world, so that leaving it leads back there. The
    // moons are searched for only on the world, because updateMoons returns at once on other maps
    // and the search would find nothing.
    if (restored != world)
        setMap(restored, true, nullptr, nullptr);
    else
        initMoons();

    // Replaces the start cell that setMap picked. For the outer location the cell comes from dngX
    // and dngY, where gameSave put it.
    c->location->coords = Coords(save->x, save->y, save->dngLevel);
    if (c->location->prev)
        c->location->prev->coords = Coords(save->dngX, save->dngY, 0);
    // The file holds the orientation one lower than the running game does: a stored 0 becomes 1
    // here, and gameSave takes the 1 off again.
    save->orientation = uint16_t(save->orientation + 1);
    restored->putInBounds(c->location->coords);
    ++bar;

    const std::string dir = qel.settings ? qel.settings->userPath : std::string();
    // Fills a map from a monster file. A file that is missing or cannot be read is passed over in
    // silence, and the map just gets no saved objects.
    auto readTable = [&](const char* name, Map* map) {
        FILE* f = std::fopen((dir + name).c_str(), "rb");
        if (!f)
            return;
        SaveGameMonsterRecord table[MONSTERTABLE_SIZE];
        bool ok = saveGameMonstersRead(table, f);
        std::fclose(f);
        if (ok)
            gameFixupObjects(map, table);
    };
    // monsters.sav belongs to the map the party stands on and outmonst.sav to the one beneath it,
    // the same split that gameSave makes.
    readTable("monsters.sav", restored);
    if (c->location->prev)
        readTable("outmonst.sav", c->location->prev->map);

    // False when the hook is missing or the first spell sound has no length. gameNotice then
    // announces a new level with the general spell effect instead.
    spellSounds = worldHooks.soundDuration && worldHooks.soundDuration(SOUND_SPELL_A) > 0;
    castSpellFx = qel.config->voiceParts(31) ? gameParts.spellCastVoc : gameParts.spellCastSfx;
    if (gameParts.itemSetDestroyAllCreaturesCallback)
        gameParts.itemSetDestroyAllCreaturesCallback(gameParts.destroyAllCreatures);
    ++bar;

    c->stats->resetReagentsMenu();
    if (Image::screen)
        Image::screen->fill(RGBA{0, 0, 0, 255});
    initScreenWithoutReloadingState();
    return true;
}

void GameController::initScreenWithoutReloadingState()
{
    musicLocale();

    // This runs on each return to the game, so the previous draw list is freed before a new one is
    // made.
    std::free(hudTris);
    hudTris = nullptr;
    hudTriCount = 0;
    uint16_t borders = ImageMgr::sym[IMG_BORDERS];
    int floats = 0;
    hudTris = qel.config->newDrawList(borders, &floats);
    if (hudTris) {
        hudTriCount = floats;
        if (GpuState* gpu = screenGpu()) {
            if (float* out = gpu_beginTris(gpu, 1)) {
                // The copy is cut to what GPU list 1 can hold, so a larger list loses its end
                // instead of running past the buffer.
                int room = gpu->lists[1].capacity / int(sizeof(float));
                int n = std::min(floats, room);
                std::memcpy(out, hudTris, size_t(n) * sizeof(float));
                gpu_endTris(gpu, 1, out + n);
            }
        }
        screenSetLayer(2, renderHud, this);
    } else if (qel.imageMgr) {
        // Without a draw list the border is an ordinary image, drawn once into the screen image;
        // no layer is needed for it.
        ImageInfo* info = qel.imageMgr->get(borders);
        if (info && info->image)
            info->image->draw(0, 0);
    }

    c->stats->update();
    screenShowCursor(true);
    screenMessage("Press Alt-h for help\n");
    screenPrompt();
    if (qel.eventHandler) {
        // conclude pops this set again, so each call of this method needs a conclude before the
        // next one.
        qel.eventHandler->pushMouseAreaSet(kMapAreas);
        qel.eventHandler->setScreenUpdate(gameUpdateScreen);
    }
}

// ---- Map changes --------------------------------------------------------------------

void GameController::setMap(Map* map, bool keepLocation, const Portal* portal,
                            TurnController* turnCompleter)
{
    // Remembered before the location changes and given back afterwards, so the chosen player
    // survives a map change. Combat overrides it with -1, no active player.
    int active = c->party ? c->party->getActivePlayer() : -1;
    Coords start = portal ? Coords(portal->startX, portal->startY, portal->startLevel)
                          : Coords(map->width / 2, map->height / 2, 0);
    // Without keepLocation the new map replaces the top location; with it the old one stays
    // beneath and exitToParentMap can return to it. At the bottom of the stack nothing is popped,
    // so the new map is pushed either way.
    if (!keepLocation)
        exitToParentMap();

    LocationContext context = CTX_CITY;
    int viewMode = VIEW_NORMAL;
    switch (map->type) {
    case MAPTYPE_WORLD: context = CTX_WORLD; break;
    case MAPTYPE_CITY: context = CTX_CITY; break;
    case MAPTYPE_SHRINE: context = CTX_SHRINE; break;
    case MAPTYPE_COMBAT:
        context = CTX_COMBAT;
        active = -1;
        break;
    case MAPTYPE_DUNGEON:
        context = CTX_DUNGEON;
        viewMode = VIEW_DUNGEON;
        screenMakeDungeonView();
        // Entering through a portal faces the party east. Restoring a saved game passes no portal,
        // so the saved orientation survives.
        if (portal && c->saveGame)
            c->saveGame->orientation = DIR_EAST;
        break;
    default: break;
    }
    // The present top is handed over as the new location's previous one, which makes the stack.
    // Without a turn completer of its own, the map's turns are finished by this controller.
    c->location = new Location(start, map, viewMode, context,
                               turnCompleter ? turnCompleter : this, c->location);
    if (c->party)
        c->party->setActivePlayer(active);
    if (map->type == MAPTYPE_CITY)
        static_cast<City*>(map)->addPeople();
    // Restarts the idle time, so that a turn does not pass by itself right after arrival.
    c->lastCommandTime = c->commandClock;
}

// Pops the top location and cleans up the map left behind. False, with nothing changed, when there
// is no location beneath; the bottom map cannot be left.
bool GameController::exitToParentMap()
{
    if (!c || !c->location || !c->location->prev)
        return false;
    // Both maps are fetched while the top location still exists; locationFree below releases it.
    Map* left = c->location->map;
    Map* parent = c->location->prev->map;
    if (left->id == 23)
        createBalloon(parent);
    // Both locations may show the same map. Clearing it then would empty the map the party is
    // still on.
    if (left != parent) {
        left->annotations.clear();
        left->clearObjects();
        // Frees the dungeon's tiles, raw bytes and rooms, so pointers into them must not be used
        // after this call.
        if (left->type == MAPTYPE_DUNGEON)
            static_cast<Dungeon*>(left)->unloadRooms();
        if (parent->isWorldMap() && c->party)
            c->party->quenchTorch();
    }
    // Takes the address of the pointer, so that c->location can be moved on to the parent.
    locationFree(&c->location);
    c->lastCommandTime = c->commandClock;
    return true;
}

// Places the balloon at the map's "balloon" label. False when one is already there, so that
// repeated visits do not pile them up, and also when the map lacks the label or the module lacks
// the tile.
bool GameController::createBalloon(Map* map)
{
    for (const Object* o : map->objects)
        if (hasFlag(map->tileOf(o->tile.id), RULE_BALLOON))
            return false;
    const Coords* at = map->getLabel(qel.config->intern("balloon"));
    const Tile* balloon = tileByName("balloon");
    if (!at || !balloon)
        return false;
    map->addObject(MapTile(balloon->id), MapTile(balloon->id), *at);
    return true;
}

// ---- The turn -------------------------------------------------------------------------

const Tile* gameBattleTile(Map* map, const Coords& at)
{
    // The order decides the battlefield: a chest comes first, then a ship standing on the cell,
    // and last the plain ground without objects.
    const Tile* withObjects = map->tileTypeAt(at, 1);
    if (hasFlag(withObjects, kRuleChest))
        return withObjects;
    if (const Object* o = map->objectAt(at)) {
        const Tile* t = map->tileOf(o->tile.id);
        if (hasFlag(t, RULE_SHIP))
            return t;
    }
    return map->tileTypeAt(at, 0);
}

uint8_t GameController::combatMapForTile(const Tile* partyTile, Object* opponent)
{
    return gameNeed(gameParts.combatMapForTile, "combat maps")(partyTile, opponent);
}

// Completes a turn. Party, aura, creatures and annotations advance once per pass of the loop, and
// the loop repeats for as long as the party cannot act, so that sleep costs real turns. Battle,
// death or a broken wait leave without a prompt; otherwise the torch and a dungeon trap follow,
// and the prompt is shown.
void GameController::finishTurn()
{
    c->lastCommandTime = c->commandClock;
    while (qel.stage == QEL_STAGE_GAME) {
        Map* map = c->location->map;
        c->party->endTurn();
        c->aura.passTurn();

        Coords at = c->location->coords;
        // On foot on open water with nowhere to go, the party drowns.
        if (!collisionOverride && c->transportContext == TRANSPORT_FOOT) {
            // Four things must hold together: sailable ground, no ship on the cell, the party on
            // foot, and no valid move left. A party beside the shore still has a move and lives.
            const TileRule* ground = ruleOf(map->tileTypeAt(at, 0));
            bool onShip = hasFlag(map->tileTypeAt(at, 1), RULE_SHIP);
            if (ground && (ground->movementMask & MASK_SAILABLE) && !onShip &&
                map->getValidMoves(at, c->party->transport) == 0) {
                say("\nTrapped at sea without thy ship, thou dost drown!\n\n");
                for (PartyMember* m : c->party->members) {
                    m->setHp(0);
                    m->setStatus(STAT_DEAD);
                }
                deathStart(5);
            }
        }

        screenUpdate(mapArea, true, false);
        screenWait(1);

        if (!c->party->isFlying()) {
            // A tile without a rule has no effect. A flying party skips this whole block, so the
            // ground cannot harm it and no creature moves or appears.
            const TileRule* under = ruleOf(map->tileTypeAt(at, 1));
            c->party->applyEffect(-1, map, under ? int(under->effect) : int(EFFECT_NONE));
            Creature* attacker = map->moveObjects(at);
            // Combat takes over from here, so the rest of the turn is left out, prompt included.
            if (attacker && !c->party->isDead()) {
                screenMessage("\nAttacked by %s\n", attacker->getName());
                uint8_t battle = combatMapForTile(gameBattleTile(map, at), attacker);
                gameNeed(gameParts.engage, "combat")(battle, attacker);
                return;
            }
            // Distant creatures go first, which makes room under the limit that
            // checkRandomCreatures tests next.
            creatureCleanup();
            checkRandomCreatures();
            checkBridgeTrolls();
        }
        map->annotations.passTurn();

        // A party able to act ends the loop after a single pass.
        if (!c->party->isImmobilized())
            break;
        // Nobody will wake in a dead party, so without this test the loop would not end by itself.
        if (c->party->isDead()) {
            deathStart(0);
            return;
        }
        say("Zzzzzz\n");
        // A true result from the wait abandons the turn at once.
        if (EventHandler::wait_msecs(kGallopMs))
            return;
    }

    if (c->location->context == CTX_DUNGEON) {
        // Placed after the loop, so the torch burns one unit per finished turn and not one for
        // each turn slept through.
        if (!c->party->burnTorch(1))
            say("It's Dark!\n");
        Dungeon* dungeon = dynamic_cast<Dungeon*>(c->location->map);
        // The trap is read from the party's present cell, so ending a turn on it springs it again,
        // even without a step.
        if (dungeon && dungeon->currentToken() == DUNGEON_TRAP) {
            dungeonHandleTrap(dungeon->currentSubToken());
            if (c->party->isDead()) {
                deathStart(0);
                return;
            }
        }
    }
    screenPrompt();
}

// ---- The clock ---------------------------------------------------------------------------

void GameController::timerFired()
{
    if (freezeView) {
        screenCycle();
        screenUploadToGPU();
        return;
    }
    if (!c || !c->location)
        return;
    // The wind gets a chance to turn on every 16th tick, which is every 4 seconds at 4 cycles per
    // second. It then turns one time in four, unless it is locked.
    if (++c->windCounter > 15) {
        c->windCounter = 0;
        if (qel_random(4) == 1 && !c->windLock)
            c->windDirection = dirRandomDir(DIR_MASK_COMPASS);
    }
    // windDirection names the side the wind comes from, so the balloon drifts the opposite way: a
    // north wind carries it south.
    if (c->transportContext == TRANSPORT_BALLOON && c->party->isFlying())
        c->location->move(dirReverse(c->windDirection), false);
    // Done before the redraw, so that a moongate's new stage is seen in the same tick.
    if (c->location->map->isWorldMap())
        updateMoons(true);
    screenCycle();
    gameUpdateScreen();

    // With nothing pressed for a while, the turn passes by itself.
    Controller* top = qel.eventHandler ? qel.eventHandler->getController() : nullptr;
    // The command clock runs only while a turn controller is on top. Time spent in a prompt or
    // another controller does not count towards the idle pass.
    if (dynamic_cast<TurnController*>(top)) {
        c->commandClock += 1000 / cyclesPerSecond();
        // The unsigned difference stays right even when the clock wraps around.
        if (uint32_t(c->commandClock - c->lastCommandTime) > uint32_t(kIdlePassMs))
            top->keyPressed(' ');
    }
}

// ---- Moons and moongates -------------------------------------------------------------------

void GameController::initMoons()
{
    // The save holds only the two phases, not the counter behind them. The counter is found by
    // running updateMoons from 0 until both match: phases 4 and 4 stop it at 192. Gates are not
    // drawn during the search.
    SaveGame* save = c->saveGame;
    const uint16_t first = save->moonPhase1, second = save->moonPhase2;
    save->moonPhase1 = save->moonPhase2 = 0;
    c->moonPhase = 0;
    // Phases no counter value gives stop the search after one cycle.
    for (int i = 0; i < kCycleLength && (save->moonPhase1 != first || save->moonPhase2 != second);
         ++i)
        updateMoons(false);
}

// Advances the moon counter one tick and derives both phases from it. With showMoongates it also
// moves the gate annotations on; without it the map is left alone.
void GameController::updateMoons(bool showMoongates)
{
    Map* map = currentMap();
    if (!map || !map->isWorldMap())
        return;
    SaveGame* save = c->saveGame;
    // Kept because at a phase change the closing gate stands at the place of the old phase.
    const int oldPhase = save->moonPhase1;
    if (++c->moonPhase >= kCycleLength) {
        c->moonPhase = 0;
        save->moonPhase1 = 0;
        save->moonPhase2 = 0;
    } else {
        // At counter 200 the first phase is 200 / 48 = 4 and the second is (200 / 16) % 8 = 12 % 8
        // = 4.
        save->moonPhase1 = uint16_t(c->moonPhase / 48);
        save->moonPhase2 = uint16_t((c->moonPhase / 16) % 8);
    }
    if (!showMoongates)
        return;

    const VarnelSaveIds* ids = qel.config->usaveIds();
    // Stage n, 0 to 3, is turned from the played game's tile number into the module's own tile id.
    auto stage = [&](int n) { return ids->moduleId(uint8_t(kGateStage + n)); };
    const int step = c->moonPhase % 48;
    // A new phase has just begun: the fully sunk gate goes from the old place and a closed one
    // appears at the new.
    if (step == 0) {
        if (const Coords* old = qel.config->moongateCoords(oldPhase))
            map->annotations.remove(*old, stage(0));
        if (const Coords* gate = qel.config->moongateCoords(save->moonPhase1))
            map->annotations.add(*gate, stage(0));
        return;
    }
    const Coords* gate = qel.config->moongateCoords(save->moonPhase1);
    if (!gate)
        return;
    // The gate rises over the first three steps, stands open, and sinks
    // over the last three.
    int from, to;
    if (step <= 3) {
        // Rising, step 2 replaces stage 1 with stage 2. Sinking, step 45 replaces 3 with 2 and
        // step 47 replaces 1 with 0, which is what the next phase change removes.
        from = step - 1;
        to = step;
    } else if (step <= 44) {
        from = to = 3;
    } else {
        from = 48 - step;
        to = from - 1;
    }
    // Done in the open steps as well, where both stages are 3. Removing before adding keeps a
    // single gate there, and a gate absent after loading is put back on the next tick.
    map->annotations.remove(*gate, stage(from));
    map->annotations.add(*gate, stage(to));
}

// Carries the party through the gate it stands on. The first moon's phase picks the gate entered
// and the second's the destination. True when a gate was used, which tells avatarMoved to report a
// map change.
bool GameController::checkMoongates()
{
    SaveGame* save = c->saveGame;
    const Coords* gate = qel.config->moongateCoords(save->moonPhase1);
    Coords& at = c->location->coords;
    if (!gate || gate->x != at.x || gate->y != at.y)
        return false;
    const Coords* dest = qel.config->moongateCoords(save->moonPhase2);
    if (!dest)
        return false;
    gateEffect(this);
    // A gate can lead to itself when both moons pick the same place; the effect is then shown once
    // and the party stays.
    if (dest->x != at.x || dest->y != at.y) {
        at.x = dest->x;
        at.y = dest->y;
        gateEffect(this);
    }
    // Both phases are 4 only for counter values 192 to 207, a single span of 16 ticks in the whole
    // cycle.
    if (save->moonPhase1 == 4 && save->moonPhase2 == 4 &&
        c->party->canEnterShrine(VIRT_SPIRITUALITY)) {
        if (Map* shrine = qel.config->map(31)) {
            // The world stays beneath the shrine, so that leaving it returns to the gate.
            setMap(shrine, true, nullptr, nullptr);
            musicLocale();
            gameNeed(gameParts.shrineEnter, "shrines")(static_cast<Shrine*>(shrine));
        }
    }
    return true;
}

// ---- Creatures -----------------------------------------------------------------------------

void GameController::checkSpecialCreatures(int direction)
{
    Map* map = currentMap();
    const Coords at = c->location->coords;
    // Tests the direction as well as the cell, so passing the same place another way brings no
    // ships.
    if (direction == DIR_EAST && at.x == 221 && at.y == 224) {
        if (const Creature* pirate = qel.config->creature(CREATURE_PIRATE_SHIP))
            for (const PirateShip& p : kPirates)
                map->addCreature(pirate, Coords(p.x, p.y, 0))->setDirection(p.dir);
    }
    // A band 5 by 5 cells, entered or crossed heading south. At y = 214 eight daemons appear
    // together on cell (231, 215), the middle column one row further on, unless the horn's aura is
    // active.
    if (direction == DIR_SOUTH && at.x >= 229 && at.x <= 233 && at.y >= 212 && at.y <= 216 &&
        c->aura.type != Aura::HORN) {
        if (const Creature* daemon = qel.config->creature(49))
            for (int i = 0; i < 8; ++i)
                map->addCreature(daemon, Coords(231, at.y + 1, at.z));
    }
}

void GameController::creatureCleanup()
{
    Map* map = currentMap();
    const Coords at = c->location->coords;
    // removeObject returns the iterator to continue with; advancing one that was just removed
    // would be invalid. Creatures on other levels and party members are kept, however far away.
    for (auto it = map->objects.begin(); it != map->objects.end();) {
        Object* o = *it;
        if (o->objType == Object::CREATURE && !isPartyMember(o) && o->coords.z == at.z &&
            map_distance(o->coords, at, map) > 16)
            it = map->removeObject(it, true);
        else
            ++it;
    }
}

void GameController::checkRandomCreatures()
{
    Map* map = currentMap();
    // One chance in this number per turn. In a dungeon it grows with depth: 32 on level 0, 20 on
    // level 3, 4 on level 7. Maps of other kinds get no random creatures.
    int odds;
    if (map->isWorldMap())
        odds = 32;
    else if (c->location->context == CTX_DUNGEON)
        odds = 32 - 4 * c->location->coords.z;
    else
        return;
    // With four creatures on the map nothing more is added from here.
    if (map->getNumberOfCreatures() <= 3 && qel_random(odds) == 0)
        gameSpawnCreature(nullptr);
}

void GameController::checkBridgeTrolls()
{
    Map* map = currentMap();
    if (!map->isWorldMap())
        return;
    const Coords at = c->location->coords;
    // The random number is drawn only on a bridge; one turn in eight there brings trolls.
    if (!tilenames_is(map->tileTypeAt(at, 2), "bridge") || qel_random(8) != 0)
        return;
    const Creature* troll = qel.config->creature(30);
    if (!troll)
        return;
    say("\nBridge Trolls!\n");
    Creature* k = map->addCreature(troll, at);
    gameNeed(gameParts.engage, "combat")(34, k);
}

// Whether a creature of the template may appear on a ground tile.
static bool suitsGround(const Creature* k, const Tile* ground)
{
    const TileRule* r = ruleOf(ground);
    if (!r)
        return false;
    // A creature that sails, swims or flies needs just one of these ways to fit the ground. Others
    // are walkers and need ground that can be stepped on and is not closed to creatures.
    const int moves = k->movementFlags;
    if (moves & (MF_SAILS | MF_SWIMS | MF_FLIES))
        return ((moves & MF_SAILS) && (r->movementMask & MASK_SAILABLE)) ||
               ((moves & MF_SWIMS) && (r->movementMask & MASK_SWIMMABLE)) ||
               ((moves & MF_FLIES) && !(r->movementMask & MASK_UNFLYABLE));
    return (r->walkOnDirs & DIR_MASK_ADVANCE) && !(r->movementMask & MASK_CREATURE_UNWALKABLE);
}

// Puts a creature near the party: the given one, or with null a random one that suits the place.
// False when no place was found or it is the party's own cell. With null, true means that a place
// was found, even if no creature was picked for it.
bool gameSpawnCreature(const Creature* creature)
{
    Map* map = currentMap();
    if (!map)
        return false;
    const Coords at = c->location->coords;
    const bool dungeon = c->location->context & CTX_DUNGEON;
    Coords where;
    if (dungeon) {
        bool found = false;
        // Up to 32 random cells of the party's own level are tried, so a level with little free
        // floor may give none.
        for (int i = 0; i < 32 && !found; ++i) {
            where = Coords(qel_random(map->width), qel_random(map->height), at.z);
            const TileRule* r = ruleOf(map->tileTypeAt(where, 2));
            found = r && (r->walkOnDirs & DIR_MASK_ADVANCE) &&
                    !(r->movementMask & MASK_CREATURE_UNWALKABLE);
        }
        if (!found)
            return false;
    } else {
        bool found = false;
        for (int i = 0; i < 10 && !found; ++i) {
            // One axis gets -7 or 7 and the other -6 to 6, and the two may be swapped. The map
            // view reaches 5 cells from the party, so the creature starts out of sight, for
            // instance at (7, -3) or (-3, 7).
            int d = qel_random(7);
            if (qel_random(2))
                d = -d;
            int edge = qel_random(2) ? -7 : 7;
            int dx = edge, dy = d;
            if (qel_random(2))
                std::swap(dx, dy);
            where = at;
            map_move(where, dx, dy, map);
            // Without a given creature the first cell is taken, because the creature is then
            // chosen to suit the tile. A given one needs ground it can stand on, and gets 10
            // tries.
            found = !creature || suitsGround(creature, map->tileTypeAt(where, 0));
        }
        if (!found)
            return false;
    }
    if (where == at)
        return false;
    if (creature) {
        map->addCreature(creature, where);
        return true;
    }
    // In a dungeon the depth decides what appears, elsewhere the ground tile.
    const Creature* pick = dungeon ? Creature::randomForDungeon(at.z)
                                   : Creature::randomForTile(map->tileTypeAt(where, 0));
    if (pick)
        map->addCreature(pick, where);
    return true;
}

// ---- The party's moves and changes --------------------------------------------------------

void gameNotice(int sender, void* data, void* user)
{
    // The notice bus calls this with the controller given at subscription. Moves go by the kind of
    // the top map to combat, dungeon or ordinary handling; party events are shown on the screen.
    GameController* game = static_cast<GameController*>(user);
    if (!c || !c->location || !data)
        return;
    if (sender == SENDER_LOCATION) {
        // A reference, because the handlers change event.result and the sender is to see it.
        MoveEvent& event = *static_cast<MoveEvent*>(data);
        switch (c->location->map->type) {
        case MAPTYPE_COMBAT:
            gameNeed(gameParts.movePartyMember, "combat")(
                qel.eventHandler ? qel.eventHandler->getController() : nullptr, event);
            break;
        case MAPTYPE_DUNGEON: game->avatarMovedInDungeon(event); break;
        default: game->avatarMoved(event); break;
        }
        return;
    }
    if (sender != SENDER_PARTY)
        return;
    const PartyEvent& event = *static_cast<PartyEvent*>(data);
    switch (event.type) {
    case PartyEvent::ADVANCED_LEVEL: {
        if (!event.player)
            break;
        screenMessage("\n%c%s\nThou art now Level %d%c\n", TEXT_YELLOW, event.player->getName(),
                      event.player->getRealLevel(), TEXT_NORMAL);
        int ms;
        if (game->spellSounds) {
            playSound(kLevelUpSound);
            ms = soundLength(kLevelUpSound);
            // The spell sound is played to its end before the flash, which then lasts just as
            // long. Without spell sounds the effect sound and the flash run together.
            EventHandler::wait_msecs(unsigned(std::max(0, ms)));
        } else {
            ms = effectMs();
            playSoundFor(SOUND_SPELL_EFFECT, ms);
        }
        flashMapView(game, ms);
        break;
    }
    case PartyEvent::STARVING: {
        screenMessage("\n%cStarving!!!%c\n", TEXT_YELLOW, TEXT_NORMAL);
        playSound(SOUND_NPC_STRUCK);
        // Bit i stands for party member i. Members 0 and 2 give 1 + 4 = 5, and only those whose
        // damage call returned true are flashed.
        int mask = 0;
        Map* map = currentMap();
        for (size_t i = 0; i < c->party->members.size(); ++i)
            if (c->party->members[i]->applyDamage(map, 2, false))
                mask |= 1 << i;
        c->stats->flashPlayers(mask);
        break;
    }
    case PartyEvent::LOST_EIGHTH:
        screenMessage("\n %cThou hast lost\n  an eighth!%c\n", TEXT_YELLOW, TEXT_NORMAL);
        break;
    default: break;
    }
}

// Walking into a door opens it, or unlocks a locked one with a key.
static bool shortcutDoor(int dir)
{
    // True when a door was ahead, even a locked one with no key left; avatarMoved then counts the
    // move as done and ends the turn.
    Map* map = currentMap();
    Coords ahead = c->location->coords;
    map_move(ahead, dir, map);
    const Tile* t = map->tileTypeAt(ahead, 2);
    if (hasFlag(t, kRuleDoor)) {
        gameNeed(gameParts.openAt, "doors")(ahead);
        return true;
    }
    if (hasFlag(t, kRuleLockedDoor)) {
        if (c->saveGame->keys > 0) {
            --c->saveGame->keys;
            // The lock is covered by an annotation showing a plain door; the stored tile stays
            // locked. The next step into it meets an ordinary door and opens it.
            if (const Tile* door = tileByName("door"))
                map->annotations.add(ahead, MapTile(door->id));
            say("\nUnlocked!\n");
        } else {
            screenMessage("%cNo keys left!%c\n", TEXT_GREY, TEXT_NORMAL);
        }
        return true;
    }
    return false;
}

void GameController::avatarMoved(MoveEvent& event)
{
    const bool filter = qel.settings && qel.settings->filterMoveMessages;
    const int transport = c->transportContext;
    const bool walking = transport == TRANSPORT_FOOT || transport == TRANSPORT_HORSE;
    if (event.userEvent && !filter) {
        switch (transport) {
        case TRANSPORT_FOOT:
        case TRANSPORT_HORSE:
            screenMessage("%s\n", getDirectionName(event.dir));
            break;
        case TRANSPORT_SHIP:
            if (event.result & MOVE_TURNED)
                screenMessage("Turn %s!\n", getDirectionName(event.dir));
            else if (event.result & MOVE_SLOWED)
                screenMessage("%cSlow progress!%c\n", TEXT_GREY, TEXT_NORMAL);
            else
                screenMessage("Sail %s!\n", getDirectionName(event.dir));
            break;
        case TRANSPORT_BALLOON:
            screenMessage("%cDrift Only!%c\n", TEXT_GREY, TEXT_NORMAL);
            break;
        default: break;
        }
    }

    // A horse's second step of a gallop is no user move but counts here.
    const bool gallop = !event.userEvent && transport == TRANSPORT_HORSE;
    bool door = false;
    // A drifting balloon's blocked moves are no user events and no gallop, so they make no sound
    // and no message.
    if ((event.result & MOVE_BLOCKED) && (event.userEvent || gallop)) {
        if (qel.settings && qel.settings->shortcutCommands && shortcutDoor(event.dir)) {
            // The party has not moved, but the turn is used up. Clearing the blocked flag here
            // also makes the tests below see a success.
            event.result = MOVE_SUCCEEDED | MOVE_END_TURN;
            door = true;
        } else if (!filter) {
            playSound(SOUND_BLOCKED);
            screenMessage("%cBlocked!%c\n", TEXT_GREY, TEXT_NORMAL);
        }
    }
    // An opened door makes no footstep, since the party stayed where it was.
    if (!door && !(event.result & MOVE_BLOCKED) && walking && (event.userEvent || gallop)) {
        if (event.result & MOVE_SLOWED) {
            playSound(SOUND_WALK_SLOWED);
            screenMessage("%cSlow progress!%c\n", TEXT_GREY, TEXT_NORMAL);
        } else {
            playSound(SOUND_WALK);
        }
    }
    if (event.result & MOVE_EXIT_TO_PARENT) {
        screenMessage("%cLeaving...%c\n", TEXT_GREY, TEXT_NORMAL);
        exitToParentMap();
        // Must follow the exit, as the music is chosen for the place the party is now in.
        musicLocale();
    }
    if (transport != TRANSPORT_BALLOON)
        checkSpecialCreatures(event.dir);
    // Only a full step on foot or on horseback enters a gate. The result is overwritten, as the
    // party is now somewhere else.
    if (walking && !(event.result & (MOVE_BLOCKED | MOVE_SLOWED)) && checkMoongates())
        event.result = MOVE_MAP_CHANGE | MOVE_END_TURN;
}

void GameController::avatarMovedInDungeon(MoveEvent& event)
{
    const bool filter = qel.settings && qel.settings->filterMoveMessages;
    const int facing = c->saveGame->orientation;
    // Turns the direction of the event into a compass direction by way of the party's facing; the
    // messages and the room entry below both use it.
    const int dir = dirNormalize(facing, event.dir);
    if (!filter) {
        if (event.userEvent) {
            if (event.result & MOVE_TURNED)
                say(dir == dirRotateCCW(facing) ? "Turn Left\n" : "Turn Right\n");
            else if (dir == facing)
                say("Advance\n");
            else
                say("Retreat\n");
        }
        if (event.result & MOVE_BLOCKED) {
            playSound(SOUND_BLOCKED);
            screenMessage("%cBlocked!%c\n", TEXT_GREY, TEXT_NORMAL);
        }
    }
    if (event.result & MOVE_EXIT_TO_PARENT) {
        screenMessage("%cLeaving...%c\n", TEXT_GREY, TEXT_NORMAL);
        exitToParentMap();
        musicLocale();
        // The top location is now the parent's, so the dungeon tests below no longer apply.
        return;
    }
    if (event.result & (MOVE_SUCCEEDED | MOVE_TURNED))
        screenDetectDungeonTraps();
    Dungeon* dungeon = dynamic_cast<Dungeon*>(c->location->map);
    if ((event.result & MOVE_SUCCEEDED) && dungeon &&
        dungeon->currentToken() == DUNGEON_ROOM) {
        // The cell's low four bits can number only 16 rooms. On map 24 each pair of levels has its
        // own 16: variant 5 on level 4 is room 5 + 16 * 2 = 37.
        int room = dungeon->currentSubToken();
        if (dungeon->id == 24)
            room += 16 * (c->location->coords.z / 2);
        // The room is told the side the party comes in from, the opposite of its heading: walking
        // north, it enters from the south.
        gameNeed(gameParts.engageDungeon, "dungeon rooms")(dungeon, room, dirReverse(dir));
    }
}

// ---- Save files --------------------------------------------------------------------------

bool gameSave(const char* directory)
{
    // The position and orientation are changed in a copy, so the running game keeps its own values
    // whether saving succeeds or not.
    SaveGame save = *c->saveGame;
    const Location* top = c->location;
    save.x = uint8_t(top->coords.x);
    save.y = uint8_t(top->coords.y);
    save.dngLevel = uint16_t(top->coords.z);
    if (top->prev) {
        // Despite their names, dngX and dngY take the cell on the outer map, and x and y the one
        // on the present map. initContext reads them back the same way.
        save.dngX = uint8_t(top->prev->coords.x);
        save.dngY = uint8_t(top->prev->coords.y);
    }
    save.location = top->map->id;
    // Stored one lower than in the running game; initContext adds the 1 back.
    save.orientation = uint16_t(c->saveGame->orientation - 1);

    // Every file goes to a temporary file first; only when all of them are
    // written do they replace the old ones, so that a failure leaves the
    // last save whole.
    struct Pending {
        const char* name;
        plat::AtomicFile* file;
    };
    std::vector<Pending> files;
    bool ok = true;
    auto open = [&](const char* name) -> FILE* {
        auto* f = new plat::AtomicFile(std::string(directory) + name);
        // Listed before the stream is tested, so that a file that could not be opened is deleted
        // at the end as well.
        files.push_back({name, f});
        if (!f->stream()) {
            screenMessage("Error opening %s\n", name);
            ok = false;
        }
        return f->stream();
    };
    auto failed = [&](const char* name) {
        screenMessage("Error writing to %s\n", name);
        ok = false;
    };

    if (FILE* f = open("party.sav"))
        if (!save.write(f))
            failed("party.sav");

    SaveGameMonsterRecord table[MONSTERTABLE_SIZE];
    // Records left unused keep a prevTile of 0, which gameFixupObjects takes as empty.
    std::memset(table, 0, sizeof table);
    if (top->map->type == MAPTYPE_DUNGEON)
        top->map->fillMonsterTableDungeon(table);
    else
        top->map->fillMonsterTable(table);
    if (ok)
        if (FILE* f = open("monsters.sav"))
            if (!saveGameMonstersWrite(table, f))
                failed("monsters.sav");

    if (ok && (top->context & CTX_DUNGEON)) {
        Dungeon* dungeon = dynamic_cast<Dungeon*>(top->map);
        if (dungeon) {
            if (FILE* f = open("dngmap.sav")) {
                // One byte per cell: 8 x 8 cells on 8 levels make 512. fillRawMap must run before
                // the write, since it brings the bytes up to date with the tiles and creatures.
                size_t n = size_t(dungeon->width) * dungeon->height * dungeon->levels;
                const uint8_t* raw = dungeon->fillRawMap();
                if (!raw || std::fwrite(raw, 1, n, f) != n)
                    failed("dngmap.sav");
            }
        }
        if (ok && top->prev) {
            SaveGameMonsterRecord outer[MONSTERTABLE_SIZE];
            std::memset(outer, 0, sizeof outer);
            top->prev->map->fillMonsterTable(outer);
            if (FILE* f = open("outmonst.sav"))
                if (!saveGameMonstersWrite(outer, f))
                    failed("outmonst.sav");
        }
    }

    // The party file replaces its old one last.
    if (ok) {
        // party.sav was opened first and is entry 0, so starting at 1 leaves it for last. The
        // first commit that fails stops the others.
        for (size_t i = 1; i < files.size() && ok; ++i)
            if (!files[i].file->commit())
                failed(files[i].name);
        if (ok && !files.empty() && !files[0].file->commit())
            failed(files[0].name);
    }
    for (Pending& p : files)
        delete p.file;
    return ok;
}

// Puts the objects of a saved monster table on the map. It adds to what is there, so the caller
// clears the map first if it may hold objects.
void gameFixupObjects(Map* map, const SaveGameMonsterRecord* table)
{
    const VarnelSaveIds* ids = qel.config->usaveIds();
    const bool dungeon = map->type == MAPTYPE_DUNGEON;
    // In a dungeon every record may be a creature; elsewhere only the first 8 are and the rest are
    // plain objects.
    const int creatures = dungeon ? MONSTERTABLE_SIZE : 8;
    for (int i = 0; i < MONSTERTABLE_SIZE; ++i) {
        const SaveGameMonsterRecord& r = table[i];
        // Empty records are skipped one by one, since used ones may follow them.
        if (!r.prevTile)
            continue;
        Coords at(r.x, r.y, 0);
        MapTile prev = ids->moduleId(r.prevTile);
        MapTile tile = prev;
        // A dungeon record gives its level, and its tile is taken from prevTile. On other maps the
        // level is 0 and the shown tile has its own field.
        if (dungeon)
            at.z = r.level;
        else
            tile = ids->moduleId(r.tile);
        Object* placed = nullptr;
        if (i < creatures) {
            if (const Creature* tmpl = Creature::getByTile(tile)) {
                Creature* k = map->addCreature(tmpl, at);
                k->tile = tile;
                k->prevTile = prev;
                placed = k;
            } else {
                // A bad record is reported but not lost: the thing is placed below as a plain
                // object.
                std::fprintf(stderr,
                             "Error: A non-creature object was found in the creature section of "
                             "the monster table. (Tile: %s)\n",
                             tilenames_name(tile_getTileType(tile)));
            }
        }
        if (!placed)
            placed = map->addObject(tile, prev, at);
        placed->prevCoords.x = r.prevX;
        placed->prevCoords.y = r.prevY;
    }
}

// ---- The hooks ----------------------------------------------------------------------------

void gameInstallHooks()
{
    // Connects the world code to this controller and the screen. The hooks capture nothing and
    // look the controller up at each call, so they may be installed before it exists; until then
    // those that need it do nothing or return false.
    worldHooks.message = [](const char* text) { screenMessageN(text, int(std::strlen(text))); };
    worldHooks.messageCenter = screenMessageCenter;
    worldHooks.shakeScreen = screenShake;
    worldHooks.updateScreen = gameUpdateScreen;
    worldHooks.redrawCell = [](const Coords& where) {
        GameController* game = theGame();
        return game && screenTileUpdate(game->mapArea, where);
    };
    worldHooks.screenWait = screenWait;
    worldHooks.flashTile = [](const Coords& where, uint16_t tileName, int timeFactor) {
        if (GameController* game = theGame())
            game->flashTile(where, tileName, timeFactor);
    };
    worldHooks.setMap = [](Map* map, bool keep, const Portal* portal, TurnController* completer) {
        if (GameController* game = theGame())
            game->setMap(map, keep, portal, completer);
    };
    worldHooks.exitToParentMap = [] {
        GameController* game = theGame();
        return game && game->exitToParentMap();
    };
    worldHooks.enterShrine = [](Shrine* shrine) {
        gameNeed(gameParts.shrineEnter, "shrines")(shrine);
    };
    worldHooks.choosePlayer = [] { return gameGetPlayer(true, false); };
}

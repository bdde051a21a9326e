// The debug menu's commands, one key each, and the wind command.
//
// Index: helpers; the commands; the key table; the wind command.

#include "game/debugmenu.h"

#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/screen.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/direction.h"
#include "game/game.h"
#include "game/location.h"
#include "game/map.h"
#include "game/names.h"
#include "game/party.h"
#include "game/portal.h"
#include "game/stats.h"
#include "game/talk.h"
#include "game/worldhooks.h"
#include "shell/event.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

//----------------------------------------------------------------------------
// Helpers

namespace {

// The function keys F1 to F8, one a virtue.
constexpr int kKeyF1 = 314;
// The eight codes must be consecutive: keyPressed subtracts kKeyF1 to get a karma index from 0 to
// 7.
constexpr int kKeyF8 = 321;

SaveGame* save()
{
    return c->saveGame;
}

Map* here()
{
    return c->location->map;
}

bool onWorldMap()
{
    // A null map counts as not being on the world map.
    return here() && here()->isWorldMap();
}

bool inDungeon()
{
    return (c->location->context & CTX_DUNGEON) != 0;
}

void updateStats()
{
    if (c->stats)
        c->stats->update();
}

void musicPlayLocale()
{
    worldhooks_need(worldHooks.musicPlayLocale, "music of the location")();
}

bool exitToParentMap()
{
    return worldhooks_need(worldHooks.exitToParentMap, "map change")();
}

std::string lower(std::string text)
{
    // The cast to uint8_t is needed because tolower is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char ch) { return char(std::tolower(uint8_t(ch))); });
    return text;
}

} // namespace

//----------------------------------------------------------------------------
// The commands

namespace {

// Takes the digit 1 to 8 and moves the party to that moongate's square. The configuration counts
// gates from 0, so key 3 asks for index 2; without coordinates the party stays where it is.
void gate(int digit)
{
    talk_sayf("Gate %d!\n", digit);
    if (!onWorldMap()) {
        talk_say("Not here!\n");
        return;
    }
    if (const Coords* at = qel.config->moongateCoords(digit - 1))
        c->location->coords = *at;
}

// The moons turn until the first has reached its next phase; a full turn of
// the moons' cycle is the most that can take.
constexpr int kMoonCycle = 384;

void advanceMoons(GameController* game)
{
    talk_say("Advance Moons!\n");
    if (!onWorldMap() || !game)
        return;
    // Phases run from 0 to 7 and wrap, so phase 7 waits for phase 0. The target is fixed before
    // the loop, which then calls updateMoons until moonPhase1 reaches it or kMoonCycle calls are
    // spent.
    const int next = (save()->moonPhase1 + 1) % 8;
    for (int i = 0; i < kMoonCycle && save()->moonPhase1 != next; ++i)
        game->updateMoons(true);
}

void collision()
{
    // The flag is an override: true means that collision detection is off, hence the turned-round
    // words in the message.
    collisionOverride = !collisionOverride;
    talk_sayf("Collision detection %s!\n", collisionOverride ? "off" : "on");
}

void equipment()
{
    talk_say("Equipment!\n");
    // Both loops start at 1 and leave slot 0 of the armor and the weapons untouched.
    for (int i = 1; i < 8; ++i)
        save()->armor[i] = 8;
    for (int i = 1; i < 16; ++i) {
        const Weapon* w = qel.config->weapon(uint32_t(i));
        // Weapons with either of the two lowest flag bits get 99 pieces; others, and indexes
        // without a weapon record, get 8.
        save()->weapons[i] = w && (w->flags & 0x3) ? 99 : 8;
    }
}

void fullStats()
{
    talk_say("Full Stats!\n");
    // The second bound keeps the index inside the players array whatever the member count says.
    for (int i = 0; i < save()->members && i < SAVEGAME_PLAYERS; ++i) {
        SaveGamePlayerRecord& p = save()->players[i];
        p.str = p.dex = p.intel = 50;
        // Only members below 800 maximum hit points are raised, and only they have their
        // experience set to 9999. One already at 800 or more keeps hit points and experience, but
        // still gets the three attributes of 50.
        if (p.hpMax <= 799) {
            p.hp = p.hpMax = 800;
            p.xp = 9999;
        }
    }
}

// Moves the party on the current map to a portal whose destination's name contains the typed text,
// or failing that to the map's label of that text. The first match in portal order wins, and empty
// text matches the first portal that has a destination map.
void gotoPlace()
{
    talk_say("Goto: ");
    const std::string text = lower(talk_input(32));
    Map* map = here();
    for (const Portal* p : map->portals) {
        const Map* dest = qel.config->map(p->destid);
        if (dest && lower(dest->getName()).find(text) != std::string::npos) {
            talk_sayf("\n%s\n", dest->getName());
            c->location->coords = p->coords;
            return;
        }
    }
    // The label is looked up by the whole text in lower case, not by a part of it as the portals
    // are.
    if (const Coords* at = map->getLabel(qel.config->intern(text.c_str()))) {
        talk_sayf("\n%s\n", text.c_str());
        c->location->coords = *at;
        return;
    }
    talk_sayf("\ncan't find\n%s!\n", text.c_str());
}

void help()
{
    talk_say("Help:\n1-8   - Gate\nF1-F8 - +Virtue\na - Adv. Moons\nc - Collision\n"
             "e - Equipment\nf - Full Stats\ng - Goto\nh - Help\ni - Items\nj - Join Compan.\n"
             "(more)");
    EventHandler::waitAnyKey();
    // The talk may have ended during the wait for a key; then the remaining pages are not shown.
    if (!talk_running())
        return;
    talk_say("\nk - Show Karma\nl - Location\nm - Mixtures\no - Opacity\np - Peer\n"
             "r - Reagents\ns - Summon\nt - Transports\nv - Full Virtues\nw - Change Wind\n"
             "x - Exit Map\n(more)");
    EventHandler::waitAnyKey();
    if (!talk_running())
        return;
    talk_say("\ny - Y-up\nz - Z-down\n");
}

void items()
{
    talk_say("Items!\n");
    SaveGame* s = save();
    s->stones = s->runes = 0xFF;
    s->torches = s->gems = s->keys = 99;
    s->sextants = 1;
    s->items = 0x3FD;
    s->food = 999900;
    s->gold = 9999;
    updateStats();
}

// Offers each record behind the present members to the party and lets those that canPersonJoin
// accepts join. Both calls go by name, not by record number.
void joinCompanions()
{
    talk_say("Joined by companions!\n");
    for (int m = save()->members; m < SAVEGAME_PLAYERS; ++m) {
        // The record's name may fill its field: read at most 15 letters.
        const std::string name(save()->players[m].name,
                               strnlen(save()->players[m].name, sizeof save()->players[m].name - 1));
        std::fprintf(stderr, "m = %d\n", m);
        std::fprintf(stderr, "n = %s\n", name.c_str());
        // An empty record holds nobody to join.
        Virtue virtue;
        if (!name.empty() && c->party->canPersonJoin(name.c_str(), &virtue))
            c->party->join(name.c_str());
    }
    updateStats();
}

void karma()
{
    talk_say("Karma!\n\n");
    for (int v = 0; v < VIRT_MAX; ++v) {
        const int k = save()->karma[v];
        std::string line = std::string(getVirtueName(v)) + ":";
        // Pads name and colon to 13 columns so that the values line up; the max keeps a longer
        // name from being cut.
        line.resize(std::max<size_t>(line.size(), 13), ' ');
        talk_say(line);
        // Karma 0 stands for an elevated virtue and shows as dashes. Other values have at least
        // two digits, so 7 shows as 07.
        if (k < 1)
            talk_say("--\n");
        else
            talk_sayf("%.2d\n", k);
    }
}

void location()
{
    const Coords& at = c->location->coords;
    if (onWorldMap())
        talk_sayf("\nLocation:\n%s\nx: %d\ny: %d\n", "World Map", at.x, at.y);
    else
        talk_sayf("\nLocation:\n%s\nx: %d\ny: %d\nz: %d\n", here()->getName(), at.x, at.y, at.z);
}

void mixtures()
{
    talk_say("Mixtures!\n");
    std::fill(std::begin(save()->mixtures), std::end(save()->mixtures), 99);
}

void opacity()
{
    // The message comes before the switch, so it tests the old value: opacity that is on now is
    // announced as off. The collision command does it the other way round.
    talk_sayf("Opacity %s!\n", c->opacity ? "off" : "on");
    c->opacity = !c->opacity;
}

// Toggles between the gem view and the ordinary one. Any view other than the normal and dungeon
// ones leads back to whichever of these two fits the present location.
void peer()
{
    const int mode = c->location->viewMode;
    if (mode != VIEW_NORMAL && mode != VIEW_DUNGEON)
        gameSetViewMode(inDungeon() ? VIEW_DUNGEON : VIEW_NORMAL);
    else
        gameSetViewMode(VIEW_GEM);
    talk_say("\nToggle View!\n");
}

void reagents()
{
    talk_say("Reagents!\n");
    std::fill(std::begin(save()->reagents), std::end(save()->reagents), 99);
}

// Asks for a kind and a direction, then puts the transport on the neighbouring square if the
// ground there suits it. Each early return leaves the map unchanged.
void createTransport()
{
    if (!onWorldMap())
        return;
    talk_say("Create transport!\nWhich? ");
    const char* name;
    // Blank, escape and return are accepted as answers so that they can cancel; they end in the
    // default case.
    switch (EventHandler::readChoice("shb \33\r")) {
    case 'h': name = "horse"; break;
    case 's': name = "ship"; break;
    case 'b': name = "balloon"; break;
    default:
        talk_say("None!\n");
        return;
    }
    const Tile* tile = here()->tileset ? here()->tileset->getByName(qel.config->intern(name))
                                       : nullptr;
    if (!tile)
        return;
    talk_sayf("%s\n", name);
    talk_say("Dir: ");
    const int dir = EventHandler::readDir();
    Coords target = c->location->coords;
    map_move(target, dir, here());
    // An unchanged target means that no step was made, so there is no neighbouring square to build
    // on.
    if (target == c->location->coords)
        return;
    talk_sayf("%s\n", getDirectionName(dir));
    const Tile* ground = here()->tileTypeAt(target, 0);
    const TileRule* rule = ground ? ground->rule : nullptr;
    const bool ship = !std::strcmp(name, "ship");
    // A ship needs ground with the sailable bit; a horse or a balloon needs ground that can be
    // walked onto from at least one direction. Ground without a rule takes neither.
    const bool fits = rule && (ship ? (rule->movementMask & MASK_SAILABLE) != 0
                                    : rule->walkOnDirs != 0);
    if (fits) {
        here()->addObject(MapTile(tile->id, 0), MapTile(tile->id, 0), target);
        talk_sayf("%s created!\n", name);
    } else {
        talk_sayf("Can't place %s there!\n", name);
    }
}

void fullVirtues()
{
    talk_say("\nFull Virtues!\n");
    // Zero is the elevated value, not the lowest one; improveVirtue and the karma list read it the
    // same way.
    std::fill(std::begin(save()->karma), std::end(save()->karma), 0);
    updateStats();
}

void exitMap()
{
    talk_say("\nX-it!\n");
    if (!exitToParentMap())
        talk_say("Not Here!\n");
    // The music is started again even when the exit was refused, for whatever location is current
    // by then.
    musicPlayLocale();
}

void levelUp()
{
    talk_say("Y-up!\n");
    // Levels count downwards, so going up lowers z. From level 0, or outside a dungeon, the
    // command leaves the map instead.
    if (inDungeon() && c->location->coords.z > 0) {
        --c->location->coords.z;
        return;
    }
    talk_say("Leaving...\n");
    exitToParentMap();
    musicPlayLocale();
}

void levelDown()
{
    talk_say("Z-down!\n");
    // The test allows a step from 6 to 7 and none from 7, so 7 is the deepest level reached this
    // way.
    if (inDungeon() && c->location->coords.z <= 6)
        ++c->location->coords.z;
    else
        talk_say("Not Here!\n");
}

// F1 to F8: 99 becomes elevated, elevated stays, else ten more up to 99.
void improveVirtue(int virtue)
{
    talk_sayf("Improve %s!\n", getVirtueName(virtue));
    uint16_t& k = save()->karma[virtue];
    // From 45 the value goes to 55, and from 95 it is capped at 99 instead of 105. Only the next
    // press turns 99 into 0, and 0 is left alone.
    if (k == 99)
        k = 0;
    else if (k != 0)
        k = uint16_t(std::min(k + 10, 99));
    updateStats();
}

} // namespace

// Finds a creature template by number or by name and has one spawned. Blanks around the text are
// dropped first, and text of blanks alone just ends the line.
void CheatMenuController::summonCreature(const std::string& text)
{
    const char* blanks = "\t\v\f \n\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        talk_say("\n");
        return;
    }
    // For two blanks, "orc" and one more blank, first is 2 and the last letter is at 4, so 4 - 2 +
    // 1 = 3 letters are taken.
    const std::string name = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    // Text that does not start with a number gives 0, which means search by name; so does a typed
    // 0. A number without a template also falls through to the name search.
    const int id = std::atoi(name.c_str());
    const Creature* creature = id ? qel.config->creature(uint32_t(id)) : nullptr;
    if (!creature)
        creature = Creature::getByName(name.c_str());
    if (!creature) {
        talk_sayf("\n%s not found\n", name.c_str());
        return;
    }
    if (gameSpawnCreature(creature))
        talk_sayf("\n%s summoned!\n", creature->getName());
    else
        talk_sayf("\n\nNo place to put %s!\n\n", creature->getName());
}

//----------------------------------------------------------------------------
// The key table

bool CheatMenuController::keyPressed(int key)
{
    // Runs one command for a key. A handled key then ends the wait begun in debugmenu_run and
    // brings back the prompt; an unknown key returns false before that, so the menu stays open.
    if (key >= '1' && key <= '8') {
        gate(key - '0');
    } else if (key >= kKeyF1 && key <= kKeyF8) {
        improveVirtue(key - kKeyF1);
    } else {
        switch (key) {
        case '\r':
        case '\n':
        case 27:
        case ' ': talk_say("Nothing\n"); break;
        case 'a': advanceMoons(game); break;
        case 'c': collision(); break;
        case 'e': equipment(); break;
        case 'f': fullStats(); break;
        case 'g': gotoPlace(); break;
        case 'h': help(); break;
        case 'i': items(); break;
        case 'j': joinCompanions(); break;
        case 'k': karma(); break;
        case 'l': location(); break;
        case 'm': mixtures(); break;
        case 'o': opacity(); break;
        case 'p': peer(); break;
        case 'r': reagents(); break;
        case 's':
            talk_say("Summon!\n");
            talk_say("What?\n");
            summonCreature(talk_input(30));
            break;
        case 't': createTransport(); break;
        case 'v': fullVirtues(); break;
        // Pushes a second controller and waits for it here, so the wind is chosen before the
        // menu's own wait is ended below.
        case 'w': talk_say("Wind Dir ('l' to lock):\n"); debugmenu_wind(); break;
        case 'x': exitMap(); break;
        case 'y': levelUp(); break;
        case 'z': levelDown(); break;
        default: return false;
        }
    }
    if (exitWhenSet)
        Controller_endWait();
    screenPrompt();
    return true;
}

void debugmenu_run(GameController* game)
{
    // The controller lives on this function's stack, so waitFor has to return before the function
    // does. The game pointer is handed on for the moons command, which does nothing when it is
    // null.
    CheatMenuController menu(game);
    qel.eventHandler->pushController(&menu);
    menu.waitFor();
}

//----------------------------------------------------------------------------
// The wind command

bool WindCmdController::keyPressed(int key)
{
    // These four keys stand for the directions. The lock is not looked at here: a direction chosen
    // by hand is set even while the wind is locked.
    if (key == '[' || key == '/' || key == ';' || key == '\'') {
        c->windDirection = keyToDirection(key);
        talk_sayf("Wind %s!\n", getDirectionName(c->windDirection));
    } else if (key == 'l') {
        c->windLock = !c->windLock;
        talk_sayf("Wind direction is %slocked!\n", c->windLock ? "" : "un");
    } else {
        // Other keys go to the default handler and do not end the wait, so the wind prompt remains
        // until a direction or the lock key is pressed.
        return EventHandler::defaultKeyHandler(key);
    }
    if (exitWhenSet)
        Controller_endWait();
    return true;
}

void debugmenu_wind()
{
    // As in debugmenu_run, the controller is a local object that must outlast the wait.
    WindCmdController wind;
    qel.eventHandler->pushController(&wind);
    wind.waitFor();
}

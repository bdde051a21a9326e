// The death story and the party's rising in the castle.

#include "game/death.h"

#include "data/services.h"
#include "data/settings.h"
#include "display/screen.h"
#include "game/action.h"
#include "game/context.h"
#include "game/location.h"
#include "game/map.h"
#include "game/party.h"
#include "game/portal.h"
#include "game/stats.h"
#include "game/worldhooks.h"
#include "shell/event.h"

#include <cstring>
#include <string>

namespace {

// Indexed by DeathController::timeCount, so the order here is the order of telling. Entry 5 is a
// format: timerFired tells it through a call of its own with the name, while the other entries go
// through "%s" and are shown as they stand.
const char* const deathMsgs[] = {
    "\n\n\nAll is Dark...\n",
    "\nBut wait...\n",
    "Where am I?...\n",
    "Am I dead?...\n",
    "Afterlife?...\n",
    "You hear:\n%s\n",    // with the first member's name
    "I feel motion...\n",
    "\nLord Halveric says: I have pulled thy spirit and some possessions from the void.  Be "
    "more careful in the future!\n\x10",
};
// Must equal the number of entries in deathMsgs, since timerFired indexes the table with any count
// below it.
const int kLines = 8;

// Where the party wakes: the king's hall.
const int kCastleMap = 56;
const Coords kCastleStart(19, 8, 0);

void setViewMode(int mode)
{
    worldhooks_need(worldHooks.setViewMode, "view mode")(mode);
}

// The first member's name, centred in the message area's 16 columns.
std::string centredName()
{
    // With no first member the name is empty. A name of 6 letters gets (16 - 6) / 2 = 5 blanks;
    // one of 16 or more gets none, because the unsigned subtraction would wrap round.
    PartyMember* m = c->party->member(0);
    std::string name = m ? m->getName() : "";
    size_t pad = name.size() < 16 ? (16 - name.size()) / 2 : 0;
    return std::string(pad, ' ') + name;
}

// Runs once the story is over. The order matters: c->location must be the outer map's when the
// portal's coordinates are stored, and the castle's when the start square is.
void rise()
{
    auto leave = worldhooks_need(worldHooks.exitToParentMap, "map change");
    // Goes out one map at a time until the world map is reached, no outer location is left, or
    // leaving is refused.
    while (!c->location->map->isWorldMap() && c->location->prev && leave()) {
    }
    Map* world = c->location->map;
    if (!world->portals.empty())
        c->location->coords = world->portals.front()->coords;
    if (Map* castle = action_moduleMap(kCastleMap)) {
        worldhooks_need(worldHooks.setMap, "map change")(castle, true, nullptr, nullptr);
        c->location->coords = kCastleStart;
    }
    c->aura.set(Aura::NONE, 0);
    c->horseSpeed = 0;
    // The story takes many seconds without a command, so the time of the last command is moved up
    // to now.
    c->lastCommandTime = c->commandClock;
    worldhooks_need(worldHooks.musicPlayLocale, "music")();
    c->party->reviveParty();
    screenShowCursor(true);
    c->stats->setView(STATS_PARTY_OVERVIEW);
}

} // namespace

// The timer interval is given in game cycles: at 4 cycles a second, a line comes every 20 cycles.
DeathController::DeathController()
    : Controller(short(5 * qel.settings->gameCyclesPerSecond))
{
    deleteOnPop = true;
}

void DeathController::timerFired()
{
    // Once every line is told, further ticks do nothing, even if this controller is still on the
    // stack.
    if (timeCount >= kLines)
        return;
    if (timeCount == 0) {
        actionScreen.eraseMapArea();
        setViewMode(3);
    }
    if (timeCount == 5)
        worldhooks_message("You hear:\n%s\n", centredName().c_str());
    else
        worldhooks_message("%s", deathMsgs[timeCount]);
    screenShowCursor(false);
    // The count goes up after the line is shown, so the tick that tells entry 7 makes it 8 and
    // goes on to the rising.
    if (++timeCount < kLines)
        return;
    // The story is told: this controller goes (and is deleted) first.
    EventHandler* eh = qel.eventHandler;
    // Popping deletes this object, so nothing after it may touch a member; rise is a free function
    // and works on the shared context alone.
    if (eh->getController() == this)
        eh->popController();
    setViewMode(0);
    rise();
}

void deathStart(int delaySeconds)
{
    EventHandler* eh = qel.eventHandler;
    if (dynamic_cast<DeathController*>(eh->getController()))
        return;
    worldhooks_need(worldHooks.musicFadeOut, "music fade")(1000);
    screenShowCursor(false);
    // A true result means the program is quitting, and no controller is created.
    if (delaySeconds > 0 && EventHandler::wait_msecs(unsigned(delaySeconds) * 1000))
        return;
    eh->pushController(new DeathController());
}

// The rests of a camp and of a night at an inn.

#include "game/camp.h"

#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/screen.h"
#include "display/tile.h"
#include "game/action.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/game.h"
#include "game/location.h"
#include "game/map.h"
#include "game/party.h"
#include "game/person.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"
#include "shell/event.h"

#include <cstring>

namespace {

// A mark of moves / 100 is 16 bits: above this count it no longer says.
const uint32_t kMarkedMoves = 6553599;

// The town of the ghost, the ghost's figure, and the night's ambushers
// with their battlefields.
const int kGhostTown = 11;
const int kGhostFigure = 28;
const int kStroller = 39, kStrollerMap = 48;
const int kRaider = 25, kRaiderMap = 33;

void say(const char* text)
{
    worldhooks_message("%s", text);
}

// True means the program is quitting, and the caller then drops the rest of the night.
bool wait(unsigned ms)
{
    return EventHandler::wait_msecs(ms) || action_quitting();
}

void updateScreen()
{
    worldhooks_need(worldHooks.updateScreen, "screen update")();
}

void fadeOut(int ms)
{
    worldhooks_need(worldHooks.musicFadeOut, "music fade")(ms);
}

void fadeIn(int ms)
{
    worldhooks_need(worldHooks.musicFadeIn, "music fade")(ms, true);
}

void wakeEveryone()
{
    for (PartyMember* m : c->party->members)
        m->wakeUp();
}

// The conversation of the town's set spoken by that name; -1 none.
int conversationOf(City* town, const char* name)
{
    // Without conversations or the hooks to read them nobody is found, and the ghost then stays
    // away.
    if (!town->discourse || !gameParts.discourseCount || !worldHooks.discourseName)
        return -1;
    uint32_t n = gameParts.discourseCount(town->discourse);
    // The bound keeps the index within the 16 bits that the hook and setDiscourseId take.
    for (uint32_t i = 0; i < n && i < 0xFFFF; ++i) {
        const char* speaker = worldHooks.discourseName(town, uint16_t(i));
        if (speaker && !std::strcmp(speaker, name))
            return int(i);
    }
    return -1;
}

} // namespace

//----------------------------------------------------------------------------
// The camp

void camp_rest(RestingFight* fight)
{
    for (PartyMember* m : c->party->members)
        m->putToSleep();
    fight->beginFight();
    fadeOut(1000);
    say("Resting...\n");
    screenShowCursor(false);
    // A quit ends the rest here, before an ambush or healing is decided.
    if (wait(unsigned(qel.settings->campTime) * 1000))
        return;
    screenShowCursor(true);

    // With campingAlwaysCombat set the draw is skipped; otherwise only a 0 brings ambushers.
    if (qel.settings->campingAlwaysCombat || qel_random(8) == 0) {
        // A module without ambushers lets the party sleep on.
        if (const Creature* kind = Creature::randomAmbushing()) {
            // beginFight has put the camp's map on top, so the location beneath it is the place
            // where the party lay down. The ambusher must be added there, as campAmbush expects.
            Location* outside = c->location->prev;
            worldhooks_need(worldHooks.musicPlayLocale, "music")();
            say("Ambushed!\n");
            Creature* ambusher = outside->map->addCreature(kind, outside->coords);
            // The party sleeps on until each wakes by itself.
            fight->campAmbush(ambusher);
            return;
        }
    }

    wakeEveryone();
    SaveGame* s = c->saveGame;
    // True when the party has moved into another hundred since the last camp. After a camp at move
    // 1234 the mark is 12: a camp at 1299 does nothing, one at 1300 can heal again. Past
    // kMarkedMoves the quotient would be 65536 or more and no longer fit the mark, so healing is
    // then always tried.
    bool rested = s->moves > kMarkedMoves || s->moves / 100 != s->lastCamp;
    say(rested && c->party->applyRest(HT_CAMPHEAL) ? "Party Healed!\n" : "No effect.\n");
    // The mark is written even when nobody was healed, so such a camp uses up its hundred moves
    // too.
    s->lastCamp = uint16_t(s->moves / 100);
    // This pops and deletes the controller, so fight must not be used after it.
    fight->leaveCamp();
    worldhooks_need(worldHooks.exitToParentMap, "map change")();
    fadeIn(500);
}

//----------------------------------------------------------------------------
// The inn

void camp_innMaybeMeetVedod()
{
    Map* map = c->location->map;
    // The draw comes last, so it is made only in the ghost's town, and only a 0 lets the ghost
    // appear.
    if (map->id != kGhostTown || map->type != MAPTYPE_CITY || qel_random(4) != 0)
        return;
    City* town = static_cast<City*>(map);
    int talk = conversationOf(town, "Vedod");
    if (talk < 0)
        return;
    Coords at(27, 10 + qel_random(3), c->location->coords.z);
    for (Object* o : town->objects)
        if (isPerson(o) && !std::strcmp(static_cast<Person*>(o)->getName(), "Vedod")) {
            // A ghost still in town from an earlier night is moved rather than added a second
            // time.
            o->prevCoords = o->coords;
            o->coords = at;
            return;
        }
    const Creature* figure = action_moduleCreature(kGhostFigure);
    if (!figure)
        return;
    // Only a template on the stack: addPerson makes its own copy and places it at start, so this
    // one may vanish on return.
    Person ghost(figure->tile);
    ghost.movement = MOVEMENT_WANDER;
    ghost.setDiscourseId(uint16_t(talk));
    ghost.start = at;
    ghost.prevTile = ghost.tile;
    town->addPerson(&ghost);
}

bool camp_innMaybeAmbush(RestingFight* fight)
{
    if (!qel.settings->innAlwaysCombat && qel_random(8) != 0)
        return false;
    // A draw of 0 picks the raider on map 33, with the banner and no message; other draws pick the
    // stroller on map 48, with the message and no banner.
    bool stroll = qel_random(4) != 0;
    const Creature* kind = action_moduleCreature(stroll ? kStroller : kRaider);
    // Creature and battlefield are both checked before anything is added, so a module lacking
    // either leaves the town as it was and the night stays quiet.
    if (!kind || !action_moduleMap(stroll ? kStrollerMap : kRaiderMap))
        return false;
    Creature* ambusher = c->location->map->addCreature(kind, c->location->coords);
    if (stroll)
        say("\nIn the middle of the night while out on a stroll...\n\n");
    fight->innAmbush(ambusher, stroll ? kStrollerMap : kRaiderMap, !stroll);
    return true;
}

bool camp_innNight(RestingFight* fight)
{
    const Settings* s = qel.settings;
    updateScreen();
    if (s->enhancements)
        fadeOut(1000);
    // A quit answers false like a quiet night, so no battle follows.
    if (wait(1000))
        return false;
    const Tile* corpse = tilenames_find("corpse");
    const Tile* avatar = tilenames_find("avatar");
    // The party's transport tile becomes the corpse while it sleeps and the avatar again
    // afterwards; a tile that is not found leaves the transport unchanged.
    if (corpse)
        c->party->transport = MapTile(corpse->id);
    updateScreen();
    screenShowCursor(false);
    if (wait(unsigned(s->innTime) * 1000))
        return false;
    screenShowCursor(true);
    if (avatar)
        c->party->transport = MapTile(avatar->id);
    updateScreen();
    // The rest is applied before the night's event is drawn, so an ambushed party has already had
    // its healing.
    c->party->applyRest(HT_INNHEAL);

    bool ambushed = false;
    PartyMember* first = c->party->member(0);
    // A dead first member rules out an ambush, and no draw is made; the ghost gets its chance
    // instead. With a living one, only a draw of 0 leads on to the ambush, which may still come to
    // nothing.
    if ((first && first->isDead()) || qel_random(8) != 0)
        camp_innMaybeMeetVedod();
    else
        ambushed = camp_innMaybeAmbush(fight);
    say("\nMorning!\n");
    screenPrompt();
    fadeIn(5000);
    return ambushed;
}

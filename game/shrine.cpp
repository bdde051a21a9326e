// Meditation at the shrines.

#include "game/shrine.h"

#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "data/vnfile.h"
#include "display/imagemgr.h"
#include "display/screen.h"
#include "display/tile.h"
#include "game/action.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/location.h"
#include "game/names.h"
#include "game/party.h"
#include "game/portal.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"
#include "platform/error.h"
#include "shell/event.h"

#include <strings.h>

namespace {

// Where the main program keeps the visions: three for each virtue.
const int32_t kVisionsOffset = 93682;
const int kVisions = 24;

// The figure that walks to the altar, and the sound of an elevation.
const int kPilgrim = 14;
const int kSoundElevation = 19;

// A mark of moves / 100 is 16 bits: above this count it no longer says.
const uint32_t kMarkedMoves = 6553599;

void say(const char* text)
{
    worldhooks_message("%s", text);
}

void setViewMode(int mode)
{
    worldhooks_need(worldHooks.setViewMode, "view mode")(mode);
}

void updateScreen()
{
    worldhooks_need(worldHooks.updateScreen, "screen update")();
}

// True tells the caller to give up at once: meditate() passes it on and enhancedSequence() returns
// without finishing the walk.
bool wait(unsigned ms)
{
    return EventHandler::wait_msecs(ms) || action_quitting();
}

// 16 dots, the mark of this meditation set first; true when the program
// quits meanwhile.
bool meditate()
{
    SaveGame* s = c->saveGame;
    // The mark counts hundreds of moves, so it changes at each full hundred. Meditating at move
    // 1234 stores 12, and enter() then refuses another meditation until move 1300.
    s->lastMeditation = uint16_t(s->moves / 100);
    screenShowCursor(false);
    int total = qel.settings->shrineTime * 1000;
    // The wait is split over the 16 dots, with a floor of 50 ms each: a shrineTime of 5 gives 5000
    // / 16 = 312 ms, while 0 still gives 50 ms.
    unsigned dot = unsigned(total <= 799 ? 50 : total / 16);
    for (int i = 0; i < 16; ++i) {
        screenUploadToGPU();
        if (wait(dot))
            return true;
        say(".");
    }
    return false;
}

bool readVisions()
{
    VNFILE* f = vnfopen("avatar.exe");
    if (!f)
        return false;
    c->shrineVisions = vnread_stringtable(f, kVisionsOffset, kVisions);
    vnfclose(f);
    return true;
}

} // namespace

const char* Shrine::getName() const
{
    // Used only while there is no game context. In either case the returned pointer refers to a
    // shared buffer and holds only until the name is next written there.
    static std::string outsideAGame;
    std::string& name = c ? c->nameBuffer : outsideAGame;
    name = std::string("Shrine of ") + getVirtueName(virtue);
    return name.c_str();
}

const char* Shrine::mantraStr() const
{
    return qel.config->symbolName(mantra);
}

void Shrine::enter()
{
    // The texts stay in c once read, so later visits do not open the program again. The check
    // comes before any change of view, so a failed read leaves nothing to undo.
    if (c->shrineVisions.empty() && !readVisions())
        return;
    setViewMode(4);
    const Settings* s = qel.settings;
    if (s->enhancements && s->vqshrines)
        enhancedSequence();
    else
        say("You enter the ancient shrine and sit before the altar...");
    if (action_quitting())
        return;

    say("\nUpon which virtue dost thou meditate?\n");
    std::string answer = EventHandler::readString(32);
    if (action_quitting())
        return;
    say("\n\nFor how many Cycles (0-3)? ");
    int key = EventHandler::readChoice("0123\r\033");
    if (action_quitting())
        return;
    // Enter, Escape or any other key counts as 0 cycles, which the test below treats as a failure
    // to focus.
    c->shrineCycles = key >= '0' && key <= '3' ? key - '0' : 0;
    c->shrineCycleCount = 0;
    say("\n\n");

    const SaveGame* save = c->saveGame;
    // Only the first six letters count, in either case, so "compas" is enough for Compassion. With
    // a name shorter than six letters the comparison reaches its terminator, so the answer must
    // match it in full.
    if (strncasecmp(answer.c_str(), getVirtueName(virtue), 6) || c->shrineCycles == 0) {
        say("Thou art unable to focus thy thoughts on this subject!\n");
        // The bound keeps the comparison within what the 16-bit mark can hold: 6553599 / 100 is
        // 65535. Above it this refusal no longer applies.
        eject();
    } else if (save->moves <= kMarkedMoves && save->moves / 100 == save->lastMeditation) {
        say("Thy mind is still weary from thy last Meditation!\n");
        eject();
    } else {
        say("Begin Meditation\n");
        // The first period of meditation happens here; askMantra() runs the later ones itself,
        // between two mantras.
        if (meditate())
            return;
        askMantra();
    }
    setViewMode(0);
}

void Shrine::enhancedSequence()
{
    const int z = c->location->coords.z;
    const Tile* grass = tilenames_find("grass", tileset);
    if (grass)
        annotations.add(Coords(5, 6, z), MapTile(grass->id), false, true);
    screenShowCursor(false);
    say("You approach\nthe ancient\nshrine...\n");
    updateScreen();
    if (wait(1000))
        return;
    const Creature* tmpl = action_moduleCreature(kPilgrim);
    const Tile* avatar = tilenames_find("avatar", tileset);
    // If the creature or the tile is not found, the walk is left out and the messages and the
    // pauses around it still run.
    if (tmpl && avatar) {
        // Starting at y = 10, four steps north lead to y = 6, the cell where the grass was laid.
        // The screen is updated before each step and once more after the last, so that every
        // position is shown.
        Creature* pilgrim = addCreature(tmpl, Coords(5, 10, z));
        pilgrim->animControl(2);
        pilgrim->tile = MapTile(avatar->id, 0);
        for (int i = 0; i < 4; ++i) {
            updateScreen();
            if (wait(400))
                return;
            move(pilgrim, DIR_NORTH);
        }
        updateScreen();
        if (wait(800))
            return;
        // The figure walks with the avatar's tile; on arrival it takes back its template's tile
        // for the kneeling.
        pilgrim->tile = tmpl->tile;
        pilgrim->animControl(1);
    }
    say("\n...and kneel before the altar.\n");
    updateScreen();
    if (wait(1000))
        return;
    screenShowCursor(true);
}

void Shrine::askMantra()
{
    // One pass for each cycle. With three cycles chosen, the mantra is asked three times with a
    // meditation before each: the first was done by the caller, the other two at the foot of the
    // loop.
    for (;;) {
        screenShowCursor(true);
        say("\nMantra: ");
        std::string line = EventHandler::readString(4);
        if (action_quitting())
            return;
        say("\n");
        // A wrong mantra ends the visit at once, without a vision and whatever cycles remain.
        // Karma adjusted for earlier correct cycles is not taken back.
        if (strcasecmp(line.c_str(), mantraStr())) {
            c->party->adjustKarma(KA_BAD_MANTRA);
            say("Thou art not able to focus thy thoughts with that Mantra!\n");
            eject();
            return;
        }
        --c->shrineCycles;
        ++c->shrineCycleCount;
        c->party->adjustKarma(KA_MEDITATION);
        if (c->shrineCycles <= 0)
            break;
        if (meditate())
            return;
    }
    // The elevation is attempted only after three completed cycles; with fewer, the && stops
    // before attemptElevation() is called.
    bool elevated = c->shrineCycleCount == 3 && c->party->attemptElevation(virtue);
    showVision(elevated);
    EventHandler::waitAnyKey();
    if (action_quitting())
        return;
    eject();
}

void Shrine::meditationCycle()
{
    if (!meditate())
        askMantra();
}

void Shrine::showVision(bool elevated)
{
    if (elevated) {
        worldhooks_message("\nThou hast achieved partial Avatarhood in the Virtue of %s\n",
                           getVirtueName(virtue));
        gameSpellEffect(-1, -1, kSoundElevation);
        EventHandler::waitAnyKey();
        if (action_quitting())
            return;
        say("\nThou art granted a vision!\n");
        setViewMode(3);
        // The bounds keep the index within the eight runes; another virtue shows no picture.
        if (virtue >= 0 && virtue < 8)
            actionScreen.picture(ImageMgr::sym[IMG_RUNE1 + virtue], false);
        return;
    }
    say("\nThy thoughts are pure. Thou art granted a vision!\n");
    EventHandler::waitAnyKey();
    if (action_quitting())
        return;
    // Each virtue has three consecutive texts, picked by the cycles completed: virtue 2 after two
    // cycles gives 3 * 2 + 2 - 1 = 7. The last possible index is 3 * 7 + 3 - 1 = 23. An index
    // beyond the table prints an empty text.
    size_t vision = size_t(3 * virtue + c->shrineCycleCount - 1);
    worldhooks_message("\n%s", vision < c->shrineVisions.size()
                                   ? c->shrineVisions[vision].c_str()
                                   : "");
}

void Shrine::eject()
{
    // The map is left first, so that the music and the end of the turn apply to the place the
    // party comes out at.
    worldhooks_need(worldHooks.exitToParentMap, "map change")();
    worldhooks_need(worldHooks.musicPlayLocale, "music")();
    action_finishTurn();
}

bool shrineCanEnter(const Portal* portal)
{
    const Map* dest = qel.config->map(portal->destid);
    // A portal to any other kind of map is never refused here, and the cast to Shrine below is
    // valid only after this test.
    if (!dest || dest->type != MAPTYPE_SHRINE)
        return true;
    if (c->party->canEnterShrine(static_cast<const Shrine*>(dest)->virtue))
        return true;
    say("Thou dost not bear the rune of entry!  A strange force keeps you out!\n");
    return false;
}

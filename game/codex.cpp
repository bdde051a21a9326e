// The final chamber's sequence and the ejections from it.

#include "game/codex.h"

#include "data/savegame.h"
#include "data/services.h"
#include "data/vnfile.h"
#include "display/imagemgr.h"
#include "display/screen.h"
#include "game/action.h"
#include "game/context.h"
#include "game/item.h"
#include "game/location.h"
#include "game/names.h"
#include "game/party.h"
#include "game/stats.h"
#include "game/worldhooks.h"
#include "shell/event.h"

#include <strings.h>

namespace {

// Where the main program keeps the chamber's texts.
const int32_t kQuestionsOffset = 64635;
const int32_t kEndgame1Offset = 65252;
const int32_t kEndgame2Offset = 65927;

// Where the party lands on the world map after failing each virtue.
const Coords kVirtueEjects[8] = {{231, 136}, {83, 105}, {35, 221}, {59, 44},
                                 {158, 21},  {105, 183}, {23, 129}, {186, 171}};

const int kSoundRumble = 23;

// What leaving the chamber by each code says first.
const char* const kEjectText[] = {
    "\nThou dost not have the Key of Three Parts.\n\n",
    "\nPassage is not granted.\n\n",
    "\nThou hast not proved thy leadership in all eight virtues.\n\n",
    "\nThou art not ready.\n",
};

const char* const kImpure = "\nThy thoughts are not pure.\nI ask again.\n";

void say(const char* text)
{
    worldhooks_message("%s", text);
}

// Texts of the played game are written as they stand, never as formats.
void sayText(const char* before, const std::string& text, const char* after)
{
    worldhooks_message("%s%s%s", before, text.c_str(), after);
}

void upload()
{
    screenUploadToGPU();
}

// A wait, or the whole sequence ends when the program quits.
bool wait(unsigned ms)
{
    return EventHandler::wait_msecs(ms) || action_quitting();
}

bool uploadAndWait(unsigned ms)
{
    upload();
    return wait(ms);
}

const char* readAnswer()
{
    return gameGetInput(30);
}

void setViewMode(int mode)
{
    worldhooks_need(worldHooks.setViewMode, "view mode")(mode);
}

void showParty(bool firstOnly)
{
    c->stats->avatarOnly = firstOnly;
    c->stats->setView(STATS_PARTY_OVERVIEW);
    c->stats->update();
}

// False when the program file cannot be opened; codexStart then returns before the view or the
// music has changed.
bool read(Codex* codex)
{
    VNFILE* f = vnfopen("avatar.exe");
    if (!f)
        return false;
    // The counts must match the loops that index the tables: questions reads all eleven entries
    // here, and theEnd reads all seven of the first story table but only the first three of the
    // second.
    codex->virtueQuestions = vnread_stringtable(f, kQuestionsOffset, 11);
    codex->endgameText1 = vnread_stringtable(f, kEndgame1Offset, 7);
    codex->endgameText2 = vnread_stringtable(f, kEndgame2Offset, 5);
    vnfclose(f);
    return true;
}

// What the chamber's sequence came to.
enum Outcome { QUIT, EJECTED, ENDED };

// Runs the whole ejection, then gives the outcome, so that a failed test can return it in one
// step.
Outcome eject(CodexEjectCode code)
{
    codexEject(code);
    return EJECTED;
}

// The Word of Passage, three tries.
Outcome wordOfPassage()
{
    for (int tries = 0; tries < 3; ++tries) {
        if (tries == 0) {
            say("\nA voice rings out:\n");
        } else {
            say(kImpure);
            if (uploadAndWait(2000))
                return QUIT;
        }
        say("\"What is the Word of Passage?\"\n\n");
        const char* answer = readAnswer();
        // The quit is tested before the answer is judged; otherwise leaving the game at the prompt
        // would count as a wrong try.
        if (action_quitting())
            return QUIT;
        // Case is ignored, but the whole word must match. The verdict is kept and acted on only
        // after the pause.
        bool right = !strcasecmp(answer, "quenidral");
        say("\n");
        screenShowCursor(false);
        if (uploadAndWait(1000))
            return QUIT;
        // From the stages of the chamber, ENDED only means that the stage was passed; chamber then
        // goes on to the next.
        if (right)
            return ENDED;
    }
    return eject(CODEX_EJECT_BAD_WOP);
}

// The eleven questions: the virtues by name, then the principles.
Outcome questions(const Codex& codex)
{
    for (int j = 0; j < 11; ++j) {
        say("\n");
        screenShowCursor(false);
        if (uploadAndWait(1000))
            return QUIT;
        say("\n\nThe voice asks:\n");
        if (uploadAndWait(2000))
            return QUIT;
        sayText("\n", codex.virtueQuestions[size_t(j)], "\n\n");
        // Questions 0 to 7 want the virtue of the same number. Questions 8, 9 and 10 want a
        // principle, which is named by a single bit: 1, 2 and 4.
        const char* want = j < 8 ? getVirtueName(j) : getBaseVirtueName(1 << (j - 8));
        // The count of misses starts anew with each question, and the third miss ejects.
        for (int wrong = 0;;) {
            const char* answer = readAnswer();
            if (action_quitting())
                return QUIT;
            if (!strcasecmp(answer, want))
                break;
            // The ejection code carries the question's number: a third miss on question 3 gives
            // CODEX_EJECT_HONESTY + 3, and codexEject then lands the party at kVirtueEjects[3],
            // cell (59, 44). The codes must therefore stay in the order of the questions.
            if (++wrong == 3)
                return eject(CodexEjectCode(CODEX_EJECT_HONESTY + j));
            say(kImpure);
            if (uploadAndWait(2000))
                return QUIT;
            sayText("", codex.virtueQuestions[size_t(j)], "\n\n");
        }
        // The pictures are picked by offset too, so their symbols must follow the questions'
        // order. Blending adds each one to those already drawn, as the area is not erased between
        // questions.
        actionScreen.picture(ImageMgr::sym[IMG_HONESTY + j], true);
        screenRedrawMapArea();
        // After a principle there is no upload here; the picture reaches the screen with the next
        // one, at the start of the following question or of lastQuestion.
        if (j < 8 && uploadAndWait(2000))
            return QUIT;
        if (j == 7) {
            say("\n\nThou art well versed in the virtues of the Avatar.\n");
            if (uploadAndWait(5000))
                return QUIT;
        }
    }
    return ENDED;
}

bool rumble()
{
    worldhooks_sound(kSoundRumble);
    worldhooks_need(worldHooks.shakeScreen, "screen shake")(10);
    return action_quitting();
}

// The last question, three tries.
Outcome lastQuestion(Codex* codex)
{
    say("\n\nThe ground rumbles beneath your feet.\n");
    // The steps run from left to right and stop at the first that reports a quit.
    if (uploadAndWait(1000) || rumble() || wait(3000))
        return QUIT;
    for (int tries = 0; tries < 3; ++tries) {
        screenShowCursor(true);
        say("\nAbove the din, the voice asks:\n\nIf all eight virtues of the Avatar combine into "
            "and are derived from the Three Principles of Truth, Love and Courage...");
        upload();
        EventHandler::waitAnyKey();
        if (action_quitting())
            return QUIT;
        say("\n\nThen what is the one thing which encompasses and is the whole of all "
            "undeniable Truth, unending Love, and unyielding Courage?\n\n");
        codex->lastAnswer = readAnswer();
        if (action_quitting())
            return QUIT;
        say("\n");
        screenShowCursor(false);
        if (uploadAndWait(1000))
            return QUIT;
        if (!strcasecmp(codex->lastAnswer.c_str(), "cuovvtfb"))
            return ENDED;
        // The third miss gets no reproof, since the ejection speaks its own text.
        if (tries < 2) {
            say(kImpure);
            if (uploadAndWait(2000))
                return QUIT;
        }
    }
    return eject(CODEX_EJECT_BAD_INFINITY);
}

// A page of the closing story, then a key.
bool page(const char* before, const std::string& text)
{
    sayText(before, text, "");
    upload();
    EventHandler::waitAnyKey();
    return action_quitting();
}

// The end of the game: the curtain opens on the last picture, the ten
// pages are told, and nothing but pause and quit is heard from then on.
void theEnd(Codex* codex)
{
    if (wait(2000) || rumble())
        return;
    // The curtain itself answers true when the program quits while it opens.
    if (actionScreen.openCurtain(ImageMgr::sym[IMG_CUOVVTFB]) || action_quitting())
        return;
    screenShowCursor(true);
    for (int i = 0; i < 7; ++i) {
        // The last page of the first table is told over an emptied map area.
        if (i == 6) {
            actionScreen.eraseMapArea();
            screenRedrawMapArea();
        }
        if (page(i == 0 ? "\n\n" : "", codex->endgameText1[size_t(i)]))
            return;
    }
    actionScreen.picture(ImageMgr::sym[IMG_STONCRCL], false);
    for (int i = 0; i < 3; ++i)
        if (page(i == 0 ? "\n\n" : "", codex->endgameText2[size_t(i)]))
            return;
    screenShowCursor(false);
    upload();
    codexFree(codex);
    // codexStart does nothing more after the end, so the chamber's view mode and the overview of
    // the leader alone stay on screen.
    EventHandler::ignoreInput();
}

// The tests come in a fixed order: the key, the Word of Passage, the full party, the eight
// virtues, the eleven questions and the last question. The first that fails ejects the party, and
// a quit leaves at once; only when all are passed is the ending told.
Outcome chamber(Codex* codex)
{
    showParty(true);
    screenShowCursor(false);
    setViewMode(3);
    actionScreen.eraseMapArea();
    worldhooks_need(worldHooks.updateScreen, "screen update")();
    worldhooks_need(worldHooks.musicFadeOut, "music fade")(1000);
    say("\n\n\n\nThere is a sudden darkness, and you find yourself alone in an empty "
        "chamber.\n");
    if (uploadAndWait(4000))
        return QUIT;

    const uint16_t key = ITEM_KEY_C | ITEM_KEY_L | ITEM_KEY_T;
    // All three parts must be held; two of them count as none.
    if ((c->saveGame->items & key) != key)
        return eject(CODEX_EJECT_NO_3_PART_KEY);
    actionScreen.picture(ImageMgr::sym[IMG_KEY], false);
    say("\nYou use your key of Three Parts.\n");
    if (uploadAndWait(3000))
        return QUIT;

    Outcome o = wordOfPassage();
    if (o != ENDED)
        return o;
    if (c->party->size() < 8)
        return eject(CODEX_EJECT_NO_FULL_PARTY);
    // Zero marks a virtue as completed, so a karma of 99 fails here just as 1 does.
    for (uint16_t k : c->saveGame->karma)
        if (k != 0)
            return eject(CODEX_EJECT_NO_FULL_AVATAR);
    say("\nPassage is granted.\n");
    if (uploadAndWait(4000))
        return QUIT;
    actionScreen.eraseMapArea();
    screenRedrawMapArea();

    o = questions(*codex);
    if (o != ENDED)
        return o;
    o = lastQuestion(codex);
    if (o != ENDED)
        return o;
    theEnd(codex);
    return ENDED;
}

} // namespace

void codexFree(Codex* codex)
{
    codex->virtueQuestions.clear();
    codex->endgameText1.clear();
    codex->endgameText2.clear();
}

void codexStart()
{
    Codex codex;
    if (!read(&codex))
        return;
    // Only an ejection goes back to play and needs the view and the full party overview restored.
    // After a quit or the ending they are left alone.
    if (chamber(&codex) == EJECTED) {
        codexFree(&codex);
        setViewMode(0);
        showParty(false);
    }
}

void codexEject(CodexEjectCode code)
{
    // The codes are sorted by comparison, so their order matters: first those that index
    // kEjectText, then one for each question, then the last question's.
    if (code <= CODEX_EJECT_NO_FULL_AVATAR) {
        say(kEjectText[code]);
        // A missing companion or virtue is told first by its own text, then by the general
        // refusal.
        if (code >= CODEX_EJECT_NO_FULL_PARTY) {
            if (uploadAndWait(2000))
                return;
            say(kEjectText[CODEX_EJECT_BAD_WOP]);
        }
    } else if (code < CODEX_EJECT_BAD_INFINITY) {
        // The virtues and the principles share this text; only the virtues have a landing place of
        // their own.
        say("\nThy quest is not yet complete.\n\n");
    } else {
        say("\nThou dost not know the true nature of the Universe.\n\n");
    }
    if (uploadAndWait(2000))
        return;
    screenShowCursor(true);
    setViewMode(0);
    // The chamber must be left before the coordinates are set: until then c->location is still the
    // chamber's, and the landing place would be lost with it.
    worldhooks_need(worldHooks.exitToParentMap, "map change")();
    worldhooks_need(worldHooks.musicPlayLocale, "music")();
    if (code >= CODEX_EJECT_HONESTY && code <= CODEX_EJECT_HUMILITY) {
        // Only x and y are replaced. For the other codes the party stays where the parent map has
        // it.
        const Coords& to = kVirtueEjects[code - CODEX_EJECT_HONESTY];
        c->location->coords.x = to.x;
        c->location->coords.y = to.y;
    }
    // The turn ends after the move, so its completer works with the landing place.
    action_finishTurn();
    // Input goes back to the game controller, if there is one.
    if (qel.gameController)
        qel.eventHandler->setController(qel.gameController);
}

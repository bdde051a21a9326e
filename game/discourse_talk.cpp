// The conversation loop of the towns' people, with its two sources of
// answers: a ".TLK" record, and a person of a module's talk chunk (five
// cells: name, pronoun, description, a coord of turn-away chance, voice
// and first spoken line, and the keyword block).
//
// A keyword block holds a string keyword and its string answer, each pair
// optionally followed by a question: a word (ask-humility marks one whose
// answer changes karma), the question string and a block of the yes and
// the no answer.  Every cell is looked at inside the block only; a cell of
// another kind is passed over.
//
// Index: the state; the loop; ".TLK" answers; script answers.

#include "game/discourse.h"

#include "data/config.h"
#include "data/services.h"
#include "game/context.h"
#include "game/location.h"
#include "game/map.h"
#include "game/names.h"
#include "game/object.h"
#include "game/party.h"
#include "game/person.h"
#include "game/talk.h"
#include "script/core/ur_string.h"
#include "shell/event.h"

#include <cctype>
#include <cstring>
#include <strings.h>

//----------------------------------------------------------------------------
// The state

struct TalkState {
    Person* person = nullptr;
    int16_t turnAway = 0;       // chance in 256
    uint16_t pending = 0;       // 4 while a question is to be asked
    uint16_t voice = 0;         // dialogue stream, 0 none
    uint16_t first = 0;         // the person's first spoken line
    uint16_t questionLine = 0;  // the pending question's spoken line
    const char* line = nullptr; // the typed line
    const VNTalk* talk = nullptr;
    // A script conversation: the talk block, the person's first cell, the
    // pending question's word as a cell index of the keyword block (-1
    // none), and the last text given.
    UIndex block = 0;
    int cell = 0;
    int question = -1;
    std::string text;
};

namespace {

void speak(const TalkState* st, int line)
{
    talk_speak(st->voice, line);
}

// A text the callback gives, "" for none.
std::string ask(TalkCallback callback, TalkState* st, int request)
{
    const char* text = callback(request, st);
    return text ? text : "";
}

bool beginsWith(const std::string& line, const char* word)
{
    return !strncasecmp(line.c_str(), word, std::strlen(word));
}

void introduce(TalkCallback callback, TalkState* st)
{
    speak(st, st->first);
    std::string pronoun = ask(callback, st, TALK_PRONOUN);
    talk_sayf("%s says: I am %s\n", pronoun.c_str(), ask(callback, st, TALK_NAME).c_str());
}

// The question after an answer that asks it: false when the program is
// quitting.
bool askQuestion(TalkCallback callback, TalkState* st)
{
    st->pending = 0;
    EventHandler::waitAnyKey();
    if (!talk_running())
        return false;
    talk_sayf("\n%s\n\nYou say: ", ask(callback, st, TALK_QUESTION).c_str());
    for (;;) {
        std::string answer = talk_input(3);
        talk_say("\n");
        if (!talk_running())
            return false;
        if (answer.empty())
            return true;
        int request = answer[0] == 'y' || answer[0] == 'Y'   ? TALK_YES
                      : answer[0] == 'n' || answer[0] == 'N' ? TALK_NO
                                                             : -1;
        if (request >= 0) {
            talk_say(ask(callback, st, request) + "\n");
            return true;
        }
        talk_say("Yes or no!\n");
    }
}

void give(TalkState* st, const std::string& pronoun)
{
    if (!st->person || st->person->npcType != NPC_TALKER_BEGGAR) {
        speak(st, st->first + 2);
        talk_sayf("%s says: I do not need thy gold.  Keep it!\n", pronoun.c_str());
        return;
    }
    talk_say("How much? ");
    int amount = EventHandler::readInt(2);
    talk_say("\n");
    if (amount <= 0)
        return;
    if (c->party->donate(amount)) {
        speak(st, st->first + 2);
        talk_sayf("%s says: Oh Thank thee! I shall never forget thy kindness!\n",
                  pronoun.c_str());
    } else {
        talk_say("\n\nThou hast not that much gold!\n");
    }
}

// True when the person joined the party (and left the map).
bool join(TalkState* st, const std::string& name, const std::string& pronoun)
{
    // A nameless person would match an empty record of the save.
    Virtue virtue = VIRT_HONESTY;
    if (!name.empty() && c->party->canPersonJoin(name.c_str(), &virtue)) {
        int refused = c->party->join(name.c_str());
        if (refused) {
            talk_sayf("Thou art not %s enough for me to join thee.\n",
                      refused == 2 ? getVirtueAdjective(virtue) : "experienced");
            return false;
        }
        speak(st, st->first + 3);
        talk_say("I am honored to join thee!\n");
        if (st->person && c->location && c->location->map)
            c->location->map->removeObject(st->person, true);
        st->person = nullptr;
        return true;
    }
    if (!st->person || st->person->npcType != NPC_TALKER_COMPANION)
        speak(st, st->first + 3);
    talk_sayf("%s says: I cannot join thee.\n", pronoun.c_str());
    return false;
}

// The greeting of the hidden word: the mark of this engine's version 1.4.
const char kHiddenGreeting[] = "Well met, seeker\nof hidden words!\nOur mark is:\n%08X\n";
const unsigned kEngineMark = 0x00010004;

} // namespace

//----------------------------------------------------------------------------
// The loop

void runTalkDialogue(TalkCallback callback, TalkState* st)
{
    talk_sayf("\nYou meet %s\n", ask(callback, st, TALK_DESCRIPTION).c_str());
    if (qel_random(2)) {
        talk_say("\n");
        introduce(callback, st);
    }
    while (talk_running()) {
        talk_say("\nYour Interest:\n");
        std::string line = talk_input(16);
        talk_say("\n\n");
        if (!talk_running())
            break;
        if (line.empty() || beginsWith(line, "bye")) {
            speak(st, st->first + 1);
            talk_say("Bye.\n");
            break;
        }
        if (st->turnAway) {
            int r = qel_random(256);
            if (r < st->turnAway) {
                std::string pronoun = ask(callback, st, TALK_PRONOUN);
                if (st->turnAway - r <= 63) {
                    talk_sayf("%s turns away!\n", pronoun.c_str());
                } else {
                    talk_sayf("%s says: On guard! Fool!\n", pronoun.c_str());
                    if (st->person)
                        st->person->movement = MOVEMENT_ATTACK;
                }
                break;
            }
        }
        st->line = line.c_str();
        if (const char* answer = callback(TALK_ANSWER, st)) {
            talk_say(std::string(answer) + "\n");
            if (st->pending == 4 && !askQuestion(callback, st))
                break;
            continue;
        }
        if (beginsWith(line, "look")) {
            talk_sayf("You see %s\n", ask(callback, st, TALK_DESCRIPTION).c_str());
        } else if (beginsWith(line, "name")) {
            introduce(callback, st);
        } else if (beginsWith(line, "give")) {
            give(st, ask(callback, st, TALK_PRONOUN));
        } else if (beginsWith(line, "join")) {
            std::string name = ask(callback, st, TALK_NAME);
            if (join(st, name, ask(callback, st, TALK_PRONOUN)))
                break;
        } else if (beginsWith(line, "feyt")) {
            talk_sayf(kHiddenGreeting, kEngineMark);
        } else {
            talk_say("That I cannot\nhelp thee with.\n");
        }
    }
}

void pauseFollow(Person* person)
{
    if (person && person->movement == MOVEMENT_FOLLOW)
        person->movement = MOVEMENT_PAUSED;
}

//----------------------------------------------------------------------------
// ".TLK" answers

namespace {

const char* VNTalk_dialogue(int request, TalkState* st)
{
    const VNTalk* t = st->talk;
    switch (request) {
    case TALK_NAME: return t->text(TLK_NAME);
    case TALK_PRONOUN: return t->text(TLK_PRONOUN);
    case TALK_DESCRIPTION: return t->text(TLK_DESCRIPTION);
    case TALK_QUESTION: return t->text(TLK_QUESTION);
    case TALK_ANSWER: {
        bool asks = false;
        const char* answer = VNTalk_answer(t, st->line, &asks);
        if (asks)
            st->pending = 4;
        return answer;
    }
    case TALK_YES:
        if (t->humility)
            c->party->adjustKarma(KA_BRAGGED);
        return t->text(TLK_YES);
    case TALK_NO:
        if (t->humility)
            c->party->adjustKarma(KA_HUMBLE);
        return t->text(TLK_NO);
    }
    return nullptr;
}

} // namespace

void talkRunVNTlk(Discourse* d, int n, Person* person)
{
    TalkState st;
    st.person = person;
    st.talk = &static_cast<const TlkSet*>(d->data)->talk[n];
    st.turnAway = st.talk->turnAway;
    runTalkDialogue(VNTalk_dialogue, &st);
}

//----------------------------------------------------------------------------
// Script answers

namespace {

UThread* scriptThread()
{
    return qel.config->zephelThread();
}

// Cell i of the talk block, null past its end.
const UCell* talkCell(const TalkState* st, int i)
{
    const UDataBuffer* b = ur_bufferEnvC(scriptThread(), st->block);
    return i >= 0 && i < b->used ? b->ptr.cell + i : nullptr;
}

// The cells of the person's keyword block (none when it is no block).
bool keywordCells(const TalkState* st, UBlockIt* out)
{
    const UCell* kw = talkCell(st, st->cell + 4);
    if (!kw || !ur_is(kw, UT_BLOCK)) {
        out->it = out->end = nullptr;
        return false;
    }
    ur_blockIt(scriptThread(), out, kw);
    return true;
}

const char* giveText(TalkState* st, const UCell* cell)
{
    st->text = cell && ur_is(cell, UT_STRING) ? talk_cellText(scriptThread(), cell) : std::string();
    return st->text.c_str();
}

bool keywordMatches(UThread* ut, const UCell* cell, const char* line)
{
    std::string kw = talk_cellText(ut, cell);
    return !kw.empty() && !strncasecmp(line, kw.c_str(), kw.size());
}

// A question stands at it: a word, a string and a block, all in the block.
bool questionAt(const UCell* it, const UCell* end)
{
    return end - it >= 3 && ur_is(it, UT_WORD) && ur_is(it + 1, UT_STRING) &&
           ur_is(it + 2, UT_BLOCK);
}

const char* answerKeyword(TalkState* st)
{
    UThread* ut = scriptThread();
    UBlockIt cells;
    if (!keywordCells(st, &cells))
        return nullptr;
    int counter = st->first + 4;
    for (const UCell* it = cells.it; it < cells.end;) {
        if (ur_is(it, UT_WORD)) {
            it += 3;
            counter += 3;
            continue;
        }
        if (!ur_is(it, UT_STRING)) {
            ++it;
            continue;
        }
        if (keywordMatches(ut, it, st->line)) {
            if (cells.end - it < 2 || !ur_is(it + 1, UT_STRING))
                return nullptr;
            if (questionAt(it + 2, cells.end)) {
                st->question = int(it + 2 - cells.it);
                st->questionLine = uint16_t(counter + 1);
                st->pending = 4;
            }
            speak(st, counter);
            return giveText(st, it + 1);
        }
        it += 2;
        counter += 1;
    }
    return nullptr;
}

// The cells of the pending question (its word first), null when none.
const UCell* pendingQuestion(const TalkState* st)
{
    UBlockIt cells;
    if (st->question < 0 || !keywordCells(st, &cells))
        return nullptr;
    const UCell* q = cells.it + st->question;
    return q < cells.end && questionAt(q, cells.end) ? q : nullptr;
}

const char* answerQuestion(TalkState* st, bool yes)
{
    const UCell* q = pendingQuestion(st);
    if (!q)
        return nullptr;
    UThread* ut = scriptThread();
    if (!std::strcmp(ur_atomCStr(ut, ur_atom(q)), "ask-humility"))
        c->party->adjustKarma(yes ? KA_BRAGGED : KA_HUMBLE);
    speak(st, st->questionLine + (yes ? 1 : 2));
    UBlockIt answers;
    ur_blockIt(ut, &answers, q + 2);
    const UCell* a = answers.it + (yes ? 0 : 1);
    st->question = -1;
    return giveText(st, a < answers.end ? a : nullptr);
}

const char* dialogueZephel(int request, TalkState* st)
{
    switch (request) {
    case TALK_NAME:
    case TALK_PRONOUN:
    case TALK_DESCRIPTION:
        return giveText(st, talkCell(st, st->cell + request));
    case TALK_ANSWER:
        return answerKeyword(st);
    case TALK_QUESTION: {
        const UCell* q = pendingQuestion(st);
        if (!q)
            return nullptr;
        speak(st, st->questionLine);
        return giveText(st, q + 1);
    }
    case TALK_YES:
    case TALK_NO:
        return answerQuestion(st, request == TALK_YES);
    }
    return nullptr;
}

} // namespace

void talkRunZephel(UIndex block, int n, Person* person)
{
    UThread* ut = scriptThread();
    TalkState st;
    st.person = person;
    st.block = block;
    st.cell = 5 * n;
    if (!talkCell(&st, st.cell + 4))
        return;
    const UCell* coord = talkCell(&st, st.cell + 3);
    if (ur_is(coord, UT_COORD)) {
        int16_t values[3] = {0, 0, 0};
        for (int i = 0; i < 3 && i < coord->coord.len; ++i)
            values[i] = coord->coord.n[i];
        st.turnAway = values[0];
        // Stored one higher, so that 0 keeps meaning no voice.
        st.voice = values[1] ? uint16_t(values[1] + 1) : 0;
        st.first = uint16_t(values[2]);
    }
    // The block stays held while the conversation runs, whatever the talk
    // chunks read meanwhile.
    int hold = block >= 0 ? ur_holdBuffer(ut, block) : -1;
    runTalkDialogue(dialogueZephel, &st);
    if (hold >= 0)
        ur_releaseBuffer(ut, hold);
}

std::string talkNameZephel(UIndex block, int n)
{
    TalkState st;
    st.block = block;
    const UCell* name = talkCell(&st, 5 * n);
    return name && ur_is(name, UT_STRING) ? talk_cellText(scriptThread(), name) : "(unnamed)";
}

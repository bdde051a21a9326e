// The castle's two speakers: the king, who greets the party, raises its
// members' levels, answers his keywords, gives advice and heals; and the
// seer, who tells the party how far along each virtue's path it is.  Their
// texts are the played game's tables (game/discourse.cpp reads them); what
// the king says in words of his own, the engine holds.  The king speaks
// dialogue stream 10, the seer stream 11.
//
// Index: writing in parts; the king; the seer; the castle's conversations.

#include "game/discourse.h"

#include "data/savegame.h"
#include "data/services.h"
#include "game/context.h"
#include "game/names.h"
#include "game/party.h"
#include "game/person.h"
#include "game/talk.h"
#include "game/worldhooks.h"
#include "shell/event.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr int kKingStream = 10;
constexpr int kSeerStream = 11;

bool beginsWith(const std::string& line, const char* word)
{
    return !strncasecmp(line.c_str(), word, std::strlen(word));
}

bool isBye(const std::string& line)
{
    return line.empty() || beginsWith(line, "bye");
}

void musicPlay(int track)
{
    worldhooks_need(worldHooks.musicPlay, "music")(track);
}

void musicPlayLocale()
{
    worldhooks_need(worldHooks.musicPlayLocale, "music of the location")();
}

void spellEffect(int spell, int sound)
{
    worldhooks_need(worldHooks.spellEffect, "spell effect")(spell, -1, sound);
}

} // namespace

//----------------------------------------------------------------------------
// Writing in parts

void messageParts(const char* text)
{
    // A part holds at most eleven line breaks (twelve lines fill the
    // message area), ends at an empty line, and from its tenth break on
    // ends after a line that ends in '!'.
    const size_t length = std::strlen(text);
    size_t start = 0;
    while (start < length) {
        size_t scan = start;
        while (scan < length && text[scan] == '\n')
            ++scan;
        size_t end = length;
        bool broke = false;
        int breaks = 0;
        for (size_t i = scan; i < length && !broke; ++i) {
            if (text[i] != '\n')
                continue;
            broke = true;
            if (++breaks == 12)
                end = i;
            else if ((i + 1 < length && text[i + 1] == '\n') || (breaks > 9 && text[i - 1] == '!'))
                end = i + 1;
            else
                broke = false;
        }
        talk_say(std::string(text + start, end - start));
        // No wait behind the last part.
        if (!broke || end >= length)
            return;
        EventHandler::waitAnyKeyTimeout();
        if (!talk_running())
            return;
        start = end;
    }
}

//----------------------------------------------------------------------------
// The king

namespace {

// The line of the king's stream that answers each keyword; above 30: none.
const uint8_t lbKeyLine[24] = {0,  255, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                               11, 12,  14, 16, 18, 20, 23, 24, 27, 28, 29, 30};

// His advice on "help", the first that applies; the first five are also
// spoken (lines 44 to 48).
const char* const kKingHelp[9] = {
    "To survive in this hostile land, learn first what thy sword and thy spells can do. "
    "Stay near the towns until thou art stronger.\n",
    "Travel not the open lands alone. Many in the towns would join a worthy cause; ask "
    "them to follow thee.\n",
    "Learn ye the paths of virtue. Find the runes, learn the mantras, and meditate at the "
    "shrines.\n",
    "Visit the Seer Ridoduzo often. She will tell thee how far thou art along each path.\n",
    "Go ye now into the depths of the dungeons. There the eight stones of colour wait for "
    "thee.\n",
    "Thou art doing very well indeed on the path to Avatarhood! Strive now to become one "
    "with each virtue.\n",
    "Find ye the Bell, Book and Candle! Only with them may the way into the Abyss be "
    "opened.\n",
    "Before thou dost enter the Abyss thou shalt need the Key of Three Parts, and the Word "
    "of Passage. Seek both in the dungeons.\n",
    "Thou dost now seem ready to make the final journey into the dark Abyss! Let the "
    "virtues be thy guide.\n",
};

// Items of the saved game the advice looks at.
constexpr uint16_t kBellBookCandle = 0x04 | 0x08 | 0x10;
constexpr uint16_t kKeyParts = 0x20 | 0x40 | 0x80;

void kingSpeak(int line, bool wait = false)
{
    talk_speak(kKingStream, line, wait);
}

// Which advice applies to the party now.
int kingAdvice()
{
    const SaveGame* s = c->saveGame;
    bool elevated = false, allElevated = true;
    for (int v = 0; v < VIRT_MAX; ++v) {
        elevated |= s->karma[v] == 0;
        allElevated &= s->karma[v] == 0;
    }
    if (s->moves <= 1000)
        return 0;
    if (c->party->size() == 1)
        return 1;
    if (!s->runes)
        return 2;
    if (!elevated)
        return 3;
    if (!s->stones)
        return 4;
    if (!allElevated)
        return 5;
    if ((s->items & kBellBookCandle) != kBellBookCandle)
        return 6;
    if ((s->items & kKeyParts) != kKeyParts)
        return 7;
    return 8;
}

void kingHelp()
{
    talk_say("\nHe says: ");
    int advice = kingAdvice();
    if (advice <= 4)
        kingSpeak(44 + advice);
    messageParts(kKingHelp[advice]);
}

void kingHeal()
{
    kingSpeak(37);
    talk_say("\n\n\n\n\n\nHe says: I am\nwell, thank ye.\n\nHe asks: Art thou well? ");
    int key = EventHandler::readChoice("yn \n\33");
    if (key == 'y') {
        kingSpeak(42);
        talk_say("\n\nHe says: That is good.\n");
    } else if (key == 'n') {
        kingSpeak(43);
        talk_say("\n\nHe says: Let me heal thy wounds!\n");
        worldhooks_need(worldHooks.playSoundFor, "sound")(24, 1000);
        if (EventHandler::wait_msecs(1000))
            return;
        spellEffect('r', 25);
        for (PartyMember* m : c->party->members)
            m->heal(HT_CUREANDHEAL);
    }
}

// The keyword of a typed line: the first whose first four letters begin
// it (a shorter keyword must be the whole line), -1 for none.
int kingKeyword(const VNTalkLordHalveric* king, const std::string& line)
{
    for (int i = 0; i < 24; ++i) {
        const char* kw = king->text(i);
        size_t n = std::strlen(kw);
        if (n >= 4 ? !strncasecmp(line.c_str(), kw, 4) : !strcasecmp(line.c_str(), kw))
            return i;
    }
    return -1;
}

// The greeting of a party the king has met before, and the levels its
// members have earned.
void kingWelcome(Party* party)
{
    static const char welcome[] = "\n\n\nLord Halveric says:  Welcome ";
    const char* leader = party->member(0)->getName();
    if (party->size() == 1)
        talk_sayf("%s%s!\n", welcome, leader);
    else if (party->size() == 2)
        talk_sayf("%s%s and thee also %s!\n", welcome, leader, party->member(1)->getName());
    else
        talk_sayf("%s%s and thy worthy Adventurers!\n", welcome, leader);
    kingSpeak(party->size() > 2 ? 32 : 31, true);
    bool first = true;
    for (PartyMember* m : party->members)
        if (m->getRealLevel() < m->getMaxLevel()) {
            if (first)
                talk_say("\n");
            first = false;
            m->advanceLevel();
        }
    kingSpeak(33);
    talk_say("\nWhat would thou ask of me?\n");
}

// The first visit; false when the program is quitting.
bool kingFirstVisit(Party* party)
{
    c->saveGame->kingIntro = 1;
    kingSpeak(34);
    talk_sayf("\n\n\nLord Halveric rises and says: At long last!\n%s thou hast come!  We have "
              "waited such a long, long time...\n",
              party->member(0)->getName());
    EventHandler::waitAnyKeyTimeout();
    if (!talk_running())
        return false;
    kingSpeak(35);
    talk_say("\n\nLord Halveric sits and says: A new age is upon Vavirudaz. The great evil "
             "Lords are gone but our people lack direction and purpose in their lives...\n");
    EventHandler::waitAnyKey();
    if (!talk_running())
        return false;
    kingSpeak(36);
    talk_say("A champion of virtue is called for. Thou may be this champion, but only time "
             "shall tell.  I will aid thee any way that I can!\nHow may I help thee?\n");
    return true;
}

} // namespace

void runTalkLordHalveric(const VNTalkLordHalveric* king)
{
    Party* party = c->party;
    PartyMember* leader = party->member(0);
    if (!leader)
        return;
    if (leader->getStatus() == STAT_DEAD) {
        kingSpeak(41);
        talk_sayf("%s, Thou shalt live again!\n", leader->getName());
        leader->setStatus(STAT_GOOD);
        leader->heal(HT_FULLHEAL);
        spellEffect('r', 17);
    }
    musicPlay(5);
    if (c->saveGame->kingIntro)
        kingWelcome(party);
    else if (!kingFirstVisit(party))
        return;
    while (talk_running()) {
        std::string line = talk_input(16);
        talk_say("\n");
        if (!talk_running())
            break;
        if (isBye(line)) {
            kingSpeak(party->size() == 1 ? 39 : 40);
            talk_sayf("\nLord Halveric says: Fare thee well my friend%s!\n",
                      party->size() == 1 ? "" : "s");
            break;
        }
        int keyword = kingKeyword(king, line);
        if (keyword >= 0) {
            if (lbKeyLine[keyword] <= 30)
                kingSpeak(lbKeyLine[keyword]);
            messageParts(king->text(keyword + 25));
        } else if (beginsWith(line, "help")) {
            kingHelp();
        } else if (beginsWith(line, "heal")) {
            kingHeal();
        } else {
            kingSpeak(38);
            talk_say("\nHe says: I cannot help thee with that.\n");
        }
        if (!talk_running())
            break;
        talk_say("\nWhat else?\n");
    }
    musicPlayLocale();
}

//----------------------------------------------------------------------------
// The seer

namespace {

void seerSpeak(int line, bool wait = false)
{
    talk_speak(kSeerStream, line, wait);
}

// Her answer for virtue i: by how far along its path the party is.
void seerAnswer(const VNTalkRidoduzo* seer, int i)
{
    const int karma = c->saveGame->karma[i];
    if (karma == 0) {
        talk_sayf("\n\n%s", seer->text(50));
        seerSpeak(50, true);
    } else if (karma < 99) {
        int s = karma < 80 ? i + 8 * (karma / 20) : i + 24;
        talk_sayf("\n\n%s\n", seer->text(s));
        seerSpeak(s, true);
    } else {
        // 99 and 100; a karma above that is read as the top of the scale.
        seerSpeak(51);
        talk_sayf("\n\n%s\n%s", seer->text(i + 32), seer->text(51));
        EventHandler::waitAnyKey();
    }
}

int virtueOf(const std::string& line)
{
    for (int v = 0; v < VIRT_MAX; ++v)
        if (!strncasecmp(line.c_str(), getVirtueName(v), 4))
            return v;
    return -1;
}

} // namespace

void runTalkRidoduzo(const VNTalkRidoduzo* seer)
{
    PartyMember* leader = c->party->member(0);
    if (!leader)
        return;
    const std::string name = leader->getName();
    if (leader->isDisabled()) {
        talk_say(seer->text(40) + name + seer->text(41) + name + seer->text(42));
        return;
    }
    musicPlay(4);
    c->party->adjustKarma(KA_CONSULTED_SEER);
    seerSpeak(44);
    talk_say(seer->text(43) + name + seer->text(44));
    EventHandler::waitAnyKey();
    int prompt = 45;
    bool farewell = false;
    while (talk_running()) {
        seerSpeak(prompt);
        talk_say(seer->text(prompt));
        prompt = 46;
        std::string line = talk_input(16);
        if (!talk_running())
            break;
        if (isBye(line)) {
            farewell = true;
            break;
        }
        int virtue = virtueOf(line);
        if (virtue >= 0) {
            seerAnswer(seer, virtue);
        } else {
            talk_sayf("\n%s", seer->text(49));
            seerSpeak(49, true);
        }
    }
    if (farewell) {
        seerSpeak(52);
        talk_say(seer->text(52));
    }
    musicPlayLocale();
}

//----------------------------------------------------------------------------
// The castle's conversations

void talkRunVNCastle(Discourse* d, int n, Person* person)
{
    const CastleTalk* castle = static_cast<const CastleTalk*>(d->data);
    // The message area keeps the tables' indented lines flush left.
    c->castleTalk = 1;
    if (n == 0) {
        runTalkLordHalveric(castle->king);
    } else {
        runTalkRidoduzo(castle->seer);
        pauseFollow(person);
    }
    c->castleTalk = 0;
}

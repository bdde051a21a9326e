// Character creation: the hero's name and sex, the story page by page, the
// gypsy's seven questions of virtue whose answers choose the hero's class,
// the new party with its seven companions, and the new game's save files.
#include "frontend/intro.h"

#include "audio/sound.h"
#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/screen.h"
#include "game/party.h"
#include "platform/error.h"
#include "platform/osfile.h"
#include "shell/event.h"
#include "shell/qel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The dialogue stream of character creation and its lines.
const int CREATION_VOICE = 12;
enum { LINE_WAGON = 0, LINE_FORTUNE = 1, LINE_ABACUS = 2, LINE_CONSIDER = 3, LINE_CHOSEN = 4 };

// The gypsy's lines: the rounds' openings, the virtues' names (from 4 on)
// and the closing lines.
enum { GYPSY_FIRST = 0, GYPSY_NEXT = 1, GYPSY_LAST = 2, GYPSY_SHOWING = 3, GYPSY_VIRTUES = 4,
       GYPSY_CHOSEN = 13, GYPSY_AWAKE = 14 };


// What each class starts with, and where on the world map.
struct ClassStart {
    // The level serves the companions' hit points alone; the hero's are worked out from the
    // finished record in initPlayers.
    int weapon, armor, level, xp, x, y;
};
// Indexed by class, which is the same number as the virtue that wins the questions. Class 0, for
// example, starts with weapon 1, armor 1 and 125 experience at 231, 136.
const ClassStart initValuesForClass[8] = {
    {1, 1, 2, 125, 231, 136}, {3, 1, 3, 240, 83, 105}, {5, 2, 3, 205, 35, 221},
    {2, 1, 2, 175, 59, 44},   {4, 2, 2, 110, 158, 21}, {6, 3, 3, 325, 105, 183},
    {6, 2, 2, 150, 23, 129},  {1, 1, 1, 5, 186, 171},
};

// The companion of each class.
struct Companion {
    const char* name;
    int str, dex, intel, sex;
};
// In the same class order as the table above, which supplies the companion's experience, weapon,
// armor and level.
const Companion initValuesForNpcClass[8] = {
    {"Rudezu", 9, 12, 20, SEX_FEMALE},   {"Rori", 16, 19, 13, SEX_MALE},
    {"Rerizudu", 20, 15, 11, SEX_MALE},  {"Ruvuv", 17, 16, 13, SEX_FEMALE},
    {"Zevaz", 15, 16, 12, SEX_FEMALE},   {"Rudev", 17, 14, 17, SEX_MALE},
    {"Dorazev", 16, 15, 15, SEX_MALE},   {"Ravoriz", 11, 12, 10, SEX_FEMALE},
};

// Indexed by virtue number, so the order has to follow the class tables.
const char* const cardNames[8] = {"honestycard", "compassioncard", "valorcard", "justicecard",
                                  "sacrificecard", "honorcard", "spiritualitycard",
                                  "humilitycard"};

// A sub-image of a picture by number; null when it has none of that number.
const SubImage* subImage(const ImageInfo* info, uint32_t number)
{
    // Callers have to test for null; the pointer reaches into the picture's own array and owns
    // nothing.
    return info && number < info->subImageCount ? &info->subImages[number] : nullptr;
}

// The picture of a name, loaded; a name that gives none is fatal.
ImageInfo* needImage(uint16_t name)
{
    // A missing image manager ends the same way as a missing picture, so callers use the result
    // without a test.
    ImageInfo* info = qel.imageMgr ? qel.imageMgr->get(name) : nullptr;
    if (!info || !info->image)
        errorFatal("Unable to load image \"%s\"", qel.config ? qel.config->symbolName(name) : "");
    return info;
}

// The sub-image numbers of the names in a picture, 0 for a missing one.
void subImageNumbers(const ImageInfo* info, const char* names, uint32_t* out, uint32_t count)
{
    // There is room for four symbols, so count must not exceed 4 and must match the names in the
    // string. The numbers come out in the order of the names.
    uint16_t symbols[4] = {};
    qel.config->internSymbols(symbols, count, names);
    for (uint32_t i = 0; i < count; ++i) {
        auto it = info->subImageIndex.find(symbols[i]);
        // 0 is also the number of the first sub-image, so a missing name leads subImage to that
        // one, and to null just when the picture has none.
        out[i] = it == info->subImageIndex.end() ? 0 : it->second;
    }
}

bool running()
{
    // Closing the program or leaving the intro changes the stage, so the code asks this after its
    // waits before going on.
    return qel.stage == QEL_STAGE_INTRO;
}

} // namespace

//----------------------------------------------------------------------------
// Name and sex

void IntroController::initiateNewGame()
{
    drawImage(ImageMgr::sym[IMG_TITLE]);
    drawImage(ImageMgr::sym[IMG_OPTIONS_BTM], 0, 120);
    menuArea.textAt(3, 3, "By what name shalt thou be known");
    menuArea.textAt(3, 4, "in this world and time?");
    menuArea.setCursorPos(11, 7);
    drawBeasties();
    screenUploadToGPU();
    const std::string name = EventHandler::readStringView(12, &menuArea, "\x1b");
    // Without a name nothing has been created yet, so going back to the main menu needs no
    // cleaning up.
    if (name.empty()) {
        menuArea.hideCursor();
        showMainMenu();
        return;
    }
    // Both pictures are drawn again to wipe the first question and the typed name.
    drawImage(ImageMgr::sym[IMG_TITLE]);
    drawImage(ImageMgr::sym[IMG_OPTIONS_BTM], 0, 120);
    menuArea.textAt(3, 3, "Art thou Male or Female?");
    // The question fills columns 3 to 26, which puts the cursor one blank column after it.
    menuArea.setCursorPos(28, 3);
    drawBeasties();
    const int sex = EventHandler::readChoice("mf");
    menuArea.hideCursor();
    screenUploadToGPU();
    EventHandler::wait_msecs(250);
    finishInitiateGame(name, sex == 'm' ? SEX_MALE : SEX_FEMALE);
}

//----------------------------------------------------------------------------
// The new game

void IntroController::finishInitiateGame(const std::string& name, int sex)
{
    const uint16_t previousGroup = qel_setResourceGroup(1);
    showStory();
    if (running())
        startQuestions();
    // Restored before the stage is tested, so that leaving midway also puts the old resource group
    // back.
    qel_setResourceGroup(previousGroup);
    // Up to here no file has been written and the game held so far is untouched. Past this point
    // the seven questions have been answered.
    if (!running())
        return;

    SaveGamePlayerRecord avatar;
    avatar.init();
    // At most one byte less than the field is copied, and a name that long gets no terminator from
    // strncpy; the last byte has to be zero from init().
    std::strncpy(avatar.name, name.c_str(), sizeof avatar.name - 1);
    avatar.sex = sex;
    SaveGame* saveGame = new SaveGame;
    saveGame->init(avatar);
    // Has to follow init(avatar), because it fills in the hero's record inside the saved game and
    // not the local one.
    initPlayers(saveGame);
    saveGame->food = 30000;
    saveGame->gold = 200;
    saveGame->torches = 2;
    saveGame->reagents[1] = 3;     // ginseng
    saveGame->reagents[2] = 4;     // garlic

    // The new party file is written whole before the game held so far is
    // let go, so that a failure loses nothing.
    const std::string& dir = qel.settings->userPath;
    // The names are joined as they stand, so userPath must end with its separator.
    const bool written = saveGame->writeFile(dir + "party.sav");
    // The new game lives on in the file alone; this copy is freed whether or not the write worked.
    delete saveGame;
    if (!written) {
        questionArea.hideCursor();
        // The player stays in the intro with this message, and qel.saveGame still holds the
        // earlier game.
        qel.introMessage = "Unable to create save game!";
        updateScreen();
        return;
    }
    delete qel.saveGame;
    // Cleared so that nothing later uses or deletes the freed game.
    qel.saveGame = nullptr;
    // A monster table left from the game before must not people the new
    // world: when the empty one cannot be written, the old one goes.
    const std::string monsters = dir + "monsters.sav";
    if (!saveGameMonstersWriteFile(nullptr, monsters))
        plat::removeFile(monsters.c_str());

    justInitiatedNewGame = true;
    showText(binData->gypsyTexts[GYPSY_CHOSEN]);
    soundSpeakLine(CREATION_VOICE, LINE_CHOSEN, false);
    EventHandler::waitAnyKey();
    showText(binData->gypsyTexts[GYPSY_AWAKE]);
    EventHandler::waitAnyKey();
    questionArea.hideCursor();
    // A request to leave, made during the closing lines, must not be overwritten by the move into
    // the game. The new save files stay in place either way.
    if (qel.stage != QEL_STAGE_LEAVE)
        qel.stage = QEL_STAGE_GAME;
    qel.eventHandler->setControllerDone(true);
}

void IntroController::initPlayers(SaveGame* saveGame)
{
    // Slot 14 holds the winner of the last question, so all seven rounds must have been played
    // before this runs. The value is both virtue and class and indexes the tables.
    const int hero = questionTree[14];
    SaveGamePlayerRecord& avatar = saveGame->players[0];
    const ClassStart& start = initValuesForClass[hero];
    avatar.profession = hero;
    avatar.str = avatar.dex = avatar.intel = 15;
    avatar.weapon = start.weapon;
    avatar.armor = start.armor;
    avatar.xp = uint16_t(start.xp);
    saveGame->x = uint8_t(start.x);
    saveGame->y = uint8_t(start.y);
    std::fill(saveGame->karma, saveGame->karma + 8, uint16_t(50));

    // Each round's winner: five points of karma and its gift.
    for (int i = 8; i < 15; ++i) {
        // Slots 8 to 14 hold the seven winners, and a virtue counts once for each round it won.
        // The hero's virtue won three, so its karma is 50 + 15 = 65. If that is Compassion,
        // dexterity becomes 15 + 9 = 24, before gifts from other virtues.
        const int virtue = questionTree[i];
        saveGame->karma[virtue] += 5;
        switch (virtue) {
        case 0: avatar.intel += 3; break;                                   // Honesty
        case 1: avatar.dex += 3; break;                                     // Compassion
        case 2: avatar.str += 3; break;                                     // Valor
        case 3: avatar.intel += 1; avatar.dex += 1; break;                  // Justice
        case 4: avatar.dex += 1; avatar.str += 1; break;                    // Sacrifice
        case 5: avatar.intel += 1; avatar.str += 1; break;                  // Honor
        case 6: avatar.intel += 1; avatar.dex += 1; avatar.str += 1; break; // Spirituality
        default: break;                                                     // Humility
        }
    }
    {
        // The limits are asked for after class, experience and gifts are in the record, since the
        // member works on that record.
        PartyMember member(nullptr, &avatar);
        avatar.hp = avatar.hpMax = uint16_t(100 * member.getMaxLevel());
        avatar.mp = uint16_t(member.getMaxMp());
    }

    // The companions of the other classes, in class order.
    int slot = 1;
    for (int i = 0; i < 8; ++i) {
        if (i == hero)
            continue;
        // Slot 0 is the hero's, and skipping the hero's class leaves seven companions for slots 1
        // to 7. With hero 2, classes 0 and 1 take slots 1 and 2, and class 3 takes slot 3.
        SaveGamePlayerRecord& p = saveGame->players[slot++];
        const Companion& npc = initValuesForNpcClass[i];
        p.init();
        p.profession = i;
        p.xp = uint16_t(initValuesForClass[i].xp);
        p.weapon = initValuesForClass[i].weapon;
        p.armor = initValuesForClass[i].armor;
        p.str = uint16_t(npc.str);
        p.dex = uint16_t(npc.dex);
        p.intel = uint16_t(npc.intel);
        std::strncpy(p.name, npc.name, sizeof p.name - 1);
        p.sex = npc.sex;
        // Taken straight from the table's level: class 2 has level 3 and so 300 hit points,
        // current and maximum alike.
        p.hp = p.hpMax = uint16_t(100 * initValuesForClass[i].level);
        PartyMember member(nullptr, &p);
        p.mp = uint16_t(member.getMaxMp());
    }
}

//----------------------------------------------------------------------------
// The story

void IntroController::showText(const std::string& text)
{
    questionArea.clear();
    size_t start = 0;
    // Puts one line of text on each row and drops lines that do not fit. In "ab\ncd" the first
    // line ends at 2 and the next starts at 3 and ends at 5; start then becomes 6, past the size
    // of 5, which stops the loop. Testing with <= lets an empty text or a final newline still
    // yield an empty row.
    for (int row = 0; row < questionArea.rows && start <= text.size(); ++row) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        questionArea.textAt(0, row, text.substr(start, end - start).c_str());
        start = end + 1;
    }
    screenUploadToGPU();
}

void IntroController::animateTree(ImageInfo* tree, uint16_t imageName)
{
    // The gate's picture comes from m and its place from g. If either is missing the animation is
    // skipped and the story goes on.
    const SubImage* m = subImage(tree, moongate);
    const SubImage* g = subImage(tree, gatePos);
    if (!m || !g)
        return;
    const int h = m->height, bottom = g->y + h;
    const bool rising = imageName == ImageMgr::sym[IMG_MOONGATE];
    if (rising)
        soundPlay(SOUND_TREE);
    // d is the visible height of the gate, whose foot stays at bottom. With a height of 16, rising
    // shows 1 to 16 rows and sinking shows 15 down to 0.
    int d = rising ? 1 : h - 1;
    for (int i = 0; i < h; ++i) {
        // A sinking gate gets smaller, so the background has to be put back before each strip. A
        // rising one covers its previous strip by itself.
        if (!rising)
            background.draw(imageName, g->x, g->y);
        tree->image->drawSubRect(g->x, bottom - d, m->x, m->y, m->width, d);
        d = rising ? std::min(d + 1, h) : std::max(d - 1, 0);
        screenUploadToGPU();
        // A nonzero result from the wait breaks off the animation at once.
        if (EventHandler::wait_msecs(42))
            return;
    }
}

void IntroController::showStory()
{
    ImageInfo* tree = needImage(ImageMgr::sym[IMG_TREE]);
    uint32_t numbers[2];
    subImageNumbers(tree, "moongate gate_pos", numbers, 2);
    // moongate and gatePos are kept in the controller because animateTree looks them up there;
    // they must be set before page 3.
    moongate = numbers[0];
    gatePos = numbers[1];
    beastiesVisible = false;
    questionArea.cursorFollowsText = 1;

    for (int page = 0; page < IntroBinData::STORY_COUNT; ++page) {
        int picture = -1;
        switch (page) {
        case 0: case 11: picture = IMG_TREE; break;
        case 6: picture = IMG_PORTAL; break;
        case 15: picture = IMG_OUTSIDE; break;
        case 17: picture = IMG_INSIDE; break;
        case 20: picture = IMG_WAGON; break;
        case 21: picture = IMG_GYPSY; break;
        case 23: picture = IMG_ABACUS; break;
        default: break;
        }
        // A page without a picture of its own keeps the one before it, so pages 1 to 5 play in
        // front of the tree from page 0.
        if (picture >= 0)
            drawImage(ImageMgr::sym[picture]);
        showText(binData->storyTexts[size_t(page)]);
        switch (page) {
        case 3:
        case 5:
            questionArea.hideCursor();
            // Page 3 lets the gate rise and page 5 lets it sink, with the second image name used
            // to restore the background.
            animateTree(tree, ImageMgr::sym[page == 3 ? IMG_MOONGATE : IMG_ITEMS]);
            break;
        case 20: soundSpeakLine(CREATION_VOICE, LINE_WAGON, false); break;
        case 22: soundSpeakLine(CREATION_VOICE, LINE_FORTUNE, false); break;
        case 23: soundSpeakLine(CREATION_VOICE, LINE_ABACUS, false); break;
        default: break;
        }
        questionArea.showCursor();
        EventHandler::waitAnyKey();
        // Ends the story as soon as the intro is left; the caller makes the same test before
        // asking the questions.
        if (!running())
            return;
    }
}

//----------------------------------------------------------------------------
// The questions

void IntroController::initQuestionTree()
{
    // Slots 0 to 7 take the eight virtues in mixed order and pair up for the first four rounds.
    // The winners go to slots 8 to 14, which form the later pairs.
    for (int i = 0; i < 8; ++i)
        questionTree[i] = i;
    for (int i = 0; i < 8; ++i)
        std::swap(questionTree[i], questionTree[qel_random(8)]);
    answerInd = 8;
    // The lower virtue goes first in a pair. This orders the first one, and doQuestion orders each
    // later pair when its turn comes.
    if (questionTree[1] < questionTree[0])
        std::swap(questionTree[0], questionTree[1]);
}

std::string IntroController::getQuestion(int a, int b) const
{
    // Callers pass the lower virtue first, as the sorted pairs provide it.
    return binData->questionTexts[size_t(introbin_questionIndex(a, b))];
}

void IntroController::drawCard(int virtue, int x, int y)
{
    background.draw(qel.config->intern(cardNames[virtue]), x, y);
}

void IntroController::drawAbacusBeads(int row, int whiteVirtue, int blackVirtue)
{
    const SubImage* b = subImage(abacusImg, beadPos);
    if (!b)
        return;
    // One row per round, and one column per virtue: a bead for virtue 3 sits three bead widths to
    // the right of the starting place.
    const int y = b->y + row * b->height;
    // Blending is on for the beads alone and is turned off again so that later drawing is not
    // affected.
    Image::enableBlend(1);
    background.draw(abacusImg, int(whiteBead), b->x + whiteVirtue * b->width, y);
    background.draw(abacusImg, int(blackBead), b->x + blackVirtue * b->width, y);
    Image::enableBlend(0);
}

bool IntroController::doQuestion(bool answer)
{
    const int r = questionRound;
    // Round r compares slots 2r and 2r + 1 and stores its winner in slot 8 + r; answer true picks
    // the second. Round 0 takes slots 0 and 1 and fills 8, round 4 takes 8 and 9 and fills 12, and
    // round 6 takes 12 and 13 and fills 14.
    const int winner = answer ? questionTree[2 * r + 1] : questionTree[2 * r];
    const int loser = answer ? questionTree[2 * r] : questionTree[2 * r + 1];
    questionTree[answerInd] = winner;
    drawAbacusBeads(r, winner, loser);
    ++answerInd;
    ++questionRound;
    // After the seventh round there is no next pair, so this must return before the sorting below
    // reaches slots 14 and 15.
    if (questionRound > 6)
        return true;
    int* pair = questionTree + 2 * questionRound;
    if (pair[0] > pair[1])
        std::swap(pair[0], pair[1]);
    return false;
}

void IntroController::startQuestions()
{
    // Reset here because a second hero may be created with the same controller; initQuestionTree
    // resets answerInd to go with it.
    questionRound = 0;
    initQuestionTree();
    abacusImg = needImage(ImageMgr::sym[IMG_ABACUS]);
    uint32_t numbers[4];
    subImageNumbers(abacusImg, "whitebead blackbead bead_pos card_pos", numbers, 4);
    whiteBead = numbers[0];
    blackBead = numbers[1];
    beadPos = numbers[2];
    cardPos = numbers[3];
    // Stands in as the cards' position when the picture has no sub-images, so that card is never
    // null in the loop.
    const SubImage noPlace = {0, 0, 0, 0, 0, 1};
    const SubImage* card = subImage(abacusImg, cardPos);
    if (!card)
        card = &noPlace;
    const std::vector<std::string>& gypsy = binData->gypsyTexts;

    while (running()) {
        const int r = questionRound;
        const int a = questionTree[2 * r], b = questionTree[2 * r + 1];
        // The abacus is drawn in the first round alone, since drawing it again would wipe the
        // beads of the earlier rounds.
        if (r == 0)
            drawImage(ImageMgr::sym[IMG_ABACUS]);
        questionArea.hideCursor();
        questionArea.clear();
        questionArea.textAt(0, 0, gypsy[r == 0 ? GYPSY_FIRST : r == 6 ? GYPSY_LAST : GYPSY_NEXT].c_str());
        questionArea.textAt(0, 1, gypsy[GYPSY_SHOWING].c_str());
        screenUploadToGPU();
        if (EventHandler::wait_msecs(1000))
            return;
        const std::string& first = gypsy[size_t(GYPSY_VIRTUES + a)];
        questionArea.textAtFmt(0, 2, "%s and", first.c_str());
        drawCard(a, card->x, card->y);
        screenUploadToGPU();
        if (EventHandler::wait_msecs(1000))
            return;
        soundSpeakLine(CREATION_VOICE, LINE_CONSIDER, false);
        // Continues the line after the first name and " and", which take its length plus 4
        // columns: a name of five letters puts this at column 9.
        questionArea.textAtFmt(int(first.size()) + 4, 2, " %s.  She says",
                               gypsy[size_t(GYPSY_VIRTUES + b)].c_str());
        drawCard(b, card->x + card->width, card->y);
        questionArea.textAt(0, 3, "\"Consider this:\"");
        questionArea.showCursor();
        EventHandler::waitAnyKey();
        if (!running())
            return;
        showText(getQuestion(a, b));
        const int key = EventHandler::readChoice("ab");
        if (!running())
            return;
        // Key a stands for the first virtue of the pair and gives false. The result is true after
        // the seventh answer, which ends the questions with the hero's class in slot 14.
        if (doQuestion(key != 'a'))
            return;
    }
}

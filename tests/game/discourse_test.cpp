// Conversations: the ".TLK" reader and its refusals, the castle's tables,
// the conversation loop over ".TLK" records and over a module's talk chunk
// (keywords, the question and its karma, look, name, give, join, the
// turn-away), the king and the seer, writing in parts, the vendors, and a
// town's set loaded with the town.

#include "tests/game/talk_fixture.h"

#include "game/maploader.h"

#include <functional>
#include <memory>

namespace {

// Deleter for the File handle below, so a memory file is closed through vnfclose even when a
// failed ASSERT returns from a test early.
struct FileCloser {
    void operator()(VNFILE* f) const { vnfclose(f); }
};
using File = std::unique_ptr<VNFILE, FileCloser>;

// Wraps the bytes of b in an open handle that the caller owns, which lets a test build records
// byte by byte and pass them to the same readers that take a game file.
File memoryFile(const Bytes& b)
{
    return File(maploader_memoryFile(b.data(), b.size()));
}

//----------------------------------------------------------------------------
// The reader

std::vector<std::string> texts(const char* desc, const char* name = "Aldo",
                               const char* kw1 = "crop", const char* kw2 = "A   ")
{
    // The order is the record's own: name, pronoun, description, job, health, the two keyword
    // answers, the question with its yes and no replies, then the two keywords. Tests index this
    // list with the TLK_ constants, so moving an entry would break them.
    return {name, "He", desc, "job", "health", "a1", "a2", "q", "y", "n", kw1, kw2};
}

// Four changes are expected in a description: a line break becomes a space, the first letter goes
// to lower case, a missing end mark becomes a full stop, and the Rori and Rovuridar Raz rows get
// "a " in front. "Proud!" already ends in a mark and gains none, while an empty description
// becomes a lone full stop.
TEST(TlkReader, MakesTheDescriptionPartOfASentenceAndTrimsTheKeywords)
{
    struct Case {
        const char* name;
        const char* desc;
        // Trailing spaces are cut, inner ones stay: "heal " becomes "heal" and "ab c " becomes "ab
        // c". Two fillings mean that there is no keyword, all blanks and "A" with three spaces.
        // "A" with two spaces is a real keyword, "A", so the marker has to be compared before
        // trimming.
        const char* kw1;
        const char* kw2;
        const char* wantDesc;
        const char* wantKw1;    // null: no keyword
        const char* wantKw2;
    } cases[] = {
        {"Aldo", "A tall farmer\nwith a hat", "crop", "A   ", "a tall farmer with a hat.", "crop",
         nullptr},
        {"Aldo", "Proud!", "heal ", "dark", "proud!", "heal", "dark"},
        {"Aldo", "", "    ", "ab c ", ".", nullptr, "ab c"},
        {"Rori", "Wandering bard", "A   ", "A  ", "a wandering bard.", nullptr, "A"},
        {"Rovuridar Raz", "old sage.", "A   ", "A   ", "a old sage.", nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.desc);
        // The three leading values differ, so a reader that swapped question trigger, humility and
        // turn-away would fail the checks below.
        Bytes rec = tlkRecord(5, 1, 7, texts(k.desc, k.name, k.kw1, k.kw2));
        File f = memoryFile(rec);
        VNTalk talk;
        uint8_t buffer[TLK_RECORD_SIZE];
        ASSERT_GT(VNTalk_load(f.get(), &talk, buffer), 0);
        EXPECT_EQ(5, talk.questionTrigger);
        EXPECT_EQ(1, talk.humility);
        EXPECT_EQ(7, talk.turnAway);
        EXPECT_STREQ(k.name, talk.text(TLK_NAME));
        EXPECT_STREQ(k.wantDesc, talk.text(TLK_DESCRIPTION));
        // A missing keyword is recorded as offset 0 rather than as an empty text, so the null in
        // the table selects a check of the offset and text() is not called for it.
        if (k.wantKw1)
            EXPECT_STREQ(k.wantKw1, talk.text(TLK_KEYWORD1));
        else
            EXPECT_EQ(0, talk.offsets[TLK_KEYWORD1]);
        if (k.wantKw2)
            EXPECT_STREQ(k.wantKw2, talk.text(TLK_KEYWORD2));
        else
            EXPECT_EQ(0, talk.offsets[TLK_KEYWORD2]);
    }
}

// Lowering the first letter needs no extra byte and still happens, but the full stop that "A
// farmer" would otherwise gain is left out. A reader that added it regardless would push the later
// texts out of the record.
TEST(TlkReader, KeepsTheDescriptionWhenTheRecordHasNoRoomLeft)
{
    // The texts leave less room than the new description would take.
    std::string longAnswer(230, 'x');
    // With the long job text in place the twelve texts and their terminators take 5 + 3 + 9 + 231
    // + 7 + 3 + 3 + 2 + 2 + 2 + 5 + 5 = 277 bytes, behind the record's three leading bytes.
    std::vector<std::string> t = texts("A farmer");
    t[TLK_JOB] = longAnswer;
    Bytes rec = tlkRecord(0, 0, 0, t);
    File f = memoryFile(rec);
    VNTalk talk;
    uint8_t buffer[TLK_RECORD_SIZE];
    ASSERT_GT(VNTalk_load(f.get(), &talk, buffer), 0);
    EXPECT_STREQ("a farmer", talk.text(TLK_DESCRIPTION));
}

// Reading stops at the first bad record and does not skip over it: good, unended, good gives 1,
// although the third record is sound. Seventeen good records give 16, the most a set takes.
TEST(TlkReader, ASetEndsAtAShortRecordOrOneWhoseTextsRunPastIt)
{
    Bytes good = tlkRecord(0, 0, 0, texts("farmer"));
    Bytes unended(TLK_RECORD_SIZE, 'x');      // no NUL anywhere
    // Eleven texts end inside; the twelfth starts inside and never ends.
    Bytes tail = tlkRecord(0, 0, 0, {"A", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"});
    // The fill starts behind three leading bytes and eleven texts of two bytes each, a letter and
    // its NUL, so at offset 25. From there to the end of the record nothing terminates the twelfth
    // text.
    std::fill(tail.begin() + 3 + 22, tail.end(), 'q');
    struct Case {
        const char* what;
        std::vector<Bytes> records;
        size_t extra;           // bytes of a last short record
        int want;
    } cases[] = {
        {"whole records", {good, good, good}, 0, 3},
        {"a short one at the end", {good, good}, 100, 2},
        {"no terminator", {good, unended, good}, 0, 1},
        {"the twelfth text unended", {tail, good}, 0, 0},
        {"more than sixteen", std::vector<Bytes>(17, good), 0, 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Bytes file;
        for (const Bytes& r : k.records)
            file.insert(file.end(), r.begin(), r.end());
        // The partial record is the front of a good one, so its length alone can end the set. An
        // extra of 0 appends nothing.
        file.insert(file.end(), good.begin(), good.begin() + long(k.extra));
        File f = memoryFile(file);
        auto set = std::make_unique<TlkSet>();
        EXPECT_EQ(k.want, discourse_readTlk(f.get(), set.get()));
    }
}

// A typed line matches when it begins with the keyword, whatever its case: "LOOKING" finds "look",
// but "lo" is too short and finds nothing. "healthy" begins with both the keyword "heal" and the
// standard word "health", and the expected "a2" proves that the keywords are tried first. "name"
// gets null here because the conversation loop answers it itself.
TEST(TlkReader, AnswersTheKeywordsFirstThenJobAndHealth)
{
    std::vector<std::string> t = texts("x", "Aldo", "look", "heal ");
    // Counted from 0, "a2" has place 6 in the list from texts(), the same number as the trigger
    // given here. It is therefore the one answer in the table that must be followed by the
    // question.
    Bytes rec = tlkRecord(6, 0, 0, t);
    File f = memoryFile(rec);
    VNTalk talk;
    uint8_t buffer[TLK_RECORD_SIZE];
    ASSERT_GT(VNTalk_load(f.get(), &talk, buffer), 0);
    struct Case {
        const char* line;
        const char* want;       // null: none
        bool asks;
    } cases[] = {
        {"look", "a1", false},  {"LOOKING", "a1", false}, {"lo", nullptr, false},
        {"healthy", "a2", true}, {"job", "job", false},   {"jobs", "job", false},
        {"name", nullptr, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        // Starts as true so that a call which leaves the flag untouched fails the rows that expect
        // false, among them those that find no answer.
        bool asks = true;
        const char* answer = VNTalk_answer(&talk, k.line, &asks);
        if (k.want)
            EXPECT_STREQ(k.want, answer);
        else
            EXPECT_EQ(nullptr, answer);
        EXPECT_EQ(k.asks, asks);
    }
}

TEST(CastleTables, AreReadInsideTheirBlocks)
{
    // The king's table with the divider variant; the seer's last text runs
    // to the end of its block.
    Bytes king = textTable(kingTexts());
    // The table is padded with zeros to the full block first, so that offset 2724 exists when the
    // variant byte is planted there. The loader is expected to turn that byte and the six after it
    // into seven newlines.
    king.resize(KING_SIZE, 0);
    king[2724] = 0xAB;
    // A block without a single NUL: the first text must come out exactly SEER_SIZE long, which
    // needs a terminator behind the block. Since that text uses up everything, text 52 has to be
    // empty instead of running past the end.
    Bytes seer(SEER_SIZE, 's');
    File f = memoryFile(avatarExe(king, seer));
    // The loaders return heap objects that belong to the caller, hence the unique_ptr around each
    // result.
    std::unique_ptr<VNTalkLordHalveric> k(VNLordHalveric_load(f.get()));
    std::unique_ptr<VNTalkRidoduzo> s(VNRidoduzo_load(f.get()));
    EXPECT_STREQ("name", k->text(0));
    EXPECT_STREQ("Answer 23", k->text(48));
    EXPECT_EQ(std::string(7, '\n'), std::string(k->bytes + 2724, 7));
    EXPECT_EQ(size_t(SEER_SIZE), std::strlen(s->text(0)));
    EXPECT_STREQ("", s->text(52));

    // A file that ends early gives empty texts.
    File shortFile = memoryFile(Bytes(1000, 0));
    // Even for a file of 1000 bytes the loader must return an object, because text(40) is asked of
    // it without a null check.
    std::unique_ptr<VNTalkRidoduzo> empty(VNRidoduzo_load(shortFile.get()));
    EXPECT_STREQ("", empty->text(40));
}

//----------------------------------------------------------------------------
// Loading sets

using DiscourseTest = TalkTest;

// The form of the name picks the loader: "castle" and "vendors" are fixed words, a leading N leads
// to a module's talk chunk, and the rest are treated as .TLK file names. A name with a directory
// part gets the same error as a file that does not exist. Failed loads must leave kind
// DISCOURSE_NONE and count 0, so that nothing later mistakes them for a usable set.
TEST_F(DiscourseTest, LoadsEachKindByItsName)
{
    struct Case {
        const char* name;
        const char* error;
        int kind, count;
        const char* first;
    } cases[] = {
        {"town.tlk", nullptr, DISCOURSE_TLK, 4, "Aldo"},
        {"castle", nullptr, DISCOURSE_CASTLE, 2, "(unnamed)"},
        {"vendors", nullptr, DISCOURSE_VENDORS, 9, "(unnamed)"},
        {"Ntst", nullptr, DISCOURSE_SCRIPT, 2, "Mira"},
        {"Nxyz", "Unable to load NPC talk chunk", DISCOURSE_NONE, 0, "(unnamed)"},
        {"nowhere.tlk", "Unable to open .TLK file", DISCOURSE_NONE, 0, "(unnamed)"},
        {"../vn/town.tlk", "Unable to open .TLK file", DISCOURSE_NONE, 0, "(unnamed)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Discourse d;
        const char* error = discourse_load(&d, k.name);
        if (k.error)
            EXPECT_STREQ(k.error, error);
        else
            EXPECT_EQ(nullptr, error);
        EXPECT_EQ(k.kind, d.kind);
        EXPECT_EQ(k.count, d.count);
        EXPECT_STREQ(k.first, discourse_name(&d, 0));
        // The count is the first index past the end and must give the placeholder. On the failure
        // rows it is 0, so both name checks ask for the same index.
        EXPECT_STREQ("(unnamed)", discourse_name(&d, d.count));
        // Runs after failed loads too, so discourse_free has to accept whatever state a failed
        // load leaves behind.
        discourse_free(&d);
    }
}

// The search returns an index and respects case, so "Bess" is 2 and "bess" is -1. The castle is
// found by strings from its tables, although discourse_name calls the king unnamed. A script set
// always misses here: "Mira" gives -1 even though discourse_name returns that very name for index
// 0.
TEST_F(DiscourseTest, FindsNamesInTownsAndTheCastle)
{
    Discourse d;
    ASSERT_EQ(nullptr, discourse_load(&d, "town.tlk"));
    EXPECT_EQ(2, discourse_findName(&d, "Bess"));
    EXPECT_EQ(-1, discourse_findName(&d, "bess"));
    discourse_free(&d);
    ASSERT_EQ(nullptr, discourse_load(&d, "castle"));
    EXPECT_EQ(0, discourse_findName(&d, "pie"));
    EXPECT_EQ(1, discourse_findName(&d, "S2"));
    discourse_free(&d);
    ASSERT_EQ(nullptr, discourse_load(&d, "Ntst"));
    EXPECT_EQ(-1, discourse_findName(&d, "Mira"));
    discourse_free(&d);
}

// The set hangs on the map, and a person holds nothing but an index into it. Index 1 therefore
// reads as "Rori" as long as the current location's map is this city.
TEST_F(DiscourseTest, ATownLoadsItsSetAndItsPeopleTakeTheirNamesFromIt)
{
    City* city = static_cast<City*>(config->map(1));
    ASSERT_TRUE(city && city->discourse);
    EXPECT_EQ(4, city->discourse->count);
    Person* p = new Person(MapTile(tile("villager")));
    p->setDiscourseId(1);
    p->placeOnMap(city, Coords(2, 2));
    city->objects.push_back(p);
    c->location->map = city;
    EXPECT_STREQ("Rori", p->getName());
    // The person has not moved, but the current map has changed to one that was given no set in
    // this test, so the name falls back to that of the tile.
    c->location->map = town.get();
    EXPECT_STREQ("Villager", p->getName());
    city->removeObject(p, true);
}

//----------------------------------------------------------------------------
// The conversation loop

class TlkTalkTest : public TalkTest {
protected:
    // The fixture owns this set and the town merely borrows a pointer to it between SetUp and
    // TearDown.
    Discourse set;

    void SetUp() override
    {
        // The base class comes first because town, used two lines below, is its member and has to
        // exist before the set can be attached.
        TalkTest::SetUp();
        ASSERT_EQ(nullptr, discourse_load(&set, "town.tlk"));
        town->discourse = &set;
    }
    void TearDown() override
    {
        // The pointer is taken off the town before the set is freed, and the base class is torn
        // down last. In another order the town would hold a pointer to a freed set while the
        // fixture takes it apart.
        town->discourse = nullptr;
        discourse_free(&set);
        TalkTest::TearDown();
    }

    // Talks to conversation n with the keys given; what was said.
    std::string talk(int n, Person* who, const std::string& script, bool introduce = false)
    {
        keys(script);
        // Chooses a seed whose first draw decides the introduction as asked and whose next draw
        // falls in the given range. With 0 to 255 the second draw, the one for turning away, is
        // left open.
        seedWhere(introduce, 0, 255);
        // The text gathered so far is read and thrown away, so the string returned below holds
        // this conversation alone.
        said();
        EXPECT_TRUE(discourse_run(&set, n, who));
        return said();
    }
};

// One transcript through the whole loop. Typed words are not part of the text, so each answer
// follows the prompt directly. "JOB" shows that case does not matter, and "pride" leads from an
// answer to the question, with a key press in between to leave time for reading.
TEST_F(TlkTalkTest, NameJobKeywordAQuestionAnsweredYesAndBye)
{
    Person* aldo = person("villager", 4, 3, NPC_TALKER, 0);
    save.karma[VIRT_HUMILITY] = 50;
    std::string out = talk(0, aldo,
                           "text name\nEnter\ntext JOB\nEnter\ntext crops\nEnter\n"
                           "text pride\nEnter\nSpace\ntext yes\nEnter\ntext bye\nEnter\n");
    EXPECT_EQ("\nYou meet a tall farmer with a hat.\n"
              "\nYour Interest:\n\n\nHe says: I am Aldo\n"
              "\nYour Interest:\n\n\nI farm.\n"
              "\nYour Interest:\n\n\nWheat grows.\n"
              "\nYour Interest:\n\n\nI am the best farmer!\n"
              "\nArt thou proud?\n\nYou say: \nPride is no virtue.\n"
              "\nYour Interest:\n\n\nBye.\n",
              out);
    // Answering yes to the question about pride costs 5 humility: 50 becomes 45.
    EXPECT_EQ(45, save.karma[VIRT_HUMILITY]);
    EXPECT_TRUE(TalkLog::lines.empty()) << "a .TLK person has no voice";
    EXPECT_EQ(nullptr, handler->getController()) << "the conversation's own controller is gone";
}

// One letter is enough, in either case. No raises humility from 50 to 60 and yes lowers it to 45.
// An empty line drops the question with no reply and no change, while any other word brings "Yes
// or no!" and the question waits for another answer.
TEST_F(TlkTalkTest, AQuestionAnsweredNoOrNotAtAll)
{
    Person* aldo = person("villager", 4, 3, NPC_TALKER, 0);
    struct Case {
        const char* answer;
        const char* reply;
        int karma;
    } cases[] = {
        {"text n\nEnter\n", "Humble is good.\n", 60},
        {"text Y\nEnter\n", "Pride is no virtue.\n", 45},
        {"Enter\n", "", 50},
        {"text maybe\nEnter\ntext no\nEnter\n", "Yes or no!\n\nHumble is good.\n", 60},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        // One save record serves all four rows, so karma and the note of the last karma action are
        // put back before each conversation. A change made in one row must not bear on the next.
        save.karma[VIRT_HUMILITY] = 50;
        save.lastKarmaAction = 0xFFFF;
        std::string out = talk(0, aldo, std::string("text prid\nEnter\nSpace\n") + k.answer +
                                            "text bye\nEnter\n");
        // The reply has to stand directly between "You say" and the next prompt. For the empty
        // line this proves that nothing was said, which a search for the reply alone could not
        // show.
        EXPECT_NE(std::string::npos, out.find("You say: \n" + std::string(k.reply) +
                                              "\nYour Interest:"))
            << out;
        EXPECT_EQ(k.karma, save.karma[VIRT_HUMILITY]);
    }
}

// Rori has "look" as a keyword of his own, so the usual "You see" must not appear. Bess has not,
// and the same word gives her description. A word known to neither her record nor the loop gets
// the refusal, and the last, empty line ends the talk.
TEST_F(TlkTalkTest, KeywordsComeBeforeTheWordsEveryoneKnows)
{
    Person* rori = person("villager", 4, 3, NPC_TALKER, 1);
    Person* bess = person("beggar", 2, 3, NPC_TALKER_BEGGAR, 2);
    std::string out = talk(1, rori, "text look\nEnter\ntext bye\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("Thou seest a bard.\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("You see")) << out;
    out = talk(2, bess, "text health\nEnter\ntext look\nEnter\ntext what\nEnter\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("Bless thee.\n")) << out;
    EXPECT_NE(std::string::npos, out.find("You see ragged beggar!\n")) << out;
    EXPECT_NE(std::string::npos, out.find("That I cannot\nhelp thee with.\n")) << out;
}

// The person's name is given at the start or left out, depending on the first random draw, which
// talk() fixes through its last argument. The second half also shows that an empty line is taken
// as "bye".
TEST_F(TlkTalkTest, TheIntroductionComesOneTimeInTwo)
{
    Person* aldo = person("villager", 4, 3, NPC_TALKER, 0);
    EXPECT_EQ("\nYou meet a tall farmer with a hat.\n\nHe says: I am Aldo\n"
              "\nYour Interest:\n\n\nBye.\n",
              talk(0, aldo, "text bye\nEnter\n", true));
    EXPECT_EQ("\nYou meet a tall farmer with a hat.\n\nYour Interest:\n\n\nBye.\n",
              talk(0, aldo, "Enter\n", false));
}

// Bess is asked three times with 20 gold in the purse. The 5 is handed over and leaves 15, the 99
// is more than the party has and is refused whole, and an empty amount gives nothing. Aldo is no
// beggar: he declines before any amount is asked for, so his script holds none.
TEST_F(TlkTalkTest, GivingGoldToABeggarAndToOthers)
{
    Person* bess = person("beggar", 2, 3, NPC_TALKER_BEGGAR, 2);
    Person* aldo = person("villager", 4, 3, NPC_TALKER, 0);
    save.gold = 20;
    std::string out = talk(2, bess, "text give\nEnter\ntext 5\nEnter\ntext give\nEnter\n"
                                    "text 99\nEnter\ntext give\nEnter\nEnter\nEnter\n");
    EXPECT_NE(std::string::npos,
              out.find("How much? \nShe says: Oh Thank thee! I shall never forget thy "
                       "kindness!\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("How much? \n\n\nThou hast not that much gold!\n"))
        << out;
    EXPECT_EQ(15, save.gold);
    out = talk(0, aldo, "text give\nEnter\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("He says: I do not need thy gold.  Keep it!\n")) << out;
    EXPECT_EQ(15, save.gold);
}

// Refusals come in a fixed order: experience first, then the virtue, so each stage below mends
// just the one thing that stopped the last. Aldo is tried in the middle, when experience suffices,
// to show that his refusal has another cause: he is not a companion.
TEST_F(TlkTalkTest, JoiningThePartyByExperienceAndVirtue)
{
    // Rori's record waits behind the party's in the save record.
    save.players[1] = character("Rori", CLASS_BARD, 100, 100);
    Person* rori = person("villager", 4, 3, NPC_TALKER_COMPANION, 1);
    Person* aldo = person("villager", 5, 3, NPC_TALKER, 0);

    save.players[0].hpMax = 100;    // level 1: nobody may join yet
    std::string out = talk(1, rori, "text join\nEnter\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("Thou art not experienced enough for me to join "
                                          "thee.\n"))
        << out;

    save.players[0].hpMax = 300;
    // Experience passes now with hpMax at 300, so the 20 in compassion is what Rori objects to. At
    // 50 he accepts.
    save.karma[VIRT_COMPASSION] = 20;
    out = talk(1, rori, "text join\nEnter\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("Thou art not compassionate enough for me to join "
                                          "thee.\n"))
        << out;

    out = talk(0, aldo, "text join\nEnter\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("He says: I cannot join thee.\n")) << out;

    save.karma[VIRT_COMPASSION] = 50;
    out = talk(1, rori, "text join\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("I am honored to join thee!\n")) << out;
    // Joining has to change both sides: the party grows from one to two, and the person leaves the
    // town, or Rori would stand in the street and walk with the party at once.
    EXPECT_EQ(2, c->party->size());
    EXPECT_FALSE(town->objectPresent(rori));
}

// The second random draw decides what becomes of an ordinary line. For this guard 0 to 191 means
// attack, 192 to 254 means that he turns away, and 255 lets the talk go on. The rows sit on both
// sides of each border, so a comparison that is off by one shows up.
TEST_F(TlkTalkTest, TurningAwayByChance)
{
    Person* grim = person("guard", 4, 3, NPC_TALKER_GUARD, 3);
    struct Case {
        int lo, hi;
        const char* want;
        int movement;
    } cases[] = {
        {0, 191, "He says: On guard! Fool!\n", MOVEMENT_ATTACK},
        {191, 191, "He says: On guard! Fool!\n", MOVEMENT_ATTACK},
        {192, 192, "He turns away!\n", MOVEMENT_FIXED},
        {254, 254, "He turns away!\n", MOVEMENT_FIXED},
        {255, 255, "That I cannot\nhelp thee with.\n", MOVEMENT_FIXED},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lo);
        // An earlier row can leave the guard attacking, so his movement is set back before each
        // run. Otherwise the rows that expect no change could not be told apart.
        grim->movement = MOVEMENT_FIXED;
        // Below 255 the talk ends by itself after "hello". At 255 it returns to the prompt and
        // needs one more Enter to close.
        keys(k.lo < 255 ? "text hello\nEnter\n" : "text hello\nEnter\nEnter\n");
        seedWhere(false, k.lo, k.hi);
        said();
        ASSERT_TRUE(discourse_run(&set, 3, grim));
        std::string out = said();
        EXPECT_NE(std::string::npos, out.find(k.want)) << out;
        EXPECT_EQ(k.movement, grim->movement);
    }

    // A chance of 0 draws nothing after the introduction's coin.
    Person* aldo = person("villager", 5, 3, NPC_TALKER, 0);
    keys("text hello\nEnter\nEnter\n");
    // The same seed is used two times. First one draw is skipped, standing for the introduction's
    // coin, and the following one is kept. If the conversation also takes a single draw, the
    // generator gives that same number after it.
    seed(9);
    zephel_random(config->zephelThread());
    uint32_t next = zephel_random(config->zephelThread());
    seed(9);
    ASSERT_TRUE(discourse_run(&set, 0, aldo));
    EXPECT_EQ(next, zephel_random(config->zephelThread()));
}

// The town's set holds conversations 0 to 3, so 4 is the first index past the end and 0xFFFF the
// far extreme. Both must return false before anything is read from the set.
TEST_F(TlkTalkTest, NobodyAnswersPastTheSet)
{
    Person* aldo = person("villager", 4, 3, NPC_TALKER, 0);
    EXPECT_FALSE(discourse_run(&set, 4, aldo));
    EXPECT_FALSE(discourse_run(&set, 0xFFFF, aldo));
}

// A conversation broken off from outside still returns true, because one took place; false is kept
// for an index nobody answers to. The farewell must be missing, since the player did not say
// goodbye.
TEST_F(TlkTalkTest, QuittingEndsTheConversation)
{
    Person* aldo = person("villager", 4, 3, NPC_TALKER, 0);
    keys("text job\nEnter\n");      // then the keys run dry: the window closes
    seedWhere(false, 0, 255);
    said();
    EXPECT_TRUE(discourse_run(&set, 0, aldo));
    std::string out = said();
    EXPECT_NE(std::string::npos, out.find("I farm.\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("Bye.")) << out;
}

TEST_F(TlkTalkTest, TheHiddenWord)
{
    Person* aldo = person("villager", 4, 3, NPC_TALKER, 0);
    std::string out = talk(0, aldo, "text feyt\nEnter\nEnter\n");
    EXPECT_NE(std::string::npos,
              out.find("Well met, seeker\nof hidden words!\nOur mark is:\n00010004\n"))
        << out;
}

//----------------------------------------------------------------------------
// Scripted people

class ScriptTalkTest : public TalkTest {
protected:
    // Passed straight to discourse_run and, unlike the .TLK fixture's set, not attached to the
    // town, so TearDown can free it without detaching anything.
    Discourse set;

    void SetUp() override
    {
        TalkTest::SetUp();
        ASSERT_EQ(nullptr, discourse_load(&set, "Ntst"));
    }
    void TearDown() override
    {
        discourse_free(&set);
        TalkTest::TearDown();
    }
};

// The same loop runs on a script's talk chunk: "Weaving" and "sell" are keywords, "pride" leads to
// the question, and a single "n" answers it. The text and the spoken lines are checked apart
// because they do not match one to one: the answers to "name" and "look" are written but add no
// voice line.
TEST_F(ScriptTalkTest, KeywordsQuestionsAndTheirSpokenLines)
{
    Person* mira = person("villager", 4, 3, NPC_TALKER, 0);
    save.karma[VIRT_HUMILITY] = 50;
    keys("text name\nEnter\ntext Weaving\nEnter\ntext sell\nEnter\ntext pride\nEnter\n"
         "Space\ntext n\nEnter\ntext look\nEnter\ntext bye\nEnter\n");
    seedWhere(false, 0, 255);
    said();
    ASSERT_TRUE(discourse_run(&set, 0, mira));
    EXPECT_EQ("\nYou meet a quiet weaver\n"
              "\nYour Interest:\n\n\nShe says: I am Mira\n"
              "\nYour Interest:\n\n\nI weave cloth.\n"
              "\nYour Interest:\n\n\nI sell to the guild.\n"
              "\nYour Interest:\n\n\nI am the finest weaver.\n"
              "\nArt thou proud of thy work?\n\nYou say: \nWell said.\n"
              "\nYour Interest:\n\n\nYou see a quiet weaver\n"
              "\nYour Interest:\n\n\nBye.\n",
              said());
    EXPECT_EQ(60, save.karma[VIRT_HUMILITY]);
    // Voice 2 speaks stream 3, from line 10: the introduction, keywords
    // from line 14 on (the question's three lines counted), bye at 11.
    EXPECT_EQ((std::vector<std::string>{"speak 3 10", "speak 3 14", "speak 3 19", "speak 3 15",
                                        "speak 3 16", "speak 3 18", "speak 3 11"}),
              TalkLog::lines);
}

// A keyword whose block is incomplete still gives its text and returns to the prompt, without a
// question. What could not be read from the block is simply unknown, so "other" gets the usual
// refusal.
TEST_F(ScriptTalkTest, ABrokenKeywordBlockGivesWhatItHolds)
{
    Person* tovi = person("villager", 4, 3, NPC_TALKER, 1);
    keys("text lone\nEnter\ntext other\nEnter\nEnter\n");
    seedWhere(false, 0, 255);
    said();
    ASSERT_TRUE(discourse_run(&set, 1, tovi));
    std::string out = said();
    EXPECT_NE(std::string::npos, out.find("\n\nA keyword alone.\n\nYour Interest:")) << out;
    EXPECT_NE(std::string::npos, out.find("That I cannot\nhelp thee with.\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("You say")) << out;
    EXPECT_TRUE(TalkLog::lines.empty()) << "voice 0 is none";
}

//----------------------------------------------------------------------------
// Writing in parts

TEST_F(DiscourseTest, MessagePartsBreakAtAScreenfulAnEmptyLineOrAnExclamation)
{
    // Builds numbered lines joined by newlines. The last one takes the given ending, so an empty
    // ending gives the shape of a part that was cut just before its newline.
    auto lines = [](int from, int to, const char* end = "\n") {
        std::string s;
        for (int i = from; i <= to; ++i)
            s += "line" + std::to_string(i) + (i < to ? "\n" : end);
        return s;
    };
    // A part holds at most twelve lines, and the newline at the cut opens the next part. An empty
    // line also cuts, but not at the very start of a text. An exclamation mark cuts when it comes
    // late, as in line ten, and not in line one, so a short cry does not cost a key press.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> parts;
    } cases[] = {
        {"fifteen lines", lines(1, 15), {lines(1, 12, ""), "\n" + lines(13, 15)}},
        {"a short text", "\n\nHello\nthere\n", {"\n\nHello\nthere\n"}},
        {"an empty line", "one\n\ntwo\n", {"one\n", "\ntwo\n"}},
        {"an exclamation late", lines(1, 9) + "ten!\neleven\n",
         {lines(1, 9) + "ten!\n", "eleven\n"}},
        {"an exclamation early", "one!\ntwo\n", {"one!\ntwo\n"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> parts;
        // Each call of the hook is closed with a bar, so the places where the text was divided can
        // be seen in the joined string.
        worldHooks.message = [](const char* t) { Fakes::messages += std::string(t) + "|"; };
        keys("Space\nSpace\nSpace\n");
        said();
        messageParts(k.text.c_str());
        std::string joined;
        for (const std::string& p : k.parts)
            joined += p + "|";
        EXPECT_EQ(joined, said());
    }
}

//----------------------------------------------------------------------------
// The castle

class CastleTest : public TalkTest {
protected:
    Discourse castle;

    void SetUp() override
    {
        TalkTest::SetUp();
        ASSERT_EQ(nullptr, discourse_load(&castle, "castle"));
    }
    void TearDown() override
    {
        discourse_free(&castle);
        TalkTest::TearDown();
    }

    // Index 0 is the king and 1 the seer, and the person's tile and NPC type are chosen to match.
    // The log is cleared so that it holds this conversation's sounds alone, and castleTalk must be
    // back at 0 afterwards, however the talk ended.
    std::string run(int n, const std::string& script)
    {
        keys(script);
        said();
        TalkLog::lines.clear();
        Person* p = person(n ? "wizard" : "lord", 4, 3, NPC_SCRIPTED + n);
        EXPECT_TRUE(discourse_run(&castle, n, p));
        EXPECT_EQ(0, c->castleTalk);
        return said();
    }
};

TEST_F(CastleTest, TheKingsFirstVisitAndHisHelp)
{
    save.kingIntro = 0;
    save.moves = 500;
    std::string out = run(0, "Space\nSpace\ntext help\nEnter\ntext job\nEnter\n"
                             "text pie\nEnter\ntext pies\nEnter\ntext bye\nEnter\n");
    EXPECT_EQ(1, save.kingIntro);
    EXPECT_EQ("\n\n\nLord Halveric rises and says: At long last!\nAvatar thou hast come!  We "
              "have waited such a long, long time...\n"
              "\n\nLord Halveric sits and says: A new age is upon Vavirudaz. The great evil "
              "Lords are gone but our people lack direction and purpose in their lives...\n"
              "A champion of virtue is called for. Thou may be this champion, but only time "
              "shall tell.  I will aid thee any way that I can!\nHow may I help thee?\n"
              "\n\nHe says: To survive in this hostile land, learn first what thy sword and thy "
              "spells can do. Stay near the towns until thou art stronger.\n\nWhat else?\n"
              "\nAnswer 01\nWhat else?\n"
              "\nAnswer 02\nWhat else?\n"
              "\n\nHe says: I cannot help thee with that.\n\nWhat else?\n"
              "\n\nLord Halveric says: Fare thee well my friend!\n",
              out);
    EXPECT_EQ((std::vector<std::string>{"music 5", "speak 10 34", "speak 10 35", "speak 10 36",
                                        "speak 10 44", "speak 10 1", "speak 10 38",
                                        "speak 10 39", "locale"}),
              TalkLog::lines)
        << "keyword 1 has no line; pie is keyword 2, spoken as line 1";
}

TEST_F(CastleTest, TheKingWelcomesAPartyHeKnowsAndRaisesItsLevels)
{
    fillSave({character("Avatar", CLASS_FIGHTER, 200, 200), character("Bram", CLASS_BARD, 100, 100),
              character("Aldreth", CLASS_RANGER, 100, 100)});
    save.players[1].xp = 500;   // enough for a higher level
    save.kingIntro = 1;
    startGame(town.get(), Coords(3, 3), CTX_CITY);
    int before = c->party->member(1)->getRealLevel();
    std::string out = run(0, "Enter\n");
    EXPECT_NE(std::string::npos, out.find("\n\n\nLord Halveric says:  Welcome Avatar and thy "
                                          "worthy Adventurers!\n\n\nWhat would thou ask of me?\n"))
        << out;
    EXPECT_GT(c->party->member(1)->getRealLevel(), before);
    EXPECT_NE(std::string::npos, out.find("Fare thee well my friends!")) << out;
    EXPECT_TRUE(TalkLog::has("speak 10 32 wait"));
    EXPECT_TRUE(TalkLog::has("speak 10 40"));
}

// The conditions are tested in the order of the rows. Each row spoils a single one and so meets
// all those before it, and the last row spoils nothing and gets the final advice.
TEST_F(CastleTest, TheKingsAdviceIsTheFirstThatApplies)
{
    // From a party that has done everything, one thing undone at a time.
    struct Case {
        const char* opening;
        int line;               // 0: not spoken
        int members;
        std::function<void()> undo;
    } cases[] = {
        {"To survive", 44, 2, [&] { save.moves = 1000; }},
        {"Travel not", 45, 1, [] {}},
        {"Learn ye", 46, 2, [&] { save.runes = 0; }},
        {"Visit the Seer", 47, 2, [&] { std::fill(std::begin(save.karma), std::end(save.karma), 50); }},
        {"Go ye now", 48, 2, [&] { save.stones = 0; }},
        {"Thou art doing", 0, 2, [&] { save.karma[VIRT_HONOR] = 50; }},
        {"Find ye the Bell", 0, 2, [&] { save.items = 0xEC; }},
        {"Before thou dost enter", 0, 2, [&] { save.items = 0x7C; }},
        {"Thou dost now seem ready", 0, 2, [] {}},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.opening);
        if (k.members == 1)
            fillSave({character("Avatar", CLASS_FIGHTER, 800, 800)});
        else
            fillSave({character("Avatar", CLASS_FIGHTER, 800, 800),
                      character("Bram", CLASS_BARD, 100, 100)});
        save.kingIntro = 1;
        // The record of a party that has finished: many moves, all bits of runes and stones, and
        // karma 0, which counts as a virtue fulfilled. One virtue at 50 is enough for the sixth
        // answer, and all at 50 give the fourth.
        save.moves = 5000;
        save.runes = save.stones = 0xFF;
        std::fill(std::begin(save.karma), std::end(save.karma), 0);
        // From 0xFC the two item rows each take one bit away: 0xEC lacks 0x10 and 0x7C lacks 0x80.
        save.items = 0xFC;
        // The row's change has to come after the full record is set, which would overwrite it, and
        // before the game is started from that record.
        k.undo();
        startGame(town.get(), Coords(3, 3), CTX_CITY);
        std::string out = run(0, "text help\nEnter\nEnter\n");
        EXPECT_NE(std::string::npos, out.find(std::string("\nHe says: ") + k.opening)) << out;
        for (int line = 44; line <= 48; ++line)
            EXPECT_EQ(line == k.line, TalkLog::has("speak 10 " + std::to_string(line))) << line;
    }
}

// The leader is dead and Bram is poisoned with 10 of 100 hit points. Answering y to the question
// heals nobody and gets "That is good". Answering n brings the healing, after which both have
// status 'G' and full hit points, 300 and 100.
TEST_F(CastleTest, TheKingHealsAndRevives)
{
    fillSave({character("Avatar", CLASS_FIGHTER, 0, 300), character("Bram", CLASS_BARD, 10, 100)});
    save.players[0].status = 'D';
    save.players[1].status = 'P';
    save.kingIntro = 1;
    startGame(town.get(), Coords(3, 3), CTX_CITY);
    std::string out = run(0, "text heal\nEnter\ny\ntext heal\nEnter\nn\nwait 3000\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("Avatar, Thou shalt live again!\n")) << out;
    EXPECT_NE(std::string::npos, out.find("He asks: Art thou well? \n\nHe says: That is good.\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("\n\nHe says: Let me heal thy wounds!\n")) << out;
    EXPECT_EQ('G', c->party->member(0)->getStatus());
    EXPECT_EQ(300, c->party->member(0)->getHp());
    EXPECT_EQ('G', c->party->member(1)->getStatus());
    EXPECT_EQ(100, c->party->member(1)->getHp());
    EXPECT_TRUE(TalkLog::has("spell r -1 17"));
    EXPECT_TRUE(TalkLog::has("sound 24 1000"));
    EXPECT_TRUE(TalkLog::has("spell r -1 25"));
}

// The answers lie in groups of eight texts, one text for each virtue. Valor gives 2 at karma 1, 18
// at 40, 26 at 98 and 34 at 99, so it is the third in its group. Honesty at 24 and humility at 31
// are the ends of one group. Karma 0 has a text of its own, 50, outside the groups. Four letters
// of the virtue are enough; "val" is not recognised and gets text 49.
TEST_F(CastleTest, TheSeerAnswersByKarma)
{
    struct Case {
        const char* line;
        int virtue, karma;
        const char* want;
        const char* spoken;
    } cases[] = {
        {"valor", VIRT_VALOR, 0, "\n\nS50S46", "speak 11 50 wait"},
        {"VALOR", VIRT_VALOR, 40, "\n\nS18\nS46", "speak 11 18 wait"},
        {"valo", VIRT_VALOR, 1, "\n\nS2\nS46", "speak 11 2 wait"},
        {"humility", VIRT_HUMILITY, 79, "\n\nS31\nS46", "speak 11 31 wait"},
        {"honesty", VIRT_HONESTY, 80, "\n\nS24\nS46", "speak 11 24 wait"},
        {"valor", VIRT_VALOR, 98, "\n\nS26\nS46", "speak 11 26 wait"},
        {"valor", VIRT_VALOR, 99, "\n\nS34\nS51S46", "speak 11 51"},
        {"val", VIRT_VALOR, 50, "\nS49S46", "speak 11 49 wait"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.line) + " " + std::to_string(k.karma));
        // All virtues start at 50 and one is then changed, so an answer taken from the wrong
        // virtue would come from another row of texts.
        std::fill(std::begin(save.karma), std::end(save.karma), 50);
        save.karma[k.virtue] = uint16_t(k.karma);
        // Her top answer waits for a key.
        std::string answer = std::string("Space\ntext ") + k.line + "\nEnter\n" +
                             (k.karma == 99 ? "Space\n" : "") + "text bye\nEnter\n";
        std::string out = run(1, answer);
        EXPECT_NE(std::string::npos, out.find(k.want)) << out;
        EXPECT_TRUE(TalkLog::has(k.spoken));
    }
}

// A conversation with her raises spirituality by 3, from 50 to 53, even when nothing is asked.
TEST_F(CastleTest, TheSeersGreetingFarewellAndADisabledLeader)
{
    save.karma[VIRT_SPIRITUALITY] = 50;
    std::string out = run(1, "Space\ntext bye\nEnter\n");
    EXPECT_EQ("S43AvatarS44S45S52", out);
    EXPECT_EQ(53, save.karma[VIRT_SPIRITUALITY]);
    EXPECT_EQ((std::vector<std::string>{"music 4", "speak 11 44", "speak 11 45", "speak 11 52",
                                        "locale"}),
              TalkLog::lines);

    // With the leader asleep she says other lines and stops. The script is empty because no key
    // may be needed, and neither music nor voice is started.
    c->party->member(0)->putToSleep();
    EXPECT_EQ("S40AvatarS41AvatarS42", run(1, ""));
    EXPECT_TRUE(TalkLog::lines.empty());
}

// Calls discourse_run directly because run() makes a person of its own and does not return it,
// while the movement of this one has to be looked at afterwards.
TEST_F(CastleTest, TheSeerStopsFollowing)
{
    keys("Space\nEnter\n");
    Person* seer = person("wizard", 4, 3, NPC_SCRIPTED + 1);
    seer->movement = MOVEMENT_FOLLOW;
    ASSERT_TRUE(discourse_run(&castle, 1, seer));
    EXPECT_EQ(MOVEMENT_PAUSED, seer->movement);
}

//----------------------------------------------------------------------------
// The vendors

TEST_F(DiscourseTest, AVendorsShopIsTheModuleScriptsWithTheTownsName)
{
    Discourse vendors;
    ASSERT_EQ(nullptr, discourse_load(&vendors, "vendors"));
    City* brambleford = static_cast<City*>(config->map(1));
    // The shop takes the town's name from the current location's map, so the party has to be in
    // Brambleford before the vendor is run.
    c->location->map = brambleford;
    Person* smith = person("merchant", 4, 3, NPC_VENDOR_FIRST);
    smith->movement = MOVEMENT_FOLLOW;
    save.gold = 12;
    save.weapons[2] = 0;
    keys("y\n");
    said();
    ASSERT_TRUE(discourse_run(&vendors, 0, smith));
    EXPECT_EQ("\nweapons of Brambleford\nA dagger, 5 gold? Sold.\n", said());
    // The dagger costs 5 of the 12 gold, so 7 remain and its count goes from 0 to 1. The vendor,
    // who was following, is set to pause.
    EXPECT_EQ(7, save.gold);
    EXPECT_EQ(1, save.weapons[2]) << "the dagger";
    EXPECT_EQ(MOVEMENT_PAUSED, smith->movement);

    keys("text 9\nEnter\n");
    // The index chooses the shop, not the person: the same merchant sells food under index 2. Nine
    // portions cost more than the 7 gold left, and a refused sale must not touch the purse.
    ASSERT_TRUE(discourse_run(&vendors, 2, smith));
    EXPECT_EQ("\nfood of Brambleford\nHow many? Too poor!\n", said());
    EXPECT_EQ(7, save.gold);
    // The location is put back on the fixture's own town before the base class is torn down.
    c->location->map = town.get();
    discourse_free(&vendors);
}

} // namespace

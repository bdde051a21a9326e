// The conversations of our world as the build makes it (the base module and
// the played-game files that mkvndata writes): every town's people find
// their conversations; in Alderwick a beggar answers his name, his job, a
// keyword and a question of humility, and a guard turns away; the king
// greets the party on its first visit, speaking our dialogue stream, and
// gives his advice; the seer answers by karma; a vendor sells a dagger
// through the module's shop script.
//
// After a change of a recipe (content/vn/talk, content/vn/text) or of the
// vendors' script, the build makes the files afresh; the texts the tests
// look for are those of the recipes.

#include "tests/game/talk_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string kContent = QEL_CONTENT_DIR;

// Our module with the loose played-game files, in a folder of its own,
// made once for the test program.
class OurModule {
public:
    static OurModule& get()
    {
        static OurModule* one = new OurModule();
        qel.config = one->config;
        return *one;
    }

    TempDir root{TempDir::Process};
    Config* config = nullptr;

private:
    OurModule()
    {
        tiledata_installConfigBuilders();
        gamedata_installConfigBuilders();
        fs::copy_file(kContent + "/Varnel-IV.mod", root / "Varnel-IV.mod");
        fs::copy(kContent + "/vn", root / "vn");
        sst_init(&qel.searchPaths, 2, 64);
        sst_append(&qel.searchPaths, root.path().c_str(), -1);
        config = configInit("Varnel-IV", nullptr);
        sst_free(&qel.searchPaths);
    }
};

class OurTalkTest : public TalkTest {
protected:
    Config* module() override { return OurModule::get().config; }
    std::string root() override { return OurModule::get().root.path(); }

    City* cityOf(uint32_t id) { return static_cast<City*>(config->map(id)); }

    // The party in a town, beside a person of its people (by place in its
    // people table, from 0) placed on the map.
    Person* meet(City* city, size_t index)
    {
        auto it = city->persons.begin();
        std::advance(it, long(index));
        city->addPeople();
        startGame(city, (*it)->start, CTX_CITY);
        return city->personAt((*it)->start);
    }

    std::string talk(Discourse* d, int n, Person* p, const std::string& script)
    {
        keys(script);
        said();
        EXPECT_TRUE(discourse_run(d, n, p));
        return said();
    }
};

TEST_F(OurTalkTest, EveryTownsPeopleFindTheirConversations)
{
    for (uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u}) {
        SCOPED_TRACE(id);
        City* city = cityOf(id);
        ASSERT_TRUE(city && city->discourse);
        Discourse* d = city->discourse;
        EXPECT_EQ(DISCOURSE_TLK, d->kind);
        EXPECT_EQ(city->persons.size(), d->count) << "one conversation a person";
        bool humility = false;
        for (int n = 0; n < d->count; ++n) {
            const VNTalk& t = static_cast<TlkSet*>(d->data)->talk[n];
            humility |= t.humility && t.questionTrigger >= 3 && t.questionTrigger <= 6;
            EXPECT_EQ('.', t.text(TLK_DESCRIPTION)[std::strlen(t.text(TLK_DESCRIPTION)) - 1]);
        }
        EXPECT_TRUE(humility) << "a question that changes karma";
        for (const Person* p : city->persons) {
            if (p->npcType >= NPC_TALKER && p->npcType <= NPC_TALKER_COMPANION) {
                EXPECT_LT(p->discourseId, d->count);
            }
        }
    }
    EXPECT_EQ(3, discourse_findName(cityOf(11)->discourse, "Vedod"));
    EXPECT_EQ(DISCOURSE_CASTLE, cityOf(56)->discourse->kind);
}

TEST_F(OurTalkTest, AlderwicksBeggarAnswersAQuestionOfHumility)
{
    City* alderwick = cityOf(1);
    Person* hesk = meet(alderwick, 5);
    ASSERT_TRUE(hesk);
    EXPECT_STREQ("Hesk", hesk->getName());
    save.karma[VIRT_HUMILITY] = 50;
    seedWhere(false, 0, 255);
    std::string out = talk(alderwick->discourse, hesk->discourseId, hesk,
                           "text name\nEnter\ntext job\nEnter\ntext alms\nEnter\n"
                           "text pride\nEnter\nSpace\ny\nEnter\ntext bye\nEnter\n");
    EXPECT_EQ("\nYou meet a beggar in a torn cloak.\n"
              "\nYour Interest:\n\n\nHe says: I am Hesk\n"
              "\nYour Interest:\n\n\nI have none. Alms, friend?\n"
              "\nYour Interest:\n\n\nAny coin helps. Give, if thou wilt.\n"
              "\nYour Interest:\n\n\nI was proud once. I was rich.\n"
              "\nArt thou prouder than I was?\n\nYou say: \nSo was I, and look at me now.\n"
              "\nYour Interest:\n\n\nBye.\n",
              out);
    EXPECT_EQ(45, save.karma[VIRT_HUMILITY]);
}

TEST_F(OurTalkTest, AlderwicksGuardTurnsAwayWithAFixedSeed)
{
    City* alderwick = cityOf(1);
    Person* brann = meet(alderwick, 6);
    ASSERT_TRUE(brann);
    seed(6);
    std::string out = talk(alderwick->discourse, brann->discourseId, brann,
                           "text peace\nEnter\ntext news\nEnter\ntext more\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("He turns away!\n")) << out;
}

TEST_F(OurTalkTest, TheKingsFirstVisitInOurVoiceAndHisHelp)
{
    City* castle = cityOf(56);
    Person* king = meet(castle, 0);
    ASSERT_TRUE(king);
    EXPECT_EQ(NPC_SCRIPTED, king->npcType);
    save.kingIntro = 0;
    save.moves = 200;
    std::string out = talk(castle->discourse, king->npcType - NPC_SCRIPTED, king,
                           "Space\nSpace\ntext help\nEnter\ntext bye\nEnter\n");
    EXPECT_NE(std::string::npos, out.find("Lord Halveric rises and says: At long last!\nAvatar "
                                          "thou hast come!"))
        << out;
    EXPECT_NE(std::string::npos, out.find("He says: To survive in this hostile land")) << out;
    EXPECT_EQ(1, save.kingIntro);
    EXPECT_TRUE(TalkLog::has("speak 10 34"));
    // The line he speaks is one of our dialogue stream's: its chunk is in
    // the module, and its part is long enough to be heard.
    uint32_t lines = 0;
    const float* parts = config->voiceParts(10, &lines);
    ASSERT_TRUE(parts && config->musicFile(10));
    EXPECT_EQ(49u, lines);
    EXPECT_GE(parts[2 * 34], 0.3f);
}

TEST_F(OurTalkTest, TheSeerAnswersByKarmaBand)
{
    City* castle = cityOf(56);
    Person* seer = meet(castle, 1);
    ASSERT_TRUE(seer);
    const VNTalkRidoduzo* table = static_cast<CastleTalk*>(castle->discourse->data)->seer;
    for (int karma : {0, 25, 85, 99}) {
        SCOPED_TRACE(karma);
        save.karma[VIRT_VALOR] = uint16_t(karma);
        int s = karma == 0 ? 50 : karma < 80 ? VIRT_VALOR + 8 * (karma / 20)
                                : karma < 99 ? VIRT_VALOR + 24 : VIRT_VALOR + 32;
        std::string out = talk(castle->discourse, 1, seer,
                               std::string("Space\ntext valor\nEnter\n") +
                                   (karma == 99 ? "Space\n" : "") + "text bye\nEnter\n");
        EXPECT_NE(std::string::npos, out.find(table->text(s))) << out;
        EXPECT_NE(std::string::npos, out.find(table->text(52))) << "her farewell";
    }
}

TEST_F(OurTalkTest, VendorsSellThroughTheModulesScript)
{
    fillSave({character("Avatar", CLASS_FIGHTER, 100, 300)});
    City* alderwick = cityOf(1);
    Person* garth = meet(alderwick, 0);
    ASSERT_TRUE(garth);
    ASSERT_EQ(NPC_VENDOR_FIRST, garth->npcType);
    Discourse vendors;
    ASSERT_EQ(nullptr, discourse_load(&vendors, "vendors"));
    struct Case {
        const char* goods;
        const char* keys;
        int gold;               // before
        int spent;
        std::function<int()> count;
        int before, after;
    } cases[] = {
        {"weapons", "y", 12, 5, [&] { return save.weapons[2]; }, 0, 1},
        {"weapons", "y", 3, 0, [&] { return save.weapons[2]; }, 1, 1},
        {"weapons", "n", 12, 0, [&] { return save.weapons[2]; }, 1, 1},
        {"armor", "y", 30, 20, [&] { return save.armor[2]; }, 0, 1},
        {"food", "text 4\nEnter", 30, 8, [&] { return int(save.food / 100); }, 10, 14},
        {"reagents", "y", 5, 3, [&] { return save.reagents[1]; }, 0, 1},
        {"healer", "1", 15, 10, [&] { return int(c->party->member(0)->getHp() > 100); }, 0, 1},
        {"stable", "y", 60, 50, [&] { return c->transportContext; }, TRANSPORT_FOOT,
         TRANSPORT_HORSE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.goods) + " " + k.keys);
        save.gold = uint16_t(k.gold);
        if (std::string(k.goods) == "food")
            save.food = 1000;
        ASSERT_EQ(k.before, k.count());
        int n = 0;
        while (std::string(vendorGoods[n]) != k.goods)
            ++n;
        talk(&vendors, n, garth, std::string(k.keys) + "\n");
        EXPECT_EQ(k.gold - k.spent, save.gold);
        EXPECT_EQ(k.after, k.count());
    }
    discourse_free(&vendors);
}

} // namespace

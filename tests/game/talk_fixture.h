// The tests of the conversations, the game's script natives and the debug
// menu: the rules' module with what talking needs added (the vendors' test
// shop, a talk chunk of scripted people, a town whose people come from a
// ".TLK" file), the played game's files for it (that file and the castle's
// tables in "avatar.exe"), an event loop whose keys come from a script on
// a virtual clock, and recording fakes for what is written, spoken and
// played.
#ifndef TESTS_GAME_TALK_FIXTURE_H
#define TESTS_GAME_TALK_FIXTURE_H

#include "tests/game/rules_fixture.h"

#include "data/vnfile.h"
#include "game/discourse.h"
#include "game/natives.h"
#include "game/person.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_tokenize.h"
#include "shell/clock.h"
#include "shell/event.h"
#include "shell/keyscript.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

//----------------------------------------------------------------------------
// Played-game data

// One ".TLK" record: the flag bytes, then the twelve texts (name, pronoun,
// description, job, health, the two keywords' answers, the question, yes,
// no, the two keywords), zeros to 288 bytes.
inline Bytes tlkRecord(int trigger, int humility, int turnAway,
                       const std::vector<std::string>& texts)
{
    Bytes b = {uint8_t(trigger), uint8_t(humility), uint8_t(turnAway)};
    for (const std::string& t : texts) {
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    }
    b.resize(TLK_RECORD_SIZE, 0);
    return b;
}

// NUL-terminated texts one after another.
inline Bytes textTable(const std::vector<std::string>& texts)
{
    Bytes b;
    for (const std::string& t : texts) {
        b.insert(b.end(), t.begin(), t.end());
        b.push_back(0);
    }
    return b;
}

// The king's test table: keywords "name", "job", "pie" (three letters: the
// whole line) and kwNN, and "Answer NN" to keyword NN; the seer's: "SNN"
// for text NN.
inline std::vector<std::string> kingTexts()
{
    std::vector<std::string> t = {"name", "job", "pie"};
    for (int i = 3; i < 24; ++i)
        t.push_back("kw" + std::to_string(100 + i).substr(1));
    t.push_back("unused");
    for (int i = 0; i < 24; ++i)
        t.push_back("Answer " + std::to_string(100 + i).substr(1));
    return t;
}

inline std::vector<std::string> seerTexts()
{
    std::vector<std::string> t;
    for (int i = 0; i < SEER_TEXTS; ++i)
        t.push_back("S" + std::to_string(i));
    return t;
}

// "avatar.exe" with the castle's tables at their offsets.
inline Bytes avatarExe(const Bytes& king, const Bytes& seer)
{
    Bytes b(KING_OFFSET + KING_SIZE + 16, 0);
    std::copy(seer.begin(), seer.end(), b.begin() + SEER_OFFSET);
    std::copy(king.begin(), king.end(), b.begin() + KING_OFFSET);
    return b;
}

// The serialized form of the cells written as source text (one block
// holding them).
inline Bytes serializedCells(const std::string& text)
{
    UEnvironmentParams params;
    UThread* ut = zephel_makeEnv(zephel_envParam(&params));
    UCell blk, res;
    UIndex n = ur_tokenize(ut, text.data(), text.data() + text.size(), &blk);
    Bytes out;
    if (n && ur_holdBuffer(ut, n) >= 0 && ur_serialize(ut, n, &res)) {
        const UDataBuffer* bin = ur_bufferSeries(ut, &res);
        out.assign(bin->ptr.b, bin->ptr.b + bin->used);
    }
    zephel_freeEnv(ut);
    return out;
}

// The people of the town's ".TLK" file.
inline Bytes townTlk()
{
    Bytes all;
    auto add = [&](const Bytes& r) { all.insert(all.end(), r.begin(), r.end()); };
    // 0: his second keyword asks a question of humility.
    add(tlkRecord(6, 1, 0, {"Aldo", "He", "A tall farmer\nwith a hat", "I farm.", "Fine.",
                            "Wheat grows.", "I am the best farmer!", "Art thou proud?",
                            "Pride is no virtue.", "Humble is good.", "CROP", "prid"}));
    // 1: a companion; her only keyword is "look"; the job asks the question.
    add(tlkRecord(3, 0, 0, {"Rori", "She", "wandering bard", "I sing.", "Well.",
                            "", "Thou seest a bard.", "Dost thou sing?", "Sing with me!",
                            "A pity.", "A   ", "look"}));
    // 2: a beggar; "heal " loses its space and answers before "heal".
    add(tlkRecord(0, 0, 0, {"Bess", "She", "Ragged beggar!", "I beg.", "Hungry.",
                            "Bless thee.", "", "", "", "", "heal ", "A   "}));
    // 3: a guard who turns away.
    add(tlkRecord(0, 0, 255, {"Grim", "He", "stern guard", "I guard.", "Fine.", "", "", "",
                              "", "", "A   ", "A   "}));
    return all;
}

// The scripted people of the talk chunk "Ntst".
inline const char* talkChunkSource()
{
    return "\"Mira\" \"She\" \"a quiet weaver\" 0,2,10 [\n"
           "  \"weav\" \"I weave cloth.\"\n"
           "  \"pride\" \"I am the finest weaver.\"\n"
           "  ask-humility \"Art thou proud of thy work?\" [\"Pride goes before a fall.\" \"Well said.\"]\n"
           "  \"sell\" \"I sell to the guild.\"\n"
           "]\n"
           "\"Tovi\" \"He\" \"an odd fellow\" 0,0,0 [ 42 \"lone\" \"A keyword alone.\" ask-humility ]\n";
}

// The vendors' shop of the tests.
inline const char* testVendors()
{
    return "vendors: [\n"
           "  talk-to: func ['goods town] [\n"
           "    >> rejoin [\"^/\" to-text goods \" of \" to-text town \"^/\"]\n"
           "    switch goods [\n"
           "      weapons [ >> \"A dagger, 5 gold? \"\n"
           "        if equal? input-choice \"yn\" 'y' [\n"
           "          pay 5 1 [ add-items 'dagger 1 >> \"Sold.^/\" ] [ >> \"No gold!^/\" ] ] ]\n"
           "      food [ >> \"How many? \" n: input-number 2\n"
           "        if n [ pay 2 n [ add-items 'food n ] [ >> \"Too poor!^/\" ] ] ]\n"
           "    ]\n"
           "  ]\n"
           "]\n";
}

//----------------------------------------------------------------------------
// The module

// The natives are in every configuration the test programs make.
inline const bool talkNativesInstalled = (natives_install(), true);

// The module of the talk tests, made once for the test program, and the
// folder that holds it and the played game's files.
class TalkConfig {
public:
    static Config* get()
    {
        static TalkConfig* one = new TalkConfig();
        qel.config = one->config_;
        return one->config_;
    }
    static std::string root() { return get() ? rootPath() : std::string(); }

private:
    static std::string& rootPath()
    {
        static std::string path;
        return path;
    }

    TalkConfig()
    {
        std::string conf = rulesTestConf();
        auto replace = [&](const std::string& from, const std::string& to) {
            size_t at = conf.find(from);
            EXPECT_NE(std::string::npos, at) << from;
            if (at != std::string::npos)
                conf.replace(at, from.size(), to);
        };
        replace("vendors: []", testVendors());
        replace("\"nobody.tlk\"", "\"town.tlk\"");
        // The town: 8 x 8 of the first tile, nobody in its chunk.
        Bytes town = {0x6D, 0x01, 8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        town.resize(16 + 64, 0);
        writeFile(dir_ / "town", town);
        writeFile(dir_ / "talk", serializedCells(talkChunkSource()));
        std::filesystem::create_directories(dir_ / "vn");
        writeFile(dir_ / "vn/TOWN.TLK", townTlk());
        writeFile(dir_ / "vn/AVATAR.EXE",
                  avatarExe(textTable(kingTexts()), textTable(seerTexts())));
        rootPath() = dir_.path();
        config_ = testmodule_load(dir_, "Talk", conf,
                                  "description talk tests\nname Talk\nversion 1.0\n"
                                  "chunk MA:1 town\nchunk Ntst talk\n");
    }

    TempDir dir_{TempDir::Process};
    Config* config_ = nullptr;
};

//----------------------------------------------------------------------------
// The fixture

// What was spoken, played and asked of the game, one line each ("speak 10
// 34", "speak 10 31 wait", "music 5", "locale", "stop", "sound 24 1000",
// "spell r -1 17", "update", "exit", "inn").
struct TalkLog {
    static std::vector<std::string> lines;
    static bool has(const std::string& line)
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
};
inline std::vector<std::string> TalkLog::lines;

class TalkTest : public RulesTest {
protected:
    VirtualClock clock;
    ScriptedInput input{&clock};
    EventHandler* handler = nullptr;
    std::unique_ptr<City> town;

    // The module and the folder of the played game's files: the test
    // module's unless a fixture says otherwise.
    virtual Config* module() { return TalkConfig::get(); }
    virtual std::string root() { return TalkConfig::root(); }

    void SetUp() override
    {
        RulesTest::SetUp();
        config = module();
        TalkLog::lines.clear();
        installFakes();
        discourse_installWorldHooks();
        sst_free(&qel.searchPaths);
        sst_init(&qel.searchPaths, 2, 64);
        sst_append(&qel.searchPaths, root().c_str(), -1);
        vnfcleanup();
        ASSERT_TRUE(vnfsetup());
        eventDevices.clock = &clock;
        eventDevices.input = &input;
        handler = new EventHandler(250, 41);
        qel.eventHandler = handler;
        qel.stage = QEL_STAGE_GAME;
        qel.saveGame = &save;
        fillSave({character("Avatar", CLASS_FIGHTER, 300, 300)});
        town = makeMap<City>(MAPTYPE_CITY, 8, 8, "brick_floor");
        town->name = config->map(1) ? static_cast<City*>(config->map(1))->name : 0;
        startGame(town.get(), Coords(3, 3), CTX_CITY);
    }

    void TearDown() override
    {
        delete c;
        c = nullptr;
        town.reset();
        delete handler;
        handler = nullptr;
        qel.eventHandler = nullptr;
        eventDevices = EventDevices();
        qel.saveGame = nullptr;
        qel.stage = 0;
        vnfcleanup();
        sst_free(&qel.searchPaths);
        RulesTest::TearDown();
    }

    static void log(const std::string& line) { TalkLog::lines.push_back(line); }

    void installFakes()
    {
        WorldHooks& h = worldHooks;
        h.speakLine = [](int stream, int line, bool wait) {
            log("speak " + std::to_string(stream) + " " + std::to_string(line) +
                (wait ? " wait" : ""));
        };
        h.musicPlay = [](int track) { log("music " + std::to_string(track)); };
        h.musicStop = [] { log("stop"); };
        h.musicPlayLocale = [] { log("locale"); };
        h.playSoundFor = [](int s, int ms) {
            log("sound " + std::to_string(s) + " " + std::to_string(ms));
        };
        h.spellEffect = [](int s, int m, int snd) {
            log("spell " + std::string(1, char(s)) + " " + std::to_string(m) + " " +
                std::to_string(snd));
        };
        h.updateScreen = [] { log("update"); };
        h.exitToParentMap = [] {
            log("exit");
            return true;
        };
    }

    // A save record as RulesTest fills it, whose karma may rise at once.
    void fillSave(std::initializer_list<SaveGamePlayerRecord> people)
    {
        RulesTest::fillSave(people);
        save.lastKarmaAction = 0xFFFF;
    }

    // The keys a test types, in key-script form ("text bye", "Enter").
    // Every key but those of a typed text ends a question; a moment passes
    // after it, so that the keys of the next question come to its own
    // controller.
    void keys(const std::string& script)
    {
        std::string paced, line;
        std::istringstream in(script);
        while (std::getline(in, line)) {
            paced += line + "\n";
            if (line.compare(0, 5, "text ") != 0 && line.compare(0, 5, "wait ") != 0)
                paced += "wait 1\n";
        }
        std::string error;
        ASSERT_TRUE(input.addScript(paced, &error)) << error;
    }

    // What was written to the message area since the last call.
    std::string said()
    {
        std::string s = Fakes::messages;
        Fakes::messages.clear();
        return s;
    }

    // A person of a tile standing in the town at (x, y), the town's.
    Person* person(const char* tileName, int x, int y, int npcType, uint16_t talk = 0xFFFF)
    {
        Person* p = new Person(MapTile(tile(tileName)));
        p->discourseId = talk;
        p->npcType = npcType;
        p->placeOnMap(town.get(), Coords(x, y));
        town->objects.push_back(p);
        return p;
    }

    // The seed whose first two draws of the game rules (the introduction's
    // coin, then one in 256) satisfy the test.
    uint32_t seedWhere(bool introduce, int lo, int hi)
    {
        for (uint32_t s = 1; s < 100000; ++s) {
            zephel_randomSeed(config->zephelThread(), s);
            bool coin = zephel_random(config->zephelThread()) % 2 != 0;
            int r = int(zephel_random(config->zephelThread()) % 256);
            if (coin == introduce && r >= lo && r <= hi) {
                zephel_randomSeed(config->zephelThread(), s);
                return s;
            }
        }
        ADD_FAILURE() << "no seed";
        return 0;
    }
};

#endif

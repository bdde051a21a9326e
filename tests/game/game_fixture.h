// The game controller's tests: the rules' module and its fakes
// (tests/game/rules_fixture.h), a game controller over a save record the
// test fills in, the message area read back through the screen's text
// sink, an event loop on a virtual clock whose prompts answer from the
// keys a test gives, and recording fakes for the parts of the game the
// controller reaches through gameParts.
#ifndef TESTS_GAME_GAME_FIXTURE_H
#define TESTS_GAME_GAME_FIXTURE_H

#include "audio/sound.h"
#include "audio/tromel.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/screen.h"
#include "display/textview.h"
#include "game/game.h"
#include "game/person.h"
#include "game/shrine.h"
#include "shell/clock.h"
#include "shell/event.h"
#include "shell/keyscript.h"
#include "tests/data/temp_dir.h"
#include "tests/game/rules_fixture.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The reagents of one mixing, counted; taking one from the party as the
// spells' ingredients do.
class FakeIngredients : public ReagentPicks {
public:
    int counts[8] = {};
    bool addReagent(int r) override
    {
        if (c->party->getReagent(r) < 1)
            return false;
        c->party->adjustReagent(r, -1);
        ++counts[r];
        return true;
    }
    bool removeReagent(int r) override
    {
        if (!counts[r])
            return false;
        c->party->adjustReagent(r, 1);
        --counts[r];
        return true;
    }
    void revert() override
    {
        for (int r = 0; r < 8; ++r) {
            c->saveGame->reagents[r] = uint16_t(c->saveGame->reagents[r] + counts[r]);
            counts[r] = 0;
        }
    }
};

// What the game controller asked of the other parts, one line each.
struct PartsLog {
    static std::vector<std::string> calls;
    static bool talkAnswers;        // what discourseRun says
    static bool mixWorks;           // what spellMix says
    static int prerequisite;        // what spellCheckPrerequisites says
    static int paramType;
    static int searchFinds;         // what worldHooks.searchItem says

    static void add(const std::string& s) { calls.push_back(s); }
    static bool has(const std::string& s)
    {
        for (const std::string& l : calls)
            if (l == s)
                return true;
        return false;
    }
    static void install();
};

inline std::vector<std::string> PartsLog::calls;
inline bool PartsLog::talkAnswers;
inline bool PartsLog::mixWorks;
inline int PartsLog::prerequisite;
inline int PartsLog::paramType;
inline int PartsLog::searchFinds;

struct FakeDiscourse {
    std::string name;
    uint32_t count = 0;
};

inline void PartsLog::install()
{
    calls.clear();
    talkAnswers = true;
    mixWorks = true;
    prerequisite = 0;
    paramType = 0;
    searchFinds = 0;
    GameParts& p = gameParts;
    p = GameParts();
    p.engage = [](unsigned char id, const Creature* k) {
        add("engage " + std::to_string(id) + " " + (k ? k->getName() : "none"));
    };
    p.engageDungeon = [](Dungeon*, int room, int from) {
        add("room " + std::to_string(room) + " from " + std::to_string(from));
    };
    p.movePartyMember = [](Controller*, MoveEvent&) { add("combat move"); };
    p.combatMapForTile = [](const Tile* t, Object*) {
        add(std::string("battlefield ") + (t ? t->nameStr() : "none"));
        return uint8_t(40);
    };
    p.discourseNew = []() -> Discourse* {
        return reinterpret_cast<Discourse*>(new FakeDiscourse());
    };
    p.discourseLoad = [](Discourse* d, const char* name) -> const char* {
        auto* f = reinterpret_cast<FakeDiscourse*>(d);
        f->name = name;
        f->count = 2;
        add(std::string("load ") + name);
        return nullptr;
    };
    p.discourseCount = [](const Discourse* d) {
        return reinterpret_cast<const FakeDiscourse*>(d)->count;
    };
    p.discourseRun = [](Discourse* d, uint16_t n, Person* person) {
        auto* f = reinterpret_cast<FakeDiscourse*>(d);
        add("talk " + (f->name.empty() ? std::string("town") : f->name) + " " +
            std::to_string(n) + " " + person->getName());
        return talkAnswers;
    };
    p.discourseDelete = [](Discourse* d) { delete reinterpret_cast<FakeDiscourse*>(d); };
    p.itemUse = [](const char* w) { add(std::string("use ") + w); };
    p.spellGetName = [](int i) {
        static const char* names[26] = {
            "Awaken", "Blink", "Cure", "Dispell", "Energy Field", "Fireball", "Gate", "Heal",
            "Iceball", "Jinx", "Kill", "Light", "Magic missile", "Negate", "Open",
            "Protection", "Quickness", "Resurrect", "Sleep", "Tremor", "Undead", "View",
            "Winds", "X-it", "Y-up", "Z-down"};
        return names[i];
    };
    p.spellGetRequiredMP = [](int) { return 5; };
    p.spellGetParamType = [](int) { return paramType; };
    p.spellCheckPrerequisites = [](int, int) { return prerequisite; };
    p.spellCast = [](int i, int m, int param, int* error, bool) {
        add("cast " + std::to_string(i) + " by " + std::to_string(m) + " with " +
            std::to_string(param));
        *error = prerequisite;
        return prerequisite == 0;
    };
    p.spellGetErrorMessage = [](int, int e) -> const char* {
        return e == 1 ? "None Mixed!\n" : e ? "Failed!\n" : nullptr;
    };
    p.spellMix = [](int i, Ingredients*) {
        add("mix " + std::to_string(i));
        if (mixWorks)
            ++c->saveGame->mixtures[i];
        return mixWorks;
    };
    p.ingredientsNew = [] { return reinterpret_cast<Ingredients*>(new FakeIngredients()); };
    p.ingredientsDelete = [](Ingredients* i) { delete reinterpret_cast<FakeIngredients*>(i); };
    p.ingredientsPicks = [](Ingredients* i) -> ReagentPicks* {
        return reinterpret_cast<FakeIngredients*>(i);
    };
    p.ingredientsCheckMultiple = [](Ingredients* i, int n) {
        auto* f = reinterpret_cast<FakeIngredients*>(i);
        for (int r = 0; r < 8; ++r)
            if (f->counts[r] && c->saveGame->reagents[r] < n - 1)
                return false;
        return true;
    };
    p.ingredientsMultiply = [](Ingredients* i, int n) {
        auto* f = reinterpret_cast<FakeIngredients*>(i);
        for (int r = 0; r < 8; ++r)
            if (f->counts[r]) {
                c->saveGame->reagents[r] = uint16_t(c->saveGame->reagents[r] - (n - 1));
                f->counts[r] = uint16_t(f->counts[r] + n - 1);
            }
    };
    p.spellCastSfx = [](int, int, int, int) { add("cast sfx"); };
    p.spellCastVoc = [](int, int, int, int) { add("cast voice"); };
    p.destroyAllCreatures = [] { add("destroy all"); };
    p.itemSetDestroyAllCreaturesCallback = [](void (*f)()) {
        add(f ? "destroy callback" : "no destroy callback");
    };
    p.attack = [] { add("attack"); };
    p.destroy = [] { add("destroy"); };
    p.jimmy = [] { add("jimmy"); };
    p.opendoor = [] { add("open"); };
    p.openAt = [](const Coords& at) {
        add("openAt " + Fakes::at(at));
        return true;
    };
    p.board = [] { add("board"); };
    p.exitTransport = [] { add("x-it"); };
    p.getChest = [](int player) { add("chest " + std::to_string(player)); };
    p.fire = [] { add("fire"); };
    p.peer = [](bool gem) { add(gem ? "peer gem" : "peer"); };
    p.campBegin = [] { add("camp"); };
    p.innBegin = [] { add("inn"); };
    p.shrineEnter = [](Shrine* s) { add("shrine " + std::to_string(s->id)); };
    p.deathStart = [](int delay) { add("death " + std::to_string(delay)); };
    p.codexStart = [] { add("codex"); };
    p.cheatMenu = [](GameController*) { add("cheat menu"); };
    p.windCommand = [] { add("wind"); };
    p.hasInitiatedNewGame = [] { return false; };
    worldHooks.searchItem = [](const Coords& at, const char** name) {
        add("search " + Fakes::at(at));
        *name = searchFinds == 2 ? "Mandrake Root" : nullptr;
        return searchFinds;
    };
}

// The sound interface over an engine that only records the effects played
// ("play 25") and a time they are cut at ("until 2000").
inline SoundEngine recordingSoundEngine()
{
    SoundEngine e{};
    e.startup = [](int, int, int, int, const char*) -> const char* { return nullptr; };
    e.shutdown = [] {};
    e.suspend = [](int) { return 0; };
    e.control = [](int, int, int) {};
    e.setParameter = [](int, int, int param, float value) {
        if (param == TROMEL_END_TIME)
            PartsLog::add("until " + std::to_string(int(value * 1000.0f + 0.5f)));
    };
    e.loadBuffer = [](int, const char*, uint32_t, uint32_t) { return 0.0; };
    e.freeBuffers = [](int, int) {};
    e.playSource = [](int, uint32_t buffer, int) {
        PartsLog::add("play " + std::to_string(buffer));
    };
    e.playStream = [](int, const char*, uint32_t, uint32_t, int) { return 0; };
    e.playStreamPart = [](int, double, double, int) {};
    return e;
}

class GameTest : public RulesTest {
protected:
    TempDir dir;
    Image* screenImage = nullptr;
    Image* glyphs = nullptr;
    Image* savedCharset = nullptr;
    ImageInfo charsetInfo;
    Screen screen{};
    std::unique_ptr<char[]> textBuffer{new char[SCREEN_TEXT_BUFFER]};
    VirtualClock clock;
    std::unique_ptr<ScriptedInput> input;
    EventHandler* handler = nullptr;
    GameController* game = nullptr;
    std::vector<std::string> shown;     // the lines of text shown
    SoundEngine savedEngine{};

    void SetUp() override
    {
        RulesTest::SetUp();
        screenImage = Image::create(320, 200);
        screenImage->fill(Image::black);
        Image::screen = screenImage;
        // Every glyph lights a pixel: the sink is told of each one drawn.
        glyphs = Image::create(8, 8 * 256);
        glyphs->fill(RGBA{255, 255, 255, 255});
        charsetInfo.image = glyphs;
        savedCharset = TextView::charset;
        TextView::charset = glyphs;
        screen.textBuffer = textBuffer.get();
        screen.charset = &charsetInfo;
        screen.textColor = SCREEN_TEXT_PLAIN;
        screen.needPrompt = 1;
        qel.screen = &screen;
        screenSetTextSink(
            [](const char* line, size_t n, void* self) {
                static_cast<GameTest*>(self)->shown.emplace_back(line, n);
            },
            this);

        eventDevices.clock = &clock;
        keys({});
        handler = new EventHandler(250, 41);
        qel.eventHandler = handler;
        qel.stage = QEL_STAGE_GAME;
        settings.userPath = dir.path() + "/";

        gameInstallHooks();
        // The screen and the sound as the rules' fakes record them, the
        // rest as the game controller answers them.
        worldHooks.playSound = [](int s) { Fakes::add("sound " + std::to_string(s)); };
        worldHooks.screenWait = [](int) {};
        PartsLog::install();
        savedEngine = soundEngine;
        soundEngine = recordingSoundEngine();
        settings.musicVol = 5;
        settings.soundVol = 5;
        soundSetVolume(5);

        fillSave({character("Tamsin", CLASS_MAGE, 100, 100, SEX_FEMALE)});
        save.x = 5;
        save.y = 5;
        save.dngLevel = 0xFFFF;
        save.orientation = 0;
        save.sextants = 0;
        qel.saveGame = &save;
    }

    void TearDown() override
    {
        delete game;
        game = nullptr;
        qel.gameController = nullptr;
        // The maps belong to the configuration that the tests share.
        for (uint32_t id = 0; id < 4; ++id)
            if (Map* m = config->map(id)) {
                m->clearObjects();
                m->annotations.clear();
            }
        qel.saveGame = nullptr;
        qel.eventHandler = nullptr;
        delete handler;
        eventDevices = EventDevices();
        screenSetTextSink(nullptr, nullptr);
        qel.screen = nullptr;
        charsetInfo.image = nullptr;
        TextView::charset = savedCharset;
        Image::screen = nullptr;
        delete screenImage;
        delete glyphs;
        gameParts = GameParts();
        soundSetVolume(0);
        soundEngine = savedEngine;
        qel.stage = 0;
        RulesTest::TearDown();
    }

    // The keys that the prompts read next, then a wait that never ends, so
    // that a loop waiting for time is never told that the window closed.
    void keys(const std::vector<std::string>& lines)
    {
        input.reset(new ScriptedInput(&clock));
        std::string script;
        // A loop hands every key waiting to the controller on top, so each
        // answer comes a frame after the one before.
        for (const std::string& l : lines)
            script += l + "\nwait 1\n";
        std::string error;
        EXPECT_TRUE(input->addScript(script, &error)) << error;
        input->pushWait(0x7fffffff);
        eventDevices.input = input.get();
    }

    // A game started as the program starts one, from the save record.
    void start()
    {
        delete game;
        game = new GameController();
        qel.gameController = game;
        ASSERT_TRUE(game->initContext());
        handler->pushController(game);
        clearLog();
    }

    // Presses a key as the event loop would, the prompts reading `answers`.
    void press(int key, const std::vector<std::string>& answers = {})
    {
        keys(answers);
        game->keyPressed(key);
    }

    void clearLog()
    {
        screenFlushText();
        shown.clear();
        Fakes::clear();
        PartsLog::calls.clear();
    }

    // The text shown since the log was cleared, lines joined by newlines,
    // without the blanks the prompt glyph leaves at their start.
    std::string text()
    {
        screenFlushText();
        std::string all;
        for (std::string l : shown) {
            size_t start = l.find_first_not_of(' ');
            l = start == std::string::npos ? "" : l.substr(start);
            if (l.empty())
                continue;
            all += (all.empty() ? "" : "\n") + l;
        }
        return all;
    }

    // The same as one line: what was said, whatever the word wrap made of it.
    std::string said()
    {
        std::string t = text();
        for (char& ch : t)
            if (ch == '\n')
                ch = ' ';
        return t;
    }

    Coords at() const { return c->location->coords; }
    uint32_t moves() const { return c->saveGame->moves; }
    Map* world() { return config->map(0); }
};

#endif

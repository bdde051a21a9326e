// The tests of fights and spells: our own base module as the build makes
// it (Varnel-IV.mod with the played-game files, so the combat maps,
// dungeon rooms, creatures and weapons are our world's), loaded once for
// the test program; a game context over a save record the test fills in;
// an event loop on a virtual clock whose keys come from a script; the
// recording fakes of the rules' tests for the screen and the world
// actions, with a location stack of their own for the game controller's
// map changes; and combat's own entries installed for real.
#ifndef TESTS_GAME_COMBAT_FIXTURE_H
#define TESTS_GAME_COMBAT_FIXTURE_H

#include "data/config.h"
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/tile.h"
#include "display/tiledata.h"
#include "display/tileset.h"
#include "game/combat.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/dungeon.h"
#include "game/game.h"
#include "game/gamedata.h"
#include "game/location.h"
#include "game/party.h"
#include "game/spell.h"
#include "game/stats.h"
#include "game/worldhooks.h"
#include "shell/clock.h"
#include "shell/event.h"
#include "shell/keyscript.h"
#include "shell/presenter.h"
#include "tests/game/rules_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Our module, loaded once for the test program from the built content;
// the built content is a search root while a test runs, for the maps
// loaded on first use.
class OurModule {
public:
    static Config* get()
    {
        sst_init(&qel.searchPaths, 2, 64);
        sst_append(&qel.searchPaths, QEL_CONTENT_DIR, -1);
        static OurModule* one = new OurModule();
        qel.config = one->config_;
        return one->config_;
    }
    static void release() { sst_free(&qel.searchPaths); }

private:
    OurModule()
    {
        tiledata_installConfigBuilders();
        gamedata_installConfigBuilders();
        config_ = configInit("Varnel-IV", nullptr);
        Tile::initSymbols(config_);
    }

    Config* config_ = nullptr;
};

// The game controller as far as a fight meets it: the controller beneath
// the fight, which counts the turns it is asked to finish.
class GameStandIn : public TurnController {
public:
    void finishTurn() override { ++turns; }
    int turns = 0;
};

class CombatTest : public ::testing::Test {
protected:
    Config* config = nullptr;
    Settings settings;
    NotifyList bus{};
    SaveGame save{};
    VirtualClock clock;
    ScriptedInput input{&clock};
    NullPresenter presenter;
    EventHandler* handler = nullptr;
    GameStandIn game;

    void SetUp() override
    {
        config = OurModule::get();
        worldHooks = WorldHooks();
        gameParts = GameParts();
        Fakes::clear();
        Fakes::install();
        installMapChanges();
        installPaths();
        combat_install();
        installGameFakes();
        zephel_randomSeed(config->zephelThread(), 1);
        qel.settings = &settings;
        notify_init(&bus, 8);
        qel.notifyBus = &bus;
        eventDevices.clock = &clock;
        eventDevices.input = &input;
        eventDevices.presenter = &presenter;
        handler = new EventHandler(250, 41);
        qel.eventHandler = handler;
        qel.stage = QEL_STAGE_GAME;
        handler->pushController(&game);
        notify_listen(&bus, 1u << SENDER_LOCATION, &CombatTest::moved, nullptr);
        collisionOverride = false;
    }

    // The game controller's part of a move: on a combat map it goes to the
    // fight on top of the controller stack.
    static void moved(int, void* payload, void*)
    {
        MoveEvent* e = static_cast<MoveEvent*>(payload);
        if (e->location->map->type == MAPTYPE_COMBAT && gameParts.movePartyMember)
            gameParts.movePartyMember(qel.eventHandler->getController(), *e);
    }

    void TearDown() override
    {
        // A fight the test left running goes with its controller.
        while (handler->getController() && handler->getController() != &game)
            handler->popController();
        delete c;
        c = nullptr;
        delete handler;
        qel.eventHandler = nullptr;
        eventDevices = EventDevices();
        qel.stage = 0;
        Tile::contextOpacity = nullptr;
        worldHooks = WorldHooks();
        gameParts = GameParts();
        qel.notifyBus = nullptr;
        notify_free(&bus);
        qel.settings = nullptr;
        for (uint32_t id : {0u, 17u, 33u, 36u, 46u, 51u})
            if (Map* m = config->map(id)) {
                m->clearObjects();
                m->annotations.clear();
            }
        OurModule::release();
    }

    // The game controller's map changes on a location stack of the test's
    // own: a map pushed with its middle as the start, and the top left.
    static void installMapChanges()
    {
        worldHooks.setMap = [](Map* m, bool, const Portal*, TurnController* completer) {
            Fakes::add("setMap " + std::to_string(m->id));
            LocationContext kind = m->type == MAPTYPE_COMBAT    ? CTX_COMBAT
                                   : m->type == MAPTYPE_DUNGEON ? CTX_DUNGEON
                                   : m->type == MAPTYPE_WORLD   ? CTX_WORLD
                                                                : CTX_CITY;
            c->location = new Location(Coords(m->width / 2, m->height / 2, 0), m, 0, kind,
                                       completer, c->location);
        };
        worldHooks.exitToParentMap = [] {
            Fakes::add("exit");
            if (!c->location || !c->location->prev)
                return false;
            Map* left = c->location->map;
            if (left != c->location->prev->map) {
                left->annotations.clear();
                left->clearObjects();
            }
            locationFree(&c->location);
            return true;
        };
    }

    // The cells an action passes, as the world actions make them: from
    // the origin outward, ending at the map's edge and before a cell the
    // pass test refuses.
    static void installPaths()
    {
        worldHooks.actionPath = [](int mask, int valid, const Coords& from, int lo, int hi,
                                   bool (*pass)(const Tile*), bool includeBlocked) {
            std::vector<Coords> cells;
            int dx = (mask & 0x02) ? -1 : (mask & 0x08) ? 1 : 0;
            int dy = (mask & 0x04) ? -1 : (mask & 0x10) ? 1 : 0;
            if ((dx && !(valid & (dx < 0 ? 0x02 : 0x08))) || (dy && !(valid & (dy < 0 ? 0x04 : 0x10))))
                return cells;
            Map* map = c->location->map;
            Coords at = from;
            for (int i = 0; i <= hi; ++i) {
                if (i >= lo) {
                    if (map_outOfBounds(map, at))
                        break;
                    const Tile* t = map->tileTypeAt(at, 1);
                    if (pass && !includeBlocked && !pass(t))
                        break;
                    cells.push_back(at);
                    if (pass && includeBlocked && !pass(t))
                        break;
                }
                map_move(at, dx, dy, map);
            }
            return cells;
        };
    }

    // The parts of the game beside combat: what they were asked, logged.
    static void installGameFakes()
    {
        GameParts& p = gameParts;
        p.deathStart = [](int delay) { Fakes::add("death " + std::to_string(delay)); };
        p.getChest = [](int who) { Fakes::add("chest " + std::to_string(who)); };
        p.peer = [](bool gem) { Fakes::add(gem ? "peer gem" : "peer"); };
        p.itemUse = [](const char* word) { Fakes::add(std::string("use ") + word); };
        p.destroyAllCreatures = [] {
            Fakes::add("destroy all");
            if (CombatMap* m = getCombatMap())
                for (Creature* k : m->getCreatures())
                    m->removeObject(k, true);
        };
    }

    Tileset* tiles() { return config->tileset(); }
    uint16_t tile(const char* name)
    {
        Tile* t = tiles()->getByName(config->intern(name));
        EXPECT_TRUE(t) << name;
        return t ? t->id : 0;
    }
    const Tile* tileType(const char* name) { return tiles()->get(tile(name)); }
    const Creature* creature(const char* name) { return Creature::getByName(name); }

    // A save record of these members, karma 50 each, some food and gold;
    // fighters carry the module's magic sword and plate.
    void fillSave(std::initializer_list<SaveGamePlayerRecord> people)
    {
        rulesfixture_fillSave(save, people, config->usaveIds()->varnelId(MapTile(tile("avatar"))));
        save.dngLevel = 0;
    }
    static SaveGamePlayerRecord hero(const char* name, int hp = 900)
    {
        SaveGamePlayerRecord r = RulesTest::character(name, CLASS_FIGHTER, hp, hp);
        r.weapon = 12;      // Magic Sword
        r.armor = 4;        // Plate Mail
        r.str = 30;
        return r;
    }

    // A game over the save record whose party stands at `at` on map.
    void startGame(Map* map, const Coords& at, LocationContext kind = CTX_WORLD)
    {
        delete c;
        c = new Context();
        c->saveGame = &save;
        c->location = new Location(at, map, 0, kind, &game, nullptr);
        c->party = new Party(&save);
        c->stats = new StatsArea();
        c->windDirection = DIR_NORTH;
        Tile::contextOpacity = &c->opacity;
    }

    void seed(uint32_t s) { zephel_randomSeed(config->zephelThread(), s); }

    // Keys written as in a key script, one a line.
    void keys(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(input.addScript(text, &error)) << error;
    }
    // Runs the event loop until the keys run out.
    void run() { handler->run(); }
    // Keeps the keys from running out (which closes the window) while a
    // test calls the controller itself.
    void hold() { input.pushWait(UINT32_MAX); }

    // Whether the message area was given the text, colour codes left out.
    static bool said(const std::string& text) { return shown().find(text) != std::string::npos; }
    static std::string shown()
    {
        std::string plain;
        for (char ch : Fakes::messages)
            if (ch < 19 || ch > 25)
                plain += ch;
        return plain;
    }
};

// A fight on the open field (combat map 46) against one creature of a
// kind, sturdy enough to stand through a test, which the test moves where
// it wants it.
class FieldTest : public CombatTest {
protected:
    Map* world = nullptr;
    CombatController* fight = nullptr;
    CombatMap* field = nullptr;

    void begin(std::initializer_list<SaveGamePlayerRecord> people, const char* kind = "Orc")
    {
        fillSave(people);
        world = config->map(0);
        startGame(world, Coords(231, 136));
        Creature* k = world->addCreature(creature(kind), Coords(231, 135));
        seed(3);
        CombatController::engage(46, k);
        fight = CombatController::current();
        ASSERT_TRUE(fight);
        field = fight->map;
        std::vector<Creature*> foes = field->getCreatures();
        for (size_t i = 1; i < foes.size(); ++i)
            field->removeObject(foes[i], true);
        foe()->setHp(30000);    // it stands through every test
        Fakes::log.clear();
        Fakes::messages.clear();
    }
    Creature* foe() { return field->getCreatures().at(0); }
    PartyMember* member(int i) { return fight->party[size_t(i)]; }
};

#endif

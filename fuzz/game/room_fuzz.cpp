// A fight in a dungeon room of arbitrary contents (a room record is outside
// input: the played game's dungeon file), played through the event loop
// with keys the input chooses: moves, attacks in a direction, passes,
// chests, the active player and the debug keys.  The room's creature
// tiles, start squares and triggers are taken as the loader leaves them,
// unchecked, so the fight must cope with starts off the room and tiles no
// creature shows.
//
// Input: the party (byte 0: members 1 to 8 in the low three bits, the side
// the party enters from in the next two), byte 1 the weapon of every
// member, then the 256-byte room record (zero-filled when shorter), then
// one byte a key.
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/image.h"
#include "display/textview.h"
#include "display/tileset.h"
#include "fuzz/game/fuzz_config.h"
#include "game/combat.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/dungeon.h"
#include "game/game.h"
#include "game/location.h"
#include "game/party.h"
#include "game/stats.h"
#include "game/worldhooks.h"
#include "shell/clock.h"
#include "shell/event.h"
#include "shell/keyscript.h"
#include "shell/presenter.h"

#include <cstring>
#include <vector>

namespace {

const char kConf[] =
    "context [\n"
    "armour: [ \"Skin\" 0,255 \"Cloth\" 8,255 ]\n"
    "weapons: [ \"Hnd\" \"Hands\" 0,8,0,255  \"Dag\" \"Dagger\" 1,24,2,255\n"
    "  \"Oil\" \"Flaming Oil\" 5,64,5,255 fire_field miss_flash fire_field\n"
    "  \"Hal\" \"Halberd\" 2,96,128,255  \"MAx\" \"Magic Axe\" 1,96,258,255\n"
    "  \"Bow\" \"Bow\" 4,48,64,255  \"Wnd\" \"Magic Wand\" 6,160,8,255 magic_flash magic_flash none ]\n"
    "creatures: [\n"
    "  0,0,0,100,0,0 \"Mage\" mage 0,0,0,0,0  1,0,0,100,0,0 \"Bard\" bard 0,0,0,0,0\n"
    "  2,0,0,100,0,0 \"Fighter\" fighter 0,0,0,0,0  3,0,0,100,0,0 \"Druid\" druid 0,0,0,0,0\n"
    "  4,0,0,100,0,0 \"Tinker\" tinker 0,0,0,0,0  5,0,0,100,0,0 \"Paladin\" paladin 0,0,0,0,0\n"
    "  6,0,0,100,0,0 \"Ranger\" ranger 0,0,0,0,0  7,0,0,100,0,0 \"Shepherd\" shepherd 0,0,0,0,0\n"
    "  8,0,0,40,4,2 \"Rat\" rat 1024,0,0,0,0\n"
    "  9,0,0,60,6,2 \"Slime\" slime 16384,0,0,0,0\n"
    "  10,0,0,90,8,2 \"Gazer\" gazer 4,0,2,1,0 random random none none\n"
    "  11,0,0,70,8,2 \"Ghost\" ghost 4360,48,0,3,0 fire_field miss_flash none none\n"
    "  12,0,0,120,12,2 \"Golem\" golem 128,0,0,1,0 magic_flash miss_flash none none ]\n"
    "imagesets: [] drawlists: [] tileanims: [] layouts: [] maps: []\n"
    "tilerules: [ default 0,0  land 0,0,126,126,1536,0  being 0,0,0,126,0,0\n"
    "  rock 0,0,0,126,0,12  fire 0,1,126,126,8,0  sleepf 0,2,126,126,8,0\n"
    "  poison 0,3,126,126,8,0  energy 0,5,0,126,8,0 ]\n"
    "tileset: [\n"
    "  brick_floor land none none none 1,0,0  brick_wall rock none none none 1,1,0\n"
    "  avatar default none none none 1,0,0  corpse default none none none 1,0,0\n"
    "  chest default none none none 1,0,0  hit_flash default none none none 1,0,0\n"
    "  miss_flash default none none none 1,0,0  magic_flash default none none none 1,0,0\n"
    "  fire_field fire none none none 1,0,0  sleep_field sleepf none none none 1,0,0\n"
    "  poison_field poison none none none 1,0,0  energy_field energy none none none 1,0,0\n"
    "  mage being none none none 1,0,0  bard being none none none 1,0,0\n"
    "  fighter being none none none 1,0,0  druid being none none none 1,0,0\n"
    "  tinker being none none none 1,0,0  paladin being none none none 1,0,0\n"
    "  ranger being none none none 1,0,0  shepherd being none none none 1,0,0\n"
    "  rat being none none none 1,0,0  slime being none none none 1,0,0\n"
    "  gazer being none none none 1,0,0  ghost being none none none 1,0,0\n"
    "  golem being none none none 1,0,0 ]\n"
    "saveids: [ brick_floor brick_wall avatar corpse chest hit_flash miss_flash magic_flash\n"
    "  fire_field sleep_field poison_field energy_field mage bard fighter druid tinker\n"
    "  paladin ranger shepherd rat slime gazer ghost golem ]\n"
    "voiceparts: [] unused: none vendors: [] egapalette: none\n"
    "]\n";

// The keys a byte chooses: the cursor keys, the attack (its direction is
// the next key), pass, chest, ztats-free commands that take a turn, the
// active player, and the debug keys.
const char* const kKeys[] = {"Up", "Down", "Left", "Right", "a", "Space", "g", "b",
                             "0", "1", "2", "3", "l", "t", "Ctrl-e", "F1", "+", "-",
                             "Enter", "7"};

// The cells of an action, as the world actions give them: outward from the
// origin, ending at the map's edge and before a cell the test refuses.
std::vector<Coords> actionPath(int mask, int, const Coords& from, int lo, int hi,
                               bool (*pass)(const Tile*), bool)
{
    std::vector<Coords> cells;
    int dx = (mask & 0x02) ? -1 : (mask & 0x08) ? 1 : 0;
    int dy = (mask & 0x04) ? -1 : (mask & 0x10) ? 1 : 0;
    Map* map = c->location->map;
    Coords at = from;
    for (int i = 0; i <= hi && (dx || dy); ++i) {
        if (i >= lo) {
            if (map_outOfBounds(map, at))
                break;
            if (pass && !pass(map->tileTypeAt(at, 1)))
                break;
            cells.push_back(at);
        }
        map_move(at, dx, dy, map);
    }
    return cells;
}

void installHooks()
{
    WorldHooks& h = worldHooks;
    h = WorldHooks();
    worldhooks_installRules();
    h.message = [](const char*) {};
    h.playSound = [](int) {};
    h.soundDuration = [](int) { return 0; };
    h.musicPlayLocale = [] {};
    h.messageCenter = [](const char*, int) {};
    h.updateScreen = [] {};
    h.redrawCell = [](const Coords&) { return true; };
    h.screenWait = [](int) {};
    h.flashTile = [](const Coords&, uint16_t, int) {};
    h.spellEffect = [](int, int, int) {};
    h.actionPath = actionPath;
    h.setMap = [](Map* m, bool, const Portal*, TurnController* completer) {
        c->location = new Location(Coords(5, 5), m, 0, CTX_COMBAT, completer, c->location);
    };
    h.exitToParentMap = [] {
        if (!c->location || !c->location->prev)
            return false;
        c->location->map->annotations.clear();
        c->location->map->clearObjects();
        locationFree(&c->location);
        return true;
    };
    combat_install();
    gameParts.deathStart = [](int) {};
    gameParts.getChest = [](int) {};
    gameParts.destroyAllCreatures = [] {
        if (CombatMap* m = getCombatMap())
            for (Creature* k : m->getCreatures())
                m->removeObject(k, true);
    };
}

// The game controller as far as a fight meets it.
class GameStandIn : public TurnController {
public:
    void finishTurn() override {}
};

// The game controller's part of a move: on a combat map it goes to the
// fight on top of the controller stack.
void moved(int, void* payload, void*)
{
    MoveEvent* e = static_cast<MoveEvent*>(payload);
    if (e->location->map->type == MAPTYPE_COMBAT)
        gameParts.movePartyMember(qel.eventHandler->getController(), *e);
}

struct World {
    NotifyList bus{};
    Settings settings;
    Dungeon dungeon;

    World()
    {
        fuzzconfig_make(kConf, "room_fuzz");
        notify_init(&bus, 8);
        qel.notifyBus = &bus;
        notify_listen(&bus, 1u << SENDER_LOCATION, moved, nullptr);
        qel.settings = &settings;
        settings.debug = true;
        Image::screen = Image::create(320, 200);
        Image* glyphs = Image::create(8, 8 * 256);
        glyphs->fill(Image::black);
        TextView::charset = glyphs;
        uint16_t floor = qel.config->tileset()->getByName(qel.config->intern("brick_floor"))->id;
        dungeon.type = MAPTYPE_DUNGEON;
        dungeon.id = 17;
        dungeon.width = dungeon.boundWidth = dungeon.height = dungeon.boundHeight = 8;
        dungeon.levels = 1;
        dungeon.tileset = qel.config->tileset();
        dungeon.data = new uint16_t[64];
        for (int i = 0; i < 64; ++i)
            dungeon.data[i] = floor;
        dungeon.roomCount = 1;
        dungeon.rooms = new DungeonRoom[1]();
        dungeon.roomMaps = new CombatMap*[1];
        CombatMap* room = new CombatMap();
        room->type = MAPTYPE_COMBAT;
        room->border_behavior = 2;
        room->width = room->boundWidth = room->height = room->boundHeight = 11;
        room->flags = NO_LINE_OF_SIGHT;
        room->tileset = qel.config->tileset();
        room->data = new uint16_t[121];
        dungeon.roomMaps[0] = room;
    }
};

// The room record's fields from its 256 bytes, as the map loader reads
// them; the tile bytes are taken as tile ids of the small tile set.
void readRoom(const uint8_t* b, DungeonRoom* r, CombatMap* map, uint16_t tiles)
{
    for (int i = 0; i < DungeonRoom::kTriggers; ++i) {
        const uint8_t* t = b + 4 * i;
        r->triggers[i] = {uint16_t(t[0] % tiles), uint8_t(t[1] >> 4), uint8_t(t[1] & 15),
                          uint8_t(t[2] >> 4), uint8_t(t[2] & 15), uint8_t(t[3] >> 4),
                          uint8_t(t[3] & 15)};
    }
    for (int i = 0; i < DungeonRoom::kCreatures; ++i) {
        // Mostly the tiles of the creatures (the last five of the set), at
        // times any tile.
        int t = b[16 + i];
        r->creatureTiles[i] = uint16_t(t == 0 ? 0 : (t & 0x80) ? t % tiles : tiles - 1 - t % 5);
        r->creatureStartX[i] = b[32 + i];
        r->creatureStartY[i] = b[48 + i];
    }
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < DungeonRoom::kPartyStarts; ++i) {
            r->partyStartX[s][i] = b[64 + 16 * s + i];
            r->partyStartY[s][i] = b[72 + 16 * s + i];
        }
    for (int i = 0; i < 121; ++i)
        map->data[i] = uint16_t(b[128 + i] % tiles);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* w = new World();
    if (size < 2)
        return 0;
    installHooks();
    uint8_t record[256] = {};
    std::memcpy(record, data + 2, size - 2 < sizeof record ? size - 2 : sizeof record);
    CombatMap* room = w->dungeon.roomMaps[0];
    readRoom(record, &w->dungeon.rooms[0], room, uint16_t(qel.config->tileset()->count));

    SaveGame g = {};
    SaveGamePlayerRecord hero;
    hero.init();
    std::strcpy(hero.name, "Hero");
    hero.hp = hero.hpMax = 300;
    hero.str = hero.dex = hero.intel = 25;
    hero.weapon = data[1] % 8;
    g.init(hero);
    int members = 1 + (data[0] & 7);
    for (int i = 0; i < members; ++i) {
        g.players[i] = hero;
        g.players[i].profession = i;
    }
    g.members = uint16_t(members);
    g.weapons[hero.weapon] = 3;

    VirtualClock clock;
    ScriptedInput input(&clock);
    NullPresenter presenter;
    eventDevices.clock = &clock;
    eventDevices.input = &input;
    eventDevices.presenter = &presenter;
    EventHandler* handler = new EventHandler(250, 41);
    qel.eventHandler = handler;
    qel.stage = QEL_STAGE_GAME;
    GameStandIn game;
    handler->pushController(&game);

    c = new Context();
    c->saveGame = &g;
    c->location = new Location(Coords(3, 3), &w->dungeon, 2, CTX_DUNGEON, &game, nullptr);
    c->party = new Party(&g);
    c->stats = new StatsArea();
    Tile::contextOpacity = &c->opacity;

    for (size_t i = 2 + sizeof record; i < size; ++i) {
        WindowEvent ev;
        if (keyscript_key(kKeys[data[i] % (sizeof kKeys / sizeof kKeys[0])], &ev))
            input.push(ev);
        input.pushWait(300);
    }
    CombatController::engageDungeon(&w->dungeon, 0, Direction(1 + ((data[0] >> 3) & 3)));
    handler->run();

    while (handler->getController() && handler->getController() != &game)
        handler->popController();
    delete c;
    c = nullptr;
    delete handler;
    qel.eventHandler = nullptr;
    eventDevices = EventDevices();
    room->annotations.clear();
    room->clearObjects();
    Tile::contextOpacity = nullptr;
    return 0;
}

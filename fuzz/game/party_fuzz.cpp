// The party over an arbitrary save record ("party.sav" is outside input),
// then a run of the operations the game, the scripts and the fights apply
// to it, with redraws of the statistics area in the views the input
// chooses.  The record is taken as the loader leaves it (its names
// end within their 16 bytes) but without the loader's range check, so the
// party must cope with counts and indexes past its tables too.
//
// Input: the 502 bytes of the record (zero-filled when shorter), then
// operations of three bytes: the operation, and two arguments.
#include "data/notify.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/image.h"
#include "display/textview.h"
#include "display/tileset.h"
#include "fuzz/game/fuzz_config.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/location.h"
#include "game/party.h"
#include "game/stats.h"
#include "game/worldhooks.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The tables are short so that small indexes run off their ends: four armours and four weapons
// against indexes up to 5 in the operations. The runs in saveids add up to 41, so a played-game
// byte of 41 or more names no tile here; 24 to 27, for example, are the ship.
const char kConf[] =
    "context [\n"
    "armour: [ \"Skin\" 0,255 \"Cloth\" 8,255 \"Leather\" 16,255 \"Plate Mail\" 32,36 ]\n"
    "weapons: [ \"Hnd\" \"Hands\" 0,8,0,255  \"Dag\" \"Dagger\" 1,24,2,255\n"
    "  \"Bow\" \"Bow\" 4,48,0,234  \"Wnd\" \"Magic Wand\" 6,160,8,9 ]\n"
    "creatures: [\n"
    "  0,0,0,100,0,0 \"Mage\" mage 0,0,0,0,0  1,0,0,100,0,0 \"Bard\" bard 0,0,0,0,0\n"
    "  2,0,0,100,0,0 \"Fighter\" fighter 0,0,0,0,0  3,0,0,100,0,0 \"Druid\" druid 0,0,0,0,0\n"
    "  4,0,0,100,0,0 \"Tinker\" tinker 0,0,0,0,0  5,0,0,100,0,0 \"Paladin\" paladin 0,0,0,0,0\n"
    "  6,0,0,100,0,0 \"Ranger\" ranger 0,0,0,0,0  7,0,0,100,0,0 \"Shepherd\" shepherd 0,0,0,0,0 ]\n"
    "imagesets: [] drawlists: [] tileanims: [] layouts: [] maps: []\n"
    "tilerules: [ default 0,0  land 0,0,126,126,1536,0  deep 0,0,0,126,2048,3\n"
    "  being 0,0,0,126,0,0  ship 0,0,126,126,1,0  horse 0,0,126,126,2,0\n"
    "  balloon 0,0,126,126,4,0 ]\n"
    "tileset: [\n"
    "  grass land none none none 1,0,0  deep_water deep none none none 1,0,0\n"
    "  avatar default none none none 1,0,0  ship ship none none wnes 4,0,0\n"
    "  horse horse none none we 2,0,0  balloon balloon none none none 1,0,0\n"
    "  corpse default none none none 1,0,0  brick_floor land none none none 1,0,0\n"
    "  mage being none none none 1,0,0  bard being none none none 1,0,0\n"
    "  fighter being none none none 1,0,0  druid being none none none 1,0,0\n"
    "  tinker being none none none 1,0,0  paladin being none none none 1,0,0\n"
    "  ranger being none none none 1,0,0  shepherd being none none none 1,0,0 ]\n"
    "saveids: [ 8 grass 8 deep_water 8 avatar 4 ship 2 horse 2 balloon corpse brick_floor\n"
    "  mage bard fighter druid tinker paladin ranger shepherd ]\n"
    "voiceparts: [] unused: none vendors: [] egapalette: none\n"
    "]\n";

// Maps of the kinds the party's rules tell apart: the world and a fight.
template <class M>
M* makeMap(int type, uint16_t tile)
{
    // Needs qel.config in place, for the tile set. The map owns 64 cells, which fits the 8 by 8
    // size set here; the two have to change together.
    M* m = new M();
    m->type = uint8_t(type);
    m->width = m->boundWidth = m->height = m->boundHeight = 8;
    m->tileset = qel.config->tileset();
    m->data = new uint16_t[64];
    for (int i = 0; i < 64; ++i)
        m->data[i] = tile;
    return m;
}

void installHooks()
{
    WorldHooks& h = worldHooks;
    worldhooks_installRules();
    h.message = [](const char*) {};
    h.playSound = [](int) {};
    h.soundDuration = [](int) { return 0; };
}

// What outlives a single input: the configuration, the notify bus, the images and both maps.
// Anything an input leaves on a map would be met by the next one, so run clears the fight's map at
// its end.
struct World {
    NotifyList bus{};
    Image* screen = nullptr;
    Image* glyphs = nullptr;
    Map* world = nullptr;
    CombatMap* field = nullptr;

    World()
    {
        // Comes first because the tile set and the interned names below are reached through
        // qel.config.
        fuzzconfig_make(kConf, "party_fuzz");
        notify_init(&bus, 8);
        qel.notifyBus = &bus;
        screen = Image::create(320, 200);
        Image::screen = screen;
        // One column of 256 glyphs, 8 pixels square, hence 2048 pixels high.
        glyphs = Image::create(8, 8 * 256);
        glyphs->fill(Image::black);
        TextView::charset = glyphs;
        uint16_t grass = qel.config->tileset()->getByName(qel.config->intern("grass"))->id;
        world = makeMap<Map>(MAPTYPE_WORLD, grass);
        field = makeMap<CombatMap>(MAPTYPE_COMBAT, grass);
    }
};

// Applies the operations through the global context, which must already hold the party, the
// location and the statistics area. Many arguments are reduced to a range slightly wider than the
// valid one, so that both good and bad indexes occur.
void run(SaveGame& g, World& w, const uint8_t* ops, size_t n)
{
    Party* p = c->party;
    Location* outside = c->location;
    // Lives on the stack with the outer location as its parent, so c->location may point to it
    // only while this function runs.
    Location fight(Coords(1, 1), w.field, 0, CTX_COMBAT, nullptr, outside);
    // One or two bytes left over at the end are ignored.
    for (size_t i = 0; i + 3 <= n; i += 3) {
        const int op = ops[i], a = ops[i + 1], b = ops[i + 2];
        const int8_t sa = int8_t(a), sb = int8_t(b);
        // The top bit of the second argument picks the map, and the same byte still serves as the
        // operation's value: whatever happens in the fight has b of 128 or more.
        c->location = (b & 0x80) ? &fight : outside;
        Map* map = c->location->map;
        // Index 8 lies past the eight player records, and a small party has fewer members still,
        // so the cases below test m before use.
        PartyMember* m = p->member(a % 9);
        switch (op % 24) {
        case 0: p->adjustKarma(a); break;
        // Signed, up to about 3.2 million either way, to push the food count past both of its
        // ends.
        case 1: p->adjustFood(sa * 100 * b); break;
        case 2: p->adjustGold(sa * b); break;
        case 3: p->endTurn(); break;
        case 4: if (m) m->heal(b % 9); break;
        case 5:
            if (m) {
                // A member has to stand on the fight's map before being hurt there; the remainders
                // keep the square inside 8 by 8. Outside the fight the damage is applied without
                // placing anyone.
                if (map == w.field && !map->objectPresent(m))
                    map->addObject(m, Coords(b % 8, a % 8));
                m->applyDamage(map, b, false);
            }
            break;
        case 6:
            if (m) {
                m->awardXp(b * 40);
                m->advanceLevel();
            }
            break;
        // The name comes from the record itself, so it can be that of someone already in the
        // party, or empty.
        case 7: p->join(g.players[a % 8].name); break;
        // Both positions run from -1 to 8, one beyond each end of the eight players.
        case 8: p->swapPlayers(a % 10 - 1, b % 10 - 1); break;
        case 9:
            // The parity of b survives the remainder by 6, so armour gets indexes 1, 3 and 5, and
            // weapons 0, 2 and 4; 5 and 4 lie past the tables.
            if (m && (b & 1))
                m->setArmor(qel.config->armor(uint32_t(b % 6)));
            else if (m)
                m->setWeapon(qel.config->weapon(uint32_t(b % 6)));
            break;
        case 10: p->applyEffect(a % 10 - 1, map, b % 9); break;
        case 11: p->reviveParty(); break;
        case 12:
            if (a & 1)
                p->lightTorch(b, a & 2);
            else
                p->burnTorch(b);
            break;
        case 13:
            p->damageShip(unsigned(a));
            p->healShip(unsigned(b));
            // The hull is set from the signed value, so negative strengths occur as well.
            p->setShipHull(sa);
            break;
        case 14:
            c->stats->setView(b % 17);
            (a & 1) ? c->stats->nextItem() : c->stats->prevItem();
            c->stats->flashPlayers(a);
            c->stats->highlightPlayer(a % 10 - 1);
            c->stats->avatarOnly = uint8_t(b & 0x40 ? 1 : 0);
            c->stats->redraw();
            break;
        case 15:
            if (a & 1)
                p->donate(b);
            else
                p->getChest();
            break;
        case 16:
            p->adjustReagent(a % 9, sb);
            if (b & 1)
                c->stats->resetReagentsMenu();
            break;
        case 17: p->setActivePlayer(a % 10 - 1); break;
        case 18:
            if (m && (b & 1))
                m->adjustMp(sa);
            else if (m)
                m->setMp(b);
            break;
        case 19:
            if (m) {
                // Status letters are reached only when b is a multiple of 4: b = 8 gives index 3,
                // 'D', and b = 4 gives 'X'.
                if (b & 1)
                    m->putToSleep();
                else if (b & 2)
                    m->wakeUp();
                else
                    m->addStatus("GPSDX"[b % 5]);
            }
            break;
        case 20: if (m) m->loseWeapon(); break;
        case 21: p->attemptElevation(a % 9); break;
        case 22: p->applyRest(b % 8); break;
        // The set has 16 tiles, so ids 16 to 19 name none.
        case 23: p->setTransport(MapTile(uint16_t(a % 20), uint8_t(b % 5))); break;
        }
    }
    c->stats->update();
    c->stats->redraw();
    // The fight location ends with this function, so the context must be back on the outer one
    // before it returns.
    c->location = outside;
    // The fight's map outlives the party: it keeps none of its members.
    for (PartyMember* pm : p->members)
        w.field->removeObject(pm, false);
    w.field->annotations.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept, as the configuration and images need making only once.
    static World* w = new World();
    installHooks();
    uint8_t record[SAVEGAME_FILE_SIZE] = {};
    if (size)
        std::memcpy(record, data, size < sizeof record ? size : sizeof record);
    FILE* f = fmemopen(record, sizeof record, "rb");
    if (!f)
        return 0;
    // The context and the party point to this local record, so they have to be gone before it is.
    SaveGame g = {};
    bool read = g.read(f);
    std::fclose(f);
    if (!read)
        return 0;
    // The loader refuses names without an end; every other value stays.
    for (SaveGamePlayerRecord& r : g.players)
        r.name[sizeof r.name - 1] = '\0';

    // The global context is set before the party and the statistics area are made, and its
    // location before either.
    c = new Context();
    c->saveGame = &g;
    c->location = new Location(Coords(2, 2), w->world, 0, CTX_WORLD, nullptr, nullptr);
    c->party = new Party(&g);
    c->stats = new StatsArea();
    Tile::contextOpacity = &c->opacity;
    // The rest of the input is operations: 511 bytes leave 9 after the 502 of the record, which
    // makes three.
    if (size > sizeof record)
        run(g, *w, data + sizeof record, size - sizeof record);
    delete c;
    c = nullptr;
    // It pointed into the context just deleted, and would otherwise dangle until the next input.
    Tile::contextOpacity = nullptr;
    return 0;
}

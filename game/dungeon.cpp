/*
 * Translates between a dungeon's map tiles and feature tokens, and plays out what the party meets
 * on a cell: fountains, orbs, traps and searches. A token is a multiple of 16, so it fills the
 * high half of a raw map byte, while the low half holds a subtype that picks the effect of a
 * fountain or trap. Tokens come from the stored tile's name, subtypes from the raw map. The
 * encounter functions first ask for the current dungeon and do nothing outside one; they reach
 * messages, sounds and damage through worldHooks, which must be set before an encounter runs.
 */
#include "game/dungeon.h"

#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "display/tileset.h"
#include "game/combatmap.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/location.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"

#include <cstdio>
#include <cstring>

//----------------------------------------------------------------------------
// Tokens and cells

namespace {

// The dungeon features by token row.  Row 10 is never reached (row 0
// matches brick_floor first); the fields have a row of their own below.
const char* const kTokenNames[16] = {
    "brick_floor", "up_ladder", "down_ladder", "up_down_ladder", "chest",
    "unimpl_ceiling_hole", "unimpl_floor_hole", "magic_orb", "ceiling_hole", "fountain",
    "brick_floor", "dungeon_altar", "dungeon_door", "dungeon_room", "secret_door",
    "brick_wall"};
// All four names give the same DUNGEON_FIELD token, so the kind of field cannot be told from the
// token.
const char* const kFieldNames[4] = {"poison_field", "energy_field", "fire_field",
                                    "sleep_field"};

int rawIndex(const Coords& coords)
{
    // Cells run by x, then y, then level, with 8 by 8 cells to a level: (3, 2, 1) gives 3 + 8 * (2
    // + 8) = 83. Nothing is checked here, so callers must pass coordinates inside the map.
    return coords.x + 8 * (coords.y + 8 * coords.z);
}

const Coords* partyPosition()
{
    return c && c->location ? &c->location->coords : nullptr;
}

// Carries the wanted tile id into the annotation query and the result back out; found is only ever
// set, so a later annotation cannot undo a match.
struct AnnotationTile {
    uint16_t id;
    bool found;
};

int annotationShows(const Annotation* a, void* user)
{
    AnnotationTile* want = static_cast<AnnotationTile*>(user);
    if (a->tile.id == want->id) {
        want->found = true;
        return 0;
    }
    return 1;
}

} // namespace

// Works after an earlier unloadRooms() too, because that call nulls each pointer it frees.
Dungeon::~Dungeon()
{
    unloadRooms();
}

const char* Dungeon::getName() const
{
    return qel.config ? qel.config->confString(name) : "";
}

// The row number times 16 is the token, so "chest" in row 4 gives 64; reordering kTokenNames would
// change the tokens. A missing tile or an unlisted name counts as corridor.
int Dungeon::tokenForTile(uint16_t tileId) const
{
    const Tile* t = tileset ? tileset->get(tileId) : nullptr;
    if (!t)
        return DUNGEON_CORRIDOR;
    const char* n = tilenames_name(t);
    for (int i = 0; i < 16; ++i)
        if (!std::strcmp(n, kTokenNames[i]))
            return i * 16;
    for (const char* field : kFieldNames)
        if (!std::strcmp(n, field))
            return DUNGEON_FIELD;
    return DUNGEON_CORRIDOR;
}

int Dungeon::tokenAt(const Coords& coords) const
{
    return tokenForTile(getTileFromData(coords));
}

int Dungeon::currentToken() const
{
    const Coords* p = partyPosition();
    return p ? tokenAt(*p) : DUNGEON_CORRIDOR;
}

int Dungeon::subTokenAt(const Coords& coords) const
{
    // The bounds test has to come before rawIndex(), which would turn outside coordinates into a
    // wrong index. Without a raw map the subtype reads as 0.
    if (!rawMap || map_outOfBounds(this, coords))
        return 0;
    return rawMap[rawIndex(coords)] & 0x0F;
}

int Dungeon::currentSubToken() const
{
    const Coords* p = partyPosition();
    return p ? subTokenAt(*p) : 0;
}

namespace {

// A ladder of one way at a cell: by the stored tile's token, or by an
// annotation showing the ladder's tile.
bool ladderAt(const Dungeon* d, const Coords& coords, int token, const char* tileName)
{
    int t = d->tokenAt(coords);
    if (t == token || t == DUNGEON_LADDER_UPDOWN)
        return true;
    const Tile* ladder = tilenames_find(tileName, d->tileset);
    // The id 0 only fills the record when the tileset has no such ladder; the query is then
    // skipped and found stays false.
    AnnotationTile want = {ladder ? ladder->id : uint16_t(0), false};
    if (ladder)
        d->queryAnnotations(coords, annotationShows, &want);
    return want.found;
}

} // namespace

bool Dungeon::ladderUpAt(const Coords& coords) const
{
    return ladderAt(this, coords, DUNGEON_LADDER_UP, "up_ladder");
}

bool Dungeon::ladderDownAt(const Coords& coords) const
{
    return ladderAt(this, coords, DUNGEON_LADDER_DOWN, "down_ladder");
}

bool Dungeon::validTeleportLocation(const Coords& coords) const
{
    const Tile* t = tileTypeAt(coords, 2);
    // Since tokenForTile() falls back to corridor, a tile with an unlisted name is accepted as
    // well; only a missing tile is refused outright.
    return t && tokenForTile(t->id) == DUNGEON_CORRIDOR;
}

uint8_t* Dungeon::fillRawMap()
{
    if (!rawMap || !data || !qel.config)
        return rawMap;
    const VarnelSaveIds* ids = qel.config->usaveIds();
    for (int z = 0; z < levels; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                Coords at(x, y, z);
                uint8_t& b = rawMap[rawIndex(at)];
                int kind = b & 0xF0;
                // These kinds keep their old byte, because its low half holds the subtype that
                // subTokenAt() reads and rebuilding the byte from the tile could lose it.
                if (kind == DUNGEON_ROOM || kind == DUNGEON_TRAP || kind == DUNGEON_FOUNTAIN)
                    continue;
                b = ids->moduleToDngMap(getTileFromData(at));
                for (const Object* o : objects)
                    if (o->objType == Object::CREATURE && o->coords == at) {
                        uint16_t cid = static_cast<const Creature*>(o)->id;
                        // Creature ids 25 to 39 become 1 to 15 in the low half of the byte, so id
                        // 30 is stored as 6. A higher id would spill into the token half, hence
                        // the range test.
                        if (cid >= 25 && cid <= 39)
                            b = uint8_t(b | (cid - 24));
                    }
            }
    return rawMap;
}

void Dungeon::unloadRooms()
{
    delete[] data;
    data = nullptr;
    delete[] rawMap;
    rawMap = nullptr;
    // The room maps must go before the array that points to them. roomCount keeps its value, so
    // this null test is what makes a second call harmless.
    if (roomMaps)
        for (uint32_t i = 0; i < roomCount; ++i)
            delete roomMaps[i];
    delete[] roomMaps;
    roomMaps = nullptr;
    delete[] rooms;
    rooms = nullptr;
}

//----------------------------------------------------------------------------
// Encounters

namespace {

// The dungeon the party is in and its position there; null elsewhere.
Dungeon* currentDungeon(Coords* where)
{
    if (!c || !c->location || !c->location->map || c->location->map->type != MAPTYPE_DUNGEON)
        return nullptr;
    *where = c->location->coords;
    // The position is already written when this cast yields null, so callers must test the
    // returned pointer and not the coordinates.
    return dynamic_cast<Dungeon*>(c->location->map);
}

void say(const char* text)
{
    // worldhooks_missing() must not return, as the hook is called next without another test; the
    // wrappers below rely on the same rule.
    if (!worldHooks.message)
        worldhooks_missing("message area");
    worldHooks.message(text);
}

int choose()
{
    if (!worldHooks.choosePlayer)
        worldhooks_missing("choice of a party member");
    // Callers take a negative result to mean that nobody was chosen and stop there.
    return worldHooks.choosePlayer();
}

void sound(int id)
{
    if (!worldHooks.playSound)
        worldhooks_missing("sound");
    worldHooks.playSound(id);
}

bool heal(int member, int type)
{
    if (!worldHooks.healMember)
        worldhooks_missing("healing of party members");
    return worldHooks.healMember(member, type);
}

void damage(int member, int amount)
{
    if (!worldHooks.damageMember)
        worldhooks_missing("damage of party members");
    worldHooks.damageMember(member, amount);
}

void flash(int member)
{
    if (!worldHooks.flashMember)
        worldhooks_missing("statistics area");
    worldHooks.flashMember(member);
}

void effect(int member, int tileEffect)
{
    if (!worldHooks.applyEffect)
        worldhooks_missing("tile effects on the party");
    worldHooks.applyEffect(member, tileEffect);
}

SaveGamePlayerRecord* record(int member)
{
    // Null for a missing save or an index outside the player records, so callers test it before
    // reading or changing attributes.
    if (!c || !c->saveGame || member < 0 || member >= SAVEGAME_PLAYERS)
        return nullptr;
    return &c->saveGame->players[member];
}

// Heal types and tile effects that the fountains and traps use.
constexpr int kHealCure = 1;
constexpr int kHealFull = 2;
constexpr int kEffectPoison = 3;
constexpr int kEffectTrap = 7;

} // namespace

void dungeonDrinkFountain()
{
    Coords at;
    Dungeon* d = currentDungeon(&at);
    if (!d)
        return;
    say("You find a Fountain.\nWho drinks? ");
    int member = choose();
    if (member < 0)
        return;
    // The subtype chooses the water: 0 does nothing, 1 heals, 2 hurts, 3 cures and 4 poisons.
    // Other values end without a message.
    switch (d->subTokenAt(at)) {
    case 0:
        say("\nHmmm--No Effect!\n");
        break;
    case 1:
        // The healing hook's result picks the message, so a drink that changes nothing is reported
        // as having no effect.
        say(heal(member, kHealFull) ? "\nAhh-Refreshing!\n" : "\nHmmm--No Effect!\n");
        break;
    case 2:
        sound(10);
        damage(member, 100);
        flash(member);
        say("\nBleck--Nasty!\n");
        break;
    case 3:
        say(heal(member, kHealCure) ? "\nHmmm--Delicious!\n" : "\nHmmm--No Effect!\n");
        break;
    case 4: {
        const SaveGamePlayerRecord* r = record(member);
        // A member already poisoned is spared the 100 damage as well as the poison.
        if (r && r->status == 'P') {
            say("\nHmm--No Effect!\n");
        } else {
            effect(member, kEffectPoison);
            damage(member, 100);
            say("\nArgh-Choke-Gasp!\n");
        }
        break;
    }
    default:
        break;
    }
}

void dungeonTouchOrb()
{
    Coords at;
    Dungeon* d = currentDungeon(&at);
    if (!d)
        return;
    say("You find a Magical Ball...\nWho touches? ");
    int member = choose();
    if (member < 0)
        return;
    // Gifts by dungeon: bit 4 strength, 2 dexterity, 1 intelligence.
    static const int kGifts[7] = {1, 2, 4, 3, 6, 5, 7};
    // Dungeon ids 17 to 23 select the gift row. Id 21 gives row 4, whose value 6 is 4 + 2:
    // strength and dexterity, at a cost of 400 damage. Any other id gives no gift and no damage,
    // yet the orb is still used up.
    int k = int(d->id) - 17;
    int gifts = k >= 0 && k < 7 ? kGifts[k] : 0;
    SaveGamePlayerRecord* r = record(member);
    struct Gift {
        int bit;
        const char* text;
        uint16_t SaveGamePlayerRecord::*attribute;
    };
    static const Gift kOrder[3] = {{4, "Strength + 5\n", &SaveGamePlayerRecord::str},
                                   {2, "Dexterity + 5\n", &SaveGamePlayerRecord::dex},
                                   {1, "Intelligence + 5\n", &SaveGamePlayerRecord::intel}};
    int hurt = 0;
    for (const Gift& g : kOrder) {
        if (!(gifts & g.bit))
            continue;
        say(g.text);
        if (r) {
            uint16_t& v = r->*g.attribute;
            // The attribute stops at 50, so 47 becomes 50 and not 52; the 200 damage for the gift
            // is charged in full even then.
            v = uint16_t(v + 5 > 50 ? 50 : v + 5);
        }
        hurt += 200;
    }
    sound(7);
    damage(member, hurt);
    flash(member);
    const Tile* orb = tilenames_find("magic_orb", d->tileset);
    if (!worldHooks.replacementTile)
        worldhooks_missing("background tiles");
    // Putting the background tile in the orb's place changes the stored tile that tokenAt() reads,
    // which is what uses the orb up. Declining to choose a member returns earlier and leaves it
    // there.
    if (orb)
        d->setTileAt(at, worldHooks.replacementTile(at, orb));
}

void dungeonSearch()
{
    Coords at;
    Dungeon* d = currentDungeon(&at);
    if (!d)
        return;
    int token = d->tokenAt(at);
    // Any annotation on the cell hides an orb or fountain from the search, which then goes on to
    // the item lookup.
    bool bare = d->annotations.allAt(at).empty();
    say("Search...\n\n");
    if (bare && token == DUNGEON_ORB) {
        dungeonTouchOrb();
        return;
    }
    if (bare && token == DUNGEON_FOUNTAIN) {
        dungeonDrinkFountain();
        return;
    }
    if (!worldHooks.searchItem)
        worldhooks_missing("item table");
    const char* item = nullptr;
    switch (worldHooks.searchItem(at, &item)) {
    case 1:
        say("Nothing Here!\n");
        break;
    case 2:
        // A find without a name prints nothing beyond the search heading.
        if (item) {
            char text[128];
            std::snprintf(text, sizeof text, "You find...\n%s!\n", item);
            say(text);
        }
        break;
    default:
        say("You find Nothing!\n");
        break;
    }
}

// Returns true on every path, even outside a dungeon or for a subtype with no effect here, so the
// result does not tell whether a trap went off.
bool dungeonHandleTrap(int)
{
    Coords at;
    Dungeon* d = currentDungeon(&at);
    if (!d)
        return true;
    switch (d->subTokenAt(at)) {
    case 0:
        say("\nWinds!\n");
        sound(30);
        if (!worldHooks.quenchTorch)
            worldhooks_missing("torch");
        worldHooks.quenchTorch();
        break;
    case 1:
    case 14:
        say(d->subTokenAt(at) == 1 ? "\nFalling Rocks!\n" : "\nPit!\n");
        // Rocks and pit differ only in their message; both pass -1 in place of a member index, as
        // nobody is chosen.
        effect(-1, kEffectTrap);
        if (!worldHooks.shakeScreen)
            worldhooks_missing("screen shake");
        worldHooks.shakeScreen(3);
        break;
    default:
        break;
    }
    return true;
}

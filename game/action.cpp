// The world actions on the current map of the game context.
//
// Index: helpers; direction paths and prompts; attack and destroy; doors;
// transport; chests; cannons and shots; damage; spell effects; peering;
// the map area's defaults.

#include "game/action.h"

#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/image.h"
#include "display/screen.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "display/view.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/death.h"
#include "game/direction.h"
#include "game/game.h"
#include "game/location.h"
#include "game/map.h"
#include "game/names.h"
#include "game/object.h"
#include "game/party.h"
#include "game/person.h"
#include "game/stats.h"
#include "game/tilenames.h"
#include "game/worldhooks.h"
#include "platform/error.h"
#include "shell/event.h"

#include <algorithm>
#include <bitset>

//----------------------------------------------------------------------------
// Helpers

namespace {

// The sounds the actions play.
enum {
    kSoundBlocked = 4,
    kSoundBadCommand = 5,
    kSoundHit = 9,
    kSoundEvade = 14,
    kSoundCannon = 21,
    kSoundDamage = 22,
    kSoundRumble = 23,
    kSoundSpellCast = 24,
    kSoundSpellEffect = 25,
    // First of a run of 26 sounds in letter order: gameSpellEffect adds the letter's distance from
    // 'a', so 'z' plays 60.
    kSoundSpellA = 35
};

// The message colours.
const int kGrey = 19, kPurple = 21, kGreen = 22, kRed = 23, kPlain = 25;

// The frame rate of the flashes (the settings' frames a second).
const int kFrameRate = 24;

Map* currentMap()
{
    return c->location->map;
}

// A reference into the current location, not a copy, so it changes with those coordinates. Take a
// copy, as getChest does, where the position must hold still.
const Coords& partyPosition()
{
    return c->location->coords;
}

void say(const char* text)
{
    // The text goes through "%s" so that a percent sign in it, say in a spell's error message, is
    // printed and not read as a format.
    worldhooks_message("%s", text);
}

// A message between grey and the plain colour: "%cNot Here!%c\n".
void refuse(const char* text)
{
    // The colour numbers go out as single characters inside the text: 19 before it and 25 after
    // it.
    worldhooks_message("%c%s%c\n", kGrey, text, kPlain);
}

uint16_t symbol(const char* name)
{
    return qel.config->intern(name);
}

// A tile the rules name; the module must have it.
const Tile* namedTile(const char* name)
{
    const Tile* t = tilenames_find(name, currentMap()->tileset);
    if (!t)
        errorFatal("Unable to find tile \"%s\"", name);
    return t;
}

uint16_t ruleFlags(const Tile* t)
{
    // A null tile, or one without a rule, counts as having no flags. Callers can therefore pass
    // the result of a tile lookup straight in and test bits without a null check.
    return t && t->rule ? t->rule->flags : 0;
}

enum RuleFlag {
    RF_DOOR = 0x0020,
    RF_LOCKED_DOOR = 0x0040,
    RF_CHEST = 0x0080
};

bool transportTile(const Tile* t)
{
    return (ruleFlags(t) & (RULE_SHIP | RULE_HORSE | RULE_BALLOON)) != 0;
}

void flash(const Coords& at, uint16_t tileName, int timeFactor)
{
    worldhooks_need(worldHooks.flashTile, "tile flash")(at, tileName, timeFactor);
}

void updateScreen()
{
    worldhooks_need(worldHooks.updateScreen, "screen update")();
}

void shake(int n)
{
    worldhooks_need(worldHooks.shakeScreen, "screen shake")(n);
}

// The cell next to the party in a direction (none off the map).
std::vector<Coords> adjacent(int dir)
{
    // Minimum and maximum distance are both 1, so the result holds one cell or none. Callers must
    // loop over it or test for empty before taking cell[0].
    return gameGetDirectionalActionPath(dirMask(dir), DIR_MASK_ALL, partyPosition(), 1, 1,
                                        nullptr, false);
}

// Takes an object off the current map and deletes it; the ship last left
// is forgotten with it.
void removeFromMap(Object* o)
{
    // The pointer is compared and cleared before the object is deleted. Otherwise lastShip would
    // dangle, and board() could later mistake a new object at the same address for the ship last
    // left.
    if (o == c->lastShip)
        c->lastShip = nullptr;
    currentMap()->removeObject(o);
}

// A random damage of min..max, or max when the range is empty.
int damageAmount(int minDamage, int maxDamage)
{
    // A minimum of -1 asks for exactly the maximum: (-1, 10) gives 10, while (10, 25) gives 10 +
    // qel_random(16), which is 10 to 25.
    if (minDamage < 0 || minDamage >= maxDamage)
        return maxDamage;
    return minDamage + qel_random(maxDamage - minDamage + 1);
}

bool wait(int ms)
{
    // True means the wait ended because the player is quitting, and callers then return early. A
    // time of zero or less does not wait and gives false; the test also keeps a negative time from
    // turning into a huge unsigned one.
    return ms > 0 && EventHandler::wait_msecs(unsigned(ms));
}

} // namespace

bool action_quitting()
{
    // Any stage but the game itself counts as quitting. Code that has just come back from a
    // blocking prompt tests this before it changes the game.
    return qel.stage != QEL_STAGE_GAME;
}

void action_finishTurn()
{
    if (TurnController* completer = c->location->turnCompleter)
        completer->finishTurn();
}

int action_effectTime()
{
    const Settings* s = qel.settings;
    // Milliseconds, in whole numbers, with the multiplication first to lose less in the division:
    // speed 10 at 4 cycles a second gives 8000 / 4 = 2000. The cycles must not be zero.
    return s->spellEffectSpeed * 800 / s->gameCyclesPerSecond;
}

namespace {

// Warns once for each missing map or creature number of a kind.
bool warnedFirst(std::bitset<256>& warned, int id, const char* kind)
{
    // Only numbers 0 to 255 have a bit in the set; any other number is reported each time it is
    // asked for.
    if (id >= 0 && id < 256) {
        if (warned.test(size_t(id)))
            return false;
        warned.set(size_t(id));
    }
    errorWarning("The module has no %s %d", kind, id);
    return true;
}

} // namespace

Map* action_moduleMap(int id)
{
    // Maps and creatures each keep their own set, so a missing map 5 does not silence the warning
    // for a missing creature 5.
    static std::bitset<256> warned;
    // A negative number is caught before the cast, which would make it a very large one. The
    // result is null for a missing map, and callers must expect that.
    Map* map = id >= 0 ? qel.config->map(uint32_t(id)) : nullptr;
    if (!map)
        warnedFirst(warned, id, "map");
    return map;
}

const Creature* action_moduleCreature(int id)
{
    static std::bitset<256> warned;
    const Creature* k = id >= 0 ? qel.config->creature(uint32_t(id)) : nullptr;
    if (!k)
        warnedFirst(warned, id, "creature");
    return k;
}

//----------------------------------------------------------------------------
// Direction paths and prompts

std::vector<Coords> gameGetDirectionalActionPath(int dirMask_, int validDirections,
                                                 const Coords& origin, int minDistance,
                                                 int maxDistance,
                                                 bool (*passTest)(const Tile*),
                                                 bool includeBlocked)
{
    std::vector<Coords> path;
    // The two axes are worked out separately, so a mask with north and east steps diagonally. If a
    // mask holds both opposites, west wins over east and north over south.
    int dx = dirMask_ & dirMask(DIR_WEST) ? -1 : dirMask_ & dirMask(DIR_EAST) ? 1 : 0;
    int dy = dirMask_ & dirMask(DIR_NORTH) ? -1 : dirMask_ & dirMask(DIR_SOUTH) ? 1 : 0;
    int horizontal = dx < 0 ? DIR_WEST : dx > 0 ? DIR_EAST : DIR_NONE;
    int vertical = dy < 0 ? DIR_NORTH : dy > 0 ? DIR_SOUTH : DIR_NONE;
    // Each axis in use must be allowed by itself: a north-east mask with only north valid gives an
    // empty path.
    if ((horizontal && !(validDirections & dirMask(horizontal))) ||
        (vertical && !(validDirections & dirMask(vertical))))
        return path;
    const Map* map = currentMap();
    Coords at = origin;
    // i is the distance from the origin, and the position moves on even while i is below the
    // minimum. With a minimum of 1 the origin is neither tested nor returned; with 0 it comes
    // first.
    for (int i = 0; i <= maxDistance; ++i) {
        if (i >= minDistance) {
            if (map_outOfBounds(map, at))
                break;
            const Tile* t = map->tileTypeAt(at, 1);
            // Without a test every cell on the map passes, even one with no tile; with a test, a
            // missing tile blocks.
            bool passes = !passTest || (t && passTest(t));
            // The first blocked cell ends the path, and includeBlocked decides whether it is the
            // last entry. For distances 1 to 3 with the second cell blocked, the path has one
            // cell, or two with includeBlocked.
            if (!passes && !includeBlocked)
                break;
            path.push_back(at);
            if (!passes)
                break;
        }
        map_move(at, dx, dy, map);
    }
    return path;
}

int gameDirectionPrompt()
{
    say("Dir?");
    int dir = EventHandler::readDir();
    // Four backspaces take the cursor back over "Dir?", so that the direction's name, or four
    // blanks when there is none, is written over it.
    say("\b\b\b\b");
    if (dir == DIR_NONE || action_quitting()) {
        say("    \n");
        // Quitting is reported as no direction too, so the callers' single test of the result
        // covers both cases.
        return DIR_NONE;
    }
    worldhooks_message("%s\n", getDirectionName(dir));
    return dir;
}

const char* gameGetInput(int maxLength)
{
    screenShowCursor(true);
    return EventHandler::readString(maxLength);
}

int gameGetDirection()
{
    return gameDirectionPrompt();
}

void gameBadCommand()
{
    worldhooks_sound(kSoundBadCommand);
    refuse("Bad command");
}

void gameCastSpell(unsigned spell, int player, int parameter)
{
    int error = 0;
    // The cast reports its reason through error, which is read only when the cast fails. If there
    // is no message for that reason, nothing is printed.
    if (gameNeed(gameParts.spellCast, "spells")(int(spell), player, parameter, &error, true))
        return;
    if (const char* why = gameNeed(gameParts.spellGetErrorMessage, "spells")(int(spell), error))
        say(why);
}

//----------------------------------------------------------------------------
// Attack and destroy

void attack()
{
    say("Attack: ");
    if (c->party->isFlying()) {
        worldhooks_message("\n%cDrift only!%c\n", kGrey, kPlain);
        return;
    }
    int dir = gameDirectionPrompt();
    if (!dir)
        return;
    Map* map = currentMap();
    Creature* target = nullptr;
    for (const Coords& cell : adjacent(dir)) {
        Object* o = map->objectAt(cell);
        if (isCreature(o) && static_cast<Creature*>(o)->isAttackable()) {
            target = static_cast<Creature*>(o);
            break;
        }
    }
    if (!target) {
        refuse("Nothing to Attack!");
        return;
    }
    // A person counts as peaceful unless already set to attack. Attacking one rouses the guards
    // before the battle is set up.
    bool peaceful = isPerson(target) && target->movement != MOVEMENT_ATTACK;
    if (peaceful)
        map->alertGuards();
    // One test for both reasons, so a target that is peaceful and also good costs karma once.
    if (peaceful || (target->attributes & CA_GOOD))
        c->party->adjustKarma(KA_ATTACKED_GOOD);
    // The battlefield is chosen from the ground under the party, not under the target, together
    // with the target itself.
    uint8_t combatMap =
        gameNeed(gameParts.combatMapForTile, "combat maps")(gameBattleTile(map, partyPosition()),
                                                            target);
    gameNeed(gameParts.engage, "combat")(combatMap, target);
}

void destroy()
{
    say("Destroy Object\n");
    int dir = gameDirectionPrompt();
    if (!dir)
        return;
    for (const Coords& cell : adjacent(dir))
        if (Object* o = currentMap()->objectAt(cell))
            if (!isPartyMember(o)) {
                // The first object that is not a party member goes, whatever it is: creature,
                // person or thing. The screen is redrawn at once to show the empty cell.
                removeFromMap(o);
                updateScreen();
                return;
            }
    refuse("Nothing there!");
}

//----------------------------------------------------------------------------
// Doors

bool openAt(const Coords& cell)
{
    Map* map = currentMap();
    uint16_t flags = ruleFlags(map->tileTypeAt(cell, 2));
    // The lock is tested first, so a tile with both flags stays shut. True means the door has been
    // answered for, even by a refusal; opendoor then adds no second message. False means there is
    // no door here.
    if (flags & RF_LOCKED_DOOR) {
        refuse("Can't!");
        return true;
    }
    if (!(flags & RF_DOOR))
        return false;
    // The door stands open as floor for four turns, then shows again.
    Annotation* open = map->annotations.add(cell, MapTile(namedTile("brick_floor")->id), false,
                                            true);
    open->ttl = 4;
    say("\nOpened!\n");
    return true;
}

void opendoor()
{
    say("Open: ");
    if (c->party->isFlying()) {
        refuse("Not Here!");
        return;
    }
    int dir = gameDirectionPrompt();
    if (!dir)
        return;
    std::vector<Coords> cell = adjacent(dir);
    // The cell list is empty at the edge of the map, so it must be tested before cell[0] is used.
    if (cell.empty() || !openAt(cell[0]))
        refuse("Not Here!");
}

void jimmy()
{
    say("Jimmy: ");
    int dir = gameDirectionPrompt();
    if (!dir)
        return;
    std::vector<Coords> cell = adjacent(dir);
    Map* map = currentMap();
    // Target and stock of keys are both checked before a key is spent, so a wrong direction or a
    // door that is not locked costs nothing.
    if (cell.empty() || !(ruleFlags(map->tileTypeAt(cell[0], 2)) & RF_LOCKED_DOOR)) {
        refuse("Jimmy what?");
        return;
    }
    if (c->saveGame->keys == 0) {
        refuse("No keys left!");
        return;
    }
    --c->saveGame->keys;
    // The locked door is covered by an ordinary one, which must then be opened with openAt. No ttl
    // is set here, unlike for the opened door there.
    map->annotations.add(cell[0], MapTile(namedTile("door")->id));
    say("\nUnlocked!\n");
}

//----------------------------------------------------------------------------
// Transport

void board()
{
    if (c->transportContext != TRANSPORT_FOOT) {
        worldhooks_message("Board: %cCan't!%c\n", kGrey, kPlain);
        return;
    }
    Map* map = currentMap();
    Object* o = map->objectAt(partyPosition());
    const Tile* t = o ? map->tileOf(o->tile.id) : nullptr;
    // A creature is refused even if its tile carries a transport flag. After this test the tile
    // has at least one of the three flags, which is why the last branch below can take a balloon
    // for granted.
    if (!o || isCreature(o) || !transportTile(t)) {
        refuse("Board What?");
        return;
    }
    uint16_t kind = ruleFlags(t);
    if (kind & RULE_SHIP) {
        say("Board Frigate!\n");
        // A ship that is not the one last left is found in poor repair.
        if (o != c->lastShip)
            c->party->setShipHull(50);
    } else if (kind & RULE_HORSE) {
        say("Mount Horse!\n");
    } else {
        say("Board Balloon!\n");
    }
    // The tile must be handed over before removeFromMap deletes the object that holds it. The
    // comparison with lastShip above also has to come first, since the removal clears that
    // pointer.
    c->party->setTransport(o->tile);
    removeFromMap(o);
}

void exitTransport()
{
    if (c->transportContext == TRANSPORT_FOOT || c->party->isFlying()) {
        refuse("X-it What?");
        return;
    }
    Map* map = currentMap();
    // Copied before setTransport puts the avatar in its place; the copy becomes the object left
    // standing on the party's cell.
    MapTile left = c->party->getTransport();
    Object* o = map->addObject(left, left, partyPosition());
    // Remembering the object lets board() tell this ship from a strange one and leave its hull as
    // it was.
    if (c->transportContext == TRANSPORT_SHIP)
        c->lastShip = o;
    c->party->setTransport(MapTile(namedTile("avatar")->id));
    c->horseSpeed = 0;
    say("X-it\n");
}

//----------------------------------------------------------------------------
// Chests

namespace {

struct Trap {
    int effect;
    int colour;
    const char* name;
};

// By the trap's kind.
const Trap kTraps[4] = {{EFFECT_FIRE, kRed, "Acid"},
                        {EFFECT_SLEEP, kPurple, "Sleep"},
                        {EFFECT_POISON, kGreen, "Poison"},
                        {EFFECT_LAVA, kRed, "Bomb"}};

void springTrap(int kind, int player)
{
    // The kind is used as an index unchecked and must be 0 to 3.
    const Trap& trap = kTraps[kind];
    worldhooks_message("%c%s%c Trap!\n", trap.colour, trap.name, kPlain);
    PartyMember* opener = player >= 0 ? c->party->member(player) : nullptr;
    // With dexterity 15 the trap is evaded when the roll is 40 or less, 41 of the 100 values; from
    // 74 up it is always evaded. Without an opener the trap also counts as evaded.
    if (!opener || opener->record->dex + 25 >= qel_random(100)) {
        worldhooks_sound(kSoundEvade);
        say("Evaded!\n");
        return;
    }
    // A bomb strikes everyone, the others only the opener.
    if (trap.effect == EFFECT_LAVA)
        for (int i = 0; i < c->party->size(); ++i)
            c->party->applyEffect(i, currentMap(), trap.effect);
    else
        c->party->applyEffect(player, currentMap(), trap.effect);
}

} // namespace

void getChest(int player)
{
    say("Get Chest!\n");
    if (c->party->isFlying()) {
        worldhooks_message("%cDrift only!%c\n", kGrey, kPlain);
        return;
    }
    Map* map = currentMap();
    // A copy, so that the position stays the same through the prompt and the removal of the chest.
    const Coords at = partyPosition();
    Object* o = map->objectAt(at);
    // A chest may be an object lying on the cell or part of the map's own tile. The object is
    // taken first, and the two are removed in different ways below.
    bool chestObject = o && !isCreature(o) && (ruleFlags(map->tileOf(o->tile.id)) & RF_CHEST);
    const Tile* ground = map->tileTypeAt(at, 1);
    if (!chestObject && !(ruleFlags(ground) & RF_CHEST)) {
        refuse("Not Here!");
        return;
    }
    if (player == -1) {
        say("Who opens? ");
        player = gameGetPlayer(false, true);
        // Leaving here, with nobody chosen or the player quitting, happens before anything is
        // changed, so the chest stays where it is.
        if (player == -1 || action_quitting())
            return;
    }
    if (chestObject)
        removeFromMap(o);
    else
        map->setTileAt(at, c->location->getReplacementTile(at, ground));

    const Settings* s = qel.settings;
    int r = qel_random(4);
    // Normally an even r, 0 or 2, means a trap. With the enhancement a separate roll decides, and
    // r may then be any of 0 to 3.
    bool trapped = s->enhancements && s->c64chestTraps ? qel_random(2) == 0 : (r & 1) == 0;
    // ANDing two rolls favours the low kinds. In the normal case r is 0 or 2, so the kind is 0 for
    // six of the eight pairs and 2 for the other two. With the separate roll all four kinds occur,
    // kind 3 for one pair in sixteen.
    if (trapped)
        springTrap(r & qel_random(4), player);
    worldhooks_message("The Chest Holds: %d Gold\n", c->party->getChest());
    screenPrompt();
    // Only a chest that is part of a city's map costs karma; one that lay there as an object does
    // not.
    if (!chestObject && map->type == MAPTYPE_CITY)
        c->party->adjustKarma(KA_STOLE_CHEST);
}

//----------------------------------------------------------------------------
// Cannons and shots

void fire()
{
    if (c->transportContext != TRANSPORT_SHIP) {
        refuse("Fire What?");
        return;
    }
    say("Fire Cannon!\nDir: ");
    int dir = gameDirectionPrompt();
    if (!dir)
        return;
    // A mask of the directions the guns can face for the ship's present heading. It also serves as
    // the valid directions of the path below.
    int broadsides = dirGetBroadsidesDirs(c->party->getDirection());
    if (!(broadsides & dirMask(dir))) {
        worldhooks_sound(kSoundBlocked);
        refuse("Broadsides Only!");
        return;
    }
    worldhooks_sound(kSoundCannon);
    // The shot runs through up to three cells, fewer at the map's edge, and fireAt tells for each
    // whether it stops there.
    for (const Coords& cell : gameGetDirectionalActionPath(dirMask(dir), broadsides,
                                                           partyPosition(), 1, 3, nullptr,
                                                           false))
        if (fireAt(cell, true))
            break;
}

namespace {

// What a shot meets at a cell (not the party's).
enum Target { EMPTY, PASSES, CREATURE, PLAIN };

// The object is handed back in every case, null for an empty cell. Persons and creatures that
// cannot be attacked let the shot pass, which the callers treat the same as an empty cell.
Target targetAt(const Coords& cell, bool fromParty, Object** object)
{
    Object* o = currentMap()->objectAt(cell);
    *object = o;
    if (!o)
        return EMPTY;
    if (isCreature(o))
        return !isPerson(o) && static_cast<Creature*>(o)->isAttackable() ? CREATURE : PASSES;
    // The party does not shoot down balloons.
    if (fromParty && (ruleFlags(currentMap()->tileOf(o->tile.id)) & RULE_BALLOON))
        return PASSES;
    return PLAIN;
}

// The party's cell is hit: the ship when it sails, else the members.
void hitParty(int timeFactor)
{
    flash(partyPosition(), symbol("hit_flash"), timeFactor);
    if (c->transportContext == TRANSPORT_SHIP)
        worldhooks_need(worldHooks.damageShip, "ship damage")(-1, 10);
    else
        worldhooks_need(worldHooks.damageParty, "party damage")(10, 25);
}

} // namespace

// Returns true when the shot ends at this cell and false when it flies on, so the caller can step
// along a path until it is stopped.
bool fireAt(const Coords& cell, bool fromParty)
{
    flash(cell, symbol("miss_flash"), 1);
    // The party's own cell is settled before any object on it is looked up, since targetAt does
    // not deal with the party.
    if (cell == partyPosition()) {
        hitParty(4);
        return true;
    }
    Object* o = nullptr;
    switch (targetAt(cell, fromParty, &o)) {
    case CREATURE:
        // A creature's shot is stopped by another creature but does it no harm.
        if (!fromParty)
            return true;
        worldhooks_sound(kSoundHit);
        flash(cell, symbol("hit_flash"), 4);
        // A hit by the party destroys the creature on one roll in four; otherwise it stays unhurt.
        // The shot is spent either way.
        if (qel_random(4) == 0)
            removeFromMap(o);
        return true;
    case PLAIN:
        flash(cell, symbol("hit_flash"), 4);
        removeFromMap(o);
        return true;
    default:
        return false;
    }
}

bool creatureRangeAttack(const Coords& cell, Creature* attacker)
{
    // A creature with no ranged tile of its own, marked by 0, shoots with the plain hit flash.
    uint16_t shot = attacker->getWorldrangedtile();
    if (!shot)
        shot = symbol("hit_flash");
    flash(cell, shot, 1);
    if (cell == partyPosition()) {
        hitParty(3);
        return true;
    }
    Object* o = nullptr;
    // Unlike fireAt, this removes whatever it strikes without a roll, creatures included. Balloons
    // are fair targets as well, because the shot is not the party's.
    switch (targetAt(cell, false, &o)) {
    case CREATURE:
    case PLAIN:
        flash(cell, shot, 3);
        removeFromMap(o);
        return true;
    default:
        return false;
    }
}

//----------------------------------------------------------------------------
// Damage

void gameDamageParty(int minDamage, int maxDamage)
{
    Party* p = c->party;
    for (int i = 0; i < p->size(); ++i) {
        // Each member is rolled for separately and is hit half the time, so a single call may
        // strike everyone or no one.
        if (qel_random(2) != 0)
            continue;
        worldhooks_sound(kSoundDamage);
        p->member(i)->applyDamage(currentMap(), damageAmount(minDamage, maxDamage), false);
        c->stats->highlightPlayer(i);
        if (wait(83))
            return;
    }
    shake(1);
    c->stats->highlightPlayer(-1);
}

bool gameDamageShip(int minDamage, int maxDamage)
{
    if (c->transportContext != TRANSPORT_SHIP)
        return false;
    Party* p = c->party;
    worldhooks_sound(kSoundDamage);
    // One bit for each member: a party of three gives 8 - 1 = 7, the lowest three bits.
    c->stats->flashPlayers((1 << p->size()) - 1);
    shake(1);
    // damageShip answers whether the ship went down. This function returns true only then, after
    // the whole party has been marked dead and the death sequence started.
    if (!p->damageShip(unsigned(damageAmount(minDamage, maxDamage))))
        return false;
    say("\nThy ship sinks!\n\n");
    for (PartyMember* m : p->members) {
        m->setHp(0);
        m->setStatus(STAT_DEAD);
    }
    deathStart(5);
    return true;
}

//----------------------------------------------------------------------------
// Spell effects

void gameSpellEffect(int spellLetter, int player, int sound)
{
    // The letter's own sound is used only for the standard effect sound and a letter from a to z.
    // The spellSounds hook may be absent, so it is tested before it is called, where the other
    // hooks go through worldhooks_need.
    bool ownSound = sound == kSoundSpellEffect && spellLetter >= 'a' && spellLetter <= 'z' &&
                    worldHooks.spellSounds && worldHooks.spellSounds();
    int time;
    if (ownSound) {
        // The letter 'c' gives 35 + 2 = 37. The flash then lasts as long as that sound does, while
        // in the other branch the sound is played for the length of the flash.
        sound = kSoundSpellA + spellLetter - 'a';
        time = worldhooks_need(worldHooks.soundDuration, "sound length")(sound);
        worldhooks_sound(sound);
    } else {
        time = action_effectTime();
        worldhooks_need(worldHooks.playSoundFor, "timed sound")(sound, time);
    }
    if (player >= 0)
        c->stats->highlightPlayer(player);
    updateScreen();
    actionScreen.highlightMapView(true);
    // The answer is kept and not acted on at once, so that both highlights are taken off again
    // even when the player quits during the wait.
    bool quit = wait(time);
    actionScreen.highlightMapView(false);
    if (player >= 0)
        c->stats->highlightPlayer(-1);
    if (quit)
        return;
    if (spellLetter == 't') {
        updateScreen();
        worldhooks_sound(kSoundRumble);
        shake(8);
    }
}

void gameSpellCastSfx(int spellLetter, int, int target, int magicPoints)
{
    // Milliseconds, growing with the spell's cost and shrinking with the speed setting: speed 10
    // and 5 points give 1000 * 5 / 45, cut to 111. The speed must not be zero. At no cost the time
    // is 0 and the effect follows at once.
    int time = int(10000.0 / qel.settings->spellEffectSpeed * magicPoints / 45.0);
    worldhooks_need(worldHooks.playSoundFor, "timed sound")(kSoundSpellCast, time);
    if (wait(time))
        return;
    gameSpellEffect(spellLetter, target, kSoundSpellEffect);
}

void gameSpellCastVoc(int spellLetter, int caster, int target, int)
{
    PartyMember* m = c->party->member(caster);
    if (spellLetter >= 'a' && spellLetter <= 'z') {
        int line = spellLetter - 'a' + (m && m->getSex() == SEX_MALE ? 26 : 0);
        worldhooks_need(worldHooks.speakLine, "speech")(31, line, true);
        if (action_quitting())
            return;
    }
    gameSpellEffect(spellLetter, target, kSoundSpellEffect);
}

void gameDestroyAllCreatures()
{
    gameSpellEffect('t', -1, kSoundSpellEffect);
    // Every creature but the invulnerable one and the party's members; the
    // list is taken first, since a removal changes it.
    Map* map = currentMap();
    std::vector<Object*> doomed;
    for (Object* o : map->objects)
        if (o->objType == Object::CREATURE && !isPartyMember(o) &&
            static_cast<Creature*>(o)->id != CREATURE_INVULNERABLE)
            doomed.push_back(o);
    for (Object* o : doomed)
        removeFromMap(o);
    // Done even if nothing was removed: the spell itself rouses the guards.
    map->alertGuards();
}

//----------------------------------------------------------------------------
// Peering

namespace {

// The gem view until Enter, Space or Esc.
void gemView()
{
    screenShowCursor(false);
    worldhooks_need(worldHooks.setViewMode, "view mode")(1);
    updateScreen();
    EventHandler::readChoice("\r \33");
    screenShowCursor(true);
    // Called without worldhooks_need because the hook was already demanded above. Mode 0 undoes
    // the 1 set there, and the screen is drawn again to show it.
    worldHooks.setViewMode(0);
    updateScreen();
}

} // namespace

void peer(bool useGem)
{
    if (useGem) {
        // The count is tested before it is lowered, so it cannot go below zero. With useGem false
        // the view is free and this whole part is skipped.
        if (c->saveGame->gems == 0) {
            refuse("Peer at What?");
            return;
        }
        --c->saveGame->gems;
        // The count was changed directly in the saved game, so the party has to pass the news on
        // itself.
        c->party->notifyOfChange();
        say("Peer at a Gem!\n");
    }
    gemView();
}

bool gamePeerCity(int city, void*)
{
    // Cities count from 0 and their maps from 1, so city 0 is map 1. A missing map is refused
    // before anything is switched.
    Map* map = qel.config->map(uint8_t(city + 1));
    if (!map)
        return false;
    worldhooks_need(worldHooks.setMap, "map change")(map, true, nullptr, nullptr);
    gemView();
    // Must match the setMap above, or the party would be left on the city's map once the view
    // closes.
    worldhooks_need(worldHooks.exitToParentMap, "map change")();
    return true;
}

//----------------------------------------------------------------------------
// The map area's defaults

namespace {

void drawPicture(uint16_t name, bool blended)
{
    // Blending is a setting shared by all images, so the old value is put back after the drawing.
    bool was = Image::blending;
    Image::blending = blended;
    screenDrawImageInMapArea(name);
    Image::blending = was;
}

void highlightMapView(bool on)
{
    View* view = screenGame.mapView;
    if (!view)
        return;
    if (on)
        view->highlight(0, 0, 176, 176);
    else
        view->unhighlight();
}

// The picture is drawn whole, and the map area as it was put back over it
// but for a gap in the middle that widens by one column on each side a
// step.
bool openCurtain(uint16_t name)
{
    Image* screen = Image::screen;
    if (!screen)
        return false;
    const int kSize = 176, kHalf = 88;
    Image* saved = Image::create(kSize, kSize);
    // The map area starts at 8, 8 and is 176 square, so the screen must measure at least 184 each
    // way or the copying below would run past its pixels.
    if (saved->width() != kSize || screen->width() < 8 + kSize || screen->height() < 8 + kSize) {
        delete saved;
        return false;
    }
    for (int y = 0; y < kSize; ++y)
        std::copy_n(screen->pixels() + (8 + y) * screen->width() + 8, kSize,
                    saved->pixels() + y * kSize);
    bool quit = false;
    // n is the width still covered on each side. At n = 60 the left strip takes saved columns 28
    // to 87 and the right one columns 88 to 147; they land at x 8 and 124, leaving a gap of 56.
    // The halves thus slide apart.
    for (int n = kHalf; n >= 0 && !quit; --n) {
        // The whole picture is drawn again at each step, since the strips of the step before still
        // cover columns that must now show.
        screenDrawImageInMapArea(name);
        // At the last step nothing is left to cover, and the picture stands alone.
        if (n > 0) {
            saved->drawSubRect(8, 8, kHalf - n, 0, n, kSize);
            saved->drawSubRect(8 + kHalf + (kHalf - n), 8, kHalf, 0, n, kSize);
        }
        screenUploadToGPU();
        quit = EventHandler::wait_msecs(42);
    }
    // Quitting ends the loop through its condition, not by a return, so the saved copy is freed on
    // that path too.
    delete saved;
    return quit;
}

} // namespace

// Filled by position, so the order must match the members of ActionScreen. gameSpellEffect reaches
// the highlight through this table and not directly, so a function put in its place takes effect
// there.
ActionScreen actionScreen = {drawPicture, screenEraseMapArea, highlightMapView, openCurtain};

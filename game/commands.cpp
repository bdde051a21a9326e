// The game commands: GameController::keyPressed turns a key into a command
// on the outer maps, and ends the turn for those that complete a game
// action.  Here too are the prompts they share: choosing a member, the
// active player, the direction prompt, casting, readying, mixing, talking,
// camping and the statistics viewer.
#include "game/game.h"

#include "audio/sound.h"
#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "data/settings.h"
#include "display/screen.h"
#include "display/tile.h"
#include "display/view.h"
#include "game/context.h"
#include "game/creature.h"
#include "game/direction.h"
#include "game/dungeon.h"
#include "game/location.h"
#include "game/map.h"
#include "game/names.h"
#include "game/party.h"
#include "game/person.h"
#include "game/portal.h"
#include "game/stats.h"
#include "game/worldhooks.h"
#include "shell/controller.h"
#include "shell/event.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <list>

namespace {

// Key codes of the commands that are no plain characters.
enum CommandKey {
    KEY_CTRL_C = 3,
    KEY_CTRL_D = 4,
    KEY_HELP = 8,           // Ctrl-H, Backspace and Delete
    KEY_RETURN = 13,
    KEY_CTRL_V = 22,
    KEY_ESC = 27,
    KEY_ALT_C = 128 + 'c',
    KEY_ALT_H = 128 + 'h',
    KEY_ALT_Q = 128 + 'q',
    KEY_ALT_S = 128 + 's',
    KEY_ALT_V = 128 + 'v',
    // The function keys are numbered without gaps from here, and debugCommand counts on it: key -
    // KEY_F1 is 0 for F1 and 7 for F8.
    KEY_F1 = 314,
    KEY_F8 = 321,
    KEY_F9 = 322,
    KEY_F11 = 324,
    KEY_F12 = 325
};

// The tile rule flags the commands test.
constexpr int RULE_CHEST = 0x0080;
constexpr int RULE_BALLOON_LANDS = 0x0200;

constexpr int kMaxMixtures = 99;

Settings& settings()
{
    return *qel.settings;
}

const TileRule* ruleOf(const Tile* tile)
{
    return tile ? tile->rule : nullptr;
}

bool hasFlag(const Tile* tile, int flag)
{
    const TileRule* r = ruleOf(tile);
    return r && (r->flags & flag);
}

Coords partyAt()
{
    return c->location->coords;
}

Map* here()
{
    return c->location->map;
}

// "%cText%c\n" in grey: the refusals.
void refuse(const char* text)
{
    screenMessage("%c%s%c\n", TEXT_GREY, text, TEXT_NORMAL);
}

void say(const char* text)
{
    screenMessage("%s", text);
}

void playSound(int sound)
{
    worldhooks_sound(sound);
}

// An exact comparison: a context with a further flag beside CTX_DUNGEON is not matched here, while
// the tests with & elsewhere accept it.
bool inDungeonContext()
{
    return c->location->context == CTX_DUNGEON;
}

bool chestUnderParty()
{
    return hasFlag(here()->tileTypeAt(partyAt(), 1), RULE_CHEST);
}

// "Dir?", a cursor key, and the direction's name in its place; none
// erases the question.
int askDirection()
{
    say("Dir?");
    int dir = EventHandler::readDir();
    // Four backspaces put the cursor back over the four characters of the question, so the name,
    // or four blanks, is printed on top of it.
    say("\b\b\b\b");
    if (dir == DIR_NONE) {
        say("    \n");
        return DIR_NONE;
    }
    screenMessage("%s\n", getDirectionName(dir));
    return dir;
}

} // namespace

// ---- Statistics viewer ------------------------------------------------------------

bool ZtatsController::keyPressed(int key)
{
    StatsArea* stats = c->stats;
    switch (key) {
    case KEY_RETURN:
    case KEY_ESC:
    case ' ':
        // Puts the overview back and ends the waitFor in ztats, which pushed this controller and
        // is blocked until then.
        stats->setView(STATS_PARTY_OVERVIEW);
        Controller_endWait();
        return true;
    case '\'':
    case '/':
        stats->nextItem();
        return true;
    case ';':
    case '[':
        stats->prevItem();
        return true;
    case '0':
        stats->setView(STATS_WEAPONS);
        return true;
    default:
        // Digits pick a member by number, as far as the party goes: in a party of three, 4 falls
        // through to the default handler. 1 gives STATS_CHAR1 itself.
        if (key >= '1' && key <= '8' && key - '0' <= c->party->size()) {
            stats->setView(STATS_CHAR1 + key - '1');
            return true;
        }
        return EventHandler::defaultKeyHandler(key);
    }
}

// ---- Members ------------------------------------------------------------------------

int gameGetPlayer(bool canBeDisabled, bool canBeActivePlayer)
{
    // Returns a member index from 0, or -1 when nobody was chosen. A party of one is never asked;
    // an active player answers for the party when canBeActivePlayer allows it; otherwise the
    // player types a number. A disabled member is refused unless canBeDisabled is set, whichever
    // way it was picked.
    Party* party = c->party;
    int player;
    if (party->size() <= 1) {
        player = 0;
    } else if (canBeActivePlayer && party->getActivePlayer() >= 0) {
        player = party->getActivePlayer();
    } else {
        player = EventHandler::choosePlayer();
        if (player < 0 || player >= party->size()) {
            say("None\n");
            return -1;
        }
        // The name goes where the digit typed shows.
        if (c->col > 0)
            --c->col;
    }
    PartyMember* m = party->member(player);
    if (!m)
        return -1;
    screenMessage("%s\n", m->getName());
    if (!canBeDisabled && m->isDisabled()) {
        screenMessage("%cDisabled!%c\n", TEXT_GREY, TEXT_NORMAL);
        return -1;
    }
    return player;
}

void gameSetActivePlayer(int player)
{
    // The index counts from 0 and -1 clears the choice. A disabled member is named and refused,
    // and the former active player then stays as it was.
    Party* party = c->party;
    if (player == -1) {
        party->setActivePlayer(-1);
        say("Set Active Player: None!\n");
        return;
    }
    PartyMember* m = party->member(player);
    if (player < 0 || !m)
        return;
    screenMessage("Set Active Player: %s!\n", m->getName());
    if (m->isDisabled())
        say("Disabled!\n");
    else
        party->setActivePlayer(player);
}

// ---- Casting and readying -----------------------------------------------------------

void GameController::castSpell(int player)
{
    // With player -1 the caster is asked for, and a disabled member is not accepted. The spell is
    // chosen next, then the one parameter its type calls for, and last the spell is cast; giving
    // up at a prompt returns before spellCast.
    if (player == -1) {
        say("Cast Spell!\nPlayer: ");
        player = gameGetPlayer(false, true);
        if (player == -1)
            return;
    }
    c->stats->setView(STATS_MIXTURES);
    say("Spell: ");
    int spell = EventHandler::readAlphaAction('z', "Spell: ");
    if (spell < 0)
        return;
    screenMessage("%s!\n", gameNeed(gameParts.spellGetName, "spells")(spell));
    c->stats->setView(STATS_PARTY_OVERVIEW);

    // A spell that cannot be cast is cast at once, to tell why.
    int parameter = 0;
    // Zero means that nothing stands in the way; the parameter is asked for only then and
    // otherwise stays 0.
    if (gameNeed(gameParts.spellCheckPrerequisites, "spells")(spell, player) == 0) {
        // In a dungeon the spell goes the way the party faces, without a question; elsewhere the
        // player gives the direction.
        auto direction = [&]() {
            if (c->location->context & CTX_DUNGEON)
                return int(c->saveGame->orientation);
            say("Dir: ");
            return askDirection();
        };
        switch (gameNeed(gameParts.spellGetParamType, "spells")(spell)) {
        case 0:
            break;
        case 1:
            say("Who: ");
            parameter = gameGetPlayer(true, false);
            if (parameter == -1)
                return;
            break;
        case 2:
            parameter = direction();
            if (parameter == DIR_NONE)
                return;
            break;
        case 3: {
            say("Energy type? ");
            int type;
            // The energy codes are multiples of 16, which leaves the low bits to the direction
            // added below: l with south, direction 4, gives 32 + 4 = 36. Both travel in the one
            // parameter.
            switch (EventHandler::readChoice("flps \033\n\r")) {
            case 'f': type = 16; break;
            case 'l': type = 32; break;
            case 'p': type = 48; break;
            case 's': type = 64; break;
            default:
                say("Failed!\n");
                // A key that names no energy costs the caster the spell's points all the same,
                // while giving up the direction afterwards costs nothing here.
                if (PartyMember* m = c->party->member(player))
                    m->adjustMp(-gameNeed(gameParts.spellGetRequiredMP, "spells")(spell));
                return;
            }
            say("\n");
            int dir = direction();
            if (dir == DIR_NONE)
                return;
            parameter = dir + type;
            break;
        }
        case 4: {
            say("To Phase: ");
            int key = EventHandler::readChoice("12345678 \033\n");
            if (key < '1' || key > '8') {
                say("None\n");
                return;
            }
            say("\n");
            parameter = key - '1';
            break;
        }
        case 5:
            say("From Dir: ");
            parameter = askDirection();
            if (parameter == DIR_NONE)
                return;
            break;
        default:
            return;
        }
    }
    int error = 0;
    if (!gameNeed(gameParts.spellCast, "spells")(spell, player, parameter, &error, true)) {
        const char* why = gameNeed(gameParts.spellGetErrorMessage, "spells")(spell, error);
        if (why)
            say(why);
    }
}

void GameController::readyWeapon(int player)
{
    if (player == -1) {
        say("Ready a weapon for: ");
        player = gameGetPlayer(true, false);
        if (player == -1)
            return;
    }
    c->stats->setView(STATS_WEAPONS);
    say("Weapon: ");
    int letter = EventHandler::readAlphaAction('p', "Weapon: ");
    c->stats->setView(STATS_PARTY_OVERVIEW);
    if (letter < 0)
        return;
    const Weapon* weapon = qel.config->weapon(uint32_t(letter));
    PartyMember* m = c->party->member(player);
    if (!weapon || !m) {
        say("\n");
        return;
    }
    // setWeapon decides and answers with a code: 1 when none is left to take, 2 when the member's
    // class may not use it, and anything else when it was readied.
    switch (m->setWeapon(weapon)) {
    case 1:
        screenMessage("%cNone left!%c\n", TEXT_GREY, TEXT_NORMAL);
        break;
    case 2: {
        const char* name = weapon->getName();
        // The test of name[0] is needed because strchr also finds the terminating zero: an empty
        // name would otherwise get "an". The letter y counts as a vowel.
        const char* article =
            std::strchr("aeiouyAEIOUY", name[0]) && name[0] ? "an" : "a";
        screenMessage("\n%cA %s may NOT use %s %s%c\n", TEXT_GREY, getClassName(m->getClass()),
                      article, name, TEXT_NORMAL);
        break;
    }
    default:
        screenMessage("%s\n", weapon->getName());
        break;
    }
}

// Works as readyWeapon does, with the armour list and letters up to h. The code from setArmor is
// read the same way: 1 for none left, 2 for a class that may not wear it.
static void wearArmour()
{
    say("Wear Armour\nfor: ");
    int player = gameGetPlayer(true, false);
    if (player == -1)
        return;
    c->stats->setView(STATS_ARMOR);
    say("Armour: ");
    int letter = EventHandler::readAlphaAction('h', "Armour: ");
    c->stats->setView(STATS_PARTY_OVERVIEW);
    if (letter < 0)
        return;
    const Armor* armour = qel.config->armor(uint32_t(letter));
    PartyMember* m = c->party->member(player);
    if (!armour || !m) {
        say("\n");
        return;
    }
    switch (m->setArmor(armour)) {
    case 1:
        screenMessage("%cNone left!%c\n", TEXT_GREY, TEXT_NORMAL);
        break;
    case 2:
        screenMessage("\n%cA %s may NOT use %s%c\n", TEXT_GREY, getClassName(m->getClass()),
                      armour->getName(), TEXT_NORMAL);
        break;
    default:
        screenMessage("%s\n", armour->getName());
        break;
    }
}

// ---- Mixing -------------------------------------------------------------------------

bool gameSpellMixHowMany(int spell, int count, Ingredients* ingredients)
{
    // Mixes up to count portions from one set of picked reagents. False means that nothing was
    // mixed and the picks were handed back with revert; true means that a mixing took place, even
    // if it fizzled.
    ReagentPicks* picks = gameNeed(gameParts.ingredientsPicks, "mixing")(ingredients);
    if (count <= 0) {
        say("\nNone mixed!\n");
        picks->revert();
        return false;
    }
    // With 95 mixtures held, room is 4, and an order of 10 is cut to 4. mixOnce refuses a full
    // spell beforehand, so room is at least 1 when the call comes from there.
    int room = kMaxMixtures - int(c->saveGame->mixtures[spell]);
    if (room < count) {
        screenMessage("\n%cOnly need %d!%c\n", TEXT_GREY, room, TEXT_NORMAL);
        count = room;
    }
    screenMessage("\nMixing %d...\n", count);
    // The reagents for the whole order are checked before the first portion is mixed, so a
    // shortage cannot stop the work half way.
    if (!gameNeed(gameParts.ingredientsCheckMultiple, "mixing")(ingredients, count)) {
        screenMessage("\n%cYou don't have enough reagents to mix %d spells!%c\n", TEXT_GREY,
                      count, TEXT_NORMAL);
        picks->revert();
        return false;
    }
    say("\nYou mix the Reagents, and...\n");
    auto mix = gameNeed(gameParts.spellMix, "mixing");
    // The first mix shows whether the recipe is right. Only then is the rest made: for a count of
    // 3 the loop mixes twice more. A wrong recipe fizzles once, whatever the count.
    if (mix(spell, ingredients)) {
        say("Success!\n\n");
        gameNeed(gameParts.ingredientsMultiply, "mixing")(ingredients, count);
        for (int i = 1; i < count; ++i)
            mix(spell, ingredients);
    } else {
        playSound(SOUND_FIZZLE);
        say("It Fizzles!\n\n");
    }
    return true;
}

namespace {

// One mixing's reagents, deleted with the scope.
struct IngredientsHolder {
    // Made with the holder and deleted by its destructor, so each way out of mixOnce frees the
    // reagents. The holder must not be copied, or both copies would delete the same object.
    Ingredients* ingredients = gameNeed(gameParts.ingredientsNew, "mixing")();
    ~IngredientsHolder() { gameNeed(gameParts.ingredientsDelete, "mixing")(ingredients); }
    ReagentPicks* picks() const
    {
        return gameNeed(gameParts.ingredientsPicks, "mixing")(ingredients);
    }
};

bool holdsReagents()
{
    for (uint16_t n : c->saveGame->reagents)
        if (n > 0)
            return true;
    return false;
}

// One round of the mixing command: true to mix another.
bool mixOnce()
{
    // Returns true only after a mix made letter by letter, successful or not; giving up, a refusal
    // and the menu's mixing all return false and so end the loop in mixReagents.
    StatsArea* stats = c->stats;
    say("Mix reagents\n");
    if (!holdsReagents()) {
        screenMessage("%cNone Left!%c", TEXT_GREY, TEXT_NORMAL);
        return false;
    }
    say("For Spell: ");
    stats->setView(STATS_MIXTURES);
    int key = EventHandler::readChoice("abcdefghijklmnopqrstuvwxyz \033\n\r");
    if (key < 'a' || key > 'z')
        return false;
    int spell = key - 'a';
    screenMessage("\b%s\n", gameNeed(gameParts.spellGetName, "spells")(spell));
    if (c->saveGame->mixtures[spell] >= kMaxMixtures) {
        screenMessage("\n%cYou cannot mix any more of that spell!%c\n", TEXT_GREY, TEXT_NORMAL);
        return false;
    }
    stats->resetReagentsMenu();
    stats->setView(STATS_REAGENTS_MENU);

    IngredientsHolder held;
    if (settings().enhancements && settings().vqspellMixing) {
        // The menu is a local object, so waitFor must not return while it is still on the
        // controller stack. It works on held's picks, which gameSpellMixHowMany then mixes in the
        // number asked for.
        ReagentsMenuController menu(stats->reagentMenu, held.picks(), &stats->mainArea);
        qel.eventHandler->pushController(&menu);
        menu.waitFor();
        say("How many? ");
        gameSpellMixHowMany(spell, EventHandler::readInt(2), held.ingredients);
        return false;
    }
    say("Reagent: ");
    // Each letter adds one reagent and asks for the next key. A reagent that cannot be added is
    // reported and the picks so far are kept. The stage is tested so that quitting the game ends
    // the loop.
    while (qel.stage == QEL_STAGE_GAME) {
        key = EventHandler::readChoice("abcdefgh\n\r \033");
        if (key >= 'a' && key <= 'h') {
            if (!held.picks()->addReagent(key - 'a')) {
                screenMessage("\n%cNone Left!%c\n", TEXT_GREY, TEXT_NORMAL);
                say("Reagent: ");
            }
            continue;
        }
        if (key == KEY_ESC) {
            held.picks()->revert();
            return false;
        }
        if (key == '\n' || key == '\r' || key == ' ') {
            say("\n\nYou mix the Reagents, and...\n");
            if (gameNeed(gameParts.spellMix, "mixing")(spell, held.ingredients)) {
                say("Success!\n\n");
            } else {
                playSound(SOUND_FIZZLE);
                say("It Fizzles!\n\n");
            }
            return true;
        }
        return false;   // the program is quitting
    }
    return false;
}

void mixReagents()
{
    while (mixOnce() && qel.stage == QEL_STAGE_GAME) {
    }
    c->stats->setView(STATS_PARTY_OVERVIEW);
    say("\n\n");
}

} // namespace

// ---- Talking and camping -------------------------------------------------------------

void GameController::talk()
{
    say("Talk: ");
    if (c->party->isFlying()) {
        screenMessage("%cDrift only!%c\n", TEXT_GREY, TEXT_NORMAL);
        return;
    }
    int dir = askDirection();
    if (dir == DIR_NONE)
        return;

    // The cell next to the party, and the one behind it across a counter.
    Map* map = here();
    // At most two cells are tried: the neighbour, and the one beyond it when the neighbour's tile
    // can be talked over. Bounds are tested after each move, so count stays 0 if the neighbour is
    // off the map.
    Coords cells[2];
    int count = 0;
    Coords next = partyAt();
    map_move(next, dir, map);
    if (!map_outOfBounds(map, next)) {
        cells[count++] = next;
        if (Tile::canTalkOverTile(map->tileTypeAt(next, 1))) {
            map_move(next, dir, map);
            if (!map_outOfBounds(map, next))
                cells[count++] = next;
        }
    }

    if (map->type == MAPTYPE_CITY) {
        City* city = static_cast<City*>(map);
        auto run = gameNeed(gameParts.discourseRun, "conversation");
        for (int i = 0; i < count; ++i) {
            Person* person = city->personAt(cells[i]);
            if (!person)
                continue;
            bool talked = false;
            if (person->isVendor()) {
                // Vendor conversations are numbered from type 5: a vendor of type 7 gets number 2.
                talked = vendorDiscourse &&
                         run(vendorDiscourse, uint16_t(person->npcType - 5), person);
            } else if (person->npcType >= 14) {
                // The castle conversations are loaded when first needed, which a count of 0 shows.
                // They are numbered from type 14, so type 15 gets number 1.
                if (castleDiscourse &&
                    gameNeed(gameParts.discourseCount, "conversation")(castleDiscourse) == 0)
                    gameNeed(gameParts.discourseLoad, "conversation")(castleDiscourse, "castle");
                talked = castleDiscourse &&
                         run(castleDiscourse, uint16_t(person->npcType - 14), person);
            } else {
                // A person with this attribute answers only from the adjacent cell, not across a
                // counter. Attackers say nothing, except the one with id 40. In both cases the
                // loop goes on to the cell behind, if there is one.
                bool farHidden = (person->attributes & 0x08) && i > 0;
                bool hostile = person->movement == MOVEMENT_ATTACK && person->id != 40;
                if (farHidden || hostile || !city->discourse)
                    continue;
                talked = run(city->discourse, person->discourseId, person);
            }
            if (talked)
                return;
        }
    }
    say("Funny, no response!\n");
}

void GameController::holeUp()
{
    say("Hole up & Camp!\n");
    if (!(c->location->context & (CTX_WORLD | CTX_DUNGEON))) {
        refuse("Not here!");
        return;
    }
    if (c->transportContext != TRANSPORT_FOOT) {
        refuse("Only on foot!");
        return;
    }
    gameNeed(gameParts.campBegin, "camping")();
}

// ---- The other commands -------------------------------------------------------------

namespace {

// The world actions' commands, each through its table entry.
void worldAction(void (*action)(), const char* what)
{
    gameNeed(action, what)();
}

void search()
{
    // A dungeon has a search of its own. Elsewhere the item search must answer 2 to count as a
    // find; should the name be null even then, only the heading is printed.
    if (c->location->context & CTX_DUNGEON) {
        dungeonSearch();
        return;
    }
    if (c->party->isFlying()) {
        screenMessage("Searching...\n%cDrift only!%c\n", TEXT_GREY, TEXT_NORMAL);
        return;
    }
    say("Searching...\n");
    const char* name = nullptr;
    int found = worldhooks_need(worldHooks.searchItem, "items")(partyAt(), &name);
    if (found != 2) {
        refuse("Nothing Here!");
        return;
    }
    say("You find...\n");
    if (name)
        screenMessage("%s!\n", name);
}

void descend()
{
    // Portals come first, so a balloon over a way down uses the portal instead of landing. Landing
    // needs a tile with the landing flag below and sets balloonState to 0 and opacity to 1, the
    // reverse of klimb.
    if (usePortalAt(c->location, partyAt(), ACTION_DESCEND))
        return;
    if (c->transportContext == TRANSPORT_BALLOON) {
        say("Land Balloon\n");
        if (!c->party->isFlying())
            refuse("Already Landed!");
        else if (hasFlag(here()->tileTypeAt(partyAt(), 0), RULE_BALLOON_LANDS)) {
            c->saveGame->balloonState = 0;
            c->opacity = 1;
        } else {
            refuse("Not Here!");
        }
        return;
    }
    refuse("Descend what?");
}

void klimb()
{
    // As in descend, a portal wins over the balloon. Rising has no test of its own, so a balloon
    // already in the air just gets the same two values again.
    if (usePortalAt(c->location, partyAt(), ACTION_KLIMB))
        return;
    if (c->transportContext == TRANSPORT_BALLOON) {
        c->saveGame->balloonState = 1;
        c->opacity = 0;
        say("Klimb altitude\n");
        return;
    }
    refuse("Klimb what?");
}

void igniteTorch()
{
    say("Ignite torch!\n");
    if (!inDungeonContext())
        refuse("Not here!");
    else if (!c->party->lightTorch(100, true))
        refuse("None left!");
}

void locate()
{
    if (!(c->location->context & ~(CTX_COMBAT | CTX_DUNGEON))) {
        refuse("Not here!");
        return;
    }
    if (c->saveGame->sextants == 0) {
        refuse("Locate position with what?");
        return;
    }
    const Coords at = partyAt();
    // Each coordinate is written as two letters, its sixteens and the rest: y = 100 gives 6 and 4,
    // shown as the letters G and E.
    screenMessage("Locate position\nwith sextant\n Latitude: %c'%c\"\nLongitude: %c'%c\"\n",
                  'A' + at.y / 16, 'A' + at.y % 16, 'A' + at.x / 16, 'A' + at.x % 16);
}

void newOrder()
{
    say("New Order!\nExchange # ");
    int first = gameGetPlayer(true, false);
    if (first == -1)
        return;
    // Index 0 is the leader, who cannot be exchanged from either side, so both answers are tested.
    // swapPlayers is reached only with two different members, neither of them the leader.
    if (first == 0) {
        screenMessage("%s, You must lead!\n", c->party->member(0)->getName());
        return;
    }
    say("    with # ");
    int second = gameGetPlayer(true, false);
    if (second == -1)
        return;
    if (second == 0) {
        screenMessage("%s, You must lead!\n", c->party->member(0)->getName());
        return;
    }
    if (first == second) {
        refuse("What?");
        return;
    }
    c->party->swapPlayers(first, second);
}

void quitAndSave()
{
    screenMessage("Quit & Save...\n%d moves\n", int(c->saveGame->moves));
    if (!(c->location->context & (CTX_WORLD | CTX_DUNGEON))) {
        refuse("Not here!");
        return;
    }
    // The hint is given only when the game was saved; gameSave tells what
    // failed otherwise.
    if (gameSave(settings().userPath.c_str()))
        say("Press Alt-x to quit\n");
}

void useItem()
{
    say("Use which item:\n");
    const bool enhanced = settings().enhancements;
    if (enhanced)
        c->stats->setView(STATS_ITEMS);
    const char* word = EventHandler::readString(30);
    if (enhanced)
        c->stats->setView(STATS_PARTY_OVERVIEW);
    gameNeed(gameParts.itemUse, "items")(word ? word : "");
}

void yell()
{
    say("Yell ");
    if (c->transportContext != TRANSPORT_HORSE) {
        refuse("What?");
        return;
    }
    // The horse has two paces here: 1 makes keyPressed take a second step per move, and any
    // nonzero speed is brought back to 0.
    if (c->horseSpeed) {
        say("Whoa!\n");
        c->horseSpeed = 0;
    } else {
        say("Giddyup!\n");
        c->horseSpeed = 1;
    }
}

void ztats()
{
    say("Ztats for: ");
    int player = gameGetPlayer(true, false);
    if (player == -1)
        return;
    c->stats->resetReagentsMenu();
    c->stats->setView(STATS_CHAR1 + player);
    // The viewer is a local object, so ztats must stay here until waitFor returns; the viewer's
    // keyPressed ends that wait on Enter, Esc or space.
    ZtatsController viewer;
    qel.eventHandler->pushController(&viewer);
    viewer.waitFor();
}

void changeSpeed(int key)
{
    // A reference, so the setting itself changes. The keys move it between 1 and 20, and the lower
    // limit also keeps the division below from dividing by zero: 4 cycles a second give an
    // interval of 250 and 20 give 50. At either limit a further press changes nothing and prints
    // nothing.
    int& speed = settings().gameCyclesPerSecond;
    const int old = speed;
    if (key == '+' && speed < 20)
        ++speed;
    else if (key == '-' && speed > 1)
        --speed;
    if (speed != old)
        qel.eventHandler->setTimerInterval(1000 / speed);
    if (speed == 4)
        say("Speed: Normal\n");
    else if (speed > old)
        screenMessage("Speed Up (%d)\n", speed);
    else if (speed < old)
        screenMessage("Speed Down (%d)\n", speed);
}

void keyReference()
{
    say("Key Reference:\nArrow Keys: Move\na: Attack\nb: Board\nc: Cast Spell\nd: Descend\n"
        "e: Enter\nf: Fire Cannons\ng: Get Chest\nh: Hole up\ni: Ignite torch\n(more)");
    EventHandler::waitAnyKey();
    say("\nj: Jimmy lock\nk: Klimb\nl: Locate\nm: Mix reagents\nn: New Order\no: Open door\n"
        "p: Peer at Gem\nq: Quit & Save\nr: Ready weapon\ns: Search\nt: Talk\n(more)");
    EventHandler::waitAnyKey();
    say("\nu: Use Item\nv: Volume On/Off\nw: Wear armour\nx: eXit\ny: Yell\nz: Ztats\n"
        "Space: Pass\n,: - Music Vol\n.: + Music Vol\n<: - Sound Vol\n>: + Sound Vol\n(more)");
    EventHandler::waitAnyKey();
    say("\nAlt-Q: Main Menu\nAlt-V: Version\nAlt-X: Quit\n\n\n\n\n\n\n\n\n");
    screenPrompt();
}

void quitToMenu()
{
    say("Quit to menu?");
    if (EventHandler::readChoice("yn \n\033") != 'y') {
        say("\n");
        return;
    }
    qel.eventHandler->setScreenUpdate(nullptr);
    musicFadeOut(1000);
    screenShowCursor(false);
    // The new stage also stops the command under way: keyPressed finds that the game stage is over
    // and returns without a prompt or a turn.
    qel.stage = QEL_STAGE_INTRO;
    qel.eventHandler->setControllerDone(true);
}

void toggleSoundEffects()
{
    const bool wasOff = settings().soundVol == 0;
    settings().soundVol = wasOff ? 1 : 0;
    soundSetVolume(settings().soundVol);
    screenMessage("Sound FX %s!\n", wasOff ? "on" : "off");
}

// Pushes a map with the party at a position of it (the debug jumps).
void jumpTo(GameController* game, uint32_t mapId, const Coords& at)
{
    Map* map = qel.config->map(mapId);
    if (!map)
        return;
    // setMap makes the new map's location current, so the coordinates must be set after it; before
    // it they would move the party on the map it leaves. A map the configuration lacks leaves
    // everything as it was.
    game->setMap(map, true, nullptr);
    c->location->coords = at;
}

// The commands of the debug setting: true when the key is one of them
// where the party is.
bool debugCommand(GameController* game, int key)
{
    const int context = c->location->context;
    const int transport = c->transportContext;
    switch (key) {
    case KEY_CTRL_C:
        say("Cmd (h = help):");
        gameNeed(gameParts.cheatMenu, "debug menu")(game);
        return true;
    case KEY_CTRL_D:
        worldAction(gameParts.destroy, "destroying");
        return true;
    case KEY_HELP:
        say("Help!\n");
        if (transport == TRANSPORT_HORSE)
            worldAction(gameParts.exitTransport, "transport");
        screenPrompt();
        jumpTo(game, 56, Coords(19, 8, 0));
        return true;
    case KEY_CTRL_V:
        if (context != CTX_DUNGEON)
            return false;
        screenMessage("3-D view %s\n", screenToggle3DDungeonView() ? "on" : "off");
        return true;
    case KEY_F12:
        screenMessage("Torch: %d\n", c->party->getTorchDuration());
        screenPrompt();
        return true;
    case KEY_ALT_C:
        if (!here()->isWorldMap())
            return false;
        // Set before jumpTo, so this is where the party stands on the world map under the new one.
        c->location->coords = Coords(233, 233, 0);
        jumpTo(game, 24, Coords(7, 7, 7));
        return true;
    default:
        break;
    }
    if (key >= KEY_F1 && key <= KEY_F8) {
        if (context != CTX_WORLD || (transport != TRANSPORT_FOOT && transport != TRANSPORT_HORSE))
            return false;
        // F1 stands for the portal at index 16 and F8 for index 23. If the map has fewer portals
        // the key is used up without a move.
        size_t n = size_t(16 + key - KEY_F1);
        const std::list<Portal*>& portals = here()->portals;
        if (n < portals.size())
            c->location->coords = (*std::next(portals.begin(), long(n)))->coords;
        return true;
    }
    if (key >= KEY_F9 && key <= KEY_F11) {
        if (context != CTX_WORLD)
            return false;
        static const Coords floors[3] = {Coords(1, 0, 7), Coords(3, 2, 7), Coords(7, 6, 7)};
        const int i = key - KEY_F9;
        jumpTo(game, uint32_t(17 + i), floors[i]);
        c->saveGame->orientation = DIR_SOUTH;
        return true;
    }
    return false;
}

} // namespace

// ---- Dispatch -------------------------------------------------------------------------

namespace {

// What the smart Enter key does: a command key, or it did the work itself.
enum SmartResult { SMART_KEY, SMART_TURN, SMART_NO_TURN };

SmartResult smartEnter(int* key)
{
    // Picks one command for Enter by a fixed order: transport first, then ways up and down, a way
    // in, a chest, and at last a search. Opening a chest and searching are done here, and the
    // result then says that the turn ends.
    const Coords at = partyAt();
    Map* map = here();
    const int transport = c->transportContext;
    *key = KEY_RETURN;

    if (transport == TRANSPORT_FOOT) {
        const Object* o = map->objectAt(at);
        const Tile* t = o ? map->tileOf(o->tile.id) : nullptr;
        if (hasFlag(t, RULE_SHIP | RULE_HORSE | RULE_BALLOON))
            *key = 'b';
    } else if (transport == TRANSPORT_BALLOON) {
        *key = c->party->isFlying() ? 'd' : 'k';
    } else {
        *key = 'x';
    }
    if (*key != KEY_RETURN)
        return SMART_KEY;

    // In a dungeon this chain always finds a key: without a portal it gives k on an up ladder and
    // d anywhere else. The cast relies on the dungeon context having a Dungeon as its map.
    if (map->portalAt(at, ACTION_KLIMB))
        *key = 'k';
    else if (map->portalAt(at, ACTION_DESCEND))
        *key = 'd';
    else if (inDungeonContext())
        *key = static_cast<Dungeon*>(map)->ladderUpAt(at) ? 'k' : 'd';
    if (*key != KEY_RETURN)
        return SMART_KEY;

    if (map->portalAt(at, ACTION_ENTER)) {
        if (c->party->isFlying()) {
            if (inDungeonContext()) {
                refuse("Not here!");
                return SMART_TURN;
            }
            if (usePortalAt(c->location, at, ACTION_ENTER))
                return SMART_NO_TURN;
            refuse("Enter what?");
            return SMART_TURN;
        }
        if (chestUnderParty()) {
            gameNeed(gameParts.getChest, "chests")(-1);
            return SMART_TURN;
        }
        *key = 'e';
        return SMART_KEY;
    }
    if (!c->party->isFlying() && chestUnderParty()) {
        gameNeed(gameParts.getChest, "chests")(-1);
        return SMART_TURN;
    }
    search();
    return SMART_TURN;
}

} // namespace

// Runs one command and settles the turn. Enter is first turned into a command or done at once,
// keys that have no use in a dungeon are refused, and the switch does the rest. Key 0 means that
// the work is done or refused already. endTurn starts as true, so a command ends the turn unless
// its case clears it, and a refused one does too.
bool GameController::keyPressed(int key)
{
    bool endTurn = true;
    Settings& s = settings();

    if (key == KEY_RETURN) {
        if (!s.enhancements || !s.smartEnterKey)
            return EventHandler::defaultKeyHandler(key);
        switch (smartEnter(&key)) {
        case SMART_KEY: break;
        case SMART_TURN: key = 0; break;
        case SMART_NO_TURN: key = 0; endTurn = false; break;
        }
    }

    // The keys that act on the world around the party do nothing below.
    if (key && (c->location->context & CTX_DUNGEON) && std::strchr("abefjlotxy", key)) {
        // The key is tested for zero first because strchr would find the terminating zero of the
        // list. A refused key becomes 0 and still ends the turn.
        refuse("Not here!");
        key = 0;
    }

    const bool debug = s.debug;
    switch (key) {
    case 0:
        break;
    case '[':
    case '/':
    case ';':
    case '\'': {
        int dir = keyToDirection(key);
        int result = c->location->move(dir, true);
        // A galloping horse takes a second step after a short wait. The game may have ended or the
        // map may have changed in the meantime, so c and the map are tested before the step; its
        // result is not used.
        if ((result & (MOVE_SUCCEEDED | MOVE_SLOWED)) &&
            c->transportContext == TRANSPORT_HORSE && c->horseSpeed == 1) {
            gameUpdateScreen();
            Map* map = here();
            if (!EventHandler::wait_msecs(166) && c && here() == map)
                c->location->move(dir, false);
        }
        // A speed of 2 suppresses the second step for one move and then returns to 1.
        if (c->horseSpeed == 2)
            c->horseSpeed = 1;
        endTurn = (result & MOVE_END_TURN) != 0;
        break;
    }
    case ' ': say("Pass\n"); break;
    case 'a': worldAction(gameParts.attack, "attack"); break;
    case 'b': worldAction(gameParts.board, "boarding"); break;
    case 'c': castSpell(-1); break;
    case 'd': descend(); break;
    case 'e':
        if (usePortalAt(c->location, partyAt(), ACTION_ENTER))
            endTurn = false;
        else
            refuse("Enter what?");
        break;
    case 'f': worldAction(gameParts.fire, "cannons"); break;
    case 'g': gameNeed(gameParts.getChest, "chests")(-1); break;
    case 'h': holeUp(); break;
    case 'i': igniteTorch(); break;
    case 'j': worldAction(gameParts.jimmy, "locks"); break;
    case 'k': klimb(); break;
    case 'l': locate(); break;
    case 'm': mixReagents(); break;
    case 'n': newOrder(); break;
    case 'o': worldAction(gameParts.opendoor, "doors"); break;
    case 'p': gameNeed(gameParts.peer, "gems")(true); break;
    case 'q': quitAndSave(); break;
    case 'r': readyWeapon(-1); break;
    case 's': search(); break;
    case 't': talk(); break;
    case 'u': useItem(); break;
    case 'v':
        say(musicToggle() ? "Volume On!\n" : "Volume Off!\n");
        endTurn = false;
        break;
    case 'w': wearArmour(); break;
    case 'x': worldAction(gameParts.exitTransport, "transport"); break;
    case 'y': yell(); break;
    case 'z': ztats(); break;
    case ',':
    case '.': {
        screenMessage("Music: %d%s\n", key == ',' ? musicVolumeDec() : musicVolumeInc(), "%");
        endTurn = false;
        break;
    }
    case '<':
    case '>': {
        screenMessage("Sound: %d%s\n", key == '<' ? soundVolumeDec() : soundVolumeInc(), "%");
        playSound(SOUND_FLEE);
        endTurn = false;
        break;
    }
    case '+':
    case '-':
        changeSpeed(key);
        endTurn = false;
        break;
    case KEY_ALT_H: keyReference(); break;
    case KEY_ALT_Q:
        quitToMenu();
        endTurn = false;
        break;
    case KEY_ALT_S:
        toggleSoundEffects();
        endTurn = false;
        break;
    case KEY_ALT_V:
        screenMessage("QEL %s\n", "1.4");
        endTurn = false;
        break;
    default:
        if (key >= '0' && key <= '9') {
            if (s.enhancements && s.activePlayer) {
                // Key 1 gives member 0, and key 0 gives -1, which clears the active player.
                gameSetActivePlayer(key - '1');
            } else {
                playSound(SOUND_BAD_COMMAND);
                screenMessage("%cBad command%c\n", TEXT_GREY, TEXT_NORMAL);
            }
            endTurn = false;
            break;
        }
        if (!debug || !debugCommand(this, key))
            return EventHandler::defaultKeyHandler(key);
        endTurn = key != KEY_CTRL_V;
        break;
    }

    // A command may have left or ended the game, quitToMenu for one, so what is used below is
    // tested before.
    if (!qel.eventHandler || qel.stage != QEL_STAGE_GAME || !c)
        return true;
    if (!endTurn) {
        screenPrompt();
        return true;
    }
    // Skipped when the command left another controller on top, such as a fight, which then runs
    // its own turns. Otherwise the location's own completer finishes the turn, and this controller
    // does so where none is set.
    if (qel.eventHandler->getController() == this) {
        TurnController* completer = c->location->turnCompleter;
        (completer ? completer : this)->finishTurn();
    }
    return true;
}

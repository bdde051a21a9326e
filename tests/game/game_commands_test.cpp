// The game commands: every key's message and whether it ends the turn, on
// the world and in a dungeon; the smart Enter key, speed and volume at
// their limits, mixing, casting, readying, talking and the statistics
// viewer.

#include "tests/game/game_fixture.h"

#include "data/savegame.h"

#include <sys/stat.h>

namespace {

// A key pressed with Alt arrives as its plain code plus 128, so ALT + 'v' is 246 and keyName()
// turns it back into "Alt-v".
constexpr int ALT = 128;

// Names a key for the failure trace. Codes below 32 have no visible form, so Enter reads "code 13"
// instead of putting a control character in the test output.
std::string keyName(int key)
{
    if (key >= ALT && key < ALT + 128)
        return std::string("Alt-") + char(key - ALT);
    if (key < 32)
        return "code " + std::to_string(key);
    return std::string(1, char(key));
}

class GameCommandsTest : public GameTest {
protected:
    // One row of a test table: a key, the answers fed to its prompts and what must come of it.
    // Rows are written as brace lists, so the order of the fields matters.
    struct Case {
        int key;
        std::vector<std::string> answers;   // what the prompts read
        std::string said;                   // the message, word wrap undone
        int turns;                          // turns it took
        std::string part;                   // a call it made, "" none
    };

    // Runs the rows in order on the same running game, without a restart between them. What one
    // row changes is there for the next: ',' takes the music to 40% and the '.' after it brings it
    // back to 50%. The log is cleared before each press, so said() holds that row's words alone.
    void check(const std::vector<Case>& cases)
    {
        for (const Case& k : cases) {
            SCOPED_TRACE(keyName(k.key));
            clearLog();
            // The turns are measured as a difference, so a row need not know how many moves the
            // game has already counted.
            const uint32_t before = moves();
            press(k.key, k.answers);
            EXPECT_EQ(said(), k.said);
            EXPECT_EQ(int(moves() - before), k.turns);
            // An empty part skips this check, so such a row does not prove that no call was made.
            // When the call is missing, the first call on record is printed to show what happened
            // instead.
            if (!k.part.empty()) {
                EXPECT_TRUE(PartsLog::has(k.part)) << (PartsLog::calls.empty()
                                                            ? std::string("no call")
                                                            : PartsLog::calls.front());
            }
        }
    }
};

TEST_F(GameCommandsTest, EveryKeyOnTheWorld)
{
    // The party starts on the world at 5,5, the square the 's' row expects to be searched.
    start();
    // With both of these at 0 the 'm' row has nothing to mix and ends at "None Left!" without
    // asking for a spell, which is why it needs no answers.
    c->saveGame->reagents[1] = 0;
    c->saveGame->reagents[2] = 0;
    // The letters count from a as 0, so the answer "b" in the 'r' row picks weapon 1, the dagger,
    // and "c" in the 'w' row picks armour 2, the leather. One of each must be in stock for the
    // rows to succeed.
    c->saveGame->weapons[1] = 1;
    c->saveGame->armor[2] = 1;
    // The order of the rows is part of the test. 'q' comes first because it prints the moves so
    // far, still 0. '+' raises the speed from 4 to 5, so the '-' after it lands on 4 again and
    // says "Normal". A row put in between can change the words of a later one.
    check({
        {'q', {}, "Quit & Save... 0 moves Press Alt-x to quit", 1, ""},
        {' ', {}, "Pass", 1, ""},
        {'a', {}, "", 1, "attack"},
        {'b', {}, "", 1, "board"},
        {'d', {}, "Descend what?", 1, ""},
        {'e', {}, "Enter what?", 1, ""},
        {'f', {}, "", 1, "fire"},
        {'g', {}, "", 1, "chest -1"},
        {'h', {}, "Hole up & Camp!", 1, "camp"},
        {'i', {}, "Ignite torch! Not here!", 1, ""},
        {'j', {}, "", 1, "jimmy"},
        {'k', {}, "Klimb what?", 1, ""},
        {'l', {}, "Locate position with what?", 1, ""},
        {'m', {}, "Mix reagents None Left!", 1, ""},
        {'n', {}, "New Order! Exchange # Tamsin Tamsin, You must lead!", 1, ""},
        {'o', {}, "", 1, "open"},
        {'p', {}, "", 1, "peer gem"},
        {'r', {"b"}, "Ready a weapon for: Tamsin Weapon: B Dagger", 1, ""},
        {'s', {}, "Searching... Nothing Here!", 1, "search 5,5"},
        {'t', {"Up"}, "Talk: North Funny, no response!", 1, ""},
        {'u', {"text bell", "Enter"}, "Use which item: bell", 1, "use bell"},
        {'w', {"c"}, "Wear Armour for: Tamsin Armour: C Leather", 1, ""},
        {'x', {}, "", 1, "x-it"},
        {'y', {}, "Yell What?", 1, ""},
        {'z', {"Escape"}, "Ztats for: Tamsin", 1, ""},
        {',', {}, "Music: 40%", 0, ""},
        {'.', {}, "Music: 50%", 0, ""},
        {'<', {}, "Sound: 40%", 0, ""},
        {'>', {}, "Sound: 50%", 0, ""},
        {'1', {}, "Set Active Player: Tamsin!", 0, ""},
        {'0', {}, "Set Active Player: None!", 0, ""},
        {'+', {}, "Speed Up (5)", 0, ""},
        {'-', {}, "Speed: Normal", 0, ""},
        {ALT + 'v', {}, "QEL 1.4", 0, ""},
        {ALT + 'q', {"n"}, "Quit to menu?N", 0, ""},
        // Without the debug setting the debug keys are no commands.
        {3, {}, "", 0, ""},
        {322, {}, "", 0, ""},
        {'!', {}, "", 0, ""},
    });
    // One step down and one step up for each volume leave both where they began, at 5 of 10.
    EXPECT_EQ(settings.musicVol, 5);
    EXPECT_EQ(settings.soundVol, 5);
    struct stat st;
    // stat() gives 0 for a path that exists, so this looks for the file behind the 'q' row, whose
    // message alone would not show that anything was written.
    EXPECT_EQ(::stat((settings.userPath + "party.sav").c_str(), &st), 0);

    // The music goes off and on again, and that is no turn.
    const uint32_t before = moves();
    // Whether the music is on at this point is left open, so either order of the two messages
    // passes, but the two presses must give opposite ones.
    press('v');
    const std::string first = said();
    clearLog();
    press('v');
    const std::string second = said();
    EXPECT_TRUE((first == "Volume Off!" && second == "Volume On!") ||
                (first == "Volume On!" && second == "Volume Off!"))
        << first << " / " << second;
    EXPECT_EQ(moves(), before);
}

TEST_F(GameCommandsTest, InADungeonTheKeysForTheWorldAroundAreRefused)
{
    // Location 2 is a dungeon in the test module and level 0 its top level. No torch is lit, so
    // the end of each turn adds "It's Dark!" to what the command says.
    save.location = 2;
    save.x = save.y = 3;
    save.dngLevel = 0;
    start();
    for (int key : {'a', 'b', 'e', 'f', 'j', 'l', 'o', 't', 'x', 'y'}) {
        SCOPED_TRACE(keyName(key));
        clearLog();
        const uint32_t before = moves();
        // No answers are given: the refusal must come before a key such as 'a', 'o' or 't' asks
        // for a direction. A refused command still costs a turn.
        press(key);
        EXPECT_EQ(said(), "Not here! It's Dark!");
        EXPECT_EQ(moves(), before + 1);
        // Calls whose text starts with "screen" are let through, since drawing may happen on a
        // refused turn as well. Just the first call is looked at.
        EXPECT_TRUE(PartsLog::calls.empty() ||
                    PartsLog::calls.front().rfind("screen", 0) == 0);
    }
    // The ten refused keys and the 'i' row have taken a turn each, so 'q' reports 11 moves. Adding
    // a key to the loop above changes that number.
    check({
        {'i', {}, "Ignite torch! None left! It's Dark!", 1, ""},
        {'q', {}, "Quit & Save... 11 moves Press Alt-x to quit It's Dark!", 1, ""},
        {'h', {}, "Hole up & Camp! It's Dark!", 1, "camp"},
    });
}

TEST_F(GameCommandsTest, SpeedAndVolumeStopAtTheirEnds)
{
    start();
    // The settings are written directly, behind the game's back, to put the speed and the volumes
    // at their ends. 20 cycles a second is the top speed, 10 and 0 are the limits of a volume.
    settings.gameCyclesPerSecond = 20;
    settings.musicVol = 10;
    settings.soundVol = 0;
    check({
        {'+', {}, "", 0, ""},
        {'.', {}, "Music: 100%", 0, ""},
        {'<', {}, "Sound: 0%", 0, ""},
    });
    EXPECT_EQ(settings.musicVol, 10);
    EXPECT_EQ(settings.soundVol, 0);
    EXPECT_EQ(settings.gameCyclesPerSecond, 20);
    // The '+' at the top speed does nothing, not even set the timer again. It keeps the interval
    // for 4 cycles a second, 250 ms, though the setting now says 20.
    EXPECT_EQ(handler->timerInterval, 1000 / 4);     // never changed
    // From 2 the first '-' goes to 1 cycle a second, which makes the interval 1000 / 1 = 1000 ms.
    // The second finds the lower end and stays silent.
    settings.gameCyclesPerSecond = 2;
    check({{'-', {}, "Speed Down (1)", 0, ""}, {'-', {}, "", 0, ""}});
    EXPECT_EQ(handler->timerInterval, 1000);
    // From 3 one step up reaches 4, the normal speed, and the interval becomes 1000 / 4 = 250 ms.
    settings.gameCyclesPerSecond = 3;
    check({{'+', {}, "Speed: Normal", 0, ""}});
    EXPECT_EQ(handler->timerInterval, 250);

    // The effects go off and come back on at volume 1, whatever they were.
    settings.soundVol = 7;
    check({{ALT + 's', {}, "Sound FX off!", 0, ""}, {ALT + 's', {}, "Sound FX on!", 0, ""}});
    EXPECT_EQ(settings.soundVol, 1);
}

TEST_F(GameCommandsTest, TheSmartEnterKeyPicksTheCommandOfThePlace)
{
    start();
    // An empty square: a search.
    check({{13, {}, "Searching... Nothing Here!", 1, "search 5,5"}});
    // A chest: it is opened.
    world()->addObject(MapTile(tile("chest")), MapTile(tile("chest")), Coords(5, 5));
    check({{13, {}, "", 1, "chest -1"}});
    // The chest has to go before the horse is put on the same square, or Enter would have two
    // things to choose from.
    world()->clearObjects();
    // A horse standing there is boarded; on horseback Enter gets off.
    world()->addObject(MapTile(tile("horse")), MapTile(tile("horse")), Coords(5, 5));
    check({{13, {}, "", 1, "board"}});
    // The horse object is not cleared first, so this row also shows that a mounted party gets off
    // before Enter looks at what stands on the square.
    c->party->initTransport(MapTile(tile("horse")));
    check({{13, {}, "", 1, "x-it"}});
    // Without the setting Enter is no command.
    settings.smartEnterKey = false;
    check({{13, {}, "", 0, ""}});
}

// On horseback the yell switches horseSpeed between 0 and 1 and asks for no words. On foot the
// same key says "Yell What?", as the table for the world has it.
TEST_F(GameCommandsTest, YellingSpursAndReinsTheHorse)
{
    start();
    c->party->initTransport(MapTile(tile("horse")));
    check({{'y', {}, "Yell Giddyup!", 1, ""}});
    EXPECT_EQ(c->horseSpeed, 1);
    check({{'y', {}, "Yell Whoa!", 1, ""}});
    EXPECT_EQ(c->horseSpeed, 0);
}

TEST_F(GameCommandsTest, TheActivePlayerMustBeAbleToAct)
{
    save.players[1] = character("Rori", CLASS_BARD, 0, 100);
    // Rori is in the party but dead, so choosing her prints her name and then "Disabled!". Key '3'
    // names a place beyond the two members and says nothing at all.
    save.players[1].status = 'D';
    save.members = 2;
    start();
    check({{'2', {}, "Set Active Player: Rori! Disabled!", 0, ""},
           {'3', {}, "", 0, ""}});
    // -1 stands for no active player: neither the disabled member nor the empty place was taken.
    EXPECT_EQ(c->party->getActivePlayer(), -1);
    // With the setting off the digits are no commands, and the press gives the message and the
    // sound of a bad key.
    settings.activePlayer = false;
    check({{'1', {}, "Bad command", 0, ""}});
    EXPECT_TRUE(Fakes::logged("sound 5"));
}

TEST_F(GameCommandsTest, NoMemberChosenStopsTheCommand)
{
    save.players[1] = character("Rori", CLASS_BARD, 100, 100);
    // With two members the commands ask which one is meant. A party of one gets no such question,
    // which is why the other tests give no answer for the player.
    save.members = 2;
    start();
    // Kept to show after the rows that the readying broken off with Escape left the weapon in hand
    // alone.
    const uint16_t weapon = uint16_t(c->saveGame->players[0].weapon);
    // A digit typed shows at the text cursor, which stays; the member's
    // name then starts a column back, over the blank before it.
    check({
        {'w', {"Escape"}, "Wear Armour for: None", 1, ""},
        {'r', {"Escape"}, "Ready a weapon for: None", 1, ""},
        {'n', {"2", "Escape"}, "New Order! Exchange #Rori with # None", 1, ""},
        {'n', {"2", "2"}, "New Order! Exchange #Rori with #Rori What?", 1, ""},
        {'n', {"2", "1"}, "New Order! Exchange #Rori with #Tamsin Tamsin, You must lead!",
         1, ""},
        {'z', {"Escape"}, "Ztats for: None", 1, ""},
    });
    // None of the 'n' rows may have swapped anyone: one was broken off, one named the same member
    // twice and one tried to move the leader. Rori is still second, at index 1.
    EXPECT_EQ(c->saveGame->players[0].weapon, weapon);
    EXPECT_EQ(std::string(c->party->member(1)->getName()), "Rori");
}

TEST_F(GameCommandsTest, ReadyingTellsWhoMayNotUseAWeapon)
{
    start();
    // Answer "c" is weapon 2, held once, so the refusal comes from the class. Answer "b" is weapon
    // 1 with none in stock, which gives the other refusal.
    c->saveGame->weapons[2] = 1;        // a bow; mages may not use one
    c->saveGame->weapons[1] = 0;
    check({
        {'r', {"c"}, "Ready a weapon for: Tamsin Weapon: C A Mage may NOT use a Bow", 1, ""},
        {'r', {"b"}, "Ready a weapon for: Tamsin Weapon: B None left!", 1, ""},
    });
}

TEST_F(GameCommandsTest, CastingAsksWhatTheSpellNeeds)
{
    start();
    // paramType decides what the command asks after the spell: here 1 a player, 4 a phase, 5 a
    // direction and 3 an energy type. The recorded call gives spell, caster and parameter counted
    // from 0, so "h" is spell 7 and Tamsin is 0.
    PartsLog::paramType = 1;
    check({{'c', {"h"}, "Cast Spell! Player: Tamsin Spell: H Heal! Who: Tamsin", 1,
            "cast 7 by 0 with 0"}});
    // The phase is typed as 3 but handed on as 2, since phases are counted from 0 in the call.
    PartsLog::paramType = 4;
    check({{'c', {"g", "3"}, "Cast Spell! Player: Tamsin Spell: G Gate! To Phase: 3", 1,
            "cast 6 by 0 with 2"}});
    PartsLog::paramType = 5;
    check({{'c', {"w", "Left"}, "Cast Spell! Player: Tamsin Spell: W Winds! From Dir: West", 1,
            "cast 22 by 0 with 1"}});
    // No energy type fails and costs the spell's magic points.
    PartsLog::paramType = 3;
    // The points are set to 20 so that the cost can be seen: 20 - 5 for the spell + 1 at the end
    // of the turn leaves 16.
    c->party->member(0)->record->mp = 20;
    const int mp = c->party->member(0)->record->mp;
    check({{'c', {"e", "Escape"}, "Cast Spell! Player: Tamsin Spell: E Energy Field! Energy type? Failed!",
            1, ""}});
    // (and the end of the turn gives one back)
    EXPECT_EQ(c->party->member(0)->record->mp, mp - 5 + 1);
    // A spell that cannot be cast is cast at once, to tell why.
    PartsLog::paramType = 1;
    // A prerequisite that is not 0 makes the spell fail its check. The command then skips the
    // question "Who:" although paramType asks for a player, and casts with parameter 0.
    PartsLog::prerequisite = 1;
    check({{'c', {"a"}, "Cast Spell! Player: Tamsin Spell: A Awaken! None Mixed!", 1,
            "cast 0 by 0 with 0"}});
}

TEST_F(GameCommandsTest, MixingStopsAtNinetyNine)
{
    start();
    c->saveGame->reagents[1] = 5;
    c->saveGame->reagents[2] = 5;
    // 99 is the most of one mixture. At that count the command stops right after the spell is
    // chosen, before it asks for a reagent.
    c->saveGame->mixtures[0] = 99;
    check({{'m', {"a"}, "Mix reagents For Spell:Awaken You cannot mix any more of that spell!",
            1, ""}});
    // The refusal must also put the statistics area back to the party overview.
    EXPECT_EQ(c->stats->getView(), STATS_PARTY_OVERVIEW);

    // Asked for more than there is room for, it mixes the room left.
    c->saveGame->mixtures[0] = 97;
    // The answers choose spell a, mark reagents b and c, and ask for 5. From 97 there is room for
    // 99 - 97 = 2, so two are mixed and each reagent drops from 5 to 3.
    check({{'m', {"a", "b", "c", "Enter", "text 5", "Enter"},
            "Mix reagents For Spell:Awaken How many? 5 Only need 2! Mixing 2... You mix the "
            "Reagents, and... Success!",
            1, "mix 0"}});
    EXPECT_EQ(c->saveGame->mixtures[0], 99);
    EXPECT_EQ(c->saveGame->reagents[1], 3);
    EXPECT_EQ(c->saveGame->reagents[2], 3);
}

TEST_F(GameCommandsTest, MixingOneAtATimeGoesOnUntilTheSpellIsLeft)
{
    // Set before start(), so that the game runs from its beginning with the way of mixing that
    // asks for one reagent after another.
    settings.vqspellMixing = false;
    start();
    c->saveGame->reagents[1] = 1;
    c->saveGame->reagents[2] = 1;
    // A reagent leaves the stock as soon as it is named, so the second "b" finds none left. After
    // the success the command begins again by itself and ends because both reagents are used up.
    // All of it counts as one turn.
    check({{'m', {"a", "b", "b", "c", "Enter", "Escape"},
            "Mix reagents For Spell:Awaken Reagent: B None Left! Reagent: C You mix the "
            "Reagents, and... Success! Mix reagents None Left!",
            1, "mix 0"}});
    EXPECT_EQ(c->saveGame->mixtures[0], 1);
    // Escape gives the reagents back.
    c->saveGame->reagents[1] = 2;
    // Naming "b" takes the stock from 2 to 1, and the Escape must bring it back to 2.
    check({{'m', {"c", "b", "Escape"}, "Mix reagents For Spell:Cure Reagent: B", 1, ""}});
    EXPECT_EQ(c->saveGame->reagents[1], 2);
}

TEST_F(GameCommandsTest, TalkFindsTheVendorsTheCastleAndTheTownsPeople)
{
    auto town = makeMap<City>(MAPTYPE_CITY, 8, 8);
    start();
    game->setMap(town.get(), true, nullptr);
    c->location->coords = Coords(2, 2);
    // The statue stands between the party at 2,2 and the person placed at 4,2. It is something
    // that cannot be talked over, so the talk to the east must not reach that person.
    town->setTileAt(Coords(3, 2), tile("statue"));
    // Puts a villager on the town's map and returns it, so that a test can still change it, as the
    // last case does with its movement.
    auto place = [&](const Coords& where, int npcType, uint16_t talk) {
        Person* p = new Person(MapTile(tile("villager")));
        p->npcType = npcType;
        p->discourseId = talk;
        town->addObject(p, where);
        return p;
    };
    // The town's talk is made through gameParts and must be given back through discourseDelete at
    // the end of the test.
    town->discourse = gameParts.discourseNew();
    clearLog();
    // Nobody next to the party, and nobody behind what cannot be talked
    // over.
    place(Coords(4, 2), 1, 3);
    check({{'t', {"Right"}, "Talk: East Funny, no response!", 1, ""}});
    // The towns' people, the vendors and the castle's speakers.
    place(Coords(2, 1), 1, 3);
    check({{'t', {"Up"}, "Talk: North", 1, "talk town 3 Villager"}});
    town->clearObjects();
    // With 0xFFFF as the talk number the npcType picks the speaker: 7 leads to vendor 2, and 15
    // below leads to castle speaker 1. The person with talk number 3 above was found in the town's
    // own talk.
    place(Coords(1, 2), 7, 0xFFFF);
    check({{'t', {"Left"}, "Talk: West", 1, "talk vendors 2 Villager"}});
    town->clearObjects();
    place(Coords(2, 3), 15, 0xFFFF);
    check({{'t', {"Down"}, "Talk: South", 1, "talk castle 1 Villager"}});
    EXPECT_TRUE(PartsLog::has("load castle"));
    // A person who attacks has nothing to say.
    town->clearObjects();
    // The same place, type and talk number as the person who answered above, so the movement alone
    // silences this one. As it stands next to the party, the end of the turn also starts its
    // attack.
    place(Coords(2, 1), 1, 3)->movement = MOVEMENT_ATTACK;
    check({{'t', {"Up"}, "Talk: North Funny, no response! Attacked by Villager", 1,
            "engage 40 Villager"}});
    gameParts.discourseDelete(town->discourse);
    // Cleared so that the town, which lives until the end of the test, is not left with a pointer
    // to talk already deleted.
    town->discourse = nullptr;
}

TEST_F(GameCommandsTest, TheKeyReferenceWaitsAfterEachPage)
{
    start();
    clearLog();
    // One Space for each wait between the pages. The text is checked at its start, in the middle
    // and near its end, so a page that went missing would show.
    press(ALT + 'h', {"Space", "Space", "Space"});
    std::string t = said();
    EXPECT_EQ(t.rfind("Key Reference: Arrow Keys: Move a: Attack", 0), 0u) << t;
    EXPECT_NE(t.find("z: Ztats Space: Pass"), std::string::npos) << t;
    EXPECT_NE(t.find("Alt-Q: Main Menu Alt-V: Version Alt-X: Quit"), std::string::npos) << t;
    EXPECT_EQ(moves(), 1u);
}

TEST_F(GameCommandsTest, QuittingToTheMenuLeavesTheGameRunning)
{
    start();
    // The answer "n" to the same question, in the table for the world, leaves the game as it was.
    // "y" sets the next stage and ends the controller's run, but the context stays, and no turn is
    // counted.
    press(ALT + 'q', {"y"});
    EXPECT_EQ(qel.stage, QEL_STAGE_INTRO);
    EXPECT_TRUE(handler->getControllerDone());
    EXPECT_EQ(handler->updateScreen, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(moves(), 0u);
}

TEST_F(GameCommandsTest, TheDebugKeysMoveThePartyAbout)
{
    // With this setting codes 8, 3 and 325 are commands and take a turn each. Without it, code 3
    // is silent and free, as the table for the world shows.
    settings.debug = true;
    start();
    check({{8, {}, "Help!", 1, ""}, {3, {}, "Cmd (h = help):", 1, "cheat menu"},
           {325, {}, "Torch: 0", 1, ""}});
    // The help key took the party to map 56, which this module lacks: it
    // stays where it was.
    EXPECT_EQ(c->location->map, world());
}

} // namespace

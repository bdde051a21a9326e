// The game controller: the context built from the save record, the turn
// cycle, the clock (wind, the balloon's drift, the idle pass), the moons,
// the creatures that come and go, the party's moves and the notices, and
// the save files.

#include "tests/game/game_fixture.h"

#include "data/savegame.h"
#include "game/dungeon.h"
#include "platform/atomicfile.h"
#include "tests/data/temp_dir.h"

#include <fstream>
#include <sys/stat.h>
#include <iterator>

namespace {

// Gives the whole file as it lies on disk, read as binary so that no byte is changed. A file that
// cannot be opened gives an empty string, so a missing file shows up as a wrong size.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads a party file back for checking. The checks are EXPECT because the ASSERT macros return
// without a value and cannot be used in a function that returns one. After a failure the record
// returned is not to be relied on.
SaveGame readSave(const std::string& path)
{
    SaveGame g;
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_TRUE(f) << path;
    if (f) {
        EXPECT_TRUE(g.read(f));
        std::fclose(f);
    }
    return g;
}

class GameControllerTest : public GameTest {
protected:
    // A map of the test's own pushed over the world, the party at `where`.
    template <class M = Map>
    M* onOwnMap(std::unique_ptr<M>& map, const Coords& where)
    {
        // start() builds the context that setMap() then works on, so it must come first. The party
        // is placed after the map is set, and the log is cleared last, so a test sees nothing of
        // this preparation. The map still belongs to the caller's unique_ptr.
        start();
        game->setMap(map.get(), true, nullptr);
        c->location->coords = where;
        clearLog();
        return map.get();
    }
};

// ---- The context ---------------------------------------------------------------------------

TEST_F(GameControllerTest, AContextFromTheSaveRecordStandsWhereTheRecordSays)
{
    save.location = 2;      // the dungeon, entered from the world
    save.x = 3;
    save.y = 4;
    save.dngLevel = 0;
    save.dngX = 9;
    save.dngY = 7;
    // The file counts the directions one lower than the game does: 1 is north here, and the 3 in
    // the save test below is 4 once loaded.
    save.orientation = 1;   // north as the file has it
    start();
    // An ASSERT, because the lines below go through prev, the world the dungeon was entered from.
    ASSERT_TRUE(c->location->prev);
    EXPECT_EQ(c->location->map->id, 2);
    EXPECT_EQ(at(), Coords(3, 4, 0));
    // The dngX and dngY of the record give the place on the world outside, while x and y give the
    // place inside the dungeon.
    EXPECT_EQ(c->location->prev->coords, Coords(9, 7, 0));
    EXPECT_EQ(c->location->context, CTX_DUNGEON);
    EXPECT_EQ(c->location->viewMode, VIEW_DUNGEON);
    EXPECT_EQ(c->saveGame->orientation, DIR_NORTH);
    EXPECT_EQ(c->location->turnCompleter, game);
    // The items' destroy-all routine and the cast effect are chosen.
    EXPECT_TRUE(PartsLog::calls.empty());
    EXPECT_EQ(game->castSpellFx, gameParts.spellCastSfx);
}

TEST_F(GameControllerTest, WithoutASavedGameTheIntroRunsAgain)
{
    qel.saveGame = nullptr;     // and no party.sav in the user folder
    // Built by hand instead of through start(), because here initContext() is expected to fail. It
    // must leave no half-made context behind and send the program back to the intro.
    game = new GameController();
    qel.gameController = game;
    EXPECT_FALSE(game->initContext());
    EXPECT_EQ(qel.stage, QEL_STAGE_INTRO);
    EXPECT_EQ(c, nullptr);
}

TEST_F(GameControllerTest, AMapTheModuleLacksPutsThePartyOnTheWorld)
{
    save.location = 77;
    // The error output is caught and dropped, so that the failure provoked here does not look like
    // one of the test run.
    testing::internal::CaptureStderr();
    start();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c->location->map, world());
    // The world is the bottom of the stack, not a map laid over another one.
    EXPECT_EQ(c->location->prev, nullptr);
}

TEST_F(GameControllerTest, PresentingAgainKeepsTheGameUnlessTheSavedGameChanged)
{
    start();
    // The pointer is kept because presenting again with the same record must leave the very same
    // context in place, not an equal new one.
    Context* running = c;
    EXPECT_TRUE(game->present());
    EXPECT_EQ(c, running);
    // The intro loaded another record: the game is built over it.
    SaveGame other = save;
    other.x = 9;
    qel.saveGame = &other;
    EXPECT_TRUE(game->present());
    EXPECT_NE(c->saveGame, &save);
    EXPECT_EQ(at().x, 9);
    // The record named other ends with this test, so the global pointer must not be left on it.
    qel.saveGame = &save;
}

// ---- The turn ------------------------------------------------------------------------------

TEST_F(GameControllerTest, TenPassesCountTenMovesAndEatTenRations)
{
    start();
    for (int i = 0; i < 10; ++i)
        press(' ');
    EXPECT_EQ(moves(), 10u);
    // The one member eats one unit a turn, so ten passes take the food from 30000 to 29990.
    EXPECT_EQ(c->saveGame->food, 30000u - 10u);
    std::string expect;
    // The first message has no line break before it, the nine after it do.
    for (int i = 0; i < 10; ++i)
        expect += i ? "\nPass" : "Pass";
    EXPECT_EQ(text(), expect);
}

TEST_F(GameControllerTest, APartyStrandedOnOpenWaterDrowns)
{
    // The sea is deep water throughout and the party has no ship, so the end of the very first
    // turn drowns it.
    auto sea = makeMap(MAPTYPE_WORLD, 16, 16, "deep_water");
    onOwnMap(sea, Coords(5, 5));
    press(' ');
    EXPECT_EQ(said(), "Pass Trapped at sea without thy ship, thou dost drown!");
    EXPECT_TRUE(c->party->isDead());
    EXPECT_TRUE(PartsLog::has("death 5"));
    EXPECT_TRUE(PartsLog::has("death 0"));
}

TEST_F(GameControllerTest, ASleepingPartySnoresUntilItWakes)
{
    save.players[0].status = 'S';
    start();
    press(' ');
    std::string t = text();
    EXPECT_EQ(t.rfind("Pass\nZzzzzz", 0), 0u) << t;
    EXPECT_FALSE(c->party->isImmobilized());
    // How many turns the sleep lasts is left open, so the snores are counted in the text. Each is
    // one more turn on top of the pass, and each waits at least 166 ms on the test's clock.
    size_t snores = 0;
    for (size_t p = t.find("Zzzzzz"); p != std::string::npos; p = t.find("Zzzzzz", p + 1))
        ++snores;
    EXPECT_EQ(moves(), snores + 1);
    EXPECT_GE(clock.slept(), snores * 166);
}

TEST_F(GameControllerTest, ACreatureThatReachesThePartyStartsAFight)
{
    start();
    // The orc starts one square east of the party at 5,5 and is set to attack, so a single pass is
    // enough to bring on the fight. The battlefield is chosen from the grass they stand on.
    Creature* orc = world()->addCreature(creature(37), Coords(6, 5));
    orc->movement = MOVEMENT_ATTACK;
    press(' ');
    EXPECT_TRUE(PartsLog::has("battlefield grass")) << PartsLog::calls.size();
    EXPECT_TRUE(PartsLog::has("engage 40 Orc"));
    EXPECT_NE(text().find("Attacked by Orc"), std::string::npos) << text();
}

TEST_F(GameControllerTest, InADungeonEachTurnBurnsTheTorch)
{
    save.location = 2;
    save.x = save.y = 1;
    save.dngLevel = 0;
    start();
    press(' ');
    EXPECT_EQ(text(), "Pass\nIt's Dark!");
    // A torch for two turns: the first pass leaves one, the second burns it out. The darkness is
    // therefore told once, after the second pass.
    c->party->lightTorch(2, false);
    clearLog();
    press(' ');
    press(' ');
    EXPECT_EQ(text(), "Pass\nPass\nIt's Dark!");
    EXPECT_EQ(c->party->getTorchDuration(), 0);
}

// ---- The clock -----------------------------------------------------------------------------

TEST_F(GameControllerTest, WithNoKeyPressedATurnPassesAfterTwentyOneSeconds)
{
    start();
    // 250 ms a tick at four cycles a second: the 84th tick passes 20999 ms.
    for (int i = 0; i < 83; ++i)
        game->timerFired();
    EXPECT_EQ(moves(), 0u);
    game->timerFired();
    EXPECT_EQ(moves(), 1u);
    EXPECT_EQ(text(), "Pass");
    // A prompt on top keeps the command clock still.
    Controller prompt;
    handler->pushController(&prompt);
    for (int i = 0; i < 200; ++i)
        game->timerFired();
    handler->popController();
    EXPECT_EQ(moves(), 1u);
}

TEST_F(GameControllerTest, TheWindKeepsItsWayWhileLockedAndTheBalloonDriftsAgainstIt)
{
    start();
    c->windLock = 1;
    c->windDirection = DIR_WEST;
    // Enough ticks for the wind counter to run round several times: it stays at 15 or below, and
    // the lock keeps the direction through all of them.
    for (int i = 0; i < 100; ++i)
        game->timerFired();
    EXPECT_EQ(c->windDirection, DIR_WEST);
    EXPECT_LE(c->windCounter, 15);

    c->party->initTransport(MapTile(tile("balloon")));
    // With balloonState at 1 the balloon is in the air and drifts one square a tick. The wind
    // direction is west and the drift goes east, so three ticks add 3 to x.
    c->saveGame->balloonState = 1;
    const Coords from = at();
    for (int i = 0; i < 3; ++i)
        game->timerFired();
    EXPECT_EQ(at(), Coords(from.x + 3, from.y));
}

TEST_F(GameControllerTest, TheMoonCounterIsRebuiltFromTheSavedPhases)
{
    // A row gives the two phases saved, the counter that must be found for them and the phases the
    // record holds afterwards. These differ from the saved ones when no counter fits, as in the
    // last row.
    struct Case {
        uint16_t first, second;
        int counter;        // the counter found; its phases
        uint16_t phase1, phase2;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {3, 2, 160, 3, 2},
        {7, 7, 368, 7, 7},
        // No counter gives these: one cycle, and the phases it ends at.
        {0, 5, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.first) + "," + std::to_string(k.second));
        save.moonPhase1 = k.first;
        save.moonPhase2 = k.second;
        // Each row starts the game anew, since the counter is worked out from the record when the
        // context is built.
        start();
        EXPECT_EQ(c->moonPhase, k.counter);
        EXPECT_EQ(c->saveGame->moonPhase1, k.phase1);
        EXPECT_EQ(c->saveGame->moonPhase2, k.phase2);
    }
    // Off the world the moons stand still.
    auto town = makeMap<City>(MAPTYPE_CITY, 8, 8);
    onOwnMap(town, Coords(3, 3));
    // The town is now the current map, so even a call that asks for the moons to be moved must
    // leave the counter as it is.
    int counter = c->moonPhase;
    game->updateMoons(true);
    EXPECT_EQ(c->moonPhase, counter);
}

// ---- Creatures ------------------------------------------------------------------------------

TEST_F(GameControllerTest, CreaturesAppearSevenStepsOffAndFarOnesGo)
{
    auto land = makeMap(MAPTYPE_WORLD, 40, 40, "grass", 1, 1);
    onOwnMap(land, Coords(20, 20));
    // The place is drawn at random, so twenty seeds are tried. The larger of the two distances
    // must be exactly 7 and the other at most 6, so a creature can appear at 27,23 but not on the
    // corner 27,27.
    for (uint32_t s = 1; s <= 20; ++s) {
        seed(s);
        ASSERT_TRUE(gameSpawnCreature(creature(37)));
        // A new creature is added at the end of the map's list, so the last object is the one just
        // made.
        Object* k = land->objects.back();
        int dx = std::abs(k->coords.x - 20), dy = std::abs(k->coords.y - 20);
        EXPECT_EQ(std::max(dx, dy), 7) << s;
        EXPECT_LE(std::min(dx, dy), 6) << s;
    }
    // A sailor finds no water here.
    const size_t before = land->objects.size();
    EXPECT_FALSE(gameSpawnCreature(creature(19)));
    EXPECT_EQ(land->objects.size(), before);

    land->clearObjects();
    // The party is at 20,20. This one is 16 squares off and stays. The next is 17 off and goes,
    // and so does the third, 17 across and 1 down.
    Creature* near = land->addCreature(creature(37), Coords(36, 20));
    land->addCreature(creature(37), Coords(37, 20));
    Creature* deeper = land->addCreature(creature(37), Coords(37, 21, 0));
    (void)deeper;
    game->creatureCleanup();
    ASSERT_EQ(land->objects.size(), 1u);
    // Compared by pointer, so it must be the very creature that was near. The pointers to the two
    // removed ones are of no use after the cleanup.
    EXPECT_EQ(land->objects.front(), near);
}

TEST_F(GameControllerTest, BridgeTrollsWaitUnderOneBridgeInEight)
{
    auto land = makeMap(MAPTYPE_WORLD, 16, 16, "bridge", 1, 1);
    onOwnMap(land, Coords(4, 4));
    // A seed whose first draw out of eight is 0, and one whose is not.
    uint32_t hit = 0, miss = 0;
    // Tries seeds from 1 until both kinds are found, so 0 can mean "not yet". This avoids fixed
    // seeds that would break with another generator. It relies on checkBridgeTrolls() making its
    // draw out of eight first after the seed is set.
    for (uint32_t s = 1; !hit || !miss; ++s) {
        seed(s);
        (qel_random(8) == 0 ? hit : miss) = s;
    }
    seed(miss);
    game->checkBridgeTrolls();
    EXPECT_TRUE(land->objects.empty());
    EXPECT_EQ(text(), "");
    seed(hit);
    game->checkBridgeTrolls();
    EXPECT_TRUE(PartsLog::has("engage 34 Troll"));
    EXPECT_EQ(text(), "Bridge Trolls!");
    ASSERT_EQ(land->objects.size(), 1u);
    // The troll is put on the party's own square. The whole map is bridge, so the party stands on
    // one wherever it is placed.
    EXPECT_EQ(land->objects.front()->coords, Coords(4, 4));
}

TEST_F(GameControllerTest, LeavingTheBalloonsMapPutsABalloonAtItsLabel)
{
    auto land = makeMap(MAPTYPE_WORLD, 16, 16, "grass", 1, 1);
    // Labels are kept under the interned number of their name, so the name must be interned
    // through the same config the game uses.
    land->labels[config->intern("balloon")] = Coords(2, 3);
    start();
    // The map is handed over directly and need not be the one the party is on, which here is still
    // the world.
    EXPECT_TRUE(game->createBalloon(land.get()));
    ASSERT_EQ(land->objects.size(), 1u);
    EXPECT_EQ(land->objects.front()->coords, Coords(2, 3));
    // One is enough; a map without the label gets none.
    EXPECT_FALSE(game->createBalloon(land.get()));
    auto bare = makeMap(MAPTYPE_WORLD, 16, 16);
    EXPECT_FALSE(game->createBalloon(bare.get()));
}

// ---- Moves and notices ------------------------------------------------------------------------

TEST_F(GameControllerTest, StepsTellTheirWayAndSoundAndAWallBlocks)
{
    auto land = makeMap(MAPTYPE_WORLD, 16, 16, "grass", 1, 1);
    land->setTileAt(Coords(5, 4), tile("brick_wall"));
    onOwnMap(land, Coords(5, 5));
    // One step south to 5,6 and one back to 5,5, then north into the wall at 5,4. The two steps
    // give sound 1, the wall gives sound 4. The blocked step still counts as a turn, which makes
    // 3.
    press('/');
    press('[');
    press('[');
    EXPECT_EQ(at(), Coords(5, 5));
    EXPECT_EQ(text(), "South\nNorth\nNorth\nBlocked!");
    EXPECT_EQ(Fakes::count("sound 1"), 2);
    EXPECT_TRUE(Fakes::logged("sound 4"));
    EXPECT_EQ(moves(), 3u);
    // With the shortcut on, walking into a door opens it.
    settings.shortcutCommands = true;
    // The door takes the place of the wall the party has just run into, so the same key now opens
    // it. That takes a turn, but without the word or the sound of a blocked step.
    land->setTileAt(Coords(5, 4), tile("door"));
    clearLog();
    press('[');
    EXPECT_TRUE(PartsLog::has("openAt 5,4"));
    EXPECT_EQ(text(), "North");
    EXPECT_FALSE(Fakes::logged("sound 4"));
    EXPECT_EQ(moves(), 4u);
}

TEST_F(GameControllerTest, SteppingOffATownLeavesIt)
{
    auto town = makeMap<City>(MAPTYPE_CITY, 8, 8);
    // The party stands at x 0, so one step west leaves the map. The town is taken off the stack
    // and the world below it is current again.
    onOwnMap(town, Coords(0, 3));
    press(';');
    EXPECT_EQ(c->location->map, world());
    EXPECT_EQ(text(), "West\nLeaving...");
    // Leaving is no turn.
    EXPECT_EQ(moves(), 0u);
}

TEST_F(GameControllerTest, AGallopTakesTwoStepsAKey)
{
    start();
    c->party->initTransport(MapTile(tile("horse")));
    // One key moves the party from x 5 to x 7. It sounds each step and waits at least 166 ms on
    // the way, but prints the direction once and counts one turn.
    c->horseSpeed = 1;
    const uint64_t slept = clock.slept();
    press('\'');
    EXPECT_EQ(at(), Coords(7, 5));
    EXPECT_GE(clock.slept() - slept, 166u);
    EXPECT_EQ(moves(), 1u);
    EXPECT_EQ(text(), "East");
    EXPECT_EQ(Fakes::count("sound 1"), 2);
}

TEST_F(GameControllerTest, InADungeonTheKeysTurnAdvanceAndRetreat)
{
    save.location = 2;
    save.x = save.y = 3;
    save.dngLevel = 0;
    save.orientation = 1;       // north
    start();
    // The side keys turn the party and do not move it: left from north is west, and right brings
    // it back to north. '[' then goes one square the way it faces, from y 3 to y 2, and '/' steps
    // back without turning.
    press(';');
    EXPECT_EQ(c->saveGame->orientation, DIR_WEST);
    press('\'');
    EXPECT_EQ(c->saveGame->orientation, DIR_NORTH);
    press('[');
    EXPECT_EQ(at(), Coords(3, 2, 0));
    press('/');
    EXPECT_EQ(at(), Coords(3, 3, 0));
    std::string t = text();
    EXPECT_EQ(t.rfind("Turn Left\n", 0), 0u) << t;
    // The later words are searched for anywhere in the text, because messages from the ends of the
    // turns, such as the one about the dark, can stand between them.
    EXPECT_NE(t.find("Turn Right"), std::string::npos);
    EXPECT_NE(t.find("Advance"), std::string::npos);
    EXPECT_NE(t.find("Retreat"), std::string::npos);
}

TEST_F(GameControllerTest, PartyNoticesTellOfLevelsHungerAndLostEighths)
{
    start();
    PartyMember* m = c->party->member(0);
    // The level told comes from the most hit points the member can have: 200 gives level 2.
    c->saveGame->players[0].hpMax = 200;
    c->party->notifyOfChange(m, PartyEvent::ADVANCED_LEVEL);
    EXPECT_EQ(said(), "Tamsin Thou art now Level 2");
    EXPECT_TRUE(PartsLog::has("play 25"));
    EXPECT_TRUE(PartsLog::has("until 2000"));
    clearLog();
    // Notices about the whole party carry no member, so their handling must do without one.
    // Starving also takes hit points from the member, who is left with 98.
    c->party->notifyOfChange(nullptr, PartyEvent::STARVING);
    EXPECT_EQ(text(), "Starving!!!");
    EXPECT_EQ(m->getHp(), 98);
    EXPECT_TRUE(Fakes::logged("sound 9"));
    clearLog();
    c->party->notifyOfChange(nullptr, PartyEvent::LOST_EIGHTH);
    EXPECT_EQ(said(), "Thou hast lost an eighth!");
}

// ---- Save files ---------------------------------------------------------------------------------

TEST_F(GameControllerTest, ASaveWritesWhereThePartyStandsAndStartsThereAgain)
{
    save.location = 2;
    save.x = save.y = 1;
    save.dngLevel = 0;
    save.dngX = 9;
    save.dngY = 7;
    save.orientation = 3;
    start();
    // Moved after the start, so the 4 and 6 found in the file must come from where the party
    // stands and not from the old record, which said 1 and 1.
    c->location->coords = Coords(4, 6, 0);
    // The creature goes on the world outside, not into the dungeon, so that the second table,
    // outmonst.sav, has something to keep.
    c->location->prev->map->addCreature(creature(37), Coords(12, 12));
    ASSERT_TRUE(gameSave(settings.userPath.c_str()));
    SaveGame written = readSave(settings.userPath + "party.sav");
    EXPECT_EQ(written.x, 4);
    EXPECT_EQ(written.y, 6);
    EXPECT_EQ(written.location, 2);
    EXPECT_EQ(written.dngX, 9);
    EXPECT_EQ(written.orientation, 3);
    EXPECT_EQ(fileBytes(settings.userPath + "dngmap.sav").size(), 64u);
    // Both tables have the same length, although the dungeon was given no creature and the world
    // one: they are written at full size however few entries are in use.
    EXPECT_EQ(fileBytes(settings.userPath + "monsters.sav").size(), 256u);
    EXPECT_EQ(fileBytes(settings.userPath + "outmonst.sav").size(), 256u);

    // Started again from the files, the party stands there, and the
    // creature outside waits on the world.
    world()->clearObjects();
    save = written;
    qel.saveGame = &save;
    start();
    EXPECT_EQ(at(), Coords(4, 6, 0));
    EXPECT_EQ(c->saveGame->orientation, 4);
    ASSERT_EQ(world()->objects.size(), 1u);
    EXPECT_EQ(world()->objects.front()->coords, Coords(12, 12));
}

TEST_F(GameControllerTest, ASaveThatFailsKeepsTheLastSaveWholeAndSaysSo)
{
    start();
    ASSERT_TRUE(gameSave(settings.userPath.c_str()));
    const std::string party = fileBytes(settings.userPath + "party.sav");
    const std::string monsters = fileBytes(settings.userPath + "monsters.sav");
    // The game is changed after the good save, so any part of a failed save that reached the files
    // would show as a difference in their bytes.
    c->location->coords = Coords(9, 9);
    world()->addCreature(creature(37), Coords(2, 2));

    // The disk fills while the party file is written.
    clearLog();
    // Writing fails after 100 bytes. The limit is a static setting shared by all atomic files, so
    // it is lifted again with -1 right after the save, before anything else writes.
    plat::AtomicFile::injectWriteLimit(100);
    EXPECT_FALSE(gameSave(settings.userPath.c_str()));
    plat::AtomicFile::injectWriteLimit(-1);
    EXPECT_EQ(said(), "Error writing to party.sav");
    EXPECT_EQ(fileBytes(settings.userPath + "party.sav"), party);
    EXPECT_EQ(fileBytes(settings.userPath + "monsters.sav"), monsters);

    // The monster table cannot be made, after the party file was written
    // in full: the party file is not replaced either.
    clearLog();
    // A directory under the name of the temporary file keeps that file from being opened. The
    // party file is complete by then but must not replace the old one: the files change together
    // or not at all, so party and monsters cannot come from two different saves.
    const std::string blocker = settings.userPath + "monsters.sav.tmp";
    ASSERT_EQ(::mkdir(blocker.c_str(), 0777), 0);
    EXPECT_FALSE(gameSave(settings.userPath.c_str()));
    ::rmdir(blocker.c_str());
    EXPECT_EQ(said(), "Error opening monsters.sav");
    EXPECT_EQ(fileBytes(settings.userPath + "party.sav"), party);
    EXPECT_EQ(fileBytes(settings.userPath + "monsters.sav"), monsters);
}

TEST_F(GameControllerTest, SavedObjectsComeBackAsCreaturesAndThings)
{
    start();
    const VarnelSaveIds* ids = config->usaveIds();
    // The records not filled in stay zero and stand for empty slots. They must give no objects, so
    // three are expected in the end.
    SaveGameMonsterRecord table[MONSTERTABLE_SIZE] = {};
    // Fills one slot as a saved game would, with the earlier position one column to the left: the
    // rat at 3,3 came from x 2.
    auto put = [&](int i, const char* shown, int x, int y) {
        SaveGameMonsterRecord& r = table[i];
        r.tile = r.prevTile = ids->varnelId(MapTile(tile(shown)));
        r.x = uint8_t(x);
        r.y = uint8_t(y);
        r.prevX = uint8_t(x - 1);
        r.prevY = uint8_t(y);
    };
    put(0, "rat", 3, 3);
    put(1, "chest", 4, 4);      // no creature shows a chest
    // Slot 9 lies past the part of the table kept for creatures, so a ship is in order there. The
    // chest in slot 1 is not, which brings the one error message, yet it is still put on the map
    // as a plain object.
    put(9, "ship", 6, 6);
    testing::internal::CaptureStderr();
    gameFixupObjects(world(), table);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: A non-creature object was found in the creature section of the "
                   "monster table. (Tile: chest)\n");
    ASSERT_EQ(world()->objects.size(), 3u);
    // The objects are added in the order of their slots, so the list can be walked as rat, chest,
    // ship.
    auto it = world()->objects.begin();
    EXPECT_TRUE(isCreature(*it));
    EXPECT_EQ((*it)->coords, Coords(3, 3));
    EXPECT_EQ((*it)->prevCoords.x, 2);
    ++it;
    EXPECT_FALSE(isCreature(*it));
    EXPECT_EQ((*it)->tile.id, tile("chest"));
    ++it;
    EXPECT_FALSE(isCreature(*it));
    EXPECT_EQ((*it)->tile.id, tile("ship"));
}

} // namespace

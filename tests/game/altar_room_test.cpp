// The altar rooms of our first dungeons as the build makes them: each of
// the three doors of the deepest level leads into an altar room, and every
// side of the room leads back out onto the floor of that level beside its
// door, the party facing the way it left, even where the door has a wall
// on that side.

#include "tests/game/combat_fixture.h"

#include "game/direction.h"

namespace {

std::string text(const Coords& at)
{
    return std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z);
}

class AltarRoomTest : public CombatTest {
protected:
    void TearDown() override
    {
        for (uint32_t id : {17u, 18u, 19u}) {
            Dungeon* dungeon = static_cast<Dungeon*>(config->map(id));
            for (uint32_t r = 0; r < dungeon->roomCount; ++r) {
                dungeon->roomMaps[r]->clearObjects();
                dungeon->roomMaps[r]->annotations.clear();
            }
        }
        CombatTest::TearDown();
    }

    // The party of three in the altar room behind the door at (x, 1) of
    // level 7, entered from the south, its keepers gone, steps out by the
    // opening of the side: the dungeon cell it ends on.
    Coords leave(Dungeon* dungeon, int x, Direction side)
    {
        fillSave({hero("Ardent"), hero("Bryn"), hero("Cole")});
        startGame(dungeon, Coords(x, 1, 7), CTX_DUNGEON);
        save.orientation = DIR_NORTH;
        CombatController::engageDungeon(dungeon, 15, DIR_SOUTH);
        CombatController* fight = CombatController::current();
        EXPECT_TRUE(fight);
        if (!fight)
            return Coords();
        CombatMap* room = dungeon->roomMaps[15];
        EXPECT_NE(0, room->altarRoom);
        for (Creature* k : room->getCreatures())
            room->removeObject(k, true);
        // The openings are the middle three cells of each side.
        const char* key = "";
        for (int i = 0; i < 3; ++i) {
            Coords& at = fight->party[size_t(i)]->coords;
            switch (side) {
            case DIR_WEST: at = Coords(0, 4 + i, 0); key = "Left"; break;
            case DIR_NORTH: at = Coords(4 + i, 0, 0); key = "Up"; break;
            case DIR_EAST: at = Coords(10, 4 + i, 0); key = "Right"; break;
            default: at = Coords(4 + i, 10, 0); key = "Down"; break;
            }
        }
        std::string script;
        for (int i = 0; i < 3; ++i)
            script += std::string(key) + "\nwait 300\n";
        keys(script);
        // The keys of the case before ran out, which closed the window.
        handler->ended = false;
        qel.stage = QEL_STAGE_GAME;
        run();
        EXPECT_TRUE(said("Leave Room!\n"));
        EXPECT_EQ(&game, handler->getController());
        EXPECT_EQ(dungeon, c->location->map);
        EXPECT_EQ(side, save.orientation);
        return c->location->coords;
    }
};

TEST_F(AltarRoomTest, EverySideOfEachAltarRoomLeadsOntoTheFloorBesideItsDoor)
{
    // Level 7: the doors at x 1, 3 and 6 of the top row, walls above them.
    //   #@.@..@#
    //   #.##.A.#
    //   #.#....#
    struct Case {
        int door;
        Direction side;
        Coords out;
    } cases[] = {
        // Truth: west and north open on walls.
        {1, DIR_WEST, {2, 1, 7}},  {1, DIR_NORTH, {1, 2, 7}},
        {1, DIR_EAST, {2, 1, 7}},  {1, DIR_SOUTH, {1, 2, 7}},
        // Love: north and south.
        {3, DIR_WEST, {2, 1, 7}},  {3, DIR_NORTH, {4, 1, 7}},
        {3, DIR_EAST, {4, 1, 7}},  {3, DIR_SOUTH, {4, 2, 7}},
        // Courage: north and east.
        {6, DIR_WEST, {5, 1, 7}},  {6, DIR_NORTH, {6, 2, 7}},
        {6, DIR_EAST, {5, 1, 7}},  {6, DIR_SOUTH, {6, 2, 7}},
    };
    // The three dungeons of the same file have the same doors.
    for (uint32_t id : {17u, 18u, 19u}) {
        Dungeon* dungeon = static_cast<Dungeon*>(config->map(id));
        ASSERT_TRUE(dungeon);
        for (const Case& t : cases) {
            SCOPED_TRACE("dungeon " + std::to_string(id) + " door " + std::to_string(t.door) +
                         " side " + std::to_string(int(t.side)));
            Fakes::messages.clear();
            Coords at = leave(dungeon, t.door, t.side);
            EXPECT_EQ(text(t.out), text(at)) << shown();
            EXPECT_EQ(DUNGEON_CORRIDOR, dungeon->tokenAt(at));
        }
    }
}

} // namespace

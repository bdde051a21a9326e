// Locations and movement: each result of the party's step on the outer
// maps, in dungeons and on combat maps; the creatures' steps; the stack of
// tiles drawn at a cell in each view mode with the background search; and
// the portals and ladders with their messages.

#include "tests/game/rules_fixture.h"

#include "display/anim.h"
#include "game/creature.h"
#include "game/direction.h"
#include "game/dungeon.h"
#include "game/person.h"
#include "game/portal.h"

#include <map>
#include <set>

namespace {

const int W = DIR_WEST, N = DIR_NORTH, E = DIR_EAST, S = DIR_SOUTH;

class LocationTest : public RulesTest {
protected:
    std::vector<MoveEvent> moves;

    void SetUp() override
    {
        RulesTest::SetUp();
        fillSave({character("Avatar", CLASS_FIGHTER, 200, 200),
                  character("Bram", CLASS_BARD, 100, 100)});
        notify_listen(&bus, 1u << SENDER_LOCATION, &LocationTest::moved, this);
    }
    static void moved(int, void* payload, void* self)
    {
        static_cast<LocationTest*>(self)->moves.push_back(*static_cast<MoveEvent*>(payload));
    }
    void ride(const char* transport, int dir = DIR_NONE)
    {
        c->party->setTransport(MapTile(tile(transport)));
        if (dir)
            c->party->setDirection(dir);
    }
    // The result of a step, and the one move event it sent.
    int step(int dir, bool user = true)
    {
        moves.clear();
        int r = c->location->move(dir, user);
        EXPECT_EQ(1u, moves.size());
        if (!moves.empty()) {
            EXPECT_EQ(r, moves[0].result);
            EXPECT_EQ(dir, moves[0].dir);
            EXPECT_EQ(user, moves[0].userEvent);
            EXPECT_EQ(c->location, moves[0].location);
        }
        return r;
    }
    // How often a step of each seed is slowed, as a count of 100.
    int slowedOf100(int dir)
    {
        Coords start = c->location->coords;
        int slowed = 0;
        seed(9);
        for (uint32_t s = 0; s < 100; ++s) {
            c->location->coords = start;
            int r = step(dir);
            EXPECT_TRUE(r == 3 || r == 130) << r;
            slowed += r == 130;
        }
        c->location->coords = start;
        return slowed;
    }
};

//----------------------------------------------------------------------------
// The party's steps

TEST_F(LocationTest, StepsOnTheOuterMaps)
{
    auto town = makeMap<City>(MAPTYPE_CITY, 8, 8);
    town->setTileAt(Coords(4, 3), tile("mountains"));
    startGame(town.get(), Coords(4, 4), CTX_CITY);
    struct Case { const char* transport; Coords from; int dir; bool user; int result; Coords to; } cases[] = {
        {"avatar", {4, 4}, E, true, 3, {5, 4}},
        {"avatar", {4, 4}, N, true, 6, {4, 4}},         // into the mountains
        {"avatar", {0, 4}, W, true, 73, {0, 4}},        // off the town: leave it
        {"avatar", {7, 7}, S, true, 73, {7, 7}},
        {"horse", {4, 4}, W, true, 3, {3, 4}},
        {"balloon", {4, 4}, E, true, 34, {4, 4}},       // a balloon cannot be steered
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.transport << " " << t.from.x << "," << t.from.y
                                        << " " << t.dir);
        ride(t.transport);
        c->location->coords = t.from;
        EXPECT_EQ(t.result, step(t.dir, t.user));
        EXPECT_EQ(t.to, c->location->coords);
    }
    // A horse turns to face west or east as it goes.
    ride("horse", E);
    step(W);
    EXPECT_EQ(W, c->party->getDirection());
    step(N);
    EXPECT_EQ(W, c->party->getDirection());

    // Debugging without collisions walks through rock.
    ride("avatar");
    c->location->coords = Coords(4, 4);
    collisionOverride = true;
    EXPECT_EQ(3, step(N));
    EXPECT_EQ(Coords(4, 3), c->location->coords);
}

TEST_F(LocationTest, TheWorldWrapsAndTheTerrainSlows)
{
    auto world = makeMap(MAPTYPE_WORLD, 16, 16, "grass", 1, 0);
    world->setTileAt(Coords(5, 4), tile("hills"));      // speed 3: one in two
    world->setTileAt(Coords(3, 4), tile("brush"));      // speed 1: one in eight
    world->setTileAt(Coords(4, 5), tile("forest"));     // speed 2: one in four
    startGame(world.get(), Coords(0, 4));
    ride("avatar");
    EXPECT_EQ(3, step(W));
    EXPECT_EQ(Coords(15, 4), c->location->coords);
    c->location->coords = Coords(4, 4);
    int hills = slowedOf100(E), brush = slowedOf100(W), forest = slowedOf100(S);
    EXPECT_GT(hills, 35);
    EXPECT_LT(hills, 65);
    EXPECT_GT(brush, 4);
    EXPECT_LT(brush, 22);
    EXPECT_GT(forest, 14);
    EXPECT_LT(forest, 36);
    EXPECT_EQ(0, slowedOf100(N));       // grass never slows
    ride("horse");
    EXPECT_GT(slowedOf100(E), 35);      // the horse too
}

TEST_F(LocationTest, AShipTurnsFirstAndTheWindHoldsItBack)
{
    auto sea = makeMap(MAPTYPE_WORLD, 16, 16, "deep_water", 1, 0);
    sea->setTileAt(Coords(5, 3), tile("grass"));
    startGame(sea.get(), Coords(5, 5));
    ride("ship", N);
    c->windDirection = E;
    EXPECT_EQ(18, step(E));                 // turned, not moved
    EXPECT_EQ(Coords(5, 5), c->location->coords);
    EXPECT_EQ(E, c->party->getDirection());
    // Into the wind: held back three turns in four.
    struct Case { uint32_t moves; int dir; int result; } cases[] = {
        {0, E, 3}, {1, E, 130}, {2, E, 130}, {3, E, 130},
        {0, W, 3}, {1, W, 3}, {2, W, 3}, {3, W, 130},     // with the wind: one turn in four
        {1, S, 3}, {3, S, 3}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.moves << " " << t.dir);
        ride("ship", t.dir);
        c->location->coords = Coords(5, 5);
        save.moves = t.moves;
        EXPECT_EQ(t.result, step(t.dir));
    }
    // A ship does not sail onto land.
    ride("ship", N);
    c->location->coords = Coords(5, 4);
    EXPECT_EQ(6, step(N));
}

TEST_F(LocationTest, ABalloonOnlyDrifts)
{
    auto world = makeMap(MAPTYPE_WORLD, 16, 16, "mountains", 1, 0);
    startGame(world.get(), Coords(5, 5));
    ride("balloon");
    EXPECT_EQ(34, step(N));
    EXPECT_EQ(Coords(5, 5), c->location->coords);
    save.balloonState = 1;                  // aloft: it flies over anything
    EXPECT_TRUE(c->party->isFlying());
    EXPECT_EQ(3, step(S, false));
    EXPECT_EQ(Coords(5, 6), c->location->coords);
    save.balloonState = 0;                  // landed: the mountains stop its drift
    EXPECT_EQ(6, step(S, false));
}

TEST_F(LocationTest, DungeonKeysAreRelativeToTheFacing)
{
    auto d = makeMap<Dungeon>(MAPTYPE_DUNGEON, 8, 8, "brick_floor");
    d->setTileAt(Coords(3, 5), tile("noforward"));
    d->setTileAt(Coords(3, 2), tile("noback"));
    d->setTileAt(Coords(4, 4), tile("brick_wall"));
    startGame(d.get(), Coords(3, 4), CTX_DUNGEON);
    struct Case { int facing; Coords from; int key; int result; Coords to; int facingAfter; } cases[] = {
        {S, {3, 3}, N, 3, {3, 4}, S},       // forward, facing south
        {S, {3, 4}, W, 16, {3, 4}, E},      // a turn, no step
        {S, {3, 4}, E, 16, {3, 4}, W},
        {S, {3, 4}, N, 6, {3, 4}, S},       // forward onto a tile that refuses it
        {N, {3, 4}, S, 3, {3, 5}, N},       // ... but takes a step back
        {N, {3, 3}, N, 3, {3, 2}, N},       // forward onto one that refuses backs only
        {S, {3, 3}, S, 6, {3, 3}, S},       // a step back onto it
        {E, {3, 4}, N, 6, {3, 4}, E},       // into the wall
        {N, {3, 0}, N, 73, {3, 0}, N},      // off the dungeon
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.facing << " " << t.from.x << "," << t.from.y << " "
                                        << t.key);
        save.orientation = uint16_t(t.facing);
        c->location->coords = t.from;
        EXPECT_EQ(t.result, step(t.key));
        EXPECT_EQ(t.to, c->location->coords);
        EXPECT_EQ(t.facingAfter, save.orientation);
    }
}

class CombatMoveTest : public LocationTest {
protected:
    std::unique_ptr<Dungeon> dungeon;
    std::unique_ptr<CombatMap> field;
    DungeonRoom rooms[1] = {};

    void SetUp() override
    {
        LocationTest::SetUp();
        dungeon = makeMap<Dungeon>(MAPTYPE_DUNGEON, 8, 8, "brick_floor");
        field = makeMap<CombatMap>(MAPTYPE_COMBAT, 11, 11);
        field->setTileAt(Coords(6, 4), tile("mountains"));
        startGame(dungeon.get(), Coords(1, 1), CTX_DUNGEON);
        c->location = new Location(Coords(1, 1), field.get(), 0, CTX_COMBAT, nullptr, c->location);
        for (int i = 0; i < 2; ++i)
            field->addObject(c->party->member(i), Coords(5, 5 + i));
        Fakes::mover = c->party->member(0);
    }
    void TearDown() override
    {
        dungeon->rooms = nullptr;
        LocationTest::TearDown();
    }
};

TEST_F(CombatMoveTest, MembersStepAndLeaveTheField)
{
    PartyMember* m = c->party->member(0);
    EXPECT_EQ(1, step(E));
    EXPECT_EQ(Coords(6, 5), m->coords);
    EXPECT_EQ(Coords(5, 5), m->prevCoords);
    Coords at;
    c->location->getCurrentPosition(&at);
    EXPECT_EQ(Coords(6, 5), at);
    EXPECT_EQ(6, step(N));          // mountains
    EXPECT_EQ(Coords(6, 5), m->coords);
    // Hills hold a member back about one step in two, where it stands.
    field->setTileAt(Coords(7, 5), tile("hills"));
    seed(9);
    int slowed = 0;
    for (int i = 0; i < 100; ++i) {
        m->coords = Coords(6, 5);
        int r = step(E);
        EXPECT_TRUE(r == 1 || r == 130) << r;
        if (r == 130) {
            ++slowed;
            EXPECT_EQ(Coords(6, 5), m->coords);
        }
    }
    EXPECT_GT(slowed, 35);
    EXPECT_LT(slowed, 65);
    m->coords = Coords(6, 5);

    // Leaving with full hit points against an evil foe costs Valor and Sacrifice.
    Creature orc(creature(37));
    Fakes::opponent = &orc;
    m->coords = Coords(10, 5);
    EXPECT_EQ(75, step(E));
    EXPECT_FALSE(field->objectPresent(m));
    EXPECT_EQ(E, Fakes::exitDir);
    EXPECT_TRUE(Fakes::logged("left"));
    EXPECT_EQ(48, save.karma[VIRT_VALOR]);
    EXPECT_EQ(48, save.karma[VIRT_SACRIFICE]);
    // Not when hurt, nor from a good one's fight.
    PartyMember* other = c->party->member(1);
    Fakes::mover = other;
    other->coords = Coords(0, 6);
    save.players[1].hp = 99;
    EXPECT_EQ(75, step(W));
    orc.attributes |= CA_GOOD;
    save.players[1].hp = 100;
    field->addObject(other, Coords(0, 6));
    EXPECT_EQ(75, step(W));
    EXPECT_EQ(48, save.karma[VIRT_VALOR]);
}

TEST_F(CombatMoveTest, ARoomIsLeftByOneSideAndItsTriggersLayTheirTiles)
{
    field->dungeonRoom = true;
    DungeonRoomTrigger& t = rooms[0].triggers[0];
    t.tile = tile("fire_field");
    t.x = 5;
    t.y = 4;
    t.changeX1 = 2;
    t.changeY1 = 2;
    t.changeX2 = 0;
    t.changeY2 = 0;
    rooms[0].triggers[1] = t;
    rooms[0].triggers[1].changeX1 = 8;
    rooms[0].triggers[1].changeY1 = 8;
    dungeon->rooms = rooms;
    dungeon->roomCount = 1;
    dungeon->currentRoom = 0;
    field->annotations.add(Coords(2, 2), MapTile(tile("grass")));
    field->annotations.add(Coords(0, 0), MapTile(tile("grass")));
    EXPECT_EQ(1, step(N));
    // Both triggers act; (0, 0) is no target but loses its annotations.
    EXPECT_EQ(2u, field->annotations.count());
    for (const Coords& at : {Coords(2, 2), Coords(8, 8)}) {
        std::list<Annotation> a = field->annotations.allAt(at);
        ASSERT_EQ(1u, a.size());
        EXPECT_EQ(t.tile, a.front().tile.id);
        EXPECT_TRUE(a.front().coverUp);
        EXPECT_FALSE(a.front().visualOnly);
        EXPECT_EQ(-1, a.front().ttl);
    }

    // The first to leave chooses the side for all.
    Fakes::exitDir = W;
    c->party->member(0)->coords = Coords(10, 4);
    EXPECT_EQ(258, step(E));
    EXPECT_TRUE(field->objectPresent(c->party->member(0)));
    c->party->member(0)->coords = Coords(0, 4);
    EXPECT_EQ(75, step(W));
}

//----------------------------------------------------------------------------
// The creatures' steps

TEST_F(LocationTest, CreaturesStepByTheirBehaviour)
{
    auto town = makeMap<City>(MAPTYPE_CITY, 16, 16);
    auto world = makeMap(MAPTYPE_WORLD, 16, 16, "grass", 1, 0);
    startGame(town.get(), Coords(8, 8), CTX_CITY);
    Creature* fixed = town->addCreature(creature(10), Coords(2, 2));
    EXPECT_EQ(MOVEMENT_FIXED, fixed->movement);
    EXPECT_EQ(0, moveObject(town.get(), fixed, Coords(8, 8)));
    fixed->movement = MOVEMENT_PAUSED;
    EXPECT_EQ(0, moveObject(town.get(), fixed, Coords(8, 8)));

    // Off the world map wanderers and followers rest half the time;
    // attackers never rest and close in.
    struct Case { Map* map; int movement; int lowest, highest; } cases[] = {
        {town.get(), MOVEMENT_WANDER, 30, 70}, {town.get(), MOVEMENT_FOLLOW, 30, 70},
        {town.get(), MOVEMENT_ATTACK, 100, 100}, {world.get(), MOVEMENT_WANDER, 100, 100},
        {world.get(), MOVEMENT_FOLLOW, 100, 100}};
    for (const Case& t : cases) {
        int steps = 0, closer = 0;
        for (uint32_t s = 0; s < 100; ++s) {
            seed(s);
            Creature k(creature(37));
            k.movement = t.movement;
            k.coords = Coords(4, 4);
            if (moveObject(t.map, &k, Coords(8, 8)) && k.coords != Coords(4, 4)) {
                ++steps;
                EXPECT_EQ(Coords(4, 4), k.prevCoords);
            }
            closer += map_movementDistance(k.coords, Coords(8, 8), t.map) < 8;
        }
        EXPECT_GE(steps, t.lowest) << t.movement;
        EXPECT_LE(steps, t.highest) << t.movement;
        if (t.movement == MOVEMENT_ATTACK) {
            EXPECT_EQ(100, closer);
        }
    }

    // A creature that turns to face its way stays where it is this turn.
    Creature pirate(creature(CREATURE_PIRATE_SHIP));
    auto sea = makeMap(MAPTYPE_WORLD, 16, 16, "deep_water", 1, 0);
    pirate.movement = MOVEMENT_ATTACK;
    pirate.coords = Coords(4, 8);
    pirate.setDirection(N);
    c->windDirection = S;
    save.moves = 0;
    EXPECT_EQ(0, moveObject(sea.get(), &pirate, Coords(8, 8)));
    EXPECT_EQ(Coords(4, 8), pirate.coords);
    EXPECT_EQ(E, tile_getDirection(pirate.tile));
    EXPECT_EQ(1, moveObject(sea.get(), &pirate, Coords(8, 8)));     // keeps its course
    EXPECT_EQ(Coords(5, 8), pirate.coords);
    // A sailor against the wind waits three turns in four.
    c->windDirection = E;
    int sailed = 0;
    for (uint32_t m = 0; m < 8; ++m) {
        save.moves = m;
        pirate.coords = Coords(4, 8);
        moveObject(sea.get(), &pirate, Coords(8, 8));
        sailed += pirate.coords != Coords(4, 8);
    }
    EXPECT_EQ(2, sailed);

    // Stepping off a bounded map counts as a move, without leaving.
    Creature edge(creature(37));
    edge.movement = MOVEMENT_ATTACK;
    edge.coords = Coords(0, 0);
    auto small = makeMap<City>(MAPTYPE_CITY, 4, 4, "mountains");
    small->setTileAt(Coords(0, 0), tile("grass"));
    EXPECT_EQ(1, moveObject(small.get(), &edge, Coords(-5, 0)));
    EXPECT_EQ(Coords(0, 0), edge.coords);
}

TEST_F(LocationTest, InAFightCreaturesCloseInWithinTheFieldOrFleeOffIt)
{
    auto field = makeMap<CombatMap>(MAPTYPE_COMBAT, 11, 11);
    startGame(field.get(), Coords(5, 5), CTX_COMBAT);
    Creature k(creature(37));
    k.movement = MOVEMENT_ATTACK;
    for (uint32_t s = 0; s < 50; ++s) {
        seed(s);
        k.coords = Coords(0, 0);
        // The target lies off the field to the north-west: closing in stays on it.
        EXPECT_EQ(1, moveCombatObject(CA_ADVANCE, field.get(), &k, Coords(-3, -3)));
        EXPECT_FALSE(map_outOfBounds(field.get(), k.coords));
        k.coords = Coords(1, 1);
        EXPECT_EQ(1, moveCombatObject(CA_FLEE, field.get(), &k, Coords(5, 5)));
        EXPECT_LE(k.coords.x + k.coords.y, 1);
    }
    k.coords = Coords(0, 0);
    EXPECT_EQ(1, moveCombatObject(CA_FLEE, field.get(), &k, Coords(1, 1)));
    EXPECT_TRUE(map_outOfBounds(field.get(), k.coords));
    k.movement = MOVEMENT_FIXED;
    EXPECT_EQ(0, moveCombatObject(CA_FLEE, field.get(), &k, Coords(1, 1)));
}

//----------------------------------------------------------------------------
// The tiles of a cell

class TilesAtTest : public LocationTest {
protected:
    std::unique_ptr<City> town;
    AnimList pool{};

    void SetUp() override
    {
        LocationTest::SetUp();
        town = makeMap<City>(MAPTYPE_CITY, 11, 11);
        startGame(town.get(), Coords(5, 5), CTX_CITY);
        anim_init(&pool, 8, nullptr, nullptr);
        Tile::framePool = &pool;
    }
    void TearDown() override
    {
        Tile::framePool = nullptr;
        anim_free(&pool);
        LocationTest::TearDown();
    }
    // The names of the tiles drawn at a cell, topmost first, with flags
    // or a frame when they are not 0, and "*" when the cell has focus.
    std::string stack(const Coords& at)
    {
        std::vector<MapTile> tiles;
        bool focus = true;
        c->location->getTilesAt(tiles, at, focus);
        std::string out;
        for (const MapTile& t : tiles) {
            out += (out.empty() ? "" : " ") + std::string(tiles_name(t.id));
            if (t.frame)
                out += "/" + std::to_string(t.frame);
            if (t.flags)
                out += "!" + std::to_string(t.flags);
        }
        return out + (focus ? " *" : "");
    }
    const char* tiles_name(uint16_t id) { return config->symbolName(tiles()->get(id)->name); }
};

TEST_F(TilesAtTest, TheStackOfACellTopmostFirst)
{
    const Coords party(5, 5), there(2, 3);
    EXPECT_EQ("avatar grass", stack(party));
    EXPECT_EQ("grass", stack(there));

    // Flashes above everything, then the party, the object, other
    // annotations and the stored tile.
    Person tmpl(MapTile(tile("guard")));
    tmpl.start = party;
    Person* guard = town->addPerson(&tmpl);
    town->annotations.add(party, MapTile(tile("hit_flash")), true);
    town->annotations.add(party, MapTile(tile("chest")));
    EXPECT_EQ("hit_flash avatar guard chest grass", stack(party));
    guard->focused = true;
    EXPECT_EQ("hit_flash avatar guard chest grass *", stack(party));

    // On a ship the ship lies under the objects.
    ride("ship", E);
    EXPECT_EQ("hit_flash guard ship/2 chest grass *", stack(party));
    ride("avatar");
    town->removeObject(guard);
    town->annotations.clear();

    // A cover-up hides what lies below it.
    town->annotations.add(there, MapTile(tile("brick_floor")), false, true);
    town->annotations.add(there, MapTile(tile("fire_field")));
    EXPECT_EQ("fire_field brick_floor", stack(there));
    town->annotations.add(there, MapTile(tile("miss_flash")), true, true);
    EXPECT_EQ("miss_flash", stack(there));
    town->annotations.clear();

    // Sleeping creatures lie still; others show their animation's frame;
    // hiders show their disguise, or nothing.
    Creature* orc = town->addCreature(creature(37), there);
    orc->animId = int16_t(anim_startCycleRandomI(&pool, 1.0f, -1, 0, 3, 4, 1));
    EXPECT_EQ("orc/3 grass", stack(there));
    orc->putToSleep();
    EXPECT_EQ("orc!1 grass", stack(there));
    orc->wakeUp();
    orc->visible = false;
    orc->focused = true;
    EXPECT_EQ("grass", stack(there));
    town->removeObject(orc);
    Creature* ghost = town->addCreature(creature(28), there);
    ghost->visible = false;
    ghost->focused = true;
    EXPECT_EQ("grass grass *", stack(there));

    // A door is drawn over the background its neighbours give.
    town->setTileAt(Coords(8, 8), tile("door"));
    EXPECT_EQ("door grass", stack(Coords(8, 8)));
    // Maps that do not show the party draw none.
    town->flags = 0;
    EXPECT_EQ("grass", stack(party));
}

TEST_F(TilesAtTest, TheGemViewShowsThePartyAndTheStoredTiles)
{
    const Coords party(5, 5), there(2, 3);
    c->location->viewMode = 1;
    town->addCreature(creature(37), there);
    EXPECT_EQ("avatar avatar avatar grass", stack(party));
    EXPECT_EQ("grass orc grass", stack(there));
    settings.peerShowsObjects = true;
    EXPECT_EQ("avatar avatar grass", stack(party));
    EXPECT_EQ("orc grass", stack(there));
    settings.enhancements = false;
    EXPECT_EQ("grass orc grass", stack(there));
}

TEST_F(TilesAtTest, BackgroundsComeFromTheNeighboursMostSeen)
{
    auto room = makeMap<City>(MAPTYPE_CITY, 11, 11, "brick_wall");
    c->location->map = room.get();
    const Tile* door = tileType("door");
    struct Case {
        const char* west;
        const char* east;
        const char* north;
        const char* south;
        const char* base;
        const char* background;
    } cases[] = {
        {"grass", "grass", "brick_floor", "brick_wall", "door", "grass"},
        {"brush", "brick_floor", "brick_wall", "brick_wall", "door", "brush"},   // a tie: the lower id
        {"bridge", "brick_wall", "brick_wall", "brick_wall", "statue", "bridge"},
        {"brick_wall", "brick_wall", "brick_wall", "brick_wall", "door", "brick_floor"},   // walled in
        {"deep_water", "grass", "brick_wall", "brick_wall", "reef", "deep_water"},
        {"grass", "brick_wall", "brick_wall", "brick_wall", "reef", "brick_floor"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.base << " " << t.west << " " << t.east);
        room->setTileAt(Coords(4, 5), tile(t.west));
        room->setTileAt(Coords(6, 5), tile(t.east));
        room->setTileAt(Coords(5, 4), tile(t.north));
        room->setTileAt(Coords(5, 6), tile(t.south));
        EXPECT_EQ(tile(t.background), c->location->getReplacementTile(Coords(5, 5), tileType(t.base)));
    }
    // The search goes on through cells that do not block sight.
    auto shore = makeMap<City>(MAPTYPE_CITY, 11, 11, "shallows");
    c->location->map = shore.get();
    shore->setTileAt(Coords(8, 5), tile("lava"));
    EXPECT_EQ(tile("lava"), c->location->getReplacementTile(Coords(5, 5), door));
    // With sight unblocked (the balloon aloft) walls no longer stop it.
    c->location->map = room.get();
    room->setTileAt(Coords(4, 5), tile("brick_wall"));
    room->setTileAt(Coords(2, 5), tile("hills"));
    EXPECT_EQ(tile("brick_floor"), c->location->getReplacementTile(Coords(5, 5), door));
    c->opacity = 0;
    EXPECT_EQ(tile("hills"), c->location->getReplacementTile(Coords(5, 5), door));
    c->location->map = town.get();
}

//----------------------------------------------------------------------------
// Portals

class PortalTest : public LocationTest {
protected:
    std::unique_ptr<Map> world;
    std::vector<std::unique_ptr<Portal>> made;

    void SetUp() override
    {
        LocationTest::SetUp();
        world = makeMap(MAPTYPE_WORLD, 16, 16, "grass", 1, 0);
        world->id = 9;
        startGame(world.get(), Coords(4, 4));
    }
    void TearDown() override
    {
        world->portals.clear();
        LocationTest::TearDown();
    }
    Portal* portal(int dest, int action, const Coords& at = Coords(4, 4))
    {
        made.emplace_back(new Portal());
        Portal* p = made.back().get();
        p->coords = at;
        p->destid = uint8_t(dest);
        p->triggerAction = uint32_t(action);
        p->portalTransportRequirements = TRANSPORT_FOOT | TRANSPORT_HORSE;
        p->startX = 3;
        p->startY = 6;
        p->startLevel = 0;
        world->portals.push_back(p);
        return p;
    }
};

TEST_F(PortalTest, EnteringTellsWhatThePortalLeadsTo)
{
    ASSERT_EQ(MAPTYPE_CITY, config->map(1)->type);
    struct Case { int dest; const char* transport; const char* messages; const char* log; } cases[] = {
        {1, "avatar", "Enter town!\n\n[Brambleford]\n\n", "setMap 1"},
        {2, "horse", "Enter dungeon!\n\n[Deepmire]\n\n", "setMap 2"},
        {3, "avatar", "Enter the Shrine of Honesty!\n\n", "shrine"},
        {1, "ship", "Enter town!\n\n[Brambleford]\n\nOnly on foot!\n", ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.dest);
        world->portals.clear();
        portal(t.dest, ACTION_ENTER);
        ride(t.transport);
        Fakes::clear();
        EXPECT_TRUE(usePortalAt(c->location, Coords(4, 4), ACTION_ENTER));
        EXPECT_EQ(t.messages, Fakes::messages);
        if (*t.log) {
            EXPECT_TRUE(Fakes::logged(t.log));
        }
        EXPECT_EQ(*t.log != 0, Fakes::logged("music"));
    }
    // Nothing there, or the wrong action: nothing to use.
    EXPECT_FALSE(usePortalAt(c->location, Coords(1, 1), ACTION_ENTER));
    EXPECT_FALSE(usePortalAt(c->location, Coords(4, 4), ACTION_KLIMB));
    // A portal to a map the configuration lacks leads nowhere.
    world->portals.clear();
    portal(200, ACTION_ENTER);
    EXPECT_FALSE(usePortalAt(c->location, Coords(4, 4), ACTION_ENTER));
}

TEST_F(PortalTest, MessagesConditionsAndWhereLeavingLands)
{
    // A portal's own message is shown as it stands.
    Portal* p = portal(1, ACTION_ENTER);
    p->message = config->map(1) ? static_cast<City*>(config->map(1))->name : 0;
    ride("ship");
    EXPECT_TRUE(usePortalAt(c->location, Coords(4, 4), ACTION_ENTER));
    EXPECT_EQ("Only on foot!\n", Fakes::messages);
    ride("avatar");
    Fakes::clear();
    EXPECT_TRUE(usePortalAt(c->location, Coords(4, 4), ACTION_ENTER));
    EXPECT_EQ("Brambleford", Fakes::messages);

    // A condition that refuses: nothing happens here.
    p->portalConditionsMet = [](const Portal*) { return false; };
    Fakes::clear();
    EXPECT_FALSE(usePortalAt(c->location, Coords(4, 4), ACTION_ENTER));
    EXPECT_TRUE(Fakes::log.empty());
    p->portalConditionsMet = nullptr;

    // A portal to the map itself moves the party; a retroactive
    // destination sets where leaving the new map lands.
    Portal* self = portal(9, ACTION_ENTER, Coords(7, 7));
    EXPECT_TRUE(usePortalAt(c->location, Coords(7, 7), ACTION_ENTER));
    EXPECT_EQ(Coords(3, 6, 0), c->location->coords);
    (void)self;
    Portal* far = portal(1, ACTION_ENTER, Coords(8, 8));
    far->retroActiveDest = new PortalDestination();
    far->retroActiveDest->coords = Coords(11, 12);
    far->retroActiveDest->mapid = 0;
    worldHooks.setMap = [](Map* m, bool, const Portal* portal, TurnController*) {
        c->location = new Location(Coords(portal->startX, portal->startY), m, 0, CTX_CITY,
                                   nullptr, c->location);
    };
    EXPECT_TRUE(usePortalAt(c->location, Coords(8, 8), ACTION_ENTER));
    ASSERT_TRUE(c->location->prev);
    EXPECT_EQ(Coords(11, 12), c->location->prev->coords);
    EXPECT_EQ(config->map(0), c->location->prev->map);
    EXPECT_EQ(config->map(1), c->location->map);
    locationFree(&c->location);
}

TEST_F(PortalTest, LaddersKlimbAndDescendOnFoot)
{
    auto d = makeMap<Dungeon>(MAPTYPE_DUNGEON, 8, 8, "brick_floor", 3);
    d->id = 2;
    d->setTileAt(Coords(2, 2, 0), tile("up_ladder"));
    d->setTileAt(Coords(2, 2, 1), tile("up_down_ladder"));
    d->setTileAt(Coords(3, 3, 1), tile("down_ladder"));
    c->location = new Location(Coords(2, 2, 1), d.get(), 2, CTX_DUNGEON, nullptr, c->location);
    struct Case { Coords at; int action; const char* transport; bool used; const char* messages; Coords to; } cases[] = {
        {{2, 2, 1}, ACTION_KLIMB, "avatar", true, "Klimb up!\nTo level 1\n", {2, 2, 0}},
        {{2, 2, 1}, ACTION_DESCEND, "avatar", true, "Descend down to level 3\n", {2, 2, 2}},
        {{3, 3, 1}, ACTION_KLIMB, "avatar", false, "", {3, 3, 1}},
        {{3, 3, 1}, ACTION_DESCEND, "horse", true, "Only on foot!\n", {3, 3, 1}},
        {{2, 2, 1}, ACTION_KLIMB, "horse", true, "Klimb\nOnly on foot!\n", {2, 2, 1}},
        {{4, 4, 1}, ACTION_KLIMB, "avatar", false, "", {4, 4, 1}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.at.x << "," << t.at.y << "," << t.at.z << " "
                                        << t.action << " " << t.transport);
        ride(t.transport);
        c->location->coords = t.at;
        Fakes::clear();
        EXPECT_EQ(t.used, usePortalAt(c->location, t.at, t.action));
        EXPECT_EQ(t.messages, Fakes::messages);
        EXPECT_EQ(t.to, c->location->coords);
    }
    // From the top level the ladder leads out.
    ride("avatar");
    c->location->coords = Coords(2, 2, 0);
    Fakes::clear();
    EXPECT_TRUE(usePortalAt(c->location, Coords(2, 2, 0), ACTION_KLIMB));
    EXPECT_EQ("Klimb up!\nLeaving...\n", Fakes::messages);
    EXPECT_EQ((std::vector<std::string>{"message Klimb up!\nLeaving...\n", "exit", "music"}),
              Fakes::log);
    // Ladders are the dungeon's only.
    c->location->context = CTX_CITY;
    EXPECT_FALSE(usePortalAt(c->location, Coords(2, 2, 0), ACTION_KLIMB));
    locationFree(&c->location);
}

} // namespace

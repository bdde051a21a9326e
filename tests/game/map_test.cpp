// Maps: the coordinate functions on wrapping and bounded maps, what a cell
// holds for the rules, where each kind of mover may step, one pass of
// creature movement, and the saved monster tables.

#include "tests/game/world_fixture.h"

#include "data/savegame.h"
#include "game/creature.h"
#include "game/direction.h"
#include "game/person.h"
#include "game/portal.h"

#include <cstring>
#include <set>
#include <vector>

namespace {

// Builds small maps with the fixture's helpers, calls the map functions on them and compares the
// results with values worked out by hand. The table-driven tests run one loop over their cases, so
// a new rule is usually pinned by adding a row. Tests that draw random numbers reseed the
// generator first, or assert only a range. Map keeps its objects in the order they were added, and
// several expectations (which object wins a cell, which creature fills which record) depend on
// that order. The movement tests plug logging functions into worldHooks and compare the order of
// the calls.
const int W = DIR_WEST, N = DIR_NORTH, E = DIR_EAST, S = DIR_SOUTH;
// One bit per direction, so a set of ways is an int: mW | mS means west and south, and 0 means no
// way at all. The map functions take and return sets in this form.
const int mW = 1 << W, mN = 1 << N, mE = 1 << E, mS = 1 << S;

using MapTest = WorldTest;

//----------------------------------------------------------------------------
// Coordinates

TEST_F(MapTest, WrapAndMoveAcrossTheSeam)
{
    auto world = makeMap(MAPTYPE_WORLD, 256, 256, "grass", 1, 0);
    auto town = makeMap<City>(MAPTYPE_CITY, 32, 32);
    // Each start is moved once on both maps, giving the result with wrapping and then without. The
    // bounded map does no checking here: west from x 0 gives -1, which the caller has to notice.
    // DIR_NONE and the out-of-range direction 9 leave the position alone.
    struct Case { Coords from; int dir; Coords wrapping, bounded; } cases[] = {
        {{0, 5}, W, {255, 5}, {-1, 5}},      {{255, 5}, E, {0, 5}, {256, 5}},
        {{7, 0}, N, {7, 255}, {7, -1}},      {{7, 255}, S, {7, 0}, {7, 256}},
        {{3, 3, 2}, N, {3, 2, 2}, {3, 2, 2}}, {{3, 3}, DIR_NONE, {3, 3}, {3, 3}},
        {{3, 3}, 9, {3, 3}, {3, 3}}};
    for (const Case& c : cases) {
        Coords a = c.from, b = c.from;
        map_move(a, c.dir, world.get());
        map_move(b, c.dir, town.get());
        EXPECT_EQ(c.wrapping, a) << c.from.x << "," << c.from.y << " " << c.dir;
        EXPECT_EQ(c.bounded, b) << c.from.x << "," << c.from.y << " " << c.dir;
    }
    // Far outside comes back in whole laps; z is never touched.
    Coords far(-513, 1000, -4);
    // -513 plus three laps of 256 is 255, and 1000 less three laps is 232, so adding or
    // subtracting a single lap would not be enough.
    map_wrap(far, world.get());
    EXPECT_EQ(Coords(255, 232, -4), far);
    Coords step(250, 2);
    // This form takes x and y offsets instead of a direction: 250 + 10 = 260 wraps to 4, and 2 - 5
    // = -3 wraps to 253.
    map_move(step, 10, -5, world.get());
    EXPECT_EQ(Coords(4, 253), step);
    Coords free(-1, 300);
    // With no map there is no size to wrap by, so the position stays as it was, even when
    // negative.
    map_wrap(free, nullptr);
    EXPECT_EQ(Coords(-1, 300), free);
}

TEST_F(MapTest, DistancesAndDirectionsTakeTheShortWayRound)
{
    auto world = makeMap(MAPTYPE_WORLD, 256, 256, "grass", 1, 0);
    auto town = makeMap<City>(MAPTYPE_CITY, 256, 256);
    // Movement distance adds the two axes, while plain distance takes the larger one. From (1, 1)
    // to (254, 254) each axis is 3 across the seam, giving 6 and 3; without wrapping each is 253,
    // giving 506 and 253. The axes are shortened separately: in the last row x stays 2 east while
    // y turns from 180 north to 76 south. Positions on different levels give -1 for both distances
    // and no direction.
    struct Case {
        Coords a, b;
        int wrapMoves, wrapDist, wrapRel;   // on the wrapping map
        int moves, dist, rel;               // on one that does not wrap
    } cases[] = {
        {{1, 5}, {254, 5}, 3, 3, mW, 253, 253, mE},
        {{1, 1}, {254, 254}, 6, 3, mW | mN, 506, 253, mE | mS},
        {{5, 5}, {6, 6}, 2, 1, mE | mS, 2, 1, mE | mS},
        {{5, 5}, {5, 5}, 0, 0, 0, 0, 0, 0},
        {{5, 5, 0}, {5, 6, 1}, -1, -1, 0, -1, -1, 0},
        {{0, 0}, {128, 0}, 128, 128, mE, 128, 128, mE},      // halfway: no shorter way
        {{10, 200}, {12, 20}, 78, 76, mE | mS, 182, 180, mE | mN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " to " << c.b.x << ","
                                        << c.b.y);
        EXPECT_EQ(c.wrapMoves, map_movementDistance(c.a, c.b, world.get()));
        EXPECT_EQ(c.wrapDist, map_distance(c.a, c.b, world.get()));
        EXPECT_EQ(c.wrapRel, map_getRelativeDirection(c.a, c.b, world.get()));
        EXPECT_EQ(c.moves, map_movementDistance(c.a, c.b, town.get()));
        EXPECT_EQ(c.dist, map_distance(c.a, c.b, town.get()));
        EXPECT_EQ(c.rel, map_getRelativeDirection(c.a, c.b, town.get()));
        // A null map measures like one that does not wrap.
        EXPECT_EQ(c.moves, map_movementDistance(c.a, c.b, nullptr));
    }
}

TEST_F(MapTest, Bounds)
{
    auto d = makeMap<Dungeon>(MAPTYPE_DUNGEON, 8, 8, "brick_floor", 3, 0);
    // The limits are exclusive at the top: 7 is the last column and row, and 2 the last of the
    // three levels. Each failing row breaks one axis only, so a missing check on that axis shows
    // up by itself.
    struct Case { Coords at; bool out; } cases[] = {
        {{0, 0, 0}, false}, {{7, 7, 2}, false}, {{-1, 0, 0}, true}, {{8, 0, 0}, true},
        {{0, -1, 0}, true}, {{0, 8, 0}, true},  {{0, 0, 3}, true},  {{0, 0, -1}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.out, map_outOfBounds(d.get(), c.at)) << c.at.x << "," << c.at.y << "," << c.at.z;
    // Bounds tests use the area that holds tiles.
    d->boundWidth = 4;
    EXPECT_TRUE(map_outOfBounds(d.get(), Coords(4, 0, 0)));
    Coords clamp(-3, 99, 7);
    // Each axis is clamped on its own to the nearest valid value: x rises from -3 to 0, y falls
    // from 99 to 7, and z falls from 7 to 2.
    d->putInBounds(clamp);
    EXPECT_EQ(Coords(0, 7, 2), clamp);
}

TEST_F(MapTest, PathsChooseAmongTheWaysThatLead)
{
    auto m = makeMap(MAPTYPE_WORLD, 64, 64, "grass", 1, 0);
    Coords from(10, 10), northEast(13, 7);
    // Kept to show that the next path call draws nothing: after reseeding with 1, the generator
    // must still give this same number once map_pathForward has returned. This relies on the
    // generator standing at the start of seed 1 here, so nothing above may draw from it.
    uint32_t first = nextRandom();
    // Still leading that way: no draw.
    zephel_randomSeed(config->zephelThread(), 1);
    EXPECT_EQ(N, map_pathForward(from, northEast, mN | mE | mW, N, m.get()));
    EXPECT_EQ(first, nextRandom());
    std::set<int> forward, to, away;
    // The target is 3 east and 3 north, so two ways lead there and the choice between them is
    // random. A hundred seeds collect every answer given; the sets then show that both good ways
    // turn up and no other does. The old direction passed here is west, which does not lead there
    // and so cannot be kept.
    for (uint32_t seed = 0; seed < 100; ++seed) {
        zephel_randomSeed(config->zephelThread(), seed);
        forward.insert(map_pathForward(from, northEast, mN | mE | mW, W, m.get()));
        to.insert(map_pathTo(from, northEast, mN | mE | mS | mW, true, m.get()));
        away.insert(map_pathTo(from, northEast, mN | mE | mS | mW, false, m.get()));
    }
    EXPECT_EQ((std::set<int>{N, E}), forward);
    EXPECT_EQ((std::set<int>{N, E}), to);
    EXPECT_EQ((std::set<int>{S, W}), away);
    // Nothing allowed leads there: any allowed way.  Another level: the
    // same.  Nothing allowed: none.
    EXPECT_EQ(S, map_pathTo(from, northEast, mS, true, m.get()));
    // A target on another level has no relative direction, so the choice falls back to the allowed
    // set, here west alone. The old direction north is not kept because it is not allowed.
    EXPECT_EQ(W, map_pathForward(from, Coords(13, 7, 1), mW, N, m.get()));
    EXPECT_EQ(E, map_pathAway(from, Coords(5, 10), mE | mW));
    EXPECT_EQ(DIR_NONE, map_pathTo(from, northEast, 0, true, m.get()));
    // Across the seam the short way leads west.
    EXPECT_EQ(W, map_pathTo(Coords(1, 5), Coords(62, 5), mW | mE, true, m.get()));
}

//----------------------------------------------------------------------------
// What a cell holds

TEST_F(MapTest, TileQueryLevels)
{
    auto m = makeMap(MAPTYPE_WORLD, 8, 8);
    Coords cell(2, 2);
    m->setTileAt(cell, tile("brush"));
    Object* chest = m->addObject(MapTile(tile("chest")), MapTile(), cell);
    // The level says how much counts as the cell's tile: 2 takes the object there, 1 takes it only
    // if its tile can be walked onto, and 0 looks at the ground.
    EXPECT_EQ(tile("chest"), m->tileTypeAt(cell, 2)->id);
    EXPECT_EQ(tile("chest"), m->tileTypeAt(cell, 1)->id);   // a chest can be walked onto
    EXPECT_EQ(tile("brush"), m->tileTypeAt(cell, 0)->id);
    // A creature's tile cannot: level 1 sees the ground under it.
    chest->tile = MapTile(tile("walker"));
    EXPECT_EQ(tile("walker"), m->tileTypeAt(cell, 2)->id);
    EXPECT_EQ(tile("brush"), m->tileTypeAt(cell, 1)->id);
    // An object showing tile 0 is passed over.
    chest->tile = MapTile(0);
    EXPECT_EQ(tile("brush"), m->tileTypeAt(cell, 2)->id);
    // Annotations win at every level, the newest first; visual-only ones
    // never count.
    m->annotations.add(cell, MapTile(tile("door")));
    // The last argument marks the annotation as visual-only. It is newer than the door, so the
    // door can win below only if visual annotations are skipped before the newest is chosen.
    m->annotations.add(cell, MapTile(tile("fire_field")), true);
    for (int level = 0; level < 3; ++level)
        EXPECT_EQ(tile("door"), m->tileTypeAt(cell, level)->id) << level;
    // Outside the bounds: tile 0.
    EXPECT_EQ(0, m->tileTypeAt(Coords(-1, 0), 2)->id);
    EXPECT_EQ(0, m->getTileFromData(Coords(8, 0)));
}

TEST_F(MapTest, ObjectPrecedenceAtACell)
{
    // The rows fit one scan in the order of adding: a later object replaces the one held if it is
    // a creature and the held one is not, or if it is focused and the held one is not; otherwise
    // the earlier stays. This is why a focused plain object and an unfocused creature give the
    // cell to whichever came last. A person counts as a creature.
    enum Kind { PLAIN, PLAIN_FOCUS, CREATURE, CREATURE_FOCUS, PERSON };
    struct Case { std::vector<Kind> order; int winner; } cases[] = {
        {{PLAIN, CREATURE}, 1},         {{CREATURE, PLAIN}, 0},
        {{PLAIN_FOCUS, CREATURE}, 1},   {{CREATURE, PLAIN_FOCUS}, 1},
        {{CREATURE, CREATURE}, 0},      {{CREATURE_FOCUS, CREATURE_FOCUS}, 0},
        {{PLAIN, PLAIN}, 0},            {{PLAIN, PERSON, CREATURE}, 1},
        {{CREATURE, CREATURE_FOCUS}, 1}, {{CREATURE_FOCUS, PLAIN_FOCUS}, 0}};
    for (const Case& c : cases) {
        auto m = makeMap(MAPTYPE_WORLD, 4, 4);
        std::vector<Object*> made;
        // Left out of made, so a lookup that ignored the coordinates would return a pointer that
        // matches no expected winner.
        m->addObject(MapTile(1), MapTile(), Coords(1, 1));   // another cell
        for (Kind k : c.order) {
            Object* o = k == PLAIN || k == PLAIN_FOCUS ? new Object()
                        : k == PERSON                  ? new Person(MapTile(tile("villager")))
                                                       : new Creature(creature(0));
            o->focused = k == PLAIN_FOCUS || k == CREATURE_FOCUS;
            made.push_back(m->addObject(o, Coords(2, 2)));
        }
        EXPECT_EQ(made[size_t(c.winner)], m->objectAt(Coords(2, 2))) << c.winner;
        EXPECT_EQ(nullptr, m->objectAt(Coords(3, 3)));
    }
}

TEST_F(MapTest, PortalsLabelsAndSteps)
{
    auto m = makeMap(MAPTYPE_WORLD, 8, 8);
    Portal* enter = new Portal();
    enter->coords = Coords(1, 1);
    enter->triggerAction = ACTION_ENTER;
    Portal* ladder = new Portal();
    ladder->coords = Coords(1, 1);
    ladder->triggerAction = ACTION_KLIMB | ACTION_DESCEND;
    m->portals = {enter, ladder};
    // Trigger actions are bit sets and one shared bit is enough. Both portals match this query,
    // and the first in the list is returned.
    EXPECT_EQ(enter, m->portalAt(Coords(1, 1), ACTION_ENTER | ACTION_KLIMB));
    EXPECT_EQ(ladder, m->portalAt(Coords(1, 1), ACTION_DESCEND));
    EXPECT_EQ(nullptr, m->portalAt(Coords(1, 1), ACTION_EXIT_WEST));
    EXPECT_EQ(nullptr, m->portalAt(Coords(1, 2), ACTION_ENTER));

    uint16_t bell = config->intern("bell"), book = config->intern("book");
    m->labels = {{bell, Coords(4, 5)}, {book, Coords(6, 6, 0)}};
    // An ASSERT, not an EXPECT, because the next line dereferences the result and must not run on
    // null.
    ASSERT_TRUE(m->getLabel(bell));
    EXPECT_EQ(Coords(4, 5), *m->getLabel(bell));
    EXPECT_EQ(nullptr, m->getLabel(config->intern("candle")));
    EXPECT_EQ(book, m->labelAt(Coords(6, 6)));
    EXPECT_EQ(0, m->labelAt(Coords(6, 7)));

    Object* o = m->addObject(MapTile(1), MapTile(), Coords(7, 0));
    EXPECT_TRUE(m->move(o, E));     // no wrapping, no checks
    EXPECT_EQ(Coords(8, 0), o->coords);
    EXPECT_EQ(Coords(7, 0), o->prevCoords);
    // A direction that leads nowhere, or lies outside the valid ones, returns false and leaves the
    // position as the last real move left it.
    EXPECT_FALSE(m->move(o, DIR_NONE));
    EXPECT_FALSE(m->move(o, 7));
    EXPECT_EQ(Coords(8, 0), o->coords);
}

TEST_F(MapTest, CreaturesAndObjectsComeAndGo)
{
    auto m = makeMap<CombatMap>(MAPTYPE_COMBAT, 11, 11);
    struct Case { uint32_t id; int movement; } cases[] = {
        {0, MOVEMENT_ATTACK}, {8, MOVEMENT_WANDER}, {9, MOVEMENT_FIXED}, {10, MOVEMENT_FIXED}};
    for (const Case& c : cases) {
        // The argument is a template: addCreature returns a creature of its own with rolled hit
        // points and a start position, so one template can serve many creatures. The previous
        // position begins equal to the current one.
        Creature* cr = m->addCreature(creature(c.id), Coords(3, 4));
        EXPECT_EQ(c.id, cr->id);
        EXPECT_EQ(c.movement, cr->movement) << c.id;
        // A draw of 0 leaves 24, and one of 47 fills every lower bit and gives 63. The roll is not
        // seeded here, so only the range can be checked.
        EXPECT_GE(cr->hp, 24);
        EXPECT_LE(cr->hp, 63);     // a random part of 48 ORed with 24
        EXPECT_EQ(1, cr->onMaps);
        EXPECT_EQ(Coords(3, 4), cr->prevCoords);
        EXPECT_EQ(-1, cr->animId);
    }
    EXPECT_EQ(4, m->getNumberOfCreatures());
    Creature hider(creature(0));
    hider.attributes = CA_CAMOUFLAGED;
    EXPECT_FALSE(m->addCreature(&hider, Coords(1, 1))->visible);   // hidden on combat maps
    auto world = makeMap(MAPTYPE_WORLD, 8, 8);
    EXPECT_TRUE(world->addCreature(&hider, Coords(1, 1))->visible);

    // Party members are never the map's to delete.
    PartyMember member;
    m->addObject(&member, Coords(5, 5));
    m->addObject(MapTile(1), MapTile(2), Coords(6, 6));
    EXPECT_TRUE(m->objectPresent(&member));
    EXPECT_TRUE(m->removeObject(&member));
    EXPECT_FALSE(m->removeObject(&member));
    m->addObject(&member, Coords(5, 5));
    // Empties the list without deleting the member, which is why it can be added again afterwards.
    m->clearObjects();
    EXPECT_TRUE(m->objects.empty());
    m->addObject(&member, Coords(5, 5));
    // Drops the pointers without deleting anything. The plain object was already removed by
    // clearObjects, so only the member is still listed here.
    m->objects.clear();     // the member goes before the map does
}

TEST_F(MapTest, InitialHitPoints)
{
    Creature weak(creature(0));
    weak.basehp = 10;
    // -1 asks for a random roll. With a base of 10 the roll never reaches the floor of 24, so each
    // seed gives 24. Values given outright are kept when higher, like 100, and raised to the floor
    // when lower, like 3.
    for (uint32_t seed = 0; seed < 50; ++seed) {
        zephel_randomSeed(config->zephelThread(), seed);
        EXPECT_EQ(24, weak.setInitialHp(-1));
    }
    EXPECT_EQ(100, weak.setInitialHp(100));
    EXPECT_EQ(24, weak.setInitialHp(3));
    EXPECT_EQ(24, weak.setInitialHp(0));
}

//----------------------------------------------------------------------------
// Valid moves

// A 5 x 5 bounded map with the mover in the middle and four neighbours.
struct Neighbours {
    const char *west, *north, *east, *south;
};

// Gives the tests one replaceable map. Each build discards the previous map along with everything
// on it, so pointers to its objects do not outlive the next call and the party has to be placed
// again.
class MovesTest : public WorldTest {
protected:
    std::unique_ptr<Map> m;
    Coords mid{2, 2};

    void build(const Neighbours& n, int type = MAPTYPE_WORLD, const char* ground = "grass")
    {
        // The two branches yield different smart pointer types, so the combat map is converted
        // explicitly to give the conditional a common type. A combat map has to be built as a
        // CombatMap, not as a plain Map with that type number.
        m = type == MAPTYPE_COMBAT ? std::unique_ptr<Map>(makeMap<CombatMap>(type, 5, 5, ground))
                                   : makeMap(type, 5, 5, ground);
        m->setTileAt(Coords(1, 2), tile(n.west));
        m->setTileAt(Coords(2, 1), tile(n.north));
        m->setTileAt(Coords(3, 2), tile(n.east));
        m->setTileAt(Coords(2, 3), tile(n.south));
    }
};

TEST_F(MovesTest, ThePartyByTransport)
{
    // What can be entered depends on the transport: the avatar steps onto a hedge but the horse
    // does not, and the ship accepts deep water but not shallows. A tile that is no transport
    // gives an empty set even with grass on all sides.
    struct Case {
        const char* transport;
        Neighbours n;
        int moves;
    } cases[] = {
        {"avatar", {"grass", "shallows", "mountains", "forest"}, mW | mS},
        {"avatar", {"hedge", "door", "chest", "ship"}, mW | mE | mS},
        {"horse", {"grass", "hedge", "chest", "deep_water"}, mW | mE},
        {"ship", {"deep_water", "shallows", "grass", "swamp"}, mW},
        {"balloon", {"mountains", "deep_water", "grass", "pillar"}, mN | mE | mS},
        {"walker", {"grass", "grass", "grass", "grass"}, 0},     // no transport at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transport << " " << c.n.west << " " << c.n.north
                                        << " " << c.n.east << " " << c.n.south);
        build(c.n);
        putParty(m.get(), mid, c.transport);
        EXPECT_EQ(c.moves, m->getValidMoves(mid, MapTile(tile(c.transport))));
    }
}

TEST_F(MovesTest, ThePartyLeavesByTheEdgeAndNeedsAWayOff)
{
    build({"grass", "grass", "grass", "grass"});
    putParty(m.get(), Coords(0, 0));
    // West and north lead off the map from this corner and are still reported, because the party
    // may leave by the edge.
    EXPECT_EQ(mW | mN | mE | mS, m->getValidMoves(Coords(0, 0), MapTile(tile("avatar"))));
    // A cell that cannot be left (a counter has no walk-off directions).
    m->setTileAt(mid, tile("counter"));
    putParty(m.get(), mid);
    EXPECT_EQ(0, m->getValidMoves(mid, MapTile(tile("avatar"))));
    // Someone in the way is judged by the tile it shows.
    m->setTileAt(mid, tile("grass"));
    m->addCreature(creature(0), Coords(1, 2));
    m->addObject(MapTile(tile("horse")), MapTile(), Coords(3, 2));
    EXPECT_EQ(mN | mE | mS, m->getValidMoves(mid, MapTile(tile("avatar"))));
}

TEST_F(MovesTest, CreaturesByKind)
{
    // Only the tile and position are passed in, so no creature has to stand in the middle.
    // Creature 3 appears twice with the same neighbours to show that the map type matters: it
    // passes the door on a world map but not in a city.
    struct Case {
        uint32_t id;
        int type;
        Neighbours n;
        int moves;
    } cases[] = {
        {0, MAPTYPE_WORLD, {"grass", "deep_water", "hedge", "forest"}, mW | mS},
        {0, MAPTYPE_WORLD, {"mountains", "shallows", "chest", "door"}, mE},
        {1, MAPTYPE_WORLD, {"shallows", "deep_water", "grass", "swamp"}, mW | mN},
        {2, MAPTYPE_WORLD, {"shallows", "deep_water", "grass", "swamp"}, mN},
        {3, MAPTYPE_WORLD, {"mountains", "door", "deep_water", "grass"}, mN | mE | mS},
        {3, MAPTYPE_CITY, {"mountains", "door", "deep_water", "grass"}, mE | mS},
        {7, MAPTYPE_WORLD, {"mountains", "deep_water", "pillar", "counter"}, mW | mE | mS},
        {5, MAPTYPE_WORLD, {"grass", "deep_water", "hedge", "brush"}, mW | mS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "creature " << c.id << " on map type " << c.type
                                        << ": " << c.n.west << " " << c.n.north << " "
                                        << c.n.east << " " << c.n.south);
        build(c.n, c.type);
        EXPECT_EQ(c.moves, m->getValidMoves(mid, creature(c.id)->tile));
    }
}

TEST_F(MovesTest, CreaturesAmongOthers)
{
    // What stands west of the mover, and the mover: whether it may step
    // there.
    struct Case {
        uint32_t mover;
        const char* occupant;   // a creature template's tile, or a plain object's
        bool creatureThere;
        bool allowed;
    } cases[] = {
        {0, "walker", true, false},     // neither shares
        {4, "walker", true, true},      // the sharer is judged by the ground
        {3, "sharer", true, true},      // a flier onto a sharer: the sharer's tile
        {3, "walker", true, false},
        {6, "walker", true, true},      // shares ...
        {6, "loner", true, false},      // ... but never with its own kind
        {5, "ship", false, true},       // a boarder may step onto a ship
        {0, "ship", false, false},
        {0, "chest", false, true},      // plain objects are judged by their tile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "creature " << c.mover << " onto " << c.occupant);
        // Mountains on the other three sides leave west as the only possible way, so the answer is
        // either mW or 0 and depends on the occupant alone.
        build({"grass", "mountains", "mountains", "mountains"});
        if (c.creatureThere)
            m->addCreature(config->creatureOfTile(tile(c.occupant)), Coords(1, 2));
        else
            m->addObject(MapTile(tile(c.occupant)), MapTile(), Coords(1, 2));
        EXPECT_EQ(c.allowed ? mW : 0, m->getValidMoves(mid, creature(c.mover)->tile));
    }
}

TEST_F(MovesTest, ThePartysCellAndWhoCountsAsTheParty)
{
    build({"grass", "grass", "grass", "grass"});
    putParty(m.get(), Coords(1, 2), "ship");
    // Only a creature that may share the party's cell steps onto it, and
    // then the ground under the party is judged.
    EXPECT_EQ(mN | mE | mS, m->getValidMoves(mid, creature(0)->tile));
    EXPECT_EQ(mW | mN | mE | mS, m->getValidMoves(mid, creature(5)->tile));
    // Only the ground under the party changes. West drops out for the boarder although the party
    // still shows a ship, so the tile judged is the ground and not the transport.
    m->setTileAt(Coords(1, 2), tile("deep_water"));
    EXPECT_EQ(mN | mE | mS, m->getValidMoves(mid, creature(5)->tile));

    // At the party's position the party moves by its transport, unless the
    // tile is one of the creatures that count as creatures there; on a
    // combat map it is always a creature.
    build({"hedge", "grass", "grass", "grass"});
    putParty(m.get(), mid);
    // The hedge to the west tells the two rule sets apart: the party on foot may enter it, while
    // these creatures may not. West in the answer therefore means the party's rules were used.
    EXPECT_EQ(mW | mN | mE | mS, m->getValidMoves(mid, MapTile(tile("avatar"))));
    EXPECT_EQ(0, m->getValidMoves(mid, MapTile(tile("swimmer"))));     // no transport
    EXPECT_EQ(mN | mE | mS, m->getValidMoves(mid, MapTile(tile("boarder"))));
    build({"hedge", "grass", "grass", "grass"}, MAPTYPE_COMBAT);
    putParty(m.get(), mid);
    EXPECT_EQ(mN | mE | mS, m->getValidMoves(mid, creature(0)->tile));
    // A mover that is neither the party nor a creature only leaves the map.
    EXPECT_EQ(0, m->getValidMoves(Coords(2, 3), MapTile(tile("grass"))));
    // South of row 4 lies outside the 5 rows, so it is the one way this mover gets. From row 3 all
    // four neighbours are inside and it gets none.
    EXPECT_EQ(mS, m->getValidMoves(Coords(2, 4), MapTile(tile("grass"))));
}

//----------------------------------------------------------------------------
// Creature movement

struct MoveLog {
    // Static state is shared by all tests and outlives them, so a test has to clear the log and
    // set both answers before it moves anything.
    static std::vector<std::string> calls;
    static bool actionReplacesMove;
    static int moveAnswer;
    // Creatures are named in the log by their x, so the ones whose calls are expected need
    // different columns. The name stays the same through a pass because the logging move does not
    // change the position.
    static std::string nameOf(Creature* cr) { return std::to_string(cr->coords.x); }
    static bool effect(Creature* cr) { calls.push_back("effect " + nameOf(cr)); return false; }
    static bool action(Creature* cr)
    {
        calls.push_back("action " + nameOf(cr));
        return actionReplacesMove;
    }
    static int move(Map*, Creature* cr, const Coords&)
    {
        calls.push_back("move " + nameOf(cr));
        return moveAnswer;
    }
    static void animate(Object* o) { calls.push_back("animate " + std::to_string(o->coords.x)); }
};
// Static data members that are not inline need one definition outside the struct.
std::vector<std::string> MoveLog::calls;
bool MoveLog::actionReplacesMove = false;
int MoveLog::moveAnswer = 1;

TEST_F(MapTest, MovingCreaturesStopNextToTheParty)
{
    MoveLog::calls.clear();
    MoveLog::actionReplacesMove = false;
    MoveLog::moveAnswer = 1;
    worldHooks.specialEffect = MoveLog::effect;
    worldHooks.specialAction = MoveLog::action;
    worldHooks.moveObject = MoveLog::move;
    worldHooks.animateMovement = MoveLog::animate;
    auto m = makeMap(MAPTYPE_WORLD, 32, 32);
    Coords avatar(10, 10);
    m->addCreature(creature(0), Coords(11, 10));          // hostile, next to the party
    m->addCreature(creature(8), Coords(9, 10));           // peaceful, next to it: moves
    m->addObject(MapTile(tile("chest")), MapTile(), Coords(12, 10));   // not a creature
    m->addCreature(creature(0), Coords(20, 10));          // hostile, far: moves
    m->addCreature(creature(0), Coords(10, 11, 1));       // hostile, another level
    Person* guard = new Person(MapTile(tile("guard")));
    guard->movement = MOVEMENT_ATTACK;
    m->addObject(guard, Coords(10, 9));                   // an attacking person, next to it
    Person* walker = new Person(MapTile(tile("villager")));
    walker->movement = MOVEMENT_ATTACK;
    m->addObject(walker, Coords(30, 30));
    // A creature that moves is logged as effect, action, move, animate, then effect again, since
    // the special effect is applied both before and after the step. The attackers at 11 and at the
    // guard's cell log nothing because they are already next to the party; of the two, the guard,
    // added later, is returned. The creature one level up gets no calls either.
    EXPECT_EQ(guard, m->moveObjects(avatar));
    EXPECT_EQ((std::vector<std::string>{"effect 9", "action 9", "move 9", "animate 9",
                                        "effect 9", "effect 20", "action 20", "move 20",
                                        "animate 20", "effect 20", "effect 30", "action 30",
                                        "move 30", "animate 30", "effect 30"}),
              MoveLog::calls);

    // A special action replaces the step; a step that did not happen is
    // not drawn.
    MoveLog::calls.clear();
    // When the action hook returns true the creature's turn ends there: no step, no drawing and no
    // second effect. When the move hook returns 0 the step is tried, but the drawing and the
    // second effect are left out.
    MoveLog::actionReplacesMove = true;
    auto one = makeMap(MAPTYPE_WORLD, 32, 32);
    one->addCreature(creature(8), Coords(3, 3));
    EXPECT_EQ(nullptr, one->moveObjects(avatar));
    EXPECT_EQ((std::vector<std::string>{"effect 3", "action 3"}), MoveLog::calls);
    MoveLog::calls.clear();
    MoveLog::actionReplacesMove = false;
    MoveLog::moveAnswer = 0;
    one->moveObjects(avatar);
    EXPECT_EQ((std::vector<std::string>{"effect 3", "action 3", "move 3"}), MoveLog::calls);
}

TEST_F(MapTest, GuardsAreAlerted)
{
    auto m = makeMap<City>(MAPTYPE_CITY, 8, 8);
    Person* g = new Person(MapTile(tile("guard")));
    // Starts out standing still, so the later attack mode can only come from the alert. The
    // villager shows that the alert does not touch other people.
    g->movement = MOVEMENT_FIXED;
    m->addObject(g, Coords(1, 1));
    Person* v = new Person(MapTile(tile("villager")));
    v->movement = MOVEMENT_WANDER;
    m->addObject(v, Coords(2, 2));
    m->alertGuards();
    EXPECT_EQ(MOVEMENT_ATTACK, g->movement);
    EXPECT_EQ(MOVEMENT_WANDER, v->movement);
}

//----------------------------------------------------------------------------
// Saved monster tables

TEST_F(MapTest, MonsterTableOfTheOuterMaps)
{
    auto m = makeMap(MAPTYPE_WORLD, 64, 64);
    // 40 moving creatures, the twister and the whirlpool among the last.
    for (int i = 0; i < 38; ++i)
        m->addCreature(creature(0), Coords(i, 1));
    m->addCreature(creature(24), Coords(50, 2));
    m->addCreature(creature(23), Coords(51, 2));
    // Gets no record: every slot is taken by a moving creature, as the checks below show.
    m->addObject(MapTile(tile("ship"), 2), MapTile(tile("ship"), 1), Coords(5, 6));
    SaveGameMonsterRecord r[MONSTERTABLE_SIZE];
    m->fillMonsterTable(r);
    // The twister and whirlpool were added 39th and 40th but take the first two records, so a full
    // table cannot push them out. The walkers follow in the order they were added: record 2 has x
    // 0, record 3 has x 1.
    EXPECT_EQ(50, r[0].x);
    EXPECT_EQ(byteOf("twister"), r[0].tile);
    EXPECT_EQ(byteOf("twister"), r[0].prevTile);
    EXPECT_EQ(51, r[1].x);
    for (int i = 2; i < MONSTERTABLE_SIZE; ++i) {
        EXPECT_EQ(byteOf("walker"), r[i].tile);
        EXPECT_EQ(i - 2, r[i].x);
    }

    // Few creatures: blanks up to 8, then the objects and people.
    auto town = makeMap<City>(MAPTYPE_CITY, 32, 32);
    Creature* moved = town->addCreature(creature(8), Coords(3, 4));
    // Set after adding, because addCreature makes the previous position equal to the start. The
    // different x shows that the record takes each pair from its own field.
    moved->prevCoords = Coords(2, 4);
    town->addCreature(creature(9), Coords(7, 7));        // stands still: among the objects
    Person* p = new Person(MapTile(tile("villager")));
    p->prevTile = MapTile(tile("beggar"));
    town->addObject(p, Coords(9, 9));
    town->addObject(MapTile(tile("ship"), 2), MapTile(tile("ship"), 1), Coords(5, 6));
    // The array still holds the records of the outer map, so the zeros checked below prove that
    // unused slots are written and not just skipped.
    town->fillMonsterTable(r);
    SaveGameMonsterRecord creatureRecord = {byteOf("villager"), 3, 4, byteOf("villager"), 2, 4,
                                            0, 0};
    // Compares the raw eight bytes, which also pins the order of the fields and the zero in the
    // last one.
    EXPECT_EQ(0, std::memcmp(&creatureRecord, &r[0], 8));
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(0, r[i].tile | r[i].x | r[i].y | r[i].prevTile) << i;
    EXPECT_EQ(byteOf("beggar"), r[8].tile);
    EXPECT_EQ(byteOf("beggar"), r[8].prevTile);     // a creature records its own tile
    EXPECT_EQ(byteOf("villager"), r[9].tile);
    EXPECT_EQ(byteOf("beggar"), r[9].prevTile);     // a person records its previous tile
    EXPECT_EQ(byteOf("ship", 2), r[10].tile);
    EXPECT_EQ(byteOf("ship", 1), r[10].prevTile);
    EXPECT_EQ(6, r[10].y);
    for (int i = 11; i < MONSTERTABLE_SIZE; ++i)
        EXPECT_EQ(0, r[i].tile | r[i].prevTile) << i;
}

TEST_F(MapTest, MonsterTableOfADungeon)
{
    auto d = makeMap<Dungeon>(MAPTYPE_DUNGEON, 8, 8, "brick_floor", 4, 0);
    d->addObject(MapTile(tile("chest")), MapTile(), Coords(1, 1, 0));     // not a creature
    Creature* rat = d->addCreature(creature(25), Coords(2, 3, 2));
    rat->prevCoords = Coords(2, 4, 2);
    for (int i = 0; i < 40; ++i)
        d->addCreature(creature(30), Coords(i % 8, 5, 3));
    // 41 creatures are more than the table can hold, so filling has to stop at its end.
    SaveGameMonsterRecord r[MONSTERTABLE_SIZE];
    d->fillMonsterTableDungeon(r);
    // Dungeon records differ from the others: the tile field stays 0, the creature's tile goes
    // into prevTile, and level holds its z, here 2. The chest was added first but takes no slot,
    // so the rat is record 0.
    SaveGameMonsterRecord first = {0, 2, 3, byteOf("rat"), 2, 4, 2, 0};
    EXPECT_EQ(0, std::memcmp(&first, &r[0], 8));
    EXPECT_EQ(byteOf("troll"), r[31].prevTile);
    EXPECT_EQ(3, r[31].level);
}

} // namespace

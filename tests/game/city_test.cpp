// Towns: the people as the party finds them on entering, and who speaks
// with which name.

#include "tests/game/world_fixture.h"

#include "data/savegame.h"
#include "game/person.h"

#include <cstring>

namespace {

class CityTest : public WorldTest {
protected:
    std::unique_ptr<City> town;
    SaveGame save = {};

    void SetUp() override
    {
        WorldTest::SetUp();
        town = makeMap<City>(MAPTYPE_CITY, 32, 32);
    }
    void TearDown() override
    {
        // The base is torn down while the town still exists, because a test may have left the
        // party's location on it.
        WorldTest::TearDown();
        town.reset();
    }
    // Adds a template to the town's persons. Nobody stands on the map until addPeople copies the
    // templates into the town's objects.
    Person* person(const char* shown, const Coords& start, int npcType = NPC_EMPTY)
    {
        Person* p = new Person(MapTile(tile(shown)));
        p->start = start;
        p->npcType = npcType;
        town->persons.push_back(p);
        return p;
    }
};

TEST_F(CityTest, PeopleStandAtTheirStartsButJoinedCompanionsStayAway)
{
    // Static, so the lambda can read it without a capture; ids from 2 on have no name.
    static const char* const talk[] = {"Anwen", "Bryn"};
    worldHooks.discourseName = [](const City*, uint16_t n) -> const char* {
        return n < 2 ? talk[n] : nullptr;
    };
    person("villager", Coords(1, 2));
    person("grass", Coords(3, 3))->tile = MapTile(0);           // an empty slot
    // Conversation 0 is Anwen, who is also member 1 of the party, so this companion has joined and
    // must not appear in town.
    Person* gone = person("companion", Coords(4, 4), NPC_TALKER_COMPANION);
    gone->discourseId = 0;
    // Conversation 1 is Bryn. The only Bryn in the party is member 0, the leader, who is left out
    // of the comparison, so this one stays.
    Person* stays = person("companion", Coords(5, 5), NPC_TALKER_COMPANION);
    stays->discourseId = 1;
    putParty(town.get(), Coords(10, 10));
    c->saveGame = &save;
    save.members = 2;
    std::strcpy(save.players[0].name, "Bryn");      // the leader never counts
    std::strcpy(save.players[1].name, "Anwen");

    Object* chest = town->addObject(MapTile(tile("chest")), MapTile(), Coords(8, 8));
    town->addPeople();
    town->addPeople();      // entering again replaces the people, not adds to them
    // The chest, the villager and Bryn. The empty slot and Anwen are passed over, and the second
    // call adds no doubles.
    ASSERT_EQ(3u, town->objects.size());
    EXPECT_EQ(chest, town->objects[0]);
    Person* first = town->personAt(Coords(1, 2));
    ASSERT_TRUE(first);
    EXPECT_NE(town->persons.front(), first);        // a copy of the template
    EXPECT_EQ(1, first->onMaps);
    ASSERT_TRUE(town->personAt(Coords(5, 5)));
    EXPECT_STREQ("Bryn", town->personAt(Coords(5, 5))->getName());
    EXPECT_EQ(nullptr, town->personAt(Coords(4, 4)));
    // The chest does stand here, but personAt finds people only.
    EXPECT_EQ(nullptr, town->personAt(Coords(8, 8)));

    // Takes away the people and leaves other objects in place.
    town->removeAllPeople();
    EXPECT_EQ((std::deque<Object*>{chest}), town->objects);
}

TEST_F(CityTest, NamesAndKindsOfSpeakers)
{
    // The hook has a name for every id, so the names below depend on where the party is and on the
    // kind of person, not on a failed lookup.
    worldHooks.discourseName = [](const City*, uint16_t) -> const char* { return "Cadoc"; };
    Person* p = person("beggar", Coords(1, 1));
    EXPECT_EQ(NPC_EMPTY, p->npcType);
    EXPECT_EQ(Person::kNoDiscourse, p->discourseId);
    EXPECT_STREQ("Beggar", p->getName());   // the template's name
    // Giving a conversation to a person of kind NPC_EMPTY also sets the kind, chosen by the tile.
    p->setDiscourseId(4);
    EXPECT_EQ(NPC_TALKER_BEGGAR, p->npcType);
    // The conversation's name only in a town.
    EXPECT_STREQ("Beggar", p->getName());
    putParty(town.get(), Coords(0, 0));
    EXPECT_STREQ("Cadoc", p->getName());
    // The conversation id is still 4 and the party still in town; being a vendor alone brings the
    // template's name back.
    p->setNpcType(NPC_VENDOR_FIRST);
    EXPECT_TRUE(p->isVendor());
    EXPECT_STREQ("Beggar", p->getName());   // vendors keep their own

    struct Case { const char* tile; int npcType; } kinds[] = {
        {"guard", NPC_TALKER_GUARD}, {"villager", NPC_TALKER}, {"beggar", NPC_TALKER_BEGGAR}};
    for (const Case& k : kinds) {
        Person q(MapTile(tile(k.tile)));
        // Id 0 is a real conversation; having none is marked by kNoDiscourse.
        q.setDiscourseId(0);
        EXPECT_EQ(k.npcType, q.npcType) << k.tile;
        EXPECT_EQ(Object::PERSON, q.objType);
    }
    // A person shows exactly its tile, frame included.
    Person framed(MapTile(tile("guard"), 1));
    EXPECT_EQ(1, framed.tile.frame);
    // Frame 1 does not keep the person from being matched with its creature, from which the base
    // hit points come.
    EXPECT_EQ(creature(10)->basehp, framed.basehp);
}

} // namespace

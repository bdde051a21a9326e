// mkvndata maps on a small world of recipes: what it writes, and each
// fault in a recipe or between a recipe and the configuration that makes
// it refuse to write anything.

#include "tests/game/world_fixture.h"

#include <functional>

namespace {

// The test module's configuration with four maps: a world, a town, a
// dungeon and a town of the module's own chunk.
std::string confWithMaps()
{
    // The shared test configuration must contain the exact text "maps: []", whose 8 characters are
    // replaced. If it were missing, find would return npos and replace would throw
    // std::out_of_range.
    std::string conf = worldTestConf();
    const std::string maps =
        "maps: [\n"
        "  %w.map 0,0,0,8,8,1 4,4,1,1 [ spot 2,2 ] [ none none 1,1,0,1,6,0 1,1,1,3 none ] none\n"
        "  %t.twn 1,1,1,8,8,1 0,0,1,3 \"T\" town \"tlk\" none none none none\n"
        "  %d.dng 2,4,0,8,8,2 0,0,4,6 \"D\" 1 none none none\n"
        "  none 3,1,1,8,8,1 0,0,1,3 \"M\" town \"tlk\" none none none none ]";
    conf.replace(conf.find("maps: []"), 8, maps);
    return conf;
}

// The default recipes agree with each other and with confWithMaps(), so a test can spoil one
// detail and expect that detail's message. Several cases edit the text by fixed offsets, so a
// change to the wording or spacing here must be carried over to them.
struct Recipes {
    std::string world = "world w.map 8 8 4\nfill .\nwalkable 3 3\n";
    std::string town = "town t.twn 8 8\nfill .\nperson villager 2 3 wander talk 1\n";
    // The ladder down on level 0 and the ladder up on level 1 are both at (3, 3), as the tool
    // demands. The digit 0 in the first level is the way into room 0, the single room of this
    // recipe.
    std::string dungeon =
        "dungeon d.dng 2 1\n"
        "level 0\n########\n#<...0.#\n#......#\n#..>...#\n#......#\n#......#\n#......#\n########\nend\n"
        "level 1\n########\n#......#\n#......#\n#..<...#\n#......#\n#......#\n#......#\n########\nend\n"
        "room\nart\n"
        "###___#####\n#_________#\n#_________#\n#_________#\n___________\n___________\n"
        "___________\n#_________#\n#_________#\n#_________#\n####___####\nend\n"
        "creature rat 5 5\ntrigger fire_field 5 8 5 3 4 3\n"
        "start north 3,1 4,1 5,1 6,1 7,1 4,2 5,2 6,2\n"
        "start east 9,3 9,4 9,5 9,6 9,7 8,4 8,5 8,6\n"
        "start south 3,9 4,9 5,9 6,9 7,9 4,8 5,8 6,8\n"
        "start west 1,3 1,4 1,5 1,6 1,7 2,4 2,5 2,6\nend\n";
    std::string chunk = "town MA:3 8 8\nfill ,\nperson guard 1 1 fixed npc 9\n";
};

class MapsToolTest : public ::testing::Test {
protected:
    TempDir dir;

    // Writes the configuration, a legend and the four recipes afresh, then runs the tool on them.
    // In the legend one character may mean two things: `.` is grass in tile art but 0x00 in a
    // dungeon level.
    ToolOutcome run(const Recipes& r)
    {
        writeFile(dir / "conf.zep", confWithMaps());
        writeFile(dir / "legend.txt",
                  std::string("tile . grass\ntile , swamp\ntile ~ deep_water\ntile # brick_wall\n"
                              "tile _ brick_floor\ntile ^ mountains\ntile H horse\n"
                              "dungeon # 0xF0\ndungeon . 0x00\ndungeon < 0x10\ndungeon > 0x20\n"
                              "dungeon 0 0xD0\ndungeon 1 0xD1\n"));
        writeFile(dir / "w.txt", r.world);
        writeFile(dir / "t.txt", r.town);
        writeFile(dir / "d.txt", r.dungeon);
        writeFile(dir / "m.txt", r.chunk);
        std::filesystem::create_directories(dir / "vn");
        std::filesystem::create_directories(dir / "chunks");
        return runTool(MKVNDATA_PATH,
                       {"maps", "--conf", dir / "conf.zep", "--legend", dir / "legend.txt",
                        "--out", dir / "vn", "--chunks", dir / "chunks", "--manifest",
                        dir / "chunks.lst", dir / "w.txt", dir / "t.txt", dir / "d.txt",
                        dir / "m.txt"},
                       dir);
    }
};

TEST_F(MapsToolTest, WritesEachFileAndChunk)
{
    ToolOutcome r = run(Recipes());
    ASSERT_EQ(0, r.status) << r.err;
    // The sizes follow from the recipes: 8 x 8 tiles; the same plus a people table of 256 bytes;
    // and two levels of 64 bytes plus one room of 256.
    EXPECT_EQ(64u, readFile(dir / "vn/W.MAP").size());
    EXPECT_EQ(64u + 256u, readFile(dir / "vn/T.TWN").size());
    EXPECT_EQ(2u * 64u + 256u, readFile(dir / "vn/D.DNG").size());
    Bytes chunk = readFile(dir / "chunks/map3.chunk");
    // A header of 16 bytes, 64 tiles and one person record of 12 bytes.
    ASSERT_EQ(16u + 64u + 12u, chunk.size());
    EXPECT_EQ(0x6D, chunk[0]);
    EXPECT_EQ(1, chunk[10]);        // one person record
    // The person record starts at 16 + 64 = 80, and its first field is the npc number that the
    // recipe gives the guard.
    EXPECT_EQ(9, chunk[80]);        // its npcType
    Bytes list = readFile(dir / "chunks.lst");
    EXPECT_EQ("chunk MA:3 " + (dir / "chunks") + "/map3.chunk\n",
              std::string(list.begin(), list.end()));
}

TEST_F(MapsToolTest, RefusesRecipesThatDisagree)
{
    // Each change works on a fresh copy of the valid recipes. Lines appended to a recipe override
    // what its fill wrote, which is how the art cases place one wrong cell. The positions come
    // from the map records: the portal at (1, 1) of the world, its start at (1, 6) in the town and
    // the label at (2, 2).
    struct Case {
        const char* what;
        std::function<void(Recipes&)> change;
        const char* message;
    } cases[] = {
        {"a character without a tile", [](Recipes& r) { r.world += "art 0 0\n.?\nend\n"; },
         "is in no legend"},
        {"art off the map", [](Recipes& r) { r.world += "art 7 7\n..\nend\n"; }, "runs off the map"},
        {"a cell left empty", [](Recipes& r) { r.world = "world w.map 8 8 4\nart 0 0\n.\nend\n"; },
         "has no tile"},
        {"a person of no movement", [](Recipes& r) { r.town += "person guard 1 1 dance\n"; },
         "fixed, wander, follow or attack"},
        {"a person no creature shows", [](Recipes& r) { r.town += "person grass 1 1 fixed\n"; },
         "no creature shows the tile grass"},
        {"a person outside the town", [](Recipes& r) { r.town += "person guard 8 1 fixed\n"; },
         "stands outside the town"},
        {"a world of another size", [](Recipes& r) { r.world = "world w.map 16 8 4\nfill .\n"; },
         "its size differs"},
        {"a world of other chunks", [](Recipes& r) { r.world = "world w.map 8 8 8\nfill .\n"; },
         "chunk size differs"},
        {"a dungeon of other rooms", [](Recipes& r) { r.dungeon.replace(14, 3, "2 2"); },
         "differ from those of"},
        {"a room cell past the rooms",
         [](Recipes& r) { r.dungeon.replace(r.dungeon.find("0.#"), 1, "1"); }, "enters room 1 of 1"},
        {"a ladder down to nowhere",
         [](Recipes& r) { r.dungeon.replace(r.dungeon.find("..<"), 3, "..."); }, "meets no ladder up"},
        {"a trigger outside its room",
         [](Recipes& r) { r.dungeon.replace(r.dungeon.find("5 8 5 3"), 7, "5 8 5 11"); },
         "a trigger names a cell outside the room"},
        {"a room without a side's starts",
         [](Recipes& r) { r.dungeon.erase(r.dungeon.find("start west"), 43); },
         "the party's starts of every side"},
        {"a record that no recipe makes", [](Recipes& r) { r.town.replace(5, 5, "x.twn"); },
         "no recipe makes its file t.twn"},
        {"a chunk that no recipe makes", [](Recipes& r) { r.chunk.replace(8, 1, "4"); },
         "no recipe makes its module chunk"},
        {"two recipes of one file", [](Recipes& r) { r.chunk = r.town; },
         "another recipe makes t.twn too"},
        {"a portal start in the water",
         [](Recipes& r) { r.town += "art 1 6\n~\nend\n"; }, "its start cannot be walked on"},
        {"a portal on the mountains",
         [](Recipes& r) { r.world += "art 1 1\n^\nend\n"; }, "cannot stand on the portal"},
        {"a label on a creature's tile",
         [](Recipes& r) { r.world += "legend w walker\nart 2 2\nw\nend\n"; }, "the label spot"},
        {"a class start off the ground",
         [](Recipes& r) { r.world += "art 3 3\n~\nend\n"; }, "(3, 3) cannot be walked on"},
        {"a frame the tile does not have",
         [](Recipes& r) { r.world += "legend h horse/2\nart 0 0\nh\nend\n"; }, "no frame 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recipes r;
        c.change(r);
        // A W.MAP left by an earlier run would spoil the check at the end of the loop. run() makes
        // the directory again.
        std::filesystem::remove_all(dir / "vn");
        ToolOutcome out = run(r);
        EXPECT_EQ(1, out.status);
        EXPECT_NE(std::string::npos, out.err.find(c.message)) << out.err;
        // The world's recipe comes first and is sound in many of the cases. That its file is still
        // absent shows that the tool checks all the recipes before it writes any map.
        EXPECT_FALSE(std::filesystem::exists(dir / "vn/W.MAP"));
    }
}

} // namespace

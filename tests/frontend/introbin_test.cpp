// The title program's data: reading it (a made file, a short one, and our
// built TITLE.EXE against the texts it was written from), the map script,
// the signature and the questions' order.

#include "data/vnfile.h"
#include "display/tile.h"
#include "display/tileset.h"
#include "frontend/introbin.h"
#include "tests/data/temp_dir.h"
#include "tests/frontend/frontend_fixture.h"
#include "tools/mkvoice/records.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// ---- The map script ------------------------------------------------------------

// Base tiles: 0 a tile of one frame (id 5), 1 a tile of four frames (id 7),
// the rest none.
struct Figures {
    Tileset tiles{10};
    const Tile* base[INTRO_OBJECT_COUNT] = {};
    uint8_t script[IntroBinData::INTRO_SCRIPT_TABLE_SIZE] = {};
    IntroObject objects[INTRO_OBJECT_COUNT];
    IntroScriptState state;

    Figures()
    {
        tiles.tiles[5].id = 5;
        tiles.tiles[5].frames = 1;
        tiles.tiles[7].id = 7;
        tiles.tiles[7].frames = 4;
        base[0] = &tiles.tiles[5];
        base[1] = &tiles.tiles[7];
    }
    void put(std::vector<uint8_t> bytes, size_t at = 0)
    {
        std::copy(bytes.begin(), bytes.end(), script + at);
    }
    void tick() { introbin_scriptTick(script, base, &state, objects); }
};

TEST(IntroScript, CommandsByTheirHighNibble)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> script;
        int ticks;
        int pos, wait;      // after the ticks
        int object;         // the figure looked at
        MapTile tile;
        int x, y;
    };
    const std::vector<Case> cases = {
        // Place figure 1 at column 3, row 2, frame 2; then show and wait 2.
        {"place", {0x21, 0x43, 0x82}, 1, 3, 2, 1, MapTile(7, 2), 3, 2},
        // Frame 5 of a four-frame tile is frame 1 of the tile after it.
        {"frame past the tile's", {0x41, 0xA9, 0x80}, 1, 3, 0, 1, MapTile(8, 1), 9, 4},
        // Frame 1 of a one-frame tile likewise.
        {"frame past one frame", {0x00, 0x21, 0x80}, 1, 3, 0, 0, MapTile(6, 0), 1, 0},
        // Place, show, remove, show: after the second tick it is gone.
        {"remove", {0x00, 0x05, 0x80, 0x70, 0x80}, 2, 5, 0, 0, MapTile(), 5, 0},
        // High nibbles 5, 6 and 9 to 14 are skipped as one byte each.
        {"skipped", {0x51, 0x6F, 0x90, 0xA3, 0xBB, 0xC0, 0xD7, 0xEE, 0x00, 0x02, 0x81}, 1, 11,
         1, 0, MapTile(5, 0), 2, 0},
        // 15 restarts at once within the tick: once the show's three ticks
        // are waited, the same tick reaches the show at 0 again.
        {"restart", {0x83, 0xF0}, 5, 1, 3, 0, MapTile(), 0, 0},
        // A show of 0 ticks reads the script again on the next tick.
        {"show 0", {0x00, 0x01, 0x80, 0x00, 0x02, 0x80}, 2, 6, 0, 0, MapTile(5, 0), 2, 0},
        // Figure 15 is past the figures: ignored, its operand skipped.
        {"figure 15", {0x0F, 0x09, 0x80}, 1, 3, 0, 0, MapTile(), 0, 0},
        // A figure whose base tile names no tile is absent.
        {"no base tile", {0x02, 0x04, 0x80}, 1, 3, 0, 2, MapTile(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Figures f;
        f.put(c.script);
        for (int i = 0; i < c.ticks; ++i)
            f.tick();
        EXPECT_EQ(c.pos, f.state.pos);
        EXPECT_EQ(c.wait, f.state.wait);
        EXPECT_EQ(c.tile, f.objects[c.object].tile);
        if (c.tile.id != 0) {
            EXPECT_EQ(c.x, f.objects[c.object].x);
            EXPECT_EQ(c.y, f.objects[c.object].y);
        }
    }
}

TEST(IntroScript, WaitsCountDownOneATick)
{
    Figures f;
    f.put({0x83, 0x00, 0x07, 0x80});
    f.tick();
    EXPECT_EQ(3, f.state.wait);
    for (int left = 2; left >= 0; --left) {
        f.tick();
        EXPECT_EQ(left, f.state.wait);
        EXPECT_EQ(0, f.objects[0].tile.id);
    }
    f.tick();
    EXPECT_EQ(5, f.objects[0].tile.id);
}

TEST(IntroScript, AScriptWithoutEndWrapsAndAScriptWithoutShowsEndsItsTick)
{
    // Nothing but places: each tick reads one pass of the table and stops.
    Figures f;
    for (size_t i = 0; i + 1 < sizeof f.script; i += 2)
        f.put({0x00, uint8_t(i / 2 % 19)}, i);
    f.tick();
    f.tick();
    EXPECT_GE(f.state.pos, 0);
    EXPECT_LT(f.state.pos, IntroBinData::INTRO_SCRIPT_TABLE_SIZE);

    // A place as the table's last byte takes its operand from the start,
    // and the script goes on from the start: the operand, read as a
    // command, is a show of 5.
    Figures g;
    g.put({0x85});
    g.put({0x11}, IntroBinData::INTRO_SCRIPT_TABLE_SIZE - 1);
    g.state.pos = IntroBinData::INTRO_SCRIPT_TABLE_SIZE - 1;
    g.tick();
    EXPECT_EQ(MapTile(8, 0), g.objects[1].tile);
    EXPECT_EQ(5, g.objects[1].x);
    EXPECT_EQ(1, g.objects[1].y);
    EXPECT_EQ(5, g.state.wait);
    EXPECT_EQ(1, g.state.pos);
}

// ---- The signature ---------------------------------------------------------------

TEST(IntroSignature, PixelsInTheirOrderAndColours)
{
    uint8_t sig[IntroBinData::SIG_DATA_SIZE] = {};
    const std::vector<uint8_t> pairs = {77, 191, 100, 176, 76, 190, 200, 189, 0, 7, 99, 99};
    std::copy(pairs.begin(), pairs.end(), sig);
    std::vector<IntroPlot> cyan = introbin_signature(sig, false);
    ASSERT_EQ(4u, cyan.size());     // up to the pair whose first byte is 0
    const int xy[4][2] = {{1, 1}, {24, 16}, {0, 2}, {124, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(xy[i][0], cyan[size_t(i)].x);
        EXPECT_EQ(xy[i][1], cyan[size_t(i)].y);
        EXPECT_EQ((std::vector<int>{0, 255, 255, 255}),
                  (std::vector<int>{cyan[size_t(i)].r, cyan[size_t(i)].g, cyan[size_t(i)].b,
                                    cyan[size_t(i)].a}));
    }
    // VGA: yellow to red by row, green 250 on row 2.
    std::vector<IntroPlot> vga = introbin_signature(sig, true);
    ASSERT_EQ(4u, vga.size());
    EXPECT_EQ((std::vector<int>{255, 255, 255}), (std::vector<int>{vga[0].r, vga[0].g, vga[0].b}));
    EXPECT_EQ((std::vector<int>{255, 255, 0}), (std::vector<int>{vga[1].r, vga[1].g, vga[1].b}));
    EXPECT_EQ((std::vector<int>{255, 250, 250}), (std::vector<int>{vga[2].r, vga[2].g, vga[2].b}));
    EXPECT_EQ(226, vga[3].b);
}

TEST(IntroSignature, OutsideInputStaysInsideTheTableAndTheCanvas)
{
    // No end pair: the walk stops at the table's end.  Rows 0 and 17 lie
    // outside the ramp (its ends are taken); pixels off the canvas are
    // left out.
    uint8_t sig[IntroBinData::SIG_DATA_SIZE];
    for (size_t i = 0; i + 1 < sizeof sig; i += 2) {
        sig[i] = uint8_t(76 + i / 2 % 140);
        sig[i + 1] = uint8_t(175 + i / 2 % 20);
    }
    sig[sizeof sig - 1] = 0;
    std::vector<IntroPlot> plots = introbin_signature(sig, true);
    EXPECT_FALSE(plots.empty());
    std::set<int> rows;
    for (const IntroPlot& p : plots) {
        EXPECT_LT(p.x, 132);
        EXPECT_LT(p.y, 18);
        rows.insert(p.y);
        if (p.y == 0) {
            EXPECT_EQ(255, p.b);
        } else if (p.y == 17) {
            EXPECT_EQ(0, p.b);
        }
    }
    EXPECT_TRUE(rows.count(0) && rows.count(17));
}

TEST(IntroQuestions, EveryPairHasItsOwnQuestion)
{
    std::set<int> seen;
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b)
            seen.insert(introbin_questionIndex(a, b));
    EXPECT_EQ(28u, seen.size());
    EXPECT_EQ(0, *seen.begin());
    EXPECT_EQ(27, *seen.rbegin());
    EXPECT_EQ(0, introbin_questionIndex(0, 1));
    EXPECT_EQ(6, introbin_questionIndex(0, 7));
    EXPECT_EQ(7, introbin_questionIndex(1, 2));
    EXPECT_EQ(27, introbin_questionIndex(6, 7));
}

// ---- Reading ----------------------------------------------------------------------

// A title program of our making: texts, then the tables filled with marks.
std::string madeProgram(size_t length)
{
    std::string f(30982, '\0');
    std::string texts;
    for (int i = 0; i < 28; ++i)
        texts += "question " + std::to_string(i) + '\0';
    for (int i = 0; i < 24; ++i)
        texts += "page\n" + std::to_string(i) + '\0';
    for (int i = 0; i < 15; ++i)
        texts += "gypsy " + std::to_string(i) + (i == 3 ? "\n\n" : "\n") + '\0';
    f.replace(17444, texts.size(), texts);
    for (int i = 0; i < 533; ++i)
        f[size_t(29806 + i)] = char(i % 200 + 1);
    for (int i = 0; i < 548; ++i)
        f[size_t(30434 + i)] = char(i % 251);
    for (int i = 0; i < 128 + 64; ++i)
        f[size_t(29568 + i)] = char(i);
    f.resize(length);
    return f;
}

TEST(IntroRead, TheTablesAtTheirOffsets)
{
    TempDir dir;
    writeFile(dir / "TITLE.EXE", madeProgram(30982));
    VNFILE* file = vnfopen_stdio((dir / "TITLE.EXE").c_str());
    ASSERT_TRUE(file);
    IntroBinData bin;
    EXPECT_TRUE(bin.read(file, nullptr, nullptr));
    vnfclose(file);
    EXPECT_EQ("question 27", bin.questionTexts[27]);
    EXPECT_EQ("page\n0", bin.storyTexts[0]);
    EXPECT_EQ("page\n23", bin.storyTexts[23]);
    // One trailing newline comes off the gypsy's lines, no more.
    EXPECT_EQ("gypsy 0", bin.gypsyTexts[0]);
    EXPECT_EQ("gypsy 3\n", bin.gypsyTexts[3]);
    EXPECT_EQ("gypsy 14", bin.gypsyTexts[14]);
    EXPECT_EQ(1, bin.sigData[0]);
    EXPECT_EQ(char(532 % 200 + 1), char(bin.sigData[532]));
    EXPECT_EQ(250, bin.mapScript[250]);
    EXPECT_EQ(0, bin.beastie1Frames[0]);
    EXPECT_EQ(127, bin.beastie1Frames[127]);
    // The right beast's first 8 are the left beast's last 8.
    EXPECT_EQ(120, bin.beastie2Frames[0]);
    EXPECT_EQ(183, bin.beastie2Frames[63]);
    EXPECT_EQ(95u, bin.mapTiles.size());
}

TEST(IntroRead, AShortOrMissingProgramLeavesEveryTableWhole)
{
    TempDir dir;
    for (size_t length : {size_t(0), size_t(17500), size_t(29700), size_t(30500)}) {
        SCOPED_TRACE(length);
        writeFile(dir / "TITLE.EXE", madeProgram(length));
        VNFILE* file = vnfopen_stdio((dir / "TITLE.EXE").c_str());
        ASSERT_TRUE(file);
        IntroBinData bin;
        EXPECT_FALSE(bin.read(file, nullptr, nullptr));
        vnfclose(file);
        EXPECT_EQ(28u, bin.questionTexts.size());
        EXPECT_EQ(24u, bin.storyTexts.size());
        EXPECT_EQ(15u, bin.gypsyTexts.size());
        EXPECT_EQ(95u, bin.mapTiles.size());
        // What the file did not hold reads as zero.
        EXPECT_EQ(0, bin.mapScript[547]);
    }
    // Without the program at all the loader says so and the tables stay
    // whole and empty.
    sst_init(&qel.searchPaths, 1, 32);
    sst_append(&qel.searchPaths, (dir / "none").c_str(), -1);
    IntroBinData bin;
    EXPECT_FALSE(bin.load());
    EXPECT_EQ(24u, bin.storyTexts.size());
    sst_free(&qel.searchPaths);
}

// ---- Our title program --------------------------------------------------------------

std::vector<std::string> shownTexts(const std::string& file)
{
    std::vector<TextRecord> records;
    std::string error;
    EXPECT_TRUE(records_read(std::string(QEL_TEXT_DIR) + "/" + file, &records, &error)) << error;
    std::vector<std::string> out;
    for (const TextRecord& r : records)
        out.push_back(r.shown());
    return out;
}

class OurTitleProgram : public ::testing::Test, public FrontendServices {
protected:
    void SetUp() override { startServices(); }
    void TearDown() override { stopServices(); }
};

TEST_F(OurTitleProgram, HoldsTheTextsItWasWrittenFromAndDataThatFitsTheModule)
{
    IntroBinData bin;
    ASSERT_TRUE(bin.load());
    EXPECT_EQ(shownTexts("questions.txt"), bin.questionTexts);
    EXPECT_EQ(shownTexts("story.txt"), bin.storyTexts);
    EXPECT_EQ(shownTexts("gypsy.txt"), bin.gypsyTexts);

    // Every figure has its tile, every map cell a tile of the set.
    for (const Tile* t : bin.scriptTiles)
        EXPECT_TRUE(t);
    for (const MapTile& t : bin.mapTiles)
        EXPECT_TRUE(qel.config->tileset()->get(t.id));
    // The beasts' frames are among the four each picture has.
    for (uint8_t f : bin.beastie1Frames)
        EXPECT_LT(f, 4);
    for (uint8_t f : bin.beastie2Frames)
        EXPECT_LT(f, 4);
    // The signature is written inside its piece.
    std::vector<IntroPlot> plots = introbin_signature(bin.sigData, false);
    EXPECT_GT(plots.size(), 100u);
    for (const IntroPlot& p : plots) {
        EXPECT_GE(p.x, 1);
        EXPECT_LE(p.x + 1, 130);
        EXPECT_GE(p.y, 1);
        EXPECT_LE(p.y, 16);
    }
    // The script shows its figures on the map, on tiles of the set, and
    // comes round again.
    IntroObject objects[INTRO_OBJECT_COUNT];
    IntroScriptState state;
    std::set<int> positions;
    for (int tick = 0; tick < 1000; ++tick) {
        introbin_scriptTick(bin.mapScript, bin.scriptTiles, &state, objects);
        positions.insert(state.pos);
        for (const IntroObject& o : objects)
            if (o.tile.id != 0) {
                EXPECT_LT(o.x, IntroBinData::MAP_COLUMNS);
                EXPECT_LT(o.y, IntroBinData::MAP_ROWS);
                EXPECT_TRUE(qel.config->tileset()->get(o.tile.id));
            }
    }
    EXPECT_GT(positions.size(), 10u);
}

} // namespace

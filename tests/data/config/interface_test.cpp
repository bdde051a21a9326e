// What the rest of the game asks of the configuration: chunks by id and
// name, voice parts, conversation slots, maps loaded on demand, script
// evaluation with values, the title and the soundtrack swap.

#include "tests/data/config/config_fixture.h"
#include "tests/data/pak_builder.h"

#include "data/settings.h"
#include "game/map.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_tokenize.h"

#include <cstdlib>
#include <cstring>

namespace {

using InterfaceTest = ConfigTest;
using InterfaceDeathTest = ConfigTest;

// The serialized form of a block written as source text.
Bytes serialized(const std::string& text)
{
    // Uses an environment of its own, apart from that of the configuration under test. If
    // tokenizing, holding or serializing fails, the result is empty instead of an error, and the
    // test that packs it fails later.
    UEnvironmentParams params;
    UThread* ut = zephel_makeEnv(zephel_envParam(&params));
    UCell blk, res;
    UIndex n = ur_tokenize(ut, text.data(), text.data() + text.size(), &blk);
    Bytes out;
    // The hold keeps the block from being collected while it is serialized. The bytes must be
    // copied out before the environment is freed, because the buffer belongs to it.
    if (n && ur_holdBuffer(ut, n) >= 0 && ur_serialize(ut, n, &res)) {
        const UDataBuffer* b = ur_bufferSeries(ut, &res);
        out.assign(b->ptr.b, b->ptr.b + b->used);
    }
    zephel_freeEnv(ut);
    return out;
}

TEST_F(InterfaceTest, ChunksByIdAndName)
{
    writeFile(dir / "data", std::string("0123456789"));
    ASSERT_EQ(0, build("Test", ConfSource().text(),
                       "chunk MU:0 data\nchunk SO:300 data\nchunk MA:1 data\nchunk IMtl data\n"
                       "file notes.txt data\n").status);
    config = configInit("Test", nullptr);
    // Music is asked for from 1 but stored from 0, so musicFile(1) finds chunk MU:0. Sounds and
    // maps use their number unchanged.
    const CDIEntry* mu = config->musicFile(1);
    ASSERT_TRUE(mu);
    EXPECT_EQ(cdi_id('M', 'U', 0, 0), mu->appId);
    // The number fills the last two bytes of the id, high byte first: 300 is 0x012C, which gives
    // 0x01 and 0x2C.
    EXPECT_EQ(cdi_id('S', 'O', 0x01, 0x2C), config->soundFile(300)->appId);
    EXPECT_EQ(cdi_id('M', 'A', 0, 1), config->mapFile(1)->appId);
    EXPECT_FALSE(config->mapFile(2));
    EXPECT_TRUE(config->imageFile("IMtl"));
    EXPECT_FALSE(config->imageFile("IMxx"));

    const CDIEntry* named = config->fileEntry("notes.txt");
    ASSERT_TRUE(named);
    EXPECT_EQ(dir / "Test.mod", config->modulePath(named));
    uint8_t* bytes = config->loadFile("notes.txt");
    // The buffer belongs to the caller and is released with free, not delete.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(0, std::memcmp(bytes, "0123456789", 10));
    std::free(bytes);
    EXPECT_FALSE(config->loadFile("missing.txt"));
}

TEST_F(InterfaceTest, PaletteAndVoiceParts)
{
    ConfSource c;
    c.egapalette = "#{000000FF 0000AAFF 00AA00FF 00AAAAFF AA0000FF AA00AAFF AA5500FF AAAAAAFF "
                   "555555FF 5555FFFF 55FF55FF 55FFFFFF FF5555FF FF55FFFF FFFF55FF FFFFFFFF}";
    c.voiceparts = "[ f32#[1.5 0.0 2.0 1.5] none #[1 2] \"text\" ]";
    load(c);
    const uint8_t* pal = config->egaPalette();
    ASSERT_TRUE(pal);
    // Entries take four bytes, so index 6 is the third byte of the second entry, 0000AAFF.
    EXPECT_EQ(0xAA, pal[6]);
    uint32_t pairs = 99;
    const float* v = config->voiceParts(1, &pairs);
    ASSERT_TRUE(v);
    // The count is in pairs, not floats: the four numbers of the first vector make 2, and v[2]
    // begins the second pair.
    EXPECT_EQ(2u, pairs);
    EXPECT_EQ(2.0f, v[2]);
    // Parts are counted from 1. Here 2 is none, 3 a vector of integers, 4 a string, 5 lies past
    // the end, and 0 and -1 before the start. Each gives null and also sets the count to 0, so a
    // caller that looks only at the count reads nothing.
    for (int n : {0, 2, 3, 4, 5, -1}) {
        EXPECT_FALSE(config->voiceParts(n, &pairs)) << n;
        EXPECT_EQ(0u, pairs);
    }

    // A palette shorter than its 16 entries would be read past its end.
    c.egapalette = "#{000000FF}";
    load(c, "Short");
    EXPECT_FALSE(config->egaPalette());
}

TEST_F(InterfaceTest, ConversationSlots)
{
    writeFile(dir / "alp", serialized("\"Alp\" 1"));
    writeFile(dir / "bex", serialized("\"Bex\" 2"));
    // A single byte that is no serialized block. The chunk exists in the package, but turning it
    // into a conversation must fail.
    writeFile(dir / "bad", Bytes{'x'});
    ASSERT_EQ(0, build("Test", ConfSource().text(),
                       "chunk Nalp alp\nchunk Nbex bex\nchunk Nbad bad\n").status);
    config = configInit("Test", nullptr);
    uint32_t alp = cdi_id('N', 'a', 'l', 'p'), bex = cdi_id('N', 'b', 'e', 'x');
    UIndex first = config->npcTalk(alp);
    ASSERT_GT(first, 0);
    // The slot holds the unserialized block itself: a name and a number make two values.
    EXPECT_EQ(2, ur_storeBuffer(config->zephelThread(), first)->used);
    // The package is gone; the slots still answer.
    std::string package = dir / "Test.mod";
    std::string moved = dir / "Moved.mod";
    // With the package renamed, only what is already in memory can answer. A conversation asked
    // for before keeps its buffer, while bex, not yet read, gives 0.
    ASSERT_EQ(0, std::rename(package.c_str(), moved.c_str()));
    EXPECT_EQ(first, config->npcTalk(alp));
    EXPECT_EQ(0, config->npcTalk(bex));
    ASSERT_EQ(0, std::rename(moved.c_str(), package.c_str()));
    // The earlier failure was not remembered: once the package is back, the same id loads. It gets
    // a slot of its own and does not push out the first.
    UIndex second = config->npcTalk(bex);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, config->npcTalk(alp));
    EXPECT_EQ(second, config->npcTalk(bex));
    // A chunk that cannot be unserialized and an id without a chunk look the same to the caller:
    // both give 0.
    EXPECT_EQ(0, config->npcTalk(cdi_id('N', 'b', 'a', 'd')));
    EXPECT_EQ(0, config->npcTalk(cdi_id('N', 'o', 'n', 'e')));
    // What is in the slots lives through a collection.
    ur_recycle(config->zephelThread());
    EXPECT_EQ(2, ur_storeBuffer(config->zephelThread(), config->npcTalk(alp))->used);
}

// The loader hook is a plain function pointer and carries no object, so what a test sets and reads
// is kept in static members. They outlive a test, which is why SetUp resets calls and answer.
struct FakeLoader {
    static int calls;
    static bool savedGiven;
    static bool answer;
    static bool load(Map* m, FILE* saved)
    {
        ++calls;
        savedGiven = saved != nullptr;
        // The array is made only on success, with new[], so whoever drops it early must use
        // delete[]. An earlier pointer in the map is overwritten, not freed.
        if (answer)
            m->data = new uint16_t[1]();
        return answer;
    }
};
int FakeLoader::calls = 0;
bool FakeLoader::savedGiven = false;
bool FakeLoader::answer = true;

class MapLoadTest : public ConfigTest {
protected:
    Settings settings;
    void SetUp() override
    {
        ConfigTest::SetUp();
        // The path ends in a slash, and a dngmap.sav written to the test's folder is the file
        // restoreMap finds.
        settings.userPath = dir.path() + "/";
        qel.settings = &settings;
        FakeLoader::calls = 0;
        FakeLoader::answer = true;
        configBuilders.loadMap = FakeLoader::load;
        ConfSource c;
        // The first number of a record is the map's id and the second its type, so the dungeon is
        // map 17 of type 4. The table is reached by id and ends at 17: 5 is a gap inside it, 18
        // lies outside.
        c.maps = "[ %world.map 0,0,0,8,8,1 0,0 none none none\n"
                 "  %dng1.dng 17,4,0,8,8,8 0,0,4,6 \"Deep\" 16 none none none ]";
        load(c);
    }
    void TearDown() override
    {
        // The hook and the settings pointer are global, while the settings are a member of this
        // fixture. Left set, the pointer would dangle once the test object is gone.
        configBuilders.loadMap = nullptr;
        qel.settings = nullptr;
        ConfigTest::TearDown();
    }
};

using MapLoadDeathTest = MapLoadTest;

TEST_F(MapLoadTest, MapsLoadOnFirstUse)
{
    Map* world = config->map(0);
    ASSERT_TRUE(world);
    // One call after the first map() shows that loading the configuration read no map. The second
    // map(0) returns the same object without another call.
    EXPECT_EQ(1, FakeLoader::calls);
    EXPECT_FALSE(FakeLoader::savedGiven);
    EXPECT_EQ(world, config->map(0));
    EXPECT_EQ(1, FakeLoader::calls);
    EXPECT_FALSE(config->map(5));       // no record
    EXPECT_FALSE(config->map(18));      // past the table
}

TEST_F(MapLoadTest, RestoredDungeonReadsTheSavedLevels)
{
    // Without dngmap.sav the dungeon loads from the module as map() would.
    ASSERT_TRUE(config->restoreMap(17));
    EXPECT_FALSE(FakeLoader::savedGiven);
    // The next restore makes the fake loader overwrite data, so the first array is freed here. The
    // null puts the map back in its unloaded state.
    delete[] config->map(17)->data;
    config->map(17)->data = nullptr;
    // The content does not matter, as the fake loader never reads it. It records only whether it
    // was handed an open file.
    writeFile(dir / "dngmap.sav", Bytes(64, 0));
    ASSERT_TRUE(config->restoreMap(17));
    EXPECT_TRUE(FakeLoader::savedGiven);
    // Other maps never take the saved file.
    ASSERT_TRUE(config->restoreMap(0));
    EXPECT_FALSE(FakeLoader::savedGiven);
}

TEST_F(MapLoadDeathTest, FailedLoadsAreFatal)
{
    // Set before the death checks, so that each child process starts with a failing loader. What a
    // child changes is lost with it, and the checks do not affect each other.
    FakeLoader::answer = false;
    EXPECT_EXIT(config->map(17), ::testing::ExitedWithCode(1),
                "loadMap failed to read map #17 \\(type 4\\)");
    // The two ways in report differently: map() names the number, restoreMap() the file. Both add
    // the type from the record.
    EXPECT_EXIT(config->restoreMap(17), ::testing::ExitedWithCode(1),
                "loadMap failed to read \"dng1.dng\" \\(type 4\\)");
    configBuilders.loadMap = nullptr;
    EXPECT_EXIT(config->map(0), ::testing::ExitedWithCode(1), "map loader is not there yet");
}

TEST_F(InterfaceTest, ScriptEvaluationTakesArgumentsAsValues)
{
    ConfSource c;
    // The quoted parameter takes its word unevaluated, so goods can be passed bare. The second
    // parameter is evaluated, which is why the call below puts a quote mark before its %s.
    c.vendors = "[ talk-to: func ['goods town] [ reduce [goods town] ] ]";
    load(c);
    // Pasted into the script as plain text, these would end a string, close a block, set a word,
    // start a comment or form an escape. Each must come back as one word with exactly this
    // spelling.
    const char* names[] = {"Alpha-ton", "Al\"pha]-[ton", "x] pwned: true [", "semi;colon", "^/caret"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        UCell* res = config->scriptEvalArg("talk-to %s '%s", "weapons", name);
        ASSERT_TRUE(res);
        ASSERT_TRUE(ur_is(res, UT_BLOCK));
        UBlockIt it;
        ur_blockIt(config->zephelThread(), &it, res);
        ASSERT_EQ(2, it.end - it.it);
        EXPECT_STREQ("weapons", config->symbolName(ur_atom(it.it)));
        EXPECT_STREQ(name, config->symbolName(ur_atom(it.it + 1)));
    }
    // A quoted argument evaluates to its word.
    UCell* quoted = config->scriptEvalArg("'%s", "Al]x");
    ASSERT_TRUE(quoted);
    EXPECT_TRUE(ur_is(quoted, UT_WORD));
    EXPECT_STREQ("Al]x", config->symbolName(ur_atom(quoted)));
    // Had the third name been read as source, pwned would now be set. The query must therefore
    // answer with a false logic value.
    UCell* set = config->scriptEvalArg("value? 'pwned");
    ASSERT_TRUE(set);
    EXPECT_TRUE(ur_is(set, UT_LOGIC) && !ur_logic(set));

    UCell* len = config->scriptEvalArg("size? \"%s\"", "a\"b]^");
    ASSERT_TRUE(len);
    // The five characters are a, the quote, b, the bracket and the caret. A lower count would mean
    // that the quote or the caret was consumed as syntax.
    EXPECT_EQ(5, ur_int(len));
    UCell* sum = config->scriptEvalArg("add %d 1", 41);
    ASSERT_TRUE(sum);
    EXPECT_EQ(42, ur_int(sum));

    // 1024 characters or more are not evaluated; a throw gives null.
    std::string big(1020, 'x');
    // The 1020 characters plus the five of " 1234" make 1025, just over the limit. The text is
    // refused whole, not cut short and evaluated.
    EXPECT_FALSE(config->scriptEvalArg("%s 1234", big.c_str()));
    EXPECT_FALSE(config->scriptEvalArg(""));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(config->scriptEvalArg("no-such-word"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Script Error"));
    // A throw must leave the thread usable, so an ordinary call has to work right after one.
    EXPECT_TRUE(config->scriptEvalArg("add 1 1"));
}

TEST_F(InterfaceTest, GameTitleAndSoundtrackSwap)
{
    ASSERT_EQ(0, build("my_game-2", ConfSource().text()).status);
    config = configInit("my_game-2", nullptr);
    char title[64];
    // Underscores and dashes of the module name become spaces in the title.
    EXPECT_STREQ("my game 2", config->gameTitle(title, sizeof title));
    // The size counts the closing zero, so a buffer of 3 leaves room for two characters.
    EXPECT_STREQ("my", config->gameTitle(title, 3));

    // Builds a module that names this game as its base. The flag adds a sound chunk beside the
    // music, and that alone decides whether the layer counts as a soundtrack or as an extension.
    auto soundtrack = [&](const char* name, bool more) {
        std::vector<PakChunk> chunks = {
            {cdi_id('M', 'O', 'D', 'I'), makeStringTable(1, {"", "", "my_game-2/1.0", "1"})},
            {cdi_numberedId('M', 'U', 0), Bytes{1}}};
        if (more)
            chunks.push_back({cdi_numberedId('S', 'O', 1), Bytes{2}});
        writeFile(dir / (std::string(name) + ".mod"), makePak(chunks));
    };
    soundtrack("tunes", false);
    soundtrack("mixed", true);
    // Points at the live set, so each check below sees the layers as the latest swap left them.
    ModuleSet* m = &z()->modules;
    config->changeSoundtrack("tunes");
    ASSERT_EQ(2u, mod_layerCount(m));
    EXPECT_EQ(MOD_SOUNDTRACK, m->kinds[1]);
    // An empty name, like null further down, removes the soundtrack and puts none in its place:
    // the count falls from 2 to 1.
    config->changeSoundtrack("");
    EXPECT_EQ(1u, mod_layerCount(m));
    // A module with more than music is no soundtrack layer: a later swap
    // leaves it.
    config->changeSoundtrack("mixed.mod");
    ASSERT_EQ(2u, mod_layerCount(m));
    EXPECT_EQ(MOD_EXTENSION, m->kinds[1]);
    config->changeSoundtrack(nullptr);
    EXPECT_EQ(2u, mod_layerCount(m));

    testing::internal::CaptureStderr();
    // A name that leads out of the folder is reported, and the layers stay as they were.
    config->changeSoundtrack("../elsewhere");
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("(../elsewhere)"));
    EXPECT_EQ(2u, mod_layerCount(m));
}

TEST_F(InterfaceTest, TitleIsEmptyWithoutGameLayer)
{
    ConfigZephel* c = new ConfigZephel(ConfigZephel::Empty{});
    config = c;
    writeFile(dir / "render.pak", makePak({{cdi_id('X', 'X', 'X', 'X'), Bytes{1}}}));
    // Null means success here. The package is a layer, but not a game layer, so there is no name
    // to make a title from.
    ASSERT_EQ(nullptr, mod_addLayer(&c->modules, (dir / "render.pak").c_str(), nullptr,
                                    nullptr, nullptr));
    // Filled beforehand, so that an empty result cannot be mistaken for a buffer that merely
    // started out empty.
    char title[16] = "unchanged";
    EXPECT_STREQ("", config->gameTitle(title, sizeof title));
}

TEST_F(InterfaceTest, SymbolsAndStrings)
{
    load(ConfSource());
    // One element longer than the count passed below. A write past the limit would show up in the
    // last one.
    uint16_t out[3] = {0, 0, 0};
    // Leading blanks are skipped, and a tab separates names as a space does.
    config->internSymbols(out, 2, "  alpha\tbeta gamma");
    EXPECT_STREQ("alpha", config->symbolName(out[0]));
    EXPECT_STREQ("beta", config->symbolName(out[1]));
    EXPECT_EQ(0, out[2]);       // room for two: the third is not written
    EXPECT_EQ(config->intern("beta"), out[1]);
    // Zero, a buffer that is no string and an index far out of range all give an empty string, so
    // callers need no null check.
    EXPECT_STREQ("", config->confString(0));
    EXPECT_STREQ("", config->confString(1));            // the thread's context
    EXPECT_STREQ("", config->confString(0x7FFFFFF));
}

} // namespace

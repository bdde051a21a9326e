/*
 * Builds small packages in a temporary directory and stacks them as layers of a ModuleSet, then
 * asks which layer a chunk or a named file comes from. Adding a layer opens the package, brings in
 * the base it names, merges its entries and file names, and passes its CONF chunk to a loader if
 * one is given. The fixture makes that directory the only search root, and the loader records the
 * texts so that their order can be checked. Results are messages, with null for success, and some
 * failures leave the new layer in place while others add nothing.
 */
#include "data/module.h"
#include "data/services.h"

#include "tests/data/pak_builder.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

const uint32_t MODI = cdi_id('M', 'O', 'D', 'I');
const uint32_t CONF = cdi_id('C', 'O', 'N', 'F');
const uint32_t FNAM = cdi_id('F', 'N', 'A', 'M');

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The table holds the description, an empty string, the base and the version, in this order. A
// base of the form "Base/1.2" asks for another module at that version; a plain name marks the
// module as a base itself.
Bytes modi(const std::string& based, const std::string& version = "1.0",
           const std::string& description = "a module")
{
    return makeStringTable(1, {description, "", based, version});
}

PakChunk chunk(uint32_t id, const std::string& data) { return {id, bytes(data)}; }
// The id is made of two letters and a 16-bit number, so maps and music are told apart by their
// letters alone.
PakChunk numbered(char a, char b, uint16_t n, const std::string& data)
{
    return chunk(cdi_numberedId(a, b, n), data);
}

// Sets TOC entry index's size field of a package.
void setEntrySize(Bytes& pak, uint32_t index, uint32_t size)
{
    // The TOC's offset is a little-endian number at byte 8. Each entry has 16 bytes with its size
    // in the last four. Only the entry changes and not the data, so a large size points past the
    // end of the file.
    uint32_t toc = uint32_t(pak[8]) | uint32_t(pak[9]) << 8 | uint32_t(pak[10]) << 16 |
                   uint32_t(pak[11]) << 24;
    setLE32(pak, toc + 16 * index + 12, size);
}

// What the test loader saw: each layer's CONF text, in the order read.
struct Loads {
    std::vector<std::string> confs;
    // What recordConf returns after it has stored the text: null for success, or a message that is
    // meant to come back from mod_addLayer.
    const char* answer = nullptr;
};

const char* recordConf(FILE* file, const CDIEntry* entry, void* user)
{
    Loads* loads = static_cast<Loads*>(user);
    uint8_t* data = cdi_loadPakChunk(file, entry);
    if (!data)
        return "test loader could not read CONF";
    // The chunk is not a C string, so its length comes from the entry. The text is copied because
    // the buffer is freed on the next line.
    loads->confs.emplace_back(reinterpret_cast<char*>(data), entry->size);
    std::free(data);
    return loads->answer;
}

// A module set over a temporary directory that is the only search root.
class Modules : public ::testing::Test {
protected:
    TempDir dir;
    ModuleSet set;
    Loads loads;

    void SetUp() override
    {
        // The search paths are a global, so they are set up for each test and freed in TearDown;
        // otherwise one test's directory would be searched by the next.
        sst_init(&qel.searchPaths, 4, 32);
        sst_append(&qel.searchPaths, dir.path().c_str(), -1);
        mod_init(&set, 4);
    }
    void TearDown() override
    {
        mod_free(&set);
        sst_free(&qel.searchPaths);
    }

    std::string pak(const std::string& name, const std::vector<PakChunk>& chunks)
    {
        writeFile(dir / name, makePak(chunks));
        return dir / name;
    }
    const char* add(const std::string& path, const char* version = nullptr)
    {
        return mod_addLayer(&set, path.c_str(), version, recordConf, &loads);
    }
    // Without a loader the CONF chunk is not asked for, so a package that has none can be added
    // too.
    const char* addPlain(const std::string& path)
    {
        return mod_addLayer(&set, path.c_str(), nullptr, nullptr, nullptr);
    }
    std::string layerPath(uint32_t i) { return sst_stringL(&set.paths, i, nullptr); }

    // The data of the chunk a named file or id leads to, through its layer's
    // path, or "(none)".
    std::string read(const CDIEntry* e)
    {
        if (!e)
            return "(none)";
        CDIHeader h;
        // The entry holds a position inside a package but no path, so the file is found through
        // the entry's layer. A wrong layer mark would show up here as the wrong text.
        FILE* f = cdi_openPak(mod_path(&set, e), &h);
        uint8_t* data = f ? cdi_loadPakChunk(f, e) : nullptr;
        std::string s = data ? std::string(reinterpret_cast<char*>(data), e->size) : "(bad)";
        std::free(data);
        if (f)
            std::fclose(f);
        return s;
    }
    std::string file(const char* name) { return read(mod_fileEntry(&set, name)); }
};

} // namespace

//----------------------------------------------------------------------------
// Hash and names

TEST(ModuleHash, MurmurHash3AsPublished)
{
    // Lengths from 0 to 4 test the tail of one to three bytes as well as a full block, and the
    // longer texts combine both. The strings of zeros need an explicit length, since a literal
    // would end at its first NUL.
    struct Case { std::string data; uint32_t seed, hash; } cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xFFFFFFFF, 0x81F16F39},
        {std::string("\0\0\0\0", 4), 0, 0x2362F9DE},
        {std::string("\0\0\0", 3), 0, 0x85F0B427},
        {std::string("\0\0", 2), 0, 0x30F4C306},
        {std::string("\0", 1), 0, 0x514E28B7},
        {"\xff\xff\xff\xff", 0, 0x76293B50},
        {"\x21\x43\x65\x87", 0, 0xF55B516B},
        {"\x21\x43\x65", 0, 0x7E4A8634},
        {"\x21\x43", 0, 0xA0F7B07A},
        {"\x21", 0, 0x72661CF4},
        {"Hello, world!", 0x9747B28C, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
        {"abc", 0, 0xB3DD93FA},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, murmurHash3_32(c.data.data(), uint32_t(c.data.size()), c.seed))
            << c.data;
}

TEST(ModuleNames, TheModSuffixIsOptionalAndCaseMatters)
{
    // The suffix is taken off each name one time before they are compared: "x.mod.mod" becomes
    // "x.mod" and "x.mod" becomes "x", so they differ. A bare ".mod" has no name before the suffix
    // and is kept whole.
    struct Eq { const char* a; const char* b; bool equal; } eqs[] = {
        {"Base.mod", "Base", true},   {"Base", "Base.mod", true},
        {"base", "Base", false},      {"Base.MOD", "Base", false},
        {".mod", ".mod", true},       {".mod", "", false},
        {"x.mod.mod", "x.mod", false}, {"Base.mod", "Base.mod", true},
    };
    for (const Eq& e : eqs)
        EXPECT_EQ(e.equal, mod_namesEqual(e.a, e.b)) << e.a << " " << e.b;

    // The result is where the suffix starts, or 0 if there is none to take off. ".mod" gives 0 as
    // well, since nothing would be left of the name.
    struct Ext { const char* name; uint32_t result, length; } exts[] = {
        {"x.mod", 1, 5}, {".mod", 0, 4}, {"x.MOD", 0, 5}, {"game.mod", 4, 8}, {"", 0, 0},
    };
    for (const Ext& e : exts) {
        // The preset 99 shows that the length is written even when no suffix is found.
        uint32_t length = 99;
        EXPECT_EQ(e.result, mod_extension(e.name, &length)) << e.name;
        EXPECT_EQ(e.length, length) << e.name;
    }
}

TEST(ModuleNames, NamedFileIdsCarryKindIndexAndExtensionFlag)
{
    auto bytesOf = [](uint32_t id) {
        return std::vector<int>{int(id & 0xFF), int(id >> 8 & 0xFF), int(id >> 16 & 0xFF),
                                int(id >> 24)};
    };
    // Index 300 is 0x12C, so the last two bytes are 0x01 and 0x2C, high byte first. The extension
    // flag adds 0x20 to the third byte, which leaves 13 bits for an extension's index.
    EXPECT_EQ((std::vector<int>{'I', 'M', 0x01, 0x2C}), bytesOf(mod_fileId("a.png", 300, false)));
    EXPECT_EQ((std::vector<int>{'I', 'M', 0x21, 0x2C}), bytesOf(mod_fileId("a.png", 300, true)));
    EXPECT_EQ((std::vector<int>{'S', 'L', 0, 7}), bytesOf(mod_fileId("hq2x.glsl", 7, false)));
    EXPECT_EQ((std::vector<int>{'T', 'F', 0x20, 0}), bytesOf(mod_fileId("font.txf", 0, true)));
}

//----------------------------------------------------------------------------
// Opening

TEST_F(Modules, OpeningRefusesBadPackagesWithTheirMessages)
{
    Bytes good = makePak({{MODI, modi("Base", "1.2")}});
    Bytes badId = good;
    // This changes the last byte of the package's id, the one before the TOC offset.
    badId[7] = 3;
    Bytes badToc = good;
    setLE32(badToc, 12, 1000);
    Bytes modiOutside = good;
    // The TOC stays valid and only the MODI entry claims 5000 bytes, so the package opens and the
    // failure comes from reading the chunk.
    setEntrySize(modiOutside, 0, 5000);
    struct Case { std::string name; Bytes pak; const char* version; const char* message; }
    cases[] = {
        {"id.mod", badId, nullptr, "Invalid module id"},
        {"toc.mod", badToc, nullptr, "No module TOC"},
        {"nomodi.mod", makePak({{CONF, bytes("c")}}), "1.0", "Missing MODI"},
        {"outside.mod", modiOutside, nullptr, "Read MODI failed"},
        {"three.mod", makePak({{MODI, makeStringTable(1, {"a", "b", "c"})}}), nullptr,
         "Invalid MODI"},
        {"form2.mod", makePak({{MODI, makeStringTable(2, {"a", "b", "c", "d"})}}), nullptr,
         "Invalid MODI"},
        {"version.mod", good, "1.2.0", "Base module version mismatch"},
        {"good.mod", good, "1.2", nullptr},
    };
    for (const Case& c : cases) {
        writeFile(dir / c.name, c.pak);
        // A new set for each case makes the layer count below depend on this package alone.
        mod_free(&set);
        mod_init(&set, 4);
        std::string path = dir / c.name;
        EXPECT_STREQ(c.message, mod_addLayer(&set, path.c_str(), c.version, nullptr, nullptr))
            << c.name;
        EXPECT_EQ(c.message ? 0u : 1u, mod_layerCount(&set)) << c.name;
        // The same checks are made without a set. A refused module leaves no file open, and
        // closing it is still allowed.
        ModOpened m;
        EXPECT_STREQ(c.message, mod_openModule((dir / c.name).c_str(), c.version, &m))
            << c.name;
        EXPECT_EQ(c.message != nullptr, m.file == nullptr) << c.name;
        mod_closeModule(&m);
    }
    ModOpened m;
    EXPECT_STREQ("Cannot open module", mod_openModule((dir / "none").c_str(), nullptr, &m));
}

//----------------------------------------------------------------------------
// Layers

TEST_F(Modules, KindsOfLayers)
{
    std::string render = pak("render.pak", {chunk(FNAM, "")});
    std::string soundtrack =
        pak("music.mod", {{MODI, modi("Game")}, chunk(CONF, "c"), numbered('M', 'U', 0, "m0"),
                          numbered('M', 'U', 1, "m1")});
    std::string game = pak("Game.mod", {{MODI, modi("Game")}, chunk(CONF, "game conf")});
    EXPECT_EQ(nullptr, addPlain(render));
    EXPECT_EQ(nullptr, add(game));
    EXPECT_EQ(nullptr, addPlain(soundtrack));
    ASSERT_EQ(3u, mod_layerCount(&set));
    EXPECT_EQ(MOD_PACKAGE, set.kinds[0]);
    EXPECT_EQ(MOD_BASE, set.kinds[1]);
    // Only configuration and music: a soundtrack whatever its information says.
    EXPECT_EQ(MOD_SOUNDTRACK, set.kinds[2]);
    // Slots of kinds beyond the layer count are 0, which RemovingTheSoundtrackLayer checks again
    // after a removal.
    EXPECT_EQ(0, set.kinds[3]);
    EXPECT_EQ(render, layerPath(0));
    // Only the game was added with the loader, so the soundtrack's CONF is not read although it
    // has one.
    EXPECT_EQ(std::vector<std::string>{"game conf"}, loads.confs);

    StringTable strings;
    sst_init(&strings, 4, 80);
    // Asked on its own, the same file counts as a base, because its information names no version.
    // As a layer it was a soundtrack, so the two answers can differ for one package.
    EXPECT_EQ(MOD_BASE, mod_query(soundtrack.c_str(), &strings));
    sst_free(&strings);
}

TEST_F(Modules, LayersMergeWithLaterOnesWinning)
{
    std::string render =
        pak("render.pak", {numbered('M', 'A', 1, "render map"), chunk(cdi_id('R', 'N', 'D', 'R'), "r")});
    pak("Base.mod", {{MODI, modi("Base", "1.2")}, chunk(CONF, "base conf"),
                     numbered('M', 'A', 1, "base map"), numbered('M', 'A', 2, "base map 2")});
    std::string ext = pak("ext.mod", {{MODI, modi("Base/1.2")}, chunk(CONF, "ext conf"),
                                      numbered('M', 'A', 1, "ext map")});
    ASSERT_EQ(nullptr, addPlain(render));
    // The extension brings in its base first, from the search roots.
    ASSERT_EQ(nullptr, add(ext));
    // Two calls gave three layers. The base goes in before the module that needs it, so the
    // extension ends up above it and its chunks win.
    ASSERT_EQ(3u, mod_layerCount(&set));
    EXPECT_EQ(dir / "Base.mod", layerPath(1));
    EXPECT_EQ(ext, layerPath(2));
    EXPECT_EQ(MOD_EXTENSION, set.kinds[2]);
    // The loader sees the base first, so what the extension's configuration sets can be laid over
    // it.
    EXPECT_EQ((std::vector<std::string>{"base conf", "ext conf"}), loads.confs);

    // Map 1 is in all three packages and comes from the highest. Map 2 is only in the base, and
    // the render chunk only in the lowest, so a search goes down until it finds one.
    EXPECT_EQ("ext map", read(mod_findAppId(&set, cdi_numberedId('M', 'A', 1))));
    EXPECT_EQ("base map 2", read(mod_findAppId(&set, cdi_numberedId('M', 'A', 2))));
    EXPECT_EQ("r", read(mod_findAppId(&set, cdi_id('R', 'N', 'D', 'R'))));
    EXPECT_EQ(nullptr, mod_findAppId(&set, cdi_numberedId('M', 'A', 3)));
    // Every layer's TOC, in order, each entry marked with its layer.
    ASSERT_EQ(2u + 4u + 3u, set.entries.size());
    const int layers[] = {0, 0, 1, 1, 1, 1, 2, 2, 2};
    // The low byte of format holds the layer's index, which is how an entry found later leads back
    // to its package.
    for (size_t i = 0; i < set.entries.size(); ++i)
        EXPECT_EQ(uint32_t(layers[i]), set.entries[i].format & 0xFF) << i;

    // A base already among the layers is not added again.
    ModuleSet again;
    mod_init(&again, 4);
    EXPECT_EQ(nullptr, mod_addLayer(&again, (dir / "Base.mod").c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(nullptr, mod_addLayer(&again, ext.c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(2u, mod_layerCount(&again));
    mod_free(&again);
}

TEST_F(Modules, BasesAreCheckedAndFound)
{
    pak("Base.mod", {{MODI, modi("Base", "1.2.0")}, chunk(CONF, "c")});
    pak("NoInfo.mod", {chunk(CONF, "c")});
    // Versions are compared as text, so "1.2" does not match "1.2.0". The two path cases are
    // refused for their form, and the last shows that finding the file ignores case, unlike
    // mod_namesEqual.
    struct Case { const char* based; const char* message; } cases[] = {
        {"Base/1.2", "Base module version mismatch"},
        {"Missing/1.0", "Base module not found"},
        {"NoInfo/1.0", "Missing MODI"},
        {"..\\Base/1.2.0", "File name with .. refused"},
        {"C:\\games\\Base/1.2.0", "Absolute file name refused"},
        {"base/1.2.0", nullptr},   // found whatever the case on disk
    };
    for (const Case& c : cases) {
        mod_free(&set);
        mod_init(&set, 4);
        std::string ext = pak("ext.mod", {{MODI, modi(c.based)}, chunk(CONF, "c"),
                                          numbered('M', 'A', 1, "m")});
        EXPECT_STREQ(c.message, add(ext)) << c.based;
        // When the base fails, the extension is not added either, so the set stays empty and not
        // half filled.
        EXPECT_EQ(c.message ? 0u : 2u, mod_layerCount(&set)) << c.based;
    }
}

TEST_F(Modules, ModulesThatLeadBackToThemselvesAreRefused)
{
    // The map chunk makes this an extension; with information and CONF alone it would count as a
    // soundtrack.
    std::string self = pak("self.mod", {{MODI, modi("self/1.0")}, chunk(CONF, "c"),
                                        numbered('M', 'A', 1, "m")});
    EXPECT_STREQ("Module dependency loop", add(self));
    pak("a.mod", {{MODI, modi("b/1.0")}, chunk(CONF, "c"), numbered('M', 'A', 1, "m")});
    pak("b.mod", {{MODI, modi("a/1.0")}, chunk(CONF, "c"), numbered('M', 'A', 1, "m")});
    EXPECT_STREQ("Module dependency loop", add(dir / "a.mod"));
    EXPECT_EQ(0u, mod_layerCount(&set));
    // Bases are followed to the end of the chain before any CONF is read, so the loop is found
    // while nothing has been loaded. The list of pending modules must be empty again, or a later
    // add would seem to meet a loop.
    EXPECT_TRUE(loads.confs.empty());
    EXPECT_TRUE(set.pending.empty());
}

TEST_F(Modules, AFifthLayerIsRefused)
{
    std::string render = pak("render.pak", {chunk(cdi_id('R', 'N', 'D', 'R'), "r")});
    pak("base.mod", {{MODI, modi("base")}, chunk(CONF, "c")});
    pak("e3.mod", {{MODI, modi("base/1.0")}, chunk(CONF, "c"), numbered('M', 'A', 3, "m")});
    pak("e2.mod", {{MODI, modi("e3/1.0")}, chunk(CONF, "c"), numbered('M', 'A', 2, "m")});
    pak("e1.mod", {{MODI, modi("e2/1.0")}, chunk(CONF, "c"), numbered('M', 'A', 1, "m")});
    std::string music = pak("music.mod", {{MODI, modi("base/1.0")}, numbered('M', 'U', 0, "m")});

    // render, e1, e2, e3 and base would be five.
    ASSERT_EQ(nullptr, addPlain(render));
    // The chain is refused as a whole. The count below is still 1, so none of its four modules was
    // left behind.
    EXPECT_STREQ("Too many module layers", add(dir / "e1.mod"));
    EXPECT_EQ(1u, mod_layerCount(&set));
    // Without the render package they fit, and nothing more does.
    mod_removeLayer(&set);
    ASSERT_EQ(nullptr, add(dir / "e1.mod"));
    ASSERT_EQ(4u, mod_layerCount(&set));
    EXPECT_STREQ("Too many module layers", addPlain(music));
    EXPECT_STREQ("Too many module layers", addPlain(render));
    EXPECT_EQ(4u, mod_layerCount(&set));
    // The chain goes in from its far end: base is layer 0, then e3, e2 and e1, each above the
    // module it depends on.
    EXPECT_EQ(dir / "base.mod", layerPath(0));
    EXPECT_EQ(dir / "e1.mod", layerPath(3));
}

TEST_F(Modules, LoaderResultsAndFailuresAfterTheLayerIsAdded)
{
    std::string noConf = pak("noconf.mod", {{MODI, modi("Game")}, numbered('M', 'A', 1, "m")});
    EXPECT_STREQ("Module CONF not found", add(noConf));
    EXPECT_EQ(1u, mod_layerCount(&set));   // added before the loader's turn

    // The loader's message is passed on unchanged. It comes after the layer was added, so a caller
    // that gives up has to remove the layer itself.
    loads.answer = "Unserialize CONF failed";
    std::string game = pak("game.mod", {{MODI, modi("Game")}, chunk(CONF, "conf")});
    EXPECT_STREQ("Unserialize CONF failed", add(game));
    EXPECT_EQ(2u, mod_layerCount(&set));
    loads.answer = nullptr;

    Bytes fnamOutside = makePak({{MODI, modi("Game")}, {FNAM, makeStringTable(1, {"a.png"})},
                                 chunk(CONF, "never read")});
    // Entry 1 is FNAM. Its size of one megabyte lies far beyond the end of this small file, so
    // reading the chunk fails.
    setEntrySize(fnamOutside, 1, 1 << 20);
    writeFile(dir / "fnam.mod", fnamOutside);
    loads.confs.clear();
    EXPECT_STREQ("Read FNAM failed", add(dir / "fnam.mod"));
    EXPECT_EQ(3u, mod_layerCount(&set));
    // The file names are read before the CONF chunk, so the loader was not called at all, although
    // the layer stays in the set.
    EXPECT_TRUE(loads.confs.empty());

    Bytes badTable = makeStringTable(1, {"a.png"});
    badTable.pop_back();   // its last string lacks its NUL
    mod_removeLayer(&set);
    std::string bad = pak("bad.mod", {{MODI, modi("Game")}, {FNAM, badTable}, chunk(CONF, "c")});
    EXPECT_STREQ("Read FNAM failed", add(bad));
}

//----------------------------------------------------------------------------
// File index

TEST_F(Modules, NamedFilesAreFoundThroughTheIndex)
{
    // A name's place in the FNAM table is the number in its chunk's id, so font.txf at place 0
    // belongs to chunk 0 and hq2x.glsl at place 2 to chunk 2.
    const uint32_t base0 = mod_fileId("font.txf", 0, false);
    std::string render = pak(
        "render.pak",
        {{FNAM, makeStringTable(1, {"font.txf", "", "hq2x.glsl", "gone.png", "dup.png", "dup.png"})},
         {base0, bytes("render font")},
         {mod_fileId("hq2x.glsl", 2, false), bytes("render shader")},
         {mod_fileId("dup.png", 4, false), bytes("first dup")},
         {mod_fileId("dup.png", 5, false), bytes("second dup")}});
    std::string ext = pak(
        "ext.mod",
        {{MODI, modi("render.pak/1")},
         {FNAM, makeStringTable(1, {"hq2x.glsl", "font.txf", "Font.txf"})},
         {mod_fileId("font.txf", 1, true), bytes("ext font")},
         {mod_fileId("Font.txf", 2, true), bytes("ext Font")},
         chunk(CONF, "c")});
    ASSERT_EQ(nullptr, addPlain(render));
    ASSERT_EQ(nullptr, addPlain(ext));
    EXPECT_EQ(2u, mod_layerCount(&set));   // the base is there already

    EXPECT_EQ("ext font", file("font.txf"));           // the later layer wins
    EXPECT_EQ("ext Font", file("Font.txf"));           // case matters
    EXPECT_EQ("render shader", file("hq2x.glsl"));     // no chunk in ext: not indexed
    EXPECT_EQ("(none)", file("gone.png"));             // no chunk at all
    EXPECT_EQ("second dup", file("dup.png"));          // within a layer, the later name
    // The render package has an empty name at place 1, kept as a gap in the numbering. It is not a
    // file that can be asked for.
    EXPECT_EQ("(none)", file(""));
    EXPECT_EQ("(none)", file("missing"));

    // Removing the last layer brings the earlier files back.
    mod_removeLayer(&set);
    // The index had the extension's entry for this name, so removing the layer must restore the
    // one below it and not just delete the name.
    EXPECT_EQ("render font", file("font.txf"));
    EXPECT_EQ("(none)", file("Font.txf"));
}

TEST_F(Modules, ExtensionIndexesPastThirteenBitsAreNotIndexed)
{
    std::vector<std::string> names(0x2001);
    // Place 0x2000 needs bit 13, the very bit that is used as the extension flag. The id would be
    // the same as for place 0, and far.png would open the data of near.png.
    names[0x2000] = "far.png";
    names[0] = "near.png";
    std::string base = pak("game.mod", {{MODI, modi("game")}});
    std::string ext = pak("ext.mod", {{MODI, modi("game/1.0")},
                                      {FNAM, makeStringTable(1, names)},
                                      {mod_fileId("near.png", 0, true), bytes("near")}});
    ASSERT_EQ(nullptr, addPlain(base));
    ASSERT_EQ(nullptr, addPlain(ext));
    EXPECT_EQ("near", file("near.png"));
    // Its id would be that of file 0.
    EXPECT_EQ("(none)", file("far.png"));
}

TEST_F(Modules, RemovingTheSoundtrackLayer)
{
    std::string game = pak("game.mod", {{MODI, modi("game")}, chunk(CONF, "c"),
                                        numbered('M', 'U', 0, "game music"),
                                        numbered('M', 'A', 1, "map")});
    std::string s1 = pak("s1.mod", {{MODI, modi("game/1.0")}, numbered('M', 'U', 0, "s1")});
    std::string s2 = pak("s2.mod", {{MODI, modi("game/1.0")}, numbered('M', 'U', 0, "s2")});
    ASSERT_EQ(nullptr, add(game));
    ASSERT_EQ(nullptr, addPlain(s1));
    EXPECT_EQ(MOD_SOUNDTRACK, set.kinds[1]);
    EXPECT_EQ("s1", read(mod_findAppId(&set, cdi_numberedId('M', 'U', 0))));
    // The two soundtrack paths have the same length, so after the exchange the table must be back
    // at exactly this size. Any rest of the removed path would make it larger.
    uint32_t used = set.paths.used;
    mod_removeLayer(&set);
    EXPECT_EQ(1u, mod_layerCount(&set));
    EXPECT_EQ(0, set.kinds[1]);
    // What is left is the game's path and its closing NUL.
    EXPECT_EQ(uint32_t(game.size() + 1), set.paths.used);
    EXPECT_EQ("game music", read(mod_findAppId(&set, cdi_numberedId('M', 'U', 0))));
    ASSERT_EQ(nullptr, addPlain(s2));
    EXPECT_EQ(used, set.paths.used);
    EXPECT_EQ(s2, layerPath(1));
    EXPECT_EQ("s2", read(mod_findAppId(&set, cdi_numberedId('M', 'U', 0))));
    mod_removeLayer(&set);
    mod_removeLayer(&set);
    // The entries go away with their layers, so an empty set has nothing that could still lead to
    // a removed package.
    EXPECT_TRUE(set.entries.empty());
    mod_removeLayer(&set);   // nothing left: nothing happens
    EXPECT_EQ(0u, mod_layerCount(&set));
}

//----------------------------------------------------------------------------
// The module browser's question

TEST_F(Modules, QueryTellsKindsAndInformation)
{
    // The last field is how many information strings are expected. A plain package has none, and a
    // fifth string is accepted and kept, while the tests on opening refuse three.
    struct Case { std::string name; std::vector<PakChunk> chunks; int kind; size_t strings; }
    cases[] = {
        {"plain.pak", {chunk(CONF, "c")}, MOD_PACKAGE, 0},
        {"base.mod", {{MODI, modi("Base", "2.0", "Base game")}, chunk(CONF, "c")}, MOD_BASE, 4},
        {"ext.mod", {{MODI, modi("Base/2.0")}, chunk(CONF, "c"), numbered('M', 'A', 1, "m")},
         MOD_EXTENSION, 4},
        {"music.mod", {{MODI, modi("Base/2.0")}, chunk(CONF, "c"), numbered('M', 'U', 4, "m")},
         MOD_SOUNDTRACK, 4},
        {"infoonly.mod", {{MODI, modi("Base/2.0")}}, MOD_SOUNDTRACK, 4},
        {"five.mod", {{MODI, makeStringTable(1, {"d", "", "B", "1", "extra"})}}, MOD_BASE, 5},
    };
    for (const Case& c : cases) {
        std::string path = pak(c.name, c.chunks);
        StringTable strings;
        sst_init(&strings, 4, 80);
        EXPECT_EQ(c.kind, mod_query(path.c_str(), &strings)) << c.name;
        EXPECT_EQ(c.strings, strings.count) << c.name;
        if (c.name == "base.mod") {
            // String 0 is the description and string 3 the version, the places that modi() fills.
            EXPECT_STREQ("Base game", sst_stringL(&strings, 0, nullptr));
            EXPECT_STREQ("2.0", sst_stringL(&strings, 3, nullptr));
        }
        sst_free(&strings);
    }
    writeFile(dir / "junk.mod", bytes("not a package at all"));
    StringTable strings;
    sst_init(&strings, 4, 80);
    // A file that is no package and a file that does not exist give the same answer, and the
    // string table passed in stays empty.
    EXPECT_EQ(MOD_UNREADABLE, mod_query((dir / "junk.mod").c_str(), &strings));
    EXPECT_EQ(MOD_UNREADABLE, mod_query((dir / "none.mod").c_str(), &strings));
    EXPECT_EQ(0u, strings.count);
    sst_free(&strings);
}

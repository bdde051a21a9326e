// The qelmod command: its usage, the module information it writes, and
// its refusals, which name the trap and the line.

#include "tests/data/config/config_fixture.h"

#include "display/tileset.h"

#include <filesystem>

namespace {

using QelmodTest = ConfigTest;

// The smallest CONF that passes every check of a base module.
ConfSource validBase()
{
    // The trap cases change this text by searching for exact pieces such as "wnes", " avatar" and
    // " 4 ship". Rewording a value here can make find() miss, and replace() then throws.
    ConfSource c;
    c.tilerules = "[ default 0,0 land 0,0,126,126,1536,0 ]";
    c.tileset = "[ grass land none none none 1,0,0  a land none none none 1,0,0\n"
                "  b land none none none 1,0,0  avatar default none none none 1,0,0\n"
                "  moongate default none none none 4,0,0  ship default none none wnes 4,0,0 ]";
    // A number repeats the name after it, so this start covers bytes 0 to 15: one grass and 15
    // more. The loops fill 16 to 30 and 32 to 63 with b on even and a on odd bytes, avatar takes
    // 31, and the two runs of four end the table at byte 71.
    std::string ids = "[ grass 15 grass";
    for (int byte = 16; byte < 31; ++byte)
        ids += byte % 2 ? " a" : " b";
    ids += " avatar";
    for (int byte = 32; byte < 64; ++byte)
        ids += byte % 2 ? " a" : " b";
    c.saveids = ids + " 4 moongate 4 ship ]";
    c.layouts = "[ gem \"Standard\" tiles 4,4 at 8,8,44,44  dungeon_gem \"Dungeon\" tiles 8,8 at 64,64,8,8 ]";
    c.creatures = "[ 0,0,0,10,0,0 \"Mage\" a 0,0,0,0,16 ]";
    c.maps = "[ %world.map 0,0,0,8,8,1 0,0,1,1 none none none ]";
    return c;
}

// The line of the first occurrence of marker in text, from 1.
int lineOf(const std::string& text, const std::string& marker)
{
    // Counts the line breaks before the marker. A marker that is missing gives the last line,
    // because the loop also stops at the end of the text.
    size_t at = text.find(marker);
    int line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

TEST_F(QelmodTest, HelpAndModuleInformation)
{
    ToolOutcome help = runTool(QELMOD_PATH, {"--help"}, dir);
    EXPECT_EQ(0, help.status);
    // Position 0 means that the usage must open the output, not just appear somewhere in it.
    EXPECT_EQ(0u, help.out.find("usage: qelmod [--no-check] CONF MANIFEST OUT"));
    for (const char* word : {"description TEXT", "name NAME", "extends BASE/VERSION",
                             "chunk ID PATH", "file NAME PATH", "--no-check"})
        EXPECT_NE(std::string::npos, help.out.find(word)) << word;

    // The last argument turns the checks on. Calls that leave it out build unchecked.
    ToolOutcome r = build("Good", validBase().text(), "", true);
    ASSERT_EQ(0, r.status) << r.err;
    ToolOutcome info = runTool(QELTOOL_PATH, {"info", dir / "Good.mod"}, dir);
    EXPECT_EQ("kind: 2 (base game module)\ndescription: the module Good\nstring 1: \n"
              "name: Good\nversion: 1.0\n", info.out);
    config = configInit("Good", nullptr);
    // The six records of the tile set: grass, a, b, avatar, moongate and ship.
    EXPECT_EQ(6u, config->tileset()->count);
}

TEST_F(QelmodTest, RefusesTheTrapsOfWritingConf)
{
    struct Case {
        const char* trap;
        const char* marker;     // where the refused record begins, or ""
        // A plain function pointer, so the lambdas below can capture nothing. Each gets a fresh
        // valid source and spoils one thing in it.
        void (*change)(ConfSource&);
    } cases[] = {
        {"T1", "", [](ConfSource& c) { c.armour = "[ \"Skin\" 1,2 'none ]"; }},
        {"T2", "%world.map", [](ConfSource& c) {
             // The world record has two closing none values where the valid one has three. The
             // report must name the line on which that record begins, not the one where the count
             // goes wrong.
             c.maps = "[\n  %world.map 0,0,0,8,8,1 0,0,1,1 none none\n"
                      "  %town.twn 1,1,1,8,8,1 0,0,1,1 \"Town\" town %t.tlk none none none none ]"; }},
        {"T3", "", [](ConfSource& c) { c.voiceparts = "[ #[1 2] ]"; }},
        {"T4", "", [](ConfSource& c) { c.armour = "[ \"Sk\xC3\xAFn\" 1,2 ]"; }},
        {"T5", "", [](ConfSource& c) { c.vendors = "none"; }},
        {"T7", "", [](ConfSource& c) { c.armour = "5"; }},
        {"T8", "", [](ConfSource& c) { c.armour = "[ \"Skin\" 1.5,2 ]"; }},
        {"T9", "", [](ConfSource& c) {
             // The ids run from 0 to 2 with no 1 between them. The maps of the next case leave the
             // same gap.
             c.creatures = "[ 0,0,0,1,0,0 \"A\" a 0,0 2,0,0,1,0,0 \"B\" b 0,0 ]"; }},
        {"T9", "", [](ConfSource& c) {
             c.maps = "[ %w 0,0,0,8,8,1 0,0,1,1 none none none %x 2,0,0,8,8,1 0,0,1,1 none none none ]"; }},
        {"T10", "", [](ConfSource& c) { c.tilerules = "[ default 0,0 land ]"; }},
        {"T11", "", [](ConfSource& c) { c.imagesets = "[ a \"IMaa\" -1,-1,0 1,0,0 ]"; }},
        {"T12", "Lava", [](ConfSource& c) {
             // Position 1 is just behind the opening bracket. The line breaks give the new record
             // a line of its own, so the check can tell it from the start of the tile set.
             c.tileset.insert(1, "\n  Lava land none none none 1,0,0\n"); }},
        {"T13", "ship default", [](ConfSource& c) {
             // Swaps one letter, e for x, and leaves the rest of the record as it was.
             c.tileset.replace(c.tileset.find("wnes"), 4, "wnxs"); }},
        {"T14", "", [](ConfSource& c) { c.layouts = "[ gem \"Other\" tiles 4,4 at 8,8,44,44 ]"; }},
        {"T15", "", [](ConfSource& c) { c.tileanims = "[ a 0,0 ]"; }},
        {"T16", "", [](ConfSource& c) {
             // Nine none values put the vector in tenth place.
             c.voiceparts = "[ none none none none none none none none none f32#[1.0 2.0] ]"; }},
        {"T17", "", [](ConfSource& c) {
             c.maps = "[ %w 0,0,0,8,8,1 0,0,1,1 none none none\n"
                      "  %t 1,1,1,8,8,1 0,0,1,1 \"Town 2\" town %t.tlk none none none none ]"; }},
        {"T19", "", [](ConfSource& c) { c.saveids.insert(1, " lava"); }},
        {"T19", "", [](ConfSource& c) {
             // Without its only avatar the table still has an entry for every byte, as an a takes
             // the place. The length alone would not reveal the loss.
             c.saveids.replace(c.saveids.find(" avatar"), 7, " a"); }},
        {"T20", "", [](ConfSource& c) { c.saveids.replace(c.saveids.find(" 4 ship"), 7, " 2 ship"); }},
        {"T20", "", [](ConfSource& c) { c.saveids.replace(c.saveids.find(" 4 ship"), 7, " moongate"); }},
        {"T21", "%t", [](ConfSource& c) {
             c.maps = "[ %w 0,0,0,8,8,1 0,0,1,1 none none none\n"
                      "  %t 1,2,1,8,8,1 0,0,1,1 \"not a word\" 3 none none none ]"; }},
    };
    int n = 0;
    for (const Case& k : cases) {
        ConfSource c = validBase();
        k.change(c);
        std::string source = c.text();
        // Numbered by case, not by trap: T9, T19 and T20 occur twice, and files named after them
        // would overwrite each other.
        std::string name = std::string("Trap") + std::to_string(n++);
        SCOPED_TRACE(name + " " + k.trap);
        ToolOutcome r = build(name, source, "", true);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(0u, r.err.find("qelmod: "));
        // The colons on both sides matter: a bare T1 would also be found in T10 to T19.
        EXPECT_NE(std::string::npos, r.err.find(std::string(": ") + k.trap + ": ")) << r.err;
        if (*k.marker) {
            // The line is taken from the complete source, as text() puts other values ahead of the
            // changed one.
            std::string at = name + ".zep:" + std::to_string(lineOf(source, k.marker)) + ": ";
            EXPECT_NE(std::string::npos, r.err.find(at)) << r.err;
        }
        // The same source builds without the checks, for the loader's tests.
        if (std::string(k.trap) != "T7") {
            EXPECT_EQ(0, build(name, source).status);
        }
    }
}

TEST_F(QelmodTest, RefusesBadInput)
{
    ConfSource c = validBase();
    // T6: without a chunk besides MODI, CONF and music the game would be
    // taken for a soundtrack.
    writeFile(dir / "tune", std::string("music"));
    ToolOutcome r = build("Tunes", c.text(), "chunk MU:0 tune\n", true, false);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("T6: ")) << r.err;

    // T18: the last value must be the context.
    r = build("Number", c.text() + "42\n", "", true);
    // The extra 42 comes after the context and so becomes the last value of the source.
    EXPECT_NE(std::string::npos, r.err.find("T18: ")) << r.err;
    // The inner block is closed, the outer one is not.
    r = build("Syntax", "context [ a: [ ]", "", true);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("Syntax Error")) << r.err;

    // Apart from the last, these lines are refused for what they say. The last is well formed and
    // fails only when its file is opened.
    struct Bad { const char* manifest; const char* message; } bad[] = {
        {"bogus line\n", "unknown line kind 'bogus'"},
        {"name A\nname B\n", "give exactly one of name, extends and soundtrack"},
        {"extends NoVersion\n", "extends takes BASE/VERSION"},
        {"chunk MODI filler\n", "qelmod makes the MODI and CONF chunks itself"},
        {"chunk SO:2 missing-file\n", "cannot read"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.manifest);
        r = build("Bad", c.text(), b.manifest, true);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(b.message)) << r.err;
    }
    // One argument instead of three. Here the usage goes to the error output with status 1,
    // whereas --help prints it to standard output with status 0.
    r = runTool(QELMOD_PATH, {"only-one"}, dir);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("usage: qelmod"));
    r = runTool(QELMOD_PATH, {dir / "none.zep", dir / "none.lst", dir / "out.mod"}, dir);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("cannot read"));
}

TEST_F(QelmodTest, SourcesRunGuarded)
{
    ConfSource c = validBase();
    // The write stands outside the context, so it is the running of the source that must be
    // guarded, not only the values it leaves behind.
    c.before = "write %\"" + dir.path() + "/made-by-source.txt\" \"x\"";
    ToolOutcome r = build("Writes", c.text(), "", true);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("User denied access")) << r.err;
    // The message alone could come after the damage. The absent file shows that the write never
    // took place.
    EXPECT_FALSE(std::filesystem::exists(dir / "made-by-source.txt"));
}

} // namespace

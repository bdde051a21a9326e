/*
 * Exercises how game files are looked up by name and read, whether loose in two search roots or
 * inside zip archives. Each test builds its own tree in a fresh directory; loose files mostly
 * contain their own path, so the text read back tells which file was chosen. Tests with archives
 * call vnfsetup after the tree is complete, since that call looks for the archives and fills
 * vnzip_orig, vnzip_upgrad and upgradeFlags. These globals and qel.searchPaths outlive a test, so
 * the fixture clears them afterwards.
 */
#include "data/services.h"
#include "data/vnfile.h"

#include "tests/data/temp_dir.h"
#include "tests/data/zip_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Lets Handle close a file through vnfclose at the end of its scope, also when an ASSERT leaves
// the test early.
struct Closer {
    void operator()(VNFILE* f) const { if (f) vnfclose(f); }
};
using Handle = std::unique_ptr<VNFILE, Closer>;

// The whole content of a handle, read with getc.
std::string slurp(VNFILE* f)
{
    std::string s;
    // A negative result ends the loop for the end of the file and for a failed read alike, so a
    // damaged member gives a shorter string and no error.
    for (int c; (c = vnfgetc(f)) >= 0;)
        s += char(c);
    return s;
}

// Two search roots under a fresh directory; set-up is undone after each
// test.
class GameFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string root1, root2;

    void SetUp() override
    {
        root1 = dir / "root1";
        root2 = dir / "root2";
        fs::create_directories(root1);
        fs::create_directories(root2);
        sst_init(&qel.searchPaths, 4, 32);
        // The order matters: root1 is searched before root2, and several tests place rival files
        // to show it.
        sst_append(&qel.searchPaths, root1.c_str(), -1);
        sst_append(&qel.searchPaths, root2.c_str(), -1);
        qel.verbose = false;
    }
    void TearDown() override
    {
        // Closes the archives while the search paths still exist. It also runs after tests that
        // never called vnfsetup.
        vnfcleanup();
        // Flags found by one test must not be seen by the next.
        upgradeFlags = 0;
        sst_free(&qel.searchPaths);
        qel.verbose = false;
    }

    // A file whose content is its own path below the roots' directory.
    void put(const std::string& rel)
    {
        fs::create_directories(fs::path(dir / rel).parent_path());
        writeFile(dir / rel, rel);
    }
    void zip(const std::string& rel, const std::vector<ZipMember>& members)
    {
        fs::create_directories(fs::path(dir / rel).parent_path());
        // ASSERT_TRUE leaves this helper only; the test itself runs on without the archive.
        ASSERT_TRUE(writeZip(dir / rel, members)) << rel;
    }
    // What vnfopen reads for a name, or "(none)".
    std::string open(const char* name, bool upgrade = false)
    {
        // The handle closes the file on return, so each call starts again with a new search.
        Handle f(upgrade ? vnfopen_upgrade(name) : vnfopen(name));
        return f ? slurp(f.get()) : "(none)";
    }
};

// Passing false stores the data uncompressed, which lets a test find and alter its bytes inside
// the archive.
ZipMember member(const std::string& name, const std::string& data, bool deflate = true)
{
    return {name, bytesOf(data), deflate};
}

} // namespace

//----------------------------------------------------------------------------
// Loose files

TEST_F(GameFiles, LooseFilesAreFoundWhateverTheirCase)
{
    put("root1/vn/AVATAR.EXE");
    // Title.exe and TITLE.EXE are two files, so these tests need a file system that tells case
    // apart.
    put("root2/Title.exe");
    put("root2/TITLE.EXE");          // the first-letter try comes first
    put("root1/vn/Castle.Tlk");      // found only by ignoring case
    put("root2/VarNel4/ega.drv");    // the folder too
    put("root1/Both.dat");
    put("root2/both.dat");           // a root's exact name before another's
    put("root1/vn/second.dat");
    put("root2/second.dat");         // roots before folders
    fs::create_directories(dir / "root1/vn/map.dat");
    put("root2/vn/map.dat");         // a directory is never taken
    // both.dat shows that the exact name is tried in both roots before another spelling:
    // root2/both.dat beats root1/Both.dat. second.dat shows that a root is searched with its
    // folders before the next root, so root1/vn wins over the top of root2. A backslash in a name
    // counts as a folder separator.
    struct Case { const char* name; const char* read; } cases[] = {
        {"avatar.exe", "root1/vn/AVATAR.EXE"},
        {"title.exe", "root2/Title.exe"},
        {"castle.tlk", "root1/vn/Castle.Tlk"},
        {"CASTLE.TLK", "root1/vn/Castle.Tlk"},
        {"ega.drv", "root2/VarNel4/ega.drv"},
        {"both.dat", "root2/both.dat"},
        {"second.dat", "root1/vn/second.dat"},
        {"map.dat", "root2/vn/map.dat"},
        {"vn\\avatar.exe", "root1/vn/AVATAR.EXE"},
        {"missing.dat", "(none)"},
        {"", "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read, open(c.name)) << c.name;
}

TEST_F(GameFiles, NamesLeavingTheGameFolderAreRefused)
{
    put("root1/vn/x.dat");
    // Really exists, so that an open that climbed out of a root would read it instead of giving
    // "(none)".
    put("x.dat");   // beside the roots
    // A null reason marks an accepted name. Two dots are refused only as a whole path component:
    // ..x/y.. merely contains them and passes.
    struct Case { const char* name; const char* why; } cases[] = {
        {"../x.dat", "File name with .. refused"},
        {"vn/../../x.dat", "File name with .. refused"},
        {"vn\\..\\..\\x.dat", "File name with .. refused"},
        {"..", "File name with .. refused"},
        {"/etc/passwd", "Absolute file name refused"},
        {"\\x.dat", "Absolute file name refused"},
        {"C:\\x.dat", "Absolute file name refused"},
        {"vn/x.dat", nullptr},
        {"..x/y..", nullptr},
        {"a/./b", nullptr},
    };
    for (const Case& c : cases) {
        const char* why = vnf_checkName(c.name);
        EXPECT_STREQ(c.why, why) << c.name;
        if (!c.why)
            continue;
        testing::internal::CaptureStderr();
        EXPECT_EQ("(none)", open(c.name)) << c.name;
        char buf[512];
        EXPECT_EQ(0, vnfind_pathc(c.name, "", buf, sizeof buf)) << c.name;
        std::string err = testing::internal::GetCapturedStderr();
        std::string line = std::string(c.why) + " (" + c.name + ")\n";
        // The line is expected twice, once from vnfopen and once from vnfind_pathc.
        EXPECT_EQ(line + line, err);
    }
    // An accepted name with a folder still opens, so the refusals do not come from a search that
    // finds nothing.
    EXPECT_EQ("root1/vn/x.dat", open("vn/x.dat"));
}

TEST_F(GameFiles, ModulesAreFoundDirectlyInTheRoots)
{
    put("root2/Base.mod");
    put("root1/vn/other.mod");   // folders are not searched
    put("root2/game.MOD");
    char buf[512];
    ASSERT_EQ(1, vnfind_pathc("Base", ".mod", buf, sizeof buf));
    EXPECT_EQ(root2 + "/Base.mod", buf);
    // The lower-case name reaches Base.mod by its capital first letter; game.MOD below differs in
    // the extension and needs the search that ignores case.
    ASSERT_EQ(1, vnfind_pathc("base", ".mod", buf, sizeof buf));
    EXPECT_EQ(root2 + "/Base.mod", buf);
    ASSERT_EQ(1, vnfind_pathc("game", ".mod", buf, sizeof buf));
    EXPECT_EQ(root2 + "/game.MOD", buf);
    EXPECT_EQ(0, vnfind_pathc("other", ".mod", buf, sizeof buf));
    // A path cut to the buffer could name another file: not found.
    char small[8];
    // Eight bytes cannot hold the root's path and the file name, so the result is 0 although the
    // file exists.
    EXPECT_EQ(0, vnfind_pathc("Base", ".mod", small, sizeof small));
}

//----------------------------------------------------------------------------
// Zip archives

TEST_F(GameFiles, TheMainArchiveFolderIsFoundByItsCharacterSet)
{
    // The folder that holds the character set becomes the prefix, in lower case, for later
    // members. A null prefix means that the archive must not be used, as its folder other/ is not
    // one that is looked for.
    struct Case { const char* folder; const char* prefix; } cases[] = {
        {"", ""}, {"VarNel4/", "varnel4/"}, {"VN/", "vn/"}, {"other/", nullptr},
    };
    for (const Case& c : cases) {
        std::string f = c.folder;
        // Empties the first root so that nothing from the previous round takes part.
        fs::remove_all(root1);
        fs::create_directories(root1);
        zip("root1/vn/vn.zip", {member(f + "CHARSET.EGA", "cs"),
                                member(f + "Avatar.Exe", "zipped avatar")});
        // Does two jobs: it is the rival that the zip member must beat, and it provides the game
        // program when the archive is not used.
        put("root2/AVATAR.EXE");
        // Without this, vnfsetup would find itself already set up and return 1 with the previous
        // round's archive.
        vnfcleanup();
        ASSERT_EQ(1, vnfsetup()) << c.folder;
        if (!c.prefix) {
            EXPECT_EQ(nullptr, vnzip_orig) << c.folder;
            EXPECT_EQ("root2/AVATAR.EXE", open("avatar.exe"));
            continue;
        }
        ASSERT_NE(nullptr, vnzip_orig) << c.folder;
        EXPECT_EQ(c.prefix, vnzip_orig->path());
        EXPECT_EQ(root1 + "/vn/vn.zip", vnzip_orig->name());
        // The member wins over the loose file, whatever its case.
        EXPECT_EQ("zipped avatar", open("avatar.exe")) << c.folder;
        EXPECT_EQ("cs", open("charset.ega")) << c.folder;
    }
}

TEST_F(GameFiles, OnlyTheFirstArchiveNameFoundIsConsidered)
{
    // This archive lacks a character set, but its name is sought in both roots before vn.zip is.
    // Once it is found the search ends, so the suitable vn.zip in root1 is not tried and the loose
    // file is read.
    zip("root2/varnel4.zip", {member("readme.txt", "no game")});
    zip("root1/vn.zip", {member("charset.ega", "cs"), member("avatar.exe", "a")});
    put("root2/avatar.exe");
    ASSERT_EQ(1, vnfsetup());
    EXPECT_EQ(nullptr, vnzip_orig);
    EXPECT_EQ("root2/avatar.exe", open("AVATAR.EXE"));
}

TEST_F(GameFiles, AnArchiveNameIsFoundWhateverItsCase)
{
    zip("root1/Vn/VARNEL4.ZIP", {member("charset.ega", "cs"), member("AVATAR.EXE", "a")});
    ASSERT_EQ(1, vnfsetup());
    ASSERT_NE(nullptr, vnzip_orig);
    // The name reported keeps the spelling found on the disk.
    EXPECT_EQ(root1 + "/Vn/VARNEL4.ZIP", vnzip_orig->name());
    EXPECT_EQ("a", open("avatar.exe"));
}

TEST_F(GameFiles, SetUpNeedsTheGameProgram)
{
    // An archive with a character set but no avatar.exe is not enough for set-up.
    zip("root1/vn.zip", {member("charset.ega", "cs")});
    EXPECT_EQ(0, vnfsetup());
    // A failed set-up leaves the globals null, so it can be tried again, as happens below once the
    // program exists.
    EXPECT_EQ(nullptr, vnpath_instance);
    EXPECT_EQ(nullptr, vnzip_orig);
    put("root2/varnel4/avatar.exe");
    EXPECT_EQ(1, vnfsetup());
    EXPECT_NE(nullptr, VNPATH::getInstance());
    EXPECT_EQ(1, vnfsetup());   // already set up
}

TEST_F(GameFiles, TheUpgradeArchiveTranslatesOldVersions)
{
    put("root1/AVATAR.EXE");
    put("root1/readme.txt");
    zip("root2/vn/vnupgrad.zip",
        {member("love.old", "old love"), member("love.ega", "new love"),
         member("vnvga.pal", "palette"), member("ega.old", std::string(6000, 'e')),
         member("Tiles.Ega", "tiles")});
    ASSERT_EQ(1, vnfsetup());
    ASSERT_NE(nullptr, vnzip_upgrad);
    // Two bits: 1 for vnvga.pal and 2 for an ega.old that is large enough. Its 6000 bytes suffice
    // here, while the 5120 in the next test do not.
    EXPECT_EQ(3, upgradeFlags);
    EXPECT_EQ(1, vnisUpgradeAvailable());
    EXPECT_EQ(1, vnisUpgradeInstalled());
    // An upgrade open asks for love.ega but gets the member love.old; the archive's own love.ega
    // is passed over.
    EXPECT_EQ("old love", open("love.ega", true));
    // Not a translated name, so the member is found under its own name, whatever its case.
    EXPECT_EQ("tiles", open("tiles.ega", true));
    // A name missing from the upgrade archive falls back to the directories.
    EXPECT_EQ("root1/readme.txt", open("readme.txt", true));
    EXPECT_EQ("(none)", open("love.ega"));   // the upgrade only for its own opens

    std::vector<std::string> translated = {
        "compassn.ega", "courage.ega", "cove.tlk",     "ega.drv",  "honesty.ega",
        "honor.ega",    "humility.ega", "key7.ega",    "lcb.tlk",  "love.ega",
        "minoc.tlk",    "rune_0.ega",  "rune_1.ega",   "rune_2.ega", "rune_3.ega",
        "rune_4.ega",   "rune_5.ega",  "sacrific.ega", "skara.tlk", "spirit.ega",
        "start.ega",    "stoncrcl.ega", "truth.ega",   "varnel.com", "valor.ega",
        "yew.tlk"};
    // Cuts the last four characters, the dot and a three-letter extension, and adds .old: cove.tlk
    // becomes cove.old.
    for (const std::string& n : translated)
        EXPECT_EQ(n.substr(0, n.size() - 4) + ".old", vnzip_upgrad->translate(n)) << n;
    // A name outside the list comes back unchanged.
    EXPECT_EQ("vnvga.pal", vnzip_upgrad->translate("vnvga.pal"));
}

TEST_F(GameFiles, UpgradeFlagsFromLooseFilesAndASmallDriver)
{
    put("root1/AVATAR.EXE");
    put("root1/vnvga.pal");
    zip("root1/vnupgrad.zip", {member("ega.old", std::string(5120, 'e'))});
    ASSERT_EQ(1, vnfsetup());
    // The palette counts as a loose file too and sets bit 1. The small driver leaves bit 2 clear,
    // and vnisUpgradeInstalled then answers 0.
    EXPECT_EQ(1, upgradeFlags);
    EXPECT_EQ(0, vnisUpgradeInstalled());
}

//----------------------------------------------------------------------------
// Reading members

TEST_F(GameFiles, ZipMembersReadSeekAndMeasure)
{
    const std::string data = "0123456789abcdefghij";
    // The results must be the same for stored and for compressed members, although a compressed
    // one cannot simply jump to an offset.
    for (bool deflate : {false, true}) {
        zip("root1/vn.zip", {member("charset.ega", "cs"), member("avatar.exe", "a"),
                             member("data.bin", data, deflate)});
        // Drops the archive of the first round, so that the rewritten one is opened.
        vnfcleanup();
        ASSERT_EQ(1, vnfsetup());
        ASSERT_NE(nullptr, vnzip_orig);
        Handle f(vnfopen("DATA.BIN"));
        ASSERT_TRUE(f) << deflate;
        EXPECT_EQ(20, vnflength(f.get()));
        char buf[16] = {};
        EXPECT_EQ(0, vnfseek(f.get(), 10, 0));
        // Asks for 3 items of 4 bytes with 10 left: two whole items are counted, but the 2 spare
        // bytes are consumed as well, so the position becomes 20.
        EXPECT_EQ(2u, vnfread(buf, 4, 3, f.get()));   // 10 bytes were left
        EXPECT_EQ(20, vnftell(f.get()));
        EXPECT_EQ(-1, vnfgetc(f.get()));
        EXPECT_EQ(0, vnfseek(f.get(), 0, 0));          // back: the same bytes again
        EXPECT_EQ(5u, vnfread(buf, 1, 5, f.get()));
        EXPECT_EQ("01234", std::string(buf, 5));
        // Relative to the current position: 5 bytes read and 3 skipped lead to the character 8.
        EXPECT_EQ(0, vnfseek(f.get(), 3, 1));
        EXPECT_EQ('8', vnfgetc(f.get()));
        EXPECT_EQ(0, vnfseek(f.get(), -2, 2));
        // Two bytes before the end stand i and j; the first byte read is the low half of the
        // value.
        EXPECT_EQ(('j' << 8) | 'i', vnfgetshort(f.get()));
        EXPECT_EQ(-1, vnfseek(f.get(), 21, 0));        // past the end
        EXPECT_EQ(-1, vnfseek(f.get(), -1, 0));        // before the start
        EXPECT_EQ(0, vnfseek(f.get(), 4, 0));
        EXPECT_EQ('4', vnfgetc(f.get()));
        // Returns the character as if it were written, but neither the data nor the position
        // changes: the next read gives 5.
        EXPECT_EQ('z', vnfputc('z', f.get()));          // read-only
        EXPECT_EQ('5', vnfgetc(f.get()));
    }
}

// The offset of the first occurrence of text in bytes.
size_t find(const Bytes& b, const std::string& text)
{
    // Compares raw bytes, so zeros within the archive do not end the search.
    auto it = std::search(b.begin(), b.end(), text.begin(), text.end());
    return it == b.end() ? std::string::npos : size_t(it - b.begin());
}

TEST_F(GameFiles, AMemberThatFailsItsCrcDeliversNoEnd)
{
    std::string data(100, 'q');
    // Makes 104 bytes in all, with a mark near the end that is easy to find in the stored data.
    data += "MARK";
    zip("root1/vn.zip", {member("charset.ega", "cs"), member("avatar.exe", "a"),
                         member("bad.bin", data, false)});
    Bytes z = readFile(root1 + "/vn.zip");
    size_t at = find(z, "MARK");
    ASSERT_NE(std::string::npos, at);
    // Changes one data byte and leaves the recorded CRC as it was.
    z[at] = 'N';
    writeFile(root1 + "/vn.zip", z);
    ASSERT_EQ(1, vnfsetup());

    Handle f(vnfopen("bad.bin"));
    ASSERT_TRUE(f);
    char buf[200];
    // The CRC covers the whole member, so the damage cannot be known before the last byte is
    // reached.
    EXPECT_EQ(50u, vnfread(buf, 1, 50, f.get()));   // not yet checked
    EXPECT_EQ(0u, vnfread(buf, 1, 200, f.get()));   // the end fails the check
    EXPECT_EQ(-1, vnfgetc(f.get()));
    EXPECT_EQ(0, vnfseek(f.get(), 0, 0));
    // Going back to the start is allowed, but a single item of 104 bytes touches the end again and
    // fails.
    EXPECT_EQ(0u, vnfread(buf, 104, 1, f.get()));
    // Opens afresh, so that the seek is tested on a handle that has not failed yet. Seeking to the
    // end runs into the same check.
    f.reset(vnfopen("bad.bin"));
    EXPECT_EQ(-1, vnfseek(f.get(), 104, 0));
    f.reset(vnfopen("bad.bin"));
    // Read one at a time, 103 bytes get through and the 104th, which completes the check, is
    // withheld.
    EXPECT_EQ(103u, slurp(f.get()).size());   // all but the byte that ends it
}

TEST_F(GameFiles, AMemberTheArchiveCannotOpenFallsBackToTheDirectories)
{
    zip("root1/vn.zip", {member("charset.ega", "cs"), member("avatar.exe", "a"),
                         member("odd.bin", "zipped", false)});
    put("root2/odd.bin");
    // Give the member a compression method that the reader does not know,
    // in its local and its central header.
    Bytes z = readFile(root1 + "/vn.zip");
    int patched = 0;
    // A member's name appears behind both of its headers, so the scan looks for each header
    // signature and then compares the name.
    for (size_t i = 0; i + 46 < z.size(); ++i) {
        bool local = z[i] == 'P' && z[i + 1] == 'K' && z[i + 2] == 3 && z[i + 3] == 4;
        bool central = z[i] == 'P' && z[i + 1] == 'K' && z[i + 2] == 1 && z[i + 3] == 2;
        // In the zip format the name starts 30 bytes into a local header and 46 into a central
        // one; the method field lies at 8 and 10.
        size_t nameAt = i + (local ? 30 : 46);
        if ((local || central) && std::memcmp(&z[nameAt], "odd.bin", 7) == 0) {
            z[i + (local ? 8 : 10)] = 99;
            ++patched;
        }
    }
    // Makes sure that both headers were changed, as a mismatch between them would test something
    // else.
    ASSERT_EQ(2, patched);
    writeFile(root1 + "/vn.zip", z);
    ASSERT_EQ(1, vnfsetup());
    // The archive as a whole is still accepted; one member that cannot be opened sends just that
    // name on to the directories.
    ASSERT_NE(nullptr, vnzip_orig);
    EXPECT_EQ("root2/odd.bin", open("odd.bin"));
}

TEST_F(GameFiles, StringTablesAreReadToTheEndOfTheFile)
{
    // The length is given because the text contains zeros, at which a plain C string would stop.
    writeFile(root1 + "/texts.bin", std::string("ab\0cd\0e", 7));
    zip("root1/vn.zip", {member("charset.ega", "cs"), member("avatar.exe", "a"),
                         member("ztexts.bin", std::string("xx\0ab\0cd\0e", 10))});
    ASSERT_EQ(1, vnfsetup());
    using List = std::vector<std::string>;
    Handle f(vnfopen("texts.bin"));
    ASSERT_TRUE(f);
    // The last string has no zero and is ended by the end of the file. Strings asked for beyond it
    // come back empty, so the list has the requested size.
    EXPECT_EQ((List{"ab", "cd", "e", ""}), vnread_stringtable(f.get(), 0, 4));
    // The offset counts bytes, not strings: 3 skips ab and its zero.
    EXPECT_EQ((List{"cd", "e"}), vnread_stringtable(f.get(), 3, 2));
    EXPECT_EQ((List{"", ""}), vnread_stringtable(f.get(), 100, 2));
    Handle z(vnfopen("ztexts.bin"));
    ASSERT_TRUE(z);
    EXPECT_EQ((List{"ab", "cd"}), vnread_stringtable(z.get(), 3, 2));
    // An offset of -1 goes on from the current position, which the call before left just after cd
    // and its zero.
    EXPECT_EQ((List{"e", "", ""}), vnread_stringtable(z.get(), -1, 3));
    EXPECT_EQ((List{"", ""}), vnread_stringtable(z.get(), 100, 2));
}

TEST_F(GameFiles, PlainFilesReadAtAnOffset)
{
    writeFile(root1 + "/pak", std::string("HEADERchunk"));
    // Takes a path as it is, with no search through the roots and no archive.
    Handle f(vnfopen_stdio((root1 + "/pak").c_str()));
    ASSERT_TRUE(f);
    EXPECT_EQ(0, vnfseek(f.get(), 6, 0));
    EXPECT_EQ(11, vnflength(f.get()));
    EXPECT_EQ(6, vnftell(f.get()));   // measuring keeps the position
    EXPECT_EQ("chunk", slurp(f.get()));
    EXPECT_EQ(nullptr, vnfopen_stdio((root1 + "/none").c_str()));
}

TEST_F(GameFiles, VerboseTracesEverySearch)
{
    zip("root1/vn.zip", {member("charset.ega", "cs"), member("avatar.exe", "a")});
    put("root2/vn/FONT.EGA");
    ASSERT_EQ(1, vnfsetup());
    // Switched on after the set-up, so that its own searches do not appear in the captured text.
    qel.verbose = true;
    testing::internal::CaptureStdout();
    open("avatar.exe");
    std::string zipped = testing::internal::GetCapturedStdout();
    // The path contains /./ because the archive was found in the root itself, which is searched as
    // the folder named by a dot.
    EXPECT_EQ("looking for avatar.exe\navatar.exe found in " + root1 + "/./vn.zip\n",
              zipped);

    testing::internal::CaptureStdout();
    open("font.ega");
    std::string out = testing::internal::GetCapturedStdout();
    // A result of 0 means that the output begins with this text: the exact spelling is tried
    // first, in the first root.
    EXPECT_EQ(0u, out.find("looking for font.ega\ntrying to open " + root1 + "/./font.ega\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("font.ega not found\n"));
    // The next attempt has a capital first letter. FONT.EGA matches neither spelling and is found
    // by the search that ignores case.
    EXPECT_NE(std::string::npos, out.find("Font.ega not found\n"));
    std::string path = root2 + "/vn/FONT.EGA";
    EXPECT_NE(std::string::npos, out.find(path + " successfully found\n" + path +
                                          " successfully opened\n"))
        << out;

    testing::internal::CaptureStdout();
    vnisUpgradeInstalled();
    EXPECT_EQ("vnisUpgradeInstalled 0\n", testing::internal::GetCapturedStdout());
}

TEST_F(GameFiles, LocatingTellsWhereANameOpens)
{
    zip("root1/vn.zip", {member("charset.ega", "cs"), member("Avatar.EXE", "a")});
    put("root2/vn/Title.exe");
    ASSERT_EQ(1, vnfsetup());
    VNLocation where;
    ASSERT_TRUE(vnflocate("AVATAR.exe", false, &where));
    EXPECT_EQ(VNLocation::Zip, where.kind);
    EXPECT_EQ(root1 + "/./vn.zip", where.archive);
    // The member is reported in the archive's own spelling, not as it was asked for.
    EXPECT_EQ("Avatar.EXE", where.member);
    ASSERT_TRUE(vnflocate("title.exe", false, &where));
    EXPECT_EQ(VNLocation::File, where.kind);
    EXPECT_EQ(root2 + "/vn/Title.exe", where.path);
    EXPECT_FALSE(vnflocate("none.dat", false, &where));
    // The same object is used throughout, so a failed search must overwrite the File left by the
    // previous one.
    EXPECT_EQ(VNLocation::None, where.kind);
}

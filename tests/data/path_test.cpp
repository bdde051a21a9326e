/*
 * Checks how Path splits text into directories, base name and extension, and how FileSystem
 * creates directories from that split. The result depends on the disk as well as on the text: a
 * path to an existing file yields a name and extension, while a missing one yields directories
 * only. The tests therefore build the same kind of path before and after creating its target,
 * inside a temporary directory. One test also changes the working directory, to cover bare file
 * names.
 */
#include "data/path.h"

#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using Dirs = std::vector<std::string>;

namespace {

bool isDirectory(const std::string& p)
{
    // The result of stat is tested first, since st holds nothing usable when the call fails.
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TEST(Path, MissingPathsSplitIntoDirectoryComponents)
{
    // A missing path's last component counts as a directory only if a separator follows it, or if
    // it is the sole component: "qel-missing/profiles/hero" drops "hero", but "qel-missing" is
    // kept. A leading slash gives an empty first component, which getDir joins back to "/", and a
    // doubled slash keeps an empty one in the middle.
    struct Case { const char* path; Dirs dirs; std::string dir; } cases[] = {
        {"qel-missing/profiles/hero/", {"qel-missing", "profiles", "hero"},
         "qel-missing/profiles/hero/"},
        {"qel-missing/profiles/hero", {"qel-missing", "profiles"}, "qel-missing/profiles/"},
        {"qel-missing", {"qel-missing"}, "qel-missing/"},
        {"/qel-missing/a", {"", "qel-missing"}, "/qel-missing/"},
        {"/qel-missing", {""}, "/"},
        {"/qel-missing/a/", {"", "qel-missing", "a"}, "/qel-missing/a/"},
        {"qel-missing//a/", {"qel-missing", "", "a"}, "qel-missing//a/"},
        {"qel-missing\\maps\\", {"qel-missing", "maps"}, "qel-missing/maps/"},
    };
    for (const Case& c : cases) {
        Path p(c.path);
        EXPECT_EQ(c.dirs, p.dirs()) << c.path;
        EXPECT_EQ(c.dir, p.getDir()) << c.path;
        EXPECT_EQ("", p.getFilename()) << c.path;
        EXPECT_EQ("", p.getExt()) << c.path;
        EXPECT_FALSE(p.exists()) << c.path;
    }
}

TEST(Path, ExistingFileGivesNameAndExtension)
{
    TempDir dir;
    std::string root = dir.path();
    // Splitting the root with Path itself lets the expected list fit a temporary directory at any
    // depth.
    Dirs rootDirs = Path(root + "/").dirs();
    std::string file = root + "/data/maps/world.map";
    // The same text is split before the file exists, to show that the name and extension appear
    // only once it does.
    Path before(file);
    EXPECT_EQ("", before.getBaseFilename());
    EXPECT_EQ("", before.getExt());

    FileSystem::createDirectory(root + "/data/maps/");
    writeFile(file, "x");
    // Backslashes are accepted as separators, and path() gives the text back with forward slashes.
    Path p(root + "\\data\\maps\\world.map");
    Dirs expected = rootDirs;
    expected.push_back("data");
    expected.push_back("maps");
    EXPECT_EQ(expected, p.dirs());
    EXPECT_EQ("world", p.getBaseFilename());
    EXPECT_EQ("map", p.getExt());
    EXPECT_EQ("world.map", p.getFilename());
    EXPECT_EQ(file, p.path());
    EXPECT_TRUE(p.exists());
    EXPECT_TRUE(p.isFile());
    EXPECT_FALSE(p.isDir());

    writeFile(root + "/data/a.b.c", "x");
    Path dots(root + "/data/a.b.c");
    // Only the last dot splits off the extension: "a.b.c" gives "a.b" and "c".
    EXPECT_EQ("a.b", dots.getBaseFilename());
    EXPECT_EQ("c", dots.getExt());
    writeFile(root + "/data/README", "x");
    EXPECT_EQ("README", Path(root + "/data/README").getFilename());
}

TEST(Path, ExistingDirectoryIsAllDirectory)
{
    TempDir dir;
    Path p(dir.path());
    EXPECT_TRUE(p.isDir());
    EXPECT_FALSE(p.isFile());
    // Since the directory exists, its last component is kept even without a trailing separator,
    // and getDir adds one.
    EXPECT_EQ(dir.path() + "/", p.getDir());
    EXPECT_EQ("", p.getFilename());
    EXPECT_EQ(Dirs{"."}, Path(".").dirs());
    EXPECT_TRUE(Path::exists("."));
}

TEST(Path, CreateDirectoryMakesEveryMissingLevel)
{
    TempDir dir;
    std::string profile = dir / "profiles/hero/";
    FileSystem::createDirectory(profile);
    EXPECT_TRUE(isDirectory(dir / "profiles"));
    EXPECT_TRUE(isDirectory(dir / "profiles/hero"));

    // Again, and with an existing file inside: nothing changes.
    writeFile(dir / "profiles/hero/qel.cfg", "keep");
    FileSystem::createDirectory(Path(profile));
    EXPECT_EQ(Bytes({'k', 'e', 'e', 'p'}), readFile(dir / "profiles/hero/qel.cfg"));

    // Without a trailing separator the last component is taken as a file name.
    FileSystem::createDirectory(dir / "saves/slot1");
    EXPECT_TRUE(isDirectory(dir / "saves"));
    EXPECT_FALSE(Path::exists(dir / "saves/slot1"));
}

TEST(Path, OpenFileCreatesItsDirectoriesOnly)
{
    TempDir dir;
    FILE* f = FileSystem::openFile(dir / "a/b/party.sav", "wb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    EXPECT_TRUE(isDirectory(dir / "a/b"));
    EXPECT_TRUE(Path(dir / "a/b/party.sav").isFile());
}

TEST(Path, ExistingFileWithoutSeparatorHasNoDirectory)
{
    TempDir dir;
    // The working directory belongs to the whole process, so it has to be put back for the tests
    // that follow.
    std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    writeFile("qel.cfg", "x");
    Path p("qel.cfg");
    EXPECT_TRUE(p.dirs().empty());
    EXPECT_EQ("", p.getDir());
    EXPECT_EQ("qel.cfg", p.getFilename());
    // A missing single component such as "new.cfg" splits as a directory, so openFile must keep
    // from creating one under that name, or the open would fail.
    FILE* f = FileSystem::openFile("new.cfg", "w");
    // A non-fatal check, so that a failure still reaches the line that restores the working
    // directory.
    EXPECT_NE(nullptr, f) << "the file's own name must not become a directory";
    if (f)
        std::fclose(f);
    std::filesystem::current_path(cwd);
}

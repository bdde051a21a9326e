/*
 * Checks file lookup that ignores case, file kinds, canonical paths and the list of data folders.
 * The path tests build real files in a fresh temporary directory that is removed after each test.
 * The folder test instead swaps environment variables for the length of a block, so the outcome
 * does not depend on the user's own settings.
 */
#include "platform/appdirs.h"
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class TempTree : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "qel-fs-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so root is taken from tmpl only
        // afterwards.
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root = tmpl;
    }
    void TearDown() override { fs::remove_all(root); }

    void file(const std::string& rel)
    {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        std::ofstream(root + "/" + rel) << "x";
    }
    void dir(const std::string& rel) { fs::create_directories(root + "/" + rel); }
};

// Sets an environment variable for one test and restores it after.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // The old value is copied before the change, since setenv may invalidate the pointer
        // getenv gave. had_ keeps a variable that was empty apart from one that was unset.
        if (had_)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

} // namespace

TEST_F(TempTree, FindsFilesWhateverTheirCase)
{
    file("VN/AVATAR.EXE");
    file("Title.exe");
    // Both VN and vn now exist, so finding vn/avatar.exe means looking past the folder that
    // matches exactly.
    file("vn/exact.txt");
    dir("vn/Dir.EGA");
    file("both/a.txt");
    file("both/A.TXT");
    // An empty found means no match; otherwise root is put in front. For both/a.TXT neither name
    // matches exactly, and A.TXT wins because 'A' sorts before 'a'.
    struct Case { const char* rel; std::string found; } cases[] = {
        {"vn/avatar.exe", "/VN/AVATAR.EXE"},
        {"Vn/Avatar.Exe", "/VN/AVATAR.EXE"},
        {"./vn/avatar.exe", "/VN/AVATAR.EXE"},
        {"title.exe", "/Title.exe"},
        {"vn/exact.txt", "/vn/exact.txt"},     // taken as given when it exists
        {"both/a.TXT", "/both/A.TXT"},         // the first in byte order
        {"vn/dir.ega", ""},                    // a directory is no file
        {"vn", ""},
        {"missing.exe", ""},
        {"vn/../Title.exe", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found.empty() ? "" : root + c.found, plat::findFileNoCase(root, c.rel))
            << c.rel;
}

TEST_F(TempTree, RegularFilesAndCanonicalPaths)
{
    file("a/b.txt");
    EXPECT_TRUE(plat::isRegularFile((root + "/a/b.txt").c_str()));
    EXPECT_FALSE(plat::isRegularFile((root + "/a").c_str()));
    EXPECT_FALSE(plat::isRegularFile((root + "/none").c_str()));
    std::string fifo = root + "/pipe";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    EXPECT_FALSE(plat::isRegularFile(fifo.c_str()));
    // A pipe is not a regular file, yet its kind is still File.
    EXPECT_EQ(plat::FileKind::File, plat::fileKind(fifo.c_str()));

    // The temporary directory may itself lie behind a symbolic link, so the expected path is built
    // from the canonical root.
    std::string canon = plat::canonicalPath(root.c_str());
    EXPECT_EQ(canon + "/a/b.txt", plat::canonicalPath((root + "/a/./../a/b.txt").c_str()));
    EXPECT_EQ("", plat::canonicalPath((root + "/none").c_str()));
}

TEST(SearchRoots, CurrentDirectoryThenTheLocalDataFolder)
{
    {
        EnvVar local("LOCALAPPDATA", "/data/local");
        EXPECT_EQ((std::vector<std::string>{".", "/data/local/qel"}), plat::searchRoots());
    }
    {
        // An empty LOCALAPPDATA counts as unset, and XDG_DATA_HOME is used instead.
        EnvVar local("LOCALAPPDATA", "");
        EnvVar xdg("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ((std::vector<std::string>{".", "/xdg/qel"}), plat::searchRoots());
    }
    {
        EnvVar local("LOCALAPPDATA", nullptr);
        EnvVar xdg("XDG_DATA_HOME", nullptr);
        EnvVar home("HOME", nullptr);
        EXPECT_EQ(std::vector<std::string>{"."}, plat::searchRoots());
    }
}

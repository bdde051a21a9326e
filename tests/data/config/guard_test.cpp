// Module scripts run guarded: they may read files but change nothing on
// disk, in the environment or in the current folder.

#include "tests/data/config/config_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

using GuardTest = ConfigTest;
using GuardDeathTest = ConfigTest;

// Names only, and only of the folder itself, so a file made in a sub-folder would not show. The
// set sorts them, which lets two listings compare equal whatever order the file system returns.
std::set<std::string> listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

TEST_F(GuardTest, ScriptsCannotChangeFiles)
{
    load(ConfSource());
    writeFile(dir / "keep.txt", std::string("kept"));
    std::set<std::string> before = listing(dir.path());
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // Holds the start of a quoted path, which each attempt below finishes with a name and the
    // closing quote. The percent sign is doubled because scriptEvalArg takes a format string,
    // where %% yields the single % of a file literal.
    std::string file = "%%\"" + dir.path() + "/";
    const std::string attempts[] = {
        "write " + file + "new.txt\" \"x\"",
        "save " + file + "new.zep\" [1]",
        "delete " + file + "keep.txt\"",
        "rename " + file + "keep.txt\" " + file + "moved.txt\"",
        "make-dir " + file + "sub\"",
        "make-dir/all " + file + "sub/deeper\"",
        "open/write " + file + "new.txt\"",
        "open/new " + file + "new.txt\"",
        "open " + file + "new.txt\"",
        "setenv \"QEL_GUARD_TEST\" \"1\"",
        "change-dir " + file + "\"",
        "thread [ write %%\"" + dir.path() + "/thread.txt\" \"x\" ]",
    };
    for (const std::string& a : attempts) {
        SCOPED_TRACE(a);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(config->scriptEvalArg(a.c_str()));
        // A null result alone proves little, since a misspelled word also gives null. The message
        // shows that the guard was what stopped the script.
        EXPECT_NE(std::string::npos,
                  testing::internal::GetCapturedStderr().find("User denied access"));
    }
    EXPECT_EQ(before, listing(dir.path()));
    Bytes kept = readFile(dir / "keep.txt");
    EXPECT_EQ("kept", std::string(kept.begin(), kept.end()));
    EXPECT_EQ(nullptr, std::getenv("QEL_GUARD_TEST"));
    char now[4096];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_STREQ(cwd, now);

    // Reading stays allowed.
    UCell* read = config->scriptEvalArg(("to-text read " + file + "keep.txt\"").c_str());
    ASSERT_TRUE(read);
    EXPECT_TRUE(ur_is(read, UT_STRING));
    EXPECT_TRUE(config->scriptEvalArg(("free open/read " + file + "keep.txt\"").c_str()));
    EXPECT_TRUE(config->scriptEvalArg("exists? %%\"/\""));
}

TEST_F(GuardDeathTest, VendorsScriptThatWritesIsStopped)
{
    ConfSource c;
    // This text is not a format string, so the file literal has a single percent sign here.
    c.vendors = "[ write %\"" + dir.path() + "/written.txt\" \"x\" ]";
    ASSERT_EQ(0, build("Writer", c.text()).status);
    // The exit happens in a child process, so the test itself goes on. A file written by that
    // child would still be on disk for the check that follows.
    EXPECT_EXIT(configInit("Writer", nullptr), ::testing::ExitedWithCode(1),
                "User denied access(.|\n)*Vendors script error");
    EXPECT_FALSE(std::filesystem::exists(dir / "written.txt"));
}

} // namespace

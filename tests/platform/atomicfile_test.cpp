/*
 * Checks that plat::AtomicFile either replaces a file whole or leaves the old one as it was. The
 * tests write through the stream, then commit, fail or leave without committing. They read the
 * target back once the object is gone and expect no .tmp file beside it.
 */
#include "platform/atomicfile.h"

#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string text(const std::string& path)
{
    Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

} // namespace

TEST(AtomicFile, CommitReplacesTheFileWhole)
{
    TempDir dir;
    const std::string path = dir / "qel.cfg";
    writeFile(path, std::string("old text\n"));
    // The leftover is longer than the four bytes written below, so reopening it without emptying
    // it would leave its tail in the committed text.
    writeFile(path + ".tmp", std::string("left by a crash, longer than the new text\n"));
    {
        plat::AtomicFile f(path);
        ASSERT_NE(nullptr, f.stream());
        std::fputs("new\n", f.stream());
        EXPECT_EQ("old text\n", text(path));    // untouched until the commit
        EXPECT_TRUE(f.commit());
    }
    EXPECT_EQ("new\n", text(path));
    EXPECT_FALSE(exists(path + ".tmp"));

    {
        plat::AtomicFile f(dir / "fresh.sav");
        std::fputs("made", f.stream());
        EXPECT_TRUE(f.commit());
    }
    EXPECT_EQ("made", text(dir / "fresh.sav"));
}

TEST(AtomicFile, WithoutCommitTheOldFileStays)
{
    TempDir dir;
    const std::string path = dir / "party.sav";
    writeFile(path, std::string("old"));
    {
        // The inner scope makes the destructor run before the checks; it has to drop the
        // uncommitted text.
        plat::AtomicFile f(path);
        std::fputs("half a sav", f.stream());
    }
    EXPECT_EQ("old", text(path));
    EXPECT_FALSE(exists(path + ".tmp"));
}

TEST(AtomicFile, EveryFailureIsReportedAndLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir / "party.sav";
    writeFile(path, std::string("old"));

    // The writes fail part-way, whether or not the writer looked.
    plat::AtomicFile::injectWriteLimit(3);
    {
        plat::AtomicFile f(path);
        EXPECT_EQ(EOF, std::fputs("longer than three", f.stream()));
        EXPECT_FALSE(f.commit());
        // A failed commit stays failed when asked again.
        EXPECT_FALSE(f.commit());
    }
    EXPECT_EQ("old", text(path));
    EXPECT_FALSE(exists(path + ".tmp"));

    // The limit was for that one file.
    {
        plat::AtomicFile f(path);
        // These 17 characters would break the limit of 3 if it still held.
        std::fputs("longer than three", f.stream());
        EXPECT_TRUE(f.commit());
    }
    EXPECT_EQ("longer than three", text(path));

    // No folder to write in.
    plat::AtomicFile missing(dir / "none/party.sav");
    EXPECT_EQ(nullptr, missing.stream());
    EXPECT_FALSE(missing.commit());

    // The rename fails: a folder of that name is in the way.
    std::filesystem::create_directories(dir / "busy/inner");
    {
        // Only the final name is taken, so the failure comes at the commit, which must still
        // remove busy.tmp.
        plat::AtomicFile f(dir / "busy");
        std::fputs("x", f.stream());
        EXPECT_FALSE(f.commit());
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "busy/inner"));
    EXPECT_FALSE(exists(dir / "busy.tmp"));
}

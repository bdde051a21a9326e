// mkvndata avatar: the main program's text tables where the game reads
// them, in our own AVATAR.EXE as the build makes it and from small sources
// of the tests' own; and the sources it refuses.

#include "data/vnfile.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Where the game reads each table: offset, strings, and the first byte
// that a table must leave alone (its room's end).
struct Table {
    const char* what;
    int32_t offset;
    int count;
    int32_t end;
};

const Table kTables[] = {
    {"questions", 64635, 11, 65252},   {"first closing part", 65252, 7, 65927},
    {"second closing part", 65927, 5, 74729}, {"seer", 74729, 53, 74729 + 3485},
    {"king", 87581, 49, 87581 + 3140}, {"visions", 93682, 24, 1 << 20},
};

// A source of n records, each of `width` letters (at least 2) numbered in
// its first two characters, with a comment and a two-line record among them.
std::string records(int n, size_t width = 8)
{
    std::string s = "# a test source\n\n";
    for (int i = 0; i < n; ++i) {
        std::string r = std::to_string(i % 10) + std::string(width - 1, 'a' + i % 26);
        if (i == 1)
            r = r.substr(0, width / 2) + "\n" + r.substr(width / 2);
        s += r + "\n\n";
    }
    return s;
}

class AvatarToolTest : public ::testing::Test {
public:
    TempDir dir;
    std::string king = records(49), seer = records(53), questions = records(11),
                closing = records(12), visions = records(24);

    ToolOutcome run()
    {
        writeFile(dir / "king.txt", king);
        writeFile(dir / "seer.txt", seer);
        writeFile(dir / "questions.txt", questions);
        writeFile(dir / "closing.txt", closing);
        writeFile(dir / "visions.txt", visions);
        return runTool(MKVNDATA_PATH,
                       {"avatar", "--out", dir / "AVATAR.EXE", "--king", dir / "king.txt",
                        "--seer", dir / "seer.txt", "--questions", dir / "questions.txt",
                        "--closing", dir / "closing.txt", "--visions", dir / "visions.txt"},
                       dir);
    }
};

// Every table read as the game reads it: the strings in order, none empty,
// each one's terminator inside the table's room.
void expectTables(const std::string& path)
{
    VNFILE* f = vnfopen_stdio(path.c_str());
    ASSERT_TRUE(f) << path;
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.what);
        std::vector<std::string> s = vnread_stringtable(f, t.offset, t.count);
        int32_t used = 0;
        for (const std::string& one : s) {
            EXPECT_FALSE(one.empty());
            for (char ch : one)
                EXPECT_TRUE(ch == '\n' || (ch >= 32 && ch < 127)) << one;
            used += int32_t(one.size()) + 1;
        }
        EXPECT_LE(t.offset + used, t.end);
    }
    vnfclose(f);
}

TEST(AvatarExeTest, OurProgramHoldsEveryTable)
{
    expectTables(std::string(QEL_CONTENT_DIR) + "/vn/AVATAR.EXE");
}

TEST_F(AvatarToolTest, WritesEachRecordAsOneStringOfItsTable)
{
    ToolOutcome r = run();
    ASSERT_EQ(0, r.status) << r.err;
    expectTables(dir / "AVATAR.EXE");

    VNFILE* f = vnfopen_stdio((dir / "AVATAR.EXE").c_str());
    ASSERT_TRUE(f);
    // The two-line record keeps its line break; the closing file is split
    // after its seventh record, and each page ends with a blank line.
    EXPECT_EQ("1bbb\nbbbb", vnread_stringtable(f, 87581, 2)[1]);
    EXPECT_EQ("6ggggggg\n\n", vnread_stringtable(f, 65252, 7)[6]);
    EXPECT_EQ("7hhhhhhh\n\n", vnread_stringtable(f, 65927, 1)[0]);
    vnfclose(f);
}

TEST_F(AvatarToolTest, RefusesSourcesThatDoNotFit)
{
    struct Case {
        const char* what;
        std::string AvatarToolTest::*source;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"a question too many", &AvatarToolTest::questions, records(12), "12 records"},
        {"a vision too few", &AvatarToolTest::visions, records(23), "23 records"},
        // 11 questions of 57 bytes and a line break pass their 617 bytes.
        {"questions past the closing pages", &AvatarToolTest::questions, records(11, 56),
         "the questions takes 628 bytes where 617 are free"},
        {"a seer's block past its size", &AvatarToolTest::seer, records(53, 66),
         "the seer's block"},
        {"a king's block past its size", &AvatarToolTest::king, records(49, 64),
         "the king's block"},
        {"a letter outside ASCII", &AvatarToolTest::king, "caf\xc3\xa9\n\n" + records(48),
         "printable ASCII"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string saved = this->*k.source;
        this->*k.source = k.text;
        std::remove((dir / "AVATAR.EXE").c_str());
        ToolOutcome r = run();
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(k.says)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "AVATAR.EXE"));
        this->*k.source = saved;
    }
}

} // namespace

/*
 * Checks the pak reader by writing byte images to temporary files and reading them back, then
 * checks the id, lookup, byte-swap and string table functions on memory alone. The file tests go
 * through CdiTest, whose open() writes the bytes, opens the pak and fills the header. That header
 * locates the table of contents and a table entry locates a chunk, so each load depends on the
 * step before it. Range checks are pressed at their edges: one byte too long, starting at the end
 * of the file, or with a sum that wraps in 32 bits.
 */
#include "data/cdi.h"

#include "tests/data/pak_builder.h"
#include "tests/data/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Closes the pak when the test's scope ends, including when a failed ASSERT returns early.
struct FileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The TOC and chunk loaders hand their memory to the caller, who releases it with free(); the
// default delete of unique_ptr would not match.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Buffer = std::unique_ptr<T, FreeDeleter>;

class CdiTest : public ::testing::Test {
protected:
    TempDir dir;

    // The counter gives each image its own file name, so a later write in the same test cannot
    // overwrite a pak that is still open.
    std::string write(const Bytes& bytes)
    {
        std::string path = dir / ("pak" + std::to_string(n_++));
        writeFile(path, bytes);
        return path;
    }

    File open(const Bytes& bytes, CDIHeader* header)
    {
        // The temporary path string lives until the end of this full expression, so its c_str()
        // stays valid for the whole cdi_openPak call.
        return File(cdi_openPak(write(bytes).c_str(), header));
    }

private:
    int n_ = 0;
};

const uint32_t MODI = cdi_id('M', 'O', 'D', 'I');
const uint32_t CONF = cdi_id('C', 'O', 'N', 'F');

} // namespace

TEST(CdiIds, IdsAreTheirBytesInFileOrder)
{
    uint32_t id = cdi_id('M', 'O', 'D', 'I');
    EXPECT_EQ(0, std::memcmp(&id, "MODI", 4));
    uint32_t map = cdi_numberedId('M', 'A', 0x0102);
    const uint8_t expected[4] = {'M', 'A', 0x01, 0x02};
    EXPECT_EQ(0, std::memcmp(&map, expected, 4));
}

// The layout is a 16-byte header, the 3 chunk bytes at 16 to 18, then one 16-byte TOC entry at 19.
TEST_F(CdiTest, OpenReadsTheHeaderAndLeavesTheFileAfterIt)
{
    Bytes pak = makePak({{MODI, {1, 2, 3}}});
    CDIHeader h;
    File f = open(pak, &h);
    ASSERT_TRUE(f);
    EXPECT_EQ(CDI_MAGIC, h.magic);
    EXPECT_EQ(cdi_id('q', 'e', 'l', 2), h.appId);
    EXPECT_EQ(19u, h.tocOffset);
    EXPECT_EQ(16u, h.tocSize);
    EXPECT_EQ(16, std::ftell(f.get()));
}

TEST_F(CdiTest, OpenRefusesMissingShortAndForeignFiles)
{
    CDIHeader h;
    EXPECT_EQ(nullptr, cdi_openPak((dir / "missing").c_str(), &h));
    Bytes pak = makePak({});
    // 15 bytes is one short of the header, the longest file that must still fail for its length.
    EXPECT_FALSE(open(Bytes(pak.begin(), pak.begin() + 15), &h));
    EXPECT_FALSE(open({}, &h));
    for (int i = 0; i < 4; ++i) {
        Bytes bad = pak;
        // Flips one bit of a single magic byte per pass, so a comparison that skipped any of the
        // four bytes would show up.
        bad[size_t(i)] ^= 0x01;
        EXPECT_FALSE(open(bad, &h)) << "magic byte " << i;
    }
    // The application id is not the reader's business.
    Bytes otherApp = pak;
    otherApp[7] = 3;
    EXPECT_TRUE(open(otherApp, &h));
}

TEST_F(CdiTest, TocSizeRemainderIsReadButNotCounted)
{
    Bytes pak = makePak({{MODI, {1}}, {CONF, {2, 3}}});
    // The TOC size becomes 40, which is two 16-byte entries and 8 left over. The file must grow by
    // those 8 bytes too, or the table would reach past its end and the load would fail for that
    // reason instead.
    pak.insert(pak.end(), 8, 0xEE);
    setLE32(pak, 12, 40);
    CDIHeader h;
    File f = open(pak, &h);
    ASSERT_TRUE(f);
    EXPECT_EQ(2u, cdi_entryCount(&h));
    Buffer<CDIEntry> toc(cdi_loadPakTOC(f.get(), &h));
    ASSERT_TRUE(toc);
    EXPECT_EQ(MODI, toc.get()[0].appId);
    EXPECT_EQ(CONF, toc.get()[1].appId);
    EXPECT_EQ(2u, toc.get()[1].size);
}

TEST_F(CdiTest, EmptyTocLoads)
{
    CDIHeader h;
    File f = open(makePak({}), &h);
    ASSERT_TRUE(f);
    EXPECT_EQ(0u, cdi_entryCount(&h));
    Buffer<CDIEntry> toc(cdi_loadPakTOC(f.get(), &h));
    // An empty table still yields a non-null pointer, which keeps null free to mean failure.
    EXPECT_TRUE(toc);
}

TEST_F(CdiTest, TocOutsideTheFileIsRefused)
{
    // This pak is 33 bytes long: header 16, chunk 1, TOC 16. The first case therefore ends at 17 +
    // 17 = 34, and the third wraps to 0x10, which a plain 32-bit sum would accept.
    Bytes pak = makePak({{MODI, {1}}});
    struct Case { uint32_t offset, size; } cases[] = {
        {17, 17},                   // one byte past the end
        {uint32_t(pak.size()), 16}, // wholly past the end
        {0xFFFFFFF0u, 0x20},        // offset + size wraps in 32 bits
        {0, 0xFFFFFFF0u},           // a size far beyond the file
    };
    for (const Case& c : cases) {
        Bytes bad = pak;
        setLE32(bad, 8, c.offset);
        setLE32(bad, 12, c.size);
        CDIHeader h;
        File f = open(bad, &h);
        // Opening succeeds even with these values, because the TOC range is checked when the table
        // is loaded and not when the header is read.
        ASSERT_TRUE(f);
        EXPECT_EQ(nullptr, cdi_loadPakTOC(f.get(), &h))
            << c.offset << " " << c.size;
    }
}

TEST_F(CdiTest, ChunksLoadByTheirEntries)
{
    Bytes pak = makePak({{MODI, {1, 2, 3}}, {CONF, {}}});
    CDIHeader h;
    File f = open(pak, &h);
    Buffer<CDIEntry> toc(cdi_loadPakTOC(f.get(), &h));
    ASSERT_TRUE(toc);
    Buffer<uint8_t> modi(cdi_loadPakChunk(f.get(), &toc.get()[0]));
    ASSERT_TRUE(modi);
    EXPECT_EQ(0, std::memcmp(modi.get(), "\1\2\3", 3));
    Buffer<uint8_t> empty(cdi_loadPakChunk(f.get(), &toc.get()[1]));
    EXPECT_TRUE(empty) << "an empty chunk is not a failure";
}

TEST_F(CdiTest, ChunkOutsideTheFileIsRefused)
{
    CDIHeader h;
    File f = open(makePak({{MODI, {1, 2, 3}}}), &h);
    // The comma expression seeks to the end first and then yields the position, here 16 + 3 + 16 =
    // 35. The first case thus asks for 20 bytes from 16 and ends at 36, one too many.
    long length = (std::fseek(f.get(), 0, SEEK_END), std::ftell(f.get()));
    struct Case { uint32_t offset, size; } cases[] = {
        {16, uint32_t(length - 15)},
        {uint32_t(length), 1},
        {0xFFFFFFFFu, 2},
        {16, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        CDIEntry e{0, MODI, c.offset, c.size};
        EXPECT_EQ(nullptr, cdi_loadPakChunk(f.get(), &e)) << c.offset << " " << c.size;
    }
    // One byte at offset 34 ends exactly at the length, so the end of the range may equal the file
    // size. Chunks are held to the file and not to the data area: this byte belongs to the TOC.
    CDIEntry last{0, MODI, uint32_t(length - 1), 1};
    Buffer<uint8_t> ok(cdi_loadPakChunk(f.get(), &last));
    EXPECT_TRUE(ok);
}

TEST(CdiFind, FirstEntryInTocOrderWins)
{
    const CDIEntry toc[] = {
        {7, CONF, 16, 1}, {8, MODI, 17, 2}, {9, MODI, 19, 3}};
    EXPECT_EQ(&toc[1], cdi_findAppId(toc, 3, MODI));
    EXPECT_EQ(&toc[0], cdi_findAppId(toc, 3, CONF));
    EXPECT_EQ(nullptr, cdi_findAppId(toc, 3, cdi_id('F', 'N', 'A', 'M')));
    // With a count of 1 the search sees just the CONF entry, so the MODI entries behind it must
    // not be found.
    EXPECT_EQ(nullptr, cdi_findAppId(toc, 1, MODI));
    EXPECT_EQ(&toc[2], cdi_findFormat(toc, 3, 9));
    EXPECT_EQ(nullptr, cdi_findFormat(toc, 3, 10));
}

TEST(CdiSwap, ReversesEachValue)
{
    uint8_t a[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The count is in values, not bytes: two 16-bit values cover the first 4 bytes and leave 5 to
    // 8 alone. The 32-bit swap below then covers all 8.
    cdi_swap16(a, 2);
    EXPECT_EQ(0, std::memcmp(a, "\2\1\4\3\5\6\7\10", 8));
    cdi_swap32(a, 2);
    EXPECT_EQ(0, std::memcmp(a, "\3\4\1\2\10\7\6\5", 8));
}

//----------------------------------------------------------------------------
// String tables

TEST(CdiStringTable, FormsOneAndTwoFindStringsByOffset)
{
    for (int form : {1, 2}) {
        Bytes t = makeStringTable(form, {"desc", "", "Base/1.0", "1.2"});
        CDIStringTable v;
        ASSERT_EQ(&v, cdi_initStringTable(&v, t.data(), uint32_t(t.size())));
        EXPECT_EQ(uint32_t(form), v.form);
        EXPECT_EQ(4u, v.count);
        EXPECT_EQ(t.data() + 4, v.offsets);
        EXPECT_STREQ("desc", cdi_string(&v, 0));
        EXPECT_STREQ("", cdi_string(&v, 1));
        EXPECT_STREQ("Base/1.0", cdi_string(&v, 2));
        EXPECT_STREQ("1.2", cdi_string(&v, 3));
        EXPECT_EQ(nullptr, cdi_string(&v, 4));
    }
}

// In form 0 the strings start right after the 4-byte header, so "bc" has to be found by passing
// the terminator of "a".
TEST(CdiStringTable, FormZeroHasNoOffsetTable)
{
    Bytes t = makeStringTable(0, {"a", "bc"});
    CDIStringTable v;
    ASSERT_TRUE(cdi_initStringTable(&v, t.data(), uint32_t(t.size())));
    EXPECT_EQ(nullptr, v.offsets);
    EXPECT_EQ(reinterpret_cast<const char*>(t.data() + 4), v.strings);
    EXPECT_STREQ("bc", cdi_string(&v, 1));
}

TEST(CdiStringTable, CountIsTwentyFourBitBigEndian)
{
    std::vector<std::string> names;
    // 258 is 0x000102, so the count bytes are 0, 1, 2. The value needs more than one byte and is
    // not the same when read in the other order.
    for (int i = 0; i < 258; ++i)
        names.push_back("n" + std::to_string(i));
    Bytes t = makeStringTable(1, names);
    ASSERT_EQ(0, std::memcmp(t.data(), "\1\0\1\2", 4));
    CDIStringTable v;
    ASSERT_TRUE(cdi_initStringTable(&v, t.data(), uint32_t(t.size())));
    EXPECT_EQ(258u, v.count);
    EXPECT_STREQ("n257", cdi_string(&v, 257));
}

// Each case breaks one rule of a good table. Offsets are two bytes with the low byte first, so
// byte 6 is the low half of the second offset, and valid offsets into the 5-byte area run from 0
// to 4.
TEST(CdiStringTable, BadChunksGiveNoViewAndLeaveItUntouched)
{
    Bytes good = makeStringTable(1, {"ab", "c"});   // 01 000002 0000 0300 "ab\0c\0"
    std::vector<std::pair<const char*, Bytes>> cases;
    Bytes form3 = good;
    form3[0] = 3;
    cases.push_back({"form 3", form3});
    cases.push_back({"shorter than its header", Bytes(good.begin(), good.begin() + 3)});
    cases.push_back({"offset table past the end", Bytes(good.begin(), good.begin() + 7)});
    Bytes outside = good;
    outside[6] = 5;   // string 1 at the end of the 5-byte area
    cases.push_back({"offset outside the strings", outside});
    Bytes unterminated = {1, 0, 0, 2, 0, 0, 3, 0, 'a', 'b', 0, 'c', 'x'};
    cases.push_back({"last string not terminated", unterminated});
    Bytes empty = good;
    empty.resize(8);  // offsets present, no string area
    cases.push_back({"no string area", empty});
    Bytes form0 = makeStringTable(0, {"a"});
    form0[3] = 2;     // claims two strings, holds one
    cases.push_back({"form 0 with too few strings", form0});

    for (auto& [what, bytes] : cases) {
        // The 77s are marks: a rejected chunk must leave the caller's form and count as they were,
        // so the result is written after the checks have passed.
        CDIStringTable v{77, 77, nullptr, nullptr, 77};
        EXPECT_EQ(nullptr, cdi_initStringTable(&v, bytes.data(), uint32_t(bytes.size())))
            << what;
        EXPECT_EQ(77u, v.form) << what;
        EXPECT_EQ(77u, v.count) << what;
    }
}

TEST(CdiStringTable, EmptyTableIsValid)
{
    const uint8_t t[4] = {1, 0, 0, 0};
    CDIStringTable v;
    ASSERT_TRUE(cdi_initStringTable(&v, t, 4));
    EXPECT_EQ(0u, v.count);
    // With a count of 0, index 0 is already out of range and gives null.
    EXPECT_EQ(nullptr, cdi_string(&v, 0));
}

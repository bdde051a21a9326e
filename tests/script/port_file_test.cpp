// Ports, files and parse through the host interface: what the host is asked
// before files change, large files, the standard descriptors, closed ports,
// seeking, loading serialized data, and parse over input that parens change.
// Each test works in a fresh temporary directory.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_string.h"
#include "tests/script/eval_fixture.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Runs script snippets and direct C calls against real files and compares the resulting text,
// error or file content with what is expected. The fixture enters its directory before the
// interpreter starts, so the short relative names in scripts and in the C helpers mean the same
// files. Access tests install a callback that records requests and refuses them after a set
// number; parse tests pass one that edits the buffer being parsed. Both share file-level variables
// with the tests, which must be set before the evaluation they steer.
class PortFile : public ZephelEval {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(inDir.entered());
        ZephelEval::SetUp();
    }

    UDataBuffer* portOf(const char* name)
    {
        UCell* c = wordValue(name);
        return (c && ur_is(c, UT_PORT)) ? ur_buffer(c->series.buf) : nullptr;
    }

    static void writeFile(const char* name, const std::string& data)
    {
        FILE* f = fopen(name, "wb");
        ASSERT_TRUE(f);
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
    }

    static std::string readFile(const char* name)
    {
        FILE* f = fopen(name, "rb");
        if (!f)
            return "<missing>";
        std::string s;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        fclose(f);
        return s;
    }

    // Order matters: members are built from top to bottom, and inDir reads dir.path(). Destruction
    // runs the other way, so inDir goes before the directory object does.
    TempDir dir;
    WorkingDir inDir{dir.path()};
};

//----------------------------------------------------------------------------
// Access requests

static std::vector<std::string> requests;
static int allowUntil = 0;      // requests allowed before the first refusal

// The request is stored before it is counted. With allowUntil at 1 the first call compares 1 <= 1
// and allows, the second 2 <= 1 and denies; 0 denies from the start.
static int recordAccess(UThread*, const char* msg)
{
    requests.push_back(msg);
    return ((int) requests.size() <= allowUntil) ? ZEPHEL_ACCESS_ALLOW
                                                 : ZEPHEL_ACCESS_DENY;
}

TEST_F(PortFile, NativesAskBeforeOpeningOrChangingFiles)
{
    struct Case { const char* script; const char* request; };
    const Case cases[] = {
        {"open %f", "Open file \"f\""},
        {"open/write/new %f", "Open file \"f\""},
        {"read %f", "Open file \"f\""},
        {"read/part %f 1", "Open file \"f\""},
        {"load %f", "Open file \"f\""},
        {"write %f \"x\"", "Write file \"f\""},
        {"write/append %f \"x\"", "Write file \"f\""},
        {"save %f [1]", "Write file \"f\""},
        {"delete %f", "Delete file \"f\""},
        {"rename %f %g", "Rename file \"f\""},
        {"make-dir %d", "Make directory \"d\""},
        {"make-dir/all %d/e/", "Make directory \"d/e\""},
    };
    zephel_setAccessFunc(ut, recordAccess);
    for (const Case& c : cases) {
        writeFile("f", "keep");
        requests.clear();
        allowUntil = 0;
        EXPECT_EQ(eval1(c.script), "error: Access Error: User denied access") << c.script;
        // One request per script, even for make-dir/all, which would have two directories to make.
        // The ASSERT also guards the read of requests[0].
        ASSERT_EQ(requests.size(), 1u) << c.script;
        EXPECT_EQ(requests[0], c.request) << c.script;
        // The refusal has to come before any effect: open/write/new could have emptied f, rename
        // would create g, and both make-dir scripts would create d.
        EXPECT_EQ(readFile("f"), "keep") << c.script;
        EXPECT_EQ(readFile("g"), "<missing>") << c.script;
        EXPECT_NE(access("d", F_OK), 0) << c.script;
    }
}

TEST_F(PortFile, AccessMessagesNameTheWholeFile)
{
    // 300 characters exceed the 255 that common file systems take for a name, so no such file
    // exists; the host is still asked first, and comparing the full text shows a message that was
    // cut short.
    std::string name(300, 'n');
    zephel_setAccessFunc(ut, recordAccess);
    requests.clear();
    allowUntil = 0;
    EXPECT_EQ(eval1("delete %" + name), "error: Access Error: User denied access");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "Delete file \"" + name + "\"");
}

TEST_F(PortFile, RenameOntoAFileAsksAboutTheFileReplaced)
{
    writeFile("a", "one");
    writeFile("b", "two");
    zephel_setAccessFunc(ut, recordAccess);
    requests.clear();
    allowUntil = 1;
    EXPECT_EQ(eval1("rename %a %b"), "error: Access Error: User denied access");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "Rename file \"a\"");
    EXPECT_EQ(requests[1], "Delete file \"b\"");
    EXPECT_EQ(readFile("a"), "one");
    EXPECT_EQ(readFile("b"), "two");

    // recordAccess counts by the length of requests. Left uncleared, the two old entries would
    // make the next request number 3, above the limit of 2, and it would be denied.
    requests.clear();
    allowUntil = 2;
    EXPECT_EQ(eval("rename %a %b"), "~unset!~");
    EXPECT_EQ(readFile("a"), "<missing>");
    EXPECT_EQ(readFile("b"), "one");
}

TEST_F(PortFile, RenameFailureKeepsTheTarget)
{
    writeFile("b", "two");
    // Only the fixed prefix is compared, 20 characters long. The target may not be removed before
    // the rename is known to work.
    EXPECT_EQ(eval1("rename %missing %b").substr(0, 20), "error: Access Error:");
    EXPECT_EQ(readFile("b"), "two");
}

//----------------------------------------------------------------------------
// Large files

TEST_F(PortFile, FilesTooLargeForABufferAreRefusedUnlessReadInParts)
{
    // The first size still fits a signed 32-bit count and is refused all the same. The others
    // would go wrong if narrowed to 32 bits: 4294967295 becomes -1, 4294967296 becomes 0 and
    // 6442450944 becomes -2147483648.
    const long long sizes[] = {2147483647LL - 64, 2147483648LL, 4294967295LL,
                               4294967296LL, 6442450944LL};
    for (long long size : sizes) {
        int fd = open("big", O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate extends the file with bytes that read as zero, without writing gigabytes. With
        // AB at the front, a read of three bytes therefore gives 41 42 00.
        ASSERT_EQ(ftruncate(fd, (off_t) size), 0);
        ASSERT_EQ(pwrite(fd, "AB", 2, 0), 2);
        close(fd);
        EXPECT_EQ(eval1("read %big"), "error: Access Error: file too large to read big")
            << size;
        EXPECT_EQ(eval1("load %big"), "error: Access Error: file too large to read big")
            << size;
        EXPECT_EQ(eval("read/part %big 2"), "#{4142}") << size;
        EXPECT_EQ(eval("p: open %big read/part p 3"), "#{414200}") << size;
        // The rule passes one value, sets s at the second and moves on, so s/1 is the file size;
        // comparing it as decimal text shows a size that was narrowed on the way.
        EXPECT_EQ(eval("parse info? %big [skip s: 4 skip] s/1"), std::to_string(size));
    }
}

//----------------------------------------------------------------------------
// Ports

TEST_F(PortFile, PortsOnStandardDescriptorsNeverCloseThem)
{
    for (int fd = 0; fd <= 2; ++fd) {
        // Setting p to none drops its reference before recycle runs, so the port can be collected
        // there; the descriptor has to survive that.
        std::string script = "p: open " + std::to_string(fd) + " p: none recycle";
        eval(script);
        EXPECT_NE(fcntl(fd, F_GETFD), -1) << fd;
    }
    // A file port lets its descriptor go when it is destroyed.
    writeFile("f", "x");
    ASSERT_EQ(eval("p: open %f port? p"), "true");
    UDataBuffer* port = portOf("p");
    ASSERT_TRUE(port);
    // An open file port keeps its descriptor in used. It must be above 2 here, because the
    // standard descriptors are the ones a port leaves open.
    int fd = port->used;
    ASSERT_GT(fd, 2);
    EXPECT_NE(fcntl(fd, F_GETFD), -1);
    port_destroy(port);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST_F(PortFile, ClosedPortsRefuseReadAndWrite)
{
    writeFile("f", "abc");
    ASSERT_EQ(eval("p: open %f port? p"), "true");
    port_destroy(portOf("p"));
    EXPECT_EQ(eval1("read p"), "error: Script Error: cannot read from closed port");
    EXPECT_EQ(eval1("write p \"x\""), "error: Script Error: cannot write to closed port");
    EXPECT_EQ(eval("wait [p 0.01]"), "none");
    // Destroying again does nothing.
    port_destroy(portOf("p"));
}

TEST_F(PortFile, FileSeek)
{
    writeFile("f", "abcdef");
    ASSERT_EQ(eval("p: open %f port? p"), "true");
    UCell* portC = wordValue("p");
    const UDeviceOps* dev = zephel_portDevice(ur_buffer(portC->series.buf));
    ASSERT_EQ(dev, &port_file);
    UCell pos;
    ur_setId(&pos, UT_INT);
    struct Case { int64_t at; int where; const char* read; };
    // where 0 counts from the start, 1 from the end and 2 from the current position. In abcdef: 2
    // reads cd; end - 1 reads f; 0 reads ab and leaves the position at 2; 2 + 1 reads de; the end
    // gives none. The fourth case depends on the third, so the order is fixed.
    const Case cases[] = {{2, 0, "#{6364}"}, {-1, 1, "#{66}"}, {0, 0, "#{6162}"},
                          {1, 2, "#{6465}"}, {0, 1, "none"}};
    for (const Case& c : cases) {
        ur_int(&pos) = c.at;
        ASSERT_EQ(dev->seek(ut, ur_buffer(portC->series.buf), &pos, c.where), 1);
        EXPECT_EQ(eval("read/part p 2"), c.read) << c.at << " " << c.where;
    }
    ur_setId(&pos, UT_DOUBLE);
    EXPECT_EQ(dev->seek(ut, ur_buffer(portC->series.buf), &pos, 0), 0);
    EXPECT_EQ(textOf(ut->stack.ptr.cell, false), "Datatype Error: file seek expected int!");
    ur_setId(&pos, UT_INT);
    ur_int(&pos) = -10;
    EXPECT_EQ(dev->seek(ut, ur_buffer(portC->series.buf), &pos, 0), 0);
    EXPECT_EQ(textOf(ut->stack.ptr.cell, false).substr(0, 14), "Access Error: ");
}

TEST_F(PortFile, PortsCompareByBuffer)
{
    writeFile("f", "x");
    // r copies p's cell and shares its buffer, while q has a buffer of its own although it opens
    // the same file.
    ASSERT_EQ(eval("p: open %f q: open %f r: p port? q"), "true");
    const UCell* p = wordValue("p");
    const UCell* q = wordValue("q");
    const UCell* r = wordValue("r");
    for (int test = UR_COMPARE_SAME; test <= UR_COMPARE_EQUAL_CASE; ++test) {
        EXPECT_EQ(port_compare(ut, p, r, test), 1) << test;
        EXPECT_EQ(port_compare(ut, p, q, test), 0) << test;
    }
    EXPECT_EQ(port_compare(ut, p, r, UR_COMPARE_ORDER), 0);
    EXPECT_EQ(port_compare(ut, p, r, UR_COMPARE_ORDER_CASE), 0);
}

TEST_F(PortFile, DevicesByName)
{
    UAtom file = ur_intern(ut, "file", 4);
    EXPECT_EQ(zephel_findPortDevice(ut, file), &port_file);
    UAtom other = ur_intern(ut, "other", 5);
    EXPECT_EQ(zephel_findPortDevice(ut, other), nullptr);
    zephel_addPortDevice(ut, &port_file, other);
    EXPECT_EQ(zephel_findPortDevice(ut, other), &port_file);
    writeFile("f", "x");
    // The name before :// selects the device just added. The error comes from port_file itself,
    // which takes no string!, and so proves the lookup reached it.
    EXPECT_EQ(eval1("open \"other://f\""),
              "error: Script Error: File port expected int!/file!");
}

TEST_F(PortFile, SliceMemory)
{
    struct Case { const char* value; int bytes; };
    // The count is in bytes, not characters: ^(20AC) followed by x is two characters and 4 bytes.
    // Values without a byte slice give 0, even a block!.
    const Case cases[] = {{"#{010203}", 3}, {"\"abc\"", 3}, {"%ab", 2},
                          {"\"^(20AC)x\"", 4}, {"5", 0}, {"[1 2]", 0}};
    for (const Case& c : cases) {
        UCell* v = zephel_evalUtf8(ut, c.value, -1);
        ASSERT_TRUE(v);
        const void* data = nullptr;
        EXPECT_EQ(zephel_sliceMem(ut, v, &data), c.bytes) << c.value;
        if (c.bytes) {
            EXPECT_TRUE(data) << c.value;
        }
    }
}

TEST_F(PortFile, ReadOnlyFilesShowTheirPermissions)
{
    writeFile("ro", "x");
    ASSERT_EQ(chmod("ro", 0444), 0);
    EXPECT_EQ(eval("parse info? %ro [2 skip date! skip p: coord!] p/1"), "4,4,4,0");
    writeFile("rw", "x");
    EXPECT_EQ(eval("parse info? %rw [2 skip date! skip p: coord!] p/1"), "6,6,6,0");
}

//----------------------------------------------------------------------------
// Loading

TEST_F(PortFile, LoadSerializedDataFromABinaryOrAFile)
{
    UCell* blk = zephel_evalUtf8(ut, "[v: 1 \"two\" [3]]", -1);
    ASSERT_TRUE(blk);
    UCell* bin = ur_push(ut, UT_UNSET);
    ASSERT_EQ(ur_serialize(ut, blk->series.buf, bin), 1);
    const UDataBuffer* b = ur_bufferSeries(ut, bin);
    writeFile("ser", std::string(b->ptr.c, b->used));
    UCell* res = ur_push(ut, UT_UNSET);
    ASSERT_EQ(cfunc_load(ut, bin, res), 1);
    EXPECT_EQ(textOf(res, true), "[v: 1 \"two\" [3]]");
    EXPECT_EQ(eval("load %ser"), "[v: 1 \"two\" [3]]");
    // Loaded words are bound: a set-word in loaded data assigns.
    EXPECT_EQ(eval("do load %ser v"), "1");
    ut->stack.used -= 2;
}

static int readerCalls = 0;
static int fakeReader(UThread* ut, UCell* a1, UCell* res)
{
    (void) a1;
    ++readerCalls;
    EXPECT_EQ(CFUNC_OPTIONS, 0);
    UDataBuffer* buf = ur_makeBinaryCell(ut, 8, res);
    const char text[] = "x: 7";
    return buf && ur_binAppendData(ur_bufferSeries(ut, res), (const uint8_t*) text, 4);
}

TEST_F(PortFile, LoadReadsThroughTheEnvironmentsReader)
{
    zephel_overrideCFunc(ut, "read", fakeReader);
    // No such file exists in the fresh directory, so 7 can come from the replaced read alone. The
    // count is not reset in between, hence 1 here and 2 after the second load.
    EXPECT_EQ(eval("do load %whatever x"), "7");
    EXPECT_EQ(readerCalls, 1);
    UCell* res = ur_push(ut, UT_UNSET);
    EXPECT_EQ(zephel_load(ut, "name", res), 1);
    EXPECT_EQ(textOf(res, true), "[x: 7]");
    EXPECT_EQ(readerCalls, 2);
    ur_pop(ut);
}

//----------------------------------------------------------------------------
// Parse over input that parens change

static UIndex parseInput;
static std::vector<std::string> parenActions;

// A paren of the form (n): the input is cut to n elements; ("text"): the
// text is appended to the input.
static int changeInput(UThread* ut, const UCell* paren)
{
    UBlockIt bi;
    ur_blockIt(ut, &bi, paren);
    if (bi.it == bi.end)
        return 1;
    UDataBuffer* in = ur_buffer(parseInput);
    if (ur_is(bi.it, UT_INT)) {
        if (ur_int(bi.it) < in->used)
            in->used = (int32_t) ur_int(bi.it);
    } else if (ur_is(bi.it, UT_STRING)) {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, bi.it);
        ur_strAppend(in, si.buf, si.it, si.end);
    }
    return 1;
}

// zephel_parseString is called directly so that a test can choose start, end and paren handler.
class ParseInput : public PortFile {
protected:
    // Parses the string text from start to end (-1 follows the buffer)
    // with the rules; "error", or the final position.
    std::string run(const char* text, UIndex start, UIndex end, const char* rules)
    {
        UCell* in = ur_push(ut, UT_UNSET);
        UDataBuffer* s = ur_makeStringCell(ut, UR_ENC_LATIN1, 16, in);
        ur_strAppendCStr(s, text);
        parseInput = in->series.buf;
        UCell* r = zephel_evalUtf8(ut, rules, -1);
        if (!r) {
            zephel_reset(ut);
            return "bad rules";
        }
        UCell* rulesC = ur_pushCell(ut, r);
        UIndex pos;
        int ok = zephel_parseString(ut, parseInput, start, end, &pos,
                                rulesC->series.buf, changeInput, 0);
        std::string out = ok ? std::to_string(pos) + " of " +
                               std::to_string(ur_buffer(parseInput)->used)
                             : "error";
        ut->stack.used -= 2;
        return out;
    }
};

TEST_F(ParseInput, ParensThatChangeTheInput)
{
    struct Case {
        const char* text;
        UIndex start, end;
        const char* rules;
        const char* result;
    };
    // Second case: end is fixed at 2, so after ab the appended text lies beyond it, cd fails, and
    // 2 skip runs from the start of an input now 6 long. Place m: 5 skip, cut to 1, back to 0,
    // skip to 1. In the zz case the cut to 0 makes thru fail, and the other branch appends zz and
    // skips both.
    const Case cases[] = {
        // Appending to an open input: later rules see the new text.
        {"ab", 0, -1, "[\"ab\" (\"cd\") \"cd\"]", "4 of 4"},
        {"abxy", 0, 2, "[\"ab\" (\"cd\") \"cd\" | 2 skip]", "2 of 6"},
        // Cutting the input below the position: the position follows.
        {"abcdef", 0, -1, "[4 skip (2) \"x\" | skip]", "1 of 2"},
        {"abcdef", 0, -1, "[4 skip (2)]", "2 of 2"},
        {"abcdef", 0, -1, "[some [skip (3)]]", "3 of 3"},
        {"abcdef", 0, -1, "[m: 5 skip (1) place m skip]", "1 of 1"},
        {"abcdef", 0, -1, "[5 skip (0) thru \"a\" | (\"zz\") 2 skip]", "2 of 2"},
        // Cutting it below the start: the start follows too.
        {"abcdef", 3, -1, "[(1)]", "1 of 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.text, c.start, c.end, c.rules), c.result) << c.rules;
}

TEST_F(PortFile, SelfReferringRulesEndWithStackOverflow)
{
    EXPECT_EQ(eval1("r: [r] parse [1] r"), "error: Script Error: Stack overflow");
    // Here a level takes an a before it goes deeper. The fourth finds no input and fails, so the
    // third falls back to skip on the last a, and parse reaches the end.
    EXPECT_EQ(eval1("r: [\"a\" r | skip] parse \"aaa\" r"), "true");
    EXPECT_EQ(ut->stack.used, 3);
}

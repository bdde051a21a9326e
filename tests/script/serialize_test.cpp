// The serialized "ZEP2" form: golden bytes, round trips and hostile data.

#include "script_fixture.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_tokenize.h"
#include "script/lang/zephel.h"

#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// These tests pass blocks around by buffer id, not by pointer. The id stays usable while other
// buffers are made and other blocks grow, and ur_buffer() turns it back into a pointer when one is
// needed.
class Serialize : public ScriptCore {
protected:
    // Tokenizes text into a block on the data stack; its id.
    UIndex block(const std::string& text)
    {
        UCell res;
        UIndex n = ur_tokenize(ut, text.data(), text.data() + text.size(), &res);
        EXPECT_NE(n, 0) << errorText();
        // The cell on the stack keeps the new block reachable for ur_recycle(); the id held by the
        // caller would not.
        ur_pushCell(ut, &res);
        return n;
    }

    // Serializes the block and copies the bytes out, so the result no longer depends on the
    // environment's binary. A failure is recorded with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    Bytes write(UIndex blkN)
    {
        UCell* res = ur_push(ut, UT_UNSET);
        EXPECT_TRUE(ur_serialize(ut, blkN, res)) << errorText();
        const UDataBuffer* bin = ur_bufferSeries(ut, res);
        return Bytes(bin->ptr.b, bin->ptr.b + bin->used);
    }

    // Reads data into a block on the data stack; its id, or -1.
    UIndex read(const Bytes& data)
    {
        // The result cell lives on the stack, so a block read successfully stays reachable through
        // later collections. On failure the message is in cell 0, where errorText() finds it.
        UCell* res = ur_push(ut, UT_UNSET);
        if (!ur_unserialize(ut, data.data(), data.data() + data.size(), res))
            return -1;
        return res->series.buf;
    }

    // The pointer is good only until the block next grows, so fetch it again after an append.
    const UCell* cells(UIndex n) { return ur_buffer(n)->ptr.cell; }
};

// Builds the 12 bytes that open the data: four magic bytes, then the atom names offset (bytes 4 to
// 7) and the buffer count (bytes 8 to 11), each with its high byte first. An offset of 0x12
// becomes 00 00 00 12.
static Bytes header(uint32_t atomOffset, uint32_t count)
{
    Bytes b = {'Z', 'E', 'P', '2'};
    for (uint32_t v : {atomOffset, count})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back((uint8_t) (v >> s));
    return b;
}

TEST_F(Serialize, EmptyBlockIsFourteenBytes)
{
    // The 14 bytes are the 12 of the header, the block type 23 and a cell count of 0. Without
    // words there are no atom names, and the offset is 0.
    Bytes data = write(block(""));
    Bytes want = header(0, 1);
    want.push_back(23);
    want.push_back(0);
    EXPECT_EQ(data, want);
    UIndex n = read(data);
    ASSERT_GE(n, 0);
    EXPECT_EQ(ur_buffer(n)->used, 0);
}

TEST_F(Serialize, GoldenCells)
{
    struct Case { const char* text; Bytes cellBytes; };
    // Integers are stored with the sign folded into the low bit: -1 becomes 1 and 16 becomes 32.
    // Values up to 63 take one byte; 65 needs two, 0x40 and 65. 4294967296 doubles to 2^33, whose
    // upper half 2 goes into 0xC2 and whose lower half follows as 0. The 0x40 added to type 5
    // marks the hexadecimal form.
    const Case cases[] = {
        {"-1", {5, 0x01}},
        {"4294967296", {5, 0xC2, 0x00}},
        {"true", {}},       // a word, see below
        {"0x10", {5 | 0x40, 32}},
        {"'A'", {4, 0x40, 65}},
        {"'^(3F)'", {4, 63}},
        {"none", {}},
    };
    for (const Case& c : cases) {
        if (c.cellBytes.empty())
            continue;
        Bytes data = write(block(c.text));
        Bytes want = header(0, 1);
        want.push_back(23);
        want.push_back(1);
        want.insert(want.end(), c.cellBytes.begin(), c.cellBytes.end());
        EXPECT_EQ(data, want) << c.text;
    }

    // A logic! is wholly in its first byte, with the line flag in bit 7.
    UIndex n = block("");
    UCell* t = ur_blkAppendNew(ur_buffer(n), UT_LOGIC);
    ur_logic(t) = 1;
    t = ur_blkAppendNew(ur_buffer(n), UT_LOGIC);
    ur_logic(t) = 1;
    ur_setFlags(t, UR_FLAG_EOL);
    Bytes data = write(n);
    // Fourteen bytes precede the cells, and each logic! adds one. 0x43 is type 3 with the value in
    // bit 6 (0x40); the line flag adds 0x80, giving 0xC3.
    ASSERT_EQ(data.size(), 16u);
    EXPECT_EQ(data[14], 0x43);
    EXPECT_EQ(data[15], 0xC3);
}

TEST_F(Serialize, AtomNamesSection)
{
    Bytes data = write(block("a b a"));
    ASSERT_GE(data.size(), 4u);
    Bytes tail(data.end() - 4, data.end());
    // Each name is stored once however often the word occurs, with a space between names and a
    // zero at the end. The header offset therefore points four bytes before the end of the data.
    EXPECT_EQ(tail, (Bytes{'a', ' ', 'b', 0}));
    uint32_t offset = (data[4] << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
    EXPECT_EQ(offset, data.size() - 4);
}

TEST_F(Serialize, RoundTripOfEveryLiteralForm)
{
    const char* text =
        "a: 'b :c /d e/f/1 'g/h i/j: [k (l)] \"str\" {ucs\xE2\x82\xAC} %file "
        "#{0F10} 2#{00001111} 12 -7 0x1F 1.5 12:30 2024-03-05 1,2,3 1.5,2,3 "
        "'x' int!/none! none! #[1 2 3] f64#[1.5] none";
    UIndex n = block(text);
    UDataBuffer* orig = ur_buffer(n);
    // The count is taken before write() and read() make new buffers, so the later comparison does
    // not rely on orig still being valid.
    int32_t used = orig->used;
    Bytes data = write(n);
    UIndex copy = read(data);
    ASSERT_GE(copy, 0) << errorText();
    ASSERT_EQ(ur_buffer(copy)->used, used);
    for (int32_t i = 0; i < used; ++i) {
        const UCell* a = cells(n) + i;
        const UCell* b = cells(copy) + i;
        EXPECT_EQ(ur_type(a), ur_type(b)) << i;
        EXPECT_EQ(ur_flags(a), ur_flags(b)) << i;
        EXPECT_TRUE(ur_equal(ut, a, b)) << i;
    }
    // The binary's base is not kept.
    const UCell* base2 = cells(copy) + 12;
    // Cell 12, counting from 0, is 2#{00001111}. Its bytes compare equal above, yet it comes back
    // marked as base 16.
    EXPECT_EQ(ur_bufferSeries(ut, base2)->form, UR_BASE16);
}

TEST_F(Serialize, SharedBuffersAndCycles)
{
    UIndex n = block("\"s\"");
    // The cell is copied to a local first, because pushing may move the very block it would be
    // read from.
    UCell s = cells(n)[0];
    ur_blkPush(ur_buffer(n), &s);
    UCell self;
    ur_initSeries(&self, UT_BLOCK, n);
    ur_blkPush(ur_buffer(n), &self);

    Bytes data = write(n);
    uint32_t count = (data[8] << 24) | (data[9] << 16) | (data[10] << 8) | data[11];
    EXPECT_EQ(count, 2u);       // the block and the one string
    UIndex copy = read(data);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(cells(copy)[0].series.buf, cells(copy)[1].series.buf);
    // The cycle must close on the new block; an id carried over unchanged would point back at the
    // original.
    EXPECT_EQ(cells(copy)[2].series.buf, copy);
}

TEST_F(Serialize, WordBindings)
{
    // ctx holds x; the block refers to ctx and a word bound to it, and a word
    // bound to the thread context.
    UIndex n = block("x y");
    UCell ctxC;
    UDataBuffer* ctx = ur_makeContextCell(ut, 1, &ctxC);
    ur_ctxAppendWord(ctx, atom("x"));
    ur_blkPush(ur_buffer(n), &ctxC);
    // Taken only after the last push, which may have moved the cells.
    UCell* w = ur_buffer(n)->ptr.cell;
    w[0].word.binding = UR_BIND_THREAD;
    w[0].word.ctx = ctxC.series.buf;
    w[0].word.index = 0;
    w[1].word.binding = UR_BIND_THREAD;
    w[1].word.ctx = 1;

    UIndex copy = read(write(n));
    ASSERT_GE(copy, 0) << errorText();
    const UCell* c = cells(copy);
    EXPECT_EQ(c[0].word.binding, UR_BIND_THREAD);
    // The binding has to follow the copied context, held by the third cell, and not keep the id of
    // the original one.
    EXPECT_EQ(c[0].word.ctx, c[2].series.buf);
    // The link to the thread context is not restored, so y returns as a plain unbound word.
    EXPECT_EQ(c[1].word.binding, UR_BIND_UNBOUND);
    EXPECT_EQ(ur_ctxLookup(ur_buffer(c[2].series.buf), atom("x")), 0);
}

TEST_F(Serialize, IntegerExtremesSurvive)
{
    UIndex n = block("");
    const int64_t values[] = {0, -1, 63, 64, 0x3FFF, 0x400000, (int64_t) 1 << 32,
                              ((int64_t) 62 << 32) + 5, ((int64_t) 63 << 32) + 7,
                              INT64_MAX, INT64_MIN};
    // The cells are set directly, so the tokenizer's number parsing plays no part. Values such as
    // (62 << 32) + 5 have both halves nonzero, which exposes a lost or swapped half.
    for (int64_t v : values) {
        UCell* c = ur_blkAppendNew(ur_buffer(n), UT_INT);
        ur_int(c) = v;
    }
    UIndex copy = read(write(n));
    ASSERT_GE(copy, 0);
    for (size_t i = 0; i < sizeof values / sizeof *values; ++i)
        EXPECT_EQ(ur_int(cells(copy) + i), values[i]) << i;
}

TEST(SerializeLanguage, FunctionsCannotBeWritten)
{
    UEnvironmentParams par;
    UThread* ut = zephel_makeEnv(zephel_envParam(&par));
    ASSERT_TRUE(ut);
    UCell* res = zephel_evalUtf8(ut, "reduce [func [a] [a]]", -1);
    ASSERT_TRUE(res);
    // Copied by value, so the block's id stays known whatever the pushes below do to the cell
    // behind res.
    UCell blk = *res;
    UCell* out = ur_push(ut, UT_UNSET);
    ur_pushCell(ut, &blk);
    EXPECT_FALSE(ur_serialize(ut, blk.series.buf, out));
    const UCell* err = ut->stack.ptr.cell;
    ASSERT_TRUE(ur_is(err, UT_ERROR));
    const UDataBuffer* m = ur_bufferEnv(ut, err->error.messageStr);
    // 31 is the type number of the function inside the block; the "func cell" case below feeds the
    // same number to the reader.
    EXPECT_EQ(std::string(m->ptr.c, m->used), "Cannot serialize data type 31");
    zephel_freeEnv(ut);
}

// Each case spoils one thing in otherwise plausible data. After the header come the buffer
// records, each starting with its type: 23 for a block, followed by its cell count and cells. The
// expected message shows which stage refused the data: the header check, the walk over the records
// or the decoding of a block.
TEST_F(Serialize, HostileDataIsRefused)
{
    Bytes empty = header(0, 1);
    empty.push_back(23);
    empty.push_back(0);

    struct Case { const char* name; Bytes data; const char* message; };
    std::vector<Case> cases;
    cases.push_back({"short", {'Z', 'E', 'P', '2', 0, 0}, "Invalid serialized data header"});
    Bytes ctxRoot = header(0, 1);
    ctxRoot.insert(ctxRoot.end(), {28, 0});
    cases.push_back({"context root", ctxRoot, "Invalid serialized data header"});
    // The count claims over a billion buffers with two bytes to hold them, and must be refused at
    // the header.
    Bytes huge = header(0, 0x40000000);
    huge.insert(huge.end(), {23, 0});
    cases.push_back({"count beyond data", huge, "Invalid serialized data header"});
    // A count of 2 passes the header check, so the failure comes when the second record is looked
    // for.
    Bytes missing = header(0, 2);
    missing.insert(missing.end(), {23, 0});
    cases.push_back({"missing record", missing, "Unexpected end of serialized data"});
    Bytes badType = header(0, 2);
    badType.insert(badType.end(), {23, 0, 5, 0});
    cases.push_back({"record type", badType, "Invalid serialized buffer type (5)"});
    Bytes badCell = header(0, 1);
    badCell.insert(badCell.end(), {23, 1, 31});
    cases.push_back({"func cell", badCell, "Invalid serialized block"});
    // The string cell names buffer 5, but with a count of 1 the only valid index is 0.
    Bytes badIndex = header(0, 1);
    badIndex.insert(badIndex.end(), {23, 1, 20, 5, 0});
    cases.push_back({"buffer index", badIndex, "Invalid serialized block"});
    // The cell refers to buffer 1, which exists and has the matching type 22, leaving the record's
    // form as the thing to refuse. The string case below works the same way.
    Bytes badVec = header(0, 2);
    badVec.insert(badVec.end(), {23, 1, 22, 1, 0, 22, 64, 1, 0});
    cases.push_back({"vector form", badVec, "Invalid serialized block"});
    Bytes badStr = header(0, 2);
    badStr.insert(badStr.end(), {23, 1, 20, 1, 0, 20, 7, 1, 'a'});
    cases.push_back({"string form", badStr, "Invalid serialized block"});
    // 0x7F 0xFF is the two-byte form of 16383, and no cell bytes follow.
    Bytes longCount = header(0, 1);
    longCount.insert(longCount.end(), {23, 0x7F, 0xFF});
    cases.push_back({"cell count", longCount, "Invalid serialized block"});
    Bytes ctxNotCtx = header(0x12, 2);     // a word bound to a "context" that is a block
    ctxNotCtx.insert(ctxNotCtx.end(), {23, 1, 13, 1, 0, 0, 0, 23, 0, 'a', 0});
    // The name section is the last two bytes, 'a' and 0. The data is 23 bytes long, so the offset
    // becomes 21 in place of the provisional 0x12.
    ctxNotCtx[7] = (uint8_t) (ctxNotCtx.size() - 2);
    cases.push_back({"word context", ctxNotCtx, "Invalid serialized block"});
    Bytes wordIndex = header(0, 2);
    wordIndex.insert(wordIndex.end(), {23, 1, 13, 1, 1, 9, 0, 28, 0});
    cases.push_back({"atom index", wordIndex, "Invalid serialized block"});
    // All seven elements are present, so it is the length that is refused and not a shortage of
    // bytes.
    Bytes coordLen = header(0, 1);
    coordLen.insert(coordLen.end(), {23, 1, 10, 7, 0, 0, 0, 0, 0, 0, 0});
    cases.push_back({"coord length", coordLen, "Invalid serialized block"});
    Bytes badAtomOffset = header(200, 1);
    badAtomOffset.insert(badAtomOffset.end(), {23, 0});
    cases.push_back({"atom offset", badAtomOffset, "Invalid serialized data header"});
    Bytes typeId = header(0, 1);
    typeId.insert(typeId.end(), {23, 1, 1, 70});
    cases.push_back({"datatype id", typeId, "Invalid serialized block"});

    for (const Case& c : cases) {
        EXPECT_EQ(read(c.data), -1) << c.name;
        EXPECT_EQ(errorText(), c.message) << c.name;
        ur_recycle(ut);     // whatever was left behind must collect safely
    }
    // The same environment must still read a well-formed block after all the refusals.
    EXPECT_GE(read(empty), 0);
}

TEST_F(Serialize, HeaderSniffing)
{
    Bytes data = write(block("a"));
    EXPECT_TRUE(ur_serializedHeader(data.data(), (int) data.size()));
    // Twelve bytes are a bare header with no record after it, which is not enough.
    EXPECT_FALSE(ur_serializedHeader(data.data(), 12));
    // With its terminating zero the text is 16 bytes, longer than the smallest valid data, so its
    // content and not its length must rule it out.
    const uint8_t text[] = "print 1 2 3 4 5";
    EXPECT_FALSE(ur_serializedHeader(text, sizeof text));
}

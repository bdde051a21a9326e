// Values, buffers, arrays, the environment, atoms, the store and errors.

#include "script_fixture.h"

#include <cstddef>
#include <cstring>
#include <vector>

//----------------------------------------------------------------------------
// Cells

TEST(CellLayout, SizesAndPayloadOffsets)
{
    // Blocks store cells as 16-byte elements, so a cell of another size would break the indexing
    // of block buffers.
    EXPECT_EQ(sizeof(UCell), 16u);
    EXPECT_EQ(sizeof(UDataBuffer), 16u);
    // The header takes the first four bytes. Only ext, at offset 2, is shared with payloads: the
    // datatype number, logic value, coord count and word binding all start there.
    EXPECT_EQ(offsetof(UCellId, type), 0u);
    EXPECT_EQ(offsetof(UCellId, flags), 1u);
    EXPECT_EQ(offsetof(UCellId, ext), 2u);
    EXPECT_EQ(offsetof(UCellDatatype, n), 2u);
    EXPECT_EQ(offsetof(UCellDatatype, mask0), 4u);
    EXPECT_EQ(offsetof(UCellDatatype, mask2), 12u);
    EXPECT_EQ(offsetof(UCellLogic, value), 2u);
    // Integer and double share the eight-byte slot at offset 8, so writing one overwrites the
    // other.
    EXPECT_EQ(offsetof(UCellNumber, i), 8u);
    EXPECT_EQ(offsetof(UCellNumber, d), 8u);
    EXPECT_EQ(offsetof(UCellCoord, len), 2u);
    EXPECT_EQ(offsetof(UCellCoord, n), 4u);
    EXPECT_EQ(offsetof(UCellVec3, xyz), 4u);
    // The word fields are packed without gaps: the context number takes bytes 4 to 7, index and
    // atom two bytes each, and the selector starts at 12.
    EXPECT_EQ(offsetof(UCellWord, binding), 2u);
    EXPECT_EQ(offsetof(UCellWord, ctx), 4u);
    EXPECT_EQ(offsetof(UCellWord, index), 8u);
    EXPECT_EQ(offsetof(UCellWord, atom), 10u);
    EXPECT_EQ(offsetof(UCellWord, sel), 12u);
    EXPECT_EQ(offsetof(UCellSeries, buf), 4u);
    EXPECT_EQ(offsetof(UCellSeries, it), 8u);
    EXPECT_EQ(offsetof(UCellSeries, end), 12u);
    // The second buffer number of a hash map sits where a series keeps its start position.
    EXPECT_EQ(offsetof(UCellHashMap, pairBuf), 8u);
    EXPECT_EQ(offsetof(UCellError, messageStr), 4u);
    EXPECT_EQ(offsetof(UCellError, traceBlk), 8u);
}

TEST(CellLayout, PushedCellClearsFlagsAndExt)
{
    UCell c;
    // The fill shows which bytes ur_setId writes. It clears the header only, so a caller has to
    // set the payload itself.
    std::memset(&c, 0xAB, sizeof c);
    ur_setId(&c, UT_INT);
    EXPECT_EQ(c.id.type, UT_INT);
    EXPECT_EQ(c.id.flags, 0);
    EXPECT_EQ(c.id.ext, 0);
    EXPECT_EQ(c.bytes[4], 0xAB);    // the rest of the payload is untouched
}

TEST(Truth, OnlyNoneAndFalseAreFalse)
{
    UCell c;
    ur_setId(&c, UT_LOGIC);
    ur_logic(&c) = 0;
    EXPECT_FALSE(ur_true(&c));
    ur_logic(&c) = 1;
    EXPECT_TRUE(ur_true(&c));
    ur_setId(&c, UT_NONE);
    EXPECT_FALSE(ur_true(&c));
    ur_setId(&c, UT_INT);
    // Zero is true, and so is unset below: apart from none, only a logic! cell's value is looked
    // at.
    ur_int(&c) = 0;
    EXPECT_TRUE(ur_true(&c));
    ur_setId(&c, UT_UNSET);
    EXPECT_TRUE(ur_true(&c));
}

TEST(DatatypeValues, MasksAndSets)
{
    UCell dt;
    ur_makeDatatype(&dt, UT_INT);
    EXPECT_EQ(dt.datatype.n, UT_INT);
    // A datatype value is also a bit mask with one bit for each type number, so a type test is a
    // bit test.
    EXPECT_EQ(dt.datatype.mask0, 1u << UT_INT);
    EXPECT_EQ(dt.datatype.mask1, 0u);

    ur_datatypeAddType(&dt, UT_INT);          // already there: stays single
    EXPECT_EQ(dt.datatype.n, UT_INT);
    // Adding a second type turns the single datatype into a typeset whose members are found
    // through the masks.
    ur_datatypeAddType(&dt, UT_DOUBLE);
    EXPECT_EQ(dt.datatype.n, UT_TYPESET);

    UCell v;
    ur_setId(&v, UT_DOUBLE);
    EXPECT_TRUE(ur_isDatatype(&v, &dt));
    ur_setId(&v, UT_STRING);
    EXPECT_FALSE(ur_isDatatype(&v, &dt));

    // mask1 takes over from type 32, so type 40 is bit 40 - 32 = 8.
    ur_makeDatatype(&dt, 40);
    EXPECT_EQ(dt.datatype.mask1, 1u << 8);
    // Type 70 gets no bit of its own; the masks are filled instead.
    ur_makeDatatype(&dt, 70);
    EXPECT_EQ(dt.datatype.mask0, ~0u);
    EXPECT_EQ(dt.datatype.mask2, ~0u);
}

//----------------------------------------------------------------------------
// Arrays and binaries

TEST(Arrays, GrowthRule)
{
    UDataBuffer a;
    // With a capacity of 0, the first reservation is what gives the array its memory.
    ur_arrInit(&a, 4, 0);
    EXPECT_EQ(ur_testAvail(&a), 0);
    // The first step is 8 elements even when 1 is asked for. Asking for 9 then doubles that to 16.
    ASSERT_TRUE(ur_arrReserve(&a, 1));
    EXPECT_EQ(ur_avail(&a), 8);
    ASSERT_TRUE(ur_arrReserve(&a, 9));
    EXPECT_EQ(ur_avail(&a), 16);
    ur_arrFree(&a);

    ur_arrInit(&a, 4, 8);
    // 40 is more than twice the current 8, so the capacity becomes exactly what was asked for.
    ASSERT_TRUE(ur_arrReserve(&a, 40));
    EXPECT_EQ(ur_avail(&a), 40);
    ur_arrFree(&a);
}

TEST(Arrays, WideElementsAreEightByteAligned)
{
    UDataBuffer a;
    ur_arrInit(&a, 16, 3);
    // Cells hold 64-bit integers and doubles, which need this alignment.
    EXPECT_EQ((uintptr_t) a.ptr.v % 8, 0u);
    EXPECT_EQ(ur_avail(&a), 3);
    ur_arrFree(&a);
}

TEST(Arrays, EraseAndExpand)
{
    UDataBuffer a;
    ur_arrInit(&a, 4, 0);
    for (int i = 0; i < 5; ++i)
        ur_arrAppendInt32(&a, i);

    ur_arrErase(&a, 5, 1);                  // start at used: nothing
    EXPECT_EQ(a.used, 5);
    // Removing two elements at index 1 moves 3 and 4 down to indexes 1 and 2.
    ur_arrErase(&a, 1, 2);                  // 0 3 4
    ASSERT_EQ(a.used, 3);
    EXPECT_EQ(a.ptr.i32[1], 3);
    ur_arrErase(&a, 2, 10);                 // past the end: truncates
    EXPECT_EQ(a.used, 2);

    // The remaining 0 and 3 move to indexes 2 and 3. What the opened places contain is not
    // checked, so do not count on it.
    ur_arrExpand(&a, 0, 2);                 // opens two at the front
    ASSERT_EQ(a.used, 4);
    EXPECT_EQ(a.ptr.i32[2], 0);
    EXPECT_EQ(a.ptr.i32[3], 3);
    // An index of 7 with 4 in use leaves no gap: three places are added and the count becomes 7.
    ur_arrExpand(&a, 7, 3);                 // beyond used: opens at the end
    EXPECT_EQ(a.used, 7);
    ur_arrFree(&a);
}

TEST(Arrays, FailedReservationLeavesBufferIntact)
{
    UDataBuffer a;
    ur_arrInit(&a, 4, 0);
    ur_arrAppendInt32(&a, 7);
    // The next allocation will fail, and 100 elements cannot fit in the present 8, so the
    // reservation has to allocate.
    ur_memFailAfter(1);
    EXPECT_FALSE(ur_arrReserve(&a, 100));
    EXPECT_TRUE(ur_memTakeFailure());
    // A failed growth must leave the count, elements and capacity as they were, so that the caller
    // can carry on with the old memory.
    EXPECT_EQ(a.used, 1);
    EXPECT_EQ(a.ptr.i32[0], 7);
    EXPECT_EQ(ur_avail(&a), 8);
    // The returned index lies within the old capacity, so this append needs no allocation.
    EXPECT_LT(ur_arrAppendInt32(&a, 1), 8);  // still usable afterwards
    ur_arrFree(&a);
}

TEST(Arrays, FreedSmallBlocksServeTheNextAndStillFail)
{
    // A freed small block serves the next allocation of its size; that
    // allocation still counts for failure injection, and growing into
    // another small size keeps the elements.
    UDataBuffer a;
    ur_arrInit(&a, 4, 3);
    void* first = a.ptr.v;
    ur_arrFree(&a);
    ur_memFailAfter(1);
    // Two elements and three fall into the same small size, which is why the freed block can serve
    // this request. It fails all the same, and the block stays available for the next attempt.
    ur_arrInit(&a, 4, 2);
    EXPECT_EQ(a.ptr.v, nullptr);
    EXPECT_TRUE(ur_memTakeFailure());
    ur_arrInit(&a, 4, 2);
    EXPECT_EQ(a.ptr.v, first);
    for (int i = 0; i < 3; ++i)
        ur_arrAppendInt32(&a, 10 + i);
    // Twenty elements do not fit the small block, so the three stored ones have to be carried over
    // to larger memory.
    ASSERT_TRUE(ur_arrReserve(&a, 20));
    EXPECT_EQ(a.used, 3);
    EXPECT_EQ(a.ptr.i32[0], 10);
    EXPECT_EQ(a.ptr.i32[2], 12);
    ur_arrFree(&a);
}

// One text with the bytes it decodes to. A stop short of the end tells the caller that a foreign
// character or an incomplete last byte was met.
struct BaseCase {
    int base;
    const char* text;
    std::vector<uint8_t> bytes;
    int stopFromEnd;      // where decoding stopped, counted back from the end
};

TEST(Binaries, BaseTextDecoding)
{
    // White space between digits is skipped. An incomplete byte produces no output and stops the
    // decoder one character before the end: 0F0 gives 0F and stops at the last 0, and 101 gives
    // nothing and stops at its last 1. In base 64 the padding may be missing, since TQ carries 12
    // bits and so one whole byte, but a single character carries only 6.
    const BaseCase cases[] = {
        {UR_BASE16, "0F a0", {0x0F, 0xA0}, 0},
        {UR_BASE16, "0F0", {0x0F}, 1},
        {UR_BASE16, "0F}", {0x0F}, 1},
        {UR_BASE16, "", {}, 0},
        {UR_BASE64, "TWE=", {0x4D, 0x61}, 0},
        {UR_BASE64, "TQ", {0x4D}, 0},
        {UR_BASE64, "TWFu", {0x4D, 0x61, 0x6E}, 0},
        {UR_BASE64, "TWFuT", {0x4D, 0x61, 0x6E}, 1},
        {UR_BASE2, "1010 0101", {0xA5}, 0},
        {UR_BASE2, "101", {}, 1},
    };
    for (const BaseCase& c : cases) {
        UDataBuffer bin;
        ur_binInit(&bin, 0);
        const char* end = c.text + strlen(c.text);
        const char* stop = ur_binAppendBase(&bin, c.text, end, c.base);
        std::vector<uint8_t> got(bin.ptr.b, bin.ptr.b + bin.used);
        EXPECT_EQ(got, c.bytes) << c.text;
        EXPECT_EQ(end - stop, c.stopFromEnd) << c.text;
        ur_binFree(&bin);
    }
}

TEST(Binaries, Encoders)
{
    // The ninth byte stays zero and ends the eight digits for EXPECT_STREQ.
    char out[9] = {};
    base2_encodeByte(0xA5, out);
    EXPECT_STREQ(out, "10100101");

    const uint8_t man[] = {'M', 'a', 'n'};
    char b64[5] = {};
    base64_encodeTriplet(man, 3, b64);
    EXPECT_STREQ(b64, "TWFu");
    // Fewer than three bytes are padded with = to four characters. One byte, M or 01001101, gives
    // 010011 and 010000, which are T and Q.
    base64_encodeTriplet(man, 2, b64);
    EXPECT_STREQ(b64, "TWE=");
    base64_encodeTriplet(man, 1, b64);
    EXPECT_STREQ(b64, "TQ==");
}

TEST_F(ScriptCore, BitsetAndBinToStr)
{
    UCell c;
    UDataBuffer* bs = ur_makeBitsetCell(ut, 9, &c);
    ASSERT_TRUE(bs);
    EXPECT_EQ(bs->type, UT_BITSET);
    // Nine bits need two bytes, and both start cleared.
    EXPECT_EQ(bs->used, 2);
    EXPECT_EQ(bs->ptr.b[0] | bs->ptr.b[1], 0);

    UDataBuffer bin;
    ur_binInit(&bin, 0);
    // Three characters as 16-bit units, low byte first.
    const uint8_t six[6] = {'a', 0, 'b', 0, 'c', 0};
    ur_binAppendData(&bin, six, 6);
    // The buffer is retyped in place, so the count changes from 6 bytes to 3 elements of two
    // bytes.
    ur_binToStr(&bin, UR_ENC_UCS2);
    EXPECT_EQ(bin.type, UT_STRING);
    EXPECT_EQ(bin.elemSize, 2);
    EXPECT_EQ(bin.used, 3);
    EXPECT_EQ(bin.ptr.u16[2], 'c');
    // The buffer is now a string, so it is freed as an array and not as a binary.
    ur_arrFree(&bin);
}

//----------------------------------------------------------------------------
// Slices

TEST_F(ScriptCore, SlicesClampToUsedCount)
{
    UCell c;
    // Six cells are used out of room for eight, so the cases show that clamping goes by the used
    // count and not by the capacity.
    UDataBuffer* blk = ur_makeBlockCell(ut, UT_BLOCK, 8, &c);
    for (int i = 0; i < 6; ++i)
        ur_setId(ur_blkAppendNew(blk, UT_INT), UT_INT);

    struct Case { UIndex it, end; int start, size; };
    const Case cases[] = {
        {2, -1, 2, 4},      // open end
        {2, 4, 2, 2},
        {1, 50, 1, 5},      // end past used
        {9, -1, 6, 0},      // start past used
        {4, 2, 4, 0},       // start above a non-negative end
        {-3, 2, 0, 2},      // negative start counts from 0
    };
    for (const Case& k : cases) {
        // The positions are set by hand and may lie outside the buffer, so each way of reading a
        // slice has to clamp them itself.
        c.series.it = k.it;
        c.series.end = k.end;
        USeriesSlice si;
        ur_seriesSlice(ut, &si, &c);
        EXPECT_EQ(si.it, k.start) << k.it << "," << k.end;
        EXPECT_EQ(si.end - si.it, k.size) << k.it << "," << k.end;

        UBlockIt bi;
        const UDataBuffer* b = ur_blockIt(ut, &bi, &c);
        EXPECT_EQ(bi.end - bi.it, k.size);
        EXPECT_GE(bi.it, b->ptr.cell);
        EXPECT_LE(bi.end, b->ptr.cell + b->used);

        UCellSlice cs;
        // An empty slice gives a null pointer here, so callers must test it before reading a cell.
        UCell* first = ur_blkSlice(ut, &cs, &c);
        if (k.size)
            EXPECT_EQ(cs.end - first, k.size);
        else
            EXPECT_EQ(first, nullptr);
    }

    // A buffer that shrank after the cell was made.
    c.series.it = 1;
    // The cell says 1 to 6, but only 3 cells remain, so the slice is 1 to 3. Clamping at each read
    // is what keeps old cells usable after a buffer shrinks.
    c.series.end = 6;
    ur_buffer(c.series.buf)->used = 3;
    USeriesSlice si;
    ur_seriesSlice(ut, &si, &c);
    EXPECT_EQ(si.end - si.it, 2);
}

TEST_F(ScriptCore, SharedSeriesRefuseChange)
{
    UCell c;
    UDataBuffer* str = ur_makeBinaryCell(ut, 4, &c);
    str->type = UT_STRING;
    str->elemSize = 1;
    // Only a local cell names this buffer, so the hold keeps it in use until the freeze.
    ur_holdBuffer(ut, c.series.buf);
    ur_freezeEnv(ut);
    // The string became shared id -n.
    UCell shared = c;
    shared.series.buf = -c.series.buf;
    ur_push(ut, UT_UNSET);                  // freezing emptied the stack
    // The call that asks for a buffer to modify returns null and throws, where one that only reads
    // would be allowed.
    EXPECT_EQ(ur_bufferSeriesM(ut, &shared), nullptr);
    EXPECT_EQ(errorText(), "Cannot modify string! in shared storage");

    USeriesSlice si;
    // The slice call reports the same refusal by returning 0 and leaving the buffer pointer null.
    EXPECT_EQ(ur_seriesSliceM(ut, &si, &shared), 0);
    EXPECT_EQ(si.buf, nullptr);
}

//----------------------------------------------------------------------------
// Atoms

TEST_F(ScriptCore, FixedAtoms)
{
    // The atom of a datatype name equals its type number, so the one can be used as the other.
    EXPECT_EQ(atom("int!"), UT_INT);
    EXPECT_EQ(atom("none"), UR_ATOM_NONE);
    EXPECT_EQ(atom("self"), UR_ATOM_SELF);
    EXPECT_EQ(atom("big-endian"), UR_ATOM_BIG_ENDIAN);
    EXPECT_EQ(atom("little-endian"), UR_ATOM_LITTLE_ENDIAN);
    EXPECT_EQ(atom("|"), UR_ATOM_BAR);
    EXPECT_EQ(atom(">="), UR_ATOM_GREATER_EQ);
    // Type numbers without a name of their own still have an atom, named after the number in two
    // digits, 7 as 07.
    EXPECT_STREQ(ur_atomCStr(ut, 7), ":type:07");
    EXPECT_STREQ(ur_atomCStr(ut, 12), ":type:12");
    EXPECT_STREQ(ur_atomCStr(ut, 40), ":type:40");
    EXPECT_EQ(ur_datatypeCount(ut), 31);
}

TEST_F(ScriptCore, InterningIgnoresAsciiCaseAndKeepsFirstSpelling)
{
    // Whichever spelling is interned first is the one printed for all later spellings.
    UAtom a = atom("Print");
    EXPECT_EQ(atom("print"), a);
    EXPECT_EQ(atom("PRINT"), a);
    EXPECT_STREQ(ur_atomCStr(ut, a), "Print");

    // Names are cut to 64 bytes. These two differ only after byte 64, so they become the same
    // atom.
    std::string longA(70, 'x');
    std::string longB(64, 'x');
    longB += "yyyyyy";
    UAtom la = atom(longA.c_str());
    EXPECT_EQ(atom(longB.c_str()), la);
    EXPECT_EQ(strlen(ur_atomCStr(ut, la)), 64u);
}

TEST_F(ScriptCore, InternAtomsSplitsOnWhiteSpace)
{
    UAtom atoms[4];
    // The function is given no array size, so the caller must provide room for each name in the
    // text. The result points just past the last atom written.
    UAtom* end = ur_internAtoms(ut, "  alpha\tbeta\r\ngamma ", atoms);
    ASSERT_EQ(end - atoms, 3);
    EXPECT_STREQ(ur_atomCStr(ut, atoms[1]), "beta");
    EXPECT_EQ(atom("gamma"), atoms[2]);
}

TEST_F(ScriptCore, FullAtomTableThrowsAndChangesNothing)
{
    ur_freeEnv(ut);
    // The new environment has room for exactly one atom beyond the fixed ones.
    makeEnv(UR_FIXED_ATOM_COUNT + 1);
    UAtom a = atom("extra");
    EXPECT_EQ(a, UR_FIXED_ATOM_COUNT);
    EXPECT_EQ(atom("another"), UR_INVALID_ATOM);
    EXPECT_EQ(errorText(), "Atom table is full");
    EXPECT_EQ(ut->stack.ptr.cell->error.errorType, UR_ERR_INTERNAL);
    // A known name is found without needing a free place, so a full table still serves lookups.
    EXPECT_EQ(atom("Extra"), a);            // known names still intern

    UAtom atoms[2];
    // Splitting goes on after a failure, and the name that could not be added is marked invalid in
    // its own place.
    ur_internAtoms(ut, "extra more", atoms);
    EXPECT_EQ(atoms[0], a);
    EXPECT_EQ(atoms[1], UR_INVALID_ATOM);
}

TEST_F(ScriptCore, FullAtomNamesThrow)
{
    ur_freeEnv(ut);
    // Room for the fixed names and a few bytes more.
    makeEnv(2048, 1000);
    const UEnvironment* env = ut->env;
    // A name takes its length plus one byte for the terminator, which is why the loop works with
    // left - 1.
    int32_t left = ur_avail(&env->atomNames) - env->atomNames.used;
    ASSERT_GT(left, 4);
    // Fill the names exactly, with names of at most 64 bytes.
    for (int i = 0; left > 0; ++i) {
        int len = (left - 1 > 64) ? 64 : left - 1;
        // With 66 bytes left, a 64-byte name would take 65 and leave 1, too little for another
        // name. One of 60 takes 61 and leaves 5, which a name of 4 fills exactly.
        if (left - 1 > 64 && left - 1 - 64 < 3)
            len = 60;                       // keep room for a last name
        if (len < 1)
            break;
        std::string name(len, 'a' + i % 26);
        // The names must differ, since a repeated one would find its existing atom and use no
        // space. The first letter moves on after 26 rounds, when the filling letter starts over.
        name[0] = 'A' + i / 26;
        ASSERT_NE(atom(name.c_str()), UR_INVALID_ATOM);
        left = ur_avail(&env->atomNames) - env->atomNames.used;
    }
    int32_t count = env->atomTable.used;
    EXPECT_EQ(atom("zz"), UR_INVALID_ATOM);
    EXPECT_EQ(errorText(), "Atom name buffer is full");
    // An atom whose name cannot be stored must not leave a record in the table.
    EXPECT_EQ(env->atomTable.used, count);
}

TEST(Environment, RefusesOversizedTables)
{
    UEnvironmentParams par;
    ur_envParam(&par);
    // A word cell keeps its atom in 16 bits, so 70000 atoms could not be numbered.
    par.atomLimit = 70000;
    EXPECT_EQ(ur_makeEnv(&par), nullptr);
    // The defaults are loaded again so that only one setting is out of range at a time.
    ur_envParam(&par);
    par.dtCount = 34;
    EXPECT_EQ(ur_makeEnv(&par), nullptr);
}

//----------------------------------------------------------------------------
// Store and holds

#ifndef UR_GC_STRESS
TEST_F(ScriptCore, FreshStoreAndReservationOrder)
{
    // Two records are taken from the start, the block at 0 and the context at 1, which leaves 64
    // of the 66 free.
    EXPECT_EQ(ut->store.used, 66);
    EXPECT_EQ(ut->freeCount, 64);
    EXPECT_EQ(ur_buffer(0)->type, UT_BLOCK);
    EXPECT_EQ(ur_buffer(1)->type, UT_CONTEXT);
    ASSERT_EQ(ut->holds.used, 2);

    UIndex ids[2];
    ur_genBuffers(ut, 1, ids);
    // Free records are handed out from the top down, 65 before 64.
    EXPECT_EQ(ids[0], 65);
    ur_genBuffers(ut, 1, ids);
    EXPECT_EQ(ids[0], 64);
}

TEST_F(ScriptCore, StoreGrowsByRequestPlusExtra)
{
    UIndex ids[64];
    const uint8_t types[64] = {};
    std::vector<uint8_t> blockTypes(64, UT_BLOCK);
    ur_generate(ut, 64, ids, blockTypes.data());
    // The holds keep the collector from taking these records back, so the next request has to grow
    // the store.
    for (UIndex id : ids)
        ur_holdBuffer(ut, id);
    EXPECT_EQ(ut->freeCount, 0);

    // Nothing is free and nothing can be collected.
    UIndex two[2];
    ur_generate(ut, 2, two, blockTypes.data());
    // The store grows by the 2 requested and 64 extra. New records start at the old end, 66, and
    // one request gets them in rising order.
    EXPECT_EQ(two[0], 66);
    EXPECT_EQ(two[1], 67);
    EXPECT_EQ(ut->store.used, 66 + 66);
    EXPECT_EQ(ut->freeCount, 64);
    (void) types;
}

TEST_F(ScriptCore, LargeLiveStoreGrowsByHalf)
{
    std::vector<uint8_t> blockTypes(1000, UT_BLOCK);
    std::vector<UIndex> ids(1000);
    std::vector<int> holds;
    // Reserves n records and holds each, so that a collection finds nothing to free. n must not
    // exceed 1000, the size of both arrays.
    auto reserveHeld = [&](int n) {
        ur_generate(ut, n, ids.data(), blockTypes.data());
        for (int i = 0; i < n; ++i)
            holds.push_back(ur_holdBuffer(ut, ids[i]));
    };
    reserveHeld(1000);
    // Uses up what the first request left free, so that the next one has to collect.
    reserveHeld(ut->freeCount);
    ASSERT_EQ(ut->freeCount, 0);

    // A collection that frees nothing grows the store by half.
    int32_t before = ut->store.used;
    reserveHeld(1);
    EXPECT_EQ(ids[0], before);
    // Half of the store is more than the request and its 64 extra, so half is what counts. One of
    // the new records goes to the request itself.
    EXPECT_EQ(ut->store.used, before + before / 2);
    EXPECT_EQ(ut->freeCount, before / 2 - 1);

    // One that frees more than the request and its extra, but less than a
    // quarter of the store, grows it as well.
    reserveHeld(ut->freeCount);
    // The 100 records released here are freed by the next collection. They would cover the
    // request, but they are less than a quarter of the store, so it grows as well.
    for (int i = 0; i < 100; ++i)
        ur_releaseBuffer(ut, holds[i]);
    before = ut->store.used;
    reserveHeld(1);
    EXPECT_EQ(ut->store.used, before + before / 2);
    // The 100 freed records and the new half, less the one just reserved.
    EXPECT_EQ(ut->freeCount, 100 + before / 2 - 1);
}

TEST_F(ScriptCore, StoreKeepsAsManyFreeRecordsAsTheCellsMarked)
{
    // A few records of many cells: the collection that finds the store
    // short grows it to as many free records as it marked cells, so the
    // next collection is that many reservations away.
    UIndex blk = ur_makeBlock(ut, 1000);
    // The hold keeps the block alive, so its 1000 cells are marked in each collection.
    ur_holdBuffer(ut, blk);
    UCell n;
    ur_setId(&n, UT_INT);
    for (int i = 0; i < 1000; ++i) {
        ur_int(&n) = i;
        ur_blkPush(ur_buffer(blk), &n);
    }
    std::vector<UIndex> ids(ut->freeCount + 1);
    // These records are not held, so the next reservation can collect them all, and the free count
    // must still reach the number of marked cells.
    ur_genBuffers(ut, (int) ids.size() - 1, ids.data());
    ASSERT_EQ(ut->freeCount, 0);
    ur_genBuffers(ut, 1, ids.data());
    EXPECT_GE(ut->freeCount, 1000);
}
#endif

TEST_F(ScriptCore, GenerateInitialisesByDatatype)
{
    UIndex ids[4];
    const uint8_t types[4] = {UT_VECTOR, UT_STRING, UT_PAREN, UT_BINARY};
    ur_generate(ut, 4, ids, types);
    // A vector starts out as 32-bit integers of 4 bytes.
    EXPECT_EQ(ur_buffer(ids[0])->elemSize, 4);
    EXPECT_EQ(ur_buffer(ids[0])->form, UR_ATOM_I32);
    EXPECT_EQ(ur_buffer(ids[1])->elemSize, 1);
    EXPECT_EQ(ur_buffer(ids[2])->elemSize, 16);
    // A binary starts with an element size of 0 and no memory, so its pointer must not be read
    // before something is added.
    EXPECT_EQ(ur_buffer(ids[3])->elemSize, 0);
    EXPECT_EQ(ur_buffer(ids[3])->ptr.v, nullptr);
}

TEST_F(ScriptCore, ReleasingTrailingHoldsShrinksTheList)
{
    // Holds made with the environment are already in the list, so counts are taken relative to
    // this one.
    int base = ut->holds.used;
    int a = ur_holdBuffer(ut, ur_makeBlock(ut, 0));
    int b = ur_holdBuffer(ut, ur_makeBlock(ut, 0));
    int c = ur_holdBuffer(ut, ur_makeBlock(ut, 0));
    EXPECT_EQ(ut->holds.used, base + 3);
    // The list is not closed up, because b and c are indexes into it and must stay valid.
    ur_releaseBuffer(ut, a);                // a hole in the middle
    EXPECT_EQ(ut->holds.used, base + 3);
    ur_releaseBuffer(ut, b);
    EXPECT_EQ(ut->holds.used, base + 3);
    ur_releaseBuffer(ut, c);                // takes the holes with it
    EXPECT_EQ(ut->holds.used, base);
}

TEST_F(ScriptCore, ThreadsShareAtomsButNotStores)
{
    UThread* t2 = ur_makeThread(ut);
    ASSERT_TRUE(t2);
    // The main thread is not counted, only those added to it.
    EXPECT_EQ(ut->env->threadCount, 1);
    EXPECT_EQ(t2->store.used, 66);
    UAtom a = ur_intern(t2, "shared-name", 11);
    EXPECT_EQ(atom("shared-name"), a);
    // Destroying the main thread is refused with 0, so ut stays usable.
    EXPECT_EQ(ur_destroyThread(ut), 0);     // the main thread stays
    EXPECT_EQ(ur_destroyThread(t2), 1);
    EXPECT_EQ(ut->env->threadCount, 0);
    ur_freeEnv(nullptr);                    // null is ignored
}

//----------------------------------------------------------------------------
// Errors

TEST_F(ScriptCore, ErrorMessagesAreCutAt255)
{
    std::string longText(300, 'e');
    // The text is passed as an argument and not as the format, so a percent sign in it could do no
    // harm. The result is 0, which lets a caller return it directly as its own failure.
    EXPECT_EQ(ur_error(ut, UR_ERR_SCRIPT, "%s", longText.c_str()), 0);
    const UCell* e = ut->stack.ptr.cell;
    ASSERT_TRUE(ur_is(e, UT_ERROR));
    EXPECT_EQ(e->error.errorType, UR_ERR_SCRIPT);
    EXPECT_EQ(errorText(), longText.substr(0, 255));
    EXPECT_EQ(ur_bufferEnv(ut, e->error.traceBlk)->used, 0);
    // An error replaces cell 0 instead of being pushed, so the stack does not grow.
    EXPECT_EQ(ut->stack.used, 1);           // cell 0 only, nothing pushed
}

TEST_F(ScriptCore, TraceEntriesAndSkipFlag)
{
    UCell blkC;
    UDataBuffer* blk = ur_makeBlockCell(ut, UT_BLOCK, 4, &blkC);
    for (int i = 0; i < 4; ++i)
        ur_blkAppendNew(blk, UT_NONE);
    // Pushing the cell keeps the block alive while the error makes its own buffers.
    ur_pushCell(ut, &blkC);

    ur_error(ut, UR_ERR_SCRIPT, "boom");
    UCell* e = ut->stack.ptr.cell;
    // The flag leaves out one trace entry and is cleared in doing so, so the next call records
    // again.
    ur_setFlags(e, UR_FLAG_ERROR_SKIP_TRACE);
    // The record is fetched again because the error made new buffers, which can grow the store and
    // move its records.
    blk = ur_bufferSeries(ut, &blkC);
    ur_traceError(ut, e, blkC.series.buf, blk->ptr.cell + 2);
    EXPECT_EQ(ur_flags(e) & UR_FLAG_ERROR_SKIP_TRACE, 0);
    EXPECT_EQ(ur_bufferEnv(ut, e->error.traceBlk)->used, 0);

    ur_traceError(ut, e, blkC.series.buf, blk->ptr.cell + 2);
    // This one takes a position instead of a cell pointer and adds to the error in stack cell 0.
    ur_appendTrace(ut, blkC.series.buf, 3);
    const UDataBuffer* trace = ur_bufferEnv(ut, e->error.traceBlk);
    ASSERT_EQ(trace->used, 2);
    EXPECT_EQ(trace->ptr.cell[0].series.buf, blkC.series.buf);
    EXPECT_EQ(trace->ptr.cell[0].series.it, 2);
    EXPECT_EQ(trace->ptr.cell[1].series.it, 3);
    // The entry is left open-ended, so it covers the block from the position to its end.
    EXPECT_EQ(trace->ptr.cell[1].series.end, -1);
}

TEST_F(ScriptCore, DefaultMethodsThrowTheirMessages)
{
    UCell a, b, res;
    ur_setId(&a, UT_INT);
    ur_setId(&b, UT_STRING);
    // Records of these datatypes have no operate method yet.
    EXPECT_EQ(ut->types[UT_STRING]->operate(ut, &a, &b, &res, UR_OP_ADD), 0);
    EXPECT_EQ(errorText(), "add operator is unset for types int! string!");
    // The message names the type of the cell passed in, int!, and not the datatype whose method
    // was called.
    EXPECT_EQ(ut->types[UT_UNSET]->select(ut, &a, &b, &res), nullptr);
    EXPECT_EQ(errorText(), "Select method is unset for type int!");

    UCell u1, u2;
    ur_setId(&u1, UT_UNSET);
    ur_setId(&u2, UT_UNSET);
    // Two unset values are not the same even though their types match, because the default
    // comparison gives 0.
    EXPECT_EQ(ur_same(ut, &u1, &u2), 0);
    EXPECT_EQ(ur_same(ut, &a, &b), 0);
}

TEST_F(ScriptCore, OutOfMemoryInTheStoreThrows)
{
    // Fail each allocation in turn while a large reservation runs: it either
    // succeeds or gives null with an Internal error, and never crashes.
    bool sawFailure = false;
    // 200 records are more than the 64 free in a fresh store, so the request has to allocate.
    std::vector<uint8_t> types(200, UT_BLOCK);
    for (long n = 1; n < 8; ++n) {
        // Each round starts from a fresh environment, so that n counts the same allocations each
        // time.
        ur_freeEnv(ut);
        makeEnv();
        UIndex ids[200];
        ur_memFailAfter(n);
        UDataBuffer* buf = ur_generate(ut, 200, ids, types.data());
        // Injection is switched off and the pending failure dropped before the checks, so neither
        // can upset the next environment.
        ur_memFailAfter(0);
        ur_memTakeFailure();
        if (!buf) {
            sawFailure = true;
            // The error has to reach cell 0 even though memory has just run out.
            const UCell* e = ut->stack.ptr.cell;
            ASSERT_TRUE(ur_is(e, UT_ERROR));
            EXPECT_EQ(e->error.errorType, UR_ERR_INTERNAL);
        }
    }
    // Without this the test would also pass if no allocation had failed.
    EXPECT_TRUE(sawFailure);
}

//----------------------------------------------------------------------------
// Pinned cells

TEST_F(ScriptCore, PinnedCellsSurviveGrowthAndFreeing)
{
    UCell blkC;
    UDataBuffer* blk = ur_makeBlockCell(ut, UT_BLOCK, 2, &blkC);
    ur_pushCell(ut, &blkC);
    UCell inner;
    ur_makeBlockCell(ut, UT_BLOCK, 0, &inner);
    // Making inner can move the records of the store, so blk has to be fetched again before it is
    // used.
    blk = ur_bufferSeries(ut, &blkC);
    ur_blkPush(blk, &inner);
    ur_blkAppendNew(blk, UT_NONE);

    // These point into the block's own memory and would dangle as soon as it grows or is freed, if
    // it were not for the pin.
    const UCell* it = blk->ptr.cell;
    const UCell* end = it + blk->used;
    {
        // The pin covers the cells from it up to end and lasts until the closing brace.
        UPinScope pin(ut, it, end);
        // Growing moves the block; the pinned cells stay readable.
        for (int i = 0; i < 100; ++i)
            ur_blkAppendNew(ur_bufferSeries(ut, &blkC), UT_NONE);
        // Shows that the block really moved, as otherwise the check after it would prove nothing.
        EXPECT_NE(ur_bufferSeries(ut, &blkC)->ptr.cell, it);
        EXPECT_TRUE(ur_is(it, UT_BLOCK));

        // Emptying the block and collecting keeps what the pinned cells name.
        ur_bufferSeries(ut, &blkC)->used = 0;
        ur_recycle(ut);
        EXPECT_EQ(ur_buffer(inner.series.buf)->type, UT_BLOCK);

        // Freeing sets the memory aside as well.
        ur_arrFree(ur_bufferSeries(ut, &blkC));
        EXPECT_TRUE(ur_is(it + 1, UT_NONE));
        (void) end;
    }
    // With the pin gone nothing refers to inner any longer, since the C++ local does not count.
    // Its record is freed, which shows as type 0.
    ur_recycle(ut);
    EXPECT_EQ(ur_buffer(inner.series.buf)->type, 0);
}

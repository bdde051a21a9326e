// The built-in datatypes through their method records, and the dispatch
// rule: an operation on two values runs the method of the larger datatype
// id.

#include "types_fixture.h"

#include <cstring>
#include <vector>

// A value of each built-in datatype that lives in one cell, with its two
// text forms; make and convert from it give an equal value of the same
// datatype, and only the datatypes with elements select by index.
TEST_F(TypesTest, RecordsHoldTheirMethods)
{
    struct Case {
        int id;
        const char* name;
        UCell sample;
        const char* mold;
        const char* form;
        bool selects;
    };
    UCell a = charCell('a');
    const Case cases[] = {
        {UT_DATATYPE, "datatype!", datatypeCell({UT_INT}), "int!", "int!", false},
        {UT_NONE, "none!", noneCell(), "none", "none", false},
        {UT_LOGIC, "logic!", logicCell(1), "true", "true", false},
        {UT_CHAR, "char!", a, "'a'", "a", false},
        {UT_INT, "int!", intCell(-7), "-7", "-7", false},
        {UT_DOUBLE, "double!", doubleCell(2.5), "2.5", "2.5", false},
        {UT_TIME, "time!", realCell(90.0, UT_TIME), "0:01:30.0", "0:01:30.0", false},
        {UT_COORD, "coord!", coordCell({3, -4}), "3,-4", "3,-4", true},
        {UT_VEC3, "vec3!", vec3Cell(1, 2, 3), "1.0,2.0,3.0", "1.0,2.0,3.0", true},
        {UT_WORD, "word!", wordCell("w"), "w", "w", false},
        {UT_LITWORD, "lit-word!", wordCell("w", UT_LITWORD), "'w", "w", false},
        {UT_SETWORD, "set-word!", wordCell("w", UT_SETWORD), "w:", "w", false},
        {UT_GETWORD, "get-word!", wordCell("w", UT_GETWORD), ":w", "w", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ut->types[c.id]);
        EXPECT_STREQ(ut->types[c.id]->name, c.name);
        EXPECT_STREQ(ur_atomCStr(ut, c.id), c.name);
        EXPECT_EQ(mold(c.sample), c.mold);
        EXPECT_EQ(form(c.sample), c.form);

        // make datatype! gives the datatype of its spec.
        UCell made;
        ASSERT_TRUE(make(c.id, c.sample, &made)) << errorText();
        EXPECT_EQ(ur_type(&made), c.id);
        if (c.id == UT_DATATYPE) {
            EXPECT_EQ(mold(made), "datatype!");
        } else {
            EXPECT_TRUE(ur_equal(ut, &made, &c.sample));
            ASSERT_TRUE(ut->types[c.id]->convert(ut, &c.sample, &made)) << errorText();
            EXPECT_TRUE(ur_equal(ut, &made, &c.sample));
        }

        UCell sel = intCell(1), tmp;
        ur_setId(ut->stack.ptr.cell, UT_UNSET);
        const UCell* got = ut->types[c.id]->select(ut, &c.sample, &sel, &tmp);
        if (c.selects) {
            ASSERT_TRUE(got) << errorText();
            EXPECT_EQ(mold(*got), c.id == UT_COORD ? "3" : "1.0");
        } else {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(errorText(), std::string("Select method is unset for type ") + c.name);
        }

        // A value that refers to no buffer is the same in shared storage,
        // and copying gives the same cell.
        UCell shared = c.sample;
        ut->types[c.id]->toShared(&shared);
        if (!ur_isWordType(c.id)) {
            EXPECT_EQ(std::memcmp(&shared, &c.sample, sizeof shared), 0);
        }
        UCell copied;
        ut->types[c.id]->copy(ut, &c.sample, &copied);
        EXPECT_EQ(std::memcmp(&copied, &c.sample, sizeof copied), 0);
    }

    // unset! and option! are made from nothing; option! words still print.
    UCell res = intCell(5);
    ASSERT_TRUE(make(UT_OPTION, intCell(3), &res));
    EXPECT_EQ(ur_type(&res), UT_UNSET);
    EXPECT_EQ(mold(wordCell("w", UT_OPTION)), "/w");
    EXPECT_STREQ(ut->types[UT_OPTION]->name, "option!");
}

// Words keep the context they are bound to alive and take it to shared
// storage; a vector keeps its buffer; no datatype of the value layer binds
// or recycles on its own, and two ids have no datatype.
TEST_F(TypesTest, EveryRecordHasNoRecycleAndTheDefaultBind)
{
    EXPECT_EQ(ut->types[UT_TYPE07], nullptr);
    EXPECT_EQ(ut->types[UT_TYPE12], nullptr);

    UCell* ctxC = ur_push(ut, UT_NONE);
    UIndex ctxN = ur_makeContext(ut, 4);
    ASSERT_GT(ctxN, 0);
    ur_initSeries(ctxC, UT_CONTEXT, ctxN);
    UCell w = wordCell("w");
    w.word.binding = UR_BIND_THREAD;
    w.word.ctx = ctxN;
    *ctxC = w;                  // only the word names the context now
    UCell* vec = ur_push(ut, UT_NONE);
    ASSERT_TRUE(ur_makeVectorCell(ut, UR_ATOM_I32, 4, vec));
    UIndex vecN = vec->series.buf;
    UCell loose;
    ASSERT_TRUE(ur_makeVectorCell(ut, UR_ATOM_I32, 4, &loose));
    ur_recycle(ut);
    EXPECT_EQ(ur_buffer(ctxN)->type, UT_CONTEXT);
    EXPECT_EQ(ur_buffer(vecN)->type, UT_VECTOR);
    EXPECT_NE(ur_buffer(loose.series.buf)->type, UT_VECTOR);

    ut->types[UT_WORD]->toShared(&w);
    EXPECT_EQ(w.word.binding, UR_BIND_ENV);
    EXPECT_EQ(w.word.ctx, -ctxN);
    UCell v = *vec;
    ut->types[UT_VECTOR]->toShared(&v);
    EXPECT_EQ(v.series.buf, -vecN);

    // Binding a block of every datatype changes only its words.
    UCell* blk = pushBlock({intCell(1), noneCell(), coordCell({1, 2}), wordCell("w"),
                            *vec, doubleCell(1.5)});
    UDataBuffer* ctx = ur_buffer(ctxN);
    ASSERT_GE(ur_ctxAddWordI(ctx, atom("w")), 0);
    ur_ctxSort(ctx);
    UDataBuffer* b = ur_bufferSeriesM(ut, blk);
    std::vector<UCell> before(b->ptr.cell, b->ptr.cell + b->used);
    ur_bind(ut, b, ur_buffer(ctxN), UR_BIND_THREAD);
    b = ur_bufferSeriesM(ut, blk);
    for (int32_t i = 0; i < b->used; ++i) {
        SCOPED_TRACE(i);
        if (ur_isWordType(ur_type(b->ptr.cell + i)))
            EXPECT_EQ(b->ptr.cell[i].word.binding, UR_BIND_THREAD);
        else
            EXPECT_EQ(std::memcmp(b->ptr.cell + i, &before[i], sizeof(UCell)), 0);
    }
}

// Through its series methods a vector picks, pokes, grows, shrinks, turns
// round and finds its elements, and copies into a buffer of its own.
TEST_F(TypesTest, VectorSeriesSlots)
{
    const USeriesTypeMethods* st = ur_seriesMethods(ut, UT_VECTOR);
    UCell* vec = ur_push(ut, UT_NONE);
    ASSERT_TRUE(ur_makeVectorCell(ut, UR_ATOM_I32, 0, vec));
    auto buf = [&] { return ur_bufferSeriesM(ut, vec); };
    for (int n : {10, 20, 30}) {
        UCell v = intCell(n);
        ASSERT_TRUE(st->append(ut, buf(), &v));
    }
    UCell one = intCell(5);
    ASSERT_TRUE(st->insert(ut, buf(), 0, &one, 1));
    EXPECT_EQ(mold(*vec), "#[5 10 20 30]");
    UCell got;
    st->pick(buf(), 2, &got);
    EXPECT_EQ(mold(got), "20");
    UCell nine = intCell(9);
    st->poke(buf(), 0, &nine);
    EXPECT_EQ(mold(*vec), "#[9 10 20 30]");

    USeriesSlice si;
    UCell whole = *vec;
    ASSERT_TRUE(ur_seriesSliceM(ut, &si, &whole));
    UCell twenty = intCell(20);
    EXPECT_EQ(st->find(ut, &si, &twenty, 0), 2);
    st->reverse(&si);
    EXPECT_EQ(mold(*vec), "#[30 20 10 9]");
    UCell seven = intCell(7);
    ASSERT_TRUE(st->change(ut, &si, &seven, 0));
    EXPECT_EQ(mold(*vec), "#[7 20 10 9]");
    ASSERT_TRUE(ur_seriesSliceM(ut, &si, &whole));
    st->remove(ut, &si, 2);
    EXPECT_EQ(mold(*vec), "#[10 9]");

    UCell* copy = ur_push(ut, UT_NONE);
    st->dt.copy(ut, vec, copy);
    EXPECT_NE(copy->series.buf, vec->series.buf);
    EXPECT_EQ(mold(*copy), "#[10 9]");
}

TEST_F(TypesTest, TwoOperandsRunTheLargerIdsMethodInTheirOwnOrder)
{
    UCell* s = pushString("x");
    UCell res;
    EXPECT_EQ(thrown([&] { return operate(intCell(1), *s, UR_OP_ADD, &res); }),
              "add operator is unset for types int! string!");
    EXPECT_EQ(thrown([&] { return operate(*s, intCell(1), UR_OP_ADD, &res); }),
              "add operator is unset for types string! int!");
    // Operator names come from the code taken modulo 8.
    EXPECT_EQ(thrown([&] { return operate(*s, *s, 8 + UR_OP_XOR, &res); }),
              "xor operator is unset for types string! string!");

    // int! 1 and double! 1.0 meet in double!'s compare; char! and int! of
    // the same code in int!'s.
    UCell one = intCell(1), oneD = doubleCell(1.0), a = charCell('a');
    UCell codeA = intCell('a');
    EXPECT_TRUE(ur_equal(ut, &one, &oneD));
    EXPECT_TRUE(ur_equal(ut, &oneD, &one));
    EXPECT_TRUE(ur_equal(ut, &a, &codeA));
    EXPECT_EQ(ur_compare(ut, &oneD, &codeA), -1);
    EXPECT_EQ(ur_compare(ut, &codeA, &oneD), 1);
}

TEST_F(TypesTest, SameNeedsOneDatatype)
{
    UCell u = unsetCell(), one = intCell(1), oneD = doubleCell(1.0);
    EXPECT_FALSE(ur_same(ut, &u, &u));
    EXPECT_FALSE(ur_same(ut, &one, &oneD));
    EXPECT_TRUE(ur_same(ut, &one, &one));
}

TEST_F(TypesTest, DefaultMethods)
{
    UCell u = unsetCell(), res = intCell(5);
    EXPECT_EQ(mold(u), "~unset!~");
    EXPECT_EQ(form(u), "~unset!~");
    EXPECT_EQ(mold(u, UR_ENC_UCS2), "~unset!~");
    ASSERT_TRUE(make(UT_UNSET, intCell(3), &res));
    EXPECT_EQ(ur_type(&res), UT_UNSET);
    for (int test = 0; test <= 4; ++test)
        EXPECT_EQ(unset_compare(ut, &u, &u, test), 0);

    UCell t = logicCell(1), sel = intCell(1), tmp;
    ur_setId(ut->stack.ptr.cell, UT_UNSET);
    EXPECT_EQ(ut->types[UT_LOGIC]->select(ut, &t, &sel, &tmp), nullptr);
    EXPECT_EQ(errorText(), "Select method is unset for type logic!");
}

TEST_F(TypesTest, OperatorsADatatypeLacksNameTheOperatorAndBothTypes)
{
    struct Case {
        UCell a, b;
        uint8_t ops;        // bit n: operator n is unset for this pair
    };
    UCell* vec = ur_push(ut, UT_NONE);
    ASSERT_TRUE(ur_makeVectorCell(ut, UR_ATOM_I32, 0, vec));
    const std::vector<Case> cases = {
        {unsetCell(), unsetCell(), 0xFF},
        {datatypeCell({UT_INT}), noneCell(), 0xFF},
        {noneCell(), noneCell(), 0xFF},
        {logicCell(1), logicCell(0), 0x1F},
        {intCell(1), logicCell(1), 0x1F},
        {vec3Cell(1, 2, 3), intCell(2), 0xF0},
        {wordCell("w"), wordCell("w", UT_OPTION), 0xFF},
        {*vec, intCell(1), 0xFF},
    };
    for (const Case& c : cases) {
        for (int op = 0; op < 8; ++op) {
            SCOPED_TRACE(mold(c.a) + " " + operatorNames[op] + " " + mold(c.b));
            UCell res;
            std::string expect;
            if (c.ops & (1 << op))
                expect = std::string(operatorNames[op]) + " operator is unset for types " +
                         ur_atomCStr(ut, ur_type(&c.a)) + " " + ur_atomCStr(ut, ur_type(&c.b));
            EXPECT_EQ(thrown([&] { return operate(c.a, c.b, op, &res); }), expect);
        }
    }
}

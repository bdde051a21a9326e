// The method records of the built-in datatypes and the dispatch rule: an
// operation on two values runs the method of the larger datatype id.

#include "types_fixture.h"

#include <vector>

namespace {

struct RecordSlots {
    int id;
    const char* name;
    int (*make)(UThread*, const UCell*, UCell*);
    int (*convert)(UThread*, const UCell*, UCell*);
    int (*compare)(UThread*, const UCell*, const UCell*, int);
    int (*operate)(UThread*, const UCell*, const UCell*, UCell*, int);
    const UCell* (*select)(UThread*, const UCell*, const UCell*, UCell*);
    void (*toString)(UThread*, const UCell*, UDataBuffer*, int);
    void (*toText)(UThread*, const UCell*, UDataBuffer*, int);
    void (*mark)(UThread*, UCell*);
    void (*toShared)(UCell*);
};

const RecordSlots recordTable[] = {
    {UT_UNSET, "unset!", unset_make, unset_make, unset_compare, unset_operate,
     unset_select, unset_toString, unset_toString, unset_mark, unset_toShared},
    {UT_DATATYPE, "datatype!", datatype_make, datatype_make, datatype_compare,
     unset_operate, unset_select, datatype_toString, datatype_toString,
     unset_mark, unset_toShared},
    {UT_NONE, "none!", none_make, none_make, none_compare, unset_operate,
     unset_select, none_toString, none_toString, unset_mark, unset_toShared},
    {UT_LOGIC, "logic!", logic_make, logic_make, logic_compare, logic_operate,
     unset_select, logic_toString, logic_toString, unset_mark, unset_toShared},
    {UT_CHAR, "char!", char_make, char_make, int_compare, int_operate,
     unset_select, char_toString, char_toText, unset_mark, unset_toShared},
    {UT_INT, "int!", int_make, int_make, int_compare, int_operate,
     unset_select, int_toString, int_toString, unset_mark, unset_toShared},
    {UT_DOUBLE, "double!", decimal_make, decimal_make, decimal_compare,
     decimal_operate, unset_select, decimal_toString, decimal_toString,
     unset_mark, unset_toShared},
    {UT_TIME, "time!", time_make, time_make, time_compare, decimal_operate,
     unset_select, time_toString, time_toString, unset_mark, unset_toShared},
    {UT_DATE, "date!", date_make, date_make, time_compare, date_operate,
     unset_select, date_toString, date_toString, unset_mark, unset_toShared},
    {UT_COORD, "coord!", coord_make, coord_make, coord_compare, coord_operate,
     coord_select, coord_toString, coord_toString, unset_mark, unset_toShared},
    {UT_VEC3, "vec3!", vec3_make, vec3_make, vec3_compare, vec3_operate,
     vec3_select, vec3_toString, vec3_toString, unset_mark, unset_toShared},
    {UT_WORD, "word!", word_make, word_make, word_compare, unset_operate,
     unset_select, word_toString, word_toString, word_mark, word_toShared},
    {UT_LITWORD, "lit-word!", litword_make, litword_make, word_compare,
     unset_operate, unset_select, litword_toString, word_toString, word_mark,
     word_toShared},
    {UT_SETWORD, "set-word!", setword_make, setword_make, word_compare,
     unset_operate, unset_select, setword_toString, word_toString, word_mark,
     word_toShared},
    {UT_GETWORD, "get-word!", getword_make, getword_make, word_compare,
     unset_operate, unset_select, getword_toString, word_toString, word_mark,
     word_toShared},
    {UT_OPTION, "option!", unset_make, unset_make, word_compare, unset_operate,
     unset_select, option_toString, option_toString, word_mark, word_toShared},
    {UT_VECTOR, "vector!", vector_make, vector_convert, vector_compare,
     unset_operate, vector_select, vector_toString, vector_toText,
     binary_mark, binary_toShared},
};

} // namespace

TEST_F(TypesTest, RecordsHoldTheirMethods)
{
    for (const RecordSlots& r : recordTable) {
        SCOPED_TRACE(r.name);
        const UTypeMethods* dt = ut->types[r.id];
        ASSERT_TRUE(dt);
        EXPECT_STREQ(dt->name, r.name);
        EXPECT_STREQ(ur_atomCStr(ut, r.id), r.name);
        EXPECT_EQ(dt->make, r.make);
        EXPECT_EQ(dt->convert, r.convert);
        EXPECT_EQ(dt->compare, r.compare);
        EXPECT_EQ(dt->operate, r.operate);
        EXPECT_EQ(dt->select, r.select);
        EXPECT_EQ(dt->toString, r.toString);
        EXPECT_EQ(dt->toText, r.toText);
        EXPECT_EQ(dt->mark, r.mark);
        EXPECT_EQ(dt->toShared, r.toShared);
        if (r.id != UT_VECTOR) {
            EXPECT_EQ(dt->copy, unset_copy);
            EXPECT_EQ(dt->destroy, unset_destroy);
            EXPECT_EQ(dt->markBuf, nullptr);
        }
    }
}

TEST_F(TypesTest, EveryRecordHasNoRecycleAndTheDefaultBind)
{
    EXPECT_EQ(ut->types[UT_TYPE07], nullptr);
    EXPECT_EQ(ut->types[UT_TYPE12], nullptr);
    for (int id = 0; id < UT_BI_COUNT; ++id) {
        const UTypeMethods* dt = ut->types[id];
        if (!dt)
            continue;
        SCOPED_TRACE(dt->name);
        EXPECT_EQ(dt->recycle, nullptr);
        EXPECT_EQ(dt->bind, unset_bind);
    }
}

TEST_F(TypesTest, VectorSeriesSlots)
{
    const USeriesTypeMethods* st = ur_seriesMethods(ut, UT_VECTOR);
    EXPECT_EQ(st->dt.copy, vector_copy);
    EXPECT_EQ(st->dt.destroy, ur_arrFree);
    EXPECT_EQ(st->dt.markBuf, nullptr);
    EXPECT_EQ(st->pick, vector_pick);
    EXPECT_EQ(st->poke, vector_poke);
    EXPECT_EQ(st->append, vector_append);
    EXPECT_EQ(st->insert, vector_insert);
    EXPECT_EQ(st->change, vector_change);
    EXPECT_EQ(st->remove, vector_remove);
    EXPECT_EQ(st->reverse, vector_reverse);
    EXPECT_EQ(st->find, vector_find);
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

// vector!: element forms and their conversions, make, convert, copy,
// compare, select, the text forms and the series methods.

#include "types_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The tests push vector! cells on the data stack, run an operation on them directly or through the
// datatype's method table, and mostly check the molded text of the result. pushVector fills its
// vectors through vector_append, so the conversions checked by the first test also shape the data
// of the later ones. Functions that change, remove, reverse or find take a USeriesSlice, which
// slice derives from a cell and the test then narrows by hand. In the expected texts the i32 and
// f32 forms have no prefix before the #[, while i16, u16, u32 and f64 do.
class VectorTest : public TypesTest {
protected:
    // A vector! of the form on the data stack holding the values.
    UCell* pushVector(int form, std::initializer_list<UCell> values)
    {
        UCell* cell = ur_push(ut, UT_NONE);
        EXPECT_TRUE(ur_makeVectorCell(ut, form, 0, cell));
        // A value may add more than one element: a vec3! gives three, so {vec3Cell(-1, 0, 70000)}
        // in the u16 form makes 65535 0 4464.
        for (const UCell& v : values)
            EXPECT_TRUE(vector_append(ut, buffer(cell), &v));
        return cell;
    }

    UDataBuffer* buffer(const UCell* cell) { return ur_bufferSeries(ut, cell); }

    // The whole buffer in loadable form, whatever the cell's slice.
    std::string all(const UCell* cell)
    {
        // The slice is widened on a copy, so the caller's cell keeps its own position and end.
        UCell whole = *cell;
        whole.series.it = 0;
        // An end of -1 leaves the slice open, so it runs to the last element whatever the buffer
        // holds.
        whole.series.end = -1;
        return mold(whole);
    }

    // The slice is separate from the cell. Moving its it or end afterwards leaves the cell alone,
    // so mold of the cell still shows the whole vector after an operation on part of it.
    USeriesSlice slice(const UCell* cell)
    {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, cell);
        return si;
    }
};

} // namespace

// Writes each value into a fresh vector and reads the result back as text, then picks single
// elements to see which datatype a read gives.
TEST_F(VectorTest, ElementFormsConvertOnWriteAndRead)
{
    struct Case {
        int form;
        UCell value;
        const char* mold;
    };
    // Integer forms keep the low bits of the value: 70000 - 65536 is 4464 in 16 bits, and
    // 3000000000 - 4294967296 is -1294967296 in 32. Decimals lose their fraction toward zero
    // first, so 70000.9 also ends as 4464 and -2.7 as -2. NaN gives 0, and 1e30 gives -1. An int!
    // bound for f32 passes through 32 bits too, which makes 0x100000002 into 2.0. The nearest f32
    // to 0.1 shows as 0.100000001, while f64 keeps enough digits to show 0.1.
    const std::vector<Case> cases = {
        {UR_ATOM_I16, intCell(70000), "i16#[4464]"},
        {UR_ATOM_I16, intCell(-1), "i16#[-1]"},
        {UR_ATOM_I16, doubleCell(-2.7), "i16#[-2]"},
        {UR_ATOM_I16, doubleCell(70000.9), "i16#[4464]"},
        {UR_ATOM_U16, intCell(-1), "u16#[65535]"},
        {UR_ATOM_U16, charCell('a'), "u16#[97]"},
        {UR_ATOM_I32, intCell(3000000000LL), "#[-1294967296]"},
        {UR_ATOM_I32, doubleCell(2.7), "#[2]"},
        {UR_ATOM_I32, doubleCell(NAN), "#[0]"},
        {UR_ATOM_I32, doubleCell(1e30), "#[-1]"},
        {UR_ATOM_U32, intCell(3000000000LL), "u32#[-1294967296]"},
        {UR_ATOM_F32, intCell(5), "#[5.0]"},
        {UR_ATOM_F32, intCell(0x100000002LL), "#[2.0]"},
        {UR_ATOM_F32, doubleCell(0.1), "#[0.100000001]"},
        {UR_ATOM_F64, intCell(-3), "f64#[-3.0]"},
        {UR_ATOM_F64, doubleCell(1.5), "f64#[1.5]"},
        {UR_ATOM_F64, doubleCell(0.1), "f64#[0.1]"},
        {UR_ATOM_I32, vec3Cell(1.9f, -2.9f, 3), "#[1 -2 3]"},
        {UR_ATOM_U16, vec3Cell(-1, 0, 70000), "u16#[65535 0 4464]"},
        {UR_ATOM_F64, vec3Cell(0.5f, 1, 2), "f64#[0.5 1.0 2.0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mold);
        UCell* v = pushVector(c.form, {c.value});
        EXPECT_EQ(mold(*v), c.mold);
    }

    // Reading: u32 reads as signed, f32 as double!.
    UCell* v = pushVector(UR_ATOM_U32, {intCell(3000000000LL)});
    UCell res;
    vector_pick(buffer(v), 0, &res);
    EXPECT_EQ(ur_type(&res), UT_INT);
    // The unsigned element comes back as the negative number with the same 32 bits, not as the
    // value written.
    EXPECT_EQ(ur_int(&res), 3000000000LL - 4294967296LL);
    v = pushVector(UR_ATOM_F32, {doubleCell(0.5)});
    vector_pick(buffer(v), 0, &res);
    EXPECT_EQ(ur_type(&res), UT_DOUBLE);
    // 0.5 has an exact binary form, so the way through f32 loses nothing and an exact comparison
    // holds.
    EXPECT_EQ(ur_double(&res), 0.5);
}

// make takes a word! that names the element form and gives an empty vector, while convert takes a
// number and gives a vector of that one element.
TEST_F(VectorTest, MakeAndConvert)
{
    UCell res;
    for (const char* name : {"i16", "u16", "i32", "u32", "f32", "f64"}) {
        UCell w = wordCell(name);
        ASSERT_TRUE(make(UT_VECTOR, w, &res)) << name;
        EXPECT_EQ(ur_type(&res), UT_VECTOR);
        EXPECT_EQ(buffer(&res)->used, 0);
        // The buffer's form is the atom of the name itself, so the two can be compared directly.
        EXPECT_EQ(buffer(&res)->form, atom(name));
        EXPECT_EQ(buffer(&res)->elemSize, ur_vecFormSize(atom(name)));
    }
    // Both the name and the datatype of the argument are checked: i8 is a word! but no element
    // form, and 'i16 names a form but is a lit-word!.
    EXPECT_EQ(thrown([&] { return make(UT_VECTOR, wordCell("i8"), &res); }),
              "Invalid vector! type i8");
    EXPECT_EQ(thrown([&] { return make(UT_VECTOR, wordCell("i16", UT_LITWORD), &res); }),
              "make vector! expected word!");

    const UTypeMethods* dt = ut->types[UT_VECTOR];
    UCell* out = ur_push(ut, UT_NONE);
    // An int! converts to the i32 form and keeps its low 32 bits, so 0x100000007 becomes 7.
    UCell n = intCell(0x100000007LL);
    ASSERT_TRUE(dt->convert(ut, &n, out));
    EXPECT_EQ(mold(*out), "#[7]");
    UCell d = doubleCell(2.5);
    ASSERT_TRUE(dt->convert(ut, &d, out));
    EXPECT_EQ(mold(*out), "#[2.5]");
    // A double! converts to f32 and not f64, so a value such as 0.1 loses precision here.
    EXPECT_EQ(buffer(out)->form, UR_ATOM_F32);
    // The same word that make accepts is refused by convert.
    UCell w = wordCell("i16");
    EXPECT_EQ(thrown([&] { return dt->convert(ut, &w, out); }),
              "convert vector! expected int!/double!");
}

TEST_F(VectorTest, CopyTakesTheSlice)
{
    UCell* v = pushVector(UR_ATOM_I16, {intCell(1), intCell(2), intCell(3), intCell(4)});
    // The end is exclusive: from 1 up to 3 the slice holds the elements 2 and 3.
    v->series.it = 1;
    v->series.end = 3;
    UCell* copy = ur_push(ut, UT_NONE);
    ut->types[UT_VECTOR]->copy(ut, v, copy);
    // The copy must have a buffer of its own, or a later change to one vector would show in the
    // other.
    EXPECT_NE(copy->series.buf, v->series.buf);
    EXPECT_EQ(mold(*copy), "i16#[2 3]");

    // Into the source cell itself.
    ut->types[UT_VECTOR]->copy(ut, v, v);
    // all ignores the cell's slice, so this shows that the new buffer holds just the two copied
    // elements and that the cell no longer refers to the old four.
    EXPECT_EQ(all(v), "i16#[2 3]");
}

// Runs five comparisons on pairs that differ in buffer, form, content or position.
TEST_F(VectorTest, CompareUnderEachTest)
{
    UCell* a = pushVector(UR_ATOM_I32, {intCell(1), intCell(2)});
    UCell* b = pushVector(UR_ATOM_I32, {intCell(1), intCell(2)});
    UCell* c = pushVector(UR_ATOM_I16, {intCell(1), intCell(2)});
    UCell* d = pushVector(UR_ATOM_I32, {intCell(1), intCell(3)});
    UCell* e = pushVector(UR_ATOM_I32, {intCell(9), intCell(1), intCell(2)});
    // The slice skips the 9, so e compares as 1 2 although its buffer holds three elements.
    e->series.it = 1;
    UCell* f = pushVector(UR_ATOM_I32, {});
    UCell* g = pushVector(UR_ATOM_I32, {});
    struct Case {
        const UCell* x;
        const UCell* y;
        // The results in order: same, equal, equal with case, compare, compare with case.
        int expect[5];
    };
    // Vectors with equal elements in different buffers are equal but not the same. A different
    // form makes them unequal even when the numbers agree, as with a and c. The ordering tests
    // give 0 for a and d too, whose elements differ, so a 0 from ur_compare does not mean that two
    // vectors are equal.
    const std::vector<Case> cases = {
        {a, a, {1, 1, 1, 0, 0}},
        {a, b, {0, 1, 1, 0, 0}},
        {a, c, {0, 0, 0, 0, 0}},
        {a, d, {0, 0, 0, 0, 0}},
        {a, e, {0, 1, 1, 0, 0}},
        {f, g, {0, 1, 1, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(mold(*k.x) + " vs " + mold(*k.y));
        EXPECT_EQ(ur_same(ut, k.x, k.y), k.expect[0]);
        EXPECT_EQ(ur_equal(ut, k.x, k.y), k.expect[1]);
        EXPECT_EQ(ur_equalCase(ut, k.x, k.y), k.expect[2]);
        EXPECT_EQ(ur_compare(ut, k.x, k.y), k.expect[3]);
        EXPECT_EQ(ur_compareCase(ut, k.x, k.y), k.expect[4]);
    }
    UCell* s = pushString("x");
    // A string! and a vector! are tried in both orders, so the result does not depend on which one
    // comes first.
    EXPECT_FALSE(ur_equal(ut, s, a));
    EXPECT_FALSE(ur_equal(ut, a, s));
}

// Selection counts from the cell's position, with 1 for the element there. The buffer index is the
// position plus n less 1: with a position of 1, n = 2 reads index 2, which is 30.
TEST_F(VectorTest, SelectReadsFromThePosition)
{
    UCell* v = pushVector(UR_ATOM_I16, {intCell(10), intCell(20), intCell(30)});
    v->series.it = 1;
    UCell tmp, sel;
    struct Case {
        int64_t n;
        const char* expect;
    };
    // 0 reaches back to the element before the position, index 0, while -1 and 3 fall outside the
    // buffer and give none. 0x100000001 would read as 1 and give 20 if it were cut to 32 bits, so
    // the range check has to use the full number.
    for (Case c : {Case{1, "20"}, {2, "30"}, {0, "10"}, {3, "none"}, {-1, "none"},
                   {0x100000001LL, "none"}}) {
        sel = intCell(c.n);
        // Vector elements are not stored as cells, so select builds the result in tmp and returns
        // its address.
        ASSERT_EQ(ut->types[UT_VECTOR]->select(ut, v, &sel, &tmp), &tmp);
        EXPECT_EQ(mold(tmp), c.expect) << c.n;
    }
    sel = wordCell("x");
    EXPECT_EQ(thrown([&] {
        return ut->types[UT_VECTOR]->select(ut, v, &sel, &tmp) != nullptr;
    }), "vector select expected int!");
}

// mold writes text that names the form and can be loaded again, while form writes the bare
// elements with spaces between them.
TEST_F(VectorTest, BothTextForms)
{
    UCell* i32 = pushVector(UR_ATOM_I32, {intCell(1), intCell(2)});
    EXPECT_EQ(mold(*i32), "#[1 2]");
    EXPECT_EQ(form(*i32), "1 2");
    UCell* f64 = pushVector(UR_ATOM_F64, {doubleCell(1.5)});
    EXPECT_EQ(mold(*f64), "f64#[1.5]");
    EXPECT_EQ(form(*f64), "1.5");
    UCell* u16 = pushVector(UR_ATOM_U16, {});
    EXPECT_EQ(mold(*u16), "u16#[]");
    EXPECT_EQ(form(*u16), "");
    EXPECT_EQ(mold(*i32, UR_ENC_UCS2), "#[1 2]");

    // An empty vector's plain form leaves the text before it alone.
    UDataBuffer str;
    // This string buffer is a local one, not held by a cell, so the test frees it itself.
    ur_strInit(&str, UR_ENC_LATIN1, 0);
    ur_strAppendCStr(&str, "a ");
    ur_toText(ut, u16, &str);
    EXPECT_EQ(utf8(&str), "a ");
    ur_arrFree(&str);
}

TEST_F(VectorTest, PickAndPoke)
{
    UCell* v = pushVector(UR_ATOM_I32, {intCell(1), intCell(2), intCell(3), intCell(4)});
    UDataBuffer* buf = buffer(v);
    UCell res;
    // Index 4 is one past the last of four elements. Picking outside the buffer, on either side,
    // gives none and throws no error.
    vector_pick(buf, 4, &res);
    EXPECT_EQ(ur_type(&res), UT_NONE);
    vector_pick(buf, -1, &res);
    EXPECT_EQ(ur_type(&res), UT_NONE);

    // Poking converts like appending, so 9.9 is stored as 9.
    UCell d = doubleCell(9.9), n = noneCell(), v3 = vec3Cell(7, 8, 9);
    vector_poke(buf, 0, &d);
    vector_poke(buf, 1, &n);        // ignored
    vector_poke(buf, 4, &d);        // ignored
    // From index 2 there is room for two elements, so 7 and 8 are written and the 9 is dropped.
    // Poke does not make the vector longer.
    vector_poke(buf, 2, &v3);       // as many components as fit
    EXPECT_EQ(mold(*v), "#[9 2 7 8]");
}

TEST_F(VectorTest, Append)
{
    UCell* v = pushVector(UR_ATOM_I32, {intCell(1)});
    UCell* bin = ur_push(ut, UT_NONE);
    UDataBuffer* b = ur_makeBinaryCell(ut, 6, bin);
    // The bytes are taken as raw elements in the machine's order. On a little-endian machine the
    // first four make the i32 2, and the 5 and 6 left over are too few for another element and are
    // dropped.
    const uint8_t bytes[6] = {2, 0, 0, 0, 5, 6};
    ur_binAppendData(b, bytes, 6);
    ASSERT_TRUE(vector_append(ut, buffer(v), bin));
    EXPECT_EQ(mold(*v), "#[1 2]");

    UCell* other = pushVector(UR_ATOM_I32, {intCell(3), intCell(4)});
    // With the position at 1, the 4 is appended and the 3 is left out.
    other->series.it = 1;
    ASSERT_TRUE(vector_append(ut, buffer(v), other));
    EXPECT_EQ(mold(*v), "#[1 2 4]");
    UCell* f32 = pushVector(UR_ATOM_F32, {doubleCell(0.5)});
    // The call still returns true, so a caller can't tell from the result that nothing was added.
    ASSERT_TRUE(vector_append(ut, buffer(v), f32));      // another form: nothing
    EXPECT_EQ(mold(*v), "#[1 2 4]");

    // Itself.
    ASSERT_TRUE(vector_append(ut, buffer(v), v));
    EXPECT_EQ(mold(*v), "#[1 2 4 1 2 4]");

    // A block appends its cells in turn; nested blocks too.
    UCell* w = pushVector(UR_ATOM_F64, {});
    UCell* inner = pushBlock({intCell(3)});
    // The order of the block is kept: 1 and 2.5 are followed by the 3 of the inner block and then
    // the three components of the vec3!.
    UCell* blk = pushBlock({intCell(1), doubleCell(2.5), *inner, vec3Cell(4, 5, 6)});
    ASSERT_TRUE(vector_append(ut, buffer(w), blk));
    EXPECT_EQ(mold(*w), "f64#[1.0 2.5 3.0 4.0 5.0 6.0]");

    // An unusable cell stops the append, the earlier cells staying.
    const char* expected =
        "append vector! expected char!/int!/double!/vec3!/binary!/vector!";
    UCell* s = pushString("x");
    blk = pushBlock({intCell(7), *s, intCell(8)});
    // Appending a block is not all or nothing: the 7 before the string! is already in the vector
    // when the error is thrown, and the 8 after it is not reached.
    EXPECT_EQ(thrown([&] { return vector_append(ut, buffer(w), blk); }), expected);
    EXPECT_EQ(form(*w), "1.0 2.5 3.0 4.0 5.0 6.0 7.0");
    UCell n = noneCell();
    EXPECT_EQ(thrown([&] { return vector_append(ut, buffer(w), &n); }), expected);
}

TEST_F(VectorTest, AppendingABlockThatHoldsItselfEnds)
{
    UCell* blk = pushBlock({intCell(1)});
    // The block now holds 1 and then its own cell, so each level of nesting leads to another with
    // the same content.
    ur_blkPush(ur_bufferSeries(ut, blk), blk);
    UCell* v = pushVector(UR_ATOM_I16, {});
    // The descent has to end in an error and not in endless recursion. The message is the one for
    // an unusable cell.
    EXPECT_EQ(thrown([&] { return vector_append(ut, buffer(v), blk); }),
              "append vector! expected char!/int!/double!/vec3!/binary!/vector!");
    // The elements appended on the way down stay, so there is more than the single 1 of the
    // outermost level.
    EXPECT_GT(buffer(v)->used, 1);
}

// Inserts before a buffer index, with the last argument limiting how many elements a vector!
// source gives.
TEST_F(VectorTest, Insert)
{
    UCell* v = pushVector(UR_ATOM_I32, {intCell(1), intCell(2)});
    UCell one = intCell(9), v3 = vec3Cell(5, 6, 7);
    // The largest int as the limit means the whole of the value.
    ASSERT_TRUE(vector_insert(ut, buffer(v), 1, &one, 0x7fffffff));
    EXPECT_EQ(mold(*v), "#[1 9 2]");
    ASSERT_TRUE(vector_insert(ut, buffer(v), 0, &v3, 0x7fffffff));
    EXPECT_EQ(mold(*v), "#[5 6 7 1 9 2]");
    // The vector holds six elements at this point, so index 99 becomes 6 and the 9 goes to the
    // end.
    ASSERT_TRUE(vector_insert(ut, buffer(v), 99, &one, 1));   // index clamped
    EXPECT_EQ(mold(*v), "#[5 6 7 1 9 2 9]");

    UCell* src = pushVector(UR_ATOM_I32, {intCell(3), intCell(4), intCell(5)});
    // The limit of 2 takes 3 and 4 from the source. The 5 that follows in the result is the old
    // first element of v, not the third one of src.
    ASSERT_TRUE(vector_insert(ut, buffer(v), 0, src, 2));
    EXPECT_EQ(form(*v), "3 4 5 6 7 1 9 2 9");

    // Itself: the elements are taken before the buffer shifts.
    UCell* w = pushVector(UR_ATOM_I16, {intCell(1), intCell(2), intCell(3)});
    ASSERT_TRUE(vector_insert(ut, buffer(w), 1, w, 0x7fffffff));
    // The whole of 1 2 3 goes in between the old 1 and the old 2 3. Reading the source after the
    // shift would pick up elements that had already moved.
    EXPECT_EQ(mold(*w), "i16#[1 1 2 3 2 3]");

    UCell* other = pushVector(UR_ATOM_F32, {doubleCell(1)});
    // As with append, another form succeeds without effect, and the six elements remain.
    ASSERT_TRUE(vector_insert(ut, buffer(w), 0, other, 5));
    EXPECT_EQ(buffer(w)->used, 6);

    const char* expected = "insert vector! expected char!/int!/double!/vec3!/vector!";
    UCell* bin = ur_push(ut, UT_NONE);
    ur_makeBinaryCell(ut, 0, bin);
    // Unlike append, insert takes neither a binary! nor a block!, and its message leaves out
    // binary!.
    EXPECT_EQ(thrown([&] { return vector_insert(ut, buffer(w), 0, bin, 1); }), expected);
    UCell* blk = pushBlock({intCell(1)});
    EXPECT_EQ(thrown([&] { return vector_insert(ut, buffer(w), 0, blk, 1); }), expected);
}

// Replaces elements at the slice's position and moves the position past what was written.
TEST_F(VectorTest, Change)
{
    struct Case {
        UIndex pos;
        // The number of elements to replace. With 0, as many are replaced as the new value has,
        // and the vector grows if it ends sooner.
        int part;
        std::vector<int> with;      // a vector of these, or one int! when single
        bool single;
        const char* expect;
        // The position afterwards, which is pos plus the number of elements written.
        UIndex after;
    };
    // In the first row the one element at index 2 gives way to three, so the vector grows to five
    // and the position moves to 2 + 3 = 5. In the third row part is 0 and two values start at the
    // last element: 7 overwrites the 3 and 8 is added. A part above the number of new values
    // shortens the vector, as when 7 takes the place of all three. An empty source with part 0
    // changes nothing.
    const std::vector<Case> cases = {
        {2, 1, {7, 8, 9}, false, "#[1 2 7 8 9]", 5},
        {0, 0, {7, 8}, false, "#[7 8 3]", 2},
        {2, 0, {7, 8}, false, "#[1 2 7 8]", 4},
        {0, 3, {7}, false, "#[7]", 1},
        {1, 2, {7}, false, "#[1 7]", 2},
        {3, 0, {7, 8}, false, "#[1 2 3 7 8]", 5},
        {0, 0, {}, false, "#[1 2 3]", 0},
        {1, 0, {5}, true, "#[1 5 3]", 2},
        {3, 0, {5}, true, "#[1 2 3 5]", 4},
        {0, 2, {5}, true, "#[5 3]", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        UCell* v = pushVector(UR_ATOM_I32, {intCell(1), intCell(2), intCell(3)});
        UCell* with;
        if (c.single) {
            with = ur_push(ut, UT_NONE);
            *with = intCell(c.with[0]);
        } else {
            with = pushVector(UR_ATOM_I32, {});
            for (int n : c.with) {
                UCell e = intCell(n);
                vector_append(ut, buffer(with), &e);
            }
        }
        USeriesSlice si = slice(v);
        si.it = c.pos;
        ASSERT_TRUE(vector_change(ut, &si, with, c.part));
        EXPECT_EQ(mold(*v), c.expect);
        EXPECT_EQ(si.it, c.after);
    }

    UCell* v = pushVector(UR_ATOM_I32, {intCell(1), intCell(2), intCell(3), intCell(4),
                                        intCell(5)});
    USeriesSlice si = slice(v);
    si.it = 1;
    UCell v3 = vec3Cell(7, 8, 9);
    // The four elements from index 1 are replaced by three, which leaves the position at 4, the
    // new end.
    ASSERT_TRUE(vector_change(ut, &si, &v3, 4));
    EXPECT_EQ(mold(*v), "#[1 7 8 9]");
    EXPECT_EQ(si.it, 4);
    si.it = 3;
    // One element is left at index 3, so 7 overwrites the 9, and 8 and 9 extend the vector.
    ASSERT_TRUE(vector_change(ut, &si, &v3, 0));
    EXPECT_EQ(mold(*v), "#[1 7 8 7 8 9]");

    // Itself.
    si = slice(v);
    // The source overlaps the target. Copying forward in place would overwrite index 2 with 1
    // before it was read as a source, repeating 1 7 to the end, so the six elements must be read
    // as they were before the change.
    si.it = 2;
    ASSERT_TRUE(vector_change(ut, &si, v, 0));
    EXPECT_EQ(mold(*v), "#[1 7 1 7 8 7 8 9]");

    UCell* f32 = pushVector(UR_ATOM_F32, {doubleCell(1)});
    si = slice(v);
    ASSERT_TRUE(vector_change(ut, &si, f32, 0));      // another form: nothing
    // Nothing was written, so the position stays too.
    EXPECT_EQ(si.it, 0);
    UCell n = noneCell();
    EXPECT_EQ(thrown([&] { return vector_change(ut, &si, &n, 0); }),
              "change vector! expected char!/int!/double!/vec3!/vector!");
}

TEST_F(VectorTest, RemoveAndReverse)
{
    UCell* v = pushVector(UR_ATOM_I16, {intCell(1), intCell(2), intCell(3), intCell(4),
                                        intCell(5)});
    USeriesSlice si = slice(v);
    si.it = 1;
    // A count of 0 removes one element, here the 2.
    vector_remove(ut, &si, 0);
    EXPECT_EQ(mold(*v), "i16#[1 3 4 5]");
    // The position is still 1 after the first removal, so this takes out the 3 and the 4.
    vector_remove(ut, &si, 2);
    EXPECT_EQ(mold(*v), "i16#[1 5]");

    struct Case {
        int form;
        const char* expect;
    };
    // The forms cover elements of two, four and eight bytes, which have to be swapped whole.
    for (Case c : {Case{UR_ATOM_I16, "i16#[1 4 3 2]"}, {UR_ATOM_I32, "#[1 4 3 2]"},
                   {UR_ATOM_F32, "#[1.0 4.0 3.0 2.0]"}, {UR_ATOM_F64, "f64#[1.0 4.0 3.0 2.0]"}}) {
        UCell* w = pushVector(c.form, {intCell(1), intCell(2), intCell(3), intCell(4)});
        USeriesSlice s = slice(w);
        // The element before the position stays in place, and the other three are reversed.
        s.it = 1;
        vector_reverse(&s);
        EXPECT_EQ(mold(*w), c.expect);
    }
}

// Looks a value up in 1 2 3 2, where the 2 at index 1 and the one at index 3 tell a forward search
// from one with UR_FIND_LAST.
TEST_F(VectorTest, Find)
{
    struct Case {
        int form;
        UCell value;
        int opt;
        // The index of the match, or -1 when there is none.
        int expect;
    };
    // For integer forms the value is converted as on a write before it is compared, so 2.9 finds
    // 2, and so does 2 + 0x10000 in the i16 form. In f64 the fraction counts and 2.5 finds
    // nothing. A value that can't be an element, such as none, gives -1 and no error.
    const std::vector<Case> cases = {
        {UR_ATOM_I32, intCell(2), 0, 1},
        {UR_ATOM_I32, doubleCell(2.9), 0, 1},
        {UR_ATOM_I32, intCell(2), UR_FIND_LAST, 3},
        {UR_ATOM_I32, charCell(2), UR_FIND_CASE, 1},
        {UR_ATOM_U32, intCell(2 + 0x100000000LL), 0, 1},
        {UR_ATOM_I16, intCell(2 + 0x10000), 0, 1},
        {UR_ATOM_U16, intCell(2), UR_FIND_LAST, 3},
        {UR_ATOM_I16, intCell(7), 0, -1},
        {UR_ATOM_F32, doubleCell(2.0), 0, 1},
        {UR_ATOM_F64, intCell(2), UR_FIND_LAST, 3},
        {UR_ATOM_F64, doubleCell(2.5), 0, -1},
        {UR_ATOM_I32, noneCell(), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ur_atomCStr(ut, c.form) + (" " + mold(c.value)));
        UCell* v = pushVector(c.form, {intCell(1), intCell(2), intCell(3), intCell(2)});
        USeriesSlice si = slice(v);
        EXPECT_EQ(vector_find(ut, &si, &c.value, c.opt), c.expect);
    }

    // Only the slice is searched.
    UCell* v = pushVector(UR_ATOM_I32, {intCell(2), intCell(1), intCell(2), intCell(5)});
    USeriesSlice si = slice(v);
    // The slice holds just the 1 at index 1, with a 2 on either side, so a search running past the
    // start or the end would find one.
    si.it = 1;
    si.end = 2;
    UCell two = intCell(2);
    EXPECT_EQ(vector_find(ut, &si, &two, 0), -1);
    EXPECT_EQ(vector_find(ut, &si, &two, UR_FIND_LAST), -1);
}

TEST_F(VectorTest, BufferFunctions)
{
    UDataBuffer buf;
    // The vector starts without elements but with room for at least four.
    ur_vecInit(&buf, UR_ATOM_F64, 0, 4);
    EXPECT_EQ(buf.type, UT_VECTOR);
    EXPECT_EQ(buf.elemSize, 8);
    EXPECT_GE(ur_avail(&buf), 4);
    buf.ptr.d[0] = 1.5;
    buf.ptr.d[1] = -2.25;
    // The elements were written straight into the storage, so the count has to be set by hand
    // before other functions can see them.
    buf.used = 2;

    // The array starts with 9s so that an entry which was not written can be told apart. Two
    // elements are available for three places, and f[2] keeps its 9.
    float f[3] = {9, 9, 9};
    EXPECT_EQ(vector_pickFloatV(&buf, 0, f, 3), 2);
    EXPECT_EQ(f[0], 1.5f);
    EXPECT_EQ(f[1], -2.25f);
    EXPECT_EQ(f[2], 9.0f);
    EXPECT_EQ(vector_pickFloatV(&buf, 2, f, 3), 0);

    UDataBuffer other;
    ur_vecInit(&other, UR_ATOM_F64, 0, 0);
    // The last two arguments are a start and an exclusive end, so this appends the one element at
    // index 1, -2.25.
    ASSERT_TRUE(ur_vecAppend(&other, &buf, 1, 2));
    // Source and target are the same buffer here, and the growth must not lose the element being
    // copied.
    ASSERT_TRUE(ur_vecAppend(&other, &other, 0, 1));
    EXPECT_EQ(other.used, 2);
    EXPECT_EQ(other.ptr.d[1], -2.25);
    UDataBuffer i16;
    ur_vecInit(&i16, UR_ATOM_I16, 0, 0);
    ASSERT_TRUE(ur_vecAppend(&i16, &buf, 0, 2));      // another form: nothing
    EXPECT_EQ(i16.used, 0);

    UDataBuffer bad;
    // i64 is no element form, so no storage is allocated although eight elements are asked for.
    ur_vecInit(&bad, UR_ATOM_I64, 0, 8);
    EXPECT_EQ(bad.elemSize, 0);
    EXPECT_EQ(bad.ptr.v, nullptr);
    EXPECT_EQ(ur_vecFormSize(UR_ATOM_U8), 0);

    ur_arrFree(&buf);
    ur_arrFree(&other);
    ur_arrFree(&i16);
    ur_arrFree(&bad);
}

TEST_F(VectorTest, Vec3FromAVector)
{
    UCell* v = pushVector(UR_ATOM_I16, {intCell(9), intCell(1), intCell(-2)});
    // The slice holds 1 and -2. The third component has no element and becomes 0.0.
    v->series.it = 1;
    UCell res;
    ASSERT_TRUE(make(UT_VEC3, *v, &res));
    EXPECT_EQ(mold(res), "1.0,-2.0,0.0");
}

// Checks that an append which can't get memory throws and leaves the vector as it was, for one
// element and for three.
TEST_F(VectorTest, FailedGrowthThrowsAndKeepsTheElements)
{
    UCell* v = pushVector(UR_ATOM_I32, {});
    UDataBuffer* buf = buffer(v);
    ASSERT_TRUE(ur_arrReserve(buf, 8));
    // Fills the buffer to its capacity, so that the next append has to allocate.
    for (int i = 0; i < ur_avail(buf); ++i) {
        UCell n = intCell(i);
        ASSERT_TRUE(vector_append(ut, buf, &n));
    }
    int32_t used = buf->used;
    UCell n = intCell(99), v3 = vec3Cell(1, 2, 3);
    for (const UCell* val : {&n, &v3}) {
        // Makes the allocation fail, and the call with 0 below switches this off again before the
        // checks.
        ur_memFailAfter(1);
        EXPECT_EQ(thrown([&] { return vector_append(ut, buffer(v), val); }),
                  "Out of memory");
        ur_memFailAfter(0);
        // The thrown error has used up the recorded failure, so none is left pending.
        EXPECT_FALSE(ur_memTakeFailure());
        EXPECT_EQ(ut->stack.ptr.cell->error.errorType, UR_ERR_INTERNAL);
        EXPECT_EQ(buffer(v)->used, used);
        // Each element was given its own index as its value, so the last one must still hold used
        // - 1.
        EXPECT_EQ(buffer(v)->ptr.i32[used - 1], used - 1);
    }
}

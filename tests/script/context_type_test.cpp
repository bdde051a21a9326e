// The context! and error! datatypes.

#include "values_fixture.h"

// Checks context! and error! values by calling the datatype methods and comparing cells, buffer
// numbers and printed text. Making a context evaluates nothing, so the helper makes it from
// set-words alone and then writes the values straight into its cells; the error helper likewise
// overwrites the type after making. Where a failure is expected, the test reads its message with
// errorText(). Tests of shared storage freeze the environment, negate the buffer number to reach
// the shared buffer, and push a cell again before going on.
class ContextValues : public Values {
protected:
    // A context made from a block of set-words, with values set afterwards.
    UCell* context(std::initializer_list<std::pair<const char*, UCell>> words)
    {
        UCell* body = block({});
        for (const auto& wv : words) {
            UCell sw = w(wv.first, UT_SETWORD);
            ur_blkPush(buf(body), &sw);
        }
        UCell* ctx = slot();
        EXPECT_TRUE(make(UT_CONTEXT, body, ctx));
        UDataBuffer* c = buf(ctx);
        // Values are placed by lookup, not by position, so a word listed twice has one cell and
        // ends with its last value.
        for (const auto& wv : words)
            c->ptr.cell[ur_ctxLookup(c, atom(wv.first))] = wv.second;
        return ctx;
    }

    // An error! of the type with a message.
    UCell* error(const char* msg, int type = UR_ERR_SCRIPT)
    {
        UCell* e = slot();
        EXPECT_TRUE(make(UT_ERROR, str(msg), e));
        // make gives UR_ERR_SCRIPT, so another type has to be written in afterwards.
        e->error.errorType = (uint16_t) type;
        return e;
    }
};

//----------------------------------------------------------------------------
// context!

TEST_F(ContextValues, MakeFromBlockAddsSetWordsAndBinds)
{
    // The second a: at position 4 adds nothing, and the plain words add nothing either, so the
    // context ends with two words: a at 0 and b at 1.
    UCell* body = block({w("a", UT_SETWORD), i(1), w("b", UT_SETWORD), w("a"),
                         w("a", UT_SETWORD), w("self"), w("other")});
    UCell* ctx = slot();
    ASSERT_TRUE(make(UT_CONTEXT, body, ctx));
    ASSERT_TRUE(ur_is(ctx, UT_CONTEXT));
    const UDataBuffer* c = buf(ctx);
    ASSERT_EQ(c->used, 2);
    EXPECT_EQ(ur_ctxLookup(c, atom("a")), 0);
    EXPECT_EQ(ur_ctxLookup(c, atom("b")), 1);
    EXPECT_TRUE(ur_is(c->ptr.cell + 0, UT_UNSET));  // nothing is evaluated
    EXPECT_TRUE(ur_is(c->ptr.cell + 1, UT_UNSET));

    // The words of the body are bound in place, set-words included: position 2 is b: and gets
    // index 1, position 3 is the plain a and gets index 0.
    const UCell* cells = buf(body)->ptr.cell;
    EXPECT_EQ(cells[3].word.binding, UR_BIND_THREAD);
    EXPECT_EQ(cells[3].word.ctx, ctx->series.buf);
    EXPECT_EQ(cells[3].word.index, 0);
    EXPECT_EQ(cells[2].word.index, 1);
    // self is bound to the context as a whole, while other is not a word of the context and stays
    // unbound.
    EXPECT_EQ(cells[5].word.binding, UR_BIND_SELF);
    EXPECT_EQ(cells[6].word.binding, UR_BIND_UNBOUND);

    EXPECT_FALSE(make(UT_CONTEXT, keep(i(1)), ctx));
    EXPECT_EQ(errorText(), "make context! expected block!/context!");
}

TEST_F(ContextValues, MakeRefusesASharedBlock)
{
    UCell body;
    ur_makeBlockCell(ut, UT_BLOCK, 0, &body);
    // body is a C++ local, so the hold is what keeps its buffer in use up to the freeze.
    ur_holdBuffer(ut, body.series.buf);
    ur_freezeEnv(ut);
    // After the freeze, buffer n is reached under the number -n.
    body.series.buf = -body.series.buf;
    ur_push(ut, UT_UNSET);                  // freezing emptied the stack
    UCell* ctx = slot();
    EXPECT_FALSE(make(UT_CONTEXT, keep(body), ctx));
    EXPECT_EQ(errorText(), "Cannot modify block! in shared storage");
}

// Making from a context and the copy method both give a new buffer, and comparison goes by buffer,
// not by contents.
TEST_F(ContextValues, CopyAndCompare)
{
    UCell* a = context({{"x", i(1)}});
    UCell* clone = slot();
    ASSERT_TRUE(make(UT_CONTEXT, a, clone));
    EXPECT_NE(clone->series.buf, a->series.buf);
    EXPECT_EQ(buf(clone)->ptr.cell[0].number.i, 1);
    UCell* copy = slot();
    ut->types[UT_CONTEXT]->copy(ut, a, copy);
    EXPECT_TRUE(ur_is(copy, UT_CONTEXT));
    EXPECT_NE(copy->series.buf, a->series.buf);

    // keep(*a) is another cell naming the same buffer, hence 1. The clone holds equal values in
    // its own buffer, hence 0 under each of these tests.
    for (int test = UR_COMPARE_SAME; test <= UR_COMPARE_EQUAL_CASE; ++test) {
        EXPECT_EQ(compare(a, keep(*a), test), 1);
        EXPECT_EQ(compare(a, clone, test), 0);
    }
    EXPECT_EQ(compare(a, keep(*a), UR_COMPARE_ORDER), 0);
    EXPECT_EQ(compare(keep(i(1)), a, UR_COMPARE_EQUAL), 0);
}

TEST_F(ContextValues, Select)
{
    // The words are added as c, a, b, so b is cell 2 whatever order a sorted lookup uses.
    UCell* ctx = context({{"c", i(3)}, {"a", i(1)}, {"b", i(2)}});
    UCell tmp;
    const UTypeMethods* dt = ut->types[UT_CONTEXT];
    const UCell* r = dt->select(ut, ctx, keep(w("b")), &tmp);
    ASSERT_TRUE(r);
    EXPECT_EQ(r, buf(ctx)->ptr.cell + 2);       // the value cell itself
    // self has no value cell, so the result is a context! cell naming the same buffer.
    r = dt->select(ut, ctx, keep(w("self")), &tmp);
    ASSERT_TRUE(r && ur_is(r, UT_CONTEXT));
    EXPECT_EQ(r->series.buf, ctx->series.buf);
    EXPECT_EQ(ur_ctxSorted(buf(ctx)), 3);       // sorted first

    // A missing word is an error with a null result, not none.
    EXPECT_FALSE(dt->select(ut, ctx, keep(w("x")), &tmp));
    EXPECT_EQ(errorText(), "context has no word 'x");
    // The key must be a plain word!; the lit-word is refused although the context has an a.
    EXPECT_FALSE(dt->select(ut, ctx, keep(w("a", UT_LITWORD)), &tmp));
    EXPECT_EQ(errorText(), "context select expected word!");
}

TEST_F(ContextValues, TextForms)
{
    UCell* ctx = context({{"a", i(1)}, {"b", UCell()}});
    UCell* inner = context({{"x", i(2)}});
    // b is the second word, so its cell is 1. The buffer is fetched after inner is made, since
    // making a buffer can grow the store.
    buf(ctx)->ptr.cell[1] = *inner;
    EXPECT_EQ(mold(ctx), "context [\n    a: 1\n    b: context [\n        x: 2\n    ]\n]");
    // A depth of -1 drops the surrounding brackets and ends each word's line with a newline, as
    // form does below.
    EXPECT_EQ(mold(ctx, -1), "a: 1\nb: context [\n    x: 2\n]\n");
    EXPECT_EQ(form(inner), "x: 2\n");
    // Inside a block the context is one level deeper: its words get eight spaces and its closing
    // bracket four.
    EXPECT_EQ(mold(block({*inner})), "[context [\n        x: 2\n    ]]");

    // More words than are printed without allocating.
    UCell* big = context({{"w1", i(1)}, {"w2", i(2)}, {"w3", i(3)}, {"w4", i(4)},
                          {"w5", i(5)}, {"w6", i(6)}, {"w7", i(7)}, {"w8", i(8)},
                          {"w9", i(9)}, {"w10", i(10)}});
    EXPECT_EQ(form(big), "w1: 1\nw2: 2\nw3: 3\nw4: 4\nw5: 5\nw6: 6\nw7: 7\n"
                         "w8: 8\nw9: 9\nw10: 10\n");
}

// A context that is already being printed shows as ~context!~; entering it again would never end.
TEST_F(ContextValues, ContextHoldingItselfPrints)
{
    UCell* ctx = context({{"v", UCell()}});
    buf(ctx)->ptr.cell[0] = *ctx;
    EXPECT_EQ(mold(ctx), "context [\n    v: ~context!~\n]");
    EXPECT_EQ(form(ctx), "v: ~context!~\n");

    // A shared context is guarded the same way.
    UCell shared = *ctx;
    ur_holdBuffer(ut, shared.series.buf);
    ur_freezeEnv(ut);
    shared.series.buf = -shared.series.buf;
    ur_push(ut, UT_UNSET);
    EXPECT_EQ(mold(keep(shared)), "context [\n    v: ~context!~\n]");
}

//----------------------------------------------------------------------------
// error!

TEST_F(ContextValues, ErrorMakeAndText)
{
    UCell* msg = str("oops");
    // The cell now starts at "ps", but make takes the buffer and ignores the position, so the
    // whole "oops" is printed.
    msg->series.it = 2;
    UCell* e = slot();
    ASSERT_TRUE(make(UT_ERROR, msg, e));
    EXPECT_EQ(e->error.errorType, UR_ERR_SCRIPT);
    EXPECT_EQ(e->error.messageStr, msg->series.buf);     // not a copy
    EXPECT_EQ(ur_bufferEnv(ut, e->error.messageStr)->used, 4);
    EXPECT_EQ(ur_bufferEnv(ut, e->error.traceBlk)->used, 0);
    EXPECT_EQ(mold(e), "Script Error: oops");           // the whole message
    EXPECT_EQ(form(e), "Script Error: oops");

    struct Case { int type; const char* text; };
    // A type number without a name, such as 7, is printed as the number.
    const Case cases[] = {
        { UR_ERR_DATATYPE, "Datatype Error: m" },
        { UR_ERR_SYNTAX, "Syntax Error: m" },
        { UR_ERR_ACCESS, "Access Error: m" },
        { UR_ERR_INTERNAL, "Internal Error: m" },
        { 7, "Error 7: m" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mold(error("m", c.type)), c.text);

    EXPECT_FALSE(make(UT_ERROR, file("f"), e));
    EXPECT_EQ(errorText(), "make error! expected string! message");
}

TEST_F(ContextValues, ErrorTraceShowsTheSourceLine)
{
    // [a 1 / newline b [x / newline y] (p) newline c]
    UCell* inner = block({w("x"), eol(w("y"))});
    // Positions are 0 a, 1 the integer, 2 b, 3 the inner block, 4 the paren and 5 c, with line
    // breaks before 2 and 5.
    UCell* code = block({w("a"), i(1), eol(w("b")), *inner,
                         *block({w("p")}, UT_PAREN), eol(w("c"))});
    UCell* e = error("boom");
    UDataBuffer* trace = ur_bufferEnv(ut, e->error.traceBlk);
    struct Entry { UIndex it; UIndex end; };
    // Position 3 lies on the line from b up to c. The inner block is cut at its own break before
    // y, so its closing bracket is left out, while the paren prints whole.
    const Entry entries[] = { {3, -1}, {0, -1}, {9, -1}, {1, 2} };
    for (const Entry& t : entries) {
        // Appending can move the trace's cells, so tc is used only until the next append.
        UCell* tc = ur_blkAppendNew(trace, UT_BLOCK);
        tc->series.buf = code->series.buf;
        tc->series.it = t.it;
        tc->series.end = t.end;
    }
    // Past the end: the last cell of the slice; a cut slice ends the line.
    EXPECT_EQ(mold(e), "Script Error: boom\nTrace:"
                       "\n -> b [x (p)"
                       "\n -> a 1"
                       "\n -> c"
                       "\n -> a 1");

    UCell* empty = error("e");
    UCell* tc = ur_blkAppendNew(ur_bufferEnv(ut, empty->error.traceBlk), UT_BLOCK);
    // An empty block has no last cell to fall back on, so nothing follows the arrow.
    ur_initSeries(tc, UT_BLOCK, block({})->series.buf);
    EXPECT_EQ(mold(empty), "Script Error: e\nTrace:\n -> ");
}

TEST_F(ContextValues, ErrorCompare)
{
    UCell* a = error("abc");
    UCell* b = error("ABD");
    UCell* c = error("abc", UR_ERR_ACCESS);
    EXPECT_EQ(compare(a, keep(*a), UR_COMPARE_SAME), 1);
    EXPECT_EQ(compare(a, keep(*a), UR_COMPARE_EQUAL), 1);
    EXPECT_EQ(compare(a, error("abc"), UR_COMPARE_EQUAL), 0);  // other buffers
    // Without case, c sorts before d and gives -1; with case, a (97) sorts after A (65) and gives
    // 1.
    EXPECT_EQ(compare(a, b, UR_COMPARE_ORDER), -1);
    EXPECT_EQ(compare(a, b, UR_COMPARE_ORDER_CASE), 1);
    // The messages are equal here, so the type decides.
    EXPECT_EQ(compare(c, a, UR_COMPARE_ORDER), 1);
    EXPECT_EQ(compare(keep(i(1)), a, UR_COMPARE_EQUAL), 0);

    // An error thrown when no memory was left has no message buffer.
    UCell oom = *a;
    oom.error.messageStr = 0;
    oom.error.traceBlk = -1;
    EXPECT_EQ(mold(keep(oom)), "Script Error: Out of memory");
}

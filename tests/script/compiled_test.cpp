// The compiled form of blocks: evaluation gives the same results, output,
// errors and traces with and without it, whatever changes under it.

#include "script/lang/zephel.h"
#include "script/lang/zephel_code.h"
#include "tests/script/compiled_fixture.h"

#include <gtest/gtest.h>
#include <string>

TEST_F(Compiled, IntegerExpressionsGiveWhatTheNativesGive)
{
    const char* cases[] = {
        "s: 0 loop [i 1 100] [s: add s mul i i] s",
        "n: 0 i: 0 while [lt? i 50] [i: add i 1 n: add n mod i 7] n",
        "x: 7 loop 5 [x: sub mul x 3 div x 2] x",
        "b: [] loop [i 1 12] [append b reduce [lt? i 6 gt? i 6 le? i 6 ge? i 6 "
        "equal? i 6 ne? i 6 and i 5 or i 5 xor i 5]] b",
        // Wrapping, the divisors the natives refuse or treat apart.
        "x: 9223372036854775807 loop 3 [x: add x 1] x",
        "r: [] loop [i -2 2] [append r try [div 7 i] append r try [mod 7 i]] r",
        "r: [] loop 3 [append r mod -9223372036854775807 -1] r",
        // Values that are not int!s: chars, doubles, logic, none.
        "r: [] foreach v [1 #\"a\" 2.5 true none 3] [append r try [add v 1]] r",
        "x: 1 loop 4 [x: mul x 2.5] x",
        // Set-words in a run, and words of other kinds.
        "a: b: 0 loop 3 [a: b: add a 1] reduce [a b]",
        "c: context [v: 1] f: func [n] [add n v] loop 2 [f 1] bind [v] c",
    };
    for (const char* c : cases)
        expectSame(c);
}

TEST_F(Compiled, FunctionsArgumentsAndRecursion)
{
    const char* cases[] = {
        "fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] fib 15",
        "f: func [a b /opt c] [add a either opt [c] [b]] reduce [f 1 2 f/opt 1 2 3]",
        "sq: func [x | y] [y: mul x x y] s: 0 loop [i 1 20] [s: add s sq i] s",
        "g: func [n] [if gt? n 0 [g sub n 1]] g 10",
        "h: does [add 1 2] loop 3 [h] h",
        // An argument word used after its call is over.
        "k: func [n] [[add n 1]] b: k 1 try [do b]",
    };
    for (const char* c : cases)
        expectSame(c);
}

TEST_F(Compiled, LimitsAndErrorsComeAtTheSamePlaces)
{
    const char* cases[] = {
        // The data stack and the nesting limit, reached from inside integer
        // expressions.
        "f: func [n] [add 1 f add n 1] f 1",
        "f: func [n] [add add add 1 n n f n] f 1",
        "d: does [add 1 d] d",
        "n: 0 f: does [n: add n 1 sub n f] try [f] n",
        // Parens and does count levels and push nothing: the integer
        // expression meets the nesting limit at every depth in turn.
        "x: 0 f: does [(x: add x 1) (f)] try [f] x",
        "x: 0 f: does [((x: add x 1)) (f)] try [f] x",
        // Errors inside a loop body keep their traces.
        "x: 1 loop 3 [x: add x 1 if equal? x 3 [x: add x \"a\"]] x",
        "b: [y: add y 1] y: 1 loop 3 [do b y: \"s\"]",
        "loop 2 [add 1]",
        "v: 0 loop 3 [v: add v]",
        "e: [lt? 1] loop 2 [try e] do e",
    };
    for (const char* c : cases)
        expectSame(c);
}

TEST_F(Compiled, ChangesToTheBlockOrItsWordsAreSeen)
{
    const char* cases[] = {
        // The block rewrites its own cells as it runs, in place and by
        // insertion and removal.
        "b: [x: add x 1 poke b 3 'mul] x: 2 loop 3 [do b] reduce [x b]",
        "b: [x: add x 1 change next b 'y:] x: 1 y: 0 loop 3 [do b] reduce [x y]",
        "b: [x: add x 2] x: 0 loop 4 [do b insert b [x: mul x 3]] reduce [x size? b]",
        "b: [x: add x 1 x: add x 10] x: 0 loop 3 [do b remove b] reduce [x b]",
        "b: [add 1 2] r: [] loop 3 [append r do b poke b 3 4.5] r",
        "b: [sub 9 x] x: 1 r: [] loop 4 [append r do b clear b append b [mul x 7]] r",
        // A native's word made to hold something else, before and during.
        "b: [add 5 3] r: [] loop 2 [append r do b] add: :sub append r do b r",
        "r: [] loop 4 [append r mul 2 3 mul: :add] r",
        "sub: func [a b] [rejoin [a \"-\" b]] r: [] loop 2 [append r sub 5 1] r",
        "x: 1 r: [] loop 4 [append r add x 1 x: either lt? x 3 [add x 1] [\"t\"]] r",
        // Set-words bound elsewhere, and slices that cut an expression.
        "c: context [x: 0] b: [x: add 1 2] loop 2 [do b] bind b c do b reduce [x c/x]",
        "b: [a: add 1 2 3] r: [] loop 2 [append r try [do slice b 2]] r",
        "b: [q: add 1 2 q: add 3 4] loop 2 [do skip b 3] q",
    };
    for (const char* c : cases)
        expectSame(c);
}

// A trusted form takes its steps as compiled without looking at the cells:
// every kind of change of a block's cells, made between walks or by the
// walk itself, must end that trust.
TEST_F(Compiled, EveryWriterOfABlockIsSeenByItsForm)
{
    const char* cases[] = {
        // poke, between walks and within the walk it changes.
        "b: [x: add x 1] x: 0 r: [] loop 4 [do b append r x poke b 4 10] r",
        "b: [poke b 8 100 x: add x 1] x: 0 loop 3 b x",
        "c: [lt? i 5] i: 0 while c [i: add i 1 poke c 3 3] i",
        "b: [x: add x 1] x: 0 y: 5 r: [] loop 3 [do b append r x poke b 3 'y] r",
        // change, insert, remove, reverse, clear and append.
        "b: [x: add x 1 change skip b 3 'y] x: 0 y: 5 loop 3 [do b] reduce [x y]",
        "b: [x: add x 1] x: 0 loop 4 [do b insert b [x: mul x 3]] reduce [x size? b]",
        "b: [x: add x 1 x: add x 10] x: 0 loop 3 [do b remove b] reduce [x b]",
        "b: [x: sub x 1] x: 0 loop 3 [do b reverse skip b 2] x",
        "b: [x: add x 1] x: 0 loop 3 [do b clear b append b [x: mul x 3]] x",
        "b: [x: add x 1] x: 0 loop 3 [do b append b [x: mul x 2]] x",
        "x: 0 b: [x: add x 1 if lt? x 3 [change next b [sub x 2]]] loop 5 b x",
        // A set-path into the block, and words bound to another context.
        "b: [x: add x 1] x: 0 loop 3 [do b b/4: 7] x",
        "b: [x: add x 1] x: 0 c: context [x: 100] loop 3 [do b bind b c] reduce [x c/x]",
        "b: [x: add x 1] x: 0 loop 3 [do b unbind b] x",
    };
    for (const char* c : cases)
        expectSame(c);
}

// Calls of natives that only evaluate their arguments are made from the
// form: the same stack slots, results, errors and traces, and the usual way
// wherever a word, a native or the block itself changed on the way.
TEST_F(Compiled, PlainNativesCalledFromTheFormActAsCalledTheUsualWay)
{
    const char* cases[] = {
        // A statement and an argument of an integer expression.
        "m: make hash-map! 0 i: 0 loop 40 [i: add i 1 poke m i mul i 3] "
        "n: 0 i: 0 loop 40 [i: add i 1 n: add n pick m i] n",
        "b: [1 2 3] r: [] loop [i 1 3] [append r add 10 pick b i] r",
        "s: \"abc\" r: [] loop [i 1 4] [append r pick s i] r",
        "f: func [b n] [add n pick b n] r: [] loop [i 1 3] [append r f [4 5 6] i] r",
        "c: context [v: [7 8]] r: [] loop 2 [append r first c/v] r",
        // Results that are not int!s, and natives that fail, no-trace ones
        // (if, either) among them.
        "m: make hash-map! 0 poke m 1 5 n: 0 i: 0 loop 3 [i: add i 1 n: add n pick m i] n",
        "b: [1 2] i: 0 loop 4 [i: add i 1 poke b i i] b",
        "x: 0 loop 4 [x: add x 1 if gt? x 2 [add x \"a\"]] x",
        "x: 0 loop 4 [x: add x 1 either lt? x 3 [x] [pick x 1]] x",
        "x: 0 f: does [x: add x 1 if true [f]] try [f] x",
        "f: func [n] [either lt? n 50 [f add n 1] [n]] f 1",
        "b: [] loop 3 [append b mul 4611686018427387904 2] b",
        // The word of a native, or of an argument, made to hold something
        // else mid-loop: another native, of fewer arguments, or a function.
        "x: [1 2 3] r: [] loop 3 [append r pick x 2 pick: :first] r",
        "p: :pick x: [4 5] r: [] loop 3 [append r pick x 1 pick: func [a b] [99]] "
        "pick: :p r",
        "f: 5 r: [] loop 3 [append r f f: does [7]] r",
        "x: 1 r: [] loop 3 [append r x 10 x: func [a] [mul a 2]] r",
        "x: 1 r: [] loop 3 [append r add x 1 x: none] r",
        // The block being walked poked by its own calls, before and within
        // the expression that pokes, and a native word poked in.
        "r: [] b: [poke b 7 add x 1 append r 1] x: 0 loop 3 [do b x: add x 1] reduce [r b]",
        "r: [] x: 0 b: [x: add x 1 append r pick b 1 poke b 9 x] loop 3 b reduce [r b]",
        "r: [] w: 'sub b: [append r add 5 3 poke b 4 w] loop 3 [do b] r",
        "r: [] b: [append r poke b 6 4 7] loop 2 [do b] reduce [r b]",
        "b: [poke b 8 add x 5 x: add x 1] x: 0 loop 4 b x",
        "r: [] x: 5 i: 0 w: [x 1 x 1 x 1] "
        "b: [append r add if true [i: add i 1 poke b 7 pick w i 10] 1] loop 6 [do b] r",
    };
    for (const char* c : cases)
        expectSame(c);
}

// The two statements of a loop body above run as one chain of the form.
TEST_F(Compiled, APlainNativeStatementIsACallExpression)
{
    eval("m: make hash-map! 0 i: 0 body: [i: add i 1 poke m i mul i 3] loop 3 body");
    ASSERT_TRUE(compiled("body"));
    const ZephelCode* code =
        ZT(ut)->codes->own[(size_t) wordValue("body")->series.buf].code;
    ASSERT_EQ(code->exprAt[4] >= 0, true);
    EXPECT_TRUE(code->exprs[(size_t) code->exprAt[4]].calls);
    EXPECT_TRUE(code->exprs[(size_t) code->exprAt[0]].chainCalls);
    EXPECT_EQ(eval("loop 3 body pick m 6"), "18");
}

TEST_F(Compiled, BlocksAreCompiledOnTheirSecondWalk)
{
    eval("body: [i: add i 1 n: add n mod i 7] cond: [lt? i 10] plain: [first [1]]");
    EXPECT_FALSE(compiled("body"));
    eval("n: i: 0 loop 1 body");
    EXPECT_FALSE(compiled("body"));
    eval("i: 0 while cond body");
    EXPECT_TRUE(compiled("body"));
    EXPECT_TRUE(compiled("cond"));
    eval("loop 2 plain");
    EXPECT_FALSE(compiled("plain"));    // nothing to keep

    // A block that has changed is dropped after some walks and compiled
    // again for its new cells.
    eval("b: [x: add x 1] x: 0 y: 5 loop 3 [do b]");
    ASSERT_TRUE(compiled("b"));
    EXPECT_EQ(eval("poke b 4 'y loop 20 [do b] x"), "103");
    ASSERT_TRUE(compiled("b"));
    EXPECT_EQ(ZT(ut)->codes->own[(size_t) wordValue("b")->series.buf].code->misses, 0);
}

TEST_F(Compiled, TheCollectorDropsTheFormsOfDeadBlocks)
{
    eval("b: [x: add x 1] x: 0 loop 3 [do b]");
    ASSERT_TRUE(compiled("b"));
    UIndex n = wordValue("b")->series.buf;
    eval("b: none recycle");
    const auto& own = ZT(ut)->codes->own;
    EXPECT_TRUE((size_t) n >= own.size() || !own[(size_t) n].code);
    EXPECT_EQ(eval("x"), "3");
    // Blocks made and walked in a loop come and go.
    EXPECT_EQ(eval("s: 0 loop 200 [b: copy [s: add s 1] do b do b recycle] s"), "400");
}

TEST_F(Compiled, AHostNativeInPlaceOfABuiltInIsCalled)
{
    static int calls;
    calls = 0;
    struct Natives {
        static CFUNC(count)
        {
            ++calls;
            ur_setId(res, UT_INT);
            ur_int(res) = ur_int(a1) * 100 + ur_int(a1 + 1);
            return 1;
        }
    };
    eval("b: [add 1 2] loop 2 [do b]");
    ASSERT_TRUE(compiled("b"));
    zephel_overrideCFunc(ut, "add", Natives::count);
    EXPECT_EQ(eval("do b"), "102");
    EXPECT_EQ(calls, 1);
}

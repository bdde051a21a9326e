// Calls of functions made from the compiled form: the same results,
// errors, traces and limits as calls made the usual way, whatever changes
// under them.

#include "script/lang/zephel.h"
#include "script/lang/zephel_code.h"
#include "tests/script/compiled_fixture.h"

#include <gtest/gtest.h>

TEST_F(Compiled, AFunctionCallIsAStepOfTheCallExpression)
{
    EXPECT_EQ(eval("fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] "
                   "fib 12"),
              "144");
    // The function's block: its program, its spec, then its body.
    const UCell* body = ur_buffer(wordValue("fib")->series.buf)->ptr.cell + 2;
    ASSERT_TRUE(ur_is(body + 5, UT_BLOCK));
    const auto& own = ZT(ut)->codes->own;
    size_t n = (size_t) body[5].series.buf;
    ASSERT_TRUE(n < own.size() && own[n].code);
    const ZephelCode* code = own[n].code;
    ASSERT_GE(code->exprAt[0], 0);
    const ZephelIntExpr& e = code->exprs[(size_t) code->exprAt[0]];
    EXPECT_TRUE(e.calls);
    EXPECT_TRUE(e.funcs);
    EXPECT_EQ(e.span, 9);
    EXPECT_EQ(eval("fib 20"), "6765");
}

TEST_F(Compiled, FunctionsCalledFromTheFormGiveWhatTheUsualCallGives)
{
    const char* cases[] = {
        "fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] fib 16",
        // Functions of none, one and two arguments, within each other's
        // arguments, as statements and after a set-word.
        "z: func [] [7] f: func [a b] [sub a b] g: func [x] [add f x 1 f 10 x] "
        "r: [] loop [i 1 4] [append r add g i z] r",
        "sq: func [n] [mul n n] s: 0 loop [i 1 6] [x: sq i s: add s x] reduce [s x]",
        "f: func [n] [add n 1] r: [] loop 3 [append r f f f 1] r",
        // Bodies of more than one expression, of values alone, and empty.
        "f: func [n] [x: add n 1 mul x 2] r: [] loop [i 1 3] [append r add f i 0] r",
        "f: func [n] [n] e: func [n] [] r: [] loop 3 [append r add f 2 3 append r e 1] r",
        // A function of another kind, or called through a path, stays the
        // usual call; a function held by an argument word likewise.
        "h: does [1] k: func [n /o] [n] r: [] loop 3 [append r add h k 2] r",
        "f: func [n] [mul n 2] app: func [g x] [add g x 1] r: [] loop 3 [append r app :f 3] r",
        "f: func [a /opt b] [either opt [b] [a]] r: [] loop 2 [append r add f/opt 1 2 3] r",
        // A result that is not an int!, and a function of no trace.
        "f: func [s] [join s \"x\"] r: [] loop 2 [append r join f \"a\" f \"b\"] r",
        "f: func [n /no-trace] [add n 1] r: [] loop 2 [append r add f 1 f 2] r",
    };
    for (const char* c : cases)
        expectSame(c);
}

// A function's word made to hold something else, the block of the call
// changed by the function it calls, the form dropped by the collector
// during a call: each is seen before the next step is taken.
TEST_F(Compiled, ChangesMadeByOrBetweenCallsAreSeen)
{
    const char* cases[] = {
        // Re-bound between walks: another function, of more arguments, a
        // native, a value.
        "f: func [n] [add n 1] b: [add f 1 2] r: [] "
        "loop 2 [append r do b] f: func [n] [mul n 10] loop 2 [append r do b] r",
        "f: func [n] [add n 1] b: [add f 1 2] r: [] "
        "loop 2 [append r do b] f: func [a b] [sub a b] loop 2 [append r do b] r",
        "f: func [n] [add n 1] b: [add f 1 2] r: [] loop 2 [append r do b] "
        "f: :negate loop 2 [append r do b] f: 5 append r try [do b] r",
        // Re-bound by the function itself, within the expression.
        "f: func [n] [f: func [m] [mul m 100] n] r: [] loop 3 [append r add f 1 f 2] r",
        "g: func [n] [f: :negate n] f: func [n] [n] r: [] "
        "loop 3 [append r add g 1 f 2 f: func [n] [n]] r",
        // The block of the call changed by the function it calls: poked,
        // grown, cleared.
        "b: [add f 1 f 2] f: func [n] [poke b 4 'g n] g: func [n] [mul n 100] "
        "r: [] loop 3 [append r do b] reduce [r b]",
        // ... by a call that is the last argument of another.
        "b: [add negate f 1 f 2] f: func [n] [poke b 5 'g n] g: func [n] [mul n 100] "
        "r: [] loop 3 [append r do b] reduce [r b]",
        "b: [add f 1 f 2] f: func [n] [if lt? size? b 12 [append b [f 3]] n] "
        "r: [] loop 3 [append r do b] reduce [r b]",
        "b: [x: add f 1 f 2 x: add x 1] f: func [n] [clear b n] x: 0 r: [] "
        "loop 2 [append r do b append b [x: add f 5 f 6]] reduce [r x]",
        "b: [add f 1 f 2] f: func [n] [reverse b n] r: [] loop 3 [append r try [do b]] r",
        // The collector run within a call, with the block held and let go.
        "f: func [n] [recycle n] b: [add f 1 f 2] r: [] loop 3 [append r do b] r",
        "f: func [n] [b: none recycle n] r: [] "
        "loop 3 [b: copy [add f 1 f 2] append r do b] r",
    };
    for (const char* c : cases)
        expectSame(c);
}

// Limits, errors, traces and the catch of return come at the same places
// and give the same texts.
TEST_F(Compiled, FunctionCallsFromTheFormMeetLimitsAndErrorsAsUsual)
{
    const char* cases[] = {
        // The nesting limit, reached in a body of one call expression, of
        // a chain, in a branch of either, after a statement the form does
        // not hold (y counts the levels reached).
        "f: func [n] [add 1 f add n 1] f 1",
        "f: func [n] [add n 1 add 1 f add n 1] f 1",
        "f: func [n] [either true [add 1 f add n 1] [0]] f 1",
        "y: 0 f: func [n] [set 'y n add 1 f add n 1] try [f 1] y",
        // The data stack's limit, reached by the pushed arguments.
        "f: func [a b c d e g] [add a f a b c d e g] f 1 2 3 4 5 6",
        "y: 0 f: func [a b c d e g] [set 'y a add 1 f add a 1 b c d e g] "
        "try [f 1 2 3 4 5 6] y",
        // Errors inside the body, in an argument, and their traces; with
        // no trace of the function.
        "f: func [n] [either lt? n 1 [add n \"a\"] [add 1 f sub n 1]] f 3",
        "f: func [n /no-trace] [either lt? n 1 [add n \"a\"] [add 1 f sub n 1]] f 3",
        "f: func [n] [add n 1] g: func [n] [add f n f \"a\"] loop 2 [try [g 1]] g 1",
        "f: func [a b] [add a b] b: [add 1 f 2] loop 2 [try b] do b",
        // return from the body, from within its arguments, through calls.
        "f: func [n] [if gt? n 2 [return mul n 10] n] "
        "r: [] loop [i 1 4] [append r add f i 1] r",
        "f: func [n] [add 1 return n] g: func [n] [add f n f add n 1] g 5",
        "f: func [n] [either lt? n 3 [return n] [add 1 f sub n 1]] f 9",
    };
    for (const char* c : cases)
        expectSame(c);
}

// A body of one call whose arguments are values (the common body of a
// recursive function) runs without holding its cells: everything that may
// happen during its call, and every way out of it, gives what the usual
// call gives.
TEST_F(Compiled, BodiesOfOneCallOfValuesBehaveAsUsual)
{
    const char* cases[] = {
        // The nesting limit, reached through branches of such bodies, and
        // the levels reached before it (y).
        "f: func [n] [either lt? n 0 [0] [add 1 f add n 1]] f 1",
        "y: 0 f: func [n] [either true [y: n add 1 f add n 1] [0]] try [f 1] y",
        "g: func [n] [either lt? n 0 [0] [g add n 1]] g 1",
        // The data stack's limit, reached by the arguments of the branch.
        "f: func [a b c d e g] [either lt? a 0 [0] [add a f a b c d e g]] f 1 2 3 4 5 6",
        // Errors deep in nested bodies and branches, with their traces: in
        // the body's call, in an argument taken the usual way, with no
        // trace of the function.
        "f: func [n] [add n \"a\"] g: func [n] [either lt? n 1 [f n] [add 1 g sub n 1]] g 3",
        "f: func [n /no-trace] [add n \"a\"] "
        "g: func [n] [either lt? n 1 [f n] [add 1 g sub n 1]] g 3",
        "f: func [n] [either lt? n 1 [0] [add 1 f sub n 1]] r: [] "
        "append r f 2 append r try [f none] append r f 3 r",
        // return from within nested calls.
        "f: func [n] [either lt? n 1 [return 0] [add n f sub n 1]] "
        "g: func [n] [add 1 f n] g 4",
        // The function re-bound in the middle of its recursion, and let go
        // with the collector run while its bodies still run.
        "f: func [n] [either lt? n 1 [f: func [m] [mul m 100] 0] [add n f sub n 1]] "
        "reduce [f 3 f 2]",
        "f: func [n] [either lt? n 1 [f: none recycle 0] [add n f sub n 1]] reduce [f 3 :f]",
        "f: func [n] [either lt? n 1 [recycle 0] [add n f sub n 1]] f 5",
        // The body's word re-bound between calls, so that it is no longer
        // the native it was compiled with.
        "f: func [n] [either lt? n 1 [0] [add n f sub n 1]] r: [] append r f 3 "
        "either: func [c a b] [99] append r f 3 r",
        // The block of a branch of the body grown and cleared by the levels
        // of the recursion that it runs.
        "b: [add n f sub n 1] body: copy [either lt? n 1 [append b 5 0] 0] "
        "poke body 6 b f: func [n] body reduce [f 3 b]",
        "b: [add n f sub n 1] body: copy [either lt? n 1 [clear b 0] 0] "
        "poke body 6 b f: func [n] body reduce [try [f 3] b]",
    };
    for (const char* c : cases)
        expectSame(c);
}

// A word of a function reads the newest call of that function: after the
// calls it made returned or were unwound, from within a call of another
// function, and not at all once the call is over.
TEST_F(Compiled, WordsOfAFunctionReadTheirOwnCall)
{
    const char* cases[] = {
        // Nested calls, of other functions and of itself, then the
        // arguments and locals read again.
        "g: func [m] [mul m 2] f: func [n] [add g n n] r: [] loop [i 1 3] [append r f i] r",
        "f: func [n | x] [x: mul n 10 if gt? n 0 [f sub n 1] add x n] f 4",
        // Unwound by an error, a throw and a return.
        "g: func [m] [add m \"a\"] f: func [n] [try [g n] add n 1] r: [] "
        "loop [i 1 3] [append r f i] r",
        "h: func [m] [throw mul m 3] f: func [n] [add catch [h n] n] f 5",
        "g: func [m] [return m] f: func [n] [add g add n 1 n] loop 2 [f 2] f 7",
        // Read while a call of another function is the newest, and through
        // a block of the words of an older call of the same function.
        "g: func [b] [do b] f: func [n] [add g [add n 1] n] loop 2 [f 3] f 4",
        "f: func [n b] [either b [add n do b] [f add n 1 [n]]] loop 2 [f 1 none] f 5 none",
        "o: func [a /opt b] [either opt [add a b] [a]] g: func [x] [add o/opt x 1 o x] "
        "loop 2 [g 2] g 3",
        // Past their call.
        "f: func [n] [[n]] b: f 1 r: try [do b] reduce [r f 2]",
    };
    for (const char* c : cases)
        expectSame(c);
}

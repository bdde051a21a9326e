// Walks of blocks: function bodies, the branches of either and if, loop
// passes, reduce and the parens of parse rules give the same results,
// errors and traces whether their blocks are compiled or not.

#include "script/lang/zephel.h"
#include "script/lang/zephel_code.h"
#include "tests/script/compiled_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class Walks : public Compiled {};

} // namespace

TEST_F(Walks, BranchesOfEitherAndIf)
{
    const EvalCase cases[] = {
        {"fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] fib 20",
         "6765"},
        {"f: func [x] [if gt? x 0 [x: sub x 1 f x]] f 5", "none"},
        {"f: func [x] [ifn lt? x 1 [f sub x 1]] reduce [f 3 ifn true [1]]",
         "[none none]"},
        // A branch of one cell: a value, a word that holds one, a word that
        // holds a function (called), a get-word, an unset word.
        {"a: 4 reduce [either true [3] [0] either false [0] [a]]", "[3 4]"},
        {"g: does [7] h: func [n] [either n [g] [:g]] reduce [h true type? h false]",
         "[7 func!]"},
        {"either true [nothing-here] [0]",
         "error: Script Error: Unset word 'nothing-here\nTrace:\n -> nothing-here"},
        // A branch that is no block is the result itself.
        {"reduce [either true 1 [2] if true 'w]", "[1 w]"},
        // The words of the newest call, read from a branch of one cell.
        {"f: func [n m] [either lt? n m [n] [m]] reduce [f 1 2 f 5 3]", "[1 3]"},
        // return and exit from inside a branch, in a loop too.
        {"f: func [x] [either x [return 1] [2] 3] reduce [f true f false]", "[1 3]"},
        {"f: func [] [loop 5 [if true [exit]] 9] f", "~unset!~"},
        // The word of a recursive call re-bound between calls.
        {"f: func [n] [either lt? n 1 [0] [g sub n 1]] g: :f r: f 3 "
         "g: func [n] [99] reduce [r f 3]",
         "[0 99]"},
        // A branch that changes its own block as it runs: its cells are kept
        // until the walk ends, which sees the cells it began with.
        {"b: [append b 1 size? b] r: [] loop 3 [append r either true b [0]] r",
         "[6 1 1]"},
        {"b: [poke b 6 100 add 1 2] r: [] loop 2 [append r either true b [0]] r",
         "[102 102]"},
    };
    expectEverywhere(cases);
}

TEST_F(Walks, ErrorsAndLimitsInsideBranches)
{
    const EvalCase cases[] = {
        // The trace names the branch's expression, then the calls around it.
        {"f: func [x] [either x [add 1 \"a\"] [0]] f true",
         "error: Script Error: add operator is unset for types int! string!\n"
         "Trace:\n -> add 1 \"a\"\n -> f: func [x] [either x [add 1 \"a\"] [0]] f true"},
        {"f: func [n] [if gt? n 0 [either equal? n 2 [add n none] [f sub n 1]]] f 4",
         "error: Datatype Error: int! operator exepected logic!/char!/int!\n"
         "Trace:\n -> add n none\n -> f sub n 1\n -> f sub n 1\n"
         " -> f: func [n] [if gt? n 0 [either equal? n 2 [add n none] [f sub n 1]]] f 4"},
        // The nesting limit met through branches, caught: the levels
        // counted before it are the same on every path.
        {"n: 0 d: does [n: add n 1 either true [d] [0]] try [d] n", "167"},
        {"n: 0 d: does [n: add n 1 if true [d]] try [d] n", "250"},
        {"c: [0] d: func [x] [poke c 1 add first c 1 either lt? x 10000 [add 0 d x] [0]] "
         "try [d 1] c",
         "[83]"},
    };
    expectEverywhere(cases);
}

TEST_F(Walks, TheDataStackLimitThroughArguments)
{
    // Functions of many arguments reach the data stack's limit before the
    // nesting limit: through the arguments of a function (with and without
    // a program), of natives, and of a native that evaluates a body.  The
    // count says at which level it is met.
    const EvalCase cases[] = {
        {"n: [0] p: func [a b c d e f g h] [poke n 1 add first n 1 "
         "p 1 2 3 4 5 6 7 add 1 1] e: try [p 1 2 3 4 5 6 7 8] reduce [type? e n]",
         "[error! [61]]"},
        {"n: [0] p: func [a b c d e f g h int!] [poke n 1 add first n 1 "
         "p 1 2 3 4 5 6 7 add 1 1] try [p 1 2 3 4 5 6 7 8] n",
         "[61]"},
        {"n: [0] p: func [a b c d e f g h] [poke n 1 add first n 1 "
         "append reduce [a b c d e f g] p 1 2 3 4 5 6 7 8] try [p 1 2 3 4 5 6 7 8] n",
         "[45]"},
        {"n: [0] p: func [a b c d e f g h] [poke n 1 add first n 1 "
         "loop 1 [p 1 2 3 4 5 6 7 8]] try [p 1 2 3 4 5 6 7 8] n",
         "[49]"},
    };
    expectEverywhere(cases);
}

TEST_F(Walks, LoopPasses)
{
    const EvalCase cases[] = {
        {"n: 0 i: 0 while [lt? i 10] [i: add i 1 n: add n i] n", "55"},
        {"i: 0 while [lt? i 5] [i: add i 1 if equal? i 3 [break]] i", "3"},
        // The body rewrites one of its own cells, between passes.
        {"x: 0 body: [x: add x 1 if equal? x 2 [poke body 4 10]] loop 4 body x",
         "22"},
        // A word of the condition's chain changes datatype.
        {"i: 0 while [lt? i 3] [i: add i 1 if equal? i 2 [i: 2.5]] i", "3.5"},
        // The collector runs between the passes of a chain.
        {"x: 0 loop 3 [x: add x 1 recycle] x", "3"},
        // A pass whose chain throws.
        {"x: 0 loop 3 [x: add x 1 x: add x none]",
         "error: Datatype Error: int! operator exepected logic!/char!/int!\n"
         "Trace:\n -> x: add x 1 x: add x none"},
        // Chains of call expressions: stored and read back, a break, a
        // call that rewrites the body's cells, a call that throws.
        {"m: make hash-map! 0 i: 0 loop 4 [i: add i 1 poke m i mul i 3] "
         "n: 0 i: 0 loop 4 [i: add i 1 n: add n pick m i] n",
         "30"},
        {"r: [] loop 5 [append r 1 if equal? size? r 3 [break]] r", "[1 1 1]"},
        {"body: [append r 1 poke body 2 's] r: [] s: [] loop 3 body reduce [r s]",
         "[[1] [1 1]]"},
        {"r: [] loop 3 [append r 1 append r first none]",
         "error: Datatype Error: Unexpected none! for argument 1\n"
         "Trace:\n -> append r 1 append r first none"},
    };
    expectEverywhere(cases);
}

TEST_F(Walks, Reduce)
{
    const EvalCase cases[] = {
        {"reduce []", "[]"},
        {"reduce [add 1 2 3 \"x\" 'w]", "[3 3 \"x\" w]"},
        {"reduce next [1 add 1 1 3]", "[2 3]"},
        {"reduce skip [1 2] 5", "[]"},
        // More values than a short block is made with room for.
        {"b: [] loop 100 [append b [add 1 1]] r: reduce b "
         "reduce [size? r first r last r]",
         "[100 2 2]"},
        {"b: [] loop 70 [append b 'x] x: 5 r: reduce b reduce [size? r last r]",
         "[70 5]"},
        // A block that grows while it is reduced.
        {"b: [append b 1 2] reduce b", "[[append b 1 2 1] 2]"},
        {"reduce [1 reduce [2 reduce [3]]]", "[1 [2 [3]]]"},
        {"reduce [1 add 1 \"a\" 3]",
         "error: Script Error: add operator is unset for types int! string!\n"
         "Trace:\n -> reduce [1 add 1 \"a\" 3]"},
    };
    expectEverywhere(cases);
}

TEST_F(Walks, ParensOfParseRules)
{
    const EvalCase cases[] = {
        {"n: 0 parse \"aaa\" [some [\"a\" (n: add n 1)]] n", "3"},
        {"parse \"a\" [\"a\" (add 1 \"x\")]",
         "error: Script Error: add operator is unset for types int! string!\n"
         "Trace:\n -> add 1 \"x\"\n -> \"a\" (add 1 \"x\")\n"
         " -> parse \"a\" [\"a\" (add 1 \"x\")]"},
    };
    expectEverywhere(cases);
}

TEST_F(Walks, NativesCalledWithAndWithoutOptions)
{
    const EvalCase cases[] = {
        {"b: [] loop 3 [append b 1] b", "[1 1 1]"},
        {"b: [] loop 2 [append/repeat b 5 2] b", "[5 5 5 5]"},
        {"s: \"\" loop 3 [append s to-text 7] s", "\"777\""},
        {"f: func [x] [append copy [] x] loop 2 [f 1] f 2", "[2]"},
    };
    expectEverywhere(cases);
}

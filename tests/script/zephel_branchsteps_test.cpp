// Branches of either, if and ifn taken from the compiled form of the
// branch's block: the same results, errors, traces and limits as when the
// native walks its branch, whatever changes under them.

#include "tests/script/compiled_fixture.h"

#include <gtest/gtest.h>

TEST_F(Compiled, BranchesTakenFromTheFormGiveWhatTheNativeGives)
{
    const char* cases[] = {
        "fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] fib 16",
        // Each native, each way, with blocks of one call expression, of a
        // chain, of values alone, of a set-word, empty.
        "f: func [n] [reduce [if lt? n 2 [add n 10] ifn lt? n 2 [mul n 3] "
        "either gt? n 1 [x: add n 1 mul x 2] [sub n 1]]] "
        "r: [] loop [i 0 3] [append r f i] r",
        "f: func [n] [either lt? n 2 [] [add n 1]] r: [] loop [i 0 3] [append r f i] r",
        "f: func [n] [if lt? n 2 [1 2 add n 3]] r: [] loop [i 0 3] [append r f i] r",
        // Conditions that are no logic!, branches that are no blocks.
        "f: func [c] [reduce [either c [add 1 2] [add 3 4] if c [add 5 6] "
        "ifn c [add 7 8]]] r: [] foreach c [none 0 \"\" #[none] #[false]] "
        "[append r f c] r",
        "f: func [n] [reduce [either lt? n 2 n add n 1 if lt? n 2 (add n 1)]] "
        "r: [] loop [i 0 3] [append r f i] r",
        // Branches held by words, slices of blocks, a branch of one word
        // that holds a function.
        "a: [add n 1] b: [mul n 2] f: func [n] [either lt? n 2 a b] "
        "r: [] loop [i 0 3] [append r f i] r",
        "b: [mul n 2 add n 1] f: func [n] [either lt? n 2 next next b b] "
        "r: [] loop [i 0 3] [append r f i] r",
        "g: func [] [9] f: func [n] [add 1 either lt? n 2 [g] [n]] "
        "r: [] loop [i 0 3] [append r f i] r",
        // A branch that calls functions of its own, within an argument.
        "sq: func [n] [mul n n] f: func [n] [add 1 if gt? n 0 [add sq n f sub n 1]] "
        "r: [] loop [i 1 3] [append r try [f i]] r",
    };
    for (const char* c : cases)
        expectSame(c);
}

// A branch's block changed by the branch itself or between calls, the
// native's word made to hold something else, the collector run within a
// branch: each is seen as the native's walk sees it.
TEST_F(Compiled, ChangesMadeByOrBetweenBranchesAreSeen)
{
    const char* cases[] = {
        "b: [add n 1 append b [mul n 10]] f: func [n] [either true b [0]] "
        "r: [] loop 3 [append r f 2] reduce [r b]",
        "b: [add n 1 clear b] f: func [n] [either true b [0]] "
        "r: [] loop 3 [append r f 2] reduce [r b]",
        "b: [add k n 1] k: func [n] [poke b 2 'sub n] f: func [n] [if true b] "
        "r: [] loop 3 [append r try [f 5]] reduce [r b]",
        "b: [add n 1] f: func [n] [either true b [0]] r: [] "
        "loop 2 [append r f 2] b: [mul n 7] loop 2 [append r f 2] "
        "append b [add n 100] loop 2 [append r f 2] r",
        "f: func [n] [either lt? n 2 [add n 1] [add n 2]] r: [] "
        "loop 2 [append r f 1] either: :if loop 2 [append r try [f 1]] r",
        "f: func [n] [either lt? n 2 [add n 1] [add n 2]] r: [] loop 2 [append r f 1] "
        "either: func [c a b] [add c 100] append r try [f 1] r",
        "g: func [n] [recycle n] f: func [n] [either true [add g n 1] [0]] "
        "r: [] loop 3 [append r f 2] r",
    };
    for (const char* c : cases)
        expectSame(c);
}

// The nesting limit, the stack's limit, errors and their traces, and the
// catch of return, reached through branches taken from the form.
TEST_F(Compiled, BranchesFromTheFormMeetLimitsAndErrorsAsUsual)
{
    const char* cases[] = {
        // y counts the levels reached.
        "y: 0 f: func [n] [set 'y n either true [add 1 f add n 1] [0]] try [f 1] y",
        "y: 0 f: func [n] [set 'y n if true [add 1 f add n 1]] try [f 1] y",
        "y: 0 f: func [n] [set 'y n ifn false [f add n 1 f 1]] try [f 1] y",
        "f: func [n] [ifn false [add 1 f add n 1]] f 1",
        "y: 0 f: func [a b c d e g] [set 'y a either true [add 1 f add a 1 b c d e g] [0]] "
        "try [f 1 2 3 4 5 6] y",
        // Errors in a branch, deep in calls, with and without a trace of
        // the function; in a branch of a chain.
        "f: func [n] [if lt? n 1 [add n \"a\"] add 1 f sub n 1] f 3",
        "f: func [n] [either lt? n 1 [add n \"a\"] [add 1 f sub n 1]] f 3",
        "f: func [n /no-trace] [either lt? n 1 [add n \"a\"] [add 1 f sub n 1]] f 3",
        "f: func [n] [either lt? n 1 [x: 1 add n \"a\"] [add 1 f sub n 1]] f 2",
        "b: [add 1 \"a\"] f: func [n] [either true b [0]] loop 2 [try [f 1]] f 1",
        // return and exit from within a branch, through calls.
        "f: func [n] [either gt? n 2 [return mul n 10] [add n 1]] "
        "r: [] loop [i 1 4] [append r add f i 1] r",
        "f: func [n] [either lt? n 3 [return n] [add 1 f sub n 1]] f 9",
        "f: func [n] [if gt? n 2 [add 1 return n] 0] r: [] loop [i 1 4] [append r f i] r",
    };
    for (const char* c : cases)
        expectSame(c);
}

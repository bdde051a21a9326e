// pick and poke of a hash-map! in the passes of a loop: a call whose
// arguments make a map and an int! key of its dense array reads or sets the
// key in place; every other call is made the usual way.  Results, errors
// and traces are those of blocks never compiled.

#include "script/lang/zephel.h"
#include "script/lang/zephel_code.h"
#include "tests/script/compiled_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class MapSteps : public Compiled {};

} // namespace

TEST_F(MapSteps, KeysOfTheDenseArrayAndTheRest)
{
    const EvalCase cases[] = {
        // New keys, new values for them, read back; pick as an argument
        // and with a set-word, poke's result.
        {"m: make hash-map! 0 i: 0 loop 20 [i: add i 1 poke m i mul i 3] "
         "i: 0 loop 20 [i: add i 1 poke m i add i 1] "
         "n: 0 i: 0 loop 20 [i: add i 1 n: add n pick m i] "
         "i: 0 loop 3 [i: add i 1 x: pick m i] "
         "i: 0 loop 2 [i: add i 1 r: poke m i i] reduce [n x same? r m]",
         "[230 4 true]"},
        // Keys past the array, before it and of other datatypes: the
        // slots hold them.
        {"m: make hash-map! 0 i: 0 loop 3 [i: add i 1 poke m add i 10 i] "
         "k: 0 loop 2 [k: sub k 1 poke m k k] w: 'a s: \"a\" d: 2.0 "
         "loop 2 [poke m w 1 poke m s 2 poke m d 3] "
         "reduce [pick m 12 pick m -1 pick m 0 pick m w pick m s pick m d pick m 2]",
         "[2 -1 none 1 2 3 none]"},
        // Holes left by removed keys, filled again (the latest first) while
        // the loop runs; a cleared map grown again.
        {"m: make hash-map! 0 i: 0 r: [] loop 12 [i: add i 1 poke m i i "
         "if equal? i 6 [remove/key m 3 remove/key m 5] append r pick m 3] "
         "i: 0 loop 6 [i: add i 1 poke m i mul i 100] "
         "reduce [r values-of m]",
         "[[none none 3 3 3 none none none none none none none] "
         "[100 200 8 400 7 600 9 10 11 12 300 500]]"},
        {"m: make hash-map! 0 i: 0 r: [] loop 10 [i: add i 1 poke m i i "
         "if equal? i 5 [clear m] append r pick m 1] reduce [r values-of m]",
         "[[1 1 1 1 none none none none none none] [6 7 8 9 10]]"},
        // Values that are no int!: a block (with its new-line), none, a
        // word; a key that is an int! of an integer expression.
        {"m: make hash-map! 0 i: 0 loop 3 [i: add i 1 poke m i\n[x]] "
         "loop 2 [poke m add i 1 none poke m 1 'w] "
         "reduce [mold values-of m pick m 4 pick m 1]",
         "[\"[w^/    [x]^/    [x] none]\" none w]"},
    };
    expectEverywhere(cases);
}

TEST_F(MapSteps, CallsMadeTheUsualWay)
{
    const EvalCase cases[] = {
        // The first argument is no map.
        {"b: [0 0 0] s: \"abc\" i: 0 r: [] loop 3 [i: add i 1 poke b i i "
         "append r pick s i append r pick b i] reduce [b r]",
         "[[1 2 3] ['a' 1 'b' 2 'c' 3]]"},
        // pick and poke re-bound mid-loop: to a function, another native.
        {"m: make hash-map! 0 p: :poke r: [] i: 0 loop 4 [i: add i 1 poke m i i "
         "if equal? i 2 [poke: func [a b c] [append r b]]] poke: :p "
         "reduce [r values-of m]",
         "[[3 4] [1 2]]"},
        {"m: make hash-map! 0 poke m 1 'a q: :pick r: [] loop 3 [append r pick m 1 "
         "pick: func [a b] [b]] pick: :q r",
         "[a 1 1]"},
        // An argument worked out the usual way: an integer expression that
        // throws, an argument that is no value.
        {"m: make hash-map! 0 i: 0 loop 3 [i: add i 1 poke m i div 6 sub 2 i] m",
         "error: Script Error: int! divide by zero\n"
         "Trace:\n -> i: add i 1 poke m i div 6 sub 2 i"},
        {"m: make hash-map! 0 k: 1 loop 3 [poke m k k k: none]",
         "error: Datatype Error: Invalid hash-map! key (none!)\n"
         "Trace:\n -> poke m k k k: none"},
        // The map made to be something else mid-loop.
        {"m: make hash-map! 0 i: 0 r: [] loop 4 [i: add i 1 poke m i i "
         "if equal? i 2 [m: [9 9 9 9]]] m",
         "[9 9 3 4]"},
        // The body rewritten by its own pass.
        {"m: make hash-map! 0 i: 0 body: [i: add i 1 poke m i i "
         "if equal? i 2 [poke body 8 10]] loop 4 body values-of m",
         "[1 2 10 10]"},
    };
    expectEverywhere(cases);
}

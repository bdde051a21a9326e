// While loops whose condition and body are chains of integer expressions,
// run in tight passes once both are compiled: the same results, errors,
// traces and word values as the usual evaluation, whatever a pass meets.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "tests/script/compiled_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// while exp block! body block!, at most 7 passes: the counted passes of
// runWhile.
CFUNC(sevenWhile)
{
    UCell cond = a1[0];
    UCell body = a1[1];
    ZephelWalk condWalk(ut);
    ZephelWalk walk(ut);
    int32_t n = 7;
    switch (ZephelWalk::runWhile(condWalk, walk, &cond, &body, res, &n)) {
    case ZephelWalk::WHILE_COND_THREW:
        condWalk.trace();
        return 0;
    case ZephelWalk::WHILE_BODY_THREW:
        walk.trace();
        return 0;
    default:
        return 1;
    }
}

class TightWhile : public Compiled {
protected:
    // expectSame, with while cut to 7 passes as well.
    void expectSameCounted(const std::string& script)
    {
        SCOPED_TRACE(script);
        auto run = [&](int after) {
            zephel_freeEnv(ut);
            UEnvironmentParams par;
            ut = zephel_makeEnv(zephel_envParam(&par));
            ZT(ut)->compileAfter = after;
            zephel_overrideCFunc(ut, "while", sevenWhile);
            return eval(script);
        };
        std::string plain = run(-1);
        EXPECT_EQ(run(0), plain);
        EXPECT_EQ(run(1), plain);
    }
};

// Each ends with the loop's value and the words it set.
const char* const cases[] = {
    "i: 0 n: 0 r: while [lt? i 300] [i: add i 1 n: add n mod i 7] reduce [r i n]",
    // A condition of several expressions, nested ops, several set-words,
    // words of the shared environment's natives.
    "i: 0 a: b: 1 r: while [j: add i 1 lt? mul j 3 100] [i: add i 1 "
    "a: b: xor add a mul sub i 1 and b 255 or i 16] reduce [r i j a b]",
    // A condition that ends at once, and one that ends after one pass.
    "i: 5 r: while [lt? i 0] [i: add i 1] reduce [r i]",
    "i: 0 r: while [lt? i 1] [i: add i 1] reduce [r i]",
    // Sums that wrap.
    "i: 0 n: 9223372036854775000 r: while [lt? i 40] [i: add i 1 "
    "n: add n mul i 1000] reduce [r i n]",
    // Division and mod by zero in the middle of a pass: the error, its
    // trace and the words' values as the usual way leaves them.
    "i: 0 n: 0 while [lt? i 10] [i: add i 1 n: add n i k: mod 10 sub 6 i n: add n 1]",
    "i: 0 n: 0 r: try [while [lt? i 10] [i: add i 1 n: add n i "
    "k: div 10 sub 6 i n: add n 1]] reduce [i n k]",
    "i: 0 while [i: add i 1 k: div 10 sub 6 i lt? i 10] [k: add k 1]",
    // An op the tight passes leave to the native (div by -1), after which
    // the loop goes on.
    "i: 0 n: 0 r: while [lt? i 12] [i: add i 1 n: add n div 12 sub 5 mul i 2] "
    "reduce [r i n]",
    // Values that are no int!: from the start, or made by a pass the
    // usual way takes; the loop's result then is the usual one.
    "i: 0 d: 2.5 n: 0 r: while [lt? i 6] [i: add i 1 n: add n d] reduce [r i n]",
    "i: 0 n: 0 r: try [while [lt? i 6] [i: add i 1 n: add n x]] reduce [i n]",
    "i: 0 d: none r: try [while [lt? d 6] [i: add i 1]] reduce [i]",
    // A set-word that re-binds a native the chains call, in the body and
    // in the condition.
    "i: 0 n: 1 r: try [while [lt? i 10] [i: add i 1 n: mul n 2 mul: sub 4 i "
    "k: div 10 mul]] reduce [i n k mul]",
    "i: 0 k: 0 r: while [lt? k 10] [k: sub k -1 i: add i 1 add: mul k 1] "
    "reduce [r i k add]",
    "i: 0 k: 0 r: while [k: add k 1 lt?: lt? i 5 i: add i 1 gt? 5 k] [i: add i 1] "
    "reduce [r i k]",
    // The condition's set-word and the body's are the same word.
    "i: 0 r: while [i: add i 2 lt? i 20] [i: sub i 1] reduce [r i]",
    // Arguments and locals of a function.
    "f: func [m /local i] [i: 0 n: 0 while [lt? n m] [n: add n m]] f 5",
    "f: func [m] [n: 0 while [lt? n mul m 3] [n: add n m] n] reduce [f 4 f 7]",
    // The body's block changed between loops, and the words between them.
    "b: [i: add i 1 n: add n i] i: 0 n: 0 while [lt? i 5] b "
    "poke b 6 first [mul] i: 0 while [lt? i 5] b r: reduce [i n] "
    "append b [n: add n 0.5] i: 0 while [lt? i 5] b append r n",
    "r: [] c: [lt? i 4] loop 3 [i: 0 n: 0 while c [i: add i 1 n: add n i] "
    "append r n poke c 3 add pick c 3 2] r",
    // A while within a while's body (no chain), and one within a function
    // called again and again.
    "t: 0 j: 0 while [lt? j 4] [j: add j 1 i: 0 while [lt? i j] [i: add i 1 t: add t i]] t",
    "g: func [m] [i: 0 while [lt? i m] [i: add i 1]] r: [] loop 5 [append r g 3] r",
};

} // namespace

TEST_F(TightWhile, PassesGiveTheUsualResults)
{
    for (const char* c : cases)
        expectSame(c);
}

TEST_F(TightWhile, CountedPassesStopWhereTheUsualOnesDo)
{
    for (const char* c : cases)
        expectSameCounted(c);
}

// A loop long enough to be in tight passes: its figures, the words it sets
// and an error's trace as written by hand.
TEST_F(TightWhile, LongLoopsEndWithTheirWords)
{
    const EvalCase long_[] = {
        {"n: 0 i: 0 r: while [lt? i 100000] [i: add i 1 n: add n mod i 7] reduce [r i n]",
         "[false 100000 300000]"},
        {"i: 0 while [lt? i 100000] [i: add i 1 k: div 10 sub 5000 i]",
         "error: Script Error: int! divide by zero\nTrace:\n -> i: add i 1 k: div 10 sub 5000 i"},
    };
    expectEverywhere(long_);
}

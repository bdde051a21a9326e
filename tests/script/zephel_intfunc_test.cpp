// Functions whose bodies are integer trees, worked out with every call they
// make: the same results, errors, traces and limits as the usual calls,
// whatever changes between calls and however deep they go.

#include "script/lang/zephel.h"
#include "script/lang/zephel_code.h"
#include "tests/script/compiled_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class IntFunc : public Compiled {
public:
    std::string evalWithPlain(const std::string& script) { return evalWith(-1, script); }

protected:
    // The tree of the body of the function a word holds, or null.
    const ZephelIntFunc* treeOf(const char* word)
    {
        const UCell* fn = wordValue(word);
        if (!fn || !ur_is(fn, UT_FUNC) || !ZT(ut)->codes)
            return nullptr;
        const auto& own = ZT(ut)->codes->own;
        size_t n = (size_t) fn->series.buf;
        if (n >= own.size() || !own[n].code)
            return nullptr;
        return own[n].code->intFunc.get();
    }
};

const char* fib = "fib: func [n] [either lt? n 2 [n] [add fib sub n 1 fib sub n 2]] ";

} // namespace

TEST_F(IntFunc, ARecursiveBodyIsWorkedOutFromItsTree)
{
    EXPECT_EQ(eval(std::string(fib) + "fib 10"), "55");
    const ZephelIntFunc* f = treeOf("fib");
    ASSERT_TRUE(f);
    int32_t misses = f->misses;
    uint64_t epoch = f->epoch;
    EXPECT_EQ(eval("reduce [fib 20 fib 1 fib 0 fib -3]"), "[6765 1 0 -3]");
    // Entered and never given back.
    EXPECT_GT(f->epoch, epoch);
    EXPECT_EQ(f->misses, misses);
    // A body with a refinement's word, or that runs other code, has none.
    eval("g: func [n /o] [either o [n] [add 1 g sub n 1]] "
         "h: func [n] [either lt? n 1 [print n 0] [add 1 h sub n 1]] "
         "k: func [n] [add n 1]");
    EXPECT_FALSE(treeOf("g"));
    EXPECT_FALSE(treeOf("h"));
    EXPECT_FALSE(treeOf("k"));
}

TEST_F(IntFunc, ResultsAndErrorsAreTheUsualOnes)
{
    const std::string cases[] = {
        std::string(fib) + "r: [] loop [i 0 18] [append r fib i] r",
        // Mutual recursion, words of values, every integer native.
        "od: func [n] [either eq? n 0 [false] [ev sub n 1]] "
        "ev: func [n] [either eq? n 0 [true] [od sub n 1]] "
        "r: [] loop [i 0 6] [append r ev i] r",
        "k: 3 f: func [a b] [either le? a 0 [b] [f sub a 1 xor mul b k or and a 7 mod b 5]] "
        "g: func [n] [either ge? n 4 [div n 2] [add 1 g add n 1]] "
        "h: func [n] [either ne? n 0 [either gt? n 5 [h sub n 1] [sub n 1]] [n]] "
        "reduce [f 5 2 g 0 h 9 h 0]",
        // Arithmetic that wraps, deep in the recursion.
        "f: func [n] [either eq? n 0 [9223372036854775807] [add f sub n 1 n]] f 5",
        // Failures deep in the recursion: their errors and traces.
        "f: func [n] [either eq? n 0 [div 7 n] [add f sub n 1 1]] f 4",
        "f: func [n] [either eq? n 0 [mod 7 0] [add 1 f sub n 1]] f 3",
        "f: func [n] [either lt? n 1 [add n \"a\"] [add 1 f sub n 1]] f 3",
        "f: func [n /no-trace] [either lt? n 1 [div n 0] [add 1 f sub n 1]] f 3",
        "f: func [n] [either lt? n 1 [g n] [add 1 f sub n 1]] g: func [n] [div 1 n] f 3",
        // Arguments that are no int!, at the top and within.
        std::string(fib) + "fib 7.5",
        std::string(fib) + "fib none",
        std::string(fib) + "fib \"ab\"",
        "f: func [n x] [either lt? n 1 [x] [f sub n 1 x]] h: func [] [5] "
        "reduce [f 3 2.5 f 2 none f 2 'w f 2 :h]",
        "f: func [n] [either lt? n 1 [y] [add 1 f sub n 1]] y: 4 a: f 3 y: 1.5 b: f 3 "
        "y: \"s\" reduce [a b try [f 3]]",
        // Recursion without end and without arguments.
        "x: 1 c: func [] [either lt? x 0 [0] [add 1 c]] c",
        // A condition that is no comparison, a branch of one value.
        "f: func [n] [either n [f none] [7]] reduce [f 1 f none]",
        // The function called by one with a local, and from within others.
        "g: func [n] [either lt? n 1 [0] [add 2 g sub n 1]] f: func [n /local x] [g n] "
        "reduce [f 4 add g 3 f 1]",
    };
    for (const std::string& c : cases)
        expectSame(c);
}

// The words, blocks and functions a tree relies on are checked when a call
// enters it: a change between calls, or made by code a call runs, is seen.
TEST_F(IntFunc, ChangesBetweenAndDuringCallsAreSeen)
{
    const char* cases[] = {
        // The function's own word, a callee's, a native's, re-bound
        // between calls.
        "f: func [n] [either lt? n 1 [0] [add 2 f sub n 1]] g: :f r: [] "
        "loop 3 [append r g 5] f: func [n] [mul n 10] loop 3 [append r g 5] r",
        "f: func [n] [either lt? n 1 [0] [add 1 g sub n 1]] g: :f r: [] "
        "loop 3 [append r f 4] g: func [n] [100] loop 3 [append r f 4] "
        "g: func [n /o] [n] loop 2 [append r f 4] r",
        "f: func [n] [either lt? n 1 [0] [add 3 f sub n 1]] r: [] loop 3 [append r f 4] "
        "lt?: :gt? loop 2 [append r try [f 4]] r",
        "f: func [n] [either lt? n 1 [0] [add 3 f sub n 1]] r: [] loop 3 [append r f 4] "
        "either: func [c a b] [99] loop 2 [append r f 4] r",
        // Re-bound inside a call, by a function it calls that is no tree.
        "f: func [n] [either lt? n 1 [h n] [add 1 g sub n 1]] g: :f "
        "h: func [n] [g: func [m] [1000] n] r: [] loop 3 [append r f 4 g: :f] r",
        // A branch block changed between calls, and a word's value.
        "body: [either lt? n 1 [0] [add 2 f sub n 1]] f: func [n] body r: [] "
        "loop 3 [append r f 4] poke pick body 6 1 'mul loop 2 [append r f 4] "
        "append pick body 6 [sub n 1] loop 2 [append r try [f 4]] r",
        "k: 1 f: func [n] [either lt? n 1 [k] [add k f sub n 1]] r: [] "
        "loop 3 [append r f 4 k: add k 1] r",
        // The collector run between calls, with the callee let go.
        "f: func [n] [either lt? n 1 [0] [add 1 g sub n 1]] g: :f r: [] "
        "loop 3 [append r f 5 g: func [n] [either lt? n 1 [7] [g sub n 1]] recycle] r",
    };
    for (const char* c : cases)
        expectSame(c);
}

// The deepest n for which the usual way finishes the script that script
// makes of n (an error, or -1), by bisection; 0 when it fails at 1.
template <typename Make>
static int deepestFinished(IntFunc* t, Make script)
{
    auto fails = [&](int n) {
        std::string r = t->evalWithPlain(script(n));
        return r == "-1" || r.rfind("error", 0) == 0;
    };
    int lo = 1, hi = 4096;
    if (fails(lo) || !fails(hi))
        return 0;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        (fails(mid) ? hi : lo) = mid;
    }
    return lo;
}

// Recursion up to and past the data stack's and the nesting limits: the
// same result or error at every depth around the limit, called from the
// top and from within other calls.
TEST_F(IntFunc, RecursionMeetsTheLimitsAtTheUsualDepth)
{
    const std::string defs[] = {
        "d: func [n] [either eq? n 0 [0] [add 1 d sub n 1]] ",
        "d: func [n] [either eq? n 0 [0] [d sub n 1]] ",
        "d: func [n] [either eq? n 0 [0] [add 1 e sub n 1]] "
        "e: func [n] [either eq? n 0 [0] [add 1 d sub n 1]] ",
        "d: func [n a b c] [either eq? n 0 [a] [add c d sub n 1 b c a]] ",
    };
    for (const std::string& def : defs) {
        std::string args = def.find("a b c") != std::string::npos ? " 1 2 3" : "";
        auto call = [&](int n, const char* wrap) {
            return def + "g: func [x] [" + wrap + "d x" + args + "] g " + std::to_string(n);
        };
        int lo = deepestFinished(this, [&](int n) { return call(n, ""); });
        ASSERT_GT(lo, 0);
        SCOPED_TRACE(def + std::to_string(lo));
        for (int n = lo - 2; n <= lo + 2; ++n) {
            expectSame(call(n, ""));
            expectSame(call(n, "add 1 add 1 "));
        }
    }
    // The nesting limit reached by parens around a call that recurses (its
    // error's trace molds every paren: only whether it failed is kept).
    auto nested = [](int n) {
        return std::string(fib) + "fib 5 fib 5 r: try [" + std::string((size_t) n, '(') +
               "fib 12" + std::string((size_t) n, ')') + "] either error? r [-1] [r]";
    };
    int lo = deepestFinished(this, nested);
    ASSERT_GT(lo, 0);
    for (int n = lo - 2; n <= lo + 2; ++n)
        expectSame(nested(n));
}

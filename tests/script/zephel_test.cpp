// The language layer through its host interface: set-up, natives defined by
// the host, evaluation limits, tracing and access requests.

#include "script/lang/zephel.h"
#include "script/core/ur_string.h"
#include "tests/script/eval_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Zephel = ZephelEval;

TEST_F(Zephel, SetUpDefinesDatatypesAndEnvirons)
{
    EXPECT_EQ(eval("int? 5"), "true");
    EXPECT_EQ(eval("int? 5.0"), "false");
    EXPECT_EQ(eval("datatype? int!"), "true");
    EXPECT_EQ(eval("to-int \"42\""), "42");
    EXPECT_EQ(eval("to-port 1"), "~unset!~");
    EXPECT_EQ(eval("environs/os"), "Linux");
    EXPECT_EQ(eval("environs/big-endian"), "false");
    EXPECT_EQ(eval("environs/version"), "2,0,8");
    EXPECT_EQ(eval("yes"), "true");
    // Evaluation has to leave the data stack as it found it. Later tests expect this same depth of
    // 3 after errors and deep recursion, so a cell left behind by either shows up as a different
    // count.
    EXPECT_EQ(ut->stack.used, 3);
    const UDataBuffer* ctx = ur_threadContext(ut);
    UAtom t7 = ur_intern(ut, ":type:07?", 9);
    // A negative index means the thread context has no word of that name, even though interning it
    // has just made the atom.
    EXPECT_LT(ur_ctxLookup(ctx, t7), 0);
}

TEST_F(Zephel, BootDefinitions)
{
    EXPECT_EQ(eval("error \"boom\""), "error: Script Error: boom");
    EXPECT_EQ(eval("c: context [a: 1] c/a"), "1");
    EXPECT_EQ(eval("probe :term-dir"), "func [path] [terminate/dir path '/']");
}

TEST_F(Zephel, EvalTextOfNoValuesLeavesTheTopCell)
{
    // A known value is put in the top cell first. The script holds only a comment, so the call
    // must return this very cell with its 77 untouched; a null would mean an error.
    UCell* top = ur_stackTop(ut);
    ur_setId(top, UT_INT);
    ur_int(top) = 77;
    UCell* res = zephel_evalUtf8(ut, "  ; nothing\n", -1);
    ASSERT_EQ(res, top);
    EXPECT_EQ(ur_int(res), 77);
}

TEST_F(Zephel, RunawayRecursionThrowsStackOverflow)
{
    // Each script recurses without end by a different route: a plain call, an argument, a later
    // statement, a path with an option, a paren, a native's argument and a condition.
    const char* cases[] = {
        "f: does [f] f",
        "f: func [a] [f a] f 1",
        "h: func [] [x: 1 h] h",
        "g: func [a /o b] [g/o a b] g 1",
        "p: does [(p)] p",
        "n: does [add 1 n] n",
        "e: does [either e [1] [2]] e",
    };
    for (const char* c : cases) {
        // Only the first 35 characters are compared, which is the message up to "overflow"; the
        // trace after it differs from case to case.
        EXPECT_EQ(eval(c).substr(0, 35), "error: Script Error: Stack overflow") << c;
        EXPECT_EQ(ut->stack.used, 3) << c;
    }
    // Deep but bounded recursion still works afterwards.
    EXPECT_EQ(eval("d: func [n] [either n [d none] [1]] d true"), "1");
}

TEST_F(Zephel, SpecsThatDoNotFitAreRefused)
{
    // The argument a and the locals l0 to l255 make 257 words. The body is empty and the function
    // is not called, so the refusal comes from func itself.
    std::string locals = "func [a |";
    for (int i = 0; i < 256; ++i)
        locals += " l" + std::to_string(i);
    locals += "] []";
    EXPECT_EQ(eval(locals).substr(0, 48), "error: Script Error: Too many locals in function");

    // Nine options: the ninth is dropped, and so invalid.
    EXPECT_EQ(eval("o: func [/a /b /c /d /e /f /g /h /i] [h] o/h"), "true");
    EXPECT_EQ(eval("o/i").substr(0, 40), "error: Script Error: Invalid option i\nTr");
}

TEST_F(Zephel, LocalsAreDistinctPerCall)
{
    // The outer call sets x to 5, then the inner call sets its own x to none. The outer x is read
    // last and must still be 5; one slot shared by both calls would give none.
    EXPECT_EQ(eval("r: func [a | x] [x: a either a [r none] [] x] r 5"), "5");
    EXPECT_EQ(ut->stack.used, 3);
    EXPECT_EQ(eval("k: func [a /opt b] [reduce [a b opt]] k 1"), "[1 none false]");
    EXPECT_EQ(eval("k/opt 1 2"), "[1 2 true]");
    EXPECT_EQ(eval("m: func [/opt b] [b: 3]  m/opt 1").substr(0, 47),
              "error: Script Error: cannot modify local option");
}

TEST_F(Zephel, TracesNameEveryLevelInnermostFirst)
{
    // A paren in a paren in the block evaluated.
    UCell* res = zephel_evalUtf8(ut, "x: 1\n([undefined] (missing-word))", -1);
    // A null result means the script threw, and the error is then read from the first cell of the
    // stack, not from its top.
    ASSERT_EQ(res, nullptr);
    const UCell* err = ut->stack.ptr.cell;
    ASSERT_TRUE(ur_is(err, UT_ERROR));
    // The three levels are the inner paren, the outer paren and the evaluated block. The block
    // [undefined] is only a value here, so it adds none.
    EXPECT_EQ(ur_bufferEnv(ut, err->error.traceBlk)->used, 3);

    // An error inside if's body is traced there and not at if's own call.
    ASSERT_EQ(zephel_evalUtf8(ut, "if true [missing-word]", -1), nullptr);
    err = ut->stack.ptr.cell;
    EXPECT_EQ(ur_bufferEnv(ut, err->error.traceBlk)->used, 1);
    EXPECT_EQ(textOf(err, false),
              "Script Error: Unset word 'missing-word\nTrace:\n -> missing-word");
}

TEST_F(Zephel, TraceOfABlockDestroyedWhileItRanIsAnEmptyLine)
{
    // f's body loses its last holder and the collector frees it before the
    // error; the trace keeps its line for that level, with nothing on it.
    ASSERT_EQ(zephel_evalUtf8(ut, "f: does [f: none recycle add 1 \"a\"] f",
                              -1),
              nullptr);
    const UCell* err = ut->stack.ptr.cell;
    ASSERT_TRUE(ur_is(err, UT_ERROR));
    EXPECT_EQ(textOf(err, false),
              "Script Error: add operator is unset for types int! string!\n"
              "Trace:\n -> \n -> f: does [f: none recycle add 1 \"a\"] f");
}

//----------------------------------------------------------------------------
// Natives of the host

// grow b: appends many cells to b and collects, moving and shrinking the
// block while the caller is evaluating it.
static CFUNC(hostGrow)
{
    UDataBuffer* blk = ur_bufferSeriesM(ut, a1);
    if (!blk)
        return 0;
    // The buffer is looked up again through a1 for each append, so no pointer to it is kept while
    // the block grows.
    for (int i = 0; i < 200; ++i)
        ur_blkAppendNew(ur_bufferSeries(ut, a1), UT_NONE);
    ur_recycle(ut);
    ur_setId(res, UT_NONE);
    return 1;
}

// cut b: frees b's cells.
static CFUNC(hostCut)
{
    UDataBuffer* blk = ur_bufferSeriesM(ut, a1);
    if (!blk)
        return 0;
    // The evaluator is still inside this block when its cells go: in [cut b 6] the 6 has yet to be
    // reached.
    ur_arrFree(blk);
    ur_recycle(ut);
    ur_setId(res, UT_NONE);
    return 1;
}

static CFUNC(hostOpts)
{
    // opts a /x b /y: the options mask, a, and b when /x was given.
    ur_setId(res, UT_INT);
    // The mask fills the thousands, b the hundreds and a the units. For opts/y/x 1 2 the mask is 1
    // + 2 = 3, giving 3000 + 200 + 1 = 3201, whichever option is written first.
    int64_t v = CFUNC_OPTIONS * 1000 + ur_int(a1);
    if (CFUNC_OPTIONS & 1)
        v += 100 * ur_int(CFUNC_OPT_ARG(0));
    ur_int(res) = v;
    return 1;
}

static CFUNC(hostSelector)
{
    *res = a1[1];
    return 1;
}

TEST_F(Zephel, HostNativesAndChangingTheBlockBeingEvaluated)
{
    // Functions pair with the spec's natives in order. The line "ignored: 1" takes no function, so
    // hostCut still goes to cut.
    static const UNativeFunc funcs[] = {hostGrow, hostCut, hostOpts, hostSelector};
    const char spec[] =
        "grow b block!\n"
        "ignored: 1\n"
        "cut b block!\n"
        "opts a int! /x b /y\n"
        "sel a 7\n";
    ASSERT_TRUE(zephel_defineCFunc(ut, 1, funcs, spec, sizeof spec - 1));
    // The value after the native's call is the result, so evaluation must carry on correctly once
    // the call has changed the block under it.
    EXPECT_EQ(eval("b: [grow b 5] do b"), "5");
    EXPECT_EQ(eval("b: [cut b 6] do b"), "6");
    EXPECT_EQ(eval("opts 1"), "1");
    EXPECT_EQ(eval("opts/x 1 2"), "1201");
    EXPECT_EQ(eval("opts/y/x 1 2"), "3201");
    // The 7 in the spec follows the declared argument and reaches the native as a1[1], so the 0
    // passed by the caller plays no part.
    EXPECT_EQ(eval("sel 0"), "7");
}

TEST_F(Zephel, DefineFailsOnBadSpecText)
{
    static const UNativeFunc funcs[] = {hostSelector};
    // The block is never closed, so the text cannot be read as a spec and the call returns 0 with
    // a syntax error.
    const char spec[] = "bad [\n";
    EXPECT_EQ(zephel_defineCFunc(ut, 1, funcs, spec, sizeof spec - 1), 0);
    EXPECT_EQ(ut->stack.ptr.cell->error.errorType, UR_ERR_SYNTAX);
}

static CFUNC(hostNine)
{
    ur_setId(res, UT_INT);
    ur_int(res) = 9;
    return 1;
}

TEST_F(Zephel, OverrideReplacesOnlyNatives)
{
    // An unknown name is passed over, and yes keeps its value because it holds no native; only nop
    // is replaced.
    zephel_overrideCFunc(ut, "no-such-native", hostNine);
    zephel_overrideCFunc(ut, "yes", hostNine);
    EXPECT_EQ(eval("yes"), "true");
    zephel_overrideCFunc(ut, "nop", hostNine);
    EXPECT_EQ(eval("nop"), "9");
}

//----------------------------------------------------------------------------
// Access and text helpers

static int accessCalls = 0;
static int answerAlways(UThread*, const char*)
{
    ++accessCalls;
    return ZEPHEL_ACCESS_ALWAYS;
}
static int answerNo(UThread*, const char*)
{
    return ZEPHEL_ACCESS_DENY;
}

TEST_F(Zephel, AccessRequests)
{
    // With no access function set, a request is granted.
    EXPECT_EQ(zephel_requestAccess(ut, "open %s", "a"), 1);
    zephel_setAccessFunc(ut, answerNo);
    EXPECT_EQ(zephel_requestAccess(ut, "open %s", "a"), 0);
    EXPECT_EQ(textOf(ut->stack.ptr.cell, false), "Access Error: User denied access");
    accessCalls = 0;
    zephel_setAccessFunc(ut, answerAlways);
    EXPECT_EQ(zephel_requestAccess(ut, "open %s", "a"), 1);
    // The answer "always" also covers later requests with other text, so this one is granted
    // without asking and the count stays at 1.
    EXPECT_EQ(zephel_requestAccess(ut, "open %s", "b"), 1);
    EXPECT_EQ(accessCalls, 1);
}

TEST_F(Zephel, CPath)
{
    struct Case { const char* in; const char* out; };
    // One trailing slash or backslash is dropped, even when it is the whole path; inner slashes
    // stay.
    const Case cases[] = {{"dir/", "dir"}, {"/", ""}, {"\\", ""}, {"", ""},
                          {"a/b", "a/b"}};
    for (const Case& c : cases) {
        UCell* s = ur_push(ut, UT_UNSET);
        ur_makeStringCell(ut, UR_ENC_LATIN1, 8, s);
        ur_strAppendCStr(ur_bufferSeries(ut, s), c.in);
        EXPECT_STREQ(zephel_cpath(ut, s, nullptr), c.out) << c.in;
        ur_pop(ut);
    }
}

// Natives meeting values in the environment's shared store: words bound
// there cannot take values and series there cannot change.

#include "script/lang/zephel.h"
#include "script/core/ur_string.h"
#include "tests/script/eval_fixture.h"

#include <gtest/gtest.h>
#include <string>

// These tests run short scripts against values that were defined and then frozen into the
// environment's shared store. SetUp defines the words first and freezes last, since nothing there
// can be changed afterwards. Reading must go on working, while writes to shared series or words
// must end in an error message.
class SharedStore : public ZephelEval {
protected:
    void SetUp() override
    {
        ZephelEval::SetUp();
        // The script ends in true, so the comparison also shows that every definition before it
        // ran without an error.
        ASSERT_EQ(eval("shared-blk: [1 2 3] shared-bin: #{01} shared-n: 5 "
                       "shared-body: [x] shared-ctx: make context! [k: 1] "
                       "true"), "true");
        ur_freezeEnv(ut);
    }

    // Errors as their message alone.
    std::string eval(const std::string& text) { return evalMessage(text); }
};

TEST_F(SharedStore, SharedSeriesCannotChange)
{
    const EvalCase cases[] = {
        {"map x shared-blk [x]", "error: map cannot modify shared series"},
        {"remove-each x shared-blk [true]",
         "error: Cannot modify block! in shared storage"},
        {"pop shared-blk", "error: Cannot modify block! in shared storage"},
        {"poke shared-blk 1 0", "error: Cannot modify block! in shared storage"},
        {"set shared-blk 1", "error: Cannot modify block! in shared storage"},
        {"complement shared-bin", "error: Cannot modify binary! in shared storage"},
        // Reading is fine.
        {"foreach x shared-blk [x]", "3"},
        {"pick shared-blk 2", "2"},
        {"last shared-blk", "3"},
    };
    expectResults(cases, true);
}

TEST_F(SharedStore, WordsBoundThereCannotTakeValues)
{
    EXPECT_EQ(eval("++ shared-n"), "error: word 'shared-n is in shared storage");
    EXPECT_EQ(eval("loop [shared-n 1 2] [1]"),
              "error: word 'shared-n is in shared storage");
    EXPECT_EQ(eval("set 'shared-n 1"), "error: word 'shared-n is in shared storage");
    // The three refused writes left the old value in place.
    EXPECT_EQ(eval("shared-n"), "5");
}

TEST_F(SharedStore, ForeachGivesSharedLoopWordsAContextOfTheirOwn)
{
    // add is bound in shared storage; in the body it names the loop word.
    EXPECT_EQ(eval("s: 0 foreach [add] [1 2] [s: sub s add] s"), "-3");
    EXPECT_EQ(eval("add 1 2"), "3");
    // Binding would have to write to the words of the body block, which is shared itself.
    EXPECT_EQ(eval("foreach [add] [1] shared-body"),
              "error: foreach cannot bind shared body");
}

TEST_F(SharedStore, InGivesTheEnvironmentBinding)
{
    UCell* res = zephel_evalUtf8(ut, "in shared-ctx 'k", -1);
    ASSERT_TRUE(res);
    EXPECT_EQ(ur_type(res), UT_WORD);
    EXPECT_EQ(ur_binding(res), UR_BIND_ENV);
    // A negative context number means shared storage, as with buffers.
    EXPECT_LT(res->word.ctx, 0);
    // The result is read before the reset.
    zephel_reset(ut);
    EXPECT_EQ(eval("get in shared-ctx 'k"), "1");
    EXPECT_EQ(eval("in shared-ctx 'missing"), "none");
}

// Natives meeting values in the environment's shared store: words bound
// there cannot take values and series there cannot change.

#include "script/lang/zephel.h"
#include "script/core/ur_string.h"

#include <gtest/gtest.h>
#include <string>

class SharedStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        UEnvironmentParams par;
        ut = zephel_makeEnv(zephel_envParam(&par));
        ASSERT_TRUE(ut);
        ASSERT_EQ(eval("shared-blk: [1 2 3] shared-bin: #{01} shared-n: 5 "
                       "shared-body: [x] shared-ctx: make context! [k: 1] "
                       "true"), "true");
        ur_freezeEnv(ut);
    }
    void TearDown() override { zephel_freeEnv(ut); }

    // Evaluates text; the molded result, or "error: " and the message.
    std::string eval(const char* text)
    {
        UCell* res = zephel_evalUtf8(ut, text, -1);
        const UCell* c = res ? res : ut->stack.ptr.cell;
        std::string out;
        if (!res) {
            const UDataBuffer* msg = ur_bufferEnv(ut, c->error.messageStr);
            out = "error: " + std::string(msg->ptr.c, msg->used);
        } else {
            UDataBuffer str;
            ur_strInit(&str, UR_ENC_UTF8, 0);
            ur_toStr(ut, c, &str, 0);
            out.assign(str.ptr.v ? str.ptr.c : "", str.used);
            ur_arrFree(&str);
        }
        zephel_reset(ut);
        return out;
    }

    UThread* ut = nullptr;
};

TEST_F(SharedStore, SharedSeriesCannotChange)
{
    const char* cases[][2] = {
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
    for (auto& c : cases)
        EXPECT_EQ(eval(c[0]), c[1]) << c[0];
}

TEST_F(SharedStore, WordsBoundThereCannotTakeValues)
{
    EXPECT_EQ(eval("++ shared-n"), "error: word 'shared-n is in shared storage");
    EXPECT_EQ(eval("loop [shared-n 1 2] [1]"),
              "error: word 'shared-n is in shared storage");
    EXPECT_EQ(eval("set 'shared-n 1"), "error: word 'shared-n is in shared storage");
    EXPECT_EQ(eval("shared-n"), "5");
}

TEST_F(SharedStore, ForeachGivesSharedLoopWordsAContextOfTheirOwn)
{
    // add is bound in shared storage; in the body it names the loop word.
    EXPECT_EQ(eval("s: 0 foreach [add] [1 2] [s: sub s add] s"), "-3");
    EXPECT_EQ(eval("add 1 2"), "3");
    EXPECT_EQ(eval("foreach [add] [1] shared-body"),
              "error: foreach cannot bind shared body");
}

TEST_F(SharedStore, InGivesTheEnvironmentBinding)
{
    UCell* res = zephel_evalUtf8(ut, "in shared-ctx 'k", -1);
    ASSERT_TRUE(res);
    EXPECT_EQ(ur_type(res), UT_WORD);
    EXPECT_EQ(ur_binding(res), UR_BIND_ENV);
    EXPECT_LT(res->word.ctx, 0);
    zephel_reset(ut);
    EXPECT_EQ(eval("get in shared-ctx 'k"), "1");
    EXPECT_EQ(eval("in shared-ctx 'missing"), "none");
}

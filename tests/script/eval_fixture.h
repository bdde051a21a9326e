// A language environment for tests that evaluate script text, with the
// text forms of results and errors, and tables of texts and the results
// they must give.
#ifndef TESTS_SCRIPT_EVAL_FIXTURE_H
#define TESTS_SCRIPT_EVAL_FIXTURE_H

#include "script/lang/zephel.h"
#include "script/core/ur_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// A script text and what evaluating it must give.
struct EvalCase {
    const char* text;
    const char* result;
};

class ZephelEval : public ::testing::Test {
protected:
    void SetUp() override
    {
        UEnvironmentParams par;
        ut = zephel_makeEnv(zephel_envParam(&par));
        ASSERT_TRUE(ut);
    }
    void TearDown() override { zephel_freeEnv(ut); }

    // Evaluates text; the molded result, or "error: " and the error's text
    // form (message and trace).
    std::string eval(const std::string& text)
    {
        UCell* res = zephel_evalUtf8(ut, text.data(), (int) text.size());
        if (res)
            return textOf(res, true);
        std::string out = "error: " + textOf(ut->stack.ptr.cell, false);
        zephel_reset(ut);
        return out;
    }

    // The first line of eval's result (an error without its trace).
    std::string eval1(const std::string& text)
    {
        std::string s = eval(text);
        return s.substr(0, s.find('\n'));
    }

    // Evaluates text; the molded result, or "error: " and the error's
    // message alone.  The thread is reset after either.
    std::string evalMessage(const std::string& text)
    {
        UCell* res = zephel_evalUtf8(ut, text.data(), (int) text.size());
        std::string out;
        if (res) {
            out = textOf(res, true);
        } else {
            const UCell* err = ut->stack.ptr.cell;
            const UDataBuffer* msg = ur_bufferEnv(ut, err->error.messageStr);
            out = "error: " + std::string(msg->ptr.c, msg->used);
        }
        zephel_reset(ut);
        return out;
    }

    // Checks each case with eval, or with evalMessage when messages is set.
    template <size_t N>
    void expectResults(const EvalCase (&cases)[N], bool messages = false)
    {
        for (const EvalCase& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(messages ? evalMessage(c.text) : eval(c.text), c.result);
        }
    }

    // The loadable (mold) or plain text form of a value.
    std::string textOf(const UCell* c, bool mold)
    {
        UDataBuffer str;
        ur_strInit(&str, UR_ENC_UTF8, 0);
        if (mold)
            ur_toStr(ut, c, &str, 0);
        else
            ur_toText(ut, c, &str);
        std::string s(str.ptr.v ? str.ptr.c : "", str.used);
        ur_arrFree(&str);
        return s;
    }

    // The value of a word of the thread context, or null.
    UCell* wordValue(const char* name)
    {
        UAtom a = ur_intern(ut, name, (int) std::strlen(name));
        UDataBuffer* ctx = ur_threadContext(ut);
        int i = ur_ctxLookup(ctx, a);
        return (i < 0) ? nullptr : ctx->ptr.cell + i;
    }

    UThread* ut = nullptr;
};

#endif

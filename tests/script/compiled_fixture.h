// Evaluation with and without the compiled form of blocks, for tests that
// compare the two.
#ifndef TESTS_SCRIPT_COMPILED_FIXTURE_H
#define TESTS_SCRIPT_COMPILED_FIXTURE_H

#include "script/lang/zephel.h"
#include "script/lang/zephel_code.h"
#include "tests/script/eval_fixture.h"

#include <gtest/gtest.h>
#include <string>

class Compiled : public ZephelEval {
protected:
    // The text of evaluating script in a fresh environment whose blocks are
    // compiled after `after` walks (-1: never).
    std::string evalWith(int after, const std::string& script)
    {
        zephel_freeEnv(ut);
        UEnvironmentParams par;
        ut = zephel_makeEnv(zephel_envParam(&par));
        ZT(ut)->compileAfter = after;
        return eval(script);
    }

    // Every block compiled at once, at the second walk, and never.
    void expectSame(const std::string& script)
    {
        SCOPED_TRACE(script);
        std::string plain = evalWith(-1, script);
        EXPECT_EQ(evalWith(0, script), plain);
        EXPECT_EQ(evalWith(1, script), plain);
    }

    // Each case never compiled, compiled at once and at the second walk:
    // all three give its result.
    template <size_t N>
    void expectEverywhere(const EvalCase (&cases)[N])
    {
        for (const EvalCase& c : cases) {
            SCOPED_TRACE(c.text);
            for (int after : {-1, 0, 1})
                EXPECT_EQ(evalWith(after, c.text), c.result) << "compiled after " << after;
        }
    }

    // Whether the block a word names has a compiled form.
    bool compiled(const char* word)
    {
        const UCell* blk = wordValue(word);
        if (!blk || !ur_isBlockType(ur_type(blk)) || !ZT(ut)->codes)
            return false;
        const auto& own = ZT(ut)->codes->own;
        UIndex n = blk->series.buf;
        return n >= 0 && (size_t) n < own.size() && own[(size_t) n].code;
    }
};

#endif

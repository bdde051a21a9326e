// A bare data-layer environment for tests of the script core.
#ifndef TESTS_SCRIPT_FIXTURE_H
#define TESTS_SCRIPT_FIXTURE_H

#include "script/core/ur.h"

#include <gtest/gtest.h>
#include <string>

class ScriptCore : public ::testing::Test {
protected:
    void SetUp() override { makeEnv(); }
    void TearDown() override { ur_freeEnv(ut); }

    void makeEnv(int atomLimit = 2048, int atomNameBytes = 32768)
    {
        UEnvironmentParams par;
        ur_envParam(&par);
        par.atomLimit = atomLimit;
        par.atomNameBytes = atomNameBytes;
        ut = ur_makeEnv(&par);
        ASSERT_TRUE(ut);
        // Cell 0 receives thrown errors; the language layer reserves the
        // stack the same way.
        ASSERT_TRUE(ur_arrReserve(&ut->stack, 512));
        ur_push(ut, UT_UNSET);
    }

    // Message text of the error in cell 0.
    std::string errorText()
    {
        const UCell* c = ut->stack.ptr.cell;
        if (!ur_is(c, UT_ERROR))
            return "<no error>";
        const UDataBuffer* msg = ur_bufferEnv(ut, c->error.messageStr);
        return std::string(msg->ptr.c, msg->used);
    }

    UAtom atom(const char* name) { return ur_intern(ut, name, (int) strlen(name)); }

    UThread* ut = nullptr;
};

#endif
